// The window's own chrome, in the real window: the frameless title bar and
// what its drag and buttons do to the window, and the menu bar whose entries
// reach the window's slots. HOME points into a temporary folder throughout.

#include "app_constants.h"
#include "app_texts.h"
#include "custom_title_bar.h"
#include "gui_app_final_v4.h"
#include "help_dialog.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// With explicit global positions: the window moves under the pointer while
// dragging, so positions mapped from the widget would shift with it.
void send_mouse(QWidget* target, QEvent::Type type, QPoint global) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

int lightness(QRgb pixel) {
    return qGray(pixel);
}

// The lightness most of `area` has: its background.
int background_lightness(const QImage& image, const QRect& area) {
    QList<int> counts(256, 0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[lightness(image.pixel(x, y))];
    }
    return int(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// How many pixels of `area` differ in lightness from `reference` by more than
// `by`, in the direction given: darker when `by` is negative.
int pixels_away_from(const QImage& image, const QRect& area, int reference, int by) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int difference = lightness(image.pixel(x, y)) - reference;
            count += by < 0 ? difference < by : std::abs(difference) > by;
        }
    }
    return count;
}

Qt::WindowStates state_of(const QWidget& window) {
    return window.windowState() & ~Qt::WindowActive;
}

} // namespace

class TestWindowChrome : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chrome_in_place();
    void drag_moves_window_data();
    void drag_moves_window();
    void title_bar_buttons_data();
    void title_bar_buttons();
    void copy_prompt_entry();
    void help_entries_data();
    void help_entries();
    void highlighted_menu_entries_readable();
    void combo_arrows_drawn_plainly();

private:
    QAction* menu_entry(const QString& text) const;

    TemporaryHome home;
    std::unique_ptr<LineStampApp> app;
    QStringList opened; // the folders the window would have shown
};

void TestWindowChrome::initTestCase() {
    // The close button closes the last window; the test run must go on.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(home.isValid());
}

void TestWindowChrome::init() {
    app = shown_window(&opened);
    QVERIFY(app);
}

void TestWindowChrome::cleanup() {
    app.reset();
}

QAction* TestWindowChrome::menu_entry(const QString& text) const {
    for (QAction* menu_action : app->menu_bar->actions()) {
        if (menu_action->menu() == nullptr)
            continue;
        for (QAction* entry : menu_action->menu()->actions()) {
            if (entry->text() == text)
                return entry;
        }
    }
    return nullptr;
}

void TestWindowChrome::chrome_in_place() {
    QCOMPARE(app->windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    QVERIFY(app->testAttribute(Qt::WA_TranslucentBackground));

    QCOMPARE(app->main_layout->itemAt(0)->widget(), app->title_bar);
    QCOMPARE(app->title_bar->window(), app.get());
    QCOMPARE(app->title_bar->title->text(), APP_NAME + u" v"_s + VERSION);

    // Below the title bar, inside the rounded container; the window has no
    // menu bar of its own.
    QCOMPARE(app->main_layout->itemAt(1)->widget(), app->menu_bar);
    QCOMPARE(app->menu_bar->parentWidget(), app->container);
    QCOMPARE(app->menuWidget(), nullptr);
    QCOMPARE(app->menu_bar->y(), app->title_bar->geometry().bottom() + 1);
    QCOMPARE(app->menu_bar->styleSheet(),
             u"background-color: #f8f9fa; border-bottom: 1px solid #dee2e6;"_s);
}

void TestWindowChrome::drag_moves_window_data() {
    QTest::addColumn<bool>("on_title");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves");

    QTest::newRow("on the title") << true << QPoint(400, 120)
                                  << QList<QPoint>{{410, 125}, {440, 110}, {437, 111}};
    QTest::newRow("on the free part")
        << false << QPoint(400, 120) << QList<QPoint>{{300, 200}, {350, 260}};
}

void TestWindowChrome::drag_moves_window() {
    QFETCH(bool, on_title);
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);

    CustomTitleBar* bar = app->title_bar;
    QWidget* target = on_title ? static_cast<QWidget*>(bar->title) : bar;
    if (!on_title) {
        // Covered by neither the title nor a button.
        const QPoint free_part((bar->title->geometry().right() + bar->btn_min->x()) / 2, 20);
        QCOMPARE(bar->childAt(free_part), nullptr);
    }
    const QPoint window_start = app->pos();
    const QPoint container_start = app->container->pos();
    const QPoint bar_start = bar->pos();

    send_mouse(target, QEvent::MouseButtonPress, press);
    for (const QPoint& global : moves)
        send_mouse(target, QEvent::MouseMove, global);
    send_mouse(target, QEvent::MouseButtonRelease, moves.last());

    QCOMPARE(app->pos(), window_start + moves.last() - press);
    QCOMPARE(app->container->pos(), container_start);
    QCOMPARE(bar->pos(), bar_start);
}

