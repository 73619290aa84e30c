#include "custom_title_bar.h"

#include "app_constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr int BAR_HEIGHT = 40;
constexpr int BUTTON_SIZE = 40;

const auto BAR_STYLE = QStringLiteral("background-color: #2c3e50; color: white; "
                                      "border-top-left-radius: 10px; "
                                      "border-top-right-radius: 10px;");
const auto TITLE_STYLE = QStringLiteral("font-weight: bold; font-size: 14px;");
const auto MIN_STYLE = QStringLiteral("QPushButton { border: none; font-size: 20px; } "
                                      "QPushButton:hover { background-color: #34495e; }");
const auto MAX_STYLE = QStringLiteral("QPushButton { border: none; font-size: 16px; } "
                                      "QPushButton:hover { background-color: #34495e; }");
const auto CLOSE_STYLE = QStringLiteral("QPushButton { border: none; font-size: 20px; } "
                                        "QPushButton:hover { background-color: #e74c3c; }");

} // namespace

CustomTitleBar::CustomTitleBar(QMainWindow* parent) : QWidget(parent), main_window(parent) {
    bar_layout = new QHBoxLayout(this);
    bar_layout->setContentsMargins(10, 0, 0, 0);
    setFixedHeight(BAR_HEIGHT);
    // A QWidget subclass paints its style sheet background only with this set;
    // without it the bar would show the container's light grey behind white text.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(BAR_STYLE);

    title = new QLabel(APP_NAME + QStringLiteral(" v") + VERSION);
    title->setStyleSheet(TITLE_STYLE);
    bar_layout->addWidget(title);
    bar_layout->addStretch();

    btn_min = add_button(QStringLiteral("-"), MIN_STYLE);
    btn_max = add_button(QStringLiteral("□"), MAX_STYLE);
    btn_close = add_button(QStringLiteral("×"), CLOSE_STYLE);
    connect(btn_min, &QPushButton::clicked, main_window, &QWidget::showMinimized);
    connect(btn_max, &QPushButton::clicked, this, &CustomTitleBar::toggle_maximize);
    connect(btn_close, &QPushButton::clicked, main_window, &QWidget::close);
}

QPushButton* CustomTitleBar::add_button(const QString& text, const QString& style_sheet) {
    auto* button = new QPushButton(text);
    button->setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
    button->setStyleSheet(style_sheet);
    // Window controls, as a desktop's own title bar has them: for the mouse,
    // not stops on the way to the settings (Alt+F4 and the like still work).
    button->setFocusPolicy(Qt::NoFocus);
    bar_layout->addWidget(button);
    return button;
}

void CustomTitleBar::toggle_maximize() {
    if (main_window->isMaximized()) {
        main_window->showNormal();
    } else {
        main_window->showMaximized();
    }
}

void CustomTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        start_pos = event->globalPosition().toPoint();
    }
}

// The left button's release ends its drag: a later drag with another button
// must not move the window from where the left one was last seen.
void CustomTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        start_pos.reset();
    }
}

// Move events arrive only while a button is held, since the bar does not track
// the mouse; only a drag with the left button held moves the window.
void CustomTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!start_pos || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    main_window->move(main_window->pos() + (global - *start_pos));
    start_pos = global;
}
