#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMouseEvent;
class QPushButton;

// Stands in for the system title bar of the frameless main window: shows the
// program's name and version, drags the window and carries its three buttons.
class CustomTitleBar : public QWidget {
    Q_OBJECT

public:
    // `parent` is the main window. It stays the target of the buttons and the
    // drag after the bar has been moved into the central container's layout.
    explicit CustomTitleBar(QMainWindow* parent);

    QLabel* title = nullptr;
    QPushButton* btn_min = nullptr;
    QPushButton* btn_max = nullptr;
    QPushButton* btn_close = nullptr;

public slots:
    void toggle_maximize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPushButton* add_button(const QString& text, const QString& style_sheet);

    QMainWindow* main_window;
    QHBoxLayout* bar_layout = nullptr;
    // Last pointer position recorded for dragging, in global coordinates.
    std::optional<QPoint> start_pos;
};
