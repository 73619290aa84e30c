#include "processing/store/hole_rule.h"

#include "processing/base/processor_text.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Pixels below this alpha count as clear: keying leaves the key's place fully
// transparent, and resampling for main.png and tab.png leaves at most a faint
// trace in it.
constexpr int CLEAR_ALPHA = 16;
// A hole smaller than this share of the image (1 / HOLE_VISIBLE_PART) is a
// detail: the gap between two strokes, a speck keyed out of a drawing. A share
// keeps main.png and tab.png, the same drawing made smaller, in step with
// their sticker.
constexpr qint64 HOLE_VISIBLE_PART = 200;
// How many times the area of the drawing enclosing them its holes must have.
// A fill keyed away leaves an outline a few pixels wide round a hole many
// times its area; a ring whose hole is smaller than its band, or a line
// drawing whose strokes are as wide as the spaces between them, stays below.
constexpr int HOLE_TO_DRAWING = 2;

constexpr int NONE = -1;

class Grid {
public:
    Grid(int width, int height) : width(width), height(height) {}

    // Calls `visit` for each neighbour of pixel `at` on the image: the four
    // side by side, and with `diagonal` the four corner to corner as well.
    template <typename Visit> void neighbours(int at, bool diagonal, Visit visit) const {
        const int x0 = at % width;
        const int y0 = at / width;
        for (int y = std::max(0, y0 - 1); y <= std::min(height - 1, y0 + 1); ++y) {
            for (int x = std::max(0, x0 - 1); x <= std::min(width - 1, x0 + 1); ++x) {
                if ((x != x0 || y != y0) && (diagonal || x == x0 || y == y0))
                    visit(y * width + x);
            }
        }
    }

    bool on_border(int at) const {
        const int x = at % width;
        const int y = at / width;
        return x == 0 || y == 0 || x == width - 1 || y == height - 1;
    }

    int size() const { return width * height; }

private:
    const int width;
    const int height;
};

// Labels the connected regions of the pixels for which `member` holds:
// `labels` gets each member's region (others NONE), the result is every
// region's size.
template <typename Member>
std::vector<qint64> label_regions(const Grid& grid, bool diagonal, Member member,
                                  std::vector<int>& labels) {
    labels.assign(size_t(grid.size()), NONE);
    std::vector<qint64> sizes;
    std::vector<int> stack;
    for (int start = 0; start < grid.size(); ++start) {
        if (labels[size_t(start)] != NONE || !member(start))
            continue;
        const int region = int(sizes.size());
        labels[size_t(start)] = region;
        stack.push_back(start);
        qint64 size = 0;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            grid.neighbours(at, diagonal, [&](int next) {
                if (labels[size_t(next)] == NONE && member(next)) {
                    labels[size_t(next)] = region;
                    stack.push_back(next);
                }
            });
        }
        sizes.push_back(size);
    }
    return sizes;
}

} // namespace

std::optional<Finding> hole_finding(const QImage& rgba) {
    const int w = rgba.width();
    const int h = rgba.height();
    // Pixels are numbered with an int; check_image_file gives this rule far
    // smaller pictures than that reaches.
    if (w <= 0 || h <= 0 || qint64(w) * h > std::numeric_limits<int>::max())
        return std::nullopt;
    const Grid grid(w, h);
    std::vector<uchar> clear(size_t(grid.size()));
    for (int y = 0; y < h; ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x)
            clear[size_t(y) * size_t(w) + size_t(x)] = row[x * 4 + 3] < CLEAR_ALPHA ? 1 : 0;
    }

    // The clear regions, joined only side by side: a step corner to corner
    // between two strokes is no way out of a drawing. Those that reach the
    // border are the open background; the others are holes.
    std::vector<int> clear_region;
    const std::vector<qint64> clear_sizes = label_regions(
        grid, false, [&clear](int at) { return clear[size_t(at)] != 0; }, clear_region);
    std::vector<uchar> open(clear_sizes.size(), 0);
    for (int at = 0; at < grid.size(); ++at) {
        if (clear_region[size_t(at)] != NONE && grid.on_border(at))
            open[size_t(clear_region[size_t(at)])] = 1;
    }
    const auto in_open = [&](int at) {
        const int region = clear_region[size_t(at)];
        return region != NONE && open[size_t(region)] != 0;
    };

    // Each drawing with all it encloses: what the open background leaves,
    // joined also corner to corner, as the other side of regions joined side
    // by side must be.
    std::vector<int> drawing;
    const std::vector<qint64> drawing_areas = label_regions(
        grid, true, [&](int at) { return !in_open(at); }, drawing);

    // The part of each drawing that encloses its holes: what is reached from
    // the open background (or the border, where the image cuts a drawing off)
    // without crossing clear pixels. What was drawn on a fill that was keyed
    // away floats in the hole, apart from it.
    std::vector<qint64> enclosing_areas(drawing_areas.size(), 0);
    std::vector<uchar> reached(size_t(grid.size()), 0);
    std::vector<int> stack;
    for (int at = 0; at < grid.size(); ++at) {
        if (clear[size_t(at)] != 0)
            continue;
        bool outer = grid.on_border(at);
        grid.neighbours(at, true, [&](int next) { outer = outer || in_open(next); });
        if (outer) {
            reached[size_t(at)] = 1;
            stack.push_back(at);
        }
    }
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        ++enclosing_areas[size_t(drawing[size_t(at)])];
        grid.neighbours(at, true, [&](int next) {
            if (reached[size_t(next)] == 0 && clear[size_t(next)] == 0) {
                reached[size_t(next)] = 1;
                stack.push_back(next);
            }
        });
    }

    const qint64 visible_hole = std::max<qint64>(1, qint64(grid.size()) / HOLE_VISIBLE_PART);
    std::vector<qint64> hole_areas(drawing_areas.size(), 0);
    std::vector<uchar> counted(clear_sizes.size(), 0);
    for (int at = 0; at < grid.size(); ++at) {
        const int region = clear_region[size_t(at)];
        if (region == NONE || open[size_t(region)] != 0 || counted[size_t(region)] != 0)
            continue;
        counted[size_t(region)] = 1;
        if (clear_sizes[size_t(region)] >= visible_hole)
            hole_areas[size_t(drawing[size_t(at)])] += clear_sizes[size_t(region)];
    }

    // The drawing whose holes outweigh what encloses them the most.
    qint64 hole = 0;
    qint64 enclosing = 1;
    for (size_t d = 0; d < drawing_areas.size(); ++d) {
        const qint64 around = std::max<qint64>(1, enclosing_areas[d]);
        if (hole_areas[d] > HOLE_TO_DRAWING * around && hole_areas[d] * enclosing > hole * around) {
            hole = hole_areas[d];
            enclosing = around;
        }
    }
    if (hole == 0)
        return std::nullopt;
    return Finding{
        Severity::Warning,
        //: %1 is how many times the hole's area is the drawing's round it ("2.5")
        ProcessorText::tr("the inside of the drawing is transparent (a hole %1 times the "
                          "area of the drawing round it); its fill may have been taken "
                          "for the key colour")
            .arg(double(hole) / double(enclosing), 0, 'f', 1)};
}
