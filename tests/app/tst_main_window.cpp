// The main window driven as a user would: its buttons clicked, its dialogs
// answered, its preview pressed; results checked on screen and on disk.
// HOME and the current folder point into a temporary folder throughout.

#include "app_constants.h"
#include "clickable_label.h"
#include "gui_app_final_v4.h"
#include "processing/codec/png_writer.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QtEndian>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The run button works as the status display. It reads RUN_CAPTION at the start, after a refused
// or failed run and after a new image is loaded, and DONE_CAPTION once a package has been written.
const QString RUN_CAPTION = u"LINEスタンプ用パッケージ生成"_s;
const QString DONE_CAPTION = u"生成完了！フォルダを開く"_s;
const QString WINDOWS_OUTPUT_DIR = u"G:\\Kestrow\\LINE-STAMP"_s;

// The output folder a window starts with on this machine.
QString expected_default_output_dir() {
#ifdef Q_OS_WIN
    // The drive is looked up while the test runs, so the same Windows build can expect either
    // folder. On other systems this branch is not compiled at all.
    if (QFileInfo::exists(u"G:/"_s))
        return WINDOWS_OUTPUT_DIR;
#endif
    // Native separators, because the tests compare this string literally with the window's
    // output_dir and its label. Code that joins paths onto it converts it back to forward slashes
    // first.
    return QDir::toNativeSeparators(
        QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .filePath(u"LINE-STAMP"_s));
}
// A colour that block_colour never yields, so finding it unchanged after a press proves that the
// press picked nothing.
const QColor KEY_GREEN(0, 255, 0);

// A sheet of `cols` x 2 flat blocks of distinct colours: 3:1 with 6 columns,
// wider than the label; square with 2, narrower than the label.
constexpr int BLOCK = 100;
// Together with BLOCK this makes every block sheet 200 pixels high: 6 columns give 600 x 200, 2
// columns give 200 x 200.
constexpr int BLOCK_ROWS = 2;

// Column and row can both be read from the colour: column 5, row 1 gives (200, 220, 50). The
// formula stays within 0-255 for columns 0 to 6 and rows 0 and 1; column 7 would already make blue
// -10.
QColor block_colour(int col, int row) {
    return QColor(40 * col, 100 + 120 * row, 200 - 30 * col);
}

// Returns the path it was given, or a null string when the PNG could not be written. The image
// starts out uninitialised, which is harmless because the blocks cover it completely.
QString save_block_sheet(const QString& path, int cols) {
    QImage sheet(cols * BLOCK, BLOCK_ROWS * BLOCK, QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (int row = 0; row < BLOCK_ROWS; ++row) {
        for (int col = 0; col < cols; ++col)
            painter.fillRect(col * BLOCK, row * BLOCK, BLOCK, BLOCK, block_colour(col, row));
    }
    // Painting has to be finished before the image is read for saving.
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// Package names resolve to whole seconds, so a test that knows just the start and end of a run has
// to accept a name for each second in between.
QString package_name_at(const QDateTime& time) {
    return u"LINE_STAMP_"_s + time.toString(u"yyyyMMdd_HHmmss"_s);
}

// The triple carries no alpha, so the result is opaque. QColor's comparison includes alpha, so an
// expected colour has to be opaque as well.
QColor colour_of(RgbTriple triple) {
    return QColor(triple.r, triple.g, triple.b);
}

} // namespace

// Each test, and each data row, gets a new window and a new scratch folder from init, while the
// temporary home is shared by the whole run. Qt Test calls the _data functions before init, so
// they must not use app or scratch.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window_layout();
    void settings_cells_data();
    void settings_cells();
    void minimum_size();
    void run_without_image_warns();
    void run_writes_package_data();
    void run_writes_package();
    void run_failure_shows_critical_data();
    void run_failure_shows_critical();
    void run_into_default_folder();
    void cancelled_dialogs_change_nothing_data();
    void cancelled_dialogs_change_nothing();
    void new_image_after_run_resets_caption();
    void key_colour_sources_data();
    void key_colour_sources();
    void picked_key_colour_reaches_the_run();
    void pick_matches_display_data();
    void pick_matches_display();
    void large_sheet_previewed_and_picked();
    void unreadable_sheet_named_at_once_data();
    void unreadable_sheet_named_at_once();

private:
    QFrame* settings_frame() const;

    // Declared first, so it is set up before the other members and destroyed after them.
    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    // The window is handed the address of this list and adds to it during later clicks, so the
    // list has to live as long as the window does.
    QStringList opened; // the folders the window would have shown
};

// When this check fails, Qt Test runs none of the tests, so no window is ever opened against the
// user's real home.
void TestMainWindow::initTestCase() {
    QVERIFY(home.isValid());
}

