#pragma once

#include "key_axis.h"

#include <QImage>

#include <vector>

// The background colour across one cell as a smooth field: the mean colour of
// the background pixels in each square tile, tiles without background filled
// from their neighbours, interpolated bilinearly between tile centres. A sheet
// whose green drifts or darkens towards its corners is followed this way.
class KeyField {
public:
    // `background` marks (non-zero) the pixels to measure; `fallback` serves
    // where the cell has none at all.
    KeyField(const QImage& rgba, const std::vector<uchar>& background, const KeyAxis& axis,
             RgbTriple fallback);

    // The key's red, green, blue and excess at every pixel of row `y`,
    // four floats a pixel.
    void row(int y, std::vector<float>& out) const;
    // The same at one pixel.
    void at(int x, int y, float out[4]) const;

private:
    struct Tile {
        float c[4] = {0, 0, 0, 0};
        bool known = false;
    };
    void fill_unknown_tiles();

    int tile_ = 1;
    int tiles_x_ = 1;
    int tiles_y_ = 1;
    std::vector<Tile> tiles_;
    // For each column: the two tile columns it lies between and the weight of
    // the second.
    std::vector<int> left_;
    std::vector<float> weight_;
};
