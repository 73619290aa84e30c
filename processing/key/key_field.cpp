#include "processing/key/key_field.h"

#include <algorithm>
#include <cmath>

namespace {

// The fit works on a sample of the background, enough for six terms a
// channel however large the cell.
constexpr size_t MAX_SAMPLES = 6000;
constexpr size_t MIN_SAMPLES = 32;
// Rounds of fitting, each leaving out the pixels whose excess falls further
// below the surface than this many times the spread (shadows, glows and the
// edges of the art) or above it (specks).
constexpr int ROUNDS = 3;
constexpr double OUTLIER_SPREAD = 3.0;
constexpr double MIN_SPREAD = 1.5;

std::array<double, 6> terms(double x, double y) {
    return {1.0, x, y, x * x, x * y, y * y};
}

struct Sample {
    double x, y;
    double c[3];
    bool used = true;
    // terms(x, y), kept: every round evaluates the surfaces at each sample.
    std::array<double, 6> t = terms(x, y);
};

// Least squares for the three channels at once over the used samples, by the
// normal equations (6 x 6, well conditioned on coordinates in -1..1), which
// the channels share but for their right-hand sides.
bool fit(const std::vector<Sample>& samples, std::array<std::array<double, 6>, 3>& out) {
    double a[6][9] = {};
    for (const Sample& s : samples) {
        if (!s.used)
            continue;
        const auto& t = s.t;
        for (int i = 0; i < 6; ++i) {
            for (int j = i; j < 6; ++j)
                a[i][j] += t[size_t(i)] * t[size_t(j)];
            for (int c = 0; c < 3; ++c)
                a[i][6 + c] += t[size_t(i)] * s.c[c];
        }
    }
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < i; ++j)
            a[i][j] = a[j][i];
    }
    for (int col = 0; col < 6; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 6; ++r) {
            if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                pivot = r;
        }
        if (std::abs(a[pivot][col]) < 1e-9)
            return false;
        std::swap(a[col], a[pivot]);
        for (int r = 0; r < 6; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 9; ++k)
                a[r][k] -= f * a[col][k];
        }
    }
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 6; ++i)
            out[size_t(c)][size_t(i)] = a[i][6 + c] / a[i][i];
    }
    return true;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    auto mid = v.begin() + v.size() / 2;
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

} // namespace

KeyField::KeyField(const QImage& rgba, const std::vector<int>& background, const KeyAxis& axis,
                   RgbTriple fallback)
    : axis_(axis), width_(rgba.width()) {
    const int w = rgba.width();
    const int h = rgba.height();
    scale_x_ = 2.0 / std::max(1, w);
    scale_y_ = 2.0 / std::max(1, h);
    for (int c = 0; c < 3; ++c)
        channels_[size_t(c)] = {};
    channels_[0][0] = fallback.r;
    channels_[1][0] = fallback.g;
    channels_[2][0] = fallback.b;

    if (background.size() < MIN_SAMPLES)
        return;
    const size_t step = std::max<size_t>(1, background.size() / MAX_SAMPLES);
    std::vector<Sample> samples;
    for (size_t k = 0; k < background.size(); k += step) {
        const int x = background[k] % w, y = background[k] / w;
        const uchar* p = rgba.constScanLine(y) + size_t(x) * 4;
        if (p[3] == 0)
            continue;
        samples.push_back(Sample{
            x * scale_x_ - 1.0, y * scale_y_ - 1.0, {double(p[0]), double(p[1]), double(p[2])}});
    }
    if (samples.size() < MIN_SAMPLES)
        return;

    std::array<Surface, 3> surface = channels_;
    for (int round = 0; round < ROUNDS; ++round) {
        std::array<Surface, 3> next{};
        if (!fit(samples, next))
            break;
        surface = next;
        // How far each sample's excess lies from the surface's, and the
        // spread of that, to leave out what is not background.
        std::vector<double> residual(samples.size());
        std::vector<double> spread;
        for (size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            const float model =
                axis.excess(value(surface[0], s.t), value(surface[1], s.t), value(surface[2], s.t));
            residual[i] = axis.excess(float(s.c[0]), float(s.c[1]), float(s.c[2])) - model;
            if (s.used)
                spread.push_back(std::abs(residual[i]));
        }
        noise_ = float(1.4826 * median(std::move(spread)));
        const double limit = OUTLIER_SPREAD * std::max(MIN_SPREAD, double(noise_));
        size_t used = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i].used = std::abs(residual[i]) <= limit;
            used += samples[i].used ? 1 : 0;
        }
        if (used < MIN_SAMPLES)
            break;
    }
    channels_ = surface;
    for (int c = 0; c < 3; ++c) {
        std::vector<double> spread;
        for (const Sample& s : samples) {
            if (s.used)
                spread.push_back(std::abs(s.c[c] - value(surface[size_t(c)], s.t)));
        }
        colour_noise_ = std::max(colour_noise_, float(1.4826 * median(std::move(spread))));
    }
}