// The order matters: the folder has to exist before it can become the current one, and it has to
// be current before the window is created.
void TestMainWindow::init() {
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    // The built-in output folder is a relative name here: keep it in scratch.
    QVERIFY(QDir::setCurrent(scratch->path()));
    app = shown_window(&opened);
    QVERIFY(app);
}

// Undoes init in reverse. The window goes first, while its files still exist; then the process
// leaves the scratch folder, because Windows does not delete a folder that is some process's
// current one.
void TestMainWindow::cleanup() {
    app.reset();
    QDir::setCurrent(home.path());
    scratch.reset();
}

// The frame is found as the parent of the image button, so that button must stay a direct child of
// it. Yields null when the parent is not a QFrame.
QFrame* TestMainWindow::settings_frame() const {
    return qobject_cast<QFrame*>(app->btn_select_file->parentWidget());
}

// Walks the layouts by index from the outside in, so inserting or reordering a widget fails here
// even if every widget still exists. Each cast is verified before the result is used, since a
// different layout class would give null.
void TestMainWindow::window_layout() {
    QVERIFY(app->windowTitle().isEmpty());
    QCOMPARE(app->centralWidget(), app->container);
    QCOMPARE(app->container->objectName(), u"MainContainer"_s);
    QCOMPARE(
        app->container->styleSheet(),
        u"#MainContainer { background-color: #ecf0f1; border-radius: 10px; border: 1px solid #bdc3c7; }"_s);
    QCOMPARE(app->main_layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(app->main_layout->spacing(), 0);

    // Title bar and menu bar first (their places are checked with the rest of
    // the chrome), then the content row and the footer.
    QCOMPARE(app->main_layout->count(), 4);
    auto* content_layout =
        qobject_cast<QHBoxLayout*>(app->main_layout->itemAt(2)->widget()->layout());
    QVERIFY(content_layout);
    QCOMPARE(content_layout->contentsMargins(), QMargins(20, 20, 20, 20));
    QCOMPARE(content_layout->spacing(), 20);
    QCOMPARE(content_layout->count(), 2);
    QCOMPARE(content_layout->stretch(0), 3);
    // With stretch 0 here and the equal minimum and maximum width checked below, the right panel
    // stays 320 wide and any extra window width goes to the left panel with the preview.
    QCOMPARE(content_layout->stretch(1), 0);
    QWidget* left_panel = content_layout->itemAt(0)->widget();
    QWidget* right_panel = content_layout->itemAt(1)->widget();
    QCOMPARE(right_panel->minimumWidth(), 320);
    QCOMPARE(right_panel->maximumWidth(), 320);
    auto* right_layout = qobject_cast<QVBoxLayout*>(right_panel->layout());
    QVERIFY(right_layout);
    QCOMPARE(right_layout->itemAt(0)->widget(), app->lbl_history);
    QCOMPARE(right_layout->itemAt(1)->widget(), app->history_scroll);
    QCOMPARE(app->history_scroll->widget(), app->history_container);
    QCOMPARE(app->history_container->layout(), app->history_layout);

    auto* left_layout = qobject_cast<QVBoxLayout*>(left_panel->layout());
    QVERIFY(left_layout);
    QCOMPARE(left_layout->count(), 3);
    QCOMPARE(left_layout->itemAt(0)->widget(), settings_frame());
    QCOMPARE(left_layout->itemAt(1)->widget(), app->preview_label);
    QCOMPARE(left_layout->itemAt(2)->widget(), app->btn_run);
    QCOMPARE(settings_frame()->styleSheet(),
             u"background: white; border-radius: 10px; padding: 15px;"_s);

    QCOMPARE(app->preview_label->text(), u"画像をここに読み込んでください"_s);
    QCOMPARE(app->preview_label->alignment(), Qt::AlignCenter);
    QCOMPARE(
        app->preview_label->styleSheet(),
        u"border: 2px dashed #bdc3c7; background: #f9f9f9; border-radius: 10px; color: #95a5a6;"_s);
    QCOMPARE(app->preview_label->minimumHeight(), 400);

    QCOMPARE(app->btn_run->text(), RUN_CAPTION);
    QCOMPARE(app->btn_run->height(), 60);
    QCOMPARE(
        app->btn_run->styleSheet(),
        u"QPushButton { background-color: #2ecc71; color: white; font-size: 20px; font-weight: bold; border-radius: 10px; } QPushButton:hover { background-color: #27ae60; }"_s);

    auto* footer = qobject_cast<QLabel*>(app->main_layout->itemAt(3)->widget());
    QVERIFY(footer);
    QCOMPARE(footer->text(), COPYRIGHT);
    QCOMPARE(footer->alignment(), Qt::AlignCenter);
    QCOMPARE(footer->styleSheet(), u"color: #95a5a6; font-size: 10px; padding: 5px;"_s);
}

// One row per widget of the settings grid, with the cell where it starts and the columns it
// covers. The expected folder text comes from the helper and not from the window, which does not
// exist yet when the rows are built.
void TestMainWindow::settings_cells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("column_span");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text"); // combo boxes: the items joined by "|"
    QTest::addColumn<QString>("style_sheet");

    QTest::newRow("image button")
        << 0 << 0 << 3 << u"QPushButton"_s << u"元画像を選択 (3x3 or 4x4)"_s
        << u"background-color: #3498db; color: white; font-weight: bold;"_s;
    QTest::newRow("split caption") << 1 << 0 << 1 << u"QLabel"_s << u"分割モード:"_s << QString();
    // The combo boxes carry a sheet of their own (their looks are tested
    // with the chrome); "*" stands for it.
    QTest::newRow("split combo") << 1 << 1 << 2 << u"QComboBox"_s << u"3x3 (9分割)|4x4 (16分割)"_s
                                 << u"*"_s;
    QTest::newRow("count caption")
        << 2 << 0 << 1 << u"QLabel"_s << u"スタンプセット数:"_s << QString();
    QTest::newRow("count combo") << 2 << 1 << 2 << u"QComboBox"_s << u"8個|16個|24個|32個|40個"_s
                                 << u"*"_s;
    QTest::newRow("colour button")
        << 3 << 0 << 1 << u"QPushButton"_s << u"背景透過色を指定"_s << QString();
    QTest::newRow("swatch") << 3 << 1 << 1 << u"QLabel"_s << QString()
                            << u"background-color: rgb(0, 255, 0); border: 1px solid #bdc3c7;"_s;
    QTest::newRow("hint") << 3 << 2 << 1 << u"QLabel"_s << u"※画像クリックでスポイト取得"_s
                          << QString();
    QTest::newRow("folder button")
        << 4 << 0 << 1 << u"QPushButton"_s << u"出力先フォルダ"_s << QString();
    QTest::newRow("folder label") << 4 << 1 << 2 << u"QLabel"_s << expected_default_output_dir()
                                  << u"color: #7f8c8d; font-size: 11px;"_s;
}

