#include "processing/fit/content_fit.h"

#include "processing/base/package_facts.h"
#include "processing/fit/fit_geometry.h"

#include <algorithm>

int content_margin(QSize canvas) {
    const int shorter = std::min(canvas.width(), canvas.height());
    // Whole numbers, so that 10 px on the sticker's 320 stays exactly 10.
    return (2 * ADVISED_MARGIN * shorter + STAMP_SIZE.height()) / (2 * STAMP_SIZE.height());
}

QSize content_size(QSize drawing, QSize canvas) {
    const int margin = content_margin(canvas);
    const int box_w = std::max(1, canvas.width() - 2 * margin);
    const int box_h = std::max(1, canvas.height() - 2 * margin);
    return filled_size(drawing.width(), drawing.height(), box_w, box_h);
}
