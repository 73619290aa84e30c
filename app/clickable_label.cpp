#include "clickable_label.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace {

// The pixmap pixel under `press`, taking the pixmap as drawn centred in a
// label of `label` size and scaled to fit it. Empty outside the picture.
std::optional<QPoint> pixel_under(QPoint press, QSize label, QSize pixmap) {
    const double scale =
        std::min(double(label.width()) / pixmap.width(), double(label.height()) / pixmap.height());
    const double actual_w = pixmap.width() * scale;
    const double actual_h = pixmap.height() * scale;
    const double offset_x = (label.width() - actual_w) / 2;
    const double offset_y = (label.height() - actual_h) / 2;
    if (press.x() < offset_x || press.x() > offset_x + actual_w)
        return std::nullopt;
    if (press.y() < offset_y || press.y() > offset_y + actual_h)
        return std::nullopt;
    // A press on the far edge lands one past the last pixel; it means the last.
    const int img_x = std::min(int((press.x() - offset_x) / scale), pixmap.width() - 1);
    const int img_y = std::min(int((press.y() - offset_y) / scale), pixmap.height() - 1);
    return QPoint(img_x, img_y);
}

} // namespace

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    const QPixmap current = pixmap();
    if (current.isNull())
        return;
    const auto pixel = pixel_under(event->position().toPoint(), size(), current.size());
    if (pixel)
        emit color_picked(current.toImage().pixelColor(*pixel));
}
