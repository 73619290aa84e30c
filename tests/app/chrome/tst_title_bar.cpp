#include "custom_title_bar.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The bar in the place the main window gives it: created with the window as
// parent, then adopted by the central container's layout.
struct FramedBar {
    QMainWindow window;
    QWidget* container = new QWidget;
    CustomTitleBar* bar = nullptr;

    FramedBar() {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.setCentralWidget(container);
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar = new CustomTitleBar(&window);
        layout->addWidget(bar);
        layout->addStretch();
        window.setGeometry(100, 100, 600, 300);
        window.show();
    }

    QWidget* part(const QString& name) const {
        if (name == u"title") {
            return bar->title;
        }
        if (name == u"min") {
            return bar->btn_min;
        }
        if (name == u"max") {
            return bar->btn_max;
        }
        if (name == u"close") {
            return bar->btn_close;
        }
        return bar;
    }

    // A point of the bar covered by neither the title nor a button.
    QPoint free_point() const {
        return {(bar->title->geometry().right() + bar->btn_min->x()) / 2, 20};
    }
};

// Taken from the whole window: a widget grabbed alone gets its palette's
// background even where it paints none.
QColor painted_colour(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    return window->grab().toImage().pixelColor(widget->mapTo(window, at));
}

// QApplication rounds the global position of every mouse event it delivers,
// and lets an event the label ignores reach the bar. A `direct` event skips
// it and reaches the bar's handler with its fractions intact.
// One mouse event of a drag: its type, the button that changed (none for a
// move) and the buttons held once it has happened.
struct MouseStep {
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons held;
    QPointF global;
};

MouseStep press(Qt::MouseButton button, QPointF global, Qt::MouseButtons held = {}) {
    return {QEvent::MouseButtonPress, button, held | button, global};
}
MouseStep release(Qt::MouseButton button, QPointF global, Qt::MouseButtons held = {}) {
    return {QEvent::MouseButtonRelease, button, held, global};
}
MouseStep move(QPointF global, Qt::MouseButtons held = Qt::LeftButton) {
    return {QEvent::MouseMove, Qt::NoButton, held, global};
}

void send_mouse(QWidget* target, bool direct, const MouseStep& step) {
    const QPointF local(5, 20);
    QMouseEvent event(step.type, local, step.global, step.button, step.held, Qt::NoModifier);
    if (direct) {
        static_cast<QObject*>(target)->event(&event);
    } else {
        QApplication::sendEvent(target, &event);
    }
}

} // namespace

class TestTitleBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void geometry();
    void texts_and_styles_data();
    void texts_and_styles();
    void painted_colours_data();
    void painted_colours();
    void drag_data();
    void drag();
    void maximise_then_restore();
    void minimise_and_close_act_on_the_window();
};

void TestTitleBar::initTestCase() {
    // The close test closes the last window; the test run must go on.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestTitleBar::geometry() {
    FramedBar f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCOMPARE(f.bar->parentWidget(), f.container);
    QCOMPARE(f.bar->window(), &f.window);
    QCOMPARE(f.bar->geometry(), QRect(0, 0, f.container->width(), 40));
    QCOMPARE(f.bar->title->x(), 10);

    QCOMPARE(f.bar->btn_close->geometry(), QRect(f.bar->width() - 40, 0, 40, 40));
    QCOMPARE(f.bar->btn_max->size(), QSize(40, 40));
    QCOMPARE(f.bar->btn_min->size(), QSize(40, 40));
    QCOMPARE(f.bar->btn_max->y(), 0);
    QCOMPARE(f.bar->btn_min->y(), 0);
    QVERIFY(f.bar->btn_min->x() < f.bar->btn_max->x());
    QVERIFY(f.bar->btn_max->x() < f.bar->btn_close->x());
}

void TestTitleBar::texts_and_styles_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style_sheet");
    QTest::addColumn<int>("pixel_size");
    QTest::addColumn<bool>("bold");

    const QString buttons = QStringLiteral("QPushButton { border: none; font-size: %1px; } "
                                           "QPushButton:hover { background-color: %2; }");
    QTest::newRow("title") << "title"
                           << "Panelquill v1.1.1"
                           << "font-weight: bold; font-size: 14px;" << 14 << true;
    QTest::newRow("minimise") << "min"
                              << "-" << buttons.arg(20).arg("#34495e") << 20 << false;
    QTest::newRow("maximise") << "max"
                              << "□" << buttons.arg(16).arg("#34495e") << 16 << false;
    QTest::newRow("close") << "close"
                           << "×" << buttons.arg(20).arg("#e74c3c") << 20 << false;
}

void TestTitleBar::texts_and_styles() {
    QFETCH(QString, part);
    QFETCH(QString, text);
    QFETCH(QString, style_sheet);
    QFETCH(int, pixel_size);
    QFETCH(bool, bold);

    FramedBar f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QWidget* widget = f.part(part);
    QCOMPARE(widget->property("text").toString(), text);
    QCOMPARE(widget->styleSheet(), style_sheet);
    QCOMPARE(widget->font().pixelSize(), pixel_size);
    QCOMPARE(widget->font().bold(), bold);
    QCOMPARE(f.bar->styleSheet(), QStringLiteral("background-color: #2c3e50; color: white; "
                                                 "border-top-left-radius: 10px; "
                                                 "border-top-right-radius: 10px;"));
}

