#include "processing/store/background_rules.h"

#include "processing/base/processor_text.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// Read access to the pixels of a Format_RGBA8888 image, without a call per pixel.
class Pixels {
public:
    explicit Pixels(const QImage& rgba)
        : bits(rgba.constBits()), stride(rgba.bytesPerLine()), width(rgba.width()),
          height(rgba.height()) {}

    int alpha(int x, int y) const { return at(x, y)[3]; }
    Rgb rgb(int x, int y) const {
        const uchar* p = at(x, y);
        return {p[0], p[1], p[2]};
    }

private:
    const uchar* at(int x, int y) const { return bits + y * stride + qsizetype(x) * 4; }

    const uchar* bits;
    qsizetype stride;

public:
    const int width;
    const int height;
};

// --- The background left in ---

// From this alpha a pixel counts as opaque. A background left in is opaque,
// and stays nearly so where the stamp was resampled for main.png and tab.png.
constexpr int OPAQUE_ALPHA = 250;
// Colours this close in each of red, green and blue are one colour: the
// allowance covers a generator's noise and compression, not another colour.
constexpr int SAME_COLOUR = 32;
// Straight runs of fewer lines are details of a drawing (a flat foot, a small
// square), not the edge of a background, which spans a cell.
constexpr int MIN_RUN = 8;
// The share of the outline in straight runs of one colour from which the
// background counts as left in. An opaque square covers all of it, a
// background left along two of its four sides about half; a round or ragged
// drawing, even one outlined in a single colour, far less.
constexpr int BACKGROUND_PERCENT = 45;
// How far in from a corner of the visible part the background's colour is
// looked for (resampling for main.png and tab.png softens the very corner).
constexpr int CORNER_REACH = 2;
// A key's colour leads the other channels by this much: pure and generated
// greens (0, 255, 0), (8, 162, 24), blue, magenta.
constexpr int KEY_CHROMA = 100;

// The outermost opaque pixel of one row or column, seen from one side of the
// image: how far it lies from that side (-1: the line has none) and its colour.
struct OutlinePoint {
    int depth = -1;
    Rgb colour;
};

struct Side {
    std::vector<OutlinePoint> lines; // in order: rows for the left and right, columns otherwise
    int extent = 0;                  // the greatest depth plus one
};

bool same_colour(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= SAME_COLOUR && std::abs(a.g - b.g) <= SAME_COLOUR &&
           std::abs(a.b - b.b) <= SAME_COLOUR;
}

// The outline seen from the left, the right, the top and the bottom, in one
// pass over the pixels in memory order.
std::array<Side, 4> outline_sides(const Pixels& pixels) {
    const int w = pixels.width;
    const int h = pixels.height;
    std::vector<int> first_x(size_t(h), -1), last_x(size_t(h), -1);
    std::vector<int> first_y(size_t(w), -1), last_y(size_t(w), -1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (pixels.alpha(x, y) < OPAQUE_ALPHA)
                continue;
            if (first_x[size_t(y)] < 0)
                first_x[size_t(y)] = x;
            last_x[size_t(y)] = x;
            if (first_y[size_t(x)] < 0)
                first_y[size_t(x)] = y;
            last_y[size_t(x)] = y;
        }
    }
    std::array<Side, 4> sides{Side{std::vector<OutlinePoint>(size_t(h)), w},
                              Side{std::vector<OutlinePoint>(size_t(h)), w},
                              Side{std::vector<OutlinePoint>(size_t(w)), h},
                              Side{std::vector<OutlinePoint>(size_t(w)), h}};
    for (int y = 0; y < h; ++y) {
        if (first_x[size_t(y)] < 0)
            continue;
        sides[0].lines[size_t(y)] = {first_x[size_t(y)], pixels.rgb(first_x[size_t(y)], y)};
        sides[1].lines[size_t(y)] = {w - 1 - last_x[size_t(y)], pixels.rgb(last_x[size_t(y)], y)};
    }
    for (int x = 0; x < w; ++x) {
        if (first_y[size_t(x)] < 0)
            continue;
        sides[2].lines[size_t(x)] = {first_y[size_t(x)], pixels.rgb(x, first_y[size_t(x)])};
        sides[3].lines[size_t(x)] = {h - 1 - last_y[size_t(x)], pixels.rgb(x, last_y[size_t(x)])};
    }
    return sides;
}

