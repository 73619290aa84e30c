#pragma once

#include "processing/base/rgb_triple.h"

#include <QtGlobal>

#include <optional>
#include <vector>

// Finds the colour that most pixels of a background share, when the pixels
// also hold some art and noise: the densest cluster of colours, not the most
// frequent exact value (noise makes every value rare, while a black outline
// that touches the border repeats one value exactly).
class BackgroundSampler {
public:
    // Adds every `step`-th of `count` 8-bit RGBA pixels from the `first` on;
    // fully transparent ones are left out. Returns where the next run of
    // pixels continues the sampling, so that many short runs (the rows of a
    // narrow strip) are sampled as sparsely as one long one.
    int add_rgba(const uchar* pixels, int count, int step = 1, int first = 0);
    void add(RgbTriple colour);

    qsizetype size() const { return qsizetype(samples_.size()); }

    // The centre (per-channel median) of the densest cluster; none when no
    // pixel was added. With `share`, also the fraction of the pixels that
    // belong to that cluster.
    std::optional<RgbTriple> dominant(double* share = nullptr) const;

private:
    std::vector<quint32> samples_; // 0x00RRGGBB
};