float KeyField::value(const Surface& s, const Surface& t) const {
    double v = 0.0;
    for (int i = 0; i < TERMS; ++i)
        v += s[size_t(i)] * t[size_t(i)];
    return float(std::clamp(v, 0.0, 255.0));
}

KeyField::RowTerms KeyField::row_terms(int y) const {
    const double fy = y * scale_y_ - 1.0;
    RowTerms t;
    for (int ch = 0; ch < 3; ++ch) {
        const Surface& s = channels_[size_t(ch)];
        t.a[ch] = float(s[0] + s[2] * fy + s[5] * fy * fy);
        t.b[ch] = float(s[1] + s[4] * fy);
        t.c[ch] = float(s[3]);
    }
    return t;
}

void KeyField::inverse_excess_row(int y, float* out) const {
    const RowTerms t = row_terms(y);
    const float *a = t.a, *b = t.b, *c = t.c;
    const float sx = float(scale_x_);
    const auto inverse_at = [&](int x) {
        const float fx = float(x) * sx - 1.0f;
        float k[3];
        for (int ch = 0; ch < 3; ++ch)
            k[ch] = std::clamp(a[ch] + fx * (b[ch] + c[ch] * fx), 0.0f, 255.0f);
        return 1.0f / std::max(axis_.excess(k[0], k[1], k[2]), 1.0f);
    };
    // The surface bends gently: exact every ROW_STEP pixels and straight
    // between is within a hundredth of a level.
    constexpr int ROW_STEP = 16;
    float left = inverse_at(0);
    for (int x0 = 0; x0 < width_; x0 += ROW_STEP) {
        const int x1 = std::min(x0 + ROW_STEP, width_ - 1);
        const float right = inverse_at(x1);
        const float slope = x1 > x0 ? (right - left) / float(x1 - x0) : 0.0f;
        for (int x = x0; x < std::min(x0 + ROW_STEP, width_); ++x)
            out[x] = left + slope * float(x - x0);
        left = right;
    }
}

void KeyField::colour_row(int y, float* out) const {
    const RowTerms t = row_terms(y);
    const float sx = float(scale_x_);
    for (int ch = 0; ch < 3; ++ch) {
        float* plane = out + size_t(ch) * size_t(width_);
        for (int x = 0; x < width_; ++x) {
            const float fx = float(x) * sx - 1.0f;
            plane[x] = std::clamp(t.a[ch] + fx * (t.b[ch] + t.c[ch] * fx), 0.0f, 255.0f);
        }
    }
}

void KeyField::at(int x, int y, float out[4]) const {
    // The terms once for the three channels: the matte asks for the key at a
    // pixel in its inner loops.
    const Surface t = terms(x * scale_x_ - 1.0, y * scale_y_ - 1.0);
    for (int c = 0; c < 3; ++c)
        out[c] = value(channels_[size_t(c)], t);
    out[3] = axis_.excess(out[0], out[1], out[2]);
}