// The per-channel median of the colours a side sees; false when it sees none.
bool median_colour(const Side& side, Rgb& median) {
    std::array<std::vector<int>, 3> channels;
    for (const OutlinePoint& point : side.lines) {
        if (point.depth < 0)
            continue;
        channels[0].push_back(point.colour.r);
        channels[1].push_back(point.colour.g);
        channels[2].push_back(point.colour.b);
    }
    if (channels[0].empty())
        return false;
    std::array<int, 3> values{};
    for (size_t c = 0; c < 3; ++c) {
        const auto middle = channels[c].begin() + std::ptrdiff_t(channels[c].size() / 2);
        std::nth_element(channels[c].begin(), middle, channels[c].end());
        values[c] = *middle;
    }
    median = {values[0], values[1], values[2]};
    return true;
}

// The lines of `side` that lie in runs of at least MIN_RUN neighbours whose
// outermost opaque pixel is `colour`, at the one distance from the side where
// that colour is most often met: the straight edge a background leaves.
int straight_lines(const Side& side, Rgb colour) {
    std::vector<int> at_depth(size_t(side.extent), 0);
    for (const OutlinePoint& point : side.lines) {
        if (point.depth >= 0 && same_colour(point.colour, colour))
            ++at_depth[size_t(point.depth)];
    }
    const auto most = std::max_element(at_depth.begin(), at_depth.end());
    if (most == at_depth.end() || *most < MIN_RUN)
        return 0;
    const int depth = int(most - at_depth.begin());
    int straight = 0;
    int run = 0;
    for (const OutlinePoint& point : side.lines) {
        if (point.depth == depth && same_colour(point.colour, colour)) {
            ++run;
            continue;
        }
        straight += run >= MIN_RUN ? run : 0;
        run = 0;
    }
    return straight + (run >= MIN_RUN ? run : 0);
}

// --- The key colour's fringe ---

// The six directions a colour can lean in, in the order of leanings().
// Translated where they are shown, named in "a %1 fringe ...".
const std::array<const char*, 6> HUE_NAMES{
    QT_TRANSLATE_NOOP("ProcessorText", "green"), QT_TRANSLATE_NOOP("ProcessorText", "magenta"),
    QT_TRANSLATE_NOOP("ProcessorText", "blue"),  QT_TRANSLATE_NOOP("ProcessorText", "yellow"),
    QT_TRANSLATE_NOOP("ProcessorText", "red"),   QT_TRANSLATE_NOOP("ProcessorText", "cyan")};
using Leanings = std::array<int, 6>;

// How far `c` leans towards each hue: green by G - max(R, B), magenta (its
// opposite) by min(R, B) - G, and so on round the colour wheel.
Leanings leanings(Rgb c) {
    return {c.g - std::max(c.r, c.b), std::min(c.r, c.b) - c.g, c.b - std::max(c.r, c.g),
            std::min(c.r, c.g) - c.b, c.r - std::max(c.g, c.b), std::min(c.g, c.b) - c.r};
}

// How far a pixel leans towards each hue as it shows over any grey: a
// leaning is unchanged by adding grey and scales with the colour, so over a
// grey background a pixel of `alpha` shows alpha / 255 of its own. A faint
// pixel of a strong colour, the soft rim of a glow, shows little of it.
Leanings shown_leanings(Rgb c, int alpha) {
    Leanings lean = leanings(c);
    for (int& hue : lean)
        hue = hue * alpha / 255;
    return lean;
}

