#pragma once

// Sheets laid out as generators lay them out: cells of uneven width and
// height, each holding a disc of its own size placed off centre, on a noisy
// generated green with a few specks in the gutters. What each cell holds and
// where is known, so the layout found can be held to it.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdint>

struct ComposedSheet {
    QImage image;
    QList<QRect> cells;    // reading order
    QList<QRect> drawings; // the bounds of each cell's drawing
};

// A deterministic pseudo-random source, so that every run draws the same.
class SheetRandom {
public:
    explicit SheetRandom(quint32 seed) : state(seed * 2654435761u + 7) {}
    // In [low, high].
    int between(int low, int high) {
        state = state * 1664525u + 1013904223u;
        return low + int((state >> 8) % quint32(high - low + 1));
    }

private:
    quint32 state;
};

const QColor GENERATED_GREEN(8, 162, 24);

// Cell sides of about `cell` pixels, each off by up to 12%.
inline QList<int> uneven_sides(int count, int cell, SheetRandom& random) {
    QList<int> sides;
    for (int i = 0; i < count; ++i)
        sides.append(cell + random.between(-cell * 12 / 100, cell * 12 / 100));
    return sides;
}

// `split` draws the middle cell's drawing as two discs side by side with a
// gap between them, as a character and its speech bubble.
inline ComposedSheet compose_sheet(int rows, int cols, quint32 seed, int cell = 120,
                                   bool split = false) {
    SheetRandom random(seed);
    const QList<int> widths = uneven_sides(cols, cell, random);
    const QList<int> heights = uneven_sides(rows, cell, random);
    int width = 0, height = 0;
    for (int w : widths)
        width += w;
    for (int h : heights)
        height += h;

    ComposedSheet sheet;
    sheet.image = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(sheet.image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(std::clamp(GENERATED_GREEN.red() + random.between(-3, 3), 0, 255),
                           GENERATED_GREEN.green() + random.between(-3, 3),
                           GENERATED_GREEN.blue() + random.between(-3, 3));
    }
    QPainter painter(&sheet.image);
    painter.setPen(QPen(QColor(40, 30, 30), 3));
    int top = 0;
    for (int r = 0; r < rows; ++r) {
        int left = 0;
        for (int c = 0; c < cols; ++c) {
            const QRect cell_rect(left, top, widths[c], heights[r]);
            // 55 to 75% of the cell, placed anywhere that leaves 8% clear.
            const int w = cell_rect.width() * random.between(55, 75) / 100;
            const int h = cell_rect.height() * random.between(55, 75) / 100;
            const int margin_x = cell_rect.width() * 8 / 100,
                      margin_y = cell_rect.height() * 8 / 100;
            const QRect drawing(
                cell_rect.left() + random.between(margin_x, cell_rect.width() - w - margin_x),
                cell_rect.top() + random.between(margin_y, cell_rect.height() - h - margin_y), w,
                h);
            painter.setBrush(
                QColor(random.between(120, 250), random.between(20, 90), random.between(60, 200)));
            const bool two = split && r == rows / 2 && c == cols / 2;
            if (two) {
                const int part = drawing.width() * 2 / 5;
                painter.drawEllipse(QRect(drawing.topLeft(), QSize(part, drawing.height())));
                painter.drawEllipse(
                    QRect(drawing.right() - part, drawing.top(), part, drawing.height() / 2));
            } else {
                painter.drawEllipse(drawing);
            }
            sheet.cells.append(cell_rect);
            sheet.drawings.append(drawing);
            left += widths[c];
        }
        top += heights[r];
    }
    // Specks of noise in the gutters, which must not read as drawings.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 60, 90));
    for (int i = 0; i < 4; ++i)
        painter.drawRect(random.between(0, width - 2), random.between(0, 1), 1, 1);
    painter.end();
    return sheet;
}

