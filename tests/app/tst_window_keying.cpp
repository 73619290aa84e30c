// The window's keying choices, in the real window: the clean-edges entry of
// the Settings menu and what it changes in a run, and the notes after a run
// whose background was not keyed or which cleared the inside of a drawing.
// HOME points into a temporary folder throughout, and the settings the window
// keeps are written there.

#include "gui_app_final_v4.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString DONE_CAPTION = u"生成完了！フォルダを開く"_s;
const QString CLEAN_EDGES_TEXT = u"エッジをきれいに切り抜く（影・光彩も半透明に）"_s;
const QString CLEAN_EDGES_KEY = u"keying/clean_edges"_s;

// A 3 x 3 sheet of 120-pixel cells, each with an anti-aliased disc on the key
// green: its rim mixes the disc's colour with the green.
QString save_disc_sheet(const QString& path, const QColor& disc) {
    constexpr int CELL = 120;
    QImage sheet(3 * CELL, 3 * CELL, QImage::Format_RGB32);
    sheet.fill(QColor(0, 255, 0));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            painter.drawEllipse(QPointF(c * CELL + 60.3, r * CELL + 59.7), 40.5, 40.5);
    }
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// A grid x grid sheet of 100-pixel cells on the key green, each a dark ring
// of radius 40. With `fade` the ring is open at the top, the key running in,
// and inside it light green paint fades in from the key at the middle towards
// the ring: the exact key keeps that paint, clean edges follows the key into
// it. Without, the ring holds the key alone, which both clear.
QString save_ring_sheet(const QString& path, int grid, bool fade) {
    constexpr int CELL = 100;
    QImage sheet(grid * CELL, grid * CELL, QImage::Format_RGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const double d = std::hypot(x % CELL + 0.5 - CELL / 2.0, y % CELL + 0.5 - CELL / 2.0);
            const bool opening = fade && std::abs(x % CELL - CELL / 2) < 6 && y % CELL < CELL / 2;
            const double ring =
                opening ? 0.0 : std::clamp(40.5 - d, 0.0, 1.0) * std::clamp(d - 33.5, 0.0, 1.0);
            const double paint =
                fade && d < 34 && !opening ? std::clamp((d - 8.0) / 26.0, 0.0, 1.0) : 0.0;
            const auto mix = [&](int art, int key) {
                const double under = paint * art + (1 - paint) * key;
                return int(std::lround(ring * 20 + (1 - ring) * under));
            };
            sheet.setPixel(x, y, qRgb(mix(140, 0), mix(230, 255), mix(140, 0)));
        }
    }
    return sheet.save(path, "PNG") ? path : QString();
}

// Visible pixels whose green stands clearly above their red and blue: the
// key's colour left in the drawing's edge.
int green_cast_pixels(const QImage& stamp) {
    const QImage rgba = stamp.convertToFormat(QImage::Format_RGBA8888);
    int count = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, p += 4) {
            if (p[3] != 0 && p[1] > std::max(p[0], p[2]) + 16)
                ++count;
        }
    }
    return count;
}

// The one package folder in `out`; empty when there is not exactly one.
QString package_folder(const QString& out) {
    const QStringList packages = entries(out);
    return packages.size() == 1 ? QDir(out).filePath(packages.first()) : QString();
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWindowKeying : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clean_edges_entry();
    void clean_edges_remembered_data();
    void clean_edges_remembered();
    void clean_edges_changes_stamps_data();
    void clean_edges_changes_stamps();
    void background_note_data();
    void background_note();
    void inside_note_data();
    void inside_note();

private:
    // Runs the chosen sheet into a new folder `name` in scratch and returns
    // the one package folder made there.
    QString run_into(const QString& name);

    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened; // the folders the window would have shown
};

void TestWindowKeying::initTestCase() {
    QVERIFY(home.isValid());
    // The user settings follow HOME only when no other configuration folder
    // is named; this must hold before the first settings are opened.
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY2(QSettings().fileName().startsWith(home.path()), qPrintable(QSettings().fileName()));
}

void TestWindowKeying::init() {
    // Each test starts from a user who has never changed a setting.
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
}

void TestWindowKeying::cleanup() {
    app.reset();
    scratch.reset();
}

QString TestWindowKeying::run_into(const QString& name) {
    const QString out = scratch->filePath(name);
    if (!QDir().mkdir(out) || !choose_output_dir(*app, out))
        return QString();
    if (!click_without_dialog(app->btn_run))
        return QString();
    return package_folder(out);
}

