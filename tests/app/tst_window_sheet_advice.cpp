// What the window says of a chosen sheet before the run: one whose drawings
// lie in another grid than the one selected gets a notice beside the window
// offering that grid, and the run then cuts it as the CLI's -g does. HOME
// points into a temporary folder throughout.

#include "cli_peer.h"
#include "gui_app_final_v4.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A sheet of rows x cols cells of 100 pixels on the key green, each a disc
// filling most of it, so that narrow gutters run between the drawings; without
// gutters, one block of paint over the whole sheet.
QString save_sheet(const QString& path, int rows, int cols, bool gutters = true,
                   const QColor& background = QColor(0, 255, 0)) {
    QImage sheet(cols * 100, rows * 100, QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 60, 40));
    if (!gutters) {
        painter.fillRect(sheet.rect().adjusted(5, 5, -5, -5), QColor(200, 60, 40));
    } else {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                painter.drawEllipse(QPoint(c * 100 + 50, r * 100 + 50), 44, 44);
        }
    }
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

} // namespace

class TestWindowSheetAdvice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void notice_data();
    void notice();
    void switched_grid_reaches_the_run();
    void next_sheet_replaces_notice();
    void key_colour_offer_data();
    void key_colour_offer();
    void both_offers_one_after_the_other();

private:
    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
};

void TestWindowSheetAdvice::initTestCase() {
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
}

void TestWindowSheetAdvice::init() {
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
}

void TestWindowSheetAdvice::cleanup() {
    app.reset();
    scratch.reset();
}

void TestWindowSheetAdvice::notice_data() {
    QTest::addColumn<int>("selected"); // index of the split mode
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<bool>("gutters");
    QTest::addColumn<QString>("offer"); // the switch button's caption, empty for none
    QTest::addColumn<QString>("text");  // empty: no notice

    QTest::newRow("3x3 sheet, 3x3 selected") << 0 << 3 << 3 << true << QString() << QString();
    QTest::newRow("4x4 sheet, 4x4 selected") << 1 << 4 << 4 << true << QString() << QString();
    QTest::newRow("no gutters") << 0 << 4 << 4 << false << QString() << QString();
    QTest::newRow("4x4 sheet, 3x3 selected")
        << 0 << 4 << 4 << true << u"4x4 (16分割) に切り替える"_s
        << u"この画像は、絵と絵の間のすき間から見ると 4x4 のシートのようです。"
           u"いまの分割モード 3x3 で切ると、絵が途中で切れてしまいます。"_s;
    QTest::newRow("3x3 sheet, 4x4 selected")
        << 1 << 3 << 3 << true << u"3x3 (9分割) に切り替える"_s
        << u"この画像は、絵と絵の間のすき間から見ると 3x3 のシートのようです。"
           u"いまの分割モード 4x4 で切ると、絵が途中で切れてしまいます。"_s;
    QTest::newRow("2x4 sheet, 3x3 selected")
        << 0 << 2 << 4 << true << QString()
        << u"この画像は、絵と絵の間のすき間から見ると 2x4 のシートのようです。"
           u"いまの分割モード 3x3 で切ると、絵が途中で切れてしまいます。\n"
           u"この画面で選べる分割は 3x3 と 4x4 だけです。"_s;
}

// A notice beside the window, not over it: choosing the sheet answers its
// file dialog and nothing else, and "このまま" leaves the grid as it was.
void TestWindowSheetAdvice::notice() {
    QFETCH(int, selected);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(bool, gutters);
    QFETCH(QString, offer);
    QFETCH(QString, text);

    app->combo_split->setCurrentIndex(selected);
    const QString sheet = save_sheet(scratch->filePath(u"sheet.png"_s), rows, cols, gutters);
    QVERIFY(choose_image(*app, sheet));
    if (text.isEmpty()) {
        QVERIFY(!app->sheet_notice);
        return;
    }
    QMessageBox* notice = app->sheet_notice;
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(!notice->isModal());
    QCOMPARE(notice->windowTitle(), u"シートの確認"_s);
    QCOMPARE(notice->text(), text);
    QStringList captions;
    for (QAbstractButton* button : notice->buttons())
        captions.append(button->text());
    const QStringList expected =
        offer.isEmpty() ? QStringList{u"OK"_s} : QStringList{offer, u"このまま"_s};
    QCOMPARE(captions, expected);

    QAbstractButton* keep = notice->buttons().last();
    QTest::mouseClick(keep, Qt::LeftButton);
    QTRY_VERIFY(!app->sheet_notice);
    QCOMPARE(app->combo_split->currentIndex(), selected);
}

// "4x4 に切り替える" selects 4x4, and the run cuts the sheet as -g 4x4 does.
void TestWindowSheetAdvice::switched_grid_reaches_the_run() {
    const QString sheet = save_sheet(scratch->filePath(u"sheet.png"_s), 4, 4);
    QVERIFY(choose_image(*app, sheet));
    QVERIFY(app->sheet_notice);
    QTest::mouseClick(app->sheet_notice->buttons().first(), Qt::LeftButton);
    QTRY_VERIFY(!app->sheet_notice);
    QCOMPARE(app->combo_split->currentText(), u"4x4 (16分割)"_s);

    QVERIFY(click_menu_entry(app->menu_bar, app->show_result_action));
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    QVERIFY(click_without_dialog(app->btn_run));
    const QStringList made = entries(out);
    QCOMPARE(made.size(), 1);
    const QString cli_folder = scratch->filePath(u"cli"_s);
    QVERIFY(cli_package(sheet, {u"-g"_s, u"4x4"_s}, cli_folder));
    QCOMPARE(folder_bytes(QDir(out).filePath(made.first())), folder_bytes(cli_folder));
}

