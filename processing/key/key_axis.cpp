#include "processing/key/key_axis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Below this gap between the key's high and low channels a mixture's excess
// drowns in noise and rounding; distance serves better.
constexpr int MIN_CHROMATIC_GAP = 40;
constexpr float OUT_OF_RANGE = 1e6f;

} // namespace

KeyAxis::KeyAxis(RgbTriple key) : key_{float(key.r), float(key.g), float(key.b)} {
    std::array<int, 3> order{0, 1, 2};
    const int value[3] = {key.r, key.g, key.b};
    std::sort(order.begin(), order.end(), [&](int a, int b) { return value[a] < value[b]; });
    const int low_gap = value[order[1]] - value[order[0]];
    const int high_gap = value[order[2]] - value[order[1]];
    // The widest gap splits high from low: above it the high set.
    if (high_gap >= low_gap) {
        high_[order[2]] = true;
    } else {
        high_[order[1]] = true;
        high_[order[2]] = true;
    }
    chromatic_ = std::max(low_gap, high_gap) >= MIN_CHROMATIC_GAP;
    for (int i = 0; i < 3; ++i) {
        skip_high_[i] = high_[i] ? 0.0f : OUT_OF_RANGE;
        skip_low_[i] = high_[i] ? OUT_OF_RANGE : 0.0f;
    }
}

float KeyAxis::achromatic_excess(float r, float g, float b) const {
    const float d = std::sqrt((r - key_[0]) * (r - key_[0]) + (g - key_[1]) * (g - key_[1]) +
                              (b - key_[2]) * (b - key_[2]));
    return ACHROMATIC_REACH - d;
}

bool KeyAxis::key_like(float r, float g, float b, float key_excess, float share) const {
    return excess(r, g, b) >= share * key_excess;
}

void KeyAxis::excess_row(const uchar* rgba, int n, float* out) const {
    if (!chromatic_) {
        for (int x = 0; x < n; ++x, rgba += 4)
            out[x] = achromatic_excess(rgba[0], rgba[1], rgba[2]);
        return;
    }
    for (int x = 0; x < n; ++x, rgba += 4)
        out[x] = chromatic_excess(rgba[0], rgba[1], rgba[2]);
}
