#include "processing/fit/lanczos_resampler.h"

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

// Past this many weights (16 MB) a pass's table is not kept: each output
// pixel's weights are worked out when it is filtered instead. The table grows
// with the long side, to gigabytes for a strip millions of pixels long; every
// sheet the reader accepts (at most 1000 times as long as high) stays below.
constexpr size_t MAX_TABLE_WEIGHTS = size_t(1) << 22;
// Up to this many the table also holds each weight four times over, which
// the horizontal pass multiplies a whole pixel by in one load.
constexpr size_t MAX_QUAD_WEIGHTS = size_t(1) << 19;

// The kernel sampled finely, for the weights worked out per pixel: a table
// lookup with linear interpolation is far cheaper than two sines, and is
// within 1e-7 of them.
constexpr int KERNEL_STEPS = 4096; // samples per unit
const std::vector<double>& kernel_samples() {
    static const std::vector<double> samples = [] {
        std::vector<double> s(size_t(LOBES * KERNEL_STEPS) + 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = lanczos(double(i) / KERNEL_STEPS);
        return s;
    }();
    return samples;
}

double sampled_lanczos(const std::vector<double>& samples, double x) {
    const double at = std::abs(x) * KERNEL_STEPS;
    const size_t i = size_t(at);
    if (i + 1 >= samples.size())
        return 0.0;
    const double f = at - double(i);
    return samples[i] + (samples[i + 1] - samples[i]) * f;
}

// The weights of one pass: output pixel i reads `count` source pixels from
// `first` on. They are kept in a table, or worked out pixel by pixel when the
// table would be too large. `quads` holds each weight four times over, ready
// to multiply a whole RGBA pixel, for the horizontal pass.
class Taps {
public:
    Taps() = default;
    // Shrinking widens the kernel by the reduction factor (a low-pass filter
    // at the new pixel size); enlarging keeps it at one source pixel a lobe,
    // since widening it there would only blur: the two paths differ in
    // widen_ alone, so the shrinking one is exactly as it always was.
    Taps(int in_size, int out_size, bool quads)
        : in_size_(in_size), scale_(double(in_size) / out_size), widen_(std::max(scale_, 1.0)),
          support_(LOBES * widen_), stride_(int(std::ceil(support_)) * 2 + 2),
          tabulated_(size_t(out_size) * stride_ <= MAX_TABLE_WEIGHTS),
          with_quads_(quads && (!tabulated_ || size_t(out_size) * stride_ <= MAX_QUAD_WEIGHTS)),
          w_(stride_) {
        if (!tabulated_) {
            weights_.resize(stride_);
            if (quads)
                quads_.resize(size_t(stride_) * 4);
            return;
        }
        first_.resize(out_size);
        count_.resize(out_size);
        weights_.assign(size_t(out_size) * stride_, 0.0f);
        for (int i = 0; i < out_size; ++i)
            compute(i, &first_[i], &count_[i], &weights_[size_t(i) * stride_], false);
        if (with_quads_) {
            quads_.resize(weights_.size() * 4);
            for (size_t i = 0; i < weights_.size(); ++i)
                std::fill_n(&quads_[i * 4], 4, weights_[i]);
        }
    }

    // The most source pixels any output pixel reads.
    int stride() const { return stride_; }

    // Output pixel i's window and weights, valid until the next call.
    struct Window {
        int first;
        int count;
        const float* weights;
        const float* quads;
    };
    Window window(int i) {
        if (tabulated_) {
            const size_t at = size_t(i) * stride_;
            return {first_[i], count_[i], &weights_[at], with_quads_ ? &quads_[at * 4] : nullptr};
        }
        Window w{};
        compute(i, &w.first, &w.count, weights_.data(), true);
        if (with_quads_) {
            for (int k = 0; k < w.count; ++k)
                std::fill_n(&quads_[size_t(k) * 4], 4, weights_[k]);
        }
        return {w.first, w.count, weights_.data(), with_quads_ ? quads_.data() : nullptr};
    }

private:
    void compute(int i, int* first, int* count, float* dst, bool sampled) {
        const double centre = (i + 0.5) * scale_;
        const int lo = std::max(0, int(std::floor(centre - support_)));
        const int hi = std::min(in_size_, int(std::ceil(centre + support_)));
        const std::vector<double>& samples = kernel_samples();
        double sum = 0.0;
        int n = 0;
        for (int j = lo; j < hi; ++j, ++n) {
            const double x = (j + 0.5 - centre) / widen_;
            w_[n] = sampled ? sampled_lanczos(samples, x) : lanczos(x);
            sum += w_[n];
        }
        // Normalised over the window clipped to the image, so that a flat
        // area stays exactly flat up to its border.
        int skip = 0;
        while (skip < n && w_[skip] == 0.0)
            ++skip;
        while (n > skip && w_[n - 1] == 0.0)
            --n;
        *first = lo + skip;
        *count = n - skip;
        for (int k = skip; k < n; ++k)
            dst[k - skip] = float(w_[k] / sum);
    }

    int in_size_ = 0;
    double scale_ = 1.0, widen_ = 1.0, support_ = 0.0;
    int stride_ = 0;
    bool tabulated_ = true;
    bool with_quads_ = false;
    std::vector<double> w_;
    std::vector<int> first_, count_;
    std::vector<float> weights_, quads_;
};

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

// One output pixel of the horizontal pass: the window's premultiplied source
// pixels, from `p` on, weighted.
void filter_pixel(const float* p, const Taps::Window& window, float* dst) {
    const int n = window.count;
#ifdef RESAMPLER_SSE2
    // Two accumulators halve the chain of dependent additions.
    __m128 even = _mm_setzero_ps();
    __m128 odd = _mm_setzero_ps();
    int k = 0;
    if (const float* w = window.quads) {
        for (; k + 1 < n; k += 2, p += 8, w += 8) {
            even = _mm_add_ps(even, _mm_mul_ps(_mm_loadu_ps(w), _mm_loadu_ps(p)));
            odd = _mm_add_ps(odd, _mm_mul_ps(_mm_loadu_ps(w + 4), _mm_loadu_ps(p + 4)));
        }
        if (k < n)
            even = _mm_add_ps(even, _mm_mul_ps(_mm_loadu_ps(w), _mm_loadu_ps(p)));
    } else {
        const float* weights = window.weights;
        for (; k + 1 < n; k += 2, p += 8) {
            even = _mm_add_ps(even, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_loadu_ps(p)));
            odd = _mm_add_ps(odd, _mm_mul_ps(_mm_set1_ps(weights[k + 1]), _mm_loadu_ps(p + 4)));
        }
        if (k < n)
            even = _mm_add_ps(even, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_loadu_ps(p)));
    }
    _mm_storeu_ps(dst, _mm_add_ps(even, odd));
