#pragma once

#include "processing/base/rgb_triple.h"

#include <QtGlobal>

#include <algorithm>

// How much of a key colour a pixel holds, measured along the key's own
// dominant direction. The key's channels split at the widest gap between
// their values into a high set and a low set (green (0, 255, 0): high G, low
// R and B; magenta: high R and B, low G). A colour's excess is the smallest of
// its high channels minus the largest of its low channels, so for pure green
// it is G - max(R, B). A pixel mixed from art and key,
// C = a * art + (1 - a) * key, has the excess a * exc(art) + (1 - a) * exc(key)
// wherever the key's low channels are equal, and nearly so elsewhere; for
// neutral art (exc 0) that gives a = 1 - exc(C) / exc(key) exactly.
//
// Keys without a clear direction (grey, white, black) have no useful excess;
// for them the axis measures plain distance from the key instead.
class KeyAxis {
public:
    explicit KeyAxis(RgbTriple key);

    // The key's excess is large enough to measure mixtures against.
    bool chromatic() const { return chromatic_; }

    // The excess of a colour, or for an achromatic key the negated distance
    // from it scaled so that the key is at ACHROMATIC_REACH.
    float excess(float r, float g, float b) const {
        return chromatic_ ? chromatic_excess(r, g, b) : achromatic_excess(r, g, b);
    }

    // 1 - excess(colour) / excess(key): 0 on the key, 1 for neutral art laid
    // opaque over it, above 1 for colours opposite the key (red on green),
    // below 0 for colours beyond the key. Along a mixture from key to art it
    // grows in proportion to the art's share.
    float opacity(float r, float g, float b, float key_excess) const {
        return 1.0f - excess(r, g, b) / key_excess;
    }

    // excess() of `n` 8-bit RGBA pixels into `out`, the test for the key's
    // kind taken once for the row so that the loop vectorises.
    void excess_row(const uchar* rgba, int n, float* out) const;

    // The smallest of a colour's channels in the key's high set: how bright
    // it is in the key's own direction.
    float high_level(float r, float g, float b) const {
        // Channels outside the set are moved out of the way of min.
        return std::min({r + skip_high_[0], g + skip_high_[1], b + skip_high_[2]});
    }

    // Whether a colour lies on the key's side at all: its excess is at least
    // `share` of the key's.
    bool key_like(float r, float g, float b, float key_excess, float share) const;

    // Distance at which an achromatic key's opacity reaches 1.
    static constexpr float ACHROMATIC_REACH = 96.0f;

private:
    float chromatic_excess(float r, float g, float b) const {
        const float low = std::max({r - skip_low_[0], g - skip_low_[1], b - skip_low_[2]});
        return high_level(r, g, b) - std::max(low, 0.0f);
    }
    float achromatic_excess(float r, float g, float b) const;

    bool high_[3] = {false, false, false};
    // 0 for the channels of the set, far out of range for the others.
    float skip_high_[3] = {0, 0, 0};
    float skip_low_[3] = {0, 0, 0};
    bool chromatic_ = false;
    float key_[3] = {0, 0, 0};
};