void TestTitleBar::painted_colours_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QString>("colour");

    QTest::newRow("bar") << "bar" << false << "#2c3e50";
    QTest::newRow("minimise") << "min" << false << "#2c3e50";
    QTest::newRow("minimise hovered") << "min" << true << "#34495e";
    QTest::newRow("maximise hovered") << "max" << true << "#34495e";
    QTest::newRow("close") << "close" << false << "#2c3e50";
    QTest::newRow("close hovered") << "close" << true << "#e74c3c";
}

void TestTitleBar::painted_colours() {
    QFETCH(QString, part);
    QFETCH(bool, hovered);
    QFETCH(QString, colour);

    FramedBar f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QWidget* widget = f.part(part);
    // A real pointer move: the style sheet's :hover follows the hover the
    // application tracks, not the widget attribute alone.
    if (hovered) {
        QTest::mouseMove(widget, widget->rect().center());
    } else {
        QTest::mouseMove(f.bar, f.free_point());
    }
    // Low down and near the left edge: clear of the glyph and the rounded top.
    const QPoint at = widget == f.bar ? f.free_point() : QPoint(3, 36);
    QCOMPARE(painted_colour(widget, at).name(), colour);
}

void TestTitleBar::drag_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QList<MouseStep>>("steps");
    QTest::addColumn<QPoint>("displacement");

    using Steps = QList<MouseStep>;
    QTest::newRow("left press on the title")
        << "title" << false
        << Steps{press(Qt::LeftButton, {400, 120}), move({410, 125}), move({440, 110}),
                 move({437, 111})}
        << QPoint(37, -9);
    QTest::newRow("left press on the free part")
        << "bar" << false
        << Steps{press(Qt::LeftButton, {400, 120}), move({300, 200}), move({350, 260})}
        << QPoint(-50, 140);
    // Truncating the press gives x 20, truncating the moves y 20.
    QTest::newRow("positions round to whole pixels")
        << "bar" << true
        << Steps{press(Qt::LeftButton, {400.6, 120.4}), move({410.5, 130.5}), move({420.4, 140.6})}
        << QPoint(19, 21);
    QTest::newRow("right press records nothing")
        << "bar" << false
        << Steps{press(Qt::RightButton, {400, 120}), move({450, 150}, Qt::RightButton)}
        << QPoint(0, 0);
    QTest::newRow("right press keeps the left press")
        << "bar" << false
        << Steps{press(Qt::LeftButton, {400, 120}),
                 press(Qt::RightButton, {300, 300}, Qt::LeftButton),
                 move({420, 130}, Qt::LeftButton | Qt::RightButton)}
        << QPoint(20, 10);
    // The window must not jump by the distance between the two presses.
    QTest::newRow("right drag after a left drag")
        << "bar" << false
        << Steps{press(Qt::LeftButton, {400, 120}), move({420, 130}),
                 release(Qt::LeftButton, {420, 130}), press(Qt::RightButton, {300, 300}),
                 move({350, 360}, Qt::RightButton)}
        << QPoint(20, 10);
    QTest::newRow("left released while the right is held")
        << "bar" << false
        << Steps{press(Qt::LeftButton, {400, 120}),
                 press(Qt::RightButton, {400, 120}, Qt::LeftButton),
                 move({410, 125}, Qt::LeftButton | Qt::RightButton),
                 release(Qt::LeftButton, {410, 125}, Qt::RightButton),
                 move({500, 500}, Qt::RightButton)}
        << QPoint(10, 5);
}

void TestTitleBar::drag() {
    QFETCH(QString, target);
    QFETCH(bool, direct);
    QFETCH(QList<MouseStep>, steps);
    QFETCH(QPoint, displacement);

    FramedBar f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QPoint start = f.window.pos();
    QWidget* widget = f.part(target);
    for (const MouseStep& step : steps)
        send_mouse(widget, direct, step);
    QCOMPARE(f.window.pos(), start + displacement);
    QCOMPARE(f.bar->pos(), QPoint(0, 0));
}

void TestTitleBar::maximise_then_restore() {
    FramedBar f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QRect normal = f.window.geometry();

    f.bar->btn_max->click();
    QTRY_VERIFY(f.window.isMaximized());
    QCOMPARE(f.bar->btn_max->text(), QStringLiteral("□"));

    f.bar->btn_max->click();
    QTRY_VERIFY(!f.window.isMaximized());
    QTRY_COMPARE(f.window.geometry(), normal);
    QCOMPARE(f.bar->btn_max->text(), QStringLiteral("□"));
}

void TestTitleBar::minimise_and_close_act_on_the_window() {
    FramedBar minimised;
    QVERIFY(QTest::qWaitForWindowExposed(&minimised.window));
    minimised.bar->btn_min->click();
    QTRY_VERIFY(minimised.window.isMinimized());

    FramedBar closed;
    QVERIFY(QTest::qWaitForWindowExposed(&closed.window));
    closed.bar->btn_close->click();
    QVERIFY(!closed.window.isVisible());
}

QTEST_MAIN(TestTitleBar)
#include "tst_title_bar.moc"
