// The colour kept as drawing under clean edges, in the real window: picked
// with the eyedropper once the Settings entry arms it, shown and cleared in
// that menu, remembered between starts, and what it changes in a run. HOME
// points into a temporary folder throughout, and the settings the window
// keeps are written there.

#include "clickable_label.h"
#include "gui_app_final_v4.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QAction>
#include <QDir>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString KEEP_COLOUR_KEY = u"keying/keep_colour"_s;
const QString KEY_HINT = u"※画像クリックでスポイト取得"_s;
const QString PICKING_HINT = u"※画像クリックで残す色を取得"_s;
const QColor KEY_GREEN(0, 255, 0);
constexpr int CELL = 120;
// Each cell's drawing: a black ring, and inside it a disc of the glass colour.
constexpr int RING_OUTER = 46;
constexpr int RING_INNER = 36;

QColor colour_of(RgbTriple colour) {
    return QColor(colour.r, colour.g, colour.b);
}

// A 3 x 3 sheet of CELL-pixel cells on `background`, each with a ring
// enclosing `glass`; drawn without anti-aliasing, so that every pixel is one
// of the three colours.
QString save_ring_sheet(const QString& path, const QColor& background, const QColor& glass) {
    QImage sheet(3 * CELL, 3 * CELL, QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    painter.setPen(Qt::NoPen);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QPoint centre(c * CELL + CELL / 2, r * CELL + CELL / 2);
            painter.setBrush(Qt::black);
            painter.drawEllipse(centre, RING_OUTER, RING_OUTER);
            painter.setBrush(glass);
            painter.drawEllipse(centre, RING_INNER, RING_INNER);
        }
    }
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// Where a press on the preview lands on the sheet's point `at`, a fraction of
// its width and height.
QPoint on_preview(const ClickableLabel* label, QPointF at) {
    const QRect drawn = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                            label->pixmap().size(), label->contentsRect());
    return drawn.topLeft() + QPoint(int(at.x() * drawn.width()), int(at.y() * drawn.height()));
}

// The middle of the first cell's glass, and a point of the background beside
// it.
const QPointF GLASS_AT(0.5 / 3, 0.5 / 3);
const QPointF BACKGROUND_AT(0.05 / 3, 0.05 / 3);

// Where each widget of the window lies, to see that nothing moved; but for the
// focus ring, which comes and goes with the keyboard focus.
QList<QRect> widget_places(const QWidget& window) {
    QList<QRect> places;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisible() && !qobject_cast<const QFocusFrame*>(widget))
            places.append(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    }
    return places;
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// How many of the disc's pixels, inside its inner radius less a margin for
// the matte's edge, a stamp shows opaque; and whether all of those are the
// glass colour.
struct GlassSeen {
    int opaque = 0;
    int total = 0;
    bool all_glass = true;
};

GlassSeen glass_in(const QImage& stamp, const QColor& glass) {
    const QImage rgba = stamp.convertToFormat(QImage::Format_RGBA8888);
    const QPoint centre(rgba.width() / 2, rgba.height() / 2);
    constexpr int REACH = RING_INNER - 6;
    GlassSeen seen;
    for (int y = -REACH; y <= REACH; ++y) {
        for (int x = -REACH; x <= REACH; ++x) {
            if (x * x + y * y > REACH * REACH)
                continue;
            const QColor pixel = rgba.pixelColor(centre + QPoint(x, y));
            ++seen.total;
            if (pixel.alpha() == 255)
                ++seen.opaque;
            if (pixel.alpha() == 255 && pixel.rgb() != glass.rgb())
                seen.all_glass = false;
        }
    }
    return seen;
}

} // namespace

class TestWindowKeepColour : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entries_follow_clean_edges();
    void arming_picks_once_data();
    void arming_picks_once();
    void remembered_and_cleared();
    void stored_value_read_data();
    void stored_value_read();
    void keep_colour_reaches_the_run_data();
    void keep_colour_reaches_the_run();

private:
    void turn_on_clean_edges();
    // Chooses a ring sheet of `glass` and previews it.
    void choose_ring_sheet(const QColor& glass, const QColor& background = KEY_GREEN);
    void press_preview(QPointF at);
    void press_escape();
    // Arms the eyedropper from the menu and picks the glass with it.
    void pick_glass_as_keep_colour();
    QString run_into(const QString& name);

    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
};

