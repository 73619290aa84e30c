#include "background_mask.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Enough samples along each axis to see a gutter of a pixel or two between
// drawings, few enough to keep a 16384-pixel sheet quick.
constexpr int MAX_SAMPLES = 2048;

int stride_for(int length) {
    return std::max(1, length / MAX_SAMPLES);
}

bool is_drawing(QRgb pixel, RgbTriple background) {
    if (qAlpha(pixel) < 128)
        return false;
    return std::abs(qRed(pixel) - background.r) > DrawingProfile::TOLERANCE ||
           std::abs(qGreen(pixel) - background.g) > DrawingProfile::TOLERANCE ||
           std::abs(qBlue(pixel) - background.b) > DrawingProfile::TOLERANCE;
}

} // namespace

DrawingProfile drawing_profile(const QImage& sheet, RgbTriple background) {
    DrawingProfile profile;
    profile.columns.assign(size_t(sheet.width()), 0);
    profile.rows.assign(size_t(sheet.height()), 0);
    const int row_step = stride_for(sheet.height());
    const int column_step = stride_for(sheet.width());
    // One pass over the rows of a 32-bit copy, a band at a time, so that a
    // huge sheet of another format is never converted whole.
    constexpr int BAND = 64;
    for (int top = 0; top < sheet.height(); top += BAND) {
        const int rows = std::min(BAND, sheet.height() - top);
        const QImage band =
            sheet.copy(0, top, sheet.width(), rows).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < rows; ++y) {
            const int sheet_y = top + y;
            const bool sampled_row = sheet_y % row_step == 0;
            const auto* line = reinterpret_cast<const QRgb*>(band.constScanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                const bool sampled_column = x % column_step == 0;
                if (!sampled_row && !sampled_column)
                    continue;
                if (!is_drawing(line[x], background))
                    continue;
                if (sampled_row)
                    ++profile.columns[size_t(x)];
                if (sampled_column)
                    ++profile.rows[size_t(sheet_y)];
            }
        }
    }
    profile.sampled_rows = (sheet.height() + row_step - 1) / row_step;
    profile.sampled_columns = (sheet.width() + column_step - 1) / column_step;
    return profile;
}
