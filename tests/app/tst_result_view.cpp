// The result view in the real window: it opens after a run (unless turned
// off) and from a history card, lists every file of the package with the
// package check's verdict in Japanese, as `panelquill-cli check` judges the
// same folder, draws the stickers over the backdrop chosen, and opens the
// package folder through the window's seam. HOME points into a temporary
// folder throughout, and the window's translations are installed.

#include "cli_peer.h"
#include "gui_app_final_v4.h"
#include "result_view.h"
#include "sticker_tile.h"
#include "support/temporary_home.h"
#include "translations.h"
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A 3 x 3 sheet of 60-pixel cells on the key green, each a disc with a hard
// edge: stamps that pass every rule of the check.
// With `bar`, the first disc reaches over the border into the second cell.
QString save_disc_sheet(const QString& path, bool bar = false,
                        const QColor& background = QColor(0, 255, 0)) {
    QImage sheet(180, 180, QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 40, 60));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            painter.drawEllipse(QPoint(c * 60 + 30, r * 60 + 30), 20, 20);
    }
    if (bar)
        painter.fillRect(40, 27, 25, 6, QColor(200, 40, 60));
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// A 370 x 320 sticker, transparent but for a disc in the middle and a small
// blue block in the top left corner: one opaque corner, and a drawing that
// touches the edge.
bool save_corner_sticker(const QString& path) {
    QImage sticker(370, 320, QImage::Format_RGBA8888);
    sticker.fill(Qt::transparent);
    QPainter painter(&sticker);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 40, 60));
    painter.drawEllipse(QPoint(185, 160), 60, 60);
    painter.fillRect(0, 0, 3, 3, QColor(20, 40, 200));
    painter.end();
    return sticker.save(path, "PNG");
}

QStringList tile_names(const ResultView& view) {
    QStringList names;
    for (const StickerTile* tile : view.sticker_tiles)
        names.append(tile->name);
    return names;
}

// The files `panelquill-cli check` does not pass as OK, by name.
QStringList cli_flagged_files(const QString& folder) {
    const CliRun run = run_cli({u"check"_s, folder}, QDir::tempPath());
    QStringList flagged;
    for (const QString& line : run.out_lines) {
        const qsizetype colon = line.indexOf(u": "_s);
        if (colon > 0 && line.endsWith(u".png: OK"_s) == false &&
            line.left(colon).endsWith(u".png"_s))
            flagged.append(line.left(colon));
    }
    return flagged;
}

} // namespace

class TestResultView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opens_after_run_data();
    void opens_after_run();
    void every_file_with_its_verdict();
    void backdrops_data();
    void backdrops();
    void real_size_or_halved();
    void run_notes_data();
    void run_notes();
    void open_folder_button();
    void from_history_card_data();
    void from_history_card();

private:
    // Runs the chosen sheet into a new folder in scratch and returns the one
    // package folder made there.
    QString run_package();

    TemporaryHome home;
    InstalledTranslations installed;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
    int runs = 0;
};

void TestResultView::initTestCase() {
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY2(QSettings().fileName().startsWith(home.path()), qPrintable(QSettings().fileName()));
    installed = install_window_translations();
    QVERIFY(installed.ours);
}

void TestResultView::init() {
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
    const QString sheet = save_disc_sheet(scratch->filePath(u"sheet.png"_s));
    QVERIFY(choose_image(*app, sheet));
}

void TestResultView::cleanup() {
    app.reset();
    scratch.reset();
}

QString TestResultView::run_package() {
    const QString out = scratch->filePath(u"out%1"_s.arg(++runs));
    if (!QDir().mkdir(out) || !choose_output_dir(*app, out))
        return QString();
    if (!click_without_dialog(app->btn_run))
        return QString();
    const QStringList made = entries(out);
    return made.size() == 1 ? QDir(out).filePath(made.first()) : QString();
}

void TestResultView::opens_after_run_data() {
    QTest::addColumn<bool>("turned_off");

    QTest::newRow("on, as at first") << false;
    QTest::newRow("turned off") << true;
}

// After the run's own ending, which stays as it was: the caption, the
// folder shown in the file manager.
void TestResultView::opens_after_run() {
    QFETCH(bool, turned_off);

    if (turned_off)
        QVERIFY(click_menu_entry(app->menu_bar, app->show_result_action));
    const QString folder = run_package();
    QVERIFY(!folder.isEmpty());
    QCOMPARE(app->btn_run->text(), u"生成完了！フォルダを開く"_s);
    QCOMPARE(opened, QStringList{folder});
    if (turned_off) {
        QVERIFY(!app->result_view);
        return;
    }
    QVERIFY(app->result_view);
    QVERIFY(app->result_view->isVisible());
    QVERIFY(!app->result_view->isModal());
    QCOMPARE(app->result_view->package_folder, folder);
    QVERIFY(app->result_view->windowTitle().endsWith(QFileInfo(folder).fileName()));

    // A second run's view takes the first one's place.
    const QPointer<ResultView> first = app->result_view;
    const QString second = run_package();
    QVERIFY(!second.isEmpty());
    QTRY_VERIFY(!first);
    QCOMPARE(app->result_view->package_folder, second);
}

