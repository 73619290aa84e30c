#include "processing/layout/grid_finder.h"

#include "processing/codec/rgba_conversion.h"

#include <algorithm>
#include <cmath>

namespace {

// A line of background may hold a few stray pixels of noise.
int speck_allowance(int samples) {
    return samples / 200;
}

// Whether cutting `counts` into `cells` equal parts puts every cut within
// reach of a gutter and leaves no part without drawing.
bool cuts_fit(const std::vector<int>& counts, int samples, int cells) {
    const int length = int(counts.size());
    if (cells < 1 || cells > length)
        return false;
    const int allowance = speck_allowance(samples);
    const double cell = double(length) / cells;
    for (int i = 0; i < cells; ++i) {
        const int begin = int(std::lround(i * cell));
        const int end = int(std::lround((i + 1) * cell));
        const bool drawn = std::any_of(counts.begin() + begin, counts.begin() + end,
                                       [allowance](int n) { return n > allowance; });
        if (!drawn)
            return false;
        if (i == 0)
            continue;
        const int reach = std::max(1, int(cell * GUTTER_REACH));
        const int from = std::max(0, begin - reach);
        const int to = std::min(length, begin + reach + 1);
        const bool gutter = std::any_of(counts.begin() + from, counts.begin() + to,
                                        [allowance](int n) { return n <= allowance; });
        if (!gutter)
            return false;
    }
    return true;
}

// Runs of lines with drawing, between runs of background: at least as many
// as there are cells, more where a drawing has a gap of its own.
int drawn_runs(const std::vector<int>& counts, int samples) {
    const int allowance = speck_allowance(samples);
    int runs = 0;
    bool in_run = false;
    for (const int n : counts) {
        const bool drawn = n > allowance;
        runs += drawn && !in_run;
        in_run = drawn;
    }
    return runs;
}

int cells_along(const std::vector<int>& counts, int samples) {
    const int most = std::min(MAX_GRID_CELLS, drawn_runs(counts, samples));
    for (int cells = most; cells > 1; --cells) {
        if (cuts_fit(counts, samples, cells))
            return cells;
    }
    return 1;
}

} // namespace

Grid find_grid(const DrawingProfile& profile) {
    return {cells_along(profile.rows, profile.sampled_columns),
            cells_along(profile.columns, profile.sampled_rows)};
}

bool grid_fits_gutters(const DrawingProfile& profile, Grid grid) {
    return cuts_fit(profile.rows, profile.sampled_columns, grid.rows) &&
           cuts_fit(profile.columns, profile.sampled_rows, grid.cols);
}

QList<QPair<int, int>> crossed_borders(const QImage& sheet, RgbTriple background, Grid grid) {
    return crossed_borders(sheet.size(), background, grid,
                           [&sheet](const QRect& rect) { return cut_rgba8888(sheet, rect); });
}

QList<QRect> border_lines(QSize size, Grid grid) {
    QList<QRect> lines;
    const int cell_w = size.width() / std::max(1, grid.cols);
    const int cell_h = size.height() / std::max(1, grid.rows);
    if (cell_w == 0 || cell_h == 0)
        return lines;
    // The first column of each cell right of a cut and the first row of each
    // cell below one, along the cells' whole length: where the cuts fall.
    for (int col = 1; col < grid.cols; ++col)
        lines.append(QRect(col * cell_w, 0, 1, grid.rows * cell_h));
    for (int row = 1; row < grid.rows; ++row)
        lines.append(QRect(0, row * cell_h, grid.cols * cell_w, 1));
    return lines;
}

QList<QPair<int, int>> crossed_borders(QSize size, RgbTriple background, Grid grid,
                                       const RegionReader& read) {
    QList<QPair<int, int>> crossed;
    const int cell_w = size.width() / std::max(1, grid.cols);
    const int cell_h = size.height() / std::max(1, grid.rows);
    if (cell_w == 0 || cell_h == 0)
        return crossed;
    const auto drawn_on = [&](const QRect& line) {
        const QImage pixels = read(line);
        const int length = line.width() * line.height();
        int drawn = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar* p = pixels.constScanLine(y);
            for (int x = 0; x < pixels.width(); ++x, p += 4)
                drawn += is_drawing(p[0], p[1], p[2], p[3], background);
        }
        return drawn > std::max(2, length / 100);
    };
    const auto number = [&](int row, int col) { return row * grid.cols + col + 1; };
    for (int row = 0; row < grid.rows && crossed.size() <= MAX_NAMED_BORDERS; ++row) {
        for (int col = 0; col < grid.cols && crossed.size() <= MAX_NAMED_BORDERS; ++col) {
            // The first column of the cell to the right, the first row of the
            // cell below: where the cut falls.
            if (col + 1 < grid.cols && drawn_on(QRect((col + 1) * cell_w, row * cell_h, 1, cell_h)))
                crossed.append({number(row, col), number(row, col + 1)});
            if (row + 1 < grid.rows && drawn_on(QRect(col * cell_w, (row + 1) * cell_h, cell_w, 1)))
                crossed.append({number(row, col), number(row + 1, col)});
        }
    }
    return crossed.mid(0, MAX_NAMED_BORDERS + 1);
}
