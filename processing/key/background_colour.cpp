#include "processing/key/background_colour.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Colours are counted in cubes of 8 levels a side, and each cube scores the
// pixels of its 3 x 3 x 3 neighbourhood, so that a cluster spread by noise
// over a cube boundary still counts as one.
constexpr int BIN_SHIFT = 3;
constexpr int BINS = 256 >> BIN_SHIFT;

// Pixels within this distance (per channel) of the densest cube's centre make
// up the cluster; its spread then sets a tighter second look.
constexpr int CLUSTER_REACH = 20;
constexpr int MIN_REFINED_REACH = 8;

int bin_index(int r, int g, int b) {
    return ((r >> BIN_SHIFT) * BINS + (g >> BIN_SHIFT)) * BINS + (b >> BIN_SHIFT);
}

int channel(quint32 c, int i) {
    return int(c >> (16 - 8 * i)) & 0xff;
}

// The per-channel median of the samples within `reach` of `centre`.
std::optional<std::array<int, 3>> median_near(const std::vector<quint32>& samples,
                                              const std::array<int, 3>& centre, int reach) {
    std::array<std::vector<int>, 3> values;
    for (const quint32 c : samples) {
        bool near = true;
        for (int i = 0; i < 3 && near; ++i)
            near = std::abs(channel(c, i) - centre[i]) <= reach;
        if (near) {
            for (int i = 0; i < 3; ++i)
                values[i].push_back(channel(c, i));
        }
    }
    if (values[0].empty())
        return std::nullopt;
    std::array<int, 3> median{};
    for (int i = 0; i < 3; ++i) {
        auto mid = values[i].begin() + values[i].size() / 2;
        std::nth_element(values[i].begin(), mid, values[i].end());
        median[i] = *mid;
    }
    return median;
}

// 1.4826 times the median absolute deviation from `centre` over all three
// channels of the samples within `reach`: the noise of the cluster.
int spread_near(const std::vector<quint32>& samples, const std::array<int, 3>& centre, int reach) {
    std::vector<int> deviations;
    for (const quint32 c : samples) {
        int worst = 0;
        for (int i = 0; i < 3; ++i)
            worst = std::max(worst, std::abs(channel(c, i) - centre[i]));
        if (worst <= reach) {
            for (int i = 0; i < 3; ++i)
                deviations.push_back(std::abs(channel(c, i) - centre[i]));
        }
    }
    if (deviations.empty())
        return 0;
    auto mid = deviations.begin() + deviations.size() / 2;
    std::nth_element(deviations.begin(), mid, deviations.end());
    return int(*mid * 1.4826 + 0.5);
}

} // namespace

int BackgroundSampler::add_rgba(const uchar* pixels, int count, int step, int first) {
    int x = first;
    for (; x < count; x += step) {
        const uchar* p = pixels + size_t(x) * 4;
        if (p[3] != 0)
            samples_.push_back(quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2]);
    }
    return x - count;
}

void BackgroundSampler::add(RgbTriple colour) {
    samples_.push_back(quint32(colour.r) << 16 | quint32(colour.g) << 8 | quint32(colour.b));
}

std::optional<RgbTriple> BackgroundSampler::dominant(double* share) const {
    if (samples_.empty())
        return std::nullopt;
    // One table of counts a thread, zeroed once and zeroed again where it was
    // used (a cell's ring fills a few hundred of its 32768 cubes), so that
    // neither clearing it nor scanning it costs each call.
    thread_local std::vector<quint32> counts(BINS * BINS * BINS, 0);
    std::vector<int> occupied;
    const auto clear = qScopeGuard([&] {
        for (const int bin : occupied)
            counts[size_t(bin)] = 0;
    });
    for (const quint32 c : samples_) {
        const int bin = bin_index(channel(c, 0), channel(c, 1), channel(c, 2));
        if (counts[size_t(bin)]++ == 0)
            occupied.push_back(bin);
    }
    // Only cubes that hold pixels can be the densest, so the neighbourhood
    // sums are taken for those alone, in index order: the first of equal
    // ones wins.
    std::sort(occupied.begin(), occupied.end());
    qint64 best_score = -1;
    std::array<int, 3> best{};
    for (const int bin : occupied) {
        const int r = bin / (BINS * BINS), g = bin / BINS % BINS, b = bin % BINS;
        qint64 score = 0;
        for (int dr = std::max(r - 1, 0); dr <= std::min(r + 1, BINS - 1); ++dr)
            for (int dg = std::max(g - 1, 0); dg <= std::min(g + 1, BINS - 1); ++dg)
                for (int db = std::max(b - 1, 0); db <= std::min(b + 1, BINS - 1); ++db)
                    score += counts[size_t((dr * BINS + dg) * BINS + db)];
        if (score > best_score) {
            best_score = score;
            best = {r, g, b};
        }
    }
    const int half = (1 << BIN_SHIFT) / 2;
    const std::array<int, 3> centre{best[0] * (1 << BIN_SHIFT) + half,
                                    best[1] * (1 << BIN_SHIFT) + half,
                                    best[2] * (1 << BIN_SHIFT) + half};
    std::optional<std::array<int, 3>> median = median_near(samples_, centre, CLUSTER_REACH);
    if (!median)
        return std::nullopt;
    // A second, tighter look leaves out the edge of the cluster, where
    // anti-aliased art pulls towards its own colour.
    const int reach =
        std::max(MIN_REFINED_REACH, 3 * spread_near(samples_, *median, CLUSTER_REACH));
    if (const auto refined = median_near(samples_, *median, reach))
        median = refined;
    if (share) {
        size_t members = 0;
        for (const quint32 c : samples_) {
            bool near = true;
            for (int i = 0; i < 3 && near; ++i)
                near = std::abs(channel(c, i) - (*median)[i]) <= reach;
            members += near ? 1 : 0;
        }
        *share = double(members) / double(samples_.size());
    }
    return RgbTriple{(*median)[0], (*median)[1], (*median)[2]};
}
