// The right panel's history list: its widgets and looks, one card per entry
// after every rebuild, and each card's button bound to its own folder.

#include "elided_label.h"
#include "history_card.h"
#include "support/temporary_home.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Builds the history panel on a bare widget and checks it through its layout: widget order and
// style strings, the text and width of a card, and what each rebuild does to the cards already
// there. Every test function and data row gets a fresh panel from init(), and cleanup() destroys
// it. Rebuilds take an opener callback, so most clicks are recorded in a list and compared with
// the expected folders instead of opening anything. Replaced cards go away by deferred deletion,
// so tests that check for their end must first deliver those events by hand.
QList<HistoryEntry> entries_named(const QStringList& names) {
    QList<HistoryEntry> entries;
    for (const QString& name : names)
        entries.append({QStringLiteral("C:/sheets/") + name + QStringLiteral(".png"),
                        QStringLiteral("C:/out/") + name, name});
    return entries;
}

// The index must be below the layout's count(), because itemAt() gives null past the end and is
// dereferenced here. The result is null when the widget there is no QFrame.
QFrame* card_at(QVBoxLayout* layout, int index) {
    return qobject_cast<QFrame*>(layout->itemAt(index)->widget());
}

// The search goes through all descendants, so it would still find the button if the card nested it
// deeper.
QPushButton* button_of(QFrame* card) {
    return card->findChild<QPushButton*>();
}

// What the deferred deletions of a rebuild leave behind once they have run.
void finish_deletions() {
    // The null receiver addresses every object with a pending deletion. A test function does not
    // return to the event loop between its steps, so without this call the widgets given up by a
    // rebuild would still exist when checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class HistoryCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void panel_widgets();
    void card_looks_data();
    void card_looks();
    void long_names_elided_data();
    void long_names_elided();
    void rebuild_replaces_all_cards();
    void buttons_open_their_own_folder();
    void rebuild_from_a_cards_own_click();

private:
    TemporaryHome home;
    // Owned by the test: created in init() and deleted in cleanup(), so a pointer into the panel
    // is valid for one test run only.
    QWidget* right_panel = nullptr;
    HistoryPanel panel;
    QStringList opened;
    // Stands in for the real opener and notes each folder in the order of the clicks. It captures
    // this, so it writes to the list that init() clears.
    FolderOpener record = [this](const QString& folder) { opened.append(folder); };
};

// The toolkit's font machinery may write caches below the home folder.
void HistoryCardsTest::initTestCase() {
    QVERIFY(home.isValid());
}

void HistoryCardsTest::init() {
    right_panel = new QWidget;
    // The layout is constructed on right_panel and so belongs to it, which is why cleanup() has
    // only the one widget to delete.
    panel = create_history_panel(new QVBoxLayout(right_panel));
    opened.clear();
}

void HistoryCardsTest::cleanup() {
    delete right_panel;
    // Delivers what is still pending, so that no deletion left by this test runs during the next
    // one.
    finish_deletions();
}

void HistoryCardsTest::panel_widgets() {
    QLayout* right_layout = right_panel->layout();
    QCOMPARE(right_layout->count(), 2);
    QCOMPARE(right_layout->itemAt(0)->widget(), panel.lbl_history);
    QCOMPARE(right_layout->itemAt(1)->widget(), panel.history_scroll);

    QCOMPARE(panel.lbl_history->text(), QStringLiteral("生成履歴 (最近10件)"));
    QCOMPARE(panel.lbl_history->styleSheet(), QStringLiteral("font-weight: bold; color: #2c3e50;"));
    QVERIFY(panel.history_scroll->widgetResizable());
    QCOMPARE(panel.history_scroll->styleSheet(),
             QStringLiteral("border: none; background: transparent;"));
    QCOMPARE(panel.history_scroll->widget(), panel.history_container);
    QCOMPARE(panel.history_container->layout(), panel.history_layout);
    QCOMPARE(panel.history_layout->alignment(), Qt::AlignTop);
    QCOMPARE(panel.history_layout->count(), 0);
}