void TestWindowKeepColour::initTestCase() {
    QVERIFY(home.isValid());
    // The user settings follow HOME only when no other configuration folder
    // is named; this must hold before the first settings are opened.
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY2(QSettings().fileName().startsWith(home.path()), qPrintable(QSettings().fileName()));
}

void TestWindowKeepColour::init() {
    QSettings().clear();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    app = shown_window(&opened);
    QVERIFY(app);
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
}

void TestWindowKeepColour::cleanup() {
    app.reset();
    scratch.reset();
}

void TestWindowKeepColour::turn_on_clean_edges() {
    QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    QVERIFY(app->clean_edges);
}

void TestWindowKeepColour::choose_ring_sheet(const QColor& glass, const QColor& background) {
    const QString sheet = save_ring_sheet(scratch->filePath(u"rings.png"_s), background, glass);
    QVERIFY(choose_image(*app, sheet));
    QTRY_VERIFY(!app->preview_label->pixmap().isNull());
}

void TestWindowKeepColour::press_preview(QPointF at) {
    QTest::mouseClick(app->preview_label, Qt::LeftButton, Qt::NoModifier,
                      on_preview(app->preview_label, at));
}

// The offscreen platform leaves the closed menu as the active window, where a
// desktop gives the activation back to the window under it.
void TestWindowKeepColour::press_escape() {
    app->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), app.get());
    QTest::keyClick(app->btn_run, Qt::Key_Escape);
}

void TestWindowKeepColour::pick_glass_as_keep_colour() {
    QVERIFY(click_menu_entry(app->menu_bar, app->pick_keep_colour_action));
    QVERIFY(app->picking_keep_colour);
    press_preview(GLASS_AT);
    QVERIFY(!app->picking_keep_colour);
}

QString TestWindowKeepColour::run_into(const QString& name) {
    const QString out = scratch->filePath(name);
    if (!QDir().mkdir(out) || !choose_output_dir(*app, out))
        return QString();
    if (!click_without_dialog(app->btn_run))
        return QString();
    const QStringList packages = entries(out);
    return packages.size() == 1 ? QDir(out).filePath(packages.first()) : QString();
}

// The entries come after the clean-edges one, and only clean edges uses the
// colour: they are enabled with it.
void TestWindowKeepColour::entries_follow_clean_edges() {
    QMenu* settings = app->menu_bar->actions().last()->menu();
    QVERIFY(settings);
    // The run's layout entries follow after a separator (see
    // tst_window_run_options).
    QCOMPARE(settings->actions().mid(0, 4),
             (QList<QAction*>{app->clean_edges_action, app->pick_keep_colour_action,
                              app->keep_colour_action, app->clear_keep_colour_action}));
    QCOMPARE(app->pick_keep_colour_action->text(), u"絵の色として残す色を選ぶ…"_s);
    QCOMPARE(app->keep_colour_action->text(), u"残す色: なし"_s);
    QCOMPARE(app->clear_keep_colour_action->text(), u"残す色を解除"_s);
    QVERIFY(!app->keep_colour);

    const auto enabled = [this] {
        return QList<bool>{app->pick_keep_colour_action->isEnabled(),
                           app->keep_colour_action->isEnabled(),
                           app->clear_keep_colour_action->isEnabled()};
    };
    QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    turn_on_clean_edges();
    QCOMPARE(enabled(), (QList<bool>{true, false, false}));
    choose_ring_sheet(QColor(40, 230, 60));
    pick_glass_as_keep_colour();
    QCOMPARE(enabled(), (QList<bool>{true, false, true}));
    QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    // Still shown, and still there when clean edges comes back.
    QCOMPARE(app->keep_colour_action->text(), u"残す色: (40, 230, 60)"_s);
    turn_on_clean_edges();
    QCOMPARE(enabled(), (QList<bool>{true, false, true}));
}

void TestWindowKeepColour::arming_picks_once_data() {
    QTest::addColumn<QString>("ending"); // how the picking ends
    QTest::addColumn<bool>("kept");      // whether the glass became the keep colour

    QTest::newRow("a click on the preview") << u"click"_s << true;
    QTest::newRow("Escape") << u"escape"_s << false;
    QTest::newRow("the entry chosen again") << u"entry"_s << false;
    QTest::newRow("clean edges turned off") << u"clean edges"_s << false;
}

