#pragma once

// How a fitted drawing sits on its canvas, for the tests of --fit content.

#include "support/test_images.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cmath>

// What is wrong with where the visible drawing lies on `canvas`; empty when
// the margin on the side the drawing fills is `margin` (within
// 1 px) on both ends, the other side's ends differ by at most 1 px, and the
// drawing keeps the proportions of `drawing` within a pixel.
inline QString placement_fault(const QImage& canvas, QSize drawing, int margin) {
    const QRect got = visible_bounds(canvas);
    if (got.isEmpty())
        return QStringLiteral("nothing visible");
    const int left = got.left(), right = canvas.width() - 1 - got.right();
    const int top = got.top(), bottom = canvas.height() - 1 - got.bottom();
    const QString where = QStringLiteral("drawing at %1,%2 %3x%4 on %5x%6")
                              .arg(got.x())
                              .arg(got.y())
                              .arg(got.width())
                              .arg(got.height())
                              .arg(canvas.width())
                              .arg(canvas.height());
    const double aspect = double(drawing.width()) / drawing.height();
    const double box_aspect =
        double(canvas.width() - 2 * margin) / double(canvas.height() - 2 * margin);
    const bool wide = aspect > box_aspect;
    const auto near_margin = [&](int m) { return std::abs(m - margin) <= 1; };
    if (wide ? !(near_margin(left) && near_margin(right))
             : !(near_margin(top) && near_margin(bottom)))
        return where + QStringLiteral(": not %1 px from the edges it fills").arg(margin);
    if (std::abs(left - right) > 1 || std::abs(top - bottom) > 1)
        return where + QStringLiteral(": not centred");
    if (std::min({left, right, top, bottom}) < margin - 1)
        return where + QStringLiteral(": inside the margin");
    const double off = wide ? std::abs(got.height() - got.width() / aspect)
                            : std::abs(got.width() - got.height() * aspect);
    if (off > 1.0)
        return where + QStringLiteral(": proportions off by %1 px").arg(off);
    return {};
}
