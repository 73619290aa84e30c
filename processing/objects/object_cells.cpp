/*
 * Decides once, on construction, which drawings leave their grid cell, then cuts cells on request.
 * The constructor labels the sheet's runs, measures each object, adds up its alpha per cell, picks
 * an owner cell for those that may move, and widens the owners' reaches. cut_into() only reads
 * these results, so cells can be cut in any order, but it copies pixels from the sheet passed to
 * it, which must be the one the runs were taken from.
 */
#include "processing/objects/object_cells.h"

#include "processing/base/specks.h"

#include <QColor>

#include <algorithm>
#include <cstring>

namespace {

// Room for this many runs per pixel at most: a sheet of drawings has far
// fewer (a run per drawing crossed per row, a few more for outlines and
// holes); past it, the sheet is noise and the runs would take more memory
// than the sheet.
constexpr qsizetype PIXELS_PER_RUN = 16;
constexpr qsizetype MIN_RUNS = 65536;

// The product is taken in qsizetype so that a large sheet does not overflow int. A 1024 x 1024
// sheet gives 1048576 / 16 = 65536, just the minimum; smaller sheets get the minimum too.
qsizetype max_runs(int width, int height) {
    return std::max(MIN_RUNS, qsizetype(width) * height / PIXELS_PER_RUN);
}

// Pixels [left, right] of an RGBA8888 row made transparent white.
void clear_pixels(uchar* line, int left, int right) {
    static constexpr uchar TRANSPARENT_WHITE[4] = {255, 255, 255, 0};
    for (int x = left; x <= right; ++x)
        std::memcpy(line + size_t(x) * 4, TRANSPARENT_WHITE, 4);
}

} // namespace

// owner_ is sized from runs_, so runs_ must stay declared before it. When labelling gave up there
// are no objects and every row is empty: the steps below then do nothing, and each reach stays its
// plain cell.
ObjectCells::ObjectCells(const QImage& keyed, Grid grid, QSize cell)
    : rows_(grid.rows), cols_(grid.cols), cell_(cell),
      runs_(keyed, grid.cols * cell.width(), grid.rows * cell.height(),
            max_runs(grid.cols * cell.width(), grid.rows * cell.height())),
      owner_(size_t(runs_.objects()), -1) {
    for (int i = 0; i < rows_ * cols_; ++i)
        reach_.push_back(cell_rect(i));

    // Bounds and size of each object.
    std::vector<QRect> bounds(size_t(runs_.objects()));
    std::vector<int> pixels(size_t(runs_.objects()), 0);
    for (int y = 0; y < runs_.height(); ++y) {
        for (const auto* run = runs_.row_begin(y); run != runs_.row_end(y); ++run) {
            // A default QRect is null, and uniting with a null rectangle yields the other one, so
            // an object's first run sets its bounds.
            bounds[size_t(run->object)] |= QRect(run->left, y, run->right - run->left + 1, 1);
            pixels[size_t(run->object)] += run->right - run->left + 1;
        }
    }
    place_crossing_objects(crossing_shares(keyed, bounds, pixels), bounds, pixels);
    widen_reaches(bounds);
}

QRect ObjectCells::cell_rect(int index) const {
    return QRect((index % cols_) * cell_.width(), (index / cols_) * cell_.height(), cell_.width(),
                 cell_.height());
}

// Holds only for pixels inside the grid: a column past the last would count as a cell of the next
// row. Runs are taken from the grid's area alone, which ensures this.
int ObjectCells::cell_at(int x, int y) const {
    return (y / cell_.height()) * cols_ + x / cell_.width();
}

std::vector<ObjectCells::Share> ObjectCells::crossing_shares(const QImage& keyed,
                                                             const std::vector<QRect>& bounds,
                                                             const std::vector<int>& pixels) const {
    // Flat and sorted rather than a map per object: a sheet of many small
    // drawings across the borders would otherwise take far more memory in
    // nodes than its runs do.
    std::vector<Share> shares;
    for (int y = 0; y < runs_.height(); ++y) {
        const uchar* line = keyed.constScanLine(y);
        for (const auto* run = runs_.row_begin(y); run != runs_.row_end(y); ++run) {
            const QRect& bound = bounds[size_t(run->object)];
            // If the top left and bottom right corners of the bounds share a cell, the whole
            // object lies in it. Specks get no share, and so never an owner.
            if (pixels[size_t(run->object)] <= SPECK_PIXELS ||
                cell_at(bound.left(), bound.top()) == cell_at(bound.right(), bound.bottom()))
                continue;
            for (int x = run->left; x <= run->right;) {
                const int cell = cell_at(x, y);
                // Splits the run at cell borders: with cells 100 wide, a run from 90 to 139 gives
                // 90 to 99, then 100 to 139.
                const int end = std::min(run->right, (x / cell_.width() + 1) * cell_.width() - 1);
                qint64 sum = 0;
                for (; x <= end; ++x)
                    sum += line[size_t(x) * 4 + 3];
                // Merging with the last share keeps the list short while an object's pieces follow
                // one another; the rest is merged after sorting.
                if (!shares.empty() && shares.back().object == run->object &&
                    shares.back().cell == cell)
                    shares.back().alpha += sum;
                else
                    shares.push_back(Share{run->object, cell, sum});
            }
        }
    }
    std::sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) {
        return a.object != b.object ? a.object < b.object : a.cell < b.cell;
    });
    // One share per object and cell.
    size_t kept = 0;
    // Compacts in place: kept never passes i, so no share is overwritten before it is read.
    for (size_t i = 0; i < shares.size(); ++i) {
        if (kept > 0 && shares[kept - 1].object == shares[i].object &&
            shares[kept - 1].cell == shares[i].cell)
            shares[kept - 1].alpha += shares[i].alpha;
        else
            shares[kept++] = shares[i];
    }
    shares.resize(kept);
    return shares;
}

