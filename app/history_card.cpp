#include "history_card.h"

#include "elided_label.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString HEADING_TEXT = QStringLiteral("生成履歴 (最近10件)");
const QString HEADING_STYLE = QStringLiteral("font-weight: bold; color: #2c3e50;");
const QString SCROLL_STYLE = QStringLiteral("border: none; background: transparent;");
const QString CARD_STYLE = QStringLiteral(
    "background: white; border-radius: 5px; margin-bottom: 5px; border: 1px solid #dcdde1;");
const QString NAME_STYLE = QStringLiteral("font-weight: bold; color: #2f3640;");
const QString OPEN_TEXT = QStringLiteral("フォルダを開く");
const QString SHOW_RESULT_TEXT = QStringLiteral("結果を表示");

// Removes every item; the widgets go with deleteLater because a rebuild may be
// triggered from inside one of the cards' own slots, whose button must outlive
// the signal it is still emitting. Hidden meanwhile so nothing old shows.
void clear_layout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Rich text on purpose: a tooltip that merely looks like markup would be
// taken as markup, so the path is escaped and the markup is ours.
QString name_tooltip(const HistoryEntry& entry) {
    QString tip = QStringLiteral("<p style='white-space:pre'>") + entry.source.toHtmlEscaped();
    if (!entry.time.isEmpty())
        tip += QStringLiteral("<br>") + entry.time.toHtmlEscaped();
    return tip + QStringLiteral("</p>");
}

// The card's look and its one button stay as they are: the result view is
// reached through the context menu, offered only while the folder exists.
void add_result_menu(QFrame* card, const QString& folder, const FolderOpener& show_result) {
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(card, &QWidget::customContextMenuRequested, card,
                     [card, folder, show_result](const QPoint& at) {
                         // No parent: the card's style sheet would reach the menu.
                         QMenu menu;
                         QAction* entry = menu.addAction(SHOW_RESULT_TEXT);
                         entry->setEnabled(QFileInfo(folder).isDir());
                         if (menu.exec(card->mapToGlobal(at)) == entry)
                             show_result(folder);
                     });
}

} // namespace

void open_package_folder(const QString& folder) {
    // Where no file manager answers (a bare desktop, a server) nothing is
    // said: the package is made all the same, and the window names its folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

HistoryPanel create_history_panel(QBoxLayout* panel_layout) {
    HistoryPanel panel;
    panel.lbl_history = new QLabel(HEADING_TEXT);
    panel.lbl_history->setStyleSheet(HEADING_STYLE);
    panel_layout->addWidget(panel.lbl_history);

    panel.history_scroll = new QScrollArea;
    panel.history_scroll->setWidgetResizable(true);
    // The cards take the panel's width; they never need more.
    panel.history_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its cards' buttons take the focus; the list itself would show none.
    panel.history_scroll->setFocusPolicy(Qt::NoFocus);
    panel.history_scroll->setStyleSheet(SCROLL_STYLE);
    panel.history_container = new QWidget;
    panel.history_layout = new QVBoxLayout(panel.history_container);
    // Cards keep their natural height and stack from the top.
    panel.history_layout->setAlignment(Qt::AlignTop);
    panel.history_scroll->setWidget(panel.history_container);
    panel_layout->addWidget(panel.history_scroll);
    return panel;
}

QFrame* make_history_card(const HistoryEntry& entry, const FolderOpener& open_folder,
                          const FolderOpener& show_result) {
    auto* card = new QFrame;
    card->setStyleSheet(CARD_STYLE);
    auto* layout = new QVBoxLayout(card);

    // Plain text: a file name that looks like markup is still just a name. A
    // long one is elided, whole in the tooltip with the folder and the time.
    auto* lbl_name = new ElidedLabel(last_path_component(entry.source));
    lbl_name->setTextFormat(Qt::PlainText);
    lbl_name->setStyleSheet(NAME_STYLE);
    lbl_name->setToolTip(name_tooltip(entry));
    layout->addWidget(lbl_name);

    auto* btn_open = new QPushButton(OPEN_TEXT);
    QObject::connect(btn_open, &QPushButton::clicked, btn_open,
                     [open_folder, folder = entry.output] { open_folder(folder); });
    layout->addWidget(btn_open);
    if (show_result)
        add_result_menu(card, entry.output, show_result);
    return card;
}

void rebuild_history_cards(QVBoxLayout* layout, const QList<HistoryEntry>& entries,
                           const FolderOpener& open_folder, const FolderOpener& show_result) {
    clear_layout(layout);
    for (const HistoryEntry& entry : entries)
        layout->addWidget(make_history_card(entry, open_folder, show_result));
}
