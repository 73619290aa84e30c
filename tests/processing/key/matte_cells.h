#pragma once

// Cells composed the way a sheet is painted: art with a known alpha laid over
// a key colour, so that what the matte recovers can be held against the truth.

#include "processing/base/rgb_triple.h"

#include <QBuffer>
#include <QImage>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

// The keys sheets come on: pure green, the dull green image generators
// paint, and a lighter one.
constexpr RgbTriple PURE_GREEN{0, 255, 0};
constexpr RgbTriple GENERATOR_GREEN{8, 162, 24};
constexpr RgbTriple LIGHT_GREEN{30, 220, 60};

// A straight-alpha layer: the art's colour and alpha (0..1) at each pixel.
struct ArtPixel {
    RgbTriple colour;
    double alpha = 0.0;
};
using ArtLayer = std::function<ArtPixel(int x, int y)>;

// The background colour at each pixel, before noise.
using Background = std::function<RgbTriple(int x, int y)>;

inline Background flat(RgbTriple colour) {
    return [colour](int, int) { return colour; };
}

// observed = alpha * art + (1 - alpha) * background, rounded, plus a
// deterministic noise of up to +-noise levels per channel.
inline QImage compose(int w, int h, const Background& background, const ArtLayer& art,
                      int noise = 0, quint32 seed = 7) {
    QImage img(w, h, QImage::Format_RGBA8888);
    quint32 state = seed * 2654435761u + 1;
    const auto jitter = [&]() {
        if (noise == 0)
            return 0;
        state = state * 1664525u + 1013904223u;
        return int((state >> 16) % quint32(2 * noise + 1)) - noise;
    };
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const ArtPixel a = art(x, y);
            const RgbTriple k = background(x, y);
            const int art_c[3] = {a.colour.r, a.colour.g, a.colour.b};
            const int key_c[3] = {k.r, k.g, k.b};
            for (int c = 0; c < 3; ++c) {
                const double v = a.alpha * art_c[c] + (1.0 - a.alpha) * key_c[c];
                p[c] = uchar(std::clamp(int(std::lround(v)) + jitter(), 0, 255));
            }
            p[3] = 255;
        }
    }
    return img;
}

// `img` saved as JPEG at `quality` (colour at half resolution, as JPEG
// stores it by default) and decoded again, as Format_RGBA8888.
inline QImage jpeg_round_trip(const QImage& img, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", quality);
    return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGBA8888);
}

// How far the middle of pixel (x, y) lies from the middle of `img`.
inline double centre_distance(const QImage& img, int x, int y) {
    return std::hypot(x + 0.5 - img.width() / 2.0, y + 0.5 - img.height() / 2.0);
}

// A disc of `colour` centred in the cell, with a one-pixel anti-aliased rim
// (alpha from the pixel's distance to the circle).
inline ArtLayer disc(int w, int h, double radius, RgbTriple colour) {
    return [=](int x, int y) {
        const double d = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0);
        return ArtPixel{colour, std::clamp(radius - d + 0.5, 0.0, 1.0)};
    };
}

// How far (x, y) lies inside the triangle (a, b, c), clockwise on screen:
// the least distance to its sides, below 0 outside.
inline auto triangle(QPointF a, QPointF b, QPointF c) {
    return [=](double x, double y) {
        double depth = 1e9;
        for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
            const QPointF e = q - p;
            depth = std::min(depth, ((y - p.y()) * e.x() - (x - p.x()) * e.y()) /
                                        std::hypot(e.x(), e.y()));
        }
        return depth;
    };
}

// How far (x, y) lies inside the ellipse centred on (cx, cy) with radii rx
// and ry: 1 at its centre, 0 on its outline, below 0 outside.
inline auto ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) { return 1.0 - std::hypot((x - cx) / rx, (y - cy) / ry); };
}

// Whether pixel (x, y) lies `reach` pixels or more inside `depth`: every
// pixel centre within reach of its own is inside.
template <typename Depth> bool inside_by(const Depth& depth, int x, int y, int reach) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (depth(x + 0.5 + dx, y + 0.5 + dy) <= 0)
                return false;
    return true;
}

// The share of pixel (x, y) where `depth` is above 0, from four by four
// samples: an anti-aliased edge.
template <typename Depth> double coverage(const Depth& depth, int x, int y) {
    int in = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            in += depth(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) > 0;
    return in / 16.0;
}

inline const uchar* pixel_at(const QImage& img, int x, int y) {
    return img.constScanLine(y) + size_t(x) * 4;
}
