/*
 * Composites a sticker over a chosen backdrop by filling a pixmap of the scaled size with that
 * backdrop's brush, then painting the image across it, so the backdrop shows through wherever the
 * image is transparent.
 */
#include "sticker_backdrop.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int CHECKER_SQUARE = 8;
const QColor CHECKER_LIGHT(255, 255, 255);
const QColor CHECKER_DARK(204, 204, 204);
const QColor DARK_GREY(0x3a, 0x3a, 0x3c);

// One tile of two squares each way, which a brush repeats.
QPixmap checker_tile() {
    // 16 x 16 pixels, with the dark squares on one diagonal so that the pattern continues unbroken
    // where tiles meet.
    QPixmap tile(2 * CHECKER_SQUARE, 2 * CHECKER_SQUARE);
    tile.fill(CHECKER_LIGHT);
    QPainter painter(&tile);
    painter.fillRect(0, 0, CHECKER_SQUARE, CHECKER_SQUARE, CHECKER_DARK);
    painter.fillRect(CHECKER_SQUARE, CHECKER_SQUARE, CHECKER_SQUARE, CHECKER_SQUARE, CHECKER_DARK);
    return tile;
}

QBrush backdrop_brush(Backdrop backdrop) {
    switch (backdrop) {
    case Backdrop::Checkerboard:
        return QBrush(checker_tile());
    case Backdrop::White:
        return QBrush(Qt::white);
    case Backdrop::DarkGrey:
        return QBrush(DARK_GREY);
    }
    // Reached only by a value outside the enum.
    return QBrush(Qt::white);
}

} // namespace

QString backdrop_name(Backdrop backdrop) {
    switch (backdrop) {
    case Backdrop::Checkerboard:
        return u"市松模様"_s;
    case Backdrop::White:
        return u"白"_s;
    case Backdrop::DarkGrey:
        return u"濃いグレー"_s;
    }
    return QString();
}

QPixmap picture_on_backdrop(const QImage& image, Backdrop backdrop, double scale) {
    // Rounded, then kept to at least one pixel each way, since a painter cannot draw on an empty
    // pixmap: 100 x 4 at 0.1 rounds to 10 x 0 and becomes 10 x 1.
    const QSize size = (QSizeF(image.size()) * scale).toSize().expandedTo(QSize(1, 1));
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), backdrop_brush(backdrop));
    // Smooth only when shrunk: at real size each pixel is shown as it is.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
    painter.drawImage(picture.rect(), image);
    return picture;
}
