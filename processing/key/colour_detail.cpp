#include "processing/key/colour_detail.h"

#include "processing/key/colour_axes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// How a decoder spreads a colour sample kept for two by two pixels: over its
// pair, then in a linear ramp towards the next sample. Averaged over where in
// its pair a pixel sits (which a cell cut from a sheet does not know), that is
// the binomial 1 4 6 4 1 along each axis.
constexpr std::array<float, 5> BLUR = {1 / 16.0f, 4 / 16.0f, 6 / 16.0f, 4 / 16.0f, 1 / 16.0f};
// The slope of colour against brightness, and the share of colour it
// explains, are measured in each window of 5 x 5 pixels; a pixel takes the
// mean over the windows it lies in, so that two neighbouring edges blend
// rather than jump.
constexpr std::array<float, 5> WINDOW = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
// Brightness varying by no more than a file's own error (a few levels at the
// qualities pictures are saved in) tells no slope: its variance, in levels
// squared, is weighed against this much.
constexpr float SLOPE_FLOOR = 16.0f;
// Colour that does not vary (in levels squared) has nothing to explain.
constexpr float SPREAD_FLOOR = 1.0f;
// A pixel depends on the pixels this far from it: the blur, then two windows.
constexpr int HALO = int(BLUR.size() / 2 + WINDOW.size() / 2 * 2);
// The picture is worked on in tiles, so that a huge one needs little memory
// (two strips of rows) and tiles without a wanted pixel cost nothing.
constexpr int TILE = 64;

// One plane of floats of a tile and its halo, rows back to back.
using Plane = std::vector<float>;

// `in` filtered with `taps` (centred) along rows, then along columns, into
// `out`; samples beyond the tile repeat its edge. At the picture's edges that
// is what is wanted; elsewhere it is the halo, which is not used. Equal taps
// are summed and scaled once.
template <size_t N>
void smooth(const Plane& in, Plane& out, Plane& tmp, int w, int h,
            const std::array<float, N>& taps) {
    constexpr int reach = int(N / 2);
    const bool equal = std::all_of(taps.begin(), taps.end(), [&](float t) { return t == taps[0]; });
    const auto weighed = [&](const auto& sample) {
        float sum = 0.0f;
        if (equal) {
            for (int k = 0; k < int(N); ++k)
                sum += sample(k);
            return sum * taps[0];
        }
        for (int k = 0; k < int(N); ++k)
            sum += taps[size_t(k)] * sample(k);
        return sum;
    };
    for (int y = 0; y < h; ++y) {
        const float* row = in.data() + size_t(y) * size_t(w);
        float* to = tmp.data() + size_t(y) * size_t(w);
        int x = 0;
        const auto clamped = [&](int k) { return row[std::clamp(x + k - reach, 0, w - 1)]; };
        const auto inside = [&](int k) { return row[x + k - reach]; };
        for (; x < std::min(reach, w); ++x)
            to[x] = weighed(clamped);
        // Away from the tile's sides, without clamping, which lets the
        // compiler work on several samples at once.
        for (; x < w - reach; ++x)
            to[x] = weighed(inside);
        for (; x < w; ++x)
            to[x] = weighed(clamped);
    }
    std::array<const float*, N> rows;
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < int(N); ++k)
            rows[size_t(k)] = tmp.data() + size_t(std::clamp(y + k - reach, 0, h - 1)) * size_t(w);
        float* to = out.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            to[x] = weighed([&](int k) { return rows[size_t(k)][x]; });
    }
}

const Plane& times(const Plane& a, const Plane& b, Plane& out) {
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = a[i] * b[i];
    return out;
}

uchar to_level(float v) {
    return uchar(std::clamp(int(v + 0.5f), 0, 255));
}

class Restorer {
public:
    Restorer(QImage& rgba, const std::vector<uchar>& wanted, std::vector<uchar>* share)
        : image_(rgba), wanted_(wanted), share_out_(share) {
        if (share_out_)
            share_out_->assign(size_t(rgba.width()) * size_t(rgba.height()), 0);
    }

    // A strip of tiles reads the rows about it as decoded, so its restored
    // rows are written back only once the next strip has read them.
    void run() {
        const int width = image_.width(), height = image_.height();
        std::array<std::vector<uchar>, 2> strips;
        for (auto& strip : strips)
            strip.resize(size_t(TILE) * size_t(width) * 4);
        for (int top = 0, k = 0; top < height; top += TILE, ++k) {
            const int rows = std::min(TILE, height - top);
            std::vector<uchar>& strip = strips[size_t(k % 2)];
            for (int y = 0; y < rows; ++y)
                std::memcpy(strip.data() + size_t(y) * size_t(width) * 4,
                            image_.constScanLine(top + y), size_t(width) * 4);
            for (int left = 0; left < width; left += TILE) {
                const QRect tile(left, top, std::min(TILE, width - left), rows);
                if (any_wanted(tile))
                    restore(tile, strip.data());
            }
            if (k > 0)
                write_back(strips[size_t((k - 1) % 2)], top - TILE, TILE);
            if (top + rows == height)
                write_back(strip, top, rows);
        }
    }

private:
    void write_back(const std::vector<uchar>& strip, int top, int rows) {
        const size_t row_bytes = size_t(image_.width()) * 4;
        for (int y = 0; y < rows; ++y)
            std::memcpy(image_.scanLine(top + y), strip.data() + size_t(y) * row_bytes, row_bytes);
    }

