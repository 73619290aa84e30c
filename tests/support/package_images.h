#pragma once

// Images as a package holds them, for the tests of the package check: a
// transparent picture with a drawing at a chosen distance from the edges,
// drawings as keying leaves them (clean, with a fringe of the key colour, or
// with the background left in), and a PNG grown to an exact number of bytes.

#include "support/test_images.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

const QColor INK(200, 40, 40);

// Whether the centre of pixel (x, y) lies in the ellipse that fills `size`
// less `margin` on every side: a round drawing whose outermost pixels are
// exactly `margin` from the edges.
inline bool in_drawing(QSize size, int margin, int x, int y) {
    const double a = (size.width() - 2 * margin) / 2.0;
    const double b = (size.height() - 2 * margin) / 2.0;
    if (a <= 0 || b <= 0)
        return false;
    const double dx = (x + 0.5 - size.width() / 2.0) / a;
    const double dy = (y + 0.5 - size.height() / 2.0) / b;
    return dx * dx + dy * dy <= 1;
}

// A transparent picture of `size` with an opaque round INK drawing `margin`
// pixels from every edge.
inline QImage drawing(QSize size, int margin) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (in_drawing(size, margin, x, y))
                img.setPixelColor(x, y, INK);
        }
    }
    return img;
}

// A transparent picture of `size` with an opaque INK rectangle `margin`
// pixels from every edge: what a background left in looks like.
inline QImage block(QSize size, int margin, QColor colour = INK) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.fillRect(QRect(QPoint(margin, margin), size - QSize(2 * margin, 2 * margin)), colour);
    return img;
}

inline QPainterPath ellipse_path(const QRectF& area) {
    QPainterPath path;
    path.addEllipse(area);
    return path;
}

// A wobbly, five-lobed shape round `centre`, `radius` at its widest.
inline QPainterPath blob_path(QPointF centre, qreal radius) {
    QPainterPath path;
    constexpr int LOBES = 5;
    constexpr int STEPS = 200;
    for (int i = 0; i <= STEPS; ++i) {
        const qreal angle = 2 * M_PI * i / STEPS;
        const qreal r = radius * (0.8 + 0.2 * std::cos(LOBES * angle));
        const QPointF at = centre + QPointF(r * std::cos(angle), r * std::sin(angle));
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    path.closeSubpath();
    return path;
}

// A drawing as a clean keying leaves it on a transparent canvas of `size`:
// `path` filled with `fill`, anti-aliased into transparency, and when
// `outline_width` is above 0 ringed by an `outline` that wide.
inline QImage painted(QSize size, const QPainterPath& path, QColor fill, QColor outline = {},
                      qreal outline_width = 0) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    // The pen straddles the path: half of it covers the fill's rim.
    painter.setPen(outline_width > 0 ? QPen(outline, 2 * outline_width, Qt::SolidLine, Qt::RoundCap,
                                            Qt::RoundJoin)
                                     : QPen(Qt::NoPen));
    painter.drawPath(path);
    painter.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// `picture` over an opaque `background`, as a sheet shows it.
inline QImage over_background(const QImage& picture, QColor background) {
    QImage sheet(picture.size(), QImage::Format_ARGB32);
    sheet.fill(background);
    QPainter(&sheet).drawImage(0, 0, picture);
    return sheet;
}

// `img` with the red, green and blue of every pixel moved by a deterministic
// amount in -amount..amount, as an image generator paints a flat colour.
inline QImage with_noise(const QImage& img, int amount, quint32 seed = 1) {
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    quint32 state = seed * 2654435761u + 1;
    const auto jitter = [&](int value) {
        state = state * 1664525u + 1013904223u;
        return std::clamp(value + int((state >> 16) % quint32(2 * amount + 1)) - amount, 0, 255);
    };
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgba(jitter(qRed(row[x])), jitter(qGreen(row[x])), jitter(qBlue(row[x])),
                           qAlpha(row[x]));
    }
    return out;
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

// A sheet of rows x cols cells of `cell` pixels on `background`, with an `ink`
// disc half a cell across in the middle of each: with hard edges, which key
// off cleanly, or anti-aliased into the background, which leaves a rim of
// mixed colours; drawn round with `outline` when one is given.
inline QImage disc_sheet(QSize cell, int rows, int cols, QColor background, QColor ink,
                         bool antialiased, QPen outline = Qt::NoPen) {
    QImage sheet(cell.width() * cols, cell.height() * rows, QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setPen(outline);
    painter.setBrush(ink);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            painter.drawEllipse(QRectF(col * cell.width() + cell.width() / 4.0,
                                       row * cell.height() + cell.height() / 4.0,
                                       cell.width() / 2.0, cell.height() / 2.0));
        }
    }
    return sheet;
}