void TestWindowKeying::clean_edges_entry() {
    // The menus that were there stay in their places; Settings comes last.
    QStringList menus;
    for (QAction* menu_action : app->menu_bar->actions())
        menus << menu_action->text();
    QCOMPARE(menus, (QStringList{u"プロンプト(&P)"_s, u"ヘルプ(&H)"_s, u"設定(&S)"_s}));

    QMenu* settings = app->menu_bar->actions().last()->menu();
    QVERIFY(settings);
    // The keep-colour entries follow it (see tst_window_keep_colour).
    QCOMPARE(settings->actions().first(), app->clean_edges_action);
    QCOMPARE(app->clean_edges_action->text(), CLEAN_EDGES_TEXT);
    QCOMPARE(app->clean_edges_action->parent(), app.get());
    QVERIFY(app->clean_edges_action->isCheckable());
    QVERIFY(!app->clean_edges_action->isChecked());
    QVERIFY(!app->clean_edges);
}

void TestWindowKeying::clean_edges_remembered_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("on");

    QTest::newRow("turned on") << 1 << true;
    QTest::newRow("turned on and off again") << 2 << false;
    QTest::newRow("on, off, on") << 3 << true;
}

void TestWindowKeying::clean_edges_remembered() {
    QFETCH(int, clicks);
    QFETCH(bool, on);

    for (int i = 0; i < clicks; ++i) {
        QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
        QCOMPARE(app->clean_edges, i % 2 == 0);
        QCOMPARE(app->clean_edges_action->isChecked(), app->clean_edges);
    }
    QCOMPARE(QSettings().value(CLEAN_EDGES_KEY).toBool(), on);

    // As the next start of the program finds it.
    app.reset();
    LineStampApp again;
    QCOMPARE(again.clean_edges, on);
    QCOMPARE(again.clean_edges_action->isChecked(), on);
}

void TestWindowKeying::clean_edges_changes_stamps_data() {
    QTest::addColumn<QColor>("disc");

    QTest::newRow("white disc") << QColor(255, 255, 255);
    QTest::newRow("red disc") << QColor(200, 30, 40);
    QTest::newRow("grey disc") << QColor(90, 90, 100);
}

void TestWindowKeying::clean_edges_changes_stamps() {
    QFETCH(QColor, disc);

    const QString sheet = save_disc_sheet(scratch->filePath(u"discs.png"_s), disc);
    QVERIFY(choose_image(*app, sheet));
    const QString exact = run_into(u"exact"_s);
    QVERIFY(!exact.isEmpty());
    QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    QVERIFY(app->clean_edges);
    const QString clean = run_into(u"clean"_s);
    QVERIFY(!clean.isEmpty());
    QCOMPARE(entries(clean), package_files(8));

    const QString first = u"stamp_01.png"_s;
    const QByteArray exact_bytes = file_bytes(QDir(exact).filePath(first));
    const QByteArray clean_bytes = file_bytes(QDir(clean).filePath(first));
    QVERIFY(!exact_bytes.isEmpty() && !clean_bytes.isEmpty());
    QVERIFY(exact_bytes != clean_bytes);

    const QImage exact_stamp = QImage::fromData(exact_bytes);
    const QImage clean_stamp = QImage::fromData(clean_bytes);
    QCOMPARE(clean_stamp.size(), exact_stamp.size());
    QVERIFY(green_cast_pixels(exact_stamp) > 0);
    QCOMPARE(green_cast_pixels(clean_stamp), 0);
    // Both keep the disc and clear the background around it.
    const QPoint centre(clean_stamp.width() / 2, clean_stamp.height() / 2);
    QCOMPARE(exact_stamp.pixelColor(centre), disc);
    QCOMPARE(clean_stamp.pixelColor(centre), disc);
    const QPoint margin(centre.x() - 58, centre.y() - 58);
    QCOMPARE(exact_stamp.pixelColor(margin).alpha(), 0);
    QCOMPARE(clean_stamp.pixelColor(margin).alpha(), 0);
}

void TestWindowKeying::background_note_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("clean_edges");
    QTest::addColumn<QString>("note"); // empty: no note at all

    const QString missed = u"背景色が透過されていないようです。\n"_s;
    const QString click_it =
        u"\nプレビューでその色をクリックして「背景透過色」に指定し、もう一度生成してください。"_s;
    const QString try_clean =
        u"\nまたは メニューの「設定」で「エッジをきれいに切り抜く」をオンにすると、近い色の背景も透過されます。"_s;

    QTest::newRow("key green") << QColor(0, 255, 0) << false << QString();
    QTest::newRow("key green, clean edges") << QColor(0, 255, 0) << true << QString();
    // Within the key's tolerance the exact key reaches it too.
    QTest::newRow("near the key") << QColor(20, 235, 25) << false << QString();
    QTest::newRow("darker green") << QColor(8, 162, 24) << false
                                  << missed + u"シートの周囲の色は (8, 162, 24) でした。"_s +
                                         click_it + try_clean;
    // What the note suggests: clean edges follows that green.
    QTest::newRow("darker green, clean edges") << QColor(8, 162, 24) << true << QString();
    QTest::newRow("blue") << QColor(40, 60, 200) << false
                          << missed + u"シートの周囲の色は (40, 60, 200) でした。"_s + click_it;
    QTest::newRow("blue, clean edges")
        << QColor(40, 60, 200) << true
        << missed + u"シートの周囲の色は (40, 60, 200) でした。"_s + click_it;
}

