#include "processing/key/clean_matte.h"

#include "processing/key/background_colour.h"
#include "processing/key/colour_axes.h"
#include "processing/key/colour_detail.h"
#include "processing/key/key_axis.h"
#include "processing/key/key_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Opacity (KeyAxis::opacity) is kept per pixel in fixed point.
constexpr float OPACITY_ONE = 2048.0f;
constexpr int OPACITY_MAX = 32767;

// The first look at the background, to measure it: pixels joined to the
// border that hold at most this much non-key. Generous, so that a cell whose
// green drifts far from the given key is still measured.
constexpr float MEASURE_OPACITY = 0.35f;
// The band along the border where the key field is measured: a twelfth of the
// cell, at least MIN_BAND and at most MAX_BAND pixels (plenty for a smooth
// surface, and a large cell's band costs no more than a small one's).
constexpr int BAND_SHARE = 12;
constexpr int MIN_BAND = 4;
constexpr int MAX_BAND = 24;
// Border pixels counted for the cell's own key hold at least this share of
// the given key's excess.
constexpr float RING_KEY_SHARE = 0.5f;
constexpr int RING_WIDTH = 2;

// Thresholds, each raised by the background's measured noise (sigma, in
// opacity): at most BG opacity is background, from 1 - FG up opaque; soft
// regions grow by steps of at most SMOOTH; an edge whose neighbourhood spans
// SHARP or more is an edge of art.
constexpr float BG_BASE = 0.02f;
constexpr float BG_NOISE = 3.0f;
constexpr float BG_MAX = 0.3f;
constexpr float FG_BASE = 0.01f;
constexpr float FG_NOISE = 3.0f;
constexpr float FG_MAX = 0.25f;
constexpr float SMOOTH_BASE = 0.12f;
constexpr float SMOOTH_NOISE = 3.0f;
constexpr float SHARP_BASE = 0.3f;
constexpr float SHARP_NOISE = 2.0f;
// Paint has an edge: across STEP_REACH pixels either side, the means of
// opacity differ by at least STEP_BASE (raised by the noise left in such
// means). Shadows and glows fade more gently, and a soft region does not
// grow across a step.
constexpr int STEP_REACH = 3;
constexpr float STEP_BASE = 0.25f;
constexpr float STEP_NOISE = 3.0f;
// The same step in colour, in levels of any channel: paint as light as the
// key lightened (light green over a dull key) steps in colour, not opacity.
constexpr float COLOUR_STEP_BASE = 28.0f;
// A shadow leaves, with the key taken out, no more colour than
// GREY_BASE levels plus GREY_NOISE times the background's colour noise.
constexpr float GREY_BASE = 4.0f;
constexpr float GREY_NOISE = 2.0f;
// The lightest grey a shadow may be made of, and the darkest of glass or a
// glow, in levels.
constexpr float SHADOW_LEVEL = 48.0f;
// A soft region whose least explaining layer (least_layer_alpha of its mean)
// is this much more opaque than its opacity is paint (no_layer_explains).
constexpr double LAYER_GAP = 0.3;
constexpr float GLASS_LEVEL = 150.0f;
// The paint beside a soft region is the mean of the drawing's pixels within
// BLUR_REACH of the region's rim.
constexpr int BLUR_REACH = 6;
// Glass lets most of the key through; a highlight on paint, as light, does
// not.
constexpr float GLASS_OPACITY = 0.6f;
// A soft region of at least PINCH_MIN_PIXELS meets the background along at
// least PINCH_CONTACT times the square root of its size (a shadow's or glow's
// whole outer side does, whatever its shape but a hair-thin one).
constexpr float PINCH_MIN_PIXELS = 64.0f;
constexpr float PINCH_CONTACT = 0.25f;
// A soft region darker than the key whose outline meets the background along
// less than this share of it, the drawing along the rest, lies inside the
// drawing: a band of dark paint between lighter parts, unless grey. The
// lowest band of a drawing meets the background along its open ends and
// below; heavier JPEG opens them wider (a tree's tiers meet it along up to
// an eighth of their outline at quality 75 to 90).
constexpr float ENCLOSED_CONTACT = 0.2f;
// A soft region mostly flat (FLAT_SHARE of its pixels) is a fill, not a fade:
// over FLAT_SPAN pixels no channel changes by more than FLAT_BASE levels plus
// FLAT_NOISE times the background's colour noise.
constexpr float FLAT_SHARE = 0.5f;
constexpr int FLAT_SPAN = 4;
constexpr float FLAT_BASE = 1.0f;
constexpr float FLAT_NOISE = 2.0f;

// Past this opacity a soft region only takes pixels whose colour, unmixed as
// neutral art would be, is nearly grey: shadows, glows, smoke and glass are,
// while green art (which holds some key as well) unmixes to a strong colour.
constexpr float SOFT_FREE_OPACITY = 0.25f;
constexpr int SOFT_MAX_SATURATION = 80;
// A coloured glow (warm light, fire) holds as much key as green art does, but
// its opacity keeps changing: over SLOPE_REACH pixels either way it changes by
// at least SLOPE_BASE (raised by the noise), where a flat fill does not.
constexpr int SLOPE_REACH = 3;
constexpr float SLOPE_BASE = 0.05f;
constexpr float SLOPE_NOISE = 4.0f;
// A channel of the key with less room than this towards 0 or 255 does not
// measure a coloured glow.
constexpr float MIN_ROOM = 32.0f;
// At the background outside, a step of RIM_STEP times the background's own
// opacity threshold.
constexpr float RIM_STEP = 2.0f;
// Paint rises from the background at once: over three pixels its colour
// leaves the background by at least this share of its distance three pixels
// in. A glow or shadow fades in, its tail rising as an exponential does or
// faster, by a third of that at most.
constexpr float JUMP_SHARE = 0.6f;
// Such a jump is paint rather than a hard-edged see-through layer (a star's
// glow cut to its shape) where no layer over the key explains the colour
// behind it at less than JUMP_LAYER alpha; channels within LAYER_NOISE times
// the background's colour noise of the key's say nothing.
constexpr float JUMP_LAYER = 0.5f;
constexpr float LAYER_NOISE = 3.0f;
// Anti-aliased edges span this many pixels on either side of the background;
// partly keyed pixels joined to it count as edge up to EDGE_DEPTH pixels in.
constexpr int EDGE_REACH = 2;
constexpr int EDGE_DEPTH = 4;
constexpr float MIN_RISE = 0.02f;
// The art's colour next to a sharp edge: the pixels within this much opacity
// of the most opaque one nearby. Art closer than MIN_ART_DISTANCE (per unit of
// colour) to the key is measured by opacity instead.
constexpr float PLATEAU = 0.1f;
constexpr float MIN_ART_DISTANCE = 40.0f;
// A thin stroke is taken for neutral art only where its own colour holds
// no more than a tenth of the key (its opacity against the key).
constexpr float NEUTRAL_MIN_OPACITY = 0.9f;
// Below this alpha an edge pixel's unmixed colour leans, more the fainter it
// is, towards the colour of the art next to it.
constexpr float COLOUR_TRUST = 0.5f;
// Faint islands: at most ISLAND_MIN_PIXELS or 1 / ISLAND_SHARE of the cell,
// whichever is more.
constexpr size_t ISLAND_MIN_PIXELS = 16;
constexpr size_t ISLAND_SHARE = 500;
// A pixel is of the background's colour when no channel lies further from the
// key field than BG_COLOUR_BASE plus BG_COLOUR_NOISE times the background's
// own colour noise: green paint that holds as much key as the background (a
// dark green, a strong one) is not background for all that.
constexpr float BG_COLOUR_BASE = 10.0f;
constexpr float BG_COLOUR_NOISE = 4.0f;
// Enclosed holes: regions of the background's colour that the border does not
// reach (inside a ring) are background only when their mean colour is the
// key field's within HOLE_MEAN_BASE levels plus a share of the noise that
// shrinks as the region grows (noise averages out over a region, paint does
// not), at most HOLE_MEAN_MAX. A single pixel of the key itself between two
// parts of a drawing is a hole as well.
constexpr int HOLE_MIN_PIXELS = 1;
constexpr float HOLE_MEAN_BASE = 2.0f;
constexpr float HOLE_MEAN_NOISE = 3.0f;
constexpr float HOLE_MEAN_MIN_NOISE = 0.5f;
constexpr float HOLE_MEAN_MAX = 8.0f;
// Where colour is stored coarser than brightness (JPEG), the paint's colour
// bleeds into the key beside it, its brightness much less: a gap a pixel or
// two wide between parts of a drawing takes up to BLEED_SHARE of the way
// from the key's colour to the paint's, a wider one less. So a region whose
// pixels are as bright as the key (within BRIGHT_BASE levels plus
// BRIGHT_NOISE times the background's colour noise) is the background when
// its mean is the key's brightness within a hole's reach and its mean colour
// lies off the key's, beyond that reach, only towards the paint around it
// and by at most that share. (A film of the paint over the key, or an
// anti-aliased edge, moves brightness with colour.)
constexpr float BRIGHT_BASE = 2.0f;
constexpr float BRIGHT_NOISE = 2.0f;
constexpr float BLEED_SHARE = 0.5f;
// The anti-aliased rim of paint as bright as the key (a mid green on a light
// dull green) is as bright as the key too, its colour part of the way to the
// paint's, but it lies between the drawing and the background, where such a
// gap lies between parts of the drawing: at least BETWEEN_SHARE of its pixels
// (its narrow middle) have paint on both sides within BLEED_ACROSS pixels.
constexpr int BLEED_ACROSS = 4;
constexpr float BETWEEN_SHARE = 0.3f;
// JPEG keeps one colour for each two by two pixels: a region of no more is
// one such sample, whose errors no mean evens out.
constexpr int BLEED_MIN_PIXELS = 5;
// JPEG's colour at half resolution spreads an edge over twice its width.
constexpr float EDGE_STEEPENING = 2.0f;
// Colours the user keeps as drawing match within this many levels a channel.
constexpr int KEEP_TOLERANCE = 24;
// Inside the drawing, a region cleared to below half alpha that the exact key
// would have kept opaque is worth a word when it holds INSIDE_MIN_PIXELS and
// 1 / INSIDE_SHARE of the drawing.
constexpr int EXACT_TOLERANCE = 30;
constexpr qint64 INSIDE_MIN_PIXELS = 64;
constexpr qint64 INSIDE_SHARE = 50;
// Specks: parts cut off from the drawing of at most SPECK_PIXELS, none of
// whose pixels reaches SPECK_ALPHA; and parts of any size that nowhere reach
// DUST_ALPHA, too faint to see but enough to widen the drawing's bounds.
constexpr size_t SPECK_PIXELS = 32;
constexpr int SPECK_ALPHA = 128;
constexpr int DUST_ALPHA = 16;
// Above this noise the alpha of soft regions is smoothed.
constexpr float NOISY_SIGMA = 0.015f;

// CHECKED marks key-coloured pixels already found to be no hole, for the
// time the holes are searched; BLED_CHECKED those found to be no background
// that JPEG's colour bled into (find_bled_background).
enum State : uchar { ART = 0, BACKGROUND = 1, SOFT = 2, EDGE = 3, CHECKED = 4, BLED_CHECKED = 5 };
constexpr uchar VISITED = 0x80;
// What a pixel's colour is, in MatteBuffers::colour: the background's, or one
// the user keeps as drawing.
enum ColourClass : uchar { OTHER_COLOUR = 0, KEY_COLOURED = 1, KEPT = 2 };
// The bits of MatteBuffers::colour that hold the ColourClass.
constexpr uchar COLOUR_CLASS = 3;
// Added to the ColourClass of a pixel keyed as an enclosed hole, and of one
// as bright as the key (marked only where colour is stored coarsely).
constexpr uchar IN_HOLE = 4;
constexpr uchar KEY_BRIGHT = 8;
// In MatteBuffers::soft_rim: an edge pixel of a soft region's rim, a soft
// pixel looked at already, one of a soft region that is the paint's colour
// bled into the key (bled_key), and, from BLURRED_SOFT on, one of a soft
// region that is the paint beside it blurred into the key (blurred_paint),
// by which of those regions' paints it holds: the value less BLURRED_SOFT.
// The last two have no rim. A cell's regions past MOST_BLURRED stay soft.
constexpr uchar EDGE_OF_SOFT = 1;
constexpr uchar SOFT_SEEN = 2;
constexpr uchar BLED_SOFT = 4;
constexpr uchar BLURRED_SOFT = 16;
constexpr size_t MOST_BLURRED = 256 - BLURRED_SOFT;

