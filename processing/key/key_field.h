#pragma once

#include "processing/key/key_axis.h"

#include <QImage>

#include <array>
#include <vector>

// The background colour across one cell as a smooth field: a quadratic surface
// in x and y per channel, fitted to the background pixels. That follows a
// green that drifts across the sheet or darkens towards its corners, while a
// soft shadow, which only ever takes key away and only in one place, is left
// out of the fit as an outlier rather than followed.
class KeyField {
public:
    // `background` lists the pixels to measure, by index (y * width + x);
    // `fallback` serves where the cell has too few of them.
    KeyField(const QImage& rgba, const std::vector<int>& background, const KeyAxis& axis,
             RgbTriple fallback);

    // 1 / the key's excess (at least 1) at every pixel of row `y` (`out`
    // holds a float a pixel): the part every pixel needs, without the colours.
    void inverse_excess_row(int y, float* out) const;
    // The key's red, green, blue and excess at one pixel.
    void at(int x, int y, float out[4]) const;

    // The noise of the background around the field: 1.4826 times the median
    // absolute deviation of the measured pixels' excess from the field's,
    // outliers left out.
    float noise() const { return noise_; }
    // The same for the colour itself: the largest, over the three channels,
    // of the spread of the measured pixels around the field, in levels.
    float colour_noise() const { return colour_noise_; }

    // The key's red, green and blue along row `y`, into `out`, which holds
    // three planes of a float a pixel: all the reds, then the greens, then
    // the blues.
    void colour_row(int y, float* out) const;

private:
    static constexpr int TERMS = 6; // 1, x, y, x^2, xy, y^2
    using Surface = std::array<double, TERMS>;

    // Surface `s` at the point whose terms (1, x, y, x^2, xy, y^2) are `t`.
    float value(const Surface& s, const Surface& t) const;
    // The surfaces along row `y` as polynomials in x, a + x (b + c x), one
    // a channel.
    struct RowTerms {
        float a[3], b[3], c[3];
    };
    RowTerms row_terms(int y) const;

    const KeyAxis& axis_;
    double scale_x_ = 1.0;
    double scale_y_ = 1.0;
    std::array<Surface, 3> channels_{};
    int width_ = 0;
    float noise_ = 0.0f;
    float colour_noise_ = 0.0f;
};