void TestMainWindow::settings_cells() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, column_span);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, style_sheet);

    auto* grid = qobject_cast<QGridLayout*>(settings_frame()->layout());
    QVERIFY(grid);
    // Fixing the size of the grid catches an added row or column that no data row describes.
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->columnCount(), 3);
    QLayoutItem* item = grid->itemAtPosition(row, column);
    QVERIFY(item && item->widget());
    int r = -1, c = -1, rs = -1, cs = -1;
    // itemAtPosition also finds a widget through a cell it merely spans: the image button at (0,
    // 0) with span 3 would be returned for (0, 2) too. Comparing the stored origin and spans
    // proves that the widget really starts in the expected cell.
    grid->getItemPosition(grid->indexOf(item->widget()), &r, &c, &rs, &cs);
    QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({row, column, 1, column_span}));

    QWidget* widget = item->widget();
    // An exact comparison of class names, stricter than qobject_cast, which would accept a
    // subclass too.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    if (style_sheet != u"*"_s)
        QCOMPARE(widget->styleSheet(), style_sheet);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        QCOMPARE(items.join(u'|'), text);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!combo->isEditable());
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), text);
    } else {
        // The kinds in the table are QComboBox, QPushButton and QLabel, and the class name was
        // compared above, so what arrives here is a QLabel and the cast cannot give null.
        QCOMPARE(qobject_cast<QLabel*>(widget)->text(), text);
    }

    // Sizes and word wrap concern single widgets, so they are checked by identity and not through
    // a table column that would be empty for the other rows.
    if (widget == app->btn_select_file)
        QCOMPARE(widget->height(), 40);
    if (widget == app->color_preview)
        QCOMPARE(widget->size(), QSize(40, 30));
    if (widget == app->lbl_output_path)
        QVERIFY(app->lbl_output_path->wordWrap());
}