// Armed, the window says so without moving anything; the next click picks
// the keep colour and leaves the key alone, after which clicks pick the key
// again. Cancelled, the next click picks the key as before.
void TestWindowKeepColour::arming_picks_once() {
    QFETCH(QString, ending);
    QFETCH(bool, kept);

    const QColor glass(40, 230, 60);
    turn_on_clean_edges();
    choose_ring_sheet(glass);
    settle();
    const QList<QRect> places = widget_places(*app);

    QVERIFY(click_menu_entry(app->menu_bar, app->pick_keep_colour_action));
    QVERIFY(app->picking_keep_colour);
    QVERIFY(app->pick_keep_colour_action->isChecked());
    QCOMPARE(app->lbl_pick_hint->text(), PICKING_HINT);
    QVERIFY(app->lbl_pick_hint->toolTip().contains(u"Esc"_s));
    QCOMPARE(app->preview_label->cursor().shape(), Qt::CrossCursor);
    settle();
    QCOMPARE(widget_places(*app), places);
    // A press beside the picture picks nothing and leaves the eyedropper armed.
    QTest::mouseClick(app->preview_label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(app->picking_keep_colour);

    if (ending == u"click"_s)
        press_preview(GLASS_AT);
    else if (ending == u"escape"_s)
        press_escape();
    else if (ending == u"entry"_s)
        QVERIFY(click_menu_entry(app->menu_bar, app->pick_keep_colour_action));
    else
        QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));

    QVERIFY(!app->picking_keep_colour);
    QVERIFY(!app->pick_keep_colour_action->isChecked());
    QCOMPARE(app->lbl_pick_hint->text(), KEY_HINT);
    QCOMPARE(app->lbl_pick_hint->styleSheet(), QString());
    QCOMPARE(app->preview_label->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!app->cancel_pick_shortcut->isEnabled());
    settle();
    QCOMPARE(widget_places(*app), places);
    QCOMPARE(colour_of(app->target_color), KEY_GREEN);
    QCOMPARE(app->keep_colour.has_value(), kept);
    QCOMPARE(QSettings().value(KEEP_COLOUR_KEY).toString(), kept ? u"40,230,60"_s : QString());
    if (kept) {
        QCOMPARE(colour_of(*app->keep_colour), glass);
        QCOMPARE(app->keep_colour_action->text(), u"残す色: (40, 230, 60)"_s);
    }

    // The next click is the key's again.
    press_preview(GLASS_AT);
    QCOMPARE(colour_of(app->target_color), glass);
    press_preview(BACKGROUND_AT);
    QCOMPARE(colour_of(app->target_color), KEY_GREEN);
    QCOMPARE(app->keep_colour.has_value(), kept);
}

// Kept between starts until cleared; cleared, the settings hold nothing of
// it, as for a user who never picked one.
void TestWindowKeepColour::remembered_and_cleared() {
    turn_on_clean_edges();
    choose_ring_sheet(QColor(200, 240, 210));
    pick_glass_as_keep_colour();
    QCOMPARE(QSettings().value(KEEP_COLOUR_KEY).toString(), u"200,240,210"_s);

    app.reset();
    app = shown_window(&opened);
    QVERIFY(app);
    QVERIFY(app->keep_colour);
    QCOMPARE(colour_of(*app->keep_colour), QColor(200, 240, 210));
    QCOMPARE(app->keep_colour_action->text(), u"残す色: (200, 240, 210)"_s);
    QVERIFY(!app->keep_colour_action->icon().isNull());
    QVERIFY(app->clear_keep_colour_action->isEnabled());

    QVERIFY(click_menu_entry(app->menu_bar, app->clear_keep_colour_action));
    QVERIFY(!app->keep_colour);
    QCOMPARE(app->keep_colour_action->text(), u"残す色: なし"_s);
    QVERIFY(app->keep_colour_action->icon().isNull());
    QVERIFY(!app->clear_keep_colour_action->isEnabled());
    QVERIFY(!QSettings().contains(KEEP_COLOUR_KEY));

    app.reset();
    LineStampApp again;
    QVERIFY(!again.keep_colour);
    QCOMPARE(again.keep_colour_action->text(), u"残す色: なし"_s);
}

