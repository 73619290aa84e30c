#include "processing/layout/sheet_sample.h"

#include "processing/key/sheet_border.h"
#include "processing/layout/grid_finder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The pixels the guess leaves undecided are a sheet's anti-aliased edges and
// little else; more than this share of the sampled pixels means the guess
// was poor, and keeping them would cost what the whole sheet costs.
constexpr int MAX_UNDECIDED_SHARE = 16;
constexpr size_t MIN_UNDECIDED_ROOM = 65536;

int distance(int r, int g, int b, RgbTriple colour) {
    return std::max({std::abs(r - colour.r), std::abs(g - colour.g), std::abs(b - colour.b)});
}

} // namespace

SheetSample::SheetSample(QSize size, Grid grid) : size_(size), grid_(grid) {
    region_rects_ = key_colour_regions(size, grid) + border_lines(size, grid);
    regions_.reserve(region_rects_.size());
    for (const QRect& rect : region_rects_) {
        regions_.append(QImage(rect.size(), QImage::Format_RGBA8888));
        if (regions_.last().isNull())
            throw std::bad_alloc();
    }
    counts_.start(size);
    row_step_ = profile_stride(size.height());
    column_step_ = profile_stride(size.width());
    const qint64 sampled = qint64(counts_.sampled_rows) * size.width() +
                           qint64(size.height()) * counts_.sampled_columns;
    max_undecided_ = std::max(MIN_UNDECIDED_ROOM, size_t(sampled / MAX_UNDECIDED_SHARE));
}

void SheetSample::add_rows(int first, int count, const uchar* bits, qsizetype stride) {
    if (count <= 0)
        return;
    if (!guess_) {
        // The first rows' own edges: on a sheet with a margin of background,
        // its colour.
        const QImage top(bits, size_.width(), count, stride, QImage::Format_RGBA8888);
        guess_ = estimate_key_colour(top, Grid{1, 1}).value_or(RgbTriple{0, 255, 0});
    }
    add_to_regions(first, count, bits, stride);
    for (int i = 0; i < count; ++i)
        add_to_profile(first + i, bits + i * stride);
}

void SheetSample::add_to_regions(int first, int count, const uchar* bits, qsizetype stride) {
    for (qsizetype i = 0; i < region_rects_.size(); ++i) {
        const QRect& rect = region_rects_[i];
        const int from = std::max(first, rect.top());
        const int to = std::min(first + count, rect.bottom() + 1);
        QImage& region = regions_[i];
        for (int y = from; y < to; ++y) {
            std::memcpy(region.scanLine(y - rect.top()),
                        bits + (y - first) * stride + size_t(rect.left()) * 4,
                        size_t(rect.width()) * 4);
        }
    }
}

void SheetSample::add_to_profile(int y, const uchar* row) {
    // Counted as drawing_profile counts: a sampled row in every column, every
    // row in the sampled columns.
    const bool sampled_row = y % row_step_ == 0;
    const int step = sampled_row ? 1 : column_step_;
    const RgbTriple guess = *guess_;
    constexpr int SURELY_BACKGROUND = DrawingProfile::TOLERANCE - GUESS_MARGIN;
    constexpr int SURELY_DRAWING = DrawingProfile::TOLERANCE + GUESS_MARGIN;
    for (int x = 0; x < size_.width(); x += step) {
        const uchar* p = row + size_t(x) * 4;
        if (p[3] < 128)
            continue; // never drawing, whatever the background
        const int d = distance(p[0], p[1], p[2], guess);
        if (d <= SURELY_BACKGROUND)
            continue;
        if (d > SURELY_DRAWING) {
            if (sampled_row)
                ++counts_.columns[size_t(x)];
            counts_.rows[size_t(y)] += x % column_step_ == 0;
        } else if (exact_) {
            if (undecided_.size() < max_undecided_) {
                undecided_.push_back({x, y, p[0], p[1], p[2], p[3]});
            } else {
                exact_ = false;
                undecided_ = {};
            }
        }
    }
}

std::optional<RgbTriple> SheetSample::key_colour() const {
    return estimate_key_colour(size_, grid_, [this](const QRect& rect) { return read(rect); });
}

QList<QPair<int, int>> SheetSample::crossed_borders(RgbTriple background) const {
    return ::crossed_borders(size_, background, grid_,
                             [this](const QRect& rect) { return read(rect); });
}

std::optional<DrawingProfile> SheetSample::profile(RgbTriple background) const {
    if (!exact_ || !guess_)
        return std::nullopt;
    const RgbTriple guess = *guess_;
    if (distance(background.r, background.g, background.b, guess) > GUESS_MARGIN)
        return std::nullopt;
    DrawingProfile profile = counts_;
    for (const Undecided& p : undecided_) {
        if (!is_drawing(p.r, p.g, p.b, p.a, background))
            continue;
        if (p.y % row_step_ == 0)
            ++profile.columns[size_t(p.x)];
        profile.rows[size_t(p.y)] += p.x % column_step_ == 0;
    }
    return profile;
}

QImage SheetSample::read(const QRect& rect) const {
    for (qsizetype i = 0; i < region_rects_.size(); ++i) {
        if (region_rects_[i].contains(rect))
            return regions_[i].copy(rect.translated(-region_rects_[i].topLeft()));
    }
    Q_ASSERT_X(false, "SheetSample::read", "a part of the sheet that was not kept");
    return {};
}