void TestMainWindow::minimum_size() {
    // 1100 x 850 at least; taller where this system's fonts need it, so that
    // nothing overlaps even at the smallest size.
    QCOMPARE(app->minimumWidth(), 1100);
    QVERIFY(app->minimumHeight() >= 850);
    // Qt raises a request below the minimum to the minimum size, which is how the window is
    // brought to its smallest size whatever the fonts demanded.
    app->resize(600, 400);
    QCOMPARE(app->size(), app->minimumSize());
    // The layout may place its widgets some time after the resize, hence the waiting check; once
    // it holds, the next one can be immediate. The three widgets share one parent, so their
    // coordinates compare directly. bottom() is the last row inside a widget, so a strict
    // less-than means that no pixel row is shared.
    QTRY_VERIFY(app->preview_label->geometry().bottom() < app->btn_run->geometry().top());
    QVERIFY(settings_frame()->geometry().bottom() < app->preview_label->geometry().top());
}

// A run without a sheet stops at the warning: the caption stays as it was and the scratch folder
// stays empty.
void TestMainWindow::run_without_image_warns() {
    SeenDialog seen;
    QVERIFY(click(app->btn_run, confirm(), &seen));
    QCOMPARE(seen.class_name, u"QMessageBox"_s);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.title, u"エラー"_s);
    QCOMPARE(seen.text, u"元画像を選択してください。"_s);
    QCOMPARE(app->btn_run->text(), RUN_CAPTION);
    QCOMPARE(entries(scratch->path()), QStringList());
}

// The indexes select combo box entries: split 0 is 3x3 and 1 is 4x4, count 0 to 4 is 8 to 40 in
// steps of 8. The expected number is the smaller of the count asked for and the cells in the grid:
// 24 from a 3x3 split gives 9, 40 from a 4x4 split gives 16.
void TestMainWindow::run_writes_package_data() {
    QTest::addColumn<int>("split_index");
    QTest::addColumn<int>("count_index");
    QTest::addColumn<int>("stamps");

    QTest::newRow("3x3, 8") << 0 << 0 << 8;
    QTest::newRow("4x4, 16") << 1 << 1 << 16;
    QTest::newRow("3x3, 24") << 0 << 2 << 9;
    QTest::newRow("4x4, 32") << 1 << 3 << 16;
    QTest::newRow("4x4, 40") << 1 << 4 << 16;
}

void TestMainWindow::run_writes_package() {
    QFETCH(int, split_index);
    QFETCH(int, count_index);
    QFETCH(int, stamps);

    const QString sheet = save_grid_sheet(scratch->filePath(u"シート.png"_s), 4, 4);
    QVERIFY(!sheet.isEmpty());
    const QString out = scratch->filePath(u"出力"_s);
    QVERIFY(QDir().mkdir(out));

    SeenDialog seen;
    QVERIFY(click(app->btn_select_file, choose_file(sheet), &seen));
    QCOMPARE(seen.title, u"画像を選択"_s);
    QCOMPARE(seen.name_filters,
             (QStringList{u"Images (*.png *.jpg *.jpeg *.bmp)"_s, u"WebP, GIF (*.webp *.gif)"_s}));
    QCOMPARE(seen.selected_filter, u"Images (*.png *.jpg *.jpeg *.bmp)"_s);
    QCOMPARE(app->selected_image_path, sheet);
    QVERIFY(click(app->btn_output_dir, choose_folder(out), &seen));
    QCOMPARE(seen.title, u"出力先フォルダを選択"_s);
    QCOMPARE(app->output_dir, out);
    QCOMPARE(app->lbl_output_path->text(), out);

    app->combo_split->setCurrentIndex(split_index);
    app->combo_count->setCurrentIndex(count_index);
    // Taken just before the run, so that this time and the one after it enclose the moment the
    // package was named.
    const QDateTime before = QDateTime::currentDateTime();
    // The number is read from the entry on display: "24個" without its suffix becomes 24.
    const int asked = app->combo_count->currentText().remove(u"個"_s).toInt();
    if (stamps < asked) {
        // Said before the run, which then writes what the sheet gives.
        QVERIFY(click(app->btn_run, confirm(), &seen));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.title, u"スタンプの数"_s);
        const int grid = split_index == 0 ? 3 : 4;
        // Each arg call replaces every occurrence of the lowest marker left, so the grid size
        // fills both %1 and the stamp count both %2. For 3x3 with 24 asked, the text names 3x3, 9,
        // 24 and again 9.
        QCOMPARE(
            seen.text,
            u"%1x%1 のシートからできるスタンプは %2 個です。%3 個ではなく %2 個で作成します。"_s
                .arg(grid)
                .arg(stamps)
                .arg(asked));
    } else {
        QVERIFY(click_without_dialog(app->btn_run));
    }
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList packages = entries(out);
    QCOMPARE(packages.size(), 1);
    QStringList names_in_run;
    // The start is cut to its whole second so that stepping by one second cannot miss the last
    // name. From 10:00:00.800 to 10:00:02.100 this gives :00, :01 and :02; stepping from .800
    // would end at 01.800 and leave out :02.
    for (QDateTime t = before.addMSecs(-before.time().msec()); t <= after; t = t.addSecs(1))
        names_in_run.append(package_name_at(t));
    QVERIFY2(names_in_run.contains(packages.first()), qPrintable(packages.first()));
    QCOMPARE(entries(QDir(out).filePath(packages.first())), package_files(stamps));
    QCOMPARE(app->btn_run->text(), DONE_CAPTION);
    // An override cursor left in place would cover the whole application, so the run has to have
    // removed its own. The failure test checks the same after an error.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Each row spoils one thing and leaves the other intact, so the error can be traced to that cause.