// Pixels fainter than this show too little of their colour to matter: the
// drawing is what shows from this alpha on, and its edge is where it meets
// what does not.
constexpr int SHOWN_ALPHA = 64;
// An edge pixel is part of a fringe when, as it shows, it leans towards a hue
// by at least MIN_LEANING and by FRINGE_MARGIN more than any pixel of the
// drawing 2 to 3 pixels further in (REFERENCE_NEAR to REFERENCE_FAR steps from
// the edge) within REFERENCE_RADIUS of it.
constexpr int MIN_LEANING = 16;
constexpr int FRINGE_MARGIN = 40;
constexpr int REFERENCE_NEAR = 2;
constexpr int REFERENCE_FAR = 3;
constexpr int REFERENCE_RADIUS = 3;
// The share of the compared edge pixels in one hue's fringe from which it is
// reported, and the fewest compared pixels that make a share worth one.
constexpr int FRINGE_PERCENT = 15;
constexpr int MIN_COMPARED = 16;

constexpr uchar NOT_REACHED = 255;

struct Edge {
    std::vector<int> pixels;          // y * width + x
    std::vector<uchar> steps_inwards; // per pixel: 0 on the edge, NOT_REACHED beyond REFERENCE_FAR
};

// Whether (x, y) is on the drawing's edge: shown, next to a pixel that is
// not. Only the outline of what shows counts, not every step of alpha: a
// resampled stamp has alpha of 250 to 254 well inside its drawing, and a
// drawing may have see-through parts, neither of which is an edge the key met.
bool on_edge(const Pixels& pixels, int x, int y) {
    if (pixels.alpha(x, y) < SHOWN_ALPHA)
        return false;
    // A neighbour outside the image is not transparent: a drawing cut off by
    // the image's side has no alpha edge there.
    return (x > 0 && pixels.alpha(x - 1, y) < SHOWN_ALPHA) ||
           (x + 1 < pixels.width && pixels.alpha(x + 1, y) < SHOWN_ALPHA) ||
           (y > 0 && pixels.alpha(x, y - 1) < SHOWN_ALPHA) ||
           (y + 1 < pixels.height && pixels.alpha(x, y + 1) < SHOWN_ALPHA);
}

// The edge pixels, and every shown pixel's distance from the edge in steps
// to any of its eight neighbours, up to REFERENCE_FAR.
Edge find_edge(const Pixels& pixels) {
    const int w = pixels.width;
    const int h = pixels.height;
    Edge edge;
    edge.steps_inwards.assign(size_t(w) * size_t(h), NOT_REACHED);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (on_edge(pixels, x, y)) {
                edge.pixels.push_back(y * w + x);
                edge.steps_inwards[size_t(y) * size_t(w) + size_t(x)] = 0;
            }
        }
    }
    std::vector<int> ring = edge.pixels;
    for (int step = 1; step <= REFERENCE_FAR && !ring.empty(); ++step) {
        std::vector<int> next;
        for (const int at : ring) {
            const int x0 = at % w;
            const int y0 = at / w;
            for (int y = std::max(0, y0 - 1); y <= std::min(h - 1, y0 + 1); ++y) {
                for (int x = std::max(0, x0 - 1); x <= std::min(w - 1, x0 + 1); ++x) {
                    uchar& steps = edge.steps_inwards[size_t(y) * size_t(w) + size_t(x)];
                    if (steps == NOT_REACHED && pixels.alpha(x, y) >= SHOWN_ALPHA) {
                        steps = uchar(step);
                        next.push_back(y * w + x);
                    }
                }
            }
        }
        ring = std::move(next);
    }
    return edge;
}