struct Thresholds {
    float bg = BG_BASE;
    float fg = FG_BASE;
    float smooth = SMOOTH_BASE;
    float sigma = 0.0f;
    float sharp = SHARP_BASE;
    float step = STEP_BASE;
    bool noisy = false;
};

Thresholds thresholds_for(float sigma) {
    Thresholds t;
    t.bg = std::clamp(BG_BASE + BG_NOISE * sigma, BG_BASE, BG_MAX);
    t.fg = std::clamp(FG_BASE + FG_NOISE * sigma, FG_BASE, FG_MAX);
    t.smooth = SMOOTH_BASE + SMOOTH_NOISE * sigma;
    t.sharp = SHARP_BASE + SHARP_NOISE * sigma;
    t.step = STEP_BASE + STEP_NOISE * sigma * std::sqrt(2.0f / float(STEP_REACH));
    t.noisy = sigma > NOISY_SIGMA;
    t.sigma = sigma;
    return t;
}

// The least alpha at which a colour laid over the key `k` explains the colour
// `p`: a layer only adds its own colour, so where a channel lies below the
// key's by more than `slack` levels the layer covers at least that share of
// it, and where above, that share of the room left towards white. A channel
// with less room than `min_room` says nothing.
float least_layer_alpha(const uchar* p, const float* k, float slack, float min_room) {
    float least = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float room = p[c] > k[c] ? 255.0f - k[c] : k[c];
        const float beyond = std::abs(float(p[c]) - k[c]) - slack;
        if (room >= min_room && beyond > 0.0f)
            least = std::max(least, beyond / std::max(room, 1.0f));
    }
    return least;
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Rounds half away from zero without a call into the maths library, which
// costs more than the rest of the per-pixel work.
int round_to_int(float v) {
    return v >= 0.0f ? int(v + 0.5f) : -int(0.5f - v);
}

qint16 to_fixed(float opacity) {
    const float v = std::clamp(opacity * OPACITY_ONE, -float(OPACITY_MAX), float(OPACITY_MAX));
    return qint16(round_to_int(v));
}

float from_fixed(qint16 v) {
    return float(v) / OPACITY_ONE;
}

// A pixel fainter than DUST_ALPHA is as likely JPEG's ringing around an edge
// (which the background's noise, measured away from the drawing, does not
// show) as a shadow's tail: below half of it nothing is kept, and up to it
// alpha rises twice as fast, so that a tail fades out without a step.
float fade_dust(float a) {
    const float dust = float(DUST_ALPHA) / 255.0f;
    if (a >= dust)
        return a;
    return std::max(0.0f, 2.0f * a - dust);
}

// Alpha for an opacity, against `top`, the opacity of the art itself: in
// proportion, which unmixes exactly, except that up to the background
// threshold it is 0 and from the opaque margin below `top` it is 1. Short
// blends (over one more threshold's width) join the three pieces without a
// step, so a faint shadow fades out rather than ending at a line.
float ramp(float opacity, float top, const Thresholds& t) {
    if (opacity <= t.bg)
        return 0.0f;
    const float opaque = top - t.fg;
    if (top <= 3.0f * (t.bg + t.fg))
        return opacity >= opaque ? 1.0f : 0.0f;
    if (opacity >= opaque)
        return 1.0f;
    float a = opacity / top;
    const float fade_end = 2.0f * t.bg;
    if (opacity < fade_end)
        a = (opacity - t.bg) / (fade_end - t.bg) * (fade_end / top);
    const float solid_start = top - 2.0f * t.fg;
    if (opacity > solid_start)
        a += (1.0f - a) * (opacity - solid_start) / (opaque - solid_start);
    return std::clamp(a, 0.0f, 1.0f);
}

// The cell's own background colour: the densest cluster of the key-like
// pixels on its border, or the given key when too few of them are key-like.
RgbTriple ring_key(const QImage& rgba, RgbTriple key) {
    const KeyAxis axis(key);
    const float key_excess = axis.excess(float(key.r), float(key.g), float(key.b));
    BackgroundSampler sampler;
    qint64 ring = 0;
    const int w = rgba.width(), h = rgba.height();
    const auto visit = [&](int x, int y) {
        const uchar* p = rgba.constScanLine(y) + size_t(x) * 4;
        ++ring;
        if (p[3] != 0 && axis.key_like(p[0], p[1], p[2], key_excess, RING_KEY_SHARE))
            sampler.add(RgbTriple{p[0], p[1], p[2]});
    };
    for (int y = 0; y < h; ++y) {
        const bool full_row = y < RING_WIDTH || y >= h - RING_WIDTH;
        for (int x = 0; x < w; ++x) {
            if (full_row || x < RING_WIDTH || x >= w - RING_WIDTH)
                visit(x, y);
            else
                x = std::max(x, w - RING_WIDTH - 1);
        }
    }
    // A tenth of the border is plenty to measure; fewer means the drawing
    // fills its cell or the key is not there at all.
    if (sampler.size() * 10 < ring)
        return key;
    return sampler.dominant().value_or(key);
}

// The column and row of pixel `i` of a `w` pixels wide image, without the two
// integer divisions (the slowest step of a flood fill otherwise).
struct Coordinates {
    explicit Coordinates(int w) : w(w), inverse(1.0 / double(w)) {}
    void of(int i, int& x, int& y) const {
        y = int(double(i) * inverse);
        if (y * w > i)
            --y;
        else if ((y + 1) * w <= i)
            ++y;
        x = i - y * w;
    }
    int w;
    double inverse;
};

// Marks with `mark` every pixel reached from the seeds on `stack` through
// 4-neighbours that `accept(from, to)` lets in; seeds are marked already.
template <typename Accept>
void grow(std::vector<uchar>& state, int w, int h, uchar mark, std::vector<int>& stack,
          Accept accept) {
    const Coordinates at(w);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        int x, y;
        at.of(i, x, y);
        const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1,
                             y + 1 < h ? i + w : -1};
        for (const int j : next) {
            if (j >= 0 && state[size_t(j)] == ART && accept(i, j)) {
                state[size_t(j)] = mark;
                stack.push_back(j);
            }
        }
    }
}

// Marks with `mark` every pixel that `accept(i)` lets in and that is joined,
// through 4-neighbours that it also lets in, to a seed on `stack` (seeds need
// not be accepted or marked yet). Works a run of a row at a time, which is
// several times faster than a pixel at a time for large regions.
template <typename Accept>
void fill_runs(std::vector<uchar>& state, int w, int h, uchar mark, std::vector<int>& stack,
               Accept accept) {
    const Coordinates at(w);
    const auto open = [&](int i) { return state[size_t(i)] == ART && accept(i); };
    while (!stack.empty()) {
        const int seed = stack.back();
        stack.pop_back();
        if (!open(seed))
            continue;
        int x, y;
        at.of(seed, x, y);
        const int row = y * w;
        int left = x, right = x;
        while (left > 0 && open(row + left - 1))
            --left;
        while (right + 1 < w && open(row + right + 1))
            ++right;
        for (int xx = left; xx <= right; ++xx)
            state[size_t(row + xx)] = mark;
        // One seed for each run of open pixels in the rows above and below.
        for (const int other : {y - 1, y + 1}) {
            if (other < 0 || other >= h)
                continue;
            bool in_run = false;
            for (int xx = left; xx <= right; ++xx) {
                const bool o = open(other * w + xx);
                if (o && !in_run)
                    stack.push_back(other * w + xx);
                in_run = o;
            }
        }
    }
}

// The colour of the art next to an edge pixel, by the pixel's index; -1 when
// none was found.
struct EdgeColour {
    int index = -1;
    float rgb[3] = {0, 0, 0};
    // For a pixel of a stroke measured as its own art, the alpha its opacity
    // alone gives; -1 otherwise.
    float by_opacity = -1.0f;
    // Where the edge's alpha was steepened (sharpened_edge), the share of
    // art that the pixel's colour holds, which unmixes it (write_pixels);
    // -1 otherwise.
    float colour_share = -1.0f;
};

// A pixel of a thin stroke, with the alpha its opacity alone gives: what it
// is judged by when its part may be a speck of noise.
struct StrokePixel {
    int index;
    uchar alpha;
};

class CellMatte {
public:
    CellMatte(QImage& rgba, RgbTriple key, MatteBuffers& buffers, const MatteOptions& options)
        : options_(options), img_(rgba), w_(rgba.width()), h_(rgba.height()), n_(size_t(w_) * h_),
          key_(ring_key(rgba, key)), axis_(key_), coordinates_(w_), buffers_(buffers),
          state_(buffers.state), colour_(buffers.colour), opacity_(buffers.opacity),
          alpha_(buffers.alpha), soft_rim_(buffers.soft_rim),
          restored_share_(buffers.restored_share), bits_(rgba.constBits()),
          band_width_(std::clamp(std::min(w_, h_) / BAND_SHARE, MIN_BAND, MAX_BAND)) {}

    MatteReport run() {
        state_.assign(n_, ART);
        opacity_.assign(n_, 0);
        key_excess_ = axis_.excess(float(key_.r), float(key_.g), float(key_.b));
        measure_opacity_against(key_excess_);
        field_.emplace(img_, measure_background(), axis_, key_);
        measure_opacity_in_field();
        t_ = thresholds_for(field_->noise() / std::max(key_excess_, 1.0f));

        std::fill(state_.begin(), state_.end(), ART);
        find_background();
        find_holes();
        find_soft_regions();
        drop_soft_regions_of_paint();
        if (options_.coarse_colour)
            find_bled_background();
        find_glow_cores();
        find_faint_islands();
        find_edges();
        find_soft_rims();
        if (options_.coarse_colour)
            restore_colour();
        compute_alpha();
        remove_specks();
        if (t_.noisy)
            smooth_soft_alpha();
        measure_inside();
        write_pixels();
        return report_;
    }

private:
    bool transparent(size_t i) const { return pixel(i)[3] == 0; }
    // The rows lie back to back (see clean_key), so a pixel is found by its
    // index alone.
    const uchar* pixel(size_t i) const { return bits_ + i * 4; }
    float opacity(size_t i) const { return from_fixed(opacity_[i]); }

    // Every pixel of the cell's outermost rows and columns.
    void border_seeds(std::vector<int>& stack) const {
        for (int x = 0; x < w_; ++x) {
            stack.push_back(x);
            stack.push_back((h_ - 1) * w_ + x);
        }
        for (int y = 1; y + 1 < h_; ++y) {
            stack.push_back(y * w_);
            stack.push_back(y * w_ + w_ - 1);
        }
    }

    bool in_band(int x, int y) const {
        return std::min({x, y, w_ - 1 - x, h_ - 1 - y}) < band_width_;
    }

    // Opacity against the cell's key, in the band along the border alone.
    void measure_opacity_against(float key_excess) {
        for (int y = 0; y < h_; ++y) {
            const uchar* p = img_.constScanLine(y);
            qint16* out = opacity_.data() + size_t(y) * w_;
            const bool whole_row = y < band_width_ || y >= h_ - band_width_;
            for (int x = 0; x < w_; ++x) {
                if (!whole_row && x == band_width_)
                    x = std::max(x, w_ - band_width_);
                const uchar* q = p + size_t(x) * 4;
                out[x] = to_fixed(axis_.opacity(q[0], q[1], q[2], key_excess));
            }
        }
    }

    // Opacity against the key field, and each pixel's ColourClass.
    // The opacity of row `y` in the field, given the field's 1 / excess along
    // it (`inverse`); `excess` is scratch of a float a pixel.
    void opacity_row(int y, const float* inverse, float* excess) {
        axis_.excess_row(img_.constScanLine(y), w_, excess);
        qint16* out = opacity_.data() + size_t(y) * w_;
        for (int x = 0; x < w_; ++x)
            out[x] = to_fixed(1.0f - excess[x] * inverse[x]);
    }

    void measure_opacity_in_field() {
        std::vector<float> inverse(static_cast<size_t>(w_));
        std::vector<float> key(static_cast<size_t>(w_) * 3);
        std::vector<float> excess(static_cast<size_t>(w_));
        const float reach = BG_COLOUR_BASE + BG_COLOUR_NOISE * field_->colour_noise();
        colour_reach_ = reach;
        const float bright_reach = BRIGHT_BASE + BRIGHT_NOISE * field_->colour_noise();
        colour_.resize(n_);
        for (int y = 0; y < h_; ++y) {
            field_->inverse_excess_row(y, inverse.data());
            field_->colour_row(y, key.data());
            const uchar* p = img_.constScanLine(y);
            uchar* cls = colour_.data() + size_t(y) * w_;
            const float* kr = key.data();
            const float* kg = kr + w_;
            const float* kb = kg + w_;
            opacity_row(y, inverse.data(), excess.data());
            for (int x = 0; x < w_; ++x, p += 4) {
                const float far =
                    std::max(std::max(std::abs(float(p[0]) - kr[x]), std::abs(float(p[1]) - kg[x])),
                             std::abs(float(p[2]) - kb[x]));
                cls[x] = far <= reach ? KEY_COLOURED : OTHER_COLOUR;
                const float off[3] = {float(p[0]) - kr[x], float(p[1]) - kg[x],
                                      float(p[2]) - kb[x]};
                if (options_.coarse_colour && std::abs(luma(off)) <= bright_reach)
                    cls[x] |= KEY_BRIGHT;
            }
            p -= size_t(w_) * 4;
            if (!options_.keep.empty())
                mark_kept(p, cls);
        }
    }