// One sticker made to fail: its tile names the failure and the warning in
// Japanese, every other file is OK, and the files flagged are those the
// CLI's check flags.
void TestResultView::every_file_with_its_verdict() {
    QVERIFY(click_menu_entry(app->menu_bar, app->show_result_action));
    const QString folder = run_package();
    QVERIFY(!folder.isEmpty());
    QVERIFY(save_corner_sticker(QDir(folder).filePath(u"stamp_03.png"_s)));
    app->show_result_view(folder);
    ResultView* view = app->result_view;
    QVERIFY(view);

    QCOMPARE(tile_names(*view), package_files(8).filter(u"stamp_"_s));
    QCOMPARE(view->main_tile->name, u"main.png"_s);
    QCOMPARE(view->tab_tile->name, u"tab.png"_s);
    QStringList flagged;
    for (StickerTile* tile :
         view->sticker_tiles + QList<StickerTile*>{view->main_tile, view->tab_tile}) {
        QVERIFY2(!tile->image.isNull(), qPrintable(tile->name));
        QVERIFY(tile->lbl_picture->pixmap().width() > 0);
        if (tile->lbl_verdict->text() != u"OK"_s)
            flagged.append(tile->name);
    }
    QCOMPARE(flagged, QStringList{u"stamp_03.png"_s});
    QCOMPARE(flagged, cli_flagged_files(folder));
    QCOMPARE(view->sticker_tiles[2]->lbl_verdict->text(),
             u"不合格: 角 (0, 0) が透明ではありません (背景は透明でなければなりません)\n"
             u"注意: 絵が端に接しています (約 10 px の余白をおすすめします)"_s);
    QCOMPARE(
        view->lbl_summary->text(),
        u"スタンプ 8 個 (ストアのセットは 8・16・24・32・40 個)、10 ファイルをチェック: 不合格 1 件、注意 1 件"_s);
}

void TestResultView::backdrops_data() {
    QTest::addColumn<int>("downs"); // presses of the down key on the chooser
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("first_square");
    QTest::addColumn<QColor>("second_square");

    QTest::newRow("checkerboard") << 0 << u"市松模様"_s << QColor(204, 204, 204)
                                  << QColor(Qt::white);
    QTest::newRow("white") << 1 << u"白"_s << QColor(Qt::white) << QColor(Qt::white);
    QTest::newRow("dark grey") << 2 << u"濃いグレー"_s << QColor(0x3a, 0x3a, 0x3c)
                               << QColor(0x3a, 0x3a, 0x3c);
}

// What shows through the stickers' transparent corners, and main.png's and
// tab.png's, is the backdrop chosen.
void TestResultView::backdrops() {
    QFETCH(int, downs);
    QFETCH(QString, name);
    QFETCH(QColor, first_square);
    QFETCH(QColor, second_square);

    QVERIFY(!run_package().isEmpty());
    ResultView* view = app->result_view;
    QVERIFY(view);
    view->combo_backdrop->setFocus();
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(view->combo_backdrop, Qt::Key_Down);
    QCOMPARE(view->combo_backdrop->currentText(), name);
    for (StickerTile* tile :
         view->sticker_tiles + QList<StickerTile*>{view->main_tile, view->tab_tile}) {
        const QImage shown = tile->lbl_picture->pixmap().toImage();
        QCOMPARE(shown.pixelColor(1, 1), first_square);
        QCOMPARE(shown.pixelColor(9, 1), second_square);
    }
}

void TestResultView::run_notes_data() {
    QTest::addColumn<bool>("bar");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QStringList>("first_two"); // the notes on stamps 1 and 2
    QTest::addColumn<QString>("package_note");

    const QString over =
        u"生成時: 絵がスタンプ %1 との境目をまたいでいます。はみ出した部分は切れて隣に入ります"_s;
    QTest::newRow("nothing to say")
        << false << false << QColor(0, 255, 0) << QStringList{QString(), QString()} << QString();
    QTest::newRow("a drawing over a border")
        << true << false << QColor(0, 255, 0) << QStringList{over.arg(2), over.arg(1)} << QString();
    QTest::newRow("followed whole")
        << true << true << QColor(0, 255, 0) << QStringList{QString(), QString()} << QString();
    QTest::newRow("background left")
        << false << false << QColor(255, 0, 255) << QStringList{QString(), QString()}
        << u"生成時: 背景色 (255, 0, 255) が透過されずに残っています"_s;
}

