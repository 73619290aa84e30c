#include "lanczos_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RESAMPLER_SSE2 1
#endif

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
// `quads` holds each weight four times over, ready to multiply a whole RGBA
// pixel, for the horizontal pass.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    std::vector<float> quads;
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
    taps.quads.resize(taps.weights.size() * 4);
    for (size_t i = 0; i < taps.weights.size(); ++i)
        std::fill_n(&taps.quads[i * 4], 4, taps.weights[i]);
    return taps;
}

// One row of straight RGBA8888 as premultiplied floats (colour scaled by a/255).
void premultiply_row(const uchar* src, int width, float* dst) {
#ifdef RESAMPLER_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128 inv255 = _mm_set1_ps(1.0f / 255.0f);
    const __m128 colour_lanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 alpha_one = _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        int word;
        std::memcpy(&word, src, 4);
        const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
        const __m128 v = _mm_cvtepi32_ps(_mm_unpacklo_epi16(bytes, zero));
        const __m128 a = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 factor = _mm_or_ps(_mm_and_ps(_mm_mul_ps(a, inv255), colour_lanes), alpha_one);
        _mm_storeu_ps(dst, _mm_mul_ps(v, factor));
    }
#else
    constexpr float INV255 = 1.0f / 255.0f;
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        const float a = src[3];
        const float f = a * INV255;
        dst[0] = src[0] * f;
        dst[1] = src[1] * f;
        dst[2] = src[2] * f;
        dst[3] = a;
    }
#endif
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
        const float* p = src + size_t(taps.first[x]) * 4;
        const int n = taps.count[x];
#ifdef RESAMPLER_SSE2
        // Two accumulators halve the chain of dependent additions.
        const float* w = &taps.quads[size_t(x) * taps.stride * 4];
        __m128 even = _mm_setzero_ps();
        __m128 odd = _mm_setzero_ps();
        int k = 0;
        for (; k + 1 < n; k += 2, p += 8, w += 8) {
            even = _mm_add_ps(even, _mm_mul_ps(_mm_loadu_ps(w), _mm_loadu_ps(p)));
            odd = _mm_add_ps(odd, _mm_mul_ps(_mm_loadu_ps(w + 4), _mm_loadu_ps(p + 4)));
        }
        if (k < n)
            even = _mm_add_ps(even, _mm_mul_ps(_mm_loadu_ps(w), _mm_loadu_ps(p)));
        _mm_storeu_ps(dst, _mm_add_ps(even, odd));
#else
        const float* w = &taps.weights[size_t(x) * taps.stride];
        float acc[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k, p += 4) {
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * p[c];
        }
        for (int c = 0; c < 4; ++c)
            dst[c] = acc[c];
#endif
    }
}

// Adds weight * src to acc over a whole row of floats.
void accumulate(float* acc, const float* src, float weight, size_t n) {
    for (size_t i = 0; i < n; ++i)
        acc[i] += weight * src[i];
}

} // namespace

namespace {

// Yields the source rows filtered horizontally, each computed once, into a
// ring that holds just the rows one vertical window spans, so the working set
// stays in cache however tall the picture is.
class HorizontalRows {
public:
    HorizontalRows(const QImage& rgba, int out_w, int ring_rows)
        : image_(rgba), out_w_(out_w), same_width_(rgba.width() == out_w),
          taps_(same_width_ ? Taps{} : make_taps(rgba.width(), out_w)),
          line_(same_width_ ? 0 : size_t(rgba.width()) * 4), ring_(size_t(out_w) * 4 * ring_rows),
          ring_rows_(ring_rows) {}

    // Row y, filtered; rows must be asked for in a sliding window that moves
    // forward and is never wider than the ring.
    const float* row(int y) {
        while (next_ <= y)
            filter(next_++);
        return slot(y);
    }

private:
    float* slot(int y) { return &ring_[size_t(y % ring_rows_) * out_w_ * 4]; }

    void filter(int y) {
        if (same_width_) {
            premultiply_row(image_.constScanLine(y), out_w_, slot(y));
        } else {
            premultiply_row(image_.constScanLine(y), image_.width(), line_.data());
            filter_row(line_.data(), taps_, out_w_, slot(y));
        }
    }

    const QImage& image_;
    const int out_w_;
    const bool same_width_;
    const Taps taps_;
    std::vector<float> line_;
    std::vector<float> ring_;
    const int ring_rows_;
    int next_ = 0;
};

} // namespace

QImage lanczos_downscale(const QImage& rgba, int out_w, int out_h) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    const int in_h = rgba.height();
    QImage out(out_w, out_h, QImage::Format_RGBA8888);
    if (out.isNull())
        return out;

    const bool same_height = in_h == out_h;
    const Taps taps = same_height ? Taps{} : make_taps(in_h, out_h);
    HorizontalRows rows(rgba, out_w, same_height ? 1 : taps.stride);
    const size_t row_floats = size_t(out_w) * 4;
    std::vector<float> acc(row_floats);
    for (int y = 0; y < out_h; ++y) {
        if (same_height) {
            unpremultiply_row(rows.row(y), out_w, out.scanLine(y));
            continue;
        }
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = &taps.weights[size_t(y) * taps.stride];
        for (int k = 0; k < taps.count[y]; ++k)
            accumulate(acc.data(), rows.row(taps.first[y] + k), w[k], row_floats);
        unpremultiply_row(acc.data(), out_w, out.scanLine(y));
    }
    return out;
}
