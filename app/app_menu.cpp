#include "app_menu.h"

#include "app_texts.h"
#include "help_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

namespace {

const auto MENU_BAR_STYLE =
    QStringLiteral("background-color: #f8f9fa; border-bottom: 1px solid #dee2e6;");
// The menus would inherit the bar's near-white background for their
// highlighted entry too, under the style's white highlighted text; each menu
// states its own colours.
const auto MENU_STYLE =
    QStringLiteral("QMenu { background-color: white; border: 1px solid #bdc3c7; padding: 4px 0px; }"
                   " QMenu::item { color: #2c3e50; padding: 5px 24px 5px 28px; }"
                   " QMenu::item:selected { background-color: #3498db; color: white; }"
                   " QMenu::item:disabled { color: #95a5a6; }"
                   " QMenu::icon { padding-left: 8px; }");

QMenu* add_menu(QMenuBar* menu_bar, const QString& title) {
    QMenu* menu = menu_bar->addMenu(title);
    menu->setStyleSheet(MENU_STYLE);
    return menu;
}

void add_entry(QMenu* menu, QMainWindow* window, const QString& text,
               const std::function<void()>& handler) {
    auto* action = new QAction(text, window);
    QObject::connect(action, &QAction::triggered, window, handler);
    menu->addAction(action);
}

QAction* add_keep_colour_entry(QMenu* menu, QMainWindow* window, const QString& text) {
    auto* action = new QAction(text, window);
    action->setToolTip(KEEP_COLOUR_TIP);
    menu->addAction(action);
    return action;
}

// A square of the colour in a grey frame, as the window's own swatch. The
// entry that carries it is disabled, and a disabled icon would be greyed out
// too: the swatch is the same in both modes.
QIcon swatch_icon(RgbTriple colour) {
    constexpr int SIDE = 16;
    QPixmap square(SIDE, SIDE);
    square.fill(QColor(colour.r, colour.g, colour.b));
    QPainter painter(&square);
    painter.setPen(QColor(0xbd, 0xc3, 0xc7));
    painter.drawRect(0, 0, SIDE - 1, SIDE - 1);
    painter.end();
    QIcon icon;
    icon.addPixmap(square, QIcon::Normal);
    icon.addPixmap(square, QIcon::Disabled);
    return icon;
}

} // namespace

QMenuBar* build_menu_bar(QMainWindow* window, const MenuHandlers& handlers) {
    auto* menu_bar = new QMenuBar;
    menu_bar->setStyleSheet(MENU_BAR_STYLE);

    QMenu* prompt_menu = add_menu(menu_bar, PROMPT_MENU_TITLE);
    add_entry(prompt_menu, window, COPY_ACTION_TEXT, handlers.copy_prompt);

    QMenu* help_menu = add_menu(menu_bar, HELP_MENU_TITLE);
    add_entry(help_menu, window, ABOUT_TITLE, handlers.show_about);
    add_entry(help_menu, window, DISCLAIMER_TITLE, handlers.show_disclaimer);
    add_entry(help_menu, window, ENVIRONMENT_TITLE, handlers.show_environment);
    return menu_bar;
}

SettingsEntries add_settings_menu(QMenuBar* menu_bar, QMainWindow* window, bool clean_edges,
                                  const SettingsHandlers& handlers) {
    QMenu* settings_menu = add_menu(menu_bar, SETTINGS_MENU_TITLE);
    // The keep-colour entries say on hovering what they are for, and why
    // they are disabled while clean edges is off.
    settings_menu->setToolTipsVisible(true);
    SettingsEntries entries;
    entries.menu = settings_menu;
    entries.clean_edges = new QAction(CLEAN_EDGES_ACTION_TEXT, window);
    entries.clean_edges->setCheckable(true);
    // Before the connection: the stored state is not a change by the user.
    entries.clean_edges->setChecked(clean_edges);
    QObject::connect(entries.clean_edges, &QAction::toggled, window, handlers.set_clean_edges);
    settings_menu->addAction(entries.clean_edges);

    entries.pick_keep_colour =
        add_keep_colour_entry(settings_menu, window, PICK_KEEP_COLOUR_ACTION_TEXT);
    entries.pick_keep_colour->setCheckable(true);
    // Only the user's choice: the window unchecks it itself once a colour is
    // picked, and that is no cancelling.
    QObject::connect(entries.pick_keep_colour, &QAction::triggered, window,
                     handlers.pick_keep_colour);
    entries.keep_colour = add_keep_colour_entry(settings_menu, window, keep_colour_text({}));
    entries.clear_keep_colour =
        add_keep_colour_entry(settings_menu, window, CLEAR_KEEP_COLOUR_ACTION_TEXT);
    QObject::connect(entries.clear_keep_colour, &QAction::triggered, window,
                     handlers.clear_keep_colour);
    show_keep_colour(entries, std::nullopt, clean_edges, false);
    return entries;
}

void show_keep_colour(const SettingsEntries& entries, std::optional<RgbTriple> keep,
                      bool clean_edges, bool picking) {
    entries.pick_keep_colour->setEnabled(clean_edges);
    entries.pick_keep_colour->setChecked(picking);
    entries.keep_colour->setEnabled(false);
    entries.keep_colour->setText(keep_colour_text(keep));
    entries.keep_colour->setIcon(keep ? swatch_icon(*keep) : QIcon());
    entries.clear_keep_colour->setEnabled(clean_edges && keep.has_value());
}

void copy_prompt_to_clipboard(QWidget* parent) {
    QApplication::clipboard()->setText(STAMP_PROMPT, QClipboard::Clipboard);
    QMessageBox::information(parent, COPY_DONE_TITLE, COPY_DONE_TEXT);
}

void show_help(QWidget* parent, const QString& title, const QString& text) {
    HelpDialog dialog(title, text, parent);
    dialog.exec();
}

void show_about_dialog(QWidget* parent) {
    show_help(parent, ABOUT_TITLE, about_text());
}

void show_disclaimer_dialog(QWidget* parent) {
    show_help(parent, DISCLAIMER_TITLE, disclaimer_text());
}

void show_environment_dialog(QWidget* parent) {
    show_help(parent, ENVIRONMENT_TITLE, environment_text());
}
