// A set from several sheets in the window: after a run, each sheet added
// from the result view goes into the same package, its stamps numbered on,
// main.png and tab.png kept from the first; the package equals the CLI's
// --set of the same sheets byte for byte, and its ZIP --set --zip's, while
// the view counts the stickers against the store's set sizes. HOME points
// into a temporary folder throughout, and the window's translations are
// installed.

#include "cli_peer.h"
#include "gui_app_final_v4.h"
#include "result_view.h"
#include "sticker_tile.h"
#include "support/temporary_home.h"
#include "support/zip_entries.h"
#include "translations.h"
#include "window_driver.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A 3 x 3 sheet of 60-pixel cells on the key green, each a disc whose
// colour and size follow `seed` and the cell, so that no two sheets' stamps
// are alike.
// With `bar`, the first disc reaches over the border into the second cell.
QString save_sheet(const QString& path, int seed, bool bar = false) {
    QImage sheet(180, 180, QImage::Format_RGB32);
    sheet.fill(QColor(0, 255, 0));
    QPainter painter(&sheet);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        painter.setBrush(QColor((40 * seed + 25 * i) % 200, 30 + 17 * seed, 60 + 15 * i));
        painter.drawEllipse(QPoint(i % 3 * 60 + 30, i / 3 * 60 + 30), 10 + 2 * i, 12 + seed);
    }
    if (bar)
        painter.fillRect(38, 27, 27, 6, QColor(40, 40, 160));
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

QStringList tile_names(const ResultView& view) {
    QStringList names;
    for (const StickerTile* tile : view.sticker_tiles)
        names.append(tile->name);
    return names;
}

} // namespace

class TestWindowSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void set_as_cli_data();
    void set_as_cli();
    void cancelled_or_unreadable();
    void notes_of_an_added_sheet();

private:
    // Runs `first` into a new folder and returns its package folder.
    QString run_first(const QString& first);

    TemporaryHome home;
    InstalledTranslations installed;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
};

void TestWindowSet::initTestCase() {
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
    installed = install_window_translations();
    QVERIFY(installed.ours);
}

void TestWindowSet::init() {
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
}

void TestWindowSet::cleanup() {
    app.reset();
    scratch.reset();
}

QString TestWindowSet::run_first(const QString& first) {
    const QString out = scratch->filePath(u"out"_s);
    if (!choose_image(*app, first) || !QDir().mkdir(out) || !choose_output_dir(*app, out))
        return QString();
    if (!click_without_dialog(app->btn_run) || !app->result_view)
        return QString();
    const QStringList made = entries(out);
    return made.size() == 1 ? QDir(out).filePath(made.first()) : QString();
}

void TestWindowSet::set_as_cli_data() {
    QTest::addColumn<int>("count_index"); // of the stamp count's items
    QTest::addColumn<QString>("cli_count");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<int>("stickers");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("three sheets of 8") << 0 << u"8"_s << 3 << 24 << true;
    QTest::newRow("two sheets of 9") << 1 << u"16"_s << 2 << 18 << false;
}

