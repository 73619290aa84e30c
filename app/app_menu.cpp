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
                   " QMenu::item:disabled { color: #95a5a6; }");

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

QAction* add_settings_menu(QMenuBar* menu_bar, QMainWindow* window, bool clean_edges,
                           const std::function<void(bool)>& set_clean_edges) {
    QMenu* settings_menu = add_menu(menu_bar, SETTINGS_MENU_TITLE);
    auto* action = new QAction(CLEAN_EDGES_ACTION_TEXT, window);
    action->setCheckable(true);
    // Before the connection: the stored state is not a change by the user.
    action->setChecked(clean_edges);
    QObject::connect(action, &QAction::toggled, window, set_clean_edges);
    settings_menu->addAction(action);
    return action;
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
