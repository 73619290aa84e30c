// The Settings entries that change how a run lays out its stamps (filling the
// canvas, following drawings over the cells' borders) and whether the result
// view opens after a run: off or on at first, remembered, and passed to the
// run, whose package then equals the CLI's with the same options.
// HOME points into a temporary folder throughout, and the settings the window
// keeps are written there.

#include "cli_peer.h"
#include "gui_app_final_v4.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString FILL_CANVAS_TEXT = u"絵をキャンバスいっぱいに配置（周りの余白は約10px）"_s;
const QString FOLLOW_DRAWINGS_TEXT = u"マスからはみ出した絵を丸ごとそのマスに入れる"_s;
const QString SHOW_RESULT_TEXT = u"生成後に結果を表示"_s;

// A 3 x 3 sheet of 100-pixel cells on the key green, each with a small blue
// disc off its centre, so that filling the canvas enlarges and moves it; the
// first cell's disc carries a bar over the border into the second cell,
// which following drawings moves whole into the first.
QString save_crossing_sheet(const QString& path) {
    constexpr int CELL = 100;
    QImage sheet(3 * CELL, 3 * CELL, QImage::Format_RGB32);
    sheet.fill(QColor(0, 255, 0));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 60, 200));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            painter.drawEllipse(QPointF(c * CELL + 40, r * CELL + 45), 22, 18);
    }
    painter.fillRect(QRect(55, 40, 55, 10), QColor(30, 60, 200));
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

} // namespace

class TestWindowRunOptions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entries_in_settings_menu();
    void entries_remembered_data();
    void entries_remembered();
    void options_reach_the_run_data();
    void options_reach_the_run();

private:
    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
};

void TestWindowRunOptions::initTestCase() {
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY2(QSettings().fileName().startsWith(home.path()), qPrintable(QSettings().fileName()));
}

void TestWindowRunOptions::init() {
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
}

void TestWindowRunOptions::cleanup() {
    app.reset();
    scratch.reset();
}

// After the keying entries, each checkable, in the state a new user has.
void TestWindowRunOptions::entries_in_settings_menu() {
    QMenu* settings = app->menu_bar->actions().last()->menu();
    QVERIFY(settings);
    const QList<QAction*> actions = settings->actions();
    QCOMPARE(actions.size(), 8);
    QCOMPARE(actions.first(), app->clean_edges_action);
    QVERIFY(actions[4]->isSeparator());
    QCOMPARE(actions.mid(5), (QList<QAction*>{app->fill_canvas_action, app->follow_drawings_action,
                                              app->show_result_action}));
    QCOMPARE(app->fill_canvas_action->text(), FILL_CANVAS_TEXT);
    QCOMPARE(app->follow_drawings_action->text(), FOLLOW_DRAWINGS_TEXT);
    QCOMPARE(app->show_result_action->text(), SHOW_RESULT_TEXT);
    for (QAction* entry : actions.mid(5)) {
        QVERIFY(entry->isCheckable());
        QVERIFY(entry->isEnabled());
        QCOMPARE(entry->parent(), app.get());
    }
    QVERIFY(!app->fill_canvas_action->isChecked());
    QVERIFY(!app->follow_drawings_action->isChecked());
    QVERIFY(app->show_result_action->isChecked());
    QVERIFY(!app->fill_canvas);
    QVERIFY(!app->follow_drawings);
    QVERIFY(app->show_result_after_run);
}

void TestWindowRunOptions::entries_remembered_data() {
    QTest::addColumn<int>("entry"); // 0 fill, 1 follow, 2 show result
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("stored");

    QTest::newRow("fill on") << 0 << 1 << u"layout/fill_canvas"_s << true;
    QTest::newRow("fill on, off") << 0 << 2 << u"layout/fill_canvas"_s << false;
    QTest::newRow("follow on") << 1 << 1 << u"layout/follow_drawings"_s << true;
    QTest::newRow("follow on, off, on") << 1 << 3 << u"layout/follow_drawings"_s << true;
    QTest::newRow("result view off") << 2 << 1 << u"result/show_after_run"_s << false;
    QTest::newRow("result view off, on") << 2 << 2 << u"result/show_after_run"_s << true;
}