void TestWindowKeying::background_note() {
    QFETCH(QColor, background);
    QFETCH(bool, clean_edges);
    QFETCH(QString, note);

    const QString sheet = save_grid_sheet(scratch->filePath(u"sheet.png"_s), 3, 3, background);
    QVERIFY(choose_image(*app, sheet));
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    if (clean_edges)
        QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    QCOMPARE(app->clean_edges, clean_edges);

    if (note.isEmpty()) {
        QVERIFY(click_without_dialog(app->btn_run));
    } else {
        // What the window showed behind the note when it came up.
        QWidget* parent = nullptr;
        QString caption;
        QStringList package;
        QString newest_run;
        bool busy = true;
        const auto note_state = [&](QDialog* dialog) {
            parent = dialog->parentWidget();
            caption = app->btn_run->text();
            const QStringList packages = entries(out);
            if (packages.size() == 1)
                package = entries(QDir(out).filePath(packages.first()));
            if (!app->history.isEmpty())
                newest_run = app->history.first().output;
            busy = QApplication::overrideCursor() != nullptr;
            dialog->accept();
        };
        SeenDialog seen;
        QVERIFY(click(app->btn_run, note_state, &seen));
        QCOMPARE(seen.class_name, u"QMessageBox"_s);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, u"背景が残っています"_s);
        QCOMPARE(seen.text, note);
        QCOMPARE(parent, app.get());
        QCOMPARE(caption, DONE_CAPTION);
        QCOMPARE(package, package_files(8));
        QCOMPARE(newest_run, package_folder(out));
        QVERIFY(!busy);
    }
    QCOMPARE(app->btn_run->text(), DONE_CAPTION);
    QCOMPARE(entries(package_folder(out)), package_files(8));
    QCOMPARE(app->history.first().output, package_folder(out));
}

void TestWindowKeying::inside_note_data() {
    QTest::addColumn<int>("grid");
    QTest::addColumn<bool>("fade");
    QTest::addColumn<bool>("clean_edges");
    QTest::addColumn<QString>("stamps"); // as the note names them; empty: no note at all

    QTest::newRow("a fade inside each ring") << 3 << true << true << u"1、2、3、4、5、6、7、8"_s;
    QTest::newRow("sixteen stamps, ten named")
        << 4 << true << true << u"1、2、3、4、5、6、7、8、9、10 ほか 6 個"_s;
    QTest::newRow("the default keying keeps the fade") << 3 << true << false << QString();
    QTest::newRow("a ring round the background") << 3 << false << true << QString();
}

// The package is written all the same, and the note comes before the folder
// opens.
void TestWindowKeying::inside_note() {
    QFETCH(int, grid);
    QFETCH(bool, fade);
    QFETCH(bool, clean_edges);
    QFETCH(QString, stamps);

    // 3x3 and 8 stamps, or 4x4 and 16: the first or the second item of each.
    const int count = grid == 4 ? 16 : 8;
    app->combo_split->setCurrentIndex(grid == 4 ? 1 : 0);
    app->combo_count->setCurrentIndex(grid == 4 ? 1 : 0);
    const QString sheet = save_ring_sheet(scratch->filePath(u"rings.png"_s), grid, fade);
    QVERIFY(choose_image(*app, sheet));
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_output_dir(*app, out));
    if (clean_edges)
        QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));

    if (stamps.isEmpty()) {
        QVERIFY(click_without_dialog(app->btn_run));
    } else {
        QWidget* parent = nullptr;
        QStringList opened_before;
        const auto note_state = [&](QDialog* dialog) {
            parent = dialog->parentWidget();
            opened_before = opened;
            dialog->accept();
        };
        SeenDialog seen;
        QVERIFY(click(app->btn_run, note_state, &seen));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, u"絵の内側が透過されています"_s);
        const QString why =
            u"\n「エッジをきれいに切り抜く（影・光彩も半透明に）」がオンのため、通常の透過では残る部分も透過されています。絵が欠けているかもしれません。"_s;
        const QString keep_it =
            u"\nこれらのスタンプを確認してください。残したい絵の色があれば、メニューの「設定」で「絵の色として残す色を選ぶ…」を選んでプレビューでその色をクリックし、もう一度生成してください。"_s;
        QCOMPARE(seen.text, u"スタンプ "_s + stamps + u" で、絵の内側の一部が透過されました。"_s +
                                why + keep_it);
        QCOMPARE(parent, app.get());
        QCOMPARE(opened_before, QStringList());
    }
    QCOMPARE(entries(package_folder(out)), package_files(count));
    QCOMPARE(opened, QStringList{package_folder(out)});
}

QTEST_MAIN(TestWindowKeying)
#include "tst_window_keying.moc"