void TestWindowChrome::title_bar_buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<Qt::WindowStates>>("states"); // after each click
    QTest::addColumn<bool>("visible");

    using States = QList<Qt::WindowStates>;
    QTest::newRow("minimise") << u"min"_s << States{Qt::WindowMinimized} << true;
    QTest::newRow("maximise, restore")
        << u"max"_s << States{Qt::WindowMaximized, Qt::WindowNoState} << true;
    QTest::newRow("close") << u"close"_s << States{Qt::WindowNoState} << false;
}

void TestWindowChrome::title_bar_buttons() {
    QFETCH(QString, button);
    QFETCH(QList<Qt::WindowStates>, states);
    QFETCH(bool, visible);

    CustomTitleBar* bar = app->title_bar;
    QPushButton* target = button == u"min"_s   ? bar->btn_min
                          : button == u"max"_s ? bar->btn_max
                                               : bar->btn_close;
    const QRect normal = app->geometry();
    for (const Qt::WindowStates state : states) {
        QTest::mouseClick(target, Qt::LeftButton);
        QTRY_COMPARE(state_of(*app), state);
    }
    QCOMPARE(app->isVisible(), visible);
    if (states.size() > 1)
        QTRY_COMPARE(app->geometry(), normal);
}

void TestWindowChrome::copy_prompt_entry() {
    QAction* copy = menu_entry(u"生成用プロンプトをコピー"_s);
    QVERIFY(copy);
    QApplication::clipboard()->setText(u"something else"_s);

    QWidget* parent = nullptr;
    const auto note_parent = [&parent](QDialog* dialog) {
        parent = dialog->parentWidget();
        dialog->accept();
    };
    SeenDialog seen;
    QVERIFY(answering([copy] { copy->trigger(); }, note_parent, &seen));
    QCOMPARE(seen.class_name, u"QMessageBox"_s);
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.title, u"コピー完了"_s);
    QCOMPARE(parent, app.get());
    QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), STAMP_PROMPT);
}

void TestWindowChrome::help_entries_data() {
    // Each entry opens a dialog titled as the entry.
    QTest::addColumn<QString>("title");
    QTest::newRow("about") << u"バージョン情報"_s;
    QTest::newRow("disclaimer") << u"免責事項"_s;
    QTest::newRow("environment") << u"動作環境"_s;
}

void TestWindowChrome::help_entries() {
    QFETCH(QString, title);
    QAction* entry = menu_entry(title);
    QVERIFY(entry);

    bool is_help = false;
    QWidget* parent = nullptr;
    int result = -1;
    const auto close_help = [&](QDialog* dialog) {
        is_help = qobject_cast<HelpDialog*>(dialog) != nullptr;
        parent = dialog->parentWidget();
        connect(dialog, &QDialog::finished, this, [&result](int code) { result = code; });
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == u"閉じる"_s)
                return button->click();
        }
        dialog->reject();
    };
    SeenDialog seen;
    QVERIFY(answering([entry] { entry->trigger(); }, close_help, &seen));
    QVERIFY(is_help);
    QCOMPARE(seen.title, title);
    QCOMPARE(parent, app.get());
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(app->findChildren<HelpDialog*>().isEmpty());
}

// Every menu's highlighted entry shows its text in clear contrast to the
// highlight, not white on the bar's near-white.
void TestWindowChrome::highlighted_menu_entries_readable() {
    for (QAction* menu_action : app->menu_bar->actions()) {
        QMenu* menu = menu_action->menu();
        QVERIFY(menu);
        QTest::mouseClick(app->menu_bar, Qt::LeftButton, Qt::NoModifier,
                          app->menu_bar->actionGeometry(menu_action).center());
        QTRY_VERIFY(menu->isVisible());
        QAction* entry = menu->actions().first();
        menu->setActiveAction(entry);
        const QImage shown = menu->grab().toImage();
        const QRect area = menu->actionGeometry(entry).intersected(shown.rect());
        const int background = background_lightness(shown, area);
        QVERIFY2(pixels_away_from(shown, area, background, 100) > 20, qPrintable(entry->text()));
        menu->hide();
        QTRY_VERIFY(!menu->isVisible());
    }
}

// The combo boxes' arrows stand alone: no dark line runs down beside them,
// as the frame of the arrow's box did when drawn as a bracket; the box's own
// light border is no such line.
void TestWindowChrome::combo_arrows_drawn_plainly() {
    for (QComboBox* combo : {app->combo_split, app->combo_count}) {
        const QImage shown = combo->grab().toImage();
        int arrow_pixels = 0;
        for (int x = shown.width() - 34; x < shown.width(); ++x) {
            int dark = 0;
            for (int y = 0; y < shown.height(); ++y)
                dark += lightness(shown.pixel(x, y)) < 150;
            QVERIFY2(dark < shown.height() / 2, qPrintable(u"a line at x = %1"_s.arg(x)));
            arrow_pixels += dark;
        }
        QVERIFY(arrow_pixels > 5);
    }
}

QTEST_MAIN(TestWindowChrome)
#include "tst_window_chrome.moc"