void TestWindowRunOptions::entries_remembered() {
    QFETCH(int, entry);
    QFETCH(int, clicks);
    QFETCH(QString, key);
    QFETCH(bool, stored);

    const auto action_of = [entry](LineStampApp& window) {
        return QList<QAction*>{window.fill_canvas_action, window.follow_drawings_action,
                               window.show_result_action}[entry];
    };
    const auto value_of = [entry](LineStampApp& window) {
        return QList<bool>{window.fill_canvas, window.follow_drawings,
                           window.show_result_after_run}[entry];
    };
    for (int i = 0; i < clicks; ++i) {
        QVERIFY(click_menu_entry(app->menu_bar, action_of(*app)));
        QCOMPARE(value_of(*app), action_of(*app)->isChecked());
    }
    QCOMPARE(value_of(*app), stored);
    QCOMPARE(QSettings().value(key).toBool(), stored);

    // As the next start of the program finds it.
    app.reset();
    LineStampApp again;
    QCOMPARE(value_of(again), stored);
    QCOMPARE(action_of(again)->isChecked(), stored);
}

void TestWindowRunOptions::options_reach_the_run_data() {
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QStringList>("cli_options");

    QTest::newRow("neither") << false << false << QStringList{};
    QTest::newRow("fill the canvas") << true << false << QStringList{u"--fit"_s, u"content"_s};
    QTest::newRow("follow drawings") << false << true << QStringList{u"--cells"_s, u"objects"_s};
    QTest::newRow("both") << true << true
                          << QStringList{u"--fit"_s, u"content"_s, u"--cells"_s, u"objects"_s};
}

// Byte for byte the CLI's package with the same options, and (where an
// option is on) not the package of a run without it.
void TestWindowRunOptions::options_reach_the_run() {
    QFETCH(bool, fill);
    QFETCH(bool, follow);
    QFETCH(QStringList, cli_options);

    const QString sheet = save_crossing_sheet(scratch->filePath(u"sheet.png"_s));
    QVERIFY(!sheet.isEmpty());
    if (fill)
        QVERIFY(click_menu_entry(app->menu_bar, app->fill_canvas_action));
    if (follow)
        QVERIFY(click_menu_entry(app->menu_bar, app->follow_drawings_action));
    // The result view has tests of its own.
    QVERIFY(click_menu_entry(app->menu_bar, app->show_result_action));
    QVERIFY(choose_image(*app, sheet));
    const QString out = scratch->filePath(u"window"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    QVERIFY(click_without_dialog(app->btn_run));
    const QStringList made = entries(out);
    QCOMPARE(made.size(), 1);
    const QMap<QString, QByteArray> window_files = folder_bytes(QDir(out).filePath(made.first()));
    QCOMPARE(window_files.keys(), package_files(8));

    const QString cli_folder = scratch->filePath(u"cli"_s);
    QVERIFY(cli_package(sheet, cli_options, cli_folder));
    QCOMPARE(window_files, folder_bytes(cli_folder));

    const QString plain_folder = scratch->filePath(u"plain"_s);
    QVERIFY(cli_package(sheet, {}, plain_folder));
    const QMap<QString, QByteArray> plain = folder_bytes(plain_folder);
    if (fill || follow)
        QVERIFY(window_files[u"stamp_01.png"_s] != plain[u"stamp_01.png"_s]);
    else
        QCOMPARE(window_files, plain);
    // Following drawings takes the bar out of the second stamp; filling the
    // canvas changes every stamp.
    QCOMPARE(window_files[u"stamp_02.png"_s] != plain[u"stamp_02.png"_s], fill || follow);
}

QTEST_MAIN(TestWindowRunOptions)
#include "tst_window_run_options.moc"