void TestWindowKeepColour::stored_value_read_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");

    const QString none = u"残す色: なし"_s;
    QTest::newRow("as written") << QVariant(u"60,200,90"_s) << u"残す色: (60, 200, 90)"_s;
    QTest::newRow("spaced") << QVariant(u" 0 , 255,0 "_s) << u"残す色: (0, 255, 0)"_s;
    // What an unquoted "60,200,90" in the file reads as.
    QTest::newRow("edited by hand")
        << QVariant(QStringList{u"60"_s, u"200"_s, u"90"_s}) << u"残す色: (60, 200, 90)"_s;
    QTest::newRow("empty") << QVariant(QString()) << none;
    QTest::newRow("a name") << QVariant(u"green"_s) << none;
    QTest::newRow("hex") << QVariant(u"#3cc85a"_s) << none;
    QTest::newRow("two channels") << QVariant(u"60,200"_s) << none;
    QTest::newRow("four channels") << QVariant(u"60,200,90,255"_s) << none;
    QTest::newRow("above 255") << QVariant(u"256,0,0"_s) << none;
    QTest::newRow("negative") << QVariant(u"-1,0,0"_s) << none;
    QTest::newRow("fraction") << QVariant(u"60.5,200,90"_s) << none;
    QTest::newRow("empty channel") << QVariant(u"60,,90"_s) << none;
    QTest::newRow("a number") << QVariant(42) << none;
}

// A stored value that is not a colour counts as none, and is neither shown
// nor clearable.
void TestWindowKeepColour::stored_value_read() {
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);

    app.reset();
    QSettings().setValue(u"keying/clean_edges"_s, true);
    QSettings().setValue(KEEP_COLOUR_KEY, stored);
    LineStampApp window;
    QCOMPARE(window.keep_colour_action->text(), shown);
    QCOMPARE(window.keep_colour.has_value(), shown != u"残す色: なし"_s);
    QCOMPARE(window.clear_keep_colour_action->isEnabled(), window.keep_colour.has_value());
    QCOMPARE(window.keep_colour_action->icon().isNull(), !window.keep_colour);
}

void TestWindowKeepColour::keep_colour_reaches_the_run_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("glass");

    // The background seen through a pane, as it is and a shade off it: the
    // matte takes both for holes in the drawing.
    QTest::newRow("green, key green glass") << KEY_GREEN << KEY_GREEN;
    QTest::newRow("green, near-key glass") << KEY_GREEN << QColor(2, 253, 1);
    QTest::newRow("magenta, near-key glass") << QColor(255, 0, 255) << QColor(253, 1, 254);
}

// The key picked on the background, then the keep colour on the glass. With
// clean edges, the glass inside the ring stays opaque in its own colour,
// where without the keep colour it is cleared; the background around the
// rings is cleared either way. With clean edges off the keep colour changes
// nothing.
void TestWindowKeepColour::keep_colour_reaches_the_run() {
    QFETCH(QColor, background);
    QFETCH(QColor, glass);

    choose_ring_sheet(glass, background);
    press_preview(BACKGROUND_AT);
    QCOMPARE(colour_of(app->target_color), background);
    const QString exact_plain = run_into(u"exact_plain"_s);
    turn_on_clean_edges();
    const QString clean_plain = run_into(u"clean_plain"_s);
    pick_glass_as_keep_colour();
    QCOMPARE(colour_of(*app->keep_colour), glass);
    QCOMPARE(colour_of(app->target_color), background);
    const QString clean_kept = run_into(u"clean_kept"_s);
    QVERIFY(click_menu_entry(app->menu_bar, app->clean_edges_action));
    QVERIFY(app->keep_colour);
    const QString exact_kept = run_into(u"exact_kept"_s);
    for (const QString& package : {exact_plain, clean_plain, clean_kept, exact_kept})
        QCOMPARE(entries(package), package_files(8));

    const auto stamp = [](const QString& package) {
        return QImage(QDir(package).filePath(u"stamp_01.png"_s));
    };
    const GlassSeen plain = glass_in(stamp(clean_plain), glass);
    const GlassSeen kept = glass_in(stamp(clean_kept), glass);
    QVERIFY2(plain.opaque < plain.total / 10,
             qPrintable(
                 u"%1 of %2 opaque without the keep colour"_s.arg(plain.opaque).arg(plain.total)));
    QCOMPARE(kept.opaque, kept.total);
    QVERIFY(kept.all_glass);
    for (const QString& package : {clean_plain, clean_kept}) {
        const QImage keyed = stamp(package);
        QCOMPARE(keyed.pixelColor(keyed.width() / 2 - 58, keyed.height() / 2 - 58).alpha(), 0);
    }
    QCOMPARE(stamp(exact_kept), stamp(exact_plain));
}

QTEST_MAIN(TestWindowKeepColour)
#include "tst_window_keep_colour.moc"
