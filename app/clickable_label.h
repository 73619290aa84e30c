#pragma once

#include <QColor>
#include <QLabel>

class QMouseEvent;

// The sheet preview, doubling as an eyedropper: a press of any mouse button on
// the picture reports the colour of the pixmap pixel under the pointer.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    void color_picked(QColor color);

protected:
    // Deliberately does not call the base handler, whatever the outcome.
    void mousePressEvent(QMouseEvent* event) override;
};