// Drawings that cross their cells, as generators draw them: even cells of
// `cell` pixels on GENERATED_GREEN, each holding a body well inside it (15%
// clear on every side), and in most cells (always the first) a limb (a leaf,
// a leg) from the body 2 to 10% of a cell over one of its borders into the
// neighbour's margin. No two limbs meet: a cell's limb never points back at
// a neighbour whose limb points at it. Each drawing is kept alone on
// transparency as well: the true layer a keyed sheet is held to.
struct CrossingSheet {
    QImage image;          // RGB32: the drawings over the green
    QList<QImage> layers;  // ARGB32, sheet-sized: each cell's drawing alone
    QList<QRect> drawings; // the bounds of each cell's drawing
    QList<int> crossing;   // the cells (from 0) whose drawing crosses a border
};

enum class LimbSide { None, Right, Down, Left, Up };

inline CrossingSheet compose_crossing_sheet(int rows, int cols, quint32 seed, int cell = 200) {
    SheetRandom random(seed);
    CrossingSheet sheet;
    sheet.image = QImage(cols * cell, rows * cell, QImage::Format_RGB32);
    sheet.image.fill(GENERATED_GREEN);
    QList<LimbSide> sides;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QRect cell_rect(c * cell, r * cell, cell, cell);
            const int w = cell * random.between(45, 60) / 100;
            const int h = cell * random.between(45, 60) / 100;
            const int margin = cell * 15 / 100;
            const QRect body(cell_rect.left() + random.between(margin, cell - w - margin),
                             cell_rect.top() + random.between(margin, cell - h - margin), w, h);
            auto side = LimbSide(r == 0 && c == 0 ? 1 : random.between(0, 4));
            const bool open =
                (side == LimbSide::Right && c + 1 < cols) ||
                (side == LimbSide::Down && r + 1 < rows) ||
                (side == LimbSide::Left && c > 0 && sides[r * cols + c - 1] != LimbSide::Right) ||
                (side == LimbSide::Up && r > 0 && sides[(r - 1) * cols + c] != LimbSide::Down);
            if (!open)
                side = (c + 1 < cols) ? LimbSide::Right : LimbSide::None;
            sides.append(side);
            const int over = cell * random.between(2, 10) / 100;
            const QPoint middle = body.center();
            QRect limb;
            switch (side) {
            case LimbSide::Right:
                limb = QRect(QPoint(middle.x(), middle.y() - h / 10),
                             QPoint(cell_rect.right() + over, middle.y() + h / 10));
                break;
            case LimbSide::Down:
                limb = QRect(QPoint(middle.x() - w / 10, middle.y()),
                             QPoint(middle.x() + w / 10, cell_rect.bottom() + over));
                break;
            case LimbSide::Left:
                limb = QRect(QPoint(cell_rect.left() - over, middle.y() - h / 10),
                             QPoint(middle.x(), middle.y() + h / 10));
                break;
            case LimbSide::Up:
                limb = QRect(QPoint(middle.x() - w / 10, cell_rect.top() - over),
                             QPoint(middle.x() + w / 10, middle.y()));
                break;
            case LimbSide::None:
                break;
            }

            QImage layer(sheet.image.size(), QImage::Format_ARGB32);
            layer.fill(Qt::transparent);
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(40, 30, 30), 3));
            painter.setBrush(
                QColor(random.between(120, 250), random.between(20, 90), random.between(60, 200)));
            if (side != LimbSide::None)
                painter.drawEllipse(limb);
            painter.drawEllipse(body);
            painter.end();

            QPainter over_sheet(&sheet.image);
            over_sheet.drawImage(0, 0, layer);
            sheet.layers.append(layer);
            // The pen's width reaches past the rectangles by half of it.
            sheet.drawings.append(
                (side != LimbSide::None ? body | limb : body).adjusted(-2, -2, 2, 2));
            if (side != LimbSide::None)
                sheet.crossing.append(r * cols + c);
        }
    }
    return sheet;
}
