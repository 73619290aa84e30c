#pragma once

// The three-lobe Lanczos kernel in double precision, for the tests to work
// out what the resampler's output should be.

#include <cmath>

inline double lanczos3(double x) {
    x = std::abs(x);
    if (x >= 3.0)
        return 0.0;
    if (x < 1e-12)
        return 1.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}