void TestMainWindow::run_failure_shows_critical_data() {
    QTest::addColumn<bool>("sheet_spoiled");
    QTest::addColumn<bool>("folder_blocked");

    QTest::newRow("sheet no image any more") << true << false;
    QTest::newRow("folder cannot be made") << false << true;
}

void TestMainWindow::run_failure_shows_critical() {
    QFETCH(bool, sheet_spoiled);
    QFETCH(bool, folder_blocked);

    const QString sheet = save_grid_sheet(scratch->filePath(u"sheet.png"_s), 3, 3);
    QVERIFY(!sheet.isEmpty());
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_image(*app, sheet));
    QVERIFY(choose_output_dir(*app, out));
    if (sheet_spoiled) {
        // Overwritten after it was chosen: the run reads it again.
        QFile text(sheet);
        // Truncating removes the old picture data entirely; otherwise the short text would
        // overwrite just the start of the PNG.
        QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write("not a picture\n");
    }
    if (folder_blocked) {
        // A file where the chosen folder was: no package folder can go inside.
        QVERIFY(QDir().rmdir(out));
        QFile blocker(out);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    SeenDialog seen;
    QVERIFY(click(app->btn_run, confirm(), &seen));
    QCOMPARE(seen.class_name, u"QMessageBox"_s);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.title, u"エラー"_s);
    const QStringList lines = seen.text.split(u'\n');
    QCOMPARE(lines.first(), u"処理中にエラーが発生しました:"_s);
    // Exactly two lines: the fixed heading and a reason that is not empty. The wording of the
    // reason is left open because it differs between the causes.
    QVERIFY2(lines.size() == 2 && !lines.last().isEmpty(), qPrintable(seen.text));
    QCOMPARE(app->btn_run->text(), RUN_CAPTION);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // In the other row the path is a plain file by now, so there is no folder to list.
    if (sheet_spoiled) {
        // The package folder is made before the sheet is read, and goes again
        // when the run wrote nothing into it.
        QCOMPARE(entries(out), QStringList());
    }
}

// Until a folder is chosen, packages go to LINE-STAMP in the user's
// Pictures (the old Windows default only where its drive exists), which the
// label shows; the finished package is shown in the file manager.
void TestMainWindow::run_into_default_folder() {
    const QString sheet = save_grid_sheet(scratch->filePath(u"sheet.png"_s), 3, 3);
    QVERIFY(choose_image(*app, sheet));
    // QDir builds its paths with forward slashes, so this form is used for joining and for prefix
    // checks, while the window's own strings are compared in their native form.
    const QString expected = QDir::fromNativeSeparators(expected_default_output_dir());
    QCOMPARE(app->output_dir, expected_default_output_dir());
    QCOMPARE(app->lbl_output_path->text(), app->output_dir);
    // Below this test's home, not somewhere named after a drive letter.
    QVERIFY2(expected.startsWith(home.path() + u'/') || expected == WINDOWS_OUTPUT_DIR,
             qPrintable(expected));

    QVERIFY(click_without_dialog(app->btn_run));
    QCOMPARE(app->btn_run->text(), DONE_CAPTION);
    const QStringList packages = entries(expected);
    QCOMPARE(packages.size(), 1);
    QVERIFY(packages.first().startsWith(u"LINE_STAMP_"_s));
    // The combo boxes were left at their first entries, 3x3 and 8, hence eight stamps.
    QCOMPARE(entries(QDir(expected).filePath(packages.first())), package_files(8));
    // One run shows one folder, and it is the new package itself rather than the output folder
    // around it.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QDir::fromNativeSeparators(opened.first()), QDir(expected).filePath(packages.first()));
}

void TestMainWindow::cancelled_dialogs_change_nothing_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("image") << u"image"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("colour") << u"colour"_s;
}

