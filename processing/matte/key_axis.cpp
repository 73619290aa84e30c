#include "key_axis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Below this gap between the key's high and low channels a mixture's excess
// drowns in noise and rounding; distance serves better.
constexpr int MIN_CHROMATIC_GAP = 40;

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
}

float KeyAxis::excess(float r, float g, float b) const {
    const float c[3] = {r, g, b};
    if (!chromatic_) {
        const float d =
            std::sqrt((c[0] - key_[0]) * (c[0] - key_[0]) + (c[1] - key_[1]) * (c[1] - key_[1]) +
                      (c[2] - key_[2]) * (c[2] - key_[2]));
        return ACHROMATIC_REACH - d;
    }
    float high = 255.0f, low = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (high_[i])
            high = std::min(high, c[i]);
        else
            low = std::max(low, c[i]);
    }
    return high - low;
}

float KeyAxis::opacity(float r, float g, float b, float key_excess) const {
    return 1.0f - excess(r, g, b) / key_excess;
}

bool KeyAxis::key_like(float r, float g, float b, float key_excess, float share) const {
    return excess(r, g, b) >= share * key_excess;
}
