#pragma once

#include "processing/base/rgb_triple.h"

#include <QImage>

#include <cstdlib>
#include <vector>

// How much drawing each column and each row of a sheet holds: the number of
// its pixels that are not background, that is not within TOLERANCE of the
// background colour in each channel (or, in an image with alpha, not
// transparent). Rows are sampled with a stride (at most 512 of them), so the
// column counts are of the sampled rows; columns likewise for the row counts.
struct DrawingProfile {
    std::vector<int> columns; // one per column of the sheet
    std::vector<int> rows;    // one per row of the sheet
    int sampled_rows = 0;     // how many rows the column counts saw
    int sampled_columns = 0;  // how many columns the row counts saw

    static constexpr int TOLERANCE = 40;
    // Enough samples across each axis to tell a line of drawing from a
    // gutter, few enough that a 16384-pixel sheet is looked at in a few
    // milliseconds: every column is counted over this many rows, and every
    // row over this many columns.
    static constexpr int MAX_SAMPLES = 512;

    // No drawing yet in a sheet of `size`, sampled as profile_stride says.
    void start(QSize size);
};

// Every how many rows (for a sheet `length` rows high) the column counts are
// taken; likewise every how many columns for the row counts.
int profile_stride(int length);

// Whether a pixel of these channels is drawing rather than background.
inline bool is_drawing(int red, int green, int blue, int alpha, RgbTriple background) {
    return alpha >= 128 && (std::abs(red - background.r) > DrawingProfile::TOLERANCE ||
                            std::abs(green - background.g) > DrawingProfile::TOLERANCE ||
                            std::abs(blue - background.b) > DrawingProfile::TOLERANCE);
}

// The profile of `sheet` (any format) against `background`.
DrawingProfile drawing_profile(const QImage& sheet, RgbTriple background);
