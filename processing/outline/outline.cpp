#include "processing/outline/outline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A pixel belongs to the drawing for the distance field from this alpha on:
// the half-opaque contour is where an anti-aliased edge lies.
constexpr int INSIDE_ALPHA = 128;
constexpr float FAR = std::numeric_limits<float>::max() / 4;

// The squared distance transform of one line in place (Felzenszwalb and
// Huttenlocher's lower envelope of parabolas): f[i] becomes the least of
// f[j] + (i - j)^2 over j. `v` and `z` are scratch of n and n + 1.
void distance_line(float* f, int n, std::vector<int>& v, std::vector<float>& z,
                   std::vector<float>& out) {
    int k = 0;
    v[0] = 0;
    z[0] = -FAR;
    z[1] = FAR;
    for (int q = 1; q < n; ++q) {
        // z[0] is below any intersection (f is at most FAR), so k stays >= 0.
        float s = 0;
        for (;; --k) {
            const int p = v[size_t(k)];
            s = ((f[q] + float(q) * float(q)) - (f[p] + float(p) * float(p))) / float(2 * (q - p));
            if (s > z[size_t(k)])
                break;
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = FAR;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[size_t(k) + 1] < float(q))
            ++k;
        const int p = v[size_t(k)];
        out[size_t(q)] = float(q - p) * float(q - p) + f[p];
    }
    std::copy(out.begin(), out.begin() + n, f);
}

// The squared distance of every pixel to the nearest drawing pixel: 0 on
// the drawing, FAR where there is none at all.
std::vector<float> squared_distances(const QImage& canvas) {
    const int w = canvas.width(), h = canvas.height();
    std::vector<float> field(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* row = canvas.constScanLine(y);
        for (int x = 0; x < w; ++x)
            field[size_t(y) * size_t(w) + size_t(x)] = row[x * 4 + 3] >= INSIDE_ALPHA ? 0.f : FAR;
    }
    const int longest = std::max(w, h);
    std::vector<int> v(static_cast<size_t>(longest));
    std::vector<float> z(static_cast<size_t>(longest) + 1);
    std::vector<float> out(static_cast<size_t>(longest));
    std::vector<float> column(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            column[size_t(y)] = field[size_t(y) * size_t(w) + size_t(x)];
        distance_line(column.data(), h, v, z, out);
        for (int y = 0; y < h; ++y)
            field[size_t(y) * size_t(w) + size_t(x)] = column[size_t(y)];
    }
    for (int y = 0; y < h; ++y)
        distance_line(field.data() + size_t(y) * size_t(w), w, v, z, out);
    return field;
}

} // namespace

void add_outline(QImage& canvas, const OutlineStyle& style) {
    Q_ASSERT(canvas.format() == QImage::Format_RGBA8888);
    if (style.width <= 0 || canvas.isNull())
        return;
    const std::vector<float> field = squared_distances(canvas);
    const int w = canvas.width();
    const float colour[3] = {float(style.colour.r), float(style.colour.g), float(style.colour.b)};
    for (int y = 0; y < canvas.height(); ++y) {
        uchar* row = canvas.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The drawing's half-opaque contour lies about half a pixel
            // beyond the centre of its last pixel, so a pixel whose centre
            // is d from that centre is d - 0.5 from the edge; the ring covers
            // it fully up to width - 0.5 from the edge and fades over the
            // next pixel.
            const float d = std::sqrt(field[size_t(y) * size_t(w) + size_t(x)]);
            const float ring = std::clamp(float(style.width) + 1.f - d, 0.f, 1.f);
            if (ring <= 0.f)
                continue;
            uchar* px = row + x * 4;
            const float a = px[3] / 255.f;
            const float out_a = a + ring * (1.f - a);
            for (int c = 0; c < 3; ++c) {
                const float mixed = (px[c] * a + colour[c] * ring * (1.f - a)) / out_a;
                px[c] = uchar(std::lround(std::clamp(mixed, 0.f, 255.f)));
            }
            px[3] = uchar(std::lround(out_a * 255.f));
        }
    }
}
