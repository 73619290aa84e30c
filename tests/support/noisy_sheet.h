#pragma once

// Sheets as image generators paint them: a background near, not at, the
// colour asked for, each channel of each pixel off by a few levels.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <algorithm>

// The drawing in the middle of every cell, far from any background used.
const QColor DRAWING_RED(200, 40, 40);

// A sheet of rows x cols cells of `cell` pixels: `background` with every
// channel moved by a deterministic amount in -noise..noise, and in the middle
// of each cell a DRAWING_RED block half the cell's width and height.
inline QImage noisy_sheet(QSize cell, int rows, int cols, QColor background, int noise,
                          quint32 seed = 1) {
    QImage sheet(cell.width() * cols, cell.height() * rows, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    const auto jitter = [&](int value) {
        state = state * 1664525u + 1013904223u;
        const int offset = int((state >> 16) % quint32(2 * noise + 1)) - noise;
        return std::clamp(value + offset, 0, 255);
    };
    for (int y = 0; y < sheet.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x) {
            const QPoint in_cell(x % cell.width(), y % cell.height());
            const bool drawing =
                in_cell.x() >= cell.width() / 4 && in_cell.x() < cell.width() * 3 / 4 &&
                in_cell.y() >= cell.height() / 4 && in_cell.y() < cell.height() * 3 / 4;
            row[x] = drawing ? DRAWING_RED.rgb()
                             : qRgb(jitter(background.red()), jitter(background.green()),
                                    jitter(background.blue()));
        }
    }
    return sheet;
}

// The background of a sheet of `size` under uneven light: `background` with
// every channel moved by the same amount, from -drift at the top left corner
// to +drift at the bottom right, then by a deterministic noise in
// -noise..noise.
inline QImage drifting_background(QSize size, QColor background, int noise, int drift,
                                  quint32 seed = 1) {
    QImage sheet(size, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    const auto jitter = [&](int value) {
        state = state * 1664525u + 1013904223u;
        const int offset = int((state >> 16) % quint32(2 * noise + 1)) - noise;
        return std::clamp(value + offset, 0, 255);
    };
    const int diagonal = std::max(1, size.width() + size.height() - 2);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int shift = (2 * (x + y) - diagonal) * drift / diagonal;
            row[x] = qRgb(jitter(background.red() + shift), jitter(background.green() + shift),
                          jitter(background.blue() + shift));
        }
    }
    return sheet;
}

// noisy_sheet under uneven light (drifting_background): the same DRAWING_RED
// block, half the cell's width and height, in the middle of every cell.
inline QImage drifting_sheet(QSize cell, int rows, int cols, QColor background, int noise,
                             int drift, quint32 seed = 1) {
    QImage sheet = drifting_background(QSize(cell.width() * cols, cell.height() * rows), background,
                                       noise, drift, seed);
    QPainter painter(&sheet);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            painter.fillRect(c * cell.width() + cell.width() / 4,
                             r * cell.height() + cell.height() / 4, cell.width() / 2,
                             cell.height() / 2, DRAWING_RED);
    }
    return sheet;
}

// A noisy sheet whose drawings run into the next cell and off the sheet: in
// each cell a DRAWING_RED disc with an anti-aliased black outline `outline`
// pixels wide, whose outer edge reaches `reach` pixels beyond the middle of
// each of the cell's sides. Along the sheet's edge the outline is one exact
// colour where the noisy background never repeats a value, which a plain count
// of the border's colours would take for the background.
inline QImage outlined_sheet(QSize cell, int rows, int cols, QColor background, int noise,
                             int outline, int reach, quint32 seed = 1) {
    QImage sheet = drifting_background(QSize(cell.width() * cols, cell.height() * rows), background,
                                       noise, 0, seed);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, outline));
    painter.setBrush(DRAWING_RED);
    // The pen is centred on the ellipse, half of it outside.
    const qreal inset = outline / 2.0 - reach;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            painter.drawEllipse(
                QRectF(c * cell.width(), r * cell.height(), cell.width(), cell.height())
                    .adjusted(inset, inset, -inset, -inset));
    }
    return sheet;
}
