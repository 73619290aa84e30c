#pragma once

#include "processing/base/grid.h"
#include "processing/objects/object_runs.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <vector>

// How far beyond its cell a drawing may reach and still be moved whole into
// it, as a share of the cell's width (left and right) and height (above and
// below): a leaf, a foot or a speech bubble over the line. Anything reaching
// further is two drawings that touch, or a background left unkeyed, and is
// cut at the borders as the grid cuts it.
constexpr double OBJECT_REACH = 0.25;

// How many different places (the cells of a drawing) left_cut() names at
// most; a noisy sheet may have thousands.
constexpr int MAX_NAMED_CUTS = 10;

// A keyed sheet cut into a grid of equal cells from its top left, as the
// processor cuts it, with every drawing that crosses a border moved whole
// into the cell holding most of it, so that no cell loses the part of its
// drawing over the line and no neighbour receives a sliver of it.
//
// A drawing is an object of ObjectRuns: an 8-connected group of visible
// pixels. One that crosses borders moves when the cell holding the most of
// its alpha holds more than half of it, and it reaches no further than
// OBJECT_REACH beyond that cell; a speck (SPECK_PIXELS) never moves, so that
// noise does not widen cells. Every other pixel stays in the cell it lies in.
class ObjectCells {
public:
    // `keyed`: the sheet, straight-alpha Format_RGBA8888, keyed; cut into
    // `grid`'s cells of `cell`, which fit in it. No reference to `keyed` is
    // kept.
    ObjectCells(const QImage& keyed, Grid grid, QSize cell);

    // False when the sheet held too many separate parts to follow (see
    // ObjectRuns): nothing is moved, and the cells are cut as the grid cuts
    // them.
    bool complete() const { return runs_.complete(); }

    // How many drawings were moved whole into one cell.
    int moved() const { return moved_; }

    // How many drawings (specks aside) cross borders and stay cut.
    int left_cut_count() const { return left_cut_count_; }

    // The cells (numbered from 1 in reading order) of the drawings that
    // stay cut, each set of cells once, in the order of the drawings' first
    // pixels; at most MAX_NAMED_CUTS of them.
    const QList<QList<int>>& left_cut() const { return left_cut_; }

    // Whether drawings stay cut across other cells than left_cut() names.
    bool left_cut_elsewhere() const { return left_cut_elsewhere_; }

    // The part of the sheet cell `index` (from 0) is made from: its cell,
    // widened by as much on opposite sides, so that its middle stays the
    // cell's, to hold the drawings moved into it. It may reach beyond the
    // sheet.
    QRect reach(int index) const { return reach_[size_t(index)]; }

    // Cell `index` cut from `keyed` (the sheet given above) into `out`, whose
    // pixels are reused when it has reach(index)'s size and shares them with
    // no other image: the cell's pixels as they lie, less those of drawings
    // moved into other cells, and around it the drawings moved into it; all
    // else transparent white. `out` is null when its pixels cannot be
    // allocated.
    void cut_into(const QImage& keyed, int index, QImage& out) const;

private:
    // Alpha of one object in one cell.
    struct Share {
        int object;
        int cell;
        qint64 alpha;
    };

    QRect cell_rect(int index) const;
    // The cell holding pixel column x of row y.
    int cell_at(int x, int y) const;
    // The alpha each object that crosses borders has in each of its cells,
    // sorted by object and cell.
    std::vector<Share> crossing_shares(const QImage& keyed, const std::vector<QRect>& bounds,
                                       const std::vector<int>& pixels) const;
    // Decides for each object that crosses borders whether it moves, and where.
    void place_crossing_objects(const std::vector<Share>& shares, const std::vector<QRect>& bounds,
                                const std::vector<int>& pixels);
    void name_left_cut(const std::vector<Share>& shares, size_t first, size_t end);
    void widen_reaches(const std::vector<QRect>& bounds);

    int rows_;
    int cols_;
    QSize cell_;
    ObjectRuns runs_;
    // Per object: the cell it moves into, or -1 to stay where the grid puts it.
    std::vector<int> owner_;
    std::vector<QRect> reach_;
    int moved_ = 0;
    int left_cut_count_ = 0;
    QList<QList<int>> left_cut_;
    bool left_cut_elsewhere_ = false;
};