void TestWindowSet::set_as_cli() {
    QFETCH(int, count_index);
    QFETCH(QString, cli_count);
    QFETCH(int, sheets);
    QFETCH(int, stickers);
    QFETCH(bool, accepted);

    app->combo_count->setCurrentIndex(count_index);
    QStringList paths;
    for (int i = 0; i < sheets; ++i)
        paths.append(save_sheet(scratch->filePath(u"sheet%1.png"_s.arg(i + 1)), i + 1));
    // Said before the run when the count is above the sheet's cells.
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(choose_image(*app, paths.first()));
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    if (count_index == 0)
        QVERIFY(click_without_dialog(app->btn_run));
    else
        QVERIFY(click(app->btn_run, confirm()));
    QCOMPARE(entries(out).size(), 1);
    const QString folder = QDir(out).filePath(entries(out).first());
    ResultView* view = app->result_view;
    QVERIFY(view);
    QCOMPARE(view->btn_add_sheet->text(), u"シートをセットに追加…"_s);
    QVERIFY(view->btn_add_sheet->isVisible());
    const QByteArray main_png = file_bytes(QDir(folder).filePath(u"main.png"_s));

    for (int i = 1; i < sheets; ++i) {
        SeenDialog seen;
        QVERIFY(click(view->btn_add_sheet, choose_file(paths[i]), &seen));
        QCOMPARE(seen.title, u"セットに追加する画像を選択"_s);
        QCOMPARE(app->result_view, view);
        QCOMPARE(view->sticker_tiles.size(), (i + 1) * stickers / sheets);
    }
    QCOMPARE(tile_names(*view).last(), u"stamp_%1.png"_s.arg(stickers));
    QCOMPARE(file_bytes(QDir(folder).filePath(u"main.png"_s)), main_png);
    const QString summary = view->lbl_summary->text();
    QVERIFY2(summary.startsWith(
                 u"スタンプ %1 個 (ストアのセットは 8・16・24・32・40 個)、"_s.arg(stickers)),
             qPrintable(summary));
    QCOMPARE(
        summary.contains(
            u"\n不合格: スタンプが %1 個です。ストアが受け付けるのは 8・16・24・32・40 個のセットです"_s
                .arg(stickers)),
        !accepted);
    QVERIFY(click_without_dialog(view->btn_make_zip));

    const QString cli_folder = scratch->filePath(u"cli"_s);
    const QString cli_zip = scratch->filePath(u"cli.zip"_s);
    const CliRun run = run_cli(
        QStringList{u"--set"_s, u"-n"_s, cli_count, u"--zip"_s, cli_zip, u"-o"_s, cli_folder} +
            paths,
        scratch->path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(folder_bytes(folder), folder_bytes(cli_folder));
    const auto made = zip_entries(folder + u".zip"_s);
    const auto expected = zip_entries(cli_zip);
    QVERIFY(made && expected);
    QCOMPARE(made->size(), stickers + 2);
    QCOMPARE(made->size(), expected->size());
    for (qsizetype i = 0; i < made->size(); ++i) {
        QCOMPARE((*made)[i].name, (*expected)[i].name);
        QVERIFY((*made)[i].data == (*expected)[i].data);
    }
}

// A cancelled choice adds nothing; a sheet that cannot be read is named in
// an error, and the package stays as it was.
void TestWindowSet::cancelled_or_unreadable() {
    const QString folder = run_first(save_sheet(scratch->filePath(u"first.png"_s), 1));
    QVERIFY(!folder.isEmpty());
    ResultView* view = app->result_view;
    const QMap<QString, QByteArray> before = folder_bytes(folder);
    QVERIFY(click(view->btn_add_sheet, cancel()));
    QCOMPARE(folder_bytes(folder), before);
    QCOMPARE(view->sticker_tiles.size(), 8);

    const QString broken = scratch->filePath(u"broken.png"_s);
    QVERIFY(write_file(broken, "not a picture"));
    // The file dialog answered, the error box that follows it is the second
    // dialog of the click, which ModalAnswer notes and closes.
    ModalAnswer modal(choose_file(broken));
    QTest::mouseClick(view->btn_add_sheet, Qt::LeftButton);
    QVERIFY(modal.seen);
    QCOMPARE(modal.stuck.size(), 1);
    QCOMPARE(modal.stuck.first().title, u"エラー"_s);
    QCOMPARE(modal.stuck.first().icon, QMessageBox::Critical);
    QVERIFY2(modal.stuck.first().text.startsWith(u"セットに追加できませんでした:\n"_s),
             qPrintable(modal.stuck.first().text));
    QVERIFY(modal.stuck.first().text.contains(broken));
    QCOMPARE(folder_bytes(folder), before);
    QCOMPARE(view->sticker_tiles.size(), 8);
}

// The run's notes on an added sheet stand beside its own stamps, numbered
// on, and the first sheet's stay.
void TestWindowSet::notes_of_an_added_sheet() {
    const QString folder = run_first(save_sheet(scratch->filePath(u"first.png"_s), 1, true));
    QVERIFY(!folder.isEmpty());
    ResultView* view = app->result_view;
    const QString over =
        u"生成時: 絵がスタンプ %1 との境目をまたいでいます。はみ出した部分は切れて隣に入ります"_s;
    QCOMPARE(view->sticker_tiles[0]->lbl_notes->text(), over.arg(2));
    QVERIFY(click(view->btn_add_sheet,
                  choose_file(save_sheet(scratch->filePath(u"second.png"_s), 2, true))));
    QCOMPARE(view->sticker_tiles.size(), 16);
    QStringList notes;
    for (const StickerTile* tile : view->sticker_tiles)
        notes.append(tile->lbl_notes->text());
    QStringList expected(16, QString());
    expected[0] = over.arg(2);
    expected[1] = over.arg(1);
    expected[8] = over.arg(10);
    expected[9] = over.arg(9);
    QCOMPARE(notes, expected);
    // New tiles show once the layout has taken them in.
    QTRY_VERIFY(view->sticker_tiles[9]->lbl_notes->isVisible());
    QVERIFY(!view->sticker_tiles[10]->lbl_notes->isVisible());
}

QTEST_MAIN(TestWindowSet)
#include "tst_window_set.moc"
