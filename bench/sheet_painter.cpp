#include "sheet_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>

namespace {

const QColor KEY_GREEN(0, 255, 0);

QColor body_colour(int index) {
    static const QColor palette[] = {{245, 166, 35},  {236, 112, 99},  {93, 173, 226},
                                     {244, 208, 63},  {175, 122, 197}, {88, 214, 141},
                                     {240, 178, 122}, {133, 146, 158}};
    return palette[index % 8];
}

void paint_character(QPainter& p, const QRectF& cell, int index) {
    const double s = cell.width();
    const QPointF c = cell.center();
    const QColor body = body_colour(index);

    QRadialGradient shade(c - QPointF(s * 0.12, s * 0.15), s * 0.45);
    shade.setColorAt(0.0, body.lighter(140));
    shade.setColorAt(1.0, body.darker(125));
    p.setPen(QPen(QColor(40, 30, 30), s * 0.018));
    p.setBrush(shade);
    p.drawEllipse(c + QPointF(0, s * 0.05), s * 0.34, s * 0.30);
    p.drawEllipse(c + QPointF(-s * 0.22, -s * 0.22), s * 0.09, s * 0.09);
    p.drawEllipse(c + QPointF(s * 0.22, -s * 0.22), s * 0.09, s * 0.09);

    p.setBrush(Qt::white);
    for (int side : {-1, 1}) {
        p.setPen(QPen(QColor(40, 30, 30), s * 0.01));
        p.drawEllipse(c + QPointF(side * s * 0.11, -s * 0.02), s * 0.06, s * 0.07);
        p.setBrush(QColor(30, 30, 40));
        p.drawEllipse(c + QPointF(side * s * 0.10 + s * 0.01, 0), s * 0.03, s * 0.035);
        p.setBrush(Qt::white);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 120, 150, 170));
    p.drawEllipse(c + QPointF(-s * 0.2, s * 0.1), s * 0.05, s * 0.03);
    p.drawEllipse(c + QPointF(s * 0.2, s * 0.1), s * 0.05, s * 0.03);

    QPainterPath mouth(c + QPointF(-s * 0.07, s * 0.12));
    mouth.quadTo(c + QPointF(0, s * (0.16 + 0.02 * (index % 3))), c + QPointF(s * 0.07, s * 0.12));
    p.setPen(QPen(QColor(40, 30, 30), s * 0.014, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);

    // A striped scarf: flat fills with hard edges, like cel shading.
    p.setPen(QPen(QColor(40, 30, 30), s * 0.01));
    for (int k = 0; k < 6; ++k) {
        p.setBrush(k % 2 ? QColor(250, 250, 250) : QColor(200, 40, 60));
        p.drawRect(QRectF(c.x() - s * 0.21 + k * s * 0.07, c.y() + s * 0.28, s * 0.07, s * 0.06));
    }
}

// Grain over every pixel, as an image generator's output has: each pixel
// lightened or darkened by up to GRAIN levels, from a fixed hash of its
// position so that a sheet is the same in every run. Flat fills then no
// longer compress to almost nothing, and a 4096 sheet takes about as many
// bytes as a generated one of that size (about 10 MB).
constexpr int GRAIN = 1;

void add_grain(QImage& sheet) {
    for (int y = 0; y < sheet.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x) {
            uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 12;
            const int grain = int(h % (2 * GRAIN + 1)) - GRAIN;
            const auto moved = [&](int v) { return std::clamp(v + grain, 0, 255); };
            const QRgb c = row[x];
            row[x] = qRgb(moved(qRed(c)), moved(qGreen(c)), moved(qBlue(c)));
        }
    }
}

} // namespace

QImage paint_sheet(int size, int grid) {
    QImage sheet(size, size, QImage::Format_RGB32);
    sheet.fill(KEY_GREEN);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double cell = double(size) / grid;
    for (int r = 0; r < grid; ++r) {
        for (int c = 0; c < grid; ++c)
            paint_character(p, QRectF(c * cell, r * cell, cell, cell), r * grid + c);
    }
    p.end();
    add_grain(sheet);
    return sheet;
}
