// What the result view makes of a package: main.png or tab.png from a
// sticker chosen by a click, byte for byte what the CLI's --main and --tab
// make, and the upload ZIP beside the folder, entry for entry what --zip
// makes, which replaces only a ZIP made before. HOME points into a temporary
// folder throughout.

#include "cli_peer.h"
#include "gui_app_final_v4.h"
#include "result_view.h"
#include "sticker_tile.h"
#include "support/temporary_home.h"
#include "support/zip_entries.h"
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A 3 x 3 sheet of 60-pixel cells on the key green, each with a disc of its
// own colour and size, so that every stamp's main.png and tab.png differ.
QString save_varied_sheet(const QString& path) {
    QImage sheet(180, 180, QImage::Format_RGB32);
    sheet.fill(QColor(0, 255, 0));
    QPainter painter(&sheet);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        painter.setBrush(QColor(20 + 25 * i, 200 - 20 * i, 60 + 15 * i));
        painter.drawEllipse(QPoint(i % 3 * 60 + 30, i / 3 * 60 + 30), 10 + 2 * i, 14 + i);
    }
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// Chooses the sticker as a user does, with a click on its tile.
void click_tile(StickerTile* tile) {
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(8, 8));
}

// A right click on the tile, and the entry `text` of the menu it opens.
bool choose_from_context_menu(StickerTile* tile, const QString& text) {
    bool clicked = false;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* entry : menu->actions()) {
            if (entry->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                clicked = true;
                return;
            }
        }
        menu->close();
    });
    const QPoint at(8, 8);
    QTest::mousePress(tile, Qt::RightButton, {}, at);
    // What the desktop sends on a right click; QTest's press on a widget goes
    // round the platform, which makes it.
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, tile->mapToGlobal(at));
    QApplication::sendEvent(tile, &right_click);
    QTest::mouseRelease(tile, Qt::RightButton, {}, at);
    return clicked;
}

// A ZIP of someone else's: one text file, which no upload holds.
bool write_foreign_zip(const QString& path) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive)
        return false;
    static const char TEXT[] = "notes";
    zip_source_t* source = zip_source_buffer(archive, TEXT, sizeof TEXT - 1, 0);
    if (!source || zip_file_add(archive, "notes.txt", source, 0) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

QStringList entry_names(const QList<ZipEntryContent>& entries) {
    QStringList names;
    for (const ZipEntryContent& entry : entries)
        names.append(entry.name);
    return names;
}

} // namespace

class TestResultViewActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothing_chosen_at_first();
    void main_and_tab_as_cli_data();
    void main_and_tab_as_cli();
    void zip_as_cli_data();
    void zip_as_cli();

private:
    QString run_package();

    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
    QString sheet;
};

void TestResultViewActions::initTestCase() {
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY2(QSettings().fileName().startsWith(home.path()), qPrintable(QSettings().fileName()));
}

void TestResultViewActions::init() {
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
    sheet = save_varied_sheet(scratch->filePath(u"sheet.png"_s));
    QVERIFY(choose_image(*app, sheet));
}

void TestResultViewActions::cleanup() {
    app.reset();
    scratch.reset();
}

QString TestResultViewActions::run_package() {
    const QString out = scratch->filePath(u"out"_s);
    if (!QDir().mkdir(out) || !choose_output_dir(*app, out))
        return QString();
    if (!click_without_dialog(app->btn_run) || !app->result_view)
        return QString();
    const QStringList made = entries(out);
    return made.size() == 1 ? QDir(out).filePath(made.first()) : QString();
}

void TestResultViewActions::nothing_chosen_at_first() {
    QVERIFY(!run_package().isEmpty());
    ResultView* view = app->result_view;
    QCOMPARE(view->chosen, -1);
    QVERIFY(!view->btn_make_main->isEnabled());
    QVERIFY(!view->btn_make_tab->isEnabled());
    click_tile(view->sticker_tiles[3]);
    QCOMPARE(view->chosen, 3);
    QVERIFY(view->sticker_tiles[3]->chosen);
    QCOMPARE(view->sticker_tiles[0]->chosen, false);
    QVERIFY(view->btn_make_main->isEnabled());
    QVERIFY(view->btn_make_tab->isEnabled());
}

void TestResultViewActions::main_and_tab_as_cli_data() {
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("by_menu");

    QTest::newRow("main 5, tab 3, buttons") << false << 5 << 3 << false;
    QTest::newRow("main 8, tab 2, context menu") << false << 8 << 2 << true;
    QTest::newRow("canvas filled: main 2, tab 7") << true << 2 << 7 << false;
}