    bool any_wanted(const QRect& tile) const {
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            const uchar* row = wanted_.data() + size_t(y) * size_t(image_.width());
            if (std::any_of(row + tile.left(), row + tile.right() + 1, [](uchar w) { return w; }))
                return true;
        }
        return false;
    }

    // Restores the wanted pixels of `tile` into `strip`, a copy of the rows
    // of the tile's strip.
    void restore(const QRect& tile, uchar* strip) {
        const QRect block = tile.adjusted(-HALO, -HALO, HALO, HALO).intersected(image_.rect());
        const int w = block.width(), h = block.height();
        read(block);
        smooth(y_, blurred_, tmp_, w, h, BLUR);
        smooth(blurred_, mean_y_, tmp_, w, h, WINDOW);
        smooth(times(blurred_, blurred_, product_), mean_yy_, tmp_, w, h, WINDOW);
        std::fill(explained_.begin(), explained_.end(), 0.0f);
        std::fill(spread_.begin(), spread_.end(), 0.0f);
        slope(cb_, slope_cb_, w, h);
        slope(cr_, slope_cr_, w, h);
        for (size_t i = 0; i < explained_.size(); ++i)
            product_[i] = explained_[i] / (spread_[i] + SPREAD_FLOOR);
        smooth(product_, share_, tmp_, w, h, WINDOW);
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            uchar* row = strip + size_t(y - tile.top()) * size_t(image_.width()) * 4;
            for (int x = tile.left(); x <= tile.right(); ++x) {
                const int index = y * image_.width() + x;
                if (!wanted_[size_t(index)])
                    continue;
                const size_t i = size_t(y - block.top()) * size_t(w) + size_t(x - block.left());
                const float share = std::clamp(share_[i], 0.0f, 1.0f);
                const float detail = share * (y_[i] - blurred_[i]);
                float rgb[3];
                colour_from_axes(y_[i], cb_[i] + slope_cb_[i] * detail,
                                 cr_[i] + slope_cr_[i] * detail, rgb);
                uchar* p = row + size_t(x) * 4;
                for (int c = 0; c < 3; ++c)
                    p[c] = to_level(rgb[c]);
                if (share_out_)
                    (*share_out_)[size_t(index)] = to_level(255.0f * share);
            }
        }
    }

    // The block's brightness and colour axes.
    void read(const QRect& block) {
        const size_t n = size_t(block.width()) * size_t(block.height());
        for (Plane* plane : {&y_, &cb_, &cr_, &blurred_, &tmp_, &product_, &mean_y_, &mean_yy_,
                             &mean_c_, &mean_yc_, &mean_cc_, &raw_slope_, &slope_cb_, &slope_cr_,
                             &explained_, &spread_, &share_})
            plane->resize(n);
        size_t i = 0;
        for (int y = block.top(); y <= block.bottom(); ++y) {
            const uchar* p = image_.constScanLine(y) + size_t(block.left()) * 4;
            for (int x = 0; x < block.width(); ++x, ++i, p += 4) {
                const float c[3] = {float(p[0]), float(p[1]), float(p[2])};
                y_[i] = luma(c);
                cb_[i] = chroma_blue(c);
                cr_[i] = chroma_red(c);
            }
        }
    }

    // The slope of colour axis `axis` against the blurred brightness in each
    // window, averaged over the windows about each pixel, into `out`; the
    // axis's variance in each window, and the part of it the slope explains,
    // added to spread_ and explained_.
    void slope(const Plane& axis, Plane& out, int w, int h) {
        smooth(axis, mean_c_, tmp_, w, h, WINDOW);
        smooth(times(blurred_, axis, product_), mean_yc_, tmp_, w, h, WINDOW);
        smooth(times(axis, axis, product_), mean_cc_, tmp_, w, h, WINDOW);
        for (size_t i = 0; i < raw_slope_.size(); ++i) {
            const float variance = std::max(0.0f, mean_yy_[i] - mean_y_[i] * mean_y_[i]);
            const float covariance = mean_yc_[i] - mean_y_[i] * mean_c_[i];
            raw_slope_[i] = covariance / (variance + SLOPE_FLOOR);
            explained_[i] += covariance * raw_slope_[i];
            spread_[i] += std::max(0.0f, mean_cc_[i] - mean_c_[i] * mean_c_[i]);
        }
        smooth(raw_slope_, out, tmp_, w, h, WINDOW);
    }

    QImage& image_;
    const std::vector<uchar>& wanted_;
    std::vector<uchar>* share_out_;
    Plane y_, cb_, cr_, blurred_, tmp_, product_, mean_y_, mean_yy_, mean_c_, mean_yc_, mean_cc_,
        raw_slope_, slope_cb_, slope_cr_, explained_, spread_, share_;
};

} // namespace

void restore_colour_detail(QImage& rgba, const std::vector<uchar>& wanted,
                           std::vector<uchar>* share) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    Q_ASSERT(wanted.size() == size_t(rgba.width()) * size_t(rgba.height()));
    if (rgba.isNull())
        return;
    Restorer(rgba, wanted, share).run();
}
