#include "processing/fit/fit_geometry.h"

#include <algorithm>
#include <cmath>

QSize fitted_size(int w, int h, int target_w, int target_h) {
    if (w <= target_w && h <= target_h)
        return {w, h};
    return filled_size(w, h, target_w, target_h);
}

QSize filled_size(int w, int h, int target_w, int target_h) {
    // Every quantity below is a double on purpose: close cases (201 x 384,
    // 207 x 640) are decided by how these exact operations round.
    const double aspect = double(w) / double(h);
    const double W = target_w;
    const double H = target_h;
    int out_w = target_w;
    int out_h = target_h;
    if (W / H >= aspect) {
        const double lo = std::floor(H * aspect);
        const double hi = std::ceil(H * aspect);
        const double d_lo = std::abs(aspect - lo / H);
        const double d_hi = std::abs(aspect - hi / H);
        out_w = int(d_lo <= d_hi ? lo : hi);
    } else {
        const double lo = std::floor(W / aspect);
        const double hi = std::ceil(W / aspect);
        const auto distance = [&](double n) { return n == 0 ? 0.0 : std::abs(aspect - W / n); };
        out_h = int(distance(lo) <= distance(hi) ? lo : hi);
    }
    return {std::max(out_w, 1), std::max(out_h, 1)};
}