void HistoryCardsTest::card_looks_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");

    QTest::newRow("Japanese file name")
        << QStringLiteral("C:/Users/user/シート.png") << QStringLiteral("シート.png");
    // The part after the last slash looks like an opening bold tag, which a label that guesses its
    // format could take for rich text.
    QTest::newRow("markup shown as text")
        << QStringLiteral("/a/<b>x.png") << QStringLiteral("<b>x.png");
}

void HistoryCardsTest::card_looks() {
    QFETCH(QString, source);
    QFETCH(QString, name);
    rebuild_history_cards(panel.history_layout, {{source, QStringLiteral("/out/x"), QString()}},
                          record);

    QFrame* card = card_at(panel.history_layout, 0);
    QVERIFY(card);
    QCOMPARE(card->parentWidget(), panel.history_container);
    QCOMPARE(card->styleSheet(), QStringLiteral("background: white; border-radius: 5px; "
                                                "margin-bottom: 5px; border: 1px solid #dcdde1;"));
    QVERIFY(qobject_cast<QVBoxLayout*>(card->layout()));
    QCOMPARE(card->layout()->count(), 2);

    auto* lbl_name = qobject_cast<QLabel*>(card->layout()->itemAt(0)->widget());
    QVERIFY(lbl_name);
    QCOMPARE(lbl_name->text(), name);
    // text() returns the raw string whatever the format is, so only this check shows that a name
    // such as <b>x.png is displayed literally.
    QCOMPARE(lbl_name->textFormat(), Qt::PlainText);
    QVERIFY(!lbl_name->wordWrap());
    QCOMPARE(lbl_name->styleSheet(), QStringLiteral("font-weight: bold; color: #2f3640;"));

    auto* btn_open = qobject_cast<QPushButton*>(card->layout()->itemAt(1)->widget());
    QVERIFY(btn_open);
    QCOMPARE(btn_open->text(), QStringLiteral("フォルダを開く"));
}

void HistoryCardsTest::long_names_elided_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("elided");

    QTest::newRow("short") << QStringLiteral("sheet.png") << false;
    // 124 characters with the extension, far wider than the 320 pixel panel set in the test.
    QTest::newRow("long") << QString(120, u'x') + QStringLiteral(".png") << true;
    QTest::newRow("long Japanese") << QString(60, u'絵') + QStringLiteral(".png") << true;
    QTest::newRow("long markup") << QStringLiteral("<b>") + QString(100, u'y') +
                                        QStringLiteral(".png")
                                 << true;
}

// In the panel's fixed width a long sheet name is elided in the middle, so
// that the card, its button and the list keep the panel's width; the whole
// path and the time are in the name's tooltip, as text.
void HistoryCardsTest::long_names_elided() {
    QFETCH(QString, name);
    QFETCH(bool, elided);
    const QString source = QStringLiteral("/home/user/sheets/") + name;
    const QString time = QStringLiteral("2026-12-16 09:05:03");
    right_panel->setFixedSize(320, 400);
    rebuild_history_cards(panel.history_layout,
                          {{source, QStringLiteral("/out/a"), time},
                           {QStringLiteral("/b/short.png"), QStringLiteral("/out/b"), time}},
                          record);
    right_panel->show();
    // Sizes are final only once the window is shown and laid out. Before that, the elision and the
    // geometry checks below would measure provisional widths.
    QVERIFY(QTest::qWaitForWindowExposed(right_panel));

    QFrame* card = card_at(panel.history_layout, 0);
    auto* lbl_name = qobject_cast<ElidedLabel*>(card->layout()->itemAt(0)->widget());
    QVERIFY(lbl_name);
    QCOMPARE(lbl_name->text(), name);
    const QString shown = lbl_name->shown_text();
    // text() keeps the full name in every row, while shown_text() differs from it exactly in the
    // rows marked as elided.
    QCOMPARE(shown != name, elided);
    if (elided) {
        // An ellipsis with the extension still at the end rules out cutting the name on the right.
        QVERIFY2(shown.contains(u'…') && shown.endsWith(QStringLiteral(".png")), qPrintable(shown));
        QVERIFY(lbl_name->fontMetrics().horizontalAdvance(shown) <=
                lbl_name->contentsRect().width());
    }

    const QWidget* viewport = panel.history_scroll->viewport();
    QVERIFY(!panel.history_scroll->horizontalScrollBar()->isVisible());
    // A name that forced its card wider would widen the container beyond the viewport, even with
    // the scroll bar hidden.
    QCOMPARE(panel.history_container->width(), viewport->width());
    for (int i = 0; i < 2; ++i) {
        QFrame* each = card_at(panel.history_layout, i);
        // QRect::right() is the last column inside, x + width - 1. A card at x 0 that fills a 300
        // pixel viewport has right() 299 and passes.
        QVERIFY(each->geometry().right() < viewport->width());
        QVERIFY(each->rect().contains(button_of(each)->geometry()));
    }

    // The tooltip is HTML, so it is rendered back to plain text before comparing. In the markup
    // row an unescaped <b> would vanish here and the comparison would fail.
    QTextDocument tip;
    tip.setHtml(lbl_name->toolTip());
    QCOMPARE(tip.toPlainText(), source + u'\n' + time);
}