    // Pixels of a row whose colour the user keeps as drawing.
    void mark_kept(const uchar* p, uchar* cls) const {
        for (int x = 0; x < w_; ++x, p += 4) {
            for (const RgbTriple& keep : options_.keep) {
                if (std::abs(p[0] - keep.r) <= KEEP_TOLERANCE &&
                    std::abs(p[1] - keep.g) <= KEEP_TOLERANCE &&
                    std::abs(p[2] - keep.b) <= KEEP_TOLERANCE) {
                    cls[x] = KEPT;
                    break;
                }
            }
        }
    }

    bool kept(size_t i) const { return (colour_[i] & COLOUR_CLASS) == KEPT; }

    // The background as a first, generous look finds it, within a band along
    // the cell's border and less its outermost pixels (where anti-aliased art
    // mixes in): what the key field and the noise are measured on. Drift and
    // vignettes show along the border as well as anywhere; shadows and glows,
    // which lie around the drawing, mostly do not reach it.
    const std::vector<int>& measure_background() {
        std::vector<int>& stack = buffers_.stack;
        stack.clear();
        const auto loose = [&](int j) {
            int x, y;
            coordinates_.of(j, x, y);
            return in_band(x, y) &&
                   (transparent(size_t(j)) || opacity(size_t(j)) <= MEASURE_OPACITY);
        };
        border_seeds(stack);
        fill_runs(state_, w_, h_, BACKGROUND, stack, loose);
        std::vector<int>& inner = buffers_.members;
        inner.clear();
        for (int y = 0; y < h_; ++y) {
            const bool whole_row = y < band_width_ || y >= h_ - band_width_;
            for (int x = 0; x < w_; ++x) {
                if (!whole_row && x == band_width_)
                    x = std::max(x, w_ - band_width_);
                const size_t i = size_t(y) * w_ + x;
                if (state_[i] != BACKGROUND)
                    continue;
                const bool all = (x == 0 || state_[i - 1] == BACKGROUND) &&
                                 (x + 1 == w_ || state_[i + 1] == BACKGROUND) &&
                                 (y == 0 || state_[i - w_] == BACKGROUND) &&
                                 (y + 1 == h_ || state_[i + w_] == BACKGROUND);
                if (all)
                    inner.push_back(int(i));
            }
        }
        return inner;
    }

    // Background to the eye: no art over the key, and the key's own colour.
    // Kept colours that are also the key's count as background here: joined
    // to the border, they are the background whatever the user said.
    bool background_like(size_t i) const {
        return transparent(i) ||
               (opacity(i) <= t_.bg && (colour_[i] & COLOUR_CLASS) != OTHER_COLOUR);
    }