void TestWindowSheetAdvice::next_sheet_replaces_notice() {
    QVERIFY(choose_image(*app, save_sheet(scratch->filePath(u"four.png"_s), 4, 4)));
    const QPointer<QMessageBox> first = app->sheet_notice;
    QVERIFY(first);
    QVERIFY(choose_image(*app, save_sheet(scratch->filePath(u"three.png"_s), 3, 3)));
    QTRY_VERIFY(!first);
    QVERIFY(!app->sheet_notice);
}

void TestWindowSheetAdvice::key_colour_offer_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("clean_edges");
    QTest::addColumn<bool>("offered");

    QTest::newRow("the key's green") << QColor(0, 255, 0) << false << false;
    QTest::newRow("a generator's dull green") << QColor(8, 162, 24) << false << true;
    QTest::newRow("dull green, clean edges keys it") << QColor(8, 162, 24) << true << false;
    QTest::newRow("magenta, clean edges on") << QColor(255, 0, 255) << true << true;
}

// The colour around the sheet offered when the run would leave it; taken, it
// is the key colour, and the run keys as the CLI's -k does with it.
void TestWindowSheetAdvice::key_colour_offer() {
    QFETCH(QColor, background);
    QFETCH(bool, clean_edges);
    QFETCH(bool, offered);

    if (clean_edges)
        QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    const QString sheet = save_sheet(scratch->filePath(u"sheet.png"_s), 3, 3, true, background);
    QVERIFY(choose_image(*app, sheet));
    if (!offered) {
        QVERIFY(!app->sheet_notice);
        return;
    }
    const QPointer<QMessageBox> notice = app->sheet_notice;
    QVERIFY(notice);
    const QString colour =
        u"(%1, %2, %3)"_s.arg(background.red()).arg(background.green()).arg(background.blue());
    QCOMPARE(
        notice->text(),
        u"シートの背景色は %1 のようです。いまの背景透過色 (0, 255, 0) では透過されません。"_s.arg(
            colour));
    QCOMPARE(notice->buttons().size(), 2);
    QCOMPARE(notice->buttons().first()->text(), u"背景透過色を %1 にする"_s.arg(colour));
    QTest::mouseClick(notice->buttons().first(), Qt::LeftButton);
    QTRY_VERIFY(!notice);
    QVERIFY(!app->sheet_notice);
    QCOMPARE(QColor(app->target_color.r, app->target_color.g, app->target_color.b), background);
    QCOMPARE(app->color_preview->styleSheet(),
             u"background-color: rgb%1; border: 1px solid #bdc3c7;"_s.arg(colour));

    QVERIFY(click_menu_entry(app->menu_bar, app->show_result_action));
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    QVERIFY(click_without_dialog(app->btn_run));
    const QStringList made = entries(out);
    QCOMPARE(made.size(), 1);
    QStringList options{u"-k"_s, colour.mid(1, colour.size() - 2).remove(u' ')};
    if (clean_edges)
        options << u"--clean-edges"_s;
    const QString cli_folder = scratch->filePath(u"cli"_s);
    QVERIFY(cli_package(sheet, options, cli_folder));
    QCOMPARE(folder_bytes(QDir(out).filePath(made.first())), folder_bytes(cli_folder));
}

// A 4x4 magenta sheet while 3x3 and green are selected: both offered; the
// grid taken, the colour is offered on its own, and taken too.
void TestWindowSheetAdvice::both_offers_one_after_the_other() {
    const QColor magenta(255, 0, 255);
    QVERIFY(choose_image(*app, save_sheet(scratch->filePath(u"sheet.png"_s), 4, 4, true, magenta)));
    QPointer<QMessageBox> notice = app->sheet_notice;
    QVERIFY(notice);
    QCOMPARE(notice->text().count(u'\n'), 1);
    QStringList captions;
    for (QAbstractButton* button : notice->buttons())
        captions.append(button->text());
    const QStringList both{u"4x4 (16分割) に切り替える"_s, u"背景透過色を (255, 0, 255) にする"_s,
                           u"このまま"_s};
    QCOMPARE(captions, both);

    QTest::mouseClick(notice->buttons().first(), Qt::LeftButton);
    QTRY_VERIFY(!notice);
    QCOMPARE(app->combo_split->currentText(), u"4x4 (16分割)"_s);
    notice = app->sheet_notice;
    QVERIFY(notice);
    QCOMPARE(notice->buttons().size(), 2);
    QCOMPARE(notice->buttons().first()->text(), both[1]);
    QTest::mouseClick(notice->buttons().first(), Qt::LeftButton);
    QTRY_VERIFY(!notice);
    QVERIFY(!app->sheet_notice);
    QCOMPARE(QColor(app->target_color.r, app->target_color.g, app->target_color.b), magenta);
}

QTEST_MAIN(TestWindowSheetAdvice)
#include "tst_window_sheet_advice.moc"