// The most any pixel 2 to 3 steps in from the edge near (x0, y0) leans, as it
// shows, towards each hue; false when there is none (a thin stroke).
bool reference_leanings(const Pixels& pixels, const Edge& edge, int x0, int y0, Leanings& most) {
    const int w = pixels.width;
    bool found = false;
    most.fill(-255);
    for (int y = std::max(0, y0 - REFERENCE_RADIUS);
         y <= std::min(pixels.height - 1, y0 + REFERENCE_RADIUS); ++y) {
        for (int x = std::max(0, x0 - REFERENCE_RADIUS);
             x <= std::min(w - 1, x0 + REFERENCE_RADIUS); ++x) {
            const uchar steps = edge.steps_inwards[size_t(y) * size_t(w) + size_t(x)];
            if (steps < REFERENCE_NEAR || steps > REFERENCE_FAR)
                continue;
            const Leanings lean = shown_leanings(pixels.rgb(x, y), pixels.alpha(x, y));
            for (size_t hue = 0; hue < lean.size(); ++hue)
                most[hue] = std::max(most[hue], lean[hue]);
            found = true;
        }
    }
    return found;
}

// The hue whose fringe an edge pixel that shows as `lean` belongs to, -1 for
// none. The pixel must itself lean towards some hue by MIN_LEANING, and by
// FRINGE_MARGIN more than the drawing further in; a darker or paler edge
// leans nowhere. It is named by the hue it leans furthest towards beyond the
// drawing: a red drawing's rim of green is olive, a little yellow but far
// greener than the red.
int fringe_hue(const Leanings& lean, const Leanings& reference) {
    bool in_fringe = false;
    int hue = -1;
    int widest = FRINGE_MARGIN - 1;
    for (size_t h = 0; h < lean.size(); ++h) {
        const int margin = lean[h] - reference[h];
        if (margin < FRINGE_MARGIN)
            continue;
        in_fringe = in_fringe || lean[h] >= MIN_LEANING;
        if (margin > widest) {
            widest = margin;
            hue = int(h);
        }
    }
    return in_fringe ? hue : -1;
}

// The opaque part's bounding box: the smallest rectangle holding every pixel
// with alpha of at least OPAQUE_ALPHA (faint ringing from resampling left
// out); empty when there is none.
QRect opaque_box(const Pixels& pixels) {
    int left = pixels.width, right = -1, top = pixels.height, bottom = -1;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixels.alpha(x, y) >= OPAQUE_ALPHA) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Whether a corner of the opaque part is square and in `colour`: an opaque
// pixel of that colour within CORNER_REACH of it. A background left in is the
// cell's rectangle, so where two of its sides meet it fills the corner; a
// drawing with straight sides (a sign, a rounded square) seldom does.
bool square_corner(const Pixels& pixels, Rgb colour) {
    const QRect box = opaque_box(pixels);
    if (box.isEmpty())
        return false;
    for (const QPoint corner :
         {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const int dx = corner.x() == box.left() ? 1 : -1;
        const int dy = corner.y() == box.top() ? 1 : -1;
        for (int i = 0; i <= CORNER_REACH; ++i) {
            for (int j = 0; j <= CORNER_REACH; ++j) {
                const int x = corner.x() + dx * i, y = corner.y() + dy * j;
                if (!box.contains(x, y) || pixels.alpha(x, y) < OPAQUE_ALPHA)
                    continue;
                const Rgb c = pixels.rgb(x, y);
                if (std::abs(c.r - colour.r) <= SAME_COLOUR &&
                    std::abs(c.g - colour.g) <= SAME_COLOUR &&
                    std::abs(c.b - colour.b) <= SAME_COLOUR)
                    return true;
            }
        }
    }
    return false;
}

// Whether `colour` is of a key's family: strongly green, blue or magenta,
// the colours sheets are drawn on because drawings seldom hold them.
bool key_family(Rgb colour) {
    return colour.g - std::max(colour.r, colour.b) >= KEY_CHROMA ||
           colour.b - std::max(colour.r, colour.g) >= KEY_CHROMA ||
           std::min(colour.r, colour.b) - colour.g >= KEY_CHROMA;
}

// Whether the opaque part reaches two opposite edges of the image: a cell
// kept whole and fitted fills the canvas one way; a drawing keeps a margin.
bool fills_the_canvas(const Pixels& pixels) {
    const QRect box = opaque_box(pixels);
    return !box.isEmpty() && ((box.left() == 0 && box.right() == pixels.width - 1) ||
                              (box.top() == 0 && box.bottom() == pixels.height - 1));
}

} // namespace