#else
    const float* w = window.weights;
    float acc[4] = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k, p += 4) {
        for (int c = 0; c < 4; ++c)
            acc[c] += w[k] * p[c];
    }
    for (int c = 0; c < 4; ++c)
        dst[c] = acc[c];
#endif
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
          taps_(same_width_ ? Taps{} : Taps(rgba.width(), out_w, true)),
          line_pixels_(same_width_ ? 0 : line_pixels(rgba.width(), taps_.stride())),
          line_(size_t(line_pixels_) * 4), ring_(size_t(out_w) * 4 * ring_rows),
          ring_rows_(ring_rows) {}

    // Row y, filtered; rows must be asked for in a sliding window that moves
    // forward and is never wider than the ring.
    const float* row(int y) {
        while (next_ <= y)
            filter(next_++);
        return slot(y);
    }

private:
    // The premultiplied source is held for a stretch of the row at a time: the
    // whole row for any usual width, and a few windows' worth of a very long
    // one, whose floats would take 16 bytes per pixel of it.
    static int line_pixels(int width, int stride) {
        constexpr int WHOLE_ROW_UP_TO = 65536;
        return width <= WHOLE_ROW_UP_TO ? width : std::min(width, std::max(4 * stride, 16384));
    }

    float* slot(int y) { return &ring_[size_t(y % ring_rows_) * out_w_ * 4]; }

    void filter(int y) {
        const uchar* src = image_.constScanLine(y);
        if (same_width_) {
            premultiply_row(src, out_w_, slot(y));
            return;
        }
        float* dst = slot(y);
        int base = 0;
        int end = 0; // the stretch [base, end) of the row is in line_
        for (int x = 0; x < out_w_; ++x, dst += 4) {
            const Taps::Window window = taps_.window(x);
            if (window.first + window.count > end) {
                base = window.first;
                end = std::min(image_.width(), base + line_pixels_);
                premultiply_row(src + size_t(base) * 4, end - base, line_.data());
            }
            filter_pixel(&line_[size_t(window.first - base) * 4], window, dst);
        }
    }

    const QImage& image_;
    const int out_w_;
    const bool same_width_;
    Taps taps_;
    const int line_pixels_;
    std::vector<float> line_;
    std::vector<float> ring_;
    const int ring_rows_;
    int next_ = 0;
};

} // namespace

QImage lanczos_resize(const QImage& rgba, int out_w, int out_h) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    const int in_h = rgba.height();
    QImage out(out_w, out_h, QImage::Format_RGBA8888);
    if (out.isNull())
        return out;

    const bool same_height = in_h == out_h;
    Taps taps = same_height ? Taps{} : Taps(in_h, out_h, false);
    HorizontalRows rows(rgba, out_w, same_height ? 1 : taps.stride());
    const size_t row_floats = size_t(out_w) * 4;
    std::vector<float> acc(row_floats);
    for (int y = 0; y < out_h; ++y) {
        if (same_height) {
            unpremultiply_row(rows.row(y), out_w, out.scanLine(y));
            continue;
        }
        std::fill(acc.begin(), acc.end(), 0.0f);
        const Taps::Window window = taps.window(y);
        for (int k = 0; k < window.count; ++k)
            accumulate(acc.data(), rows.row(window.first + k), window.weights[k], row_floats);
        unpremultiply_row(acc.data(), out_w, out.scanLine(y));
    }
    return out;
}
