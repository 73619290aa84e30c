#pragma once

// Sheets as image generators paint them: a background near, not at, the
// colour asked for, each channel of each pixel off by a few levels.

#include <QColor>
#include <QImage>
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