std::optional<Finding> background_finding(const QImage& rgba) {
    const std::array<Side, 4> sides = outline_sides(Pixels(rgba));
    qint64 lines = 0;
    for (const Side& side : sides) {
        lines += std::count_if(side.lines.begin(), side.lines.end(),
                               [](const OutlinePoint& point) { return point.depth >= 0; });
    }
    // Each side's own most common colour is a candidate: a background left
    // along one side only still shows there alone.
    Rgb colour;
    qint64 straight = 0;
    for (const Side& candidate_side : sides) {
        Rgb candidate;
        if (!median_colour(candidate_side, candidate))
            continue;
        qint64 covered = 0;
        for (const Side& side : sides)
            covered += straight_lines(side, candidate);
        if (covered > straight) {
            straight = covered;
            colour = candidate;
        }
    }
    if (lines == 0 || straight * 100 < BACKGROUND_PERCENT * lines ||
        !square_corner(Pixels(rgba), colour))
        return std::nullopt;
    // A flat, square-cornered drawing in one colour (a sign, a card, a label)
    // looks the same: only a key's colour, or a cell filling the canvas,
    // makes it certain.
    if (key_family(colour) || fills_the_canvas(Pixels(rgba))) {
        return Finding{
            Severity::Failure,
            //: %1, %2, %3 are the colour's red, green and blue, %4 a percentage
            ProcessorText::tr("the background was not removed: opaque (%1, %2, %3) runs along "
                              "the drawing's edges (%4% of its outline)")
                .arg(colour.r)
                .arg(colour.g)
                .arg(colour.b)
                .arg(straight * 100 / lines)};
    }
    return Finding{
        Severity::Warning,
        //: %1, %2, %3 are the colour's red, green and blue, %4 a percentage
        ProcessorText::tr("the background may not have been removed: opaque (%1, %2, %3) runs "
                          "along the drawing's edges (%4% of its outline), with square corners; "
                          "fine if the drawing is a flat shape of that colour")
            .arg(colour.r)
            .arg(colour.g)
            .arg(colour.b)
            .arg(straight * 100 / lines)};
}

std::optional<Finding> fringe_finding(const QImage& rgba) {
    const Pixels pixels(rgba);
    const Edge edge = find_edge(pixels);
    const int w = pixels.width;
    std::array<int, 6> in_fringe{};
    int compared = 0;
    for (const int at : edge.pixels) {
        const int x = at % w;
        const int y = at / w;
        Leanings reference;
        if (!reference_leanings(pixels, edge, x, y, reference))
            continue;
        ++compared;
        const Leanings lean = shown_leanings(pixels.rgb(x, y), pixels.alpha(x, y));
        if (const int hue = fringe_hue(lean, reference); hue >= 0)
            ++in_fringe[size_t(hue)];
    }
    const auto most = std::max_element(in_fringe.begin(), in_fringe.end());
    if (compared < MIN_COMPARED || *most * 100 < FRINGE_PERCENT * compared)
        return std::nullopt;
    return Finding{
        Severity::Warning,
        //: %1 is a colour's name ("green"), %2 a percentage
        ProcessorText::tr("a %1 fringe along the drawing's edge (%2% of its edge pixels); "
                          "the key colour was not fully removed (try --clean-edges)")
            .arg(ProcessorText::tr(HUE_NAMES[size_t(most - in_fringe.begin())]))
            .arg(qint64(*most) * 100 / compared)};
}