void HistoryCardsTest::rebuild_replaces_all_cards() {
    rebuild_history_cards(panel.history_layout, entries_named({"a", "b", "c"}));
    // A QPointer turns null when its object is destroyed, which lets the checks below tell a
    // hidden card from a deleted one.
    QPointer<QFrame> old_card = card_at(panel.history_layout, 0);
#ifndef Q_OS_WIN
    // Nothing to open with here: a click must be harmless.
    button_of(old_card)->click();
#endif

    rebuild_history_cards(panel.history_layout, entries_named({"d", "a"}));
    QCOMPARE(panel.history_layout->count(), 2);
    // Right after the rebuild the old card is out of the layout and hidden but still exists; it
    // goes only when the deferred deletions run.
    QVERIFY(old_card && old_card->isHidden());
    finish_deletions();
    QVERIFY(!old_card);
    // QLabel derives from QFrame, so a recursive search would also count the name label inside
    // each card.
    QCOMPARE(panel.history_container->findChildren<QFrame*>(Qt::FindDirectChildrenOnly).size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(card_at(panel.history_layout, i)->findChild<QLabel*>()->text(),
                 QStringList({"d.png", "a.png"})[i]);
    }

    rebuild_history_cards(panel.history_layout, {});
    QCOMPARE(panel.history_layout->count(), 0);
}

void HistoryCardsTest::buttons_open_their_own_folder() {
    rebuild_history_cards(panel.history_layout, entries_named({"a", "b", "c"}), record);
    for (int i = 0; i < 3; ++i)
        button_of(card_at(panel.history_layout, i))->click();
    QCOMPARE(opened, QStringList({"C:/out/a", "C:/out/b", "C:/out/c"}));

    // A later run puts a card above; the bottom card still opens its own folder.
    opened.clear();
    // The list is now d, a, b, c, so index 3 is c, which was at index 2 before, and index 0 is the
    // new d.
    rebuild_history_cards(panel.history_layout, entries_named({"d", "a", "b", "c"}), record);
    button_of(card_at(panel.history_layout, 3))->click();
    button_of(card_at(panel.history_layout, 0))->click();
    QCOMPARE(opened, QStringList({"C:/out/c", "C:/out/d"}));
}

void HistoryCardsTest::rebuild_from_a_cards_own_click() {
    // The clicked button is among the cards being replaced; it must survive
    // until its click has been handled.
    QVBoxLayout* layout = panel.history_layout;
    // The new cards get the plain recorder, not this opener, so a click on one of them would not
    // rebuild again.
    const FolderOpener rebuild = [this, layout](const QString& folder) {
        opened.append(folder);
        rebuild_history_cards(layout, entries_named({"x", "y"}), record);
    };
    rebuild_history_cards(layout, entries_named({"a"}), rebuild);
    QPointer<QPushButton> clicked = button_of(card_at(layout, 0));
    clicked->click();
    // One entry means the click was handled once and did not reach a button of the new cards.
    QCOMPARE(opened, QStringList{"C:/out/a"});
    QCOMPARE(layout->count(), 2);
    finish_deletions();
    QVERIFY(!clicked);
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(HistoryCardsTest)
#include "tst_history_cards.moc"
