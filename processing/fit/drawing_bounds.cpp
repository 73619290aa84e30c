#include "processing/fit/drawing_bounds.h"

#include <algorithm>
#include <vector>

// Why a size rule of its own rather than the clean-edges matte's specks: the
// matte judges only faint, partly transparent parts, because it decides what
// to erase, and it runs in one keying mode only. Here nothing is erased; the
// question is only where the drawing ends, after any keying, and the noise
// that misleads it is mostly fully opaque: single pixels or small clusters
// of a background that the exact key missed by a little, smaller than the
// parts a drawing means to show. The limit is the matte's for its specks, so
// that both modes take the same size of isolated bit for noise.

namespace {

// Tells the drawing's parts from specks, looking at a part only when a scan
// from one of the picture's sides reaches it, so that a picture whose
// drawing is found at once costs little more than the scan.
class SpeckFinder {
public:
    explicit SpeckFinder(const QImage& rgba)
        : img_(rgba), w_(rgba.width()), h_(rgba.height()), speck_(size_t(w_) * h_, false) {}

    bool visible(int x, int y) const { return img_.constScanLine(y)[size_t(x) * 4 + 3] != 0; }

    // Whether (x, y) is visible and in a part larger than a speck.
    bool in_drawing(int x, int y) {
        if (!visible(x, y) || speck_[index(x, y)])
            return false;
        if (!small_part(x, y))
            return true;
        for (const int i : part_)
            speck_[size_t(i)] = true;
        return false;
    }

private:
    int index(int x, int y) const { return y * w_ + x; }

    // Gathers the part of (x, y) into part_, stopping once it is larger than
    // a speck; true when the whole part was gathered.
    bool small_part(int x, int y) {
        part_.assign(1, index(x, y));
        for (size_t next = 0; next < part_.size(); ++next) {
            const int px = part_[next] % w_;
            const int py = part_[next] / w_;
            for (int ny = std::max(0, py - 1); ny <= std::min(h_ - 1, py + 1); ++ny) {
                for (int nx = std::max(0, px - 1); nx <= std::min(w_ - 1, px + 1); ++nx) {
                    const int i = index(nx, ny);
                    if (!visible(nx, ny) || std::find(part_.begin(), part_.end(), i) != part_.end())
                        continue;
                    if (int(part_.size()) == SPECK_PIXELS)
                        return false;
                    part_.push_back(i);
                }
            }
        }
        return true;
    }

    const QImage& img_;
    const int w_;
    const int h_;
    // Pixels found to be in specks, so that each speck is gathered once.
    std::vector<bool> speck_;
    std::vector<int> part_;
};

// The first line (row or column) from `from` towards `to`, in steps of
// `step`, with a pixel of the drawing among its `length`; -1 when none has.
template <typename Pixels>
int first_line(int from, int to, int step, int length, Pixels in_drawing) {
    for (int line = from; line != to; line += step) {
        for (int along = 0; along < length; ++along) {
            if (in_drawing(line, along))
                return line;
        }
    }
    return -1;
}

} // namespace

QRect drawing_bounds(const QImage& rgba) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    const int w = rgba.width();
    const int h = rgba.height();
    if (w == 0 || h == 0)
        return {};
    SpeckFinder finder(rgba);
    const auto row_pixel = [&](int y, int x) { return finder.in_drawing(x, y); };
    const int top = first_line(0, h, 1, w, row_pixel);
    if (top < 0)
        return {};
    const int bottom = first_line(h - 1, top - 1, -1, w, row_pixel);
    // The drawing's columns lie between its top and bottom rows.
    const auto column_pixel = [&](int x, int along) { return finder.in_drawing(x, top + along); };
    const int rows = bottom - top + 1;
    const int left = first_line(0, w, 1, rows, column_pixel);
    const int right = first_line(w - 1, left - 1, -1, rows, column_pixel);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