    // The part of pixel `start` (marked already by the caller) in `members`:
    // every pixel reached through 4-neighbours that `join(j)` takes (and
    // marks); `touch(j)` sees each neighbour that it does not take.
    template <typename Join, typename Touch> void gather(int start, Join join, Touch touch) {
        std::vector<int>& stack = buffers_.stack;
        std::vector<int>& members = buffers_.members;
        stack.assign(1, start);
        members.clear();
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            members.push_back(i);
            int x, y;
            coordinates_.of(i, x, y);
            const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w_ ? i + 1 : -1, y > 0 ? i - w_ : -1,
                                 y + 1 < h_ ? i + w_ : -1};
            for (const int j : next) {
                if (j < 0)
                    continue;
                if (join(j))
                    stack.push_back(j);
                else
                    touch(j);
            }
        }
    }

    // Pixels left CHECKED by a search are drawing again.
    void settle_checked() {
        for (uchar& st : state_) {
            if (st == CHECKED)
                st = ART;
        }
    }

    void find_background() {
        std::vector<int>& stack = buffers_.stack;
        stack.clear();
        border_seeds(stack);
        fill_runs(state_, w_, h_, BACKGROUND, stack,
                  [&](int j) { return background_like(size_t(j)); });
    }

    // Key-coloured regions that the border does not reach (inside a ring, say)
    // are background too when their colour is plainly the key's.
    void find_holes() {
        const std::vector<int>& members = buffers_.members;
        for (size_t start = 0; start < n_; ++start) {
            if (state_[start] != ART || !background_like(start) || kept(start))
                continue;
            // Marked SOFT while being gathered, then settled.
            state_[start] = SOFT;
            gather(
                int(start),
                [&](int j) {
                    if (state_[size_t(j)] != ART || !background_like(size_t(j)) || kept(size_t(j)))
                        return false;
                    state_[size_t(j)] = SOFT;
                    return true;
                },
                [](int) {});
            const bool hole = int(members.size()) >= HOLE_MIN_PIXELS && mean_is_key(members);
            for (const int i : members) {
                state_[size_t(i)] = hole ? BACKGROUND : CHECKED;
                if (hole)
                    colour_[size_t(i)] |= IN_HOLE;
            }
        }
        settle_checked();
    }

    bool bright_as_key(size_t i) const {
        return (colour_[i] & KEY_BRIGHT) && state_[i] == ART && !kept(i);
    }

    // Regions of the drawing as bright as the key whose colour JPEG's coarse
    // colour explains as the key's with some of the paint's around them
    // (BLEED_SHARE): the gaps between a fern's leaflets, which the background
    // reaches, if at all, only where they open wide enough to be its colour.
    // Looked for once shadows and glows are found, which are not taken.
    void find_bled_background() {
        const std::vector<int>& members = buffers_.members;
        for (size_t start = 0; start < n_; ++start) {
            if (!bright_as_key(start))
                continue;
            state_[start] = BLED_CHECKED;
            double paint[3] = {0, 0, 0};
            int touched = 0;
            gather(
                int(start),
                [&](int j) {
                    if (!bright_as_key(size_t(j)))
                        return false;
                    state_[size_t(j)] = BLED_CHECKED;
                    return true;
                },
                [&](int j) {
                    if (state_[size_t(j)] != ART)
                        return;
                    float k[4];
                    int x, y;
                    coordinates_.of(j, x, y);
                    field_->at(x, y, k);
                    const uchar* p = pixel(size_t(j));
                    for (int c = 0; c < 3; ++c)
                        paint[c] += double(p[c]) - double(k[c]);
                    ++touched;
                });
            float around[3];
            for (int c = 0; c < 3; ++c)
                around[c] = touched ? float(paint[c] / touched) : 0.0f;
            const bool bled = int(members.size()) >= BLEED_MIN_PIXELS && touched > 0 &&
                              mean_is_bled_key(members, around);
            if (bled) {
                for (const int i : members)
                    state_[size_t(i)] = BACKGROUND;
            }
        }
        for (uchar& st : state_) {
            if (st == BLED_CHECKED)
                st = ART;
        }
    }

    // Whether at least BETWEEN_SHARE of `members` have paint on both sides,
    // along a row, a column or a diagonal, within BLEED_ACROSS pixels: a
    // pixel of the drawing outside the region that lies further from the key
    // field, in its furthest channel, than the region's mean (`mean`, less
    // the key) does. The background or the key's side of an edge on one side
    // is no paint.
    bool between_paint(const std::vector<int>& members, const float mean[3]) const {
        const float far = std::max({std::abs(mean[0]), std::abs(mean[1]), std::abs(mean[2])});
        const int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
        const auto paint_towards = [&](int x, int y, int dx, int dy) {
            for (int r = 1; r <= BLEED_ACROSS; ++r) {
                const int xx = x + r * dx, yy = y + r * dy;
                if (xx < 0 || yy < 0 || xx >= w_ || yy >= h_)
                    return false;
                const size_t j = size_t(yy) * w_ + xx;
                if (state_[j] == BLED_CHECKED)
                    continue;
                if (state_[j] != ART)
                    return false;
                float k[4];
                field_->at(xx, yy, k);
                const uchar* p = pixel(j);
                return std::max({std::abs(p[0] - k[0]), std::abs(p[1] - k[1]),
                                 std::abs(p[2] - k[2])}) >= far;
            }
            return false;
        };
        size_t between = 0;
        for (const int i : members) {
            int x, y;
            coordinates_.of(i, x, y);
            for (const auto& s : steps) {
                if (paint_towards(x, y, s[0], s[1]) && paint_towards(x, y, -s[0], -s[1])) {
                    ++between;
                    break;
                }
            }
        }
        return float(between) >= BETWEEN_SHARE * float(members.size());
    }

    // Whether the mean of `members` is the key field's in brightness, within
    // what noise leaves in such a mean, and in colour but for a share of at
    // most BLEED_SHARE of `around` (the colour of the paint next to them less
    // the key's), a share that shows beyond that noise; and, where the rim of
    // that paint would be as bright as the key too, whether the paint lies on
    // both sides of them (between_paint).
    bool mean_is_bled_key(const std::vector<int>& members, const float around[3]) const {
        double mean_off[3];
        mean_off_key(members, mean_off);
        const float mean[3] = {float(mean_off[0]), float(mean_off[1]), float(mean_off[2])};
        const float reach = hole_reach(members.size());
        if (std::abs(luma(mean)) > reach)
            return false;
        // The colour's two axes, brightness left out.
        const float m[2] = {chroma_blue(mean), chroma_red(mean)};
        const float a[2] = {chroma_blue(around), chroma_red(around)};
        const float a_len2 = a[0] * a[0] + a[1] * a[1];
        float share = 0.0f;
        if (a_len2 > reach * reach)
            share = std::clamp((m[0] * a[0] + m[1] * a[1]) / a_len2, 0.0f, BLEED_SHARE);
        const float off = std::hypot(m[0] - share * a[0], m[1] - share * a[1]);
        if (share * std::sqrt(a_len2) <= reach || off > reach)
            return false;
        // A rim of that paint at that share would be as bright: only a
        // region with the paint on both sides is the gap.
        const bool rim_as_bright = std::abs(share * luma(around) - luma(mean)) <= reach;
        return !rim_as_bright || between_paint(members, mean);
    }

    // Calls `visit(i, pixel, key field)` for the pixels `members`, or for a
    // sample of them (a large region's mean is as sure from a sample), and
    // returns how many it visited.
    template <typename Visit> size_t sample(const std::vector<int>& members, Visit visit) const {
        const size_t step = std::max<size_t>(1, members.size() / 4096);
        size_t n = 0;
        for (size_t m = 0; m < members.size(); m += step, ++n) {
            float k[4];
            int x, y;
            coordinates_.of(members[m], x, y);
            field_->at(x, y, k);
            visit(size_t(members[m]), pixel(size_t(members[m])), k);
        }
        return n;
    }

    float mean_opacity(const std::vector<int>& members) const {
        double sum = 0.0;
        const size_t n = sample(members, [&](size_t i, const uchar*, const float*) {
            sum += std::clamp(opacity(i), 0.0f, 1.0f);
        });
        return n ? float(sum / double(n)) : 0.0f;
    }

    // Whether most of `members` are flat: no channel changes over FLAT_SPAN
    // pixels across or down by more than noise. A glow or shadow keeps
    // changing (that is how it fades); a flat fill does not.
    bool mostly_flat(const std::vector<int>& members) const {
        const float noise = FLAT_BASE + FLAT_NOISE * field_->colour_noise();
        size_t flat = 0;
        const size_t n = sample(members, [&](size_t i, const uchar* p, const float*) {
            int x, y;
            coordinates_.of(int(i), x, y);
            if (x + FLAT_SPAN >= w_ || y + FLAT_SPAN >= h_)
                return;
            const uchar* right = pixel(i + FLAT_SPAN);
            const uchar* down = pixel(i + FLAT_SPAN * size_t(w_));
            float change = 0.0f;
            for (int c = 0; c < 3; ++c)
                change = std::max({change, std::abs(float(right[c]) - float(p[c])),
                                   std::abs(float(down[c]) - float(p[c]))});
            flat += change <= noise;
        });
        return float(flat) >= FLAT_SHARE * float(n);
    }

    // How far the mean of a region of `size` pixels may lie from the key
    // field and be the background's: what its noise leaves in such a mean.
    float hole_reach(size_t size) const {
        const float share = std::max(HOLE_MEAN_MIN_NOISE, HOLE_MEAN_NOISE / std::sqrt(float(size)));
        return std::min(HOLE_MEAN_MAX, HOLE_MEAN_BASE + share * field_->colour_noise());
    }

    // Whether the mean colour of `members` is the key field's there, within
    // what the background's noise leaves in a mean of that many pixels.
    bool mean_is_key(const std::vector<int>& members) const {
        double off[3];
        mean_off_key(members, off);
        const float reach = hole_reach(members.size());
        for (const double d : off) {
            if (std::abs(d) > double(reach))
                return false;
        }
        return true;
    }

    // How far the mean colour of `members` lies from the key field's, per
    // channel.
    void mean_off_key(const std::vector<int>& members, double off[3]) const {
        double diff[3] = {0, 0, 0};
        const size_t n = sample(members, [&](size_t, const uchar* p, const float* k) {
            for (int c = 0; c < 3; ++c)
                diff[c] += double(p[c]) - double(k[c]);
        });
        for (int c = 0; c < 3; ++c)
            off[c] = diff[c] / double(n);
    }

    // Shadows, glows and smoke: reached from the background by gradual steps,
    // not yet opaque.
    void find_soft_regions() {
        std::vector<int>& stack = buffers_.stack;
        // From the background outside first, then from the holes inside the
        // drawing. A hole of the key's colour may be paint's brightest
        // highlight, shaded smoothly into darker green, which is the key
        // darkened as a shadow is: from a hole, a soft region does not take
        // the key darkened. Glows between the rings of a drawing do grow.
        for (const bool from_holes : {false, true}) {
            stack.clear();
            for (int y = 0; y < h_; ++y) {
                for (int x = 0; x < w_; ++x) {
                    const size_t i = size_t(y) * w_ + x;
                    if (state_[i] != BACKGROUND || bool(colour_[i] & IN_HOLE) != from_holes)
                        continue;
                    const bool inner = (x == 0 || state_[i - 1] == BACKGROUND) &&
                                       (x + 1 == w_ || state_[i + 1] == BACKGROUND) &&
                                       (y == 0 || state_[i - w_] == BACKGROUND) &&
                                       (y + 1 == h_ || state_[i + w_] == BACKGROUND);
                    if (!inner)
                        stack.push_back(int(i));
                }
            }
            grow(state_, w_, h_, SOFT, stack, [&](int i, int j) {
                return soft_step(i, j, !from_holes) && !(from_holes && shadow_over_key(j));
            });
        }
    }

    // A shadow or glow fades into the background along the whole of its
    // outer side, and fades within. A soft region that meets the background
    // along only a few pixels for its size came in through a pinch (the end
    // of a crevice between two parts, smeared by JPEG); one that is mostly
    // flat came in through a gap in paint's edge (a thin wedge) into fills
    // that hold as much key as a dull background; one darker than the key
    // whose outline lies along the drawing nearly all round is a band of
    // paint between lighter parts. Each is paint, unless its colour is a
    // light or grey layer over the key (glass or a glow, faint smoke, whose
    // edges rise at once). So is one that no layer over the key explains.
    void drop_soft_regions_of_paint() {
        const std::vector<int>& members = buffers_.members;
        for (size_t start = 0; start < n_; ++start) {
            if (state_[start] != SOFT)
                continue;
            state_[start] |= VISITED;
            size_t contact = 0, rim = 0;
            gather(
                int(start),
                [&](int j) {
                    if (state_[size_t(j)] != SOFT)
                        return false;
                    state_[size_t(j)] |= VISITED;
                    return true;
                },
                [&](int j) {
                    const uchar st = state_[size_t(j)] & uchar(~VISITED);
                    rim += st != SOFT;
                    contact += st == BACKGROUND;
                });
            const float size = float(members.size());
            if (size < PINCH_MIN_PIXELS)
                continue;
            const LayerSums sums = layer_sums(members);
            const bool enclosed_dark =
                float(contact) < ENCLOSED_CONTACT * float(rim) && darker_than_key_on_average(sums);
            const bool paint = ((float(contact) < PINCH_CONTACT * std::sqrt(size) ||
                                 mostly_flat(members) || enclosed_dark) &&
                                !layer_over_key_on_average(sums)) ||
                               no_layer_explains(sums);
            if (paint) {
                for (const int i : members)
                    state_[size_t(i)] = ART;
            }
        }
        for (uchar& st : state_)
            st &= uchar(~VISITED);
    }

    // A glow's dense core, between its rays, steps too steeply from ray to
    // ray for a soft region to grow into, and kept whole it shows the key
    // between them. Soft regions grow on through pixels that only add light
    // to the key (no channel below the key's beyond noise) where no step of
    // paint's edge stands: they take their alpha from the least layer that
    // explains them. Paint that holds less of the key somewhere (an orange
    // disc, lime, any darker green) is not taken, nor, behind its edge,
    // paint lighter than the key.
    void find_glow_cores() {
        std::vector<int>& stack = buffers_.stack;
        stack.clear();
        for (size_t i = 0; i < n_; ++i) {
            if (state_[i] == SOFT)
                stack.push_back(int(i));
        }
        grow(state_, w_, h_, CHECKED, stack, [&](int i, int j) {
            return light_over_key(size_t(j)) && light_over_key(size_t(i)) && !step_edge(j, true);
        });
        // A core lies among the glow's rays; light paint reached so (leaflets
        // of light green over a dull key) meets the background more than the
        // glow. Each part is weighed against the soft regions as they were
        // found, not against cores taken before it.
        const std::vector<int>& members = buffers_.members;
        for (size_t start = 0; start < n_; ++start) {
            if (state_[start] != CHECKED)
                continue;
            state_[start] = CHECKED | VISITED;
            size_t soft = 0, background = 0;
            gather(
                int(start),
                [&](int j) {
                    if (state_[size_t(j)] != CHECKED)
                        return false;
                    state_[size_t(j)] = CHECKED | VISITED;
                    return true;
                },
                [&](int j) {
                    soft += state_[size_t(j)] == SOFT;
                    background += state_[size_t(j)] == BACKGROUND;
                });
            // A part that lets most of the key through is light paint over a
            // dull key as much as a faint core, unless the glow meets it
            // along a side rather than through a few stray pixels at its
            // rim. A dense part comes out nearly opaque either way.
            const float size = float(members.size());
            const bool core =
                soft > background &&
                (size < PINCH_MIN_PIXELS || float(soft) >= PINCH_CONTACT * std::sqrt(size) ||
                 mean_opacity(members) > GLASS_OPACITY);
            for (const int i : members)
                state_[size_t(i)] = core ? SOFT | VISITED : ART;
        }
        for (uchar& st : state_)
            st &= uchar(~VISITED);
    }

    // Whether pixel `i` is the key with light added: no channel below the key
    // field's by more than noise, one above it by more than the background's
    // colour reaches.
    bool light_over_key(size_t i) const {
        if (kept(i) || transparent(i))
            return false;
        int x, y;
        coordinates_.of(int(i), x, y);
        float k[4];
        field_->at(x, y, k);
        const uchar* p = pixel(i);
        const float noise = GREY_BASE + GREY_NOISE * field_->colour_noise();
        bool above = false;
        for (int c = 0; c < 3; ++c) {
            if (float(p[c]) < k[c] - noise)
                return false;
            above = above || float(p[c]) > k[c] + colour_reach_;
        }
        return above;
    }

    // The sums over (a sample of) a region that tell a layer over the key
    // from paint: its colour, the key field's, what is left of each pixel
    // with the key taken out in proportion to its opacity, and the opacity.
    struct LayerSums {
        double colour[3] = {0, 0, 0};
        double key[3] = {0, 0, 0};
        double left[3] = {0, 0, 0};
        double opacity = 0.0;
        size_t n = 0;
    };

    LayerSums layer_sums(const std::vector<int>& members) const {
        LayerSums sums;
        sums.n = sample(members, [&](size_t i, const uchar* p, const float* k) {
            const float a = std::clamp(opacity(i), 0.0f, 1.0f);
            sums.opacity += a;
            for (int c = 0; c < 3; ++c) {
                sums.colour[c] += p[c];
                sums.key[c] += k[c];
                sums.left[c] += double(p[c]) - (1.0 - a) * k[c];
            }
        });
        return sums;
    }

    // Whether a region, taken together, is the key under a layer that paint
    // is not: light (a glow, glass), which only adds to the key, so that no
    // channel of its mean lies below the key's; or grey (smoke, a shadow), so
    // that what is left with the key taken out is grey on average. Within
    // what noise leaves in a single pixel, either way.
    bool layer_over_key_on_average(const LayerSums& sums) const {
        const double noise = GREY_BASE + GREY_NOISE * field_->colour_noise();
        bool light = true;
        for (int c = 0; c < 3; ++c)
            light = light && (sums.colour[c] - sums.key[c]) / double(sums.n) >= -noise;
        const auto [lo, hi] = std::minmax({sums.left[0], sums.left[1], sums.left[2]});
        return light || (hi - lo) / double(sums.n) <= noise;
    }

    // Whether no channel of a region's mean colour lies above the key's
    // beyond what noise leaves in a pixel: nothing there adds light, as a
    // glow of any colour does somewhere.
    bool darker_than_key_on_average(const LayerSums& sums) const {
        const double noise = GREY_BASE + GREY_NOISE * field_->colour_noise();
        for (int c = 0; c < 3; ++c) {
            if ((sums.colour[c] - sums.key[c]) / double(std::max<size_t>(sums.n, 1)) > noise)
                return false;
        }
        return sums.n > 0;
    }

    // Whether no layer over the key explains a region at its opacity, and
    // the least layer that does explain its mean colour is much more opaque:
    // paint that holds much of the key (dark green over a dull key, as grey
    // as a shadow within a pixel's noise) is read as far too little opacity.
    // What is left with the key taken out lies below zero in some channel on
    // average, beyond the field's own error and what noise leaves in a mean
    // (a layer's colour is never negative), and the least alpha that
    // explains the mean (as least_layer_alpha, allowing the field's error)
    // exceeds the mean opacity by LAYER_GAP. A shadow, smoke or a glow of any
    // colour is explained at about its opacity; a yellow glow over a key with
    // blue in it reads a little too little opacity, not that much.
    bool no_layer_explains(const LayerSums& sums) const {
        if (sums.n == 0)
            return false;
        const double count = double(sums.n);
        const double noise = GREY_BASE + GREY_NOISE * field_->colour_noise() / std::sqrt(count);
        if (std::min({sums.left[0], sums.left[1], sums.left[2]}) / count >= -noise)
            return false;
        double least = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double p = sums.colour[c] / count, k = sums.key[c] / count;
            const double room = p > k ? 255.0 - k : k;
            const double beyond = std::abs(p - k) - GREY_BASE;
            if (room >= 1.0 && beyond > 0.0)
                least = std::max(least, beyond / room);
        }
        return least >= sums.opacity / count + LAYER_GAP;
    }

    // Whether a soft region grows from pixel `i` into its neighbour `j`.
    // `outside`: the region grows from the background outside the drawing,
    // where glass may stand against it; inside, solid art encloses what a
    // step leads to, and light grey there is a highlight on paint.
    bool soft_step(int i, int j, bool outside) const {
        const float opaque = 1.0f - t_.fg;
        // Opacity alone cannot tell a shadow at half strength from green art
        // beside it; the colour itself changes gradually within a shadow too.
        const int colour_step = int(t_.smooth * key_excess_);
        const float slope_min = SLOPE_BASE + SLOPE_NOISE * t_.sigma;
        const float to = opacity(size_t(j));
        if (to >= opaque || kept(size_t(j)) || dark_key_paint(j) || steepest_step(j) > t_.smooth ||
            step_edge(j, outside))
            return false;
        const uchar* a = pixel(size_t(i));
        const uchar* b = pixel(size_t(j));
        if (!transparent(size_t(i)) && std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]),
                                                 std::abs(a[2] - b[2])}) > colour_step)
            return false;
        return to <= SOFT_FREE_OPACITY || neutral_saturation(b, to) <= SOFT_MAX_SATURATION ||
               slope(j) >= slope_min;
    }

    // The largest difference in opacity between pixel `i` and its four
    // neighbours. Across the edge of a drawing it is large in one direction
    // even where the edge runs at a shallow angle and the steps along it are
    // small; in a shadow or glow it is small every way.
    float steepest_step(int i) const {
        int x, y;
        coordinates_.of(i, x, y);
        const float own = std::max(opacity(size_t(i)), 0.0f);
        float steepest = 0.0f;
        const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w_ ? i + 1 : -1, y > 0 ? i - w_ : -1,
                             y + 1 < h_ ? i + w_ : -1};
        for (const int j : next) {
            if (j >= 0)
                steepest = std::max(steepest, std::abs(std::max(opacity(size_t(j)), 0.0f) - own));
        }
        return steepest;
    }

    // A pixel that holds as much key as the background but is darker in the
    // key's own channels than noise explains: green paint, not the background
    // under a glow (light only adds) nor under a shadow (which takes key away,
    // so its opacity rises).
    bool dark_key_paint(int i) const {
        if (!axis_.chromatic() || opacity(size_t(i)) > t_.bg ||
            (colour_[size_t(i)] & COLOUR_CLASS) != OTHER_COLOUR)
            return false;
        int x, y;
        coordinates_.of(i, x, y);
        float k[4];
        field_->at(x, y, k);
        const uchar* p = pixel(size_t(i));
        return axis_.high_level(p[0], p[1], p[2]) <
               axis_.high_level(k[0], k[1], k[2]) - colour_reach_;
    }

    // Whether pixel `i` is the key under a shadow: with the key taken out in
    // proportion to its opacity, what is left is as grey as noise allows (in
    // levels, not divided by the opacity, which would magnify dark paint's
    // colour as much as noise) and dark. Shadows may be steep; a lighter
    // grey over the key with a step at its edge is dark green paint as much
    // as smoke, and paint is what a step says.
    bool shadow_over_key(int i) const { return grey_over_key(i, false); }

    // Whether pixel `i` is the key under light grey or white glass or a
    // glow: as grey as noise allows, light, and letting most of the key
    // through. Dark green paint over a dull key can be as grey, but lies
    // between a shadow and glass.
    bool glass_over_key(int i) const { return grey_over_key(i, true); }

    bool grey_over_key(int i, bool light) const {
        int x, y;
        coordinates_.of(i, x, y);
        float k[4];
        field_->at(x, y, k);
        const uchar* p = pixel(size_t(i));
        const float a = std::clamp(opacity(size_t(i)), 0.0f, 1.0f);
        float lo = 1e9f, hi = -1e9f;
        for (int c = 0; c < 3; ++c) {
            const float left = float(p[c]) - (1.0f - a) * k[c];
            lo = std::min(lo, left);
            hi = std::max(hi, left);
        }
        const float noise = GREY_BASE + GREY_NOISE * field_->colour_noise();
        if (hi - lo > noise)
            return false;
        if (light)
            return a <= GLASS_OPACITY && lo >= a * GLASS_LEVEL - noise;
        return hi <= a * SHADOW_LEVEL + noise;
    }

    // Whether pixel `i` lies on a step, in any of four directions: the mean
    // opacity of the STEP_REACH pixels on one side and on the other differ
    // by t_.step or more, or their mean colour by the colour step (paint as
    // light as the key lightened, light green over a dull key, steps in
    // colour rather than opacity). Paint levels off behind its edge; where
    // the far side keeps changing the same way, it is a glow. A step whose
    // far side is the key under black is a steep shadow, and with `glass`,
    // one whose far side is the key under light grey letting most of it
    // through is glass, rather than the edge of paint. A glow's steep ring
    // with a flat colour behind it is not told from paint so: light-green
    // paint over a dull key is the key lightened as much.
    bool step_edge(int i, bool glass) const {
        int x, y;
        coordinates_.of(i, x, y);
        const float colour_step = COLOUR_STEP_BASE + STEP_NOISE * field_->colour_noise() *
                                                         std::sqrt(2.0f / float(STEP_REACH));
        const float rising = std::max(MIN_RISE, 2.0f * t_.sigma);
        std::optional<bool> adds_light; // adds_light_to_key(i), once asked
        const auto across = [&](int dx, int dy) {
            float before = 0.0f, after = 0.0f;
            float before_rgb[3] = {0, 0, 0}, after_rgb[3] = {0, 0, 0};
            int nb = 0, na = 0, last_before = -1, last_after = -1;
            int bg_before = 0, bg_after = 0;
            const auto add = [&](int j, float& sum, float* rgb, int& n) {
                sum += std::max(opacity(size_t(j)), 0.0f);
                const uchar* p = pixel(size_t(j));
                for (int c = 0; c < 3; ++c)
                    rgb[c] += p[c];
                ++n;
            };
            for (int k = 1; k <= STEP_REACH; ++k) {
                const int bx = x - k * dx, by = y - k * dy, ax = x + k * dx, ay = y + k * dy;
                if (bx >= 0 && by >= 0 && by < h_ && bx < w_) {
                    last_before = by * w_ + bx;
                    add(last_before, before, before_rgb, nb);
                    bg_before += state_[size_t(last_before)] == BACKGROUND;
                }
                if (ax >= 0 && ay >= 0 && ax < w_ && ay < h_) {
                    last_after = ay * w_ + ax;
                    add(last_after, after, after_rgb, na);
                    bg_after += state_[size_t(last_after)] == BACKGROUND;
                }
            }
            // Right at the background outside (two of the pixels on one
            // side are background, none on the other), a shadow or glow
            // begins as faintly as the background ends.
            const bool rim =
                std::min(bg_before, bg_after) == 0 && std::max(bg_before, bg_after) >= 2;
            if (rim && jumps_from_background(x, y, dx, dy, bg_before > 0 ? 1 : -1, glass))
                return true;
            if (nb == 0 || na == 0)
                return false;
            const float rise = after / float(na) - before / float(nb);
            float colour_rise = 0.0f;
            for (int c = 0; c < 3; ++c)
                colour_rise = std::max(
                    colour_rise, std::abs(after_rgb[c] / float(na) - before_rgb[c] / float(nb)));
            // There a step counts from a lower rise: what steps up from the
            // background and levels off is paint, however dark (a tree's
            // dark tiers are the key under a shadow by colour).
            const bool in_opacity = std::abs(rise) >= (rim ? RIM_STEP * t_.bg : t_.step);
            if (!in_opacity && colour_rise < (rim ? colour_reach_ : colour_step))
                return false;
            // Paint levels off behind its edge; a glow keeps changing.
            const int side = rim          ? (bg_before > 0 ? 1 : -1)
                             : in_opacity ? (rise > 0.0f ? 1 : -1)
                             : (after_rgb[0] + after_rgb[1] + after_rgb[2]) / float(na) >
                                     (before_rgb[0] + before_rgb[1] + before_rgb[2]) / float(nb)
                                 ? 1
                                 : -1;
            // A soft region of light added to the key (a glow's halo) grows
            // on up to where its step is steepest, when a light stands
            // beyond it, rather than stopping short of it where the window
            // first sees the rise ahead: the pixels before the bright line
            // at a glow's middle are the halo, not paint, and left as paint
            // they keep the key's colour. A region darkening the key, one
            // already at the steepest point or past it, and one rising to
            // paint darker than the key in some channel (a leaf over a
            // dull key, its edge smeared by JPEG) meet the edge as before.
            const float behind = (side > 0 ? before / float(nb) : after / float(na));
            if (!rim && opacity(size_t(i)) - behind > rising) {
                if (!adds_light)
                    adds_light = adds_light_to_key(i);
                if (*adds_light && steepest_ahead(x, y, dx, dy, in_opacity, side) &&
                    light_ahead(x, y, dx, dy, side))
                    return false;
            }
            float near_o = 0.0f, far_o = 0.0f, near_rgb[3] = {0, 0, 0}, far_rgb[3] = {0, 0, 0};
            int nn = 0, nf = 0;
            for (int k = 1; k <= 2 * STEP_REACH; ++k) {
                const int fx = x + side * k * dx, fy = y + side * k * dy;
                if (fx < 0 || fy < 0 || fx >= w_ || fy >= h_)
                    break;
                if (k <= STEP_REACH)
                    add(fy * w_ + fx, near_o, near_rgb, nn);
                else
                    add(fy * w_ + fx, far_o, far_rgb, nf);
            }
            if (nf > 0 && nn > 0) {
                const float more = std::abs(far_o / float(nf) - near_o / float(nn));
                float more_rgb = 0.0f;
                for (int c = 0; c < 3; ++c)
                    more_rgb = std::max(more_rgb,
                                        std::abs(far_rgb[c] / float(nf) - near_rgb[c] / float(nn)));
                if (in_opacity ? more * 2.0f >= std::abs(rise) : more_rgb * 2.0f >= colour_rise)
                    return false;
            }
            const int far = side > 0 ? last_after : last_before;
            return (rim || !shadow_over_key(far)) && !(glass && glass_over_key(far));
        };
        return across(1, 0) || across(0, 1) || across(1, 1) || across(1, -1);
    }

    // Whether pixel `i` holds light added to the key: a channel above the key
    // field's by more than the background's colour reaches.
    bool adds_light_to_key(int i) const {
        int x, y;
        coordinates_.of(i, x, y);
        float k[4];
        field_->at(x, y, k);
        const uchar* p = pixel(size_t(i));
        for (int c = 0; c < 3; ++c) {
            if (float(p[c]) > k[c] + colour_reach_)
                return true;
        }
        return false;
    }

    // Whether a pixel within 2 STEP_REACH of (x, y) towards side `side` along
    // (dx, dy) is a light: no channel darker than the key field's beyond
    // what the background's colour reaches. A glow's middle is; paint
    // that darkens any channel of the key is not, whatever else it adds.
    bool light_ahead(int x, int y, int dx, int dy, int side) const {
        float k[4];
        field_->at(x, y, k);
        for (int step = 1; step <= 2 * STEP_REACH; ++step) {
            const int ax = x + side * step * dx, ay = y + side * step * dy;
            if (ax < 0 || ay < 0 || ax >= w_ || ay >= h_)
                break;
            const uchar* p = pixel(size_t(ay) * w_ + ax);
            if (float(p[0]) >= k[0] - colour_reach_ && float(p[1]) >= k[1] - colour_reach_ &&
                float(p[2]) >= k[2] - colour_reach_)
                return true;
        }
        return false;
    }

    // Whether the steepest rise towards side `side` of (x, y) along (dx, dy),
    // among the steps between neighbours within STEP_REACH pixels either way,
    // lies further towards that side than the two steps at (x, y) itself: the
    // edge stands ahead, where the rise is steepest. Rises in opacity, or in
    // the sum of the channels.
    bool steepest_ahead(int x, int y, int dx, int dy, bool in_opacity, int side) const {
        const auto value = [&](size_t i) {
            if (in_opacity)
                return opacity(i);
            const uchar* p = pixel(i);
            return float(p[0] + p[1] + p[2]);
        };
        float best = -1e9f;
        int best_k = 0;
        for (int k = -STEP_REACH; k < STEP_REACH; ++k) {
            const int ax = x + k * dx, ay = y + k * dy, bx = ax + dx, by = ay + dy;
            if (ax < 0 || ay < 0 || ax >= w_ || ay >= h_ || bx < 0 || by < 0 || bx >= w_ ||
                by >= h_)
                continue;
            const float change =
                float(side) * (value(size_t(by) * w_ + bx) - value(size_t(ay) * w_ + ax));
            if (change > best) {
                best = change;
                best_k = k;
            }
        }
        // The step from x + k to x + k + 1; those at -1 and 0 touch (x, y).
        return side > 0 ? best_k >= 1 : best_k <= -2;
    }

    // Whether pixel (x, y) lies where the colour jumps from the background
    // outside, which lies on side -`s` along (dx, dy). A shadow or glow
    // begins as faintly as the background ends: its colour leaves the
    // background's reach by a small step. Paint's edge is as sharp as
    // anti-aliasing: from the last pixel of the background to the one past
    // (x, y) its colour jumps by more than that reach, however dark, light or
    // unevenly shaded the paint behind (a tree's dark tiers, a lime body
    // shaded olive at its rim). With `glass`, see-through glass stays soft.
    bool jumps_from_background(int x, int y, int dx, int dy, int s, bool glass) const {
        const auto inside = [&](int xx, int yy) {
            return xx >= 0 && yy >= 0 && xx < w_ && yy < h_;
        };
        // Over three pixels, wherever the anti-aliasing lies.
        const auto at = [&](int k) {
            const int xx = x + k * s * dx, yy = y + k * s * dy;
            return inside(xx, yy) ? pixel(size_t(yy) * w_ + xx) : nullptr;
        };
        const uchar* ref = at(-3);
        if (!ref)
            return false;
        const auto distance = [&](int k) {
            const uchar* p = at(k);
            return p ? std::max({std::abs(p[0] - ref[0]), std::abs(p[1] - ref[1]),
                                 std::abs(p[2] - ref[2])})
                     : 0;
        };
        const int jump = std::max(distance(1) - distance(-2), distance(2) - distance(-1));
        if (float(jump) < colour_reach_ || float(jump) < JUMP_SHARE * float(distance(3)))
            return false;
        const int inner_x = x + 2 * s * dx, inner_y = y + 2 * s * dy;
        if (!inside(inner_x, inner_y) || layer_alpha_at(inner_y * w_ + inner_x) < JUMP_LAYER)
            return false;
        const int beyond_x = x + STEP_REACH * s * dx, beyond_y = y + STEP_REACH * s * dy;
        return !(glass && inside(beyond_x, beyond_y) && glass_over_key(beyond_y * w_ + beyond_x));
    }

    // The least alpha at which any colour laid over the key field explains
    // pixel `i`, channels within the background's noise of the key's left
    // out.
    float layer_alpha_at(int i) const {
        int x, y;
        coordinates_.of(i, x, y);
        float k[4];
        field_->at(x, y, k);
        return least_layer_alpha(pixel(size_t(i)), k, LAYER_NOISE * field_->colour_noise(), 0.0f);
    }

    // How much opacity changes across SLOPE_REACH pixels either side of
    // pixel `i`, across and down together.
    float slope(int i) const {
        int x, y;
        coordinates_.of(i, x, y);
        const int l = std::max(0, x - SLOPE_REACH), r = std::min(w_ - 1, x + SLOPE_REACH);
        const int t = std::max(0, y - SLOPE_REACH), b = std::min(h_ - 1, y + SLOPE_REACH);
        const auto at = [&](int xx, int yy) { return opacity(size_t(yy) * w_ + xx); };
        return std::abs(at(r, y) - at(l, y)) + std::abs(at(x, b) - at(x, t));
    }

    // The spread between the largest and smallest channel of a pixel's colour
    // with the cell's key unmixed at alpha `opacity`.
    int neutral_saturation(const uchar* p, float opacity) const {
        const float key[3] = {float(key_.r), float(key_.g), float(key_.b)};
        float lo = 1e9f, hi = -1e9f;
        for (int c = 0; c < 3; ++c) {
            const float art = (float(p[c]) - (1.0f - opacity) * key[c]) / opacity;
            lo = std::min(lo, art);
            hi = std::max(hi, art);
        }
        return int(hi - lo);
    }

    // Small parts that hold key everywhere and touch nothing opaque: a dot of
    // a see-through overlay or a faint star beside the drawing. Green paint
    // comes in larger areas or next to something solid (an outline, eyes);
    // parts this small are taken as overlays, neutral or coloured.
    void find_faint_islands() {
        const float opaque = 1.0f - t_.fg;
        const size_t largest = std::max<size_t>(ISLAND_MIN_PIXELS, n_ / ISLAND_SHARE);
        const std::vector<int>& members = buffers_.members;
        const auto partial = [&](size_t i) {
            return state_[i] == ART && opacity(i) < opaque && !kept(i) &&
                   (opacity(i) > t_.bg || (colour_[i] & COLOUR_CLASS) != OTHER_COLOUR);
        };
        for (size_t start = 0; start < n_; ++start) {
            if (!partial(start))
                continue;
            state_[start] = CHECKED;
            bool anchored = false;
            gather(
                int(start),
                [&](int j) {
                    if (!partial(size_t(j)))
                        return false;
                    state_[size_t(j)] = CHECKED;
                    return true;
                },
                [&](int j) {
                    anchored = anchored || state_[size_t(j)] == ART || state_[size_t(j)] == EDGE;
                });
            const bool island = !anchored && members.size() <= largest;
            for (const int i : members)
                state_[size_t(i)] = island ? SOFT : CHECKED;
        }
        settle_checked();
    }

    // Pixels of the drawing within EDGE_REACH of the background or a soft
    // region: the anti-aliased edge.
    void find_edges() {
        find_partial_edges(false);
        // alpha_ is not filled yet and serves as scratch here.
        std::vector<uchar>& near_row = alpha_;
        near_row.resize(n_);
        for (int y = 0; y < h_; ++y) {
            const uchar* s = state_.data() + size_t(y) * w_;
            uchar* out = near_row.data() + size_t(y) * w_;
            int last = -1000000;
            for (int x = 0; x < w_; ++x) {
                if (s[x] == BACKGROUND || s[x] == SOFT)
                    last = x;
                out[x] = x - last <= EDGE_REACH ? 1 : 0;
            }
            last = 1000000;
            for (int x = w_ - 1; x >= 0; --x) {
                if (s[x] == BACKGROUND || s[x] == SOFT)
                    last = x;
                out[x] |= last - x <= EDGE_REACH ? 1 : 0;
            }
        }
        std::vector<uchar> near(static_cast<size_t>(w_));
        for (int y = 0; y < h_; ++y) {
            // Near the background or a soft region in any of the rows within
            // EDGE_REACH: a whole row at a time, which vectorises.
            std::fill(near.begin(), near.end(), uchar(0));
            for (int yy = std::max(0, y - EDGE_REACH); yy <= std::min(h_ - 1, y + EDGE_REACH);
                 ++yy) {
                const uchar* r = near_row.data() + size_t(yy) * w_;
                for (int x = 0; x < w_; ++x)
                    near[size_t(x)] |= r[x];
            }
            uchar* s = state_.data() + size_t(y) * w_;
            for (int x = 0; x < w_; ++x) {
                if (s[x] == ART && near[size_t(x)])
                    s[x] = EDGE;
            }
        }
        find_partial_edges(true);
    }

    // Partly keyed pixels of the drawing joined to the background or a soft
    // region through other partly keyed ones, up to EDGE_DEPTH pixels in: the
    // steep inner part of a drop shadow, an edge blurred over several pixels.
    // With `from_light_rims`, joined instead to an edge pixel that adds light
    // to the key, on a step up to more opaque drawing: a glow's halo that
    // noise kept from growing as a soft region is edge, and the line at its
    // middle is anti-aliased against it; left as drawing, those pixels keep
    // the key's colour.
    void find_partial_edges(bool from_light_rims) {
        const float opaque = 1.0f - t_.fg;
        const float rise = std::max(MIN_RISE, 2.0f * t_.sigma);
        std::vector<int>& frontier = buffers_.frontier;
        std::vector<int>& next = buffers_.next;
        frontier.clear();
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const size_t i = size_t(y) * w_ + x;
                if (from_light_rims ? state_[i] != EDGE
                                    : state_[i] != BACKGROUND && state_[i] != SOFT)
                    continue;
                if (((x > 0 && state_[i - 1] == ART) || (x + 1 < w_ && state_[i + 1] == ART) ||
                     (y > 0 && state_[i - w_] == ART) || (y + 1 < h_ && state_[i + w_] == ART)) &&
                    (!from_light_rims || adds_light_to_key(int(i))))
                    frontier.push_back(int(i));
            }
        }
        for (int depth = 0; depth < EDGE_DEPTH && !frontier.empty(); ++depth) {
            next.clear();
            for (const int i : frontier) {
                int x, y;
                coordinates_.of(i, x, y);
                const int around[4] = {x > 0 ? i - 1 : -1, x + 1 < w_ ? i + 1 : -1,
                                       y > 0 ? i - w_ : -1, y + 1 < h_ ? i + w_ : -1};
                const float from = std::max(opacity(size_t(i)), 0.0f);
                for (const int j : around) {
                    // Only while opacity keeps rising: where it levels off,
                    // the drawing itself begins (green art, for one).
                    if (j >= 0 && state_[size_t(j)] == ART && !kept(size_t(j)) &&
                        opacity(size_t(j)) < opaque && opacity(size_t(j)) > from + rise &&
                        (!from_light_rims || rises_beyond(j, from, rise))) {
                        state_[size_t(j)] = EDGE;
                        next.push_back(j);
                    }
                }
            }
            frontier.swap(next);
        }
    }

    // Whether pixel `j`, reached from a pixel of opacity `from`, lies on a
    // step: a neighbour of the drawing is more opaque by `rise`, and by a
    // step's height than `from`. Inside flat paint that holds key (green art)
    // nothing rises so.
    bool rises_beyond(int j, float from, float rise) const {
        int x, y;
        coordinates_.of(j, x, y);
        const float own = opacity(size_t(j));
        const int around[4] = {x > 0 ? j - 1 : -1, x + 1 < w_ ? j + 1 : -1, y > 0 ? j - w_ : -1,
                               y + 1 < h_ ? j + w_ : -1};
        for (const int k : around) {
            if (k >= 0 && state_[size_t(k)] == ART && opacity(size_t(k)) > own + rise &&
                opacity(size_t(k)) - from > t_.step)
                return true;
        }
        return false;
    }

    // Whether the soft region `members` is, where colour is stored coarsely,
    // the paint's colour bled into the key: half its pixels or more as bright
    // as the key, which a shadow darkens and a glow lightens.
    bool bled_key(const std::vector<int>& members) const {
        if (!options_.coarse_colour)
            return false;
        size_t bright = 0;
        for (const int j : members)
            bright += (colour_[size_t(j)] & KEY_BRIGHT) != 0;
        return 2 * bright >= members.size();
    }

    // The colour of the paint beside a soft region whose rim (the edge pixels
    // it touches) is rim[first...]: the mean of the drawing's pixels within
    // BLUR_REACH of the rim or, where a stroke too thin to have any lies
    // there, of the most opaque edge pixels, as edge_alpha takes them. False
    // when there is neither.
    bool paint_beside(const std::vector<int>& rim, size_t first, double paint[3]) const {
        const auto around_rim = [&](auto visit) {
            for (size_t r = first; r < rim.size(); ++r) {
                int x, y;
                coordinates_.of(rim[r], x, y);
                for (int yy = std::max(0, y - BLUR_REACH); yy <= std::min(h_ - 1, y + BLUR_REACH);
                     ++yy) {
                    for (int xx = std::max(0, x - BLUR_REACH);
                         xx <= std::min(w_ - 1, x + BLUR_REACH); ++xx)
                        visit(size_t(yy) * w_ + xx);
                }
            }
        };
        float highest_edge = -1.0f;
        bool art = false;
        around_rim([&](size_t j) {
            art = art || state_[j] == ART;
            if (state_[j] == EDGE)
                highest_edge = std::max(highest_edge, opacity(j));
        });
        if (!art && highest_edge < 0.0f)
            return false;
        size_t n = 0;
        paint[0] = paint[1] = paint[2] = 0.0;
        around_rim([&](size_t j) {
            if (art ? state_[j] != ART : state_[j] != EDGE || opacity(j) < highest_edge - PLATEAU)
                return;
            const uchar* q = pixel(j);
            for (int c = 0; c < 3; ++c)
                paint[c] += q[c];
            ++n;
        });
        for (int c = 0; c < 3; ++c)
            paint[c] /= double(n);
        return true;
    }

    // Whether the soft region `members`, whose rim is rim[first...], is the
    // paint beside it mixed into the key: fine detail (a fern's teeth, hair)
    // or a fade of the paint itself, which a soft region grows into as into a
    // shadow. Its mean colour lies between the key and that paint, and less
    // than half as far from the line joining them as from the grey layers
    // over the key (a thin stroke's pixels tell its paint only roughly), and
    // it is darker than the key: a shadow is grey (or the key darkened), a
    // glow of the paint's own colour adds light. If so, `paint` holds it.
    bool blurred_paint(const std::vector<int>& members, const std::vector<int>& rim, size_t first,
                       double paint[3]) const {
        const LayerSums sums = layer_sums(members);
        if (sums.n == 0)
            return false;
        const double count = double(sums.n);
        const double noise = GREY_BASE + GREY_NOISE * field_->colour_noise() / std::sqrt(count);
        double key[3], mean[3], towards[3];
        for (int c = 0; c < 3; ++c) {
            key[c] = sums.key[c] / count;
            mean[c] = sums.colour[c] / count - key[c];
        }
        // Grey layers over the key, k + s (g - k), span the plane of grey and
        // the key; how far the mean lies off it. Shadows, and most regions,
        // are told without looking for the paint.
        const double normal[3] = {key[2] - key[1], key[0] - key[2], key[1] - key[0]};
        const double normal_length = std::sqrt(dot(normal, normal));
        const float difference[3] = {float(mean[0]), float(mean[1]), float(mean[2])};
        if (normal_length < 1.0 || luma(difference) >= -noise)
            return false;
        const double off_grey = std::abs(dot(mean, normal)) / normal_length;
        if (off_grey <= noise || !paint_beside(rim, first, paint))
            return false;
        for (int c = 0; c < 3; ++c)
            towards[c] = paint[c] - key[c];
        const double length2 = dot(towards, towards);
        if (length2 < double(MIN_ART_DISTANCE) * MIN_ART_DISTANCE)
            return false;
        const double share = dot(mean, towards) / length2;
        double off_line[3];
        for (int c = 0; c < 3; ++c)
            off_line[c] = mean[c] - share * towards[c];
        return share > 0.0 && share < 1.0 && 2.0 * std::sqrt(dot(off_line, off_line)) < off_grey;
    }

    // Marks with EDGE_OF_SOFT the edge pixels joined, through edge pixels, to
    // a soft region larger than a faint island: the rim of a glow or a
    // shadow, whose rays and wisps may step from the background as sharply as
    // paint does, but which fade as a whole. The soft specks that noise
    // leaves along a drawing's rim join nothing, nor does the key that JPEG
    // bled the paint's colour into, nor paint blurred into the key: the paint
    // beside them has an edge. Soft pixels are marked with what they are.
    void find_soft_rims() {
        soft_rim_.assign(n_, 0);
        blurred_paints_.clear();
        const size_t largest = std::max<size_t>(ISLAND_MIN_PIXELS, n_ / ISLAND_SHARE);
        std::vector<int>& rim = buffers_.frontier;
        rim.clear();
        const auto take_edge = [&](int j) {
            if (state_[size_t(j)] == EDGE && soft_rim_[size_t(j)] == 0) {
                soft_rim_[size_t(j)] = EDGE_OF_SOFT;
                rim.push_back(j);
            }
        };
        for (size_t start = 0; start < n_; ++start) {
            if (state_[start] != SOFT || soft_rim_[start] != 0)
                continue;
            soft_rim_[start] = SOFT_SEEN;
            const size_t first = rim.size();
            gather(
                int(start),
                [&](int j) {
                    if (state_[size_t(j)] != SOFT || soft_rim_[size_t(j)] != 0)
                        return false;
                    soft_rim_[size_t(j)] = SOFT_SEEN;
                    return true;
                },
                take_edge);
            const bool large = buffers_.members.size() > largest;
            const bool bled = bled_key(buffers_.members);
            double paint[3];
            const bool blurred = !bled && large && blurred_paints_.size() < MOST_BLURRED &&
                                 blurred_paint(buffers_.members, rim, first, paint);
            if (!large || bled || blurred) {
                for (size_t r = first; r < rim.size(); ++r)
                    soft_rim_[size_t(rim[r])] = 0;
                rim.resize(first);
            }
            if (bled)
                for (const int j : buffers_.members)
                    soft_rim_[size_t(j)] = BLED_SOFT;
            if (blurred) {
                const uchar mark = uchar(BLURRED_SOFT + blurred_paints_.size());
                blurred_paints_.push_back({float(paint[0]), float(paint[1]), float(paint[2])});
                for (const int j : buffers_.members)
                    soft_rim_[size_t(j)] = mark;
            }
        }
        while (!rim.empty()) {
            const int i = rim.back();
            rim.pop_back();
            int x, y;
            coordinates_.of(i, x, y);
            if (x > 0)
                take_edge(i - 1);
            if (x + 1 < w_)
                take_edge(i + 1);
            if (y > 0)
                take_edge(i - w_);
            if (y + 1 < h_)
                take_edge(i + w_);
        }
    }

    // The opacity of the most opaque art within `reach` pixels of (x, y)
    // each way; below 0 when there is none.
    float highest_art_within(int x, int y, int reach) const {
        float highest = -1.0f;
        for (int yy = std::max(0, y - reach); yy <= std::min(h_ - 1, y + reach); ++yy) {
            for (int xx = std::max(0, x - reach); xx <= std::min(w_ - 1, x + reach); ++xx) {
                const size_t j = size_t(yy) * w_ + xx;
                if (state_[j] == ART)
                    highest = std::max(highest, std::max(opacity(j), 0.0f));
            }
        }
        return highest;
    }

    // An edge pixel's alpha. Where the edge is sharp, the art just inside it
    // is known: its colour F is the mean of the most opaque pixels of the
    // drawing nearby (not edge or soft themselves). The pixel is a mixture
    // of F, the key K and, often, a dark outline or shadow; solving for the
    // shares of F and of black gives its alpha, exactly for a plain edge
    // whatever colour the art is (red on green, dark green on green), and
    // without turning an outlined yellow edge orange. Where the edge is not
    // sharp, or F is neutral or lies too close to the key, it is taken as
    // neutral art. A sharp edge with no art inside it nearby is a stroke too
    // thin to have any (a stem, a vein), whose most opaque pixels are its art.
    float edge_alpha(int x, int y, EdgeColour& colour) const {
        float highest = -1e9f, lowest = 1e9f, highest_art = -1e9f;
        bool beside_soft = false, beside_background = false;
        // The field at this pixel alone: partly transparent pixels are few.
        float k[4];
        field_->at(x, y, k);
        // How far from the key the colour of the paint nearby lies, in
        // levels of its furthest channel.
        float colour_span = 0.0f;
        const int top = std::max(0, y - EDGE_REACH), bottom = std::min(h_ - 1, y + EDGE_REACH);
        const int left = std::max(0, x - EDGE_REACH), right = std::min(w_ - 1, x + EDGE_REACH);
        for (int yy = top; yy <= bottom; ++yy) {
            for (int xx = left; xx <= right; ++xx) {
                const size_t j = size_t(yy) * w_ + xx;
                const float o = std::max(opacity(j), 0.0f);
                lowest = std::min(lowest, state_[j] == BACKGROUND ? 0.0f : o);
                beside_soft = beside_soft || (state_[j] == SOFT && soft_rim_[j] != BLED_SOFT &&
                                              soft_rim_[j] < BLURRED_SOFT);
                beside_background = beside_background || state_[j] == BACKGROUND;
                if (state_[j] != BACKGROUND) {
                    highest = std::max(highest, o);
                    const uchar* q = pixel(j);
                    for (int c = 0; c < 3; ++c)
                        colour_span = std::max(colour_span, std::abs(float(q[c]) - k[c]));
                }
                if (state_[j] == ART)
                    highest_art = std::max(highest_art, o);
            }
        }
        const float own = opacity(size_t(y) * w_ + x);
        // Paint that holds much key (olive over a dull green) steps little in
        // opacity, but its colour tells the edge as well: from the background
        // to a colour no noise reaches within a couple of pixels. Beside a
        // soft region (a shadow cast by the drawing), opacity is all there is.
        const float colour_step = COLOUR_STEP_BASE + STEP_NOISE * field_->colour_noise();
        const bool steep = highest - lowest >= t_.sharp;
        const bool soft_rim = beside_soft || soft_rim_[size_t(y) * w_ + x] == EDGE_OF_SOFT;
        const bool sharp = steep || (beside_background && !soft_rim && colour_span >= colour_step);
        if (!sharp && beside_soft)
            return ramp(own, 1.0f, t_);

        // Where no art lies within reach, an edge of paint that holds key
        // (whose rim is deeper than an anti-aliased one) is measured against
        // the art further in, and a stroke too thin to have any art inside
        // its rim (a stem, a vein) against its own most opaque pixels.
        int reach = EDGE_REACH;
        uchar art_state = ART;
        float plateau = highest_art;
        const bool own_art = highest_art < 0.0f && sharp && !soft_rim;
        if (own_art) {
            colour.by_opacity = ramp(own, 1.0f, t_);
            plateau = highest_art_within(x, y, EDGE_REACH + EDGE_DEPTH);
            reach = EDGE_REACH + EDGE_DEPTH;
            if (plateau < 0.0f) {
                art_state = EDGE;
                plateau = highest;
                reach = EDGE_REACH;
            }
        }
        float art[3] = {0, 0, 0};
        int n = 0;
        for (int yy = std::max(0, y - reach); yy <= std::min(h_ - 1, y + reach); ++yy) {
            for (int xx = std::max(0, x - reach); xx <= std::min(w_ - 1, x + reach); ++xx) {
                const size_t j = size_t(yy) * w_ + xx;
                if (state_[j] != art_state || opacity(j) < plateau - PLATEAU)
                    continue;
                const uchar* q = pixel(j);
                for (int c = 0; c < 3; ++c)
                    art[c] += q[c];
                ++n;
            }
        }
        const uchar* p = pixel(size_t(y) * w_ + x);
        if (n == 0)
            return ramp(own, 1.0f, t_);
        for (int c = 0; c < 3; ++c) {
            art[c] /= float(n);
            colour.rgb[c] = art[c];
        }
        colour.index = y * w_ + x;
        // Neutral art (grey, white, black) is measured exactly by opacity on a
        // coloured key, also where a shadow lies between it and the key. A
        // stroke too thin to have art inside it whose own colour holds key
        // (moss green on a dull green) is paint that opacity would read as
        // that much fainter: glass and shadows are seldom drawn so thin.
        const bool neutral =
            std::max({art[0], art[1], art[2]}) - std::min({art[0], art[1], art[2]}) <=
                float(SOFT_MAX_SATURATION) &&
            (!own_art || 1.0f - axis_.excess(art[0], art[1], art[2]) / std::max(k[3], 1.0f) >=
                             NEUTRAL_MIN_OPACITY);
        if (neutral && axis_.chromatic())
            return sharpened_edge(ramp(own, 1.0f, t_), soft_rim, colour);
        // C - K = a (F - K) + b (black - K): the art, a dark outline or
        // shadow over it, and the key, by least squares; alpha is a + b.
        float uu = 0.0f, uv = 0.0f, vv = 0.0f, ur = 0.0f, vr = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float u = art[c] - k[c];
            const float v = -k[c];
            const float r = float(p[c]) - k[c];
            uu += u * u;
            uv += u * v;
            vv += v * v;
            ur += u * r;
            vr += v * r;
        }
        if (uu < MIN_ART_DISTANCE * MIN_ART_DISTANCE)
            return sharpened_edge(ramp(own, steep && !own_art ? highest : 1.0f, t_), soft_rim,
                                  colour);
        // Neither share may be negative: where the two together would need
        // one to be, the better of the art alone and the dark alone (a pixel
        // of the outline itself is all dark and none of the art).
        float a = ur / uu, b = 0.0f;
        if (vv > 0.0f && vr > 0.0f && vr * vr / vv > std::max(ur, 0.0f) * ur / uu) {
            a = 0.0f;
            b = vr / vv;
        }
        const float det = uu * vv - uv * uv;
        if (det > 1e-3f * uu * vv) {
            const float a2 = (ur * vv - vr * uv) / det;
            const float b2 = (vr * uu - ur * uv) / det;
            if (a2 > 0.0f && b2 > 0.0f) {
                a = a2;
                b = b2;
            }
        }
        // The thresholds, in opacity, apply to the share found.
        return sharpened_edge(ramp(a + b, 1.0f, t_), soft_rim, colour);
    }

    // Where colour is stored coarsely, an edge's colour changes over twice
    // the width of the edge itself (one colour for each two by two pixels,
    // spread again as it is decoded), and alpha measured from colour with it:
    // the share found is made twice as steep about half alpha, except on a
    // soft region's rim, which fades as it was drawn, and except for the part
    // of the colour's detail that restore_colour gave back, which is as sharp
    // as drawn. The pixel's colour holds the share found, which still unmixes
    // it (`colour`).
    float sharpened_edge(float share, bool soft_rim, EdgeColour& colour) const {
        if (!options_.coarse_colour || soft_rim)
            return share;
        colour.colour_share = share;
        const float steepening =
            1.0f + (EDGE_STEEPENING - 1.0f) * (1.0f - restored_share(colour.index));
        return std::clamp(0.5f + steepening * (share - 0.5f), 0.0f, 1.0f);
    }

    // A pixel of paint blurred into the key (blurred_paint): the share of the
    // way from the key to the paint that its colour goes, which is also the
    // colour it is unmixed towards.
    float blurred_alpha(int x, int y, const std::array<float, 3>& paint, EdgeColour& colour) const {
        float k[4];
        field_->at(x, y, k);
        const uchar* p = pixel(size_t(y) * w_ + x);
        float along = 0.0f, length2 = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float u = paint[size_t(c)] - k[c];
            along += u * (float(p[c]) - k[c]);
            length2 += u * u;
            colour.rgb[c] = paint[size_t(c)];
        }
        colour.index = y * w_ + x;
        return ramp(std::clamp(along / std::max(length2, 1.0f), 0.0f, 1.0f), 1.0f, t_);
    }

    // A soft pixel's alpha. Shadows, smoke, grey glass and white glows are
    // neutral, and opacity measures them exactly. A coloured glow (warm light,
    // blue rings) is not: its colour C lies on the line from the key K
    // towards the glow's own colour, which is most often as saturated as
    // colour goes, so its alpha is the least that explains C: the largest,
    // over the channels, share of the way from K to the edge of the colour
    // range. That least alpha is never more than the neutral one, so noise
    // can only make a pixel fainter this way, not stronger.
    float soft_alpha(int x, int y) const {
        const size_t i = size_t(y) * w_ + x;
        const float own = opacity(i);
        const uchar* p = pixel(i);
        const float neutral = ramp(own, 1.0f, t_);
        if (neutral == 0.0f || neutral_saturation(p, own) <= SOFT_MAX_SATURATION)
            return neutral;
        // The field at this pixel alone: partly transparent pixels are few.
        float k[4];
        field_->at(x, y, k);
        // A channel with little room left (the key's red at 8, say) is all
        // noise.
        const float least = least_layer_alpha(p, k, 0.0f, MIN_ROOM);
        return std::min(neutral, least <= t_.bg ? 0.0f : least);
    }

    // Where colour was stored coarsely, the pixels kept take the colour detail
    // that their brightness tells back (restore_colour_detail), and their
    // opacity from it (the background's, unchanged, measures the same),
    // before their alpha and colour are worked out. Which
    // pixels are background, soft or drawing was told from the colour as
    // decoded, whose errors the tests for those allow for.
    void restore_colour() {
        // alpha_ is not filled yet and serves as scratch here.
        std::vector<uchar>& kept = alpha_;
        kept.resize(n_);
        for (size_t i = 0; i < n_; ++i)
            kept[i] = state_[i] != BACKGROUND;
        restore_colour_detail(img_, kept, &restored_share_);
        std::vector<float> inverse(static_cast<size_t>(w_)), excess(static_cast<size_t>(w_));
        for (int y = 0; y < h_; ++y) {
            field_->inverse_excess_row(y, inverse.data());
            opacity_row(y, inverse.data(), excess.data());
        }
    }

    // How much of pixel `index`'s colour detail restore_colour gave back, 0 to
    // 1.
    float restored_share(int index) const { return restored_share_[size_t(index)] / 255.0f; }

    void compute_alpha() {
        alpha_.assign(n_, 255);
        edge_colours_.clear();
        strokes_.clear();
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const size_t i = size_t(y) * w_ + x;
                float a = 1.0f;
                switch (state_[i]) {
                case BACKGROUND:
                    a = 0.0f;
                    break;
                case SOFT:
                    if (soft_rim_[i] >= BLURRED_SOFT) {
                        EdgeColour colour;
                        a = blurred_alpha(x, y, blurred_paints_[soft_rim_[i] - BLURRED_SOFT],
                                          colour);
                        edge_colours_.push_back(colour);
                    } else {
                        a = soft_alpha(x, y);
                    }
                    break;
                case EDGE: {
                    EdgeColour colour;
                    a = edge_alpha(x, y, colour);
                    if (colour.index >= 0 && (a < COLOUR_TRUST || colour.colour_share >= 0.0f))
                        edge_colours_.push_back(colour);
                    if (colour.by_opacity >= 0.0f)
                        strokes_.push_back(
                            {int(i), uchar(round_to_int(fade_dust(colour.by_opacity) * 255.0f))});
                    break;
                }
                default:
                    break;
                }
                alpha_[i] = uchar(round_to_int(fade_dust(a) * 255.0f));
            }
        }
    }

    // How much of the drawing's inside the matte cleared that the exact key
    // would have kept: soft pixels below half alpha that lie within the
    // drawing's outline (with opaque drawing on both sides across and down),
    // further than the exact key's tolerance from the key and not the key
    // under a shadow, which a drawing casts between its own parts.
    void measure_inside() {
        std::vector<int> row_first(size_t(h_), w_), row_last(size_t(h_), -1);
        std::vector<int> col_first(size_t(w_), h_), col_last(size_t(w_), -1);
        qint64 drawing = 0;
        for (int y = 0; y < h_; ++y) {
            const uchar* a = alpha_.data() + size_t(y) * w_;
            for (int x = 0; x < w_; ++x) {
                if (a[x] < 128 || transparent(size_t(y) * w_ + x))
                    continue;
                ++drawing;
                row_first[size_t(y)] = std::min(row_first[size_t(y)], x);
                row_last[size_t(y)] = x;
                col_first[size_t(x)] = std::min(col_first[size_t(x)], y);
                col_last[size_t(x)] = std::max(col_last[size_t(x)], y);
            }
        }
        const auto cleared = [&](size_t i) {
            if ((state_[i] & ~VISITED) != SOFT || alpha_[i] >= 128 || transparent(i))
                return false;
            int x, y;
            coordinates_.of(int(i), x, y);
            if (x <= row_first[size_t(y)] || x >= row_last[size_t(y)] ||
                y <= col_first[size_t(x)] || y >= col_last[size_t(x)])
                return false;
            const uchar* p = pixel(i);
            const bool exact_keeps = std::abs(p[0] - key_.r) > EXACT_TOLERANCE ||
                                     std::abs(p[1] - key_.g) > EXACT_TOLERANCE ||
                                     std::abs(p[2] - key_.b) > EXACT_TOLERANCE;
            return exact_keeps && !shadow_over_key(int(i));
        };
        const std::vector<int>& members = buffers_.members;
        for (size_t start = 0; start < n_; ++start) {
            if ((state_[start] & VISITED) || !cleared(start))
                continue;
            state_[start] |= VISITED;
            gather(
                int(start),
                [&](int j) {
                    if ((state_[size_t(j)] & VISITED) || !cleared(size_t(j)))
                        return false;
                    state_[size_t(j)] |= VISITED;
                    return true;
                },
                [](int) {});
            const qint64 count = qint64(members.size());
            report_.enclosed_cleared += count;
            report_.largest_cleared = std::max(report_.largest_cleared, count);
        }
        for (uchar& st : state_)
            st &= uchar(~VISITED);
        report_.inside_cleared =
            report_.largest_cleared >= std::max(INSIDE_MIN_PIXELS, drawing / INSIDE_SHARE);
    }

    // Faint parts cut off from everything else: noise left in the background.
    void remove_specks() {
        // Only partly transparent pixels are visited: a part that touches the
        // opaque drawing belongs to it. Visited pixels are marked in the
        // state's top bit, cleared at the end.
        const auto open = [&](size_t i) {
            const uchar st = state_[i];
            return (st == SOFT || st == EDGE) && alpha_[i] != 0;
        };
        // A thin stroke is its own art, and so is a speck of noise: a part is
        // judged by what the opacity of its strokes says (strokes_ lies in
        // index order).
        const auto strength = [&](size_t i) {
            const auto stroke =
                std::lower_bound(strokes_.begin(), strokes_.end(), int(i),
                                 [](const StrokePixel& s, int index) { return s.index < index; });
            return stroke != strokes_.end() && stroke->index == int(i) ? int(stroke->alpha)
                                                                       : int(alpha_[i]);
        };
        const std::vector<int>& members = buffers_.members;
        for (size_t start = 0; start < n_; ++start) {
            if (!open(start))
                continue;
            state_[start] |= VISITED;
            int strongest = strength(start);
            gather(
                int(start),
                [&](int j) {
                    if (!open(size_t(j)))
                        return false;
                    state_[size_t(j)] |= VISITED;
                    strongest = std::max(strongest, strength(size_t(j)));
                    return true;
                },
                [&](int j) {
                    if (state_[size_t(j)] == ART)
                        strongest = 255;
                });
            if ((strongest < SPECK_ALPHA && members.size() <= SPECK_PIXELS) ||
                strongest < DUST_ALPHA) {
                for (const int i : members)
                    alpha_[size_t(i)] = 0;
            }
        }
        for (uchar& st : state_)
            st &= uchar(~VISITED);
    }

    // Noise makes the alpha of soft regions ragged; a 3 x 3 mean there, and
    // only there, evens it without blurring the edges of the drawing.
    void smooth_soft_alpha() {
        std::vector<uchar> out = alpha_;
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const size_t i = size_t(y) * w_ + x;
                if (state_[i] != SOFT || alpha_[i] == 0)
                    continue;
                int sum = 0, n = 0;
                for (int yy = std::max(0, y - 1); yy <= std::min(h_ - 1, y + 1); ++yy) {
                    for (int xx = std::max(0, x - 1); xx <= std::min(w_ - 1, x + 1); ++xx) {
                        sum += alpha_[size_t(yy) * w_ + xx];
                        ++n;
                    }
                }
                out[i] = uchar((sum + n / 2) / n);
            }
        }
        alpha_ = std::move(out);
    }

    // Transparent white where alpha is 0, the pixel as it was where 255, and
    // between, the colour with the key unmixed.
    void write_pixels() {
        static constexpr uchar TRANSPARENT_WHITE[4] = {255, 255, 255, 0};
        // Edge pixels with the colour of the art next to them, in index order.
        size_t next_colour = 0;
        for (int y = 0; y < h_; ++y) {
            uchar* p = img_.scanLine(y);
            const uchar* a = alpha_.data() + size_t(y) * w_;
            for (int x = 0; x < w_; ++x, p += 4) {
                const int index = y * w_ + x;
                while (next_colour < edge_colours_.size() &&
                       edge_colours_[next_colour].index < index)
                    ++next_colour;
                const EdgeColour* near =
                    next_colour < edge_colours_.size() && edge_colours_[next_colour].index == index
                        ? &edge_colours_[next_colour]
                        : nullptr;
                // A steepened edge's colour is unmixed by the share of art it
                // holds.
                const uchar share =
                    near && near->colour_share >= 0.0f
                        ? uchar(round_to_int(fade_dust(near->colour_share) * 255.0f))
                        : a[x];
                if ((a[x] == 255 && share == 255) || p[3] == 0) {
                    if (p[3] == 0)
                        std::memcpy(p, TRANSPARENT_WHITE, 4);
                    continue;
                }
                if (a[x] == 0 || share == 0) {
                    std::memcpy(p, TRANSPARENT_WHITE, 4);
                    continue;
                }
                float k[4];
                field_->at(x, y, k);
                const float alpha = float(share) / 255.0f;
                // Unmixing divides the pixel's noise by alpha: where alpha is
                // low, the art's own colour next to it is the surer guess.
                const float trust = near ? std::min(alpha / COLOUR_TRUST, 1.0f) : 1.0f;
                for (int c = 0; c < 3; ++c) {
                    float art = (float(p[c]) - (1.0f - alpha) * k[c]) / alpha;
                    if (near)
                        art = trust * std::clamp(art, 0.0f, 255.0f) + (1.0f - trust) * near->rgb[c];
                    p[c] = uchar(std::clamp(round_to_int(art), 0, 255));
                }
                p[3] = uchar((int(a[x]) * p[3] + 127) / 255);
            }
        }
    }

    const MatteOptions& options_;
    MatteReport report_;
    QImage& img_;
    const int w_, h_;
    const size_t n_;
    const RgbTriple key_;
    const KeyAxis axis_;
    const Coordinates coordinates_;
    std::optional<KeyField> field_;
    Thresholds t_;
    float key_excess_ = 1.0f;
    // How far from the key field a pixel of the background's colour lies at most.
    float colour_reach_ = BG_COLOUR_BASE;
    MatteBuffers& buffers_;
    std::vector<uchar>& state_;
    std::vector<uchar>& colour_;
    std::vector<qint16>& opacity_;
    std::vector<uchar>& alpha_;
    // EDGE_OF_SOFT for the edge pixels of a soft region's rim, and what each
    // soft pixel is (see find_soft_rims).
    std::vector<uchar>& soft_rim_;
    // How much of each pixel's colour detail restore_colour gave back.
    std::vector<uchar>& restored_share_;
    std::vector<EdgeColour> edge_colours_;
    std::vector<StrokePixel> strokes_;
    // The paint of each soft region that is paint blurred into the key.
    std::vector<std::array<float, 3>> blurred_paints_;
    const uchar* bits_;
    const int band_width_;
};

} // namespace

MatteReport clean_key(QImage& rgba, RgbTriple key, MatteBuffers* buffers,
                      const MatteOptions& options) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    if (rgba.isNull() || rgba.width() < 1 || rgba.height() < 1)
        return {};
    // The matte finds pixels by index: rows back to back, and the image not
    // shared, so that writing to it later does not move it.
    if (rgba.bytesPerLine() != qsizetype(rgba.width()) * 4)
        rgba = rgba.copy();
    rgba.detach();
    MatteBuffers own;
    return CellMatte(rgba, key, buffers ? *buffers : own, options).run();
}