void TestMainWindow::cancelled_dialogs_change_nothing() {
    QFETCH(QString, button);

    // Move every setting away from its start value first.
    const QString sheet = save_grid_sheet(scratch->filePath(u"sheet.png"_s), 3, 3);
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_image(*app, sheet));
    QVERIFY(choose_output_dir(*app, out));
    // The label's signal is sent directly, so the window reacts as it would to a press without the
    // test having to find a pixel of this colour.
    emit app->preview_label->color_picked(QColor(1, 2, 3));
    // That key misses the sheet's green, which the run notes after the package.
    SeenDialog note;
    QVERIFY(click(app->btn_run, confirm(), &note));
    QCOMPARE(note.title, u"背景が残っています"_s);

    // Reads the window afresh at each call. The pixmap's cache key stands for the picture: it
    // changes when another pixmap is set, even one with the same pixels, so a needless reload
    // shows up too.
    const auto state = [this] {
        return QStringList{app->selected_image_path.value_or(u"(none)"_s),
                           QString::number(app->preview_label->pixmap().cacheKey()),
                           app->btn_run->text(),
                           app->output_dir,
                           app->lbl_output_path->text(),
                           colour_of(app->target_color).name(),
                           app->color_preview->styleSheet()};
    };
    const QStringList before = state();
    // Entry 2 is the button caption. Starting from the finished state matters because a cancelled
    // dialog must not reset the caption either.
    QCOMPARE(before.at(2), DONE_CAPTION);

    QAbstractButton* target = button == u"image"_s    ? app->btn_select_file
                              : button == u"folder"_s ? app->btn_output_dir
                                                      : app->btn_select_color;
    SeenDialog seen;
    QVERIFY(click(target, cancel(), &seen));
    if (button == u"folder"_s)
        QCOMPARE(seen.directory, out); // the dialog opens in the current folder
    if (button == u"colour"_s)
        QCOMPARE(seen.class_name, u"QColorDialog"_s);
    QCOMPARE(state(), before);
}

void TestMainWindow::new_image_after_run_resets_caption() {
    const QString first = save_grid_sheet(scratch->filePath(u"first.png"_s), 3, 3);
    const QString second = save_grid_sheet(scratch->filePath(u"second.png"_s), 4, 4);
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_image(*app, first));
    QVERIFY(choose_output_dir(*app, out));
    QVERIFY(click_without_dialog(app->btn_run));
    QCOMPARE(app->btn_run->text(), DONE_CAPTION);
    // Remembered before the second sheet is loaded, because the label then no longer holds the
    // first picture.
    const qint64 first_preview = app->preview_label->pixmap().cacheKey();

    QVERIFY(choose_image(*app, second));
    QCOMPARE(app->btn_run->text(), RUN_CAPTION);
    QVERIFY(app->preview_label->pixmap().cacheKey() != first_preview);
}

void TestMainWindow::key_colour_sources_data() {
    QTest::addColumn<bool>("via_dialog");
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<QString>("style_sheet");

    // The dialog opens on white, not on the current key colour.
    QTest::newRow("dialog confirmed as opened")
        << true << QColor()
        << u"background-color: rgb(255, 255, 255); border: 1px solid #bdc3c7;"_s;
    QTest::newRow("pick drops alpha")
        << false << QColor(10, 20, 30, 40)
        << u"background-color: rgb(10, 20, 30); border: 1px solid #bdc3c7;"_s;
}

void TestMainWindow::key_colour_sources() {
    QFETCH(bool, via_dialog);
    QFETCH(QColor, picked);
    QFETCH(QString, style_sheet);

    // Confirming the dialog untouched returns the colour it opened with. The other row bypasses
    // the dialog and sends its colour through the label's signal.
    if (via_dialog)
        QVERIFY(click(app->btn_select_color, confirm()));
    else
        emit app->preview_label->color_picked(picked);
    QCOMPARE(app->color_preview->styleSheet(), style_sheet);
    // rgb() gives the colour with full opacity, so (10, 20, 30, 40) is expected back as opaque
    // (10, 20, 30). The dialog row leaves picked invalid and never uses it.
    const QColor expected = via_dialog ? QColor(Qt::white) : QColor(picked.rgb());
    QCOMPARE(colour_of(app->target_color), expected);
}

