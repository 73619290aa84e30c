#pragma once

#include "processing/base/grid.h"
#include "processing/base/region_reader.h"
#include "processing/base/rgb_triple.h"
#include "processing/layout/background_mask.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// What the layout reading and the background's estimate read of a sheet cut
// into a known grid, kept from its rows as they pass, so that the sheet
// itself need not stay whole once its cells are cut: the bands along its
// edges and cuts (estimate_key_colour, crossed_borders), and the drawing
// profile's counts.
//
// The profile's counts depend on the background, which is only known once
// the last row has passed. They are taken against a guess from the first
// rows instead: a pixel far from the guess is drawing, one close to it is
// background, for any background within GUESS_MARGIN of the guess; the few
// in between are kept and decided at the end. A background further from the
// guess, or too many pixels in between, leave the profile unknown, and the
// caller reads it from the whole sheet.
class SheetSample {
public:
    SheetSample() = default;
    // Nothing of a sheet of `size` cut into `grid` seen yet.
    SheetSample(QSize size, Grid grid);

    // Rows [first, first + count) of Format_RGBA8888 or Format_RGBX8888
    // pixels, the first at `bits`, `stride` bytes apart. Rows are given
    // once each, from the top down.
    void add_rows(int first, int count, const uchar* bits, qsizetype stride);

    QSize size() const { return size_; }
    Grid grid() const { return grid_; }

    // estimate_key_colour(sheet, grid()) once every row has passed.
    std::optional<RgbTriple> key_colour() const;
    // crossed_borders(sheet, background, grid()).
    QList<QPair<int, int>> crossed_borders(RgbTriple background) const;
    // drawing_profile(sheet, background), or none when the rows passed do not
    // tell it exactly.
    std::optional<DrawingProfile> profile(RgbTriple background) const;

    // A background may lie this far (in every channel) from the guess.
    static constexpr int GUESS_MARGIN = 16;

private:
    // A sampled pixel the guess could not decide.
    struct Undecided {
        int x;
        int y;
        uchar r, g, b, a;
    };

    QImage read(const QRect& rect) const;
    void add_to_regions(int first, int count, const uchar* bits, qsizetype stride);
    void add_to_profile(int y, const uchar* row);

    QSize size_;
    Grid grid_;
    QList<QRect> region_rects_;
    QList<QImage> regions_;
    std::optional<RgbTriple> guess_;
    DrawingProfile counts_;
    int row_step_ = 1;
    int column_step_ = 1;
    std::vector<Undecided> undecided_;
    size_t max_undecided_ = 0;
    bool exact_ = true;
};
