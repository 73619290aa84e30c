#include "lanczos_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double LOBES = 3.0;

double lanczos(double x) {
    x = std::abs(x);
    if (x >= LOBES)
        return 0.0;
    if (x < 1e-12)
        return 1.0;
    const double px = std::numbers::pi * x;
    return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

// The weights of one pass, computed once: output pixel i reads `count[i]`
// source pixels from `first[i]` on, with weights at `weights[i * stride]`.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    int stride = 0;
};

Taps make_taps(int in_size, int out_size) {
    const double scale = double(in_size) / out_size;
    const double widen = std::max(scale, 1.0);
    const double support = LOBES * widen;
    Taps taps;
    taps.stride = int(std::ceil(support)) * 2 + 2;
    taps.first.resize(out_size);
    taps.count.resize(out_size);
    taps.weights.assign(size_t(out_size) * taps.stride, 0.0f);

    std::vector<double> w(taps.stride);
    for (int i = 0; i < out_size; ++i) {
        const double centre = (i + 0.5) * scale;
        const int lo = std::max(0, int(std::floor(centre - support)));
        const int hi = std::min(in_size, int(std::ceil(centre + support)));
        double sum = 0.0;
        int n = 0;
        for (int j = lo; j < hi; ++j, ++n) {
            w[n] = lanczos((j + 0.5 - centre) / widen);
            sum += w[n];
        }
        // Normalised over the window clipped to the image, so that a flat
        // area stays exactly flat up to its border.
        int skip = 0;
        while (skip < n && w[skip] == 0.0)
            ++skip;
        while (n > skip && w[n - 1] == 0.0)
            --n;
        taps.first[i] = lo + skip;
        taps.count[i] = n - skip;
        float* dst = &taps.weights[size_t(i) * taps.stride];
        for (int k = skip; k < n; ++k)
            dst[k - skip] = float(w[k] / sum);
    }
    return taps;
}

// One row of straight RGBA8888 as premultiplied floats (colour scaled by a/255).
void premultiply_row(const uchar* src, int width, float* dst) {
    constexpr float INV255 = 1.0f / 255.0f;
    for (int x = 0; x < width; ++x) {
        const float a = src[3];
        const float f = a * INV255;
        dst[0] = src[0] * f;
        dst[1] = src[1] * f;
        dst[2] = src[2] * f;
        dst[3] = a;
        src += 4;
        dst += 4;
    }
}

uchar to_byte(float v) {
    return uchar(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Premultiplied float pixels back to straight RGBA8888.
void unpremultiply_row(const float* src, int width, uchar* dst) {
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        const uchar a = to_byte(src[3]);
        if (a == 0) {
            dst[0] = dst[1] = dst[2] = 255;
            dst[3] = 0;
            continue;
        }
        const float f = 255.0f / src[3];
        dst[0] = to_byte(src[0] * f);
        dst[1] = to_byte(src[1] * f);
        dst[2] = to_byte(src[2] * f);
        dst[3] = a;
    }
}

// Filters one row of premultiplied pixels horizontally.
void filter_row(const float* src, const Taps& taps, int out_w, float* dst) {
    for (int x = 0; x < out_w; ++x, dst += 4) {
        const float* w = &taps.weights[size_t(x) * taps.stride];
        const float* p = src + size_t(taps.first[x]) * 4;
        float acc[4] = {0, 0, 0, 0};
        for (int k = 0, n = taps.count[x]; k < n; ++k, p += 4) {
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * p[c];
        }
        for (int c = 0; c < 4; ++c)
            dst[c] = acc[c];
    }
}

// Adds weight * src to acc over a whole row of floats.
void accumulate(float* acc, const float* src, float weight, size_t n) {
    for (size_t i = 0; i < n; ++i)
        acc[i] += weight * src[i];
}

} // namespace

QImage lanczos_downscale(const QImage& rgba, int out_w, int out_h) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    const int in_w = rgba.width();
    const int in_h = rgba.height();

    // Horizontal pass into a float buffer of out_w x in_h premultiplied pixels;
    // a width that does not change is copied through unfiltered.
    const size_t row_floats = size_t(out_w) * 4;
    std::vector<float> across(row_floats * in_h);
    {
        std::vector<float> line(size_t(in_w) * 4);
        const bool same_width = in_w == out_w;
        const Taps taps = same_width ? Taps{} : make_taps(in_w, out_w);
        for (int y = 0; y < in_h; ++y) {
            float* dst = &across[row_floats * y];
            if (same_width) {
                premultiply_row(rgba.constScanLine(y), in_w, dst);
            } else {
                premultiply_row(rgba.constScanLine(y), in_w, line.data());
                filter_row(line.data(), taps, out_w, dst);
            }
        }
    }

    QImage out(out_w, out_h, QImage::Format_RGBA8888);
    if (out.isNull())
        return out;
    const bool same_height = in_h == out_h;
    const Taps taps = same_height ? Taps{} : make_taps(in_h, out_h);
    std::vector<float> acc(row_floats);
    for (int y = 0; y < out_h; ++y) {
        const float* row = acc.data();
        if (same_height) {
            row = &across[row_floats * y];
        } else {
            std::fill(acc.begin(), acc.end(), 0.0f);
            const float* w = &taps.weights[size_t(y) * taps.stride];
            for (int k = 0; k < taps.count[y]; ++k) {
                accumulate(acc.data(), &across[row_floats * (taps.first[y] + k)], w[k],
                           row_floats);
            }
        }
        unpremultiply_row(row, out_w, out.scanLine(y));
    }
    return out;
}
