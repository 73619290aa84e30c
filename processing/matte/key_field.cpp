#include "key_field.h"

#include <algorithm>
#include <cmath>

namespace {

// Tiles are about an eighth of the cell a side: fine enough for vignettes,
// coarse enough that each holds plenty of background beside the art.
constexpr int TILES_ACROSS = 8;
constexpr int MIN_TILE = 16;
// A tile needs this share of background pixels to be measured.
constexpr int MIN_SHARE_PERCENT = 2;

// Pixel `i` lies between tile centres `first` and `first + 1` (clamped at the
// ends) with `weight` on the second.
void between(int i, int tile, int tiles, int& first, float& weight) {
    const float f = (float(i) + 0.5f) / float(tile) - 0.5f;
    if (f <= 0.0f || tiles == 1) {
        first = 0;
        weight = 0.0f;
        return;
    }
    if (f >= float(tiles - 1)) {
        first = tiles - 2;
        weight = 1.0f;
        return;
    }
    first = int(f);
    weight = f - float(first);
}

} // namespace

KeyField::KeyField(const QImage& rgba, const std::vector<uchar>& background, const KeyAxis& axis,
                   RgbTriple fallback) {
    const int w = rgba.width();
    const int h = rgba.height();
    tile_ = std::max(MIN_TILE, std::min(w, h) / TILES_ACROSS);
    tiles_x_ = (w + tile_ - 1) / tile_;
    tiles_y_ = (h + tile_ - 1) / tile_;
    tiles_.assign(size_t(tiles_x_) * tiles_y_, Tile());

    std::vector<double> sums(tiles_.size() * 3, 0.0);
    std::vector<qint64> counts(tiles_.size(), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* p = rgba.constScanLine(y);
        const uchar* mark = background.data() + size_t(y) * w;
        const size_t tile_row = size_t(y / tile_) * tiles_x_;
        for (int x = 0; x < w; ++x) {
            if (!mark[x] || p[4 * x + 3] == 0)
                continue;
            const size_t t = tile_row + x / tile_;
            sums[3 * t] += p[4 * x];
            sums[3 * t + 1] += p[4 * x + 1];
            sums[3 * t + 2] += p[4 * x + 2];
            ++counts[t];
        }
    }
    const float fallback_excess =
        axis.excess(float(fallback.r), float(fallback.g), float(fallback.b));
    for (size_t t = 0; t < tiles_.size(); ++t) {
        const qint64 area = qint64(tile_) * tile_;
        if (counts[t] == 0 || counts[t] * 100 < area * MIN_SHARE_PERCENT)
            continue;
        Tile& tile = tiles_[t];
        for (int i = 0; i < 3; ++i)
            tile.c[i] = float(sums[3 * t + i] / double(counts[t]));
        tile.c[3] = axis.excess(tile.c[0], tile.c[1], tile.c[2]);
        // A tile whose "background" holds far less key than the cell's is
        // art that reached the measurement, not background.
        tile.known = tile.c[3] > 0.5f * fallback_excess;
    }
    fill_unknown_tiles();
    for (Tile& tile : tiles_) {
        if (!tile.known) {
            tile.c[0] = float(fallback.r);
            tile.c[1] = float(fallback.g);
            tile.c[2] = float(fallback.b);
            tile.c[3] = fallback_excess;
        }
    }

    left_.resize(size_t(w));
    weight_.resize(size_t(w));
    for (int x = 0; x < w; ++x)
        between(x, tile_, tiles_x_, left_[size_t(x)], weight_[size_t(x)]);
}

void KeyField::fill_unknown_tiles() {
    // Each round gives every unknown tile the mean of its known neighbours,
    // so the field grows outwards from the measured tiles.
    bool any_known = false;
    for (const Tile& tile : tiles_)
        any_known = any_known || tile.known;
    if (!any_known)
        return;
    for (;;) {
        std::vector<Tile> next = tiles_;
        bool missing = false;
        for (int ty = 0; ty < tiles_y_; ++ty) {
            for (int tx = 0; tx < tiles_x_; ++tx) {
                Tile& out = next[size_t(ty) * tiles_x_ + tx];
                if (out.known)
                    continue;
                int n = 0;
                float sum[4] = {0, 0, 0, 0};
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = tx + dx, ny = ty + dy;
                        if (nx < 0 || ny < 0 || nx >= tiles_x_ || ny >= tiles_y_)
                            continue;
                        const Tile& t = tiles_[size_t(ny) * tiles_x_ + nx];
                        if (!t.known)
                            continue;
                        for (int i = 0; i < 4; ++i)
                            sum[i] += t.c[i];
                        ++n;
                    }
                }
                if (n == 0) {
                    missing = true;
                    continue;
                }
                for (int i = 0; i < 4; ++i)
                    out.c[i] = sum[i] / float(n);
                out.known = true;
            }
        }
        tiles_ = std::move(next);
        if (!missing)
            return;
    }
}

void KeyField::row(int y, std::vector<float>& out) const {
    int top = 0;
    float down = 0.0f;
    between(y, tile_, tiles_y_, top, down);
    const int bottom = std::min(top + 1, tiles_y_ - 1);
    // The row's value at every tile column first, then along the row.
    std::vector<float> across(size_t(tiles_x_) * 4);
    for (int tx = 0; tx < tiles_x_; ++tx) {
        const Tile& a = tiles_[size_t(top) * tiles_x_ + tx];
        const Tile& b = tiles_[size_t(bottom) * tiles_x_ + tx];
        for (int i = 0; i < 4; ++i)
            across[size_t(tx) * 4 + i] = a.c[i] + (b.c[i] - a.c[i]) * down;
    }
    const int w = int(left_.size());
    out.resize(size_t(w) * 4);
    for (int x = 0; x < w; ++x) {
        const int l = left_[size_t(x)];
        const int r = std::min(l + 1, tiles_x_ - 1);
        const float t = weight_[size_t(x)];
        for (int i = 0; i < 4; ++i) {
            const float a = across[size_t(l) * 4 + i];
            out[size_t(x) * 4 + i] = a + (across[size_t(r) * 4 + i] - a) * t;
        }
    }
}

void KeyField::at(int x, int y, float out[4]) const {
    int top = 0, left = 0;
    float down = 0.0f, right = 0.0f;
    between(y, tile_, tiles_y_, top, down);
    between(x, tile_, tiles_x_, left, right);
    const int bottom = std::min(top + 1, tiles_y_ - 1);
    const int next = std::min(left + 1, tiles_x_ - 1);
    const auto c = [&](int ty, int tx, int i) { return tiles_[size_t(ty) * tiles_x_ + tx].c[i]; };
    for (int i = 0; i < 4; ++i) {
        const float upper = c(top, left, i) + (c(top, next, i) - c(top, left, i)) * right;
        const float lower = c(bottom, left, i) + (c(bottom, next, i) - c(bottom, left, i)) * right;
        out[i] = upper + (lower - upper) * down;
    }
}