void ObjectCells::place_crossing_objects(const std::vector<Share>& shares,
                                         const std::vector<QRect>& bounds,
                                         const std::vector<int>& pixels) {
    const int reach_x = int(cell_.width() * OBJECT_REACH);
    const int reach_y = int(cell_.height() * OBJECT_REACH);
    // Each turn takes one object's shares, first up to end, which relies on the sort by object.
    for (size_t first = 0; first < shares.size();) {
        const int object = shares[first].object;
        size_t end = first;
        qint64 total = 0;
        size_t most = first;
        for (; end < shares.size() && shares[end].object == object; ++end) {
            total += shares[end].alpha;
            if (shares[end].alpha > shares[most].alpha)
                most = end;
        }
        const QRect room =
            cell_rect(shares[most].cell).adjusted(-reach_x, -reach_y, reach_x, reach_y);
        // Exactly half is not enough: 60 x 20 opaque pixels split evenly over a border give 153000
        // each of 306000, and stay cut. The bounds must fit too: in a cell from 0 to 99 the room
        // ends at 124, so a drawing reaching 139 stays cut however much of it the cell holds.
        if (shares[most].alpha * 2 > total && room.contains(bounds[size_t(object)])) {
            owner_[size_t(object)] = shares[most].cell;
            ++moved_;
        } else if (pixels[size_t(object)] > SPECK_PIXELS) {
            name_left_cut(shares, first, end);
        }
        first = end;
    }
}

// The shares arrive sorted by cell, so drawings over the same cells give equal lists. Repeats are
// looked for before the limit is tested, so that one already named does not set
// left_cut_elsewhere_.
void ObjectCells::name_left_cut(const std::vector<Share>& shares, size_t first, size_t end) {
    ++left_cut_count_;
    QList<int> cells;
    for (size_t i = first; i < end; ++i)
        cells.append(shares[i].cell + 1);
    if (left_cut_.contains(cells))
        return;
    if (left_cut_.size() < MAX_NAMED_CUTS)
        left_cut_.append(cells);
    else
        left_cut_elsewhere_ = true;
}

void ObjectCells::widen_reaches(const std::vector<QRect>& bounds) {
    for (size_t object = 0; object < owner_.size(); ++object) {
        const int owner = owner_[object];
        if (owner < 0)
            continue;
        const QRect cell = cell_rect(owner);
        const QRect& bound = bounds[object];
        const QRect& reach = reach_[size_t(owner)];
        // The largest of the widening so far and the overhang on either side, used on both sides.
        // A drawing ending at 107 in a cell from 0 to 99 gives 8, so the reach runs from -8 to
        // 107. The first term starts at 0, so a reach never shrinks.
        const int dx = std::max(
            {cell.left() - reach.left(), cell.left() - bound.left(), bound.right() - cell.right()});
        const int dy = std::max(
            {cell.top() - reach.top(), cell.top() - bound.top(), bound.bottom() - cell.bottom()});
        reach_[size_t(owner)] = cell.adjusted(-dx, -dy, dx, dy);
    }
}

void ObjectCells::cut_into(const QImage& keyed, int index, QImage& out) const {
    const QRect reach = reach_[size_t(index)];
    const QRect cell = cell_rect(index);
    // A shared image would be copied in full by the first scanLine(), only to be overwritten, so a
    // new one is made instead.
    if (out.size() != reach.size() || out.format() != QImage::Format_RGBA8888 || !out.isDetached())
        out = QImage(reach.size(), QImage::Format_RGBA8888);
    if (out.isNull())
        return;
    // Without a margin the copy below covers every pixel; with one, a reused image would keep old
    // pixels there.
    if (reach != cell)
        out.fill(QColor(255, 255, 255, 0));
    // The cell as it lies, so that a cell nothing moves into or out of is
    // the grid's, byte for byte.
    const QPoint at = cell.topLeft() - reach.topLeft();
    for (int y = 0; y < cell.height(); ++y)
        std::memcpy(out.scanLine(at.y() + y) + size_t(at.x()) * 4,
                    keyed.constScanLine(cell.top() + y) + size_t(cell.left()) * 4,
                    size_t(cell.width()) * 4);
    // Then the drawings moved in, and those moved out taken away.
    for (int y = std::max(reach.top(), 0); y <= std::min(reach.bottom(), runs_.height() - 1); ++y) {
        uchar* line = out.scanLine(y - reach.top());
        // Only the cell's own rows were copied from the sheet, so only there is anything to take
        // away. Objects without an owner match neither branch: they stay as copied in the cell and
        // are not drawn in the margin.
        const bool in_cell_rows = y >= cell.top() && y <= cell.bottom();
        for (const auto* run = runs_.row_begin(y); run != runs_.row_end(y); ++run) {
            const int owner = owner_[size_t(run->object)];
            if (owner == index) {
                const int left = std::max(run->left, reach.left());
                const int right = std::min(run->right, reach.right());
                if (left <= right)
                    std::memcpy(line + size_t(left - reach.left()) * 4,
                                keyed.constScanLine(y) + size_t(left) * 4,
                                size_t(right - left + 1) * 4);
            } else if (owner >= 0 && in_cell_rows) {
                // A run may extend past the row of `out`; limiting it to the cell keeps the writes
                // inside.
                const int left = std::max(run->left, cell.left());
                const int right = std::min(run->right, cell.right());
                if (left <= right)
                    clear_pixels(line, left - reach.left(), right - reach.left());
            }
        }
    }
}
