#pragma once

// Images as a package holds them, for the tests of the package check: a
// transparent picture with a drawing at a chosen distance from the edges, and
// a PNG grown to an exact number of bytes.

#include "test_images.h"

#include <QColor>
#include <QImage>
#include <QPainter>

const QColor INK(200, 40, 40);

// A transparent picture of `size` with an opaque block `margin` pixels from
// every edge.
inline QImage drawing(QSize size, int margin) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.fillRect(QRect(QPoint(margin, margin), size - QSize(2 * margin, 2 * margin)), INK);
    return img;
}

inline QImage with_pixel(QImage img, QPoint at, QColor colour) {
    img.setPixelColor(at, colour);
    return img;
}

inline QByteArray png(const QImage& img) {
    return encode_with_qt(img, "png");
}

// `png_bytes` grown to exactly `total` bytes by a private chunk before IEND,
// which decoders skip.
inline QByteArray padded_png(const QByteArray& png_bytes, qsizetype total) {
    constexpr qsizetype IEND_CHUNK = 12;
    const QByteArray padding(total - png_bytes.size() - 12, 'p');
    return png_bytes.left(png_bytes.size() - IEND_CHUNK) + png_chunk("paDd", padding) +
           png_bytes.right(IEND_CHUNK);
}