// A key picked in the window is the one the run keys with: a magenta sheet
// comes out transparent around its drawings, which the default green would
// leave opaque.
void TestMainWindow::picked_key_colour_reaches_the_run() {
    const QColor magenta(255, 0, 255);
    const QString sheet = save_grid_sheet(scratch->filePath(u"magenta.png"_s), 3, 3, magenta);
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_image(*app, sheet));
    QVERIFY(choose_output_dir(*app, out));
    emit app->preview_label->color_picked(magenta);
    QVERIFY(click_without_dialog(app->btn_run));

    const QStringList packages = entries(out);
    QCOMPARE(packages.size(), 1);
    // The conversion gives the pixels an alpha channel whatever format the file was read in; a
    // file without transparency would read as 255 and fail the check below.
    const QImage stamp = QImage(QDir(out).filePath(packages.first() + u"/stamp_01.png"_s))
                             .convertToFormat(QImage::Format_RGBA8888);
    QVERIFY(!stamp.isNull());
    // The 40 x 40 cell lies unscaled at (165, 140): its corner is background,
    // its middle the red square.
    QCOMPARE(stamp.pixelColor(165, 140).alpha(), 0);
    // Half of 40 added to the corner (165, 140) gives (185, 160). Opaque red there shows that
    // keying removed the background and left the drawing alone.
    QCOMPARE(stamp.pixelColor(185, 160), QColor(Qt::red));
}

// A window size must not be below the window's minimum: Qt would enlarge it, and the wait for
// exactly that size would time out.
void TestMainWindow::pick_matches_display_data() {
    QTest::addColumn<int>("block_cols");
    QTest::addColumn<QSize>("window_size"); // empty: as opened

    QTest::newRow("wide, as opened") << 6 << QSize();
    QTest::newRow("wide, after growing") << 6 << QSize(1500, 1000);
    QTest::newRow("wide, after growing and shrinking") << 6 << QSize(1250, 960);
    QTest::newRow("square, after growing") << 2 << QSize(1500, 1000);
}

void TestMainWindow::pick_matches_display() {
    QFETCH(int, block_cols);
    QFETCH(QSize, window_size);

    const QString sheet = save_block_sheet(scratch->filePath(u"blocks.png"_s), block_cols);
    ClickableLabel* label = app->preview_label;
    QVERIFY(choose_image(*app, sheet));
    if (!window_size.isEmpty()) {
        const int opened_width = label->width();
        // Every resized row grows to this size first. For 1500 x 1000 the second resize changes
        // nothing; for 1250 x 960 it is the shrinking step. Waiting for the label to widen in
        // between makes sure the large layout was really applied before it is reduced.
        app->resize(1500, 1000);
        QTRY_VERIFY(label->width() > opened_width);
        app->resize(window_size);
        QTRY_COMPARE(app->size(), window_size);
    }

    // The picture fills the label in one direction, within it in the other,
    // and a refit does not make the label grow again.
    const auto fits = [label] {
        const QSize shown = label->pixmap().size();
        return (shown.width() == label->width() && shown.height() <= label->height()) ||
               (shown.height() == label->height() && shown.width() <= label->width());
    };
    QTRY_VERIFY(fits());
    const QSize settled = label->size();
    // Lets queued layout and resize events run. If fitting the picture enlarged the label, which
    // then fitted it again, the size would drift away from the settled one during these rounds.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(label->size(), settled);
    QVERIFY(fits());

    // Where the label draws the picture, and what the user sees there.
    const QRect drawn = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                            label->pixmap().size(), label->contentsRect());
    // Grabbed once, before any press, so the colours compared below are what the label really
    // paints and not what its pixmap is supposed to hold.
    const QImage screen = label->grab().toImage();
    // The blocks are square and the picture keeps its aspect, so this width serves as the height
    // too. A sheet of 6 columns drawn 900 wide gives 150, with the middle of column 5 at 825.
    // Middles are pressed because scaling may blend colours along the block edges.
    const double block = double(drawn.width()) / block_cols;
    for (int row = 0; row < BLOCK_ROWS; ++row) {
        for (int col = 0; col < block_cols; ++col) {
            // The corner blocks are where a stale scale would show first.
            const QPoint press =
                drawn.topLeft() + QPoint(int((col + 0.5) * block), int((row + 0.5) * block));
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, press);
            QCOMPARE(screen.pixelColor(press), block_colour(col, row));
            QCOMPARE(colour_of(app->target_color), block_colour(col, row));
        }
    }

    // In the empty band beside the picture nothing is picked.
    app->on_color_picked(KEY_GREEN);
    // A picture as wide as the label leaves bands above and below, one as high as the label leaves
    // them at the sides. The point lies 3 pixels outside the picture, in whichever band there is.
    const QPoint band = drawn.top() > 3 ? QPoint(label->width() / 2, drawn.top() - 3)
                                        : QPoint(drawn.left() - 3, label->height() / 2);
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, band);
    QCOMPARE(colour_of(app->target_color), KEY_GREEN);
}