// Main from one sticker, then tab from another: each as the CLI makes it
// with --main and --tab, the first left alone by the second, and the view
// showing the new pictures.
void TestResultViewActions::main_and_tab_as_cli() {
    QFETCH(bool, fill);
    QFETCH(int, main);
    QFETCH(int, tab);
    QFETCH(bool, by_menu);

    if (fill)
        QVERIFY(click_menu_entry(app->menu_bar, app->fill_canvas_action));
    const QString folder = run_package();
    QVERIFY(!folder.isEmpty());
    ResultView* view = app->result_view;
    const QString main_path = QDir(folder).filePath(u"main.png"_s);
    const QString tab_path = QDir(folder).filePath(u"tab.png"_s);
    const QByteArray first_main = file_bytes(main_path);

    if (by_menu) {
        QVERIFY(choose_from_context_menu(view->sticker_tiles[main - 1],
                                         u"選んだスタンプをメイン画像に"_s));
    } else {
        click_tile(view->sticker_tiles[main - 1]);
        QVERIFY(click_without_dialog(view->btn_make_main));
    }
    QVERIFY(file_bytes(main_path) != first_main);
    QCOMPARE(view->main_tile->image, QImage(main_path));
    const QByteArray made_main = file_bytes(main_path);
    if (by_menu) {
        QVERIFY(choose_from_context_menu(view->sticker_tiles[tab - 1],
                                         u"選んだスタンプをタブ画像に"_s));
    } else {
        click_tile(view->sticker_tiles[tab - 1]);
        QVERIFY(click_without_dialog(view->btn_make_tab));
    }
    QCOMPARE(view->chosen, tab - 1);
    QCOMPARE(file_bytes(main_path), made_main);
    QCOMPARE(view->tab_tile->image, QImage(tab_path));

    const QString cli_folder = scratch->filePath(u"cli"_s);
    QStringList options{u"--main"_s, QString::number(main), u"--tab"_s, QString::number(tab)};
    if (fill)
        options << u"--fit"_s << u"content"_s;
    QVERIFY(cli_package(sheet, options, cli_folder));
    QCOMPARE(folder_bytes(folder), folder_bytes(cli_folder));
}

void TestResultViewActions::zip_as_cli_data() {
    QTest::addColumn<QString>("there"); // what is at the ZIP's name before
    QTest::addColumn<bool>("refused");

    QTest::newRow("nothing") << u"nothing"_s << false;
    QTest::newRow("the ZIP made before") << u"our zip"_s << false;
    QTest::newRow("another file") << u"file"_s << true;
    QTest::newRow("another ZIP") << u"other zip"_s << true;
    QTest::newRow("a folder") << u"folder"_s << true;
#ifdef Q_OS_UNIX
    // QFile::link makes a shortcut file elsewhere, not a link.
    QTest::newRow("a link to an upload ZIP") << u"link"_s << true;
#endif
}

void TestResultViewActions::zip_as_cli() {
    QFETCH(QString, there);
    QFETCH(bool, refused);

    const QString folder = run_package();
    QVERIFY(!folder.isEmpty());
    ResultView* view = app->result_view;
    const QString zip_path = folder + u".zip"_s;
    const QString elsewhere = scratch->filePath(u"elsewhere.txt"_s);
    QVERIFY(write_file(elsewhere, "someone's"));
    if (there == u"our zip"_s) {
        QVERIFY(click_without_dialog(view->btn_make_zip));
        // The package changes before the ZIP is made again.
        click_tile(view->sticker_tiles[4]);
        QVERIFY(click_without_dialog(view->btn_make_main));
    } else if (there == u"file"_s) {
        QVERIFY(write_file(zip_path, "not a zip"));
    } else if (there == u"other zip"_s) {
        QVERIFY(write_foreign_zip(zip_path));
    } else if (there == u"folder"_s) {
        QVERIFY(QDir().mkdir(zip_path));
    } else if (there == u"link"_s) {
        // To an upload ZIP elsewhere, which a link there does not make ours.
        const QString upload_elsewhere = scratch->filePath(u"elsewhere.zip"_s);
        QVERIFY(cli_package(sheet, {u"--zip"_s, upload_elsewhere}, scratch->filePath(u"e"_s)));
        QVERIFY(QFile::link(upload_elsewhere, zip_path));
    }
    const QByteArray before = QFileInfo(zip_path).isFile() ? file_bytes(zip_path) : QByteArray();

    if (refused) {
        SeenDialog seen;
        QVERIFY(click(view->btn_make_zip, confirm(), &seen));
        QCOMPARE(seen.title, u"エラー"_s);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QVERIFY2(seen.text.contains(zip_path), qPrintable(seen.text));
        QCOMPARE(QFileInfo(zip_path).isFile() ? file_bytes(zip_path) : QByteArray(), before);
        QCOMPARE(file_bytes(elsewhere), QByteArray("someone's"));
        QCOMPARE(QFileInfo(zip_path).isSymLink(), there == u"link"_s);
        QCOMPARE(view->lbl_zip->text(), QString());
        return;
    }
    QVERIFY(click_without_dialog(view->btn_make_zip));
    QVERIFY(!QFileInfo(zip_path).isSymLink());
    const auto made = zip_entries(zip_path);
    QVERIFY(made);

    // The CLI's ZIP of the same package: the window's package copied, so
    // that a main.png made in the view is in both.
    const QString cli_zip = scratch->filePath(u"cli.zip"_s);
    const QString cli_folder = scratch->filePath(u"cli"_s);
    QStringList cli_options{u"--zip"_s, cli_zip};
    if (there == u"our zip"_s)
        cli_options << u"--main"_s << u"5"_s;
    QVERIFY(cli_package(sheet, cli_options, cli_folder));
    const auto expected = zip_entries(cli_zip);
    QVERIFY(expected);
    QCOMPARE(entry_names(*made), entry_names(*expected));
    for (qsizetype i = 0; i < made->size(); ++i)
        QVERIFY2((*made)[i].data == (*expected)[i].data, qPrintable((*made)[i].name));
    QCOMPARE(entry_names(*made).first(), u"01.png"_s);

    const QString said = view->lbl_zip->text();
    QVERIFY2(said.startsWith(u"アップロード用ZIPを作成しました: "_s + zip_path + u'\n'),
             qPrintable(said));
    QVERIFY2(
        said.contains(
            u"スタンプ 8 個 (ストアのセットは 8・16・24・32・40 個)、10 ファイルをチェック: "_s),
        qPrintable(said));
}

QTEST_MAIN(TestResultViewActions)
#include "tst_result_view_actions.moc"