// What the run found out, beside the stickers it concerns and under the
// package's verdict; kept when the view reads the package again.
void TestResultView::run_notes() {
    QFETCH(bool, bar);
    QFETCH(bool, follow);
    QFETCH(QColor, background);
    QFETCH(QStringList, first_two);
    QFETCH(QString, package_note);

    QVERIFY(
        choose_image(*app, save_disc_sheet(scratch->filePath(u"notes.png"_s), bar, background)));
    if (follow)
        QVERIFY(click_menu_entry(app->menu_bar, app->follow_drawings_action));
    const QString out = scratch->filePath(u"notes"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    if (package_note.isEmpty())
        QVERIFY(click_without_dialog(app->btn_run));
    else
        QVERIFY(click(app->btn_run, confirm())); // the note after the run, as before
    ResultView* view = app->result_view;
    QVERIFY(view);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < view->sticker_tiles.size(); ++i) {
            const QLabel* notes = view->sticker_tiles[i]->lbl_notes;
            const QString expected = i < 2 ? first_two[i] : QString();
            QCOMPARE(notes->text(), expected);
            QCOMPARE(notes->isVisible(), !expected.isEmpty());
        }
        const QStringList summary = view->lbl_summary->text().split(u'\n');
        QCOMPARE(summary.size(), package_note.isEmpty() ? 1 : 2);
        if (!package_note.isEmpty())
            QCOMPARE(summary.last(), package_note);
        view->reload();
    }
}

// The stickers halved at first and at their real size on asking; main.png
// and tab.png, small already, always at theirs.
void TestResultView::real_size_or_halved() {
    QVERIFY(!run_package().isEmpty());
    ResultView* view = app->result_view;
    QVERIFY(view);
    const auto shown_sizes = [view] {
        QList<QSize> sizes;
        for (StickerTile* tile :
             view->sticker_tiles + QList<StickerTile*>{view->main_tile, view->tab_tile})
            sizes.append(tile->lbl_picture->pixmap().size());
        return sizes;
    };
    const QList<QSize> halved =
        QList<QSize>(8, QSize(185, 160)) + QList<QSize>{{240, 240}, {96, 74}};
    const QList<QSize> real = QList<QSize>(8, QSize(370, 320)) + QList<QSize>{{240, 240}, {96, 74}};
    QCOMPARE(shown_sizes(), halved);
    QTest::mouseClick(view->chk_real_size, Qt::LeftButton, {},
                      QPoint(4, view->chk_real_size->height() / 2));
    QVERIFY(view->chk_real_size->isChecked());
    QCOMPARE(shown_sizes(), real);
    QTest::mouseClick(view->chk_real_size, Qt::LeftButton, {},
                      QPoint(4, view->chk_real_size->height() / 2));
    QCOMPARE(shown_sizes(), halved);
}

void TestResultView::open_folder_button() {
    const QString folder = run_package();
    QVERIFY(!folder.isEmpty());
    ResultView* view = app->result_view;
    QVERIFY(view);
    QCOMPARE(view->btn_open_folder->text(), u"フォルダを開く"_s);
    opened.clear();
    QVERIFY(click_without_dialog(view->btn_open_folder));
    QCOMPARE(opened, QStringList{folder});
}

void TestResultView::from_history_card_data() {
    QTest::addColumn<bool>("folder_removed");

    QTest::newRow("folder there") << false;
    QTest::newRow("folder gone") << true;
}

// The card's context menu: its entry opens the view of that card's package
// while the folder exists, and is disabled once it is gone.
void TestResultView::from_history_card() {
    QFETCH(bool, folder_removed);

    QVERIFY(click_menu_entry(app->menu_bar, app->show_result_action));
    const QString folder = run_package();
    QVERIFY(!folder.isEmpty());
    QVERIFY(!app->result_view);
    if (folder_removed)
        QVERIFY(QDir(folder).removeRecursively());
    QWidget* card = app->history_layout->itemAt(0)->widget();
    QVERIFY(card);

    bool entry_enabled = false;
    QString entry_text;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu->actions().size() != 1)
            return;
        QAction* entry = menu->actions().first();
        entry_text = entry->text();
        entry_enabled = entry->isEnabled();
        if (entry_enabled)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        else
            menu->close();
    });
    // What the desktop sends on a right click; QTest's click on a widget
    // goes round the platform, which makes it.
    const QPoint at(10, 10);
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, card->mapToGlobal(at));
    QApplication::sendEvent(card, &right_click);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(entry_text, u"結果を表示"_s);
    QCOMPARE(entry_enabled, !folder_removed);
    if (folder_removed) {
        QVERIFY(!app->result_view);
        return;
    }
    QTRY_VERIFY(app->result_view);
    QCOMPARE(app->result_view->package_folder, folder);
    QCOMPARE(app->result_view->sticker_tiles.size(), 8);
}

QTEST_MAIN(TestResultView)
#include "tst_result_view.moc"