// A sheet far above Qt's default decoding limit is previewed, scaled down,
// and a press still picks the colour under the pointer.
void TestMainWindow::large_sheet_previewed_and_picked() {
    constexpr int SIDE = 8192;
    const QColor quadrants[2][2] = {{QColor(200, 30, 40), QColor(20, 60, 220)},
                                    {QColor(250, 200, 0), QColor(90, 0, 120)}};
    QImage sheet(SIDE, SIDE, QImage::Format_RGBA8888);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            const QRgb colour = quadrants[row][col].rgba();
            for (int y = row * SIDE / 2; y < (row + 1) * SIDE / 2; ++y) {
                auto* line = reinterpret_cast<quint32*>(sheet.scanLine(y));
                // Format_RGBA8888 stores red, green, blue, alpha in memory order, while QRgb keeps
                // alpha in the top byte. The shift drops that alpha and the low byte becomes full
                // opacity: (200, 30, 40) turns into 0xC81E28FF, and the big-endian conversion puts
                // those bytes in order on any processor.
                const quint32 rgba = qToBigEndian((colour << 8) | 0xff);
                std::fill(line + col * SIDE / 2, line + (col + 1) * SIDE / 2, rgba);
            }
        }
    }
    const QString path = scratch->filePath(u"large.png"_s);
    write_rgba_png(sheet, path);
    // The pixels take 8192 x 8192 x 4 bytes, 256 MiB. They are released here so that they are not
    // held in memory while the window decodes the file.
    sheet = QImage();

    QVERIFY(choose_image(*app, path));
    ClickableLabel* label = app->preview_label;
    QTRY_VERIFY(!label->pixmap().isNull());
    const QSize shown = label->pixmap().size();
    QVERIFY(shown.width() <= label->width() && shown.height() <= label->height());
    // The sheet is square, so a preview with unequal sides would be distorted.
    QCOMPARE(shown.width(), shown.height());

    const QRect drawn =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, shown, label->contentsRect());
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            // Presses the middle of each quadrant, at one and three quarters of the way: 400
            // pixels give 100 and 300. Multiplying before dividing keeps the integer division from
            // turning the fraction into 0.
            const QPoint press = drawn.topLeft() + QPoint(drawn.width() * (1 + 2 * col) / 4,
                                                          drawn.height() * (1 + 2 * row) / 4);
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, press);
            QCOMPARE(colour_of(app->target_color), quadrants[row][col]);
        }
    }
}

// The byte strings contain zeros, so their lengths are passed explicitly; otherwise QByteArray
// would stop at the first zero. The 33 bytes are a PNG signature and a complete header chunk
// without picture data, so the size has to be refused from the header alone. The 29 bytes end
// before that chunk's checksum.
void TestMainWindow::unreadable_sheet_named_at_once_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    QTest::newRow("text") << QByteArray("just some words\n")
                          << u"it is not an image in a format that can be read"_s;
    QTest::newRow("TIFF") << QByteArray("II*\0\x08\0\0\0\0\0", 10) << u"its format is TIFF"_s;
    QTest::newRow("PNG too large")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"
                      "\0\0\x50\0\0\0\x50\0\x08\x06\0\0\0\x60\xe0\x48\x81",
                      33)
        << u"20480 x 20480"_s;
    QTest::newRow("PNG cut short")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29)
        << u"damaged"_s;
}

// A sheet the run would refuse is named when it is chosen, with the run's
// reason, and the sheet chosen before it stays.
void TestMainWindow::unreadable_sheet_named_at_once() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    const QString good = save_grid_sheet(scratch->filePath(u"good.png"_s), 3, 3);
    QVERIFY(choose_image(*app, good));
    // A copy of the pixels, compared in full at the end, so the check covers what is shown and not
    // merely which pixmap object is set.
    const QImage shown_before = app->preview_label->pixmap().toImage();
    QVERIFY(!shown_before.isNull());

    // The name ends in .png in every row, even for the text and the TIFF, so the reason reported
    // has to come from the content.
    const QString bad = scratch->filePath(u"bad.png"_s);
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    // Closing writes out the buffered bytes, which load_sheet would otherwise not find in the
    // file.
    file.close();

    SeenDialog seen;
    // Starts as true, so the check below passes only if load_sheet really returned false.
    bool loaded = true;
    // load_sheet blocks while its warning is open, so it is called from inside answering, which
    // confirms the dialog and records what it showed.
    QVERIFY(answering([&] { loaded = app->load_sheet(bad); }, confirm(), &seen));
    QVERIFY(!loaded);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.title, u"エラー"_s);
    QVERIFY2(seen.text.startsWith(u"この画像は読み込めません:\n"_s), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(bad) && seen.text.contains(reason), qPrintable(seen.text));
    QCOMPARE(app->selected_image_path, good);
    QCOMPARE(app->preview_label->pixmap().toImage(), shown_before);
}

// The macro creates the QApplication before the test object, so the application exists by the time
// init opens a window. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
