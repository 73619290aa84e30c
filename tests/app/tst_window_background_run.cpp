// The run off the GUI thread: while a long run works the window's timers
// fire and it repaints, the run button is disabled and a progress dialog
// beside the window counts the stamps; the run's package is byte for byte the
// CLI's, and a failure inside it ends in the error message as before. HOME
// points into a temporary folder throughout.

#include "cli_peer.h"
#include "clickable_label.h"
#include "gui_app_final_v4.h"
#include "result_view.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A large 4 x 4 sheet of soft-edged discs on a noisy green, which clean
// edges takes a while over.
QString save_large_sheet(const QString& path) {
    constexpr int CELL = 1400;
    QImage sheet(4 * CELL, 4 * CELL, QImage::Format_RGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x)
            row[x] = qRgb((x * 7 + y * 3) % 9, 250 - (x * 5 + y * 11) % 9, (x + y * 13) % 9);
    }
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 30, 40), 12));
    painter.setBrush(QColor(230, 150, 90));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            painter.drawEllipse(QPoint(c * CELL + CELL / 2, r * CELL + CELL / 2), 250, 230);
    }
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestWindowBackgroundRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window_alive_during_run();
    void failure_inside_the_run_data();
    void failure_inside_the_run();
    void one_run_at_a_time();

private:
    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
};

void TestWindowBackgroundRun::initTestCase() {
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
}

void TestWindowBackgroundRun::init() {
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
    // The result view has tests of its own.
    QVERIFY(click_menu_entry(app->menu_bar, app->show_result_action));
}

void TestWindowBackgroundRun::cleanup() {
    app.reset();
    scratch.reset();
}

void TestWindowBackgroundRun::window_alive_during_run() {
    const QString sheet = save_large_sheet(scratch->filePath(u"large.png"_s));
    QVERIFY(!sheet.isEmpty());
    QVERIFY(choose_image(*app, sheet));
    app->combo_split->setCurrentIndex(1); // 4x4
    app->combo_count->setCurrentIndex(1); // 16
    QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));

    // What a timer sees while the run works: the button disabled, the
    // window repainting when asked, the progress dialog counting.
    int ticks_during_run = 0;
    QStringList progress_texts;
    PaintCounter painted;
    app->preview_label->installEventFilter(&painted);
    int paints_before_run = -1;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        if (app->btn_run->isEnabled())
            return;
        if (paints_before_run < 0)
            paints_before_run = painted.paints;
        ++ticks_during_run;
        app->preview_label->update();
        // Shown only once the run has taken a while; counting all along.
        for (const QProgressDialog* dialog : app->findChildren<QProgressDialog*>()) {
            if (!dialog->isModal() && !progress_texts.contains(dialog->labelText()))
                progress_texts.append(dialog->labelText());
        }
    });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(click_without_dialog(app->btn_run));
    const qint64 run_ms = clock.elapsed();
    timer.stop();
    qInfo("run took %lld ms, %d ticks during it", run_ms, ticks_during_run);

    QVERIFY(app->btn_run->isEnabled());
    QVERIFY2(ticks_during_run >= 5, qPrintable(QString::number(ticks_during_run)));
    QVERIFY(painted.paints > paints_before_run);
    QVERIFY(!progress_texts.isEmpty());
    for (const QString& text : progress_texts)
        QVERIFY2(text.startsWith(u"スタンプを作成しています… ("_s) && text.endsWith(u" / 16)"_s),
                 qPrintable(text));
    QVERIFY(app->findChildren<QProgressDialog*>().isEmpty());
    QCOMPARE(app->btn_run->text(), u"生成完了！フォルダを開く"_s);

    const QStringList made = entries(out);
    QCOMPARE(made.size(), 1);
    const QString cli_folder = scratch->filePath(u"cli"_s);
    QVERIFY(
        cli_package(sheet, {u"-g"_s, u"4x4"_s, u"-n"_s, u"16"_s, u"--clean-edges"_s}, cli_folder));
    const QMap<QString, QByteArray> window_files = folder_bytes(QDir(out).filePath(made.first()));
    QCOMPARE(window_files.keys(), package_files(16));
    QCOMPARE(window_files, folder_bytes(cli_folder));
    QCOMPARE(opened, QStringList{QDir(out).filePath(made.first())});
}

// A sheet gone by the time of the run, or a PNG sheet whose rows stop
// arriving while it is cut (a late row damaged inside whole chunks): the
// thread's failure reaches the window's error message, the one the sheet
// decoded whole gives, the empty folder goes, and the button works again.
void TestWindowBackgroundRun::failure_inside_the_run_data() {
    QTest::addColumn<bool>("gone");
    QTest::newRow("sheet gone") << true;
    QTest::newRow("rows that stop arriving") << false;
}

void TestWindowBackgroundRun::failure_inside_the_run() {
    QFETCH(bool, gone);
    const QString sheet = save_grid_sheet(scratch->filePath(u"sheet.png"_s), 3, 3);
    QVERIFY(choose_image(*app, sheet));
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    if (gone) {
        QVERIFY(QFile::remove(sheet));
    } else {
        const QImage picture(sheet);
        const qsizetype row_bytes = picture.width() * 3 + 1;
        QVERIFY(write_file(sheet, rgb_png(picture, [&](QByteArray& raw) {
                               raw[raw.size() - 2 * row_bytes] = char(9);
                           })));
    }
    SeenDialog seen;
    QVERIFY(click(app->btn_run, confirm(), &seen));
    QCOMPARE(seen.title, u"エラー"_s);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.startsWith(u"処理中にエラーが発生しました:\n"_s), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(sheet), qPrintable(seen.text));
    QVERIFY(entries(out).isEmpty());
    QVERIFY(app->btn_run->isEnabled());
    QCOMPARE(app->btn_run->text(), u"LINEスタンプ用パッケージ生成"_s);
    QVERIFY(opened.isEmpty());
}

// While a run works, a result view still open cannot add a sheet to its
// set: its button does nothing (no file dialog opens), and its package stays.
void TestWindowBackgroundRun::one_run_at_a_time() {
    const QString small = save_grid_sheet(scratch->filePath(u"small.png"_s), 3, 3);
    QVERIFY(choose_image(*app, small));
    const QString first_out = scratch->filePath(u"first"_s);
    QVERIFY(QDir().mkdir(first_out));
    QVERIFY(choose_output_dir(*app, first_out));
    QVERIFY(click_without_dialog(app->btn_run));
    const QString first = QDir(first_out).filePath(entries(first_out).first());
    app->show_result_view(first);
    ResultView* view = app->result_view;
    QVERIFY(view);
    const QMap<QString, QByteArray> before = folder_bytes(first);

    QVERIFY(choose_image(*app, save_large_sheet(scratch->filePath(u"large.png"_s))));
    QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    int clicks_during_run = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        if (app->btn_run->isEnabled() || clicks_during_run > 0)
            return;
        ++clicks_during_run;
        QTest::mouseClick(view->btn_add_sheet, Qt::LeftButton);
    });
    timer.start(20);
    // A file dialog from the click would be one the run did not expect.
    QVERIFY(click_without_dialog(app->btn_run));
    timer.stop();
    QCOMPARE(clicks_during_run, 1);
    QCOMPARE(entries(out).size(), 1);
    QCOMPARE(folder_bytes(first), before);
    QCOMPARE(view->sticker_tiles.size(), 8);
}

QTEST_MAIN(TestWindowBackgroundRun)
#include "tst_window_background_run.moc"
