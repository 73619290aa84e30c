#include "matte_cells.h"
#include "processing/key/clean_matte.h"

#include <QTest>
#include <QtMath>

#include <cmath>

Q_DECLARE_METATYPE(RgbTriple)

namespace {

QByteArray colour_text(const uchar* p) {
    return QByteArray::number(p[0]) + ", " + QByteArray::number(p[1]) + ", " +
           QByteArray::number(p[2]) + ", " + QByteArray::number(p[3]);
}

int channel_distance(const uchar* p, RgbTriple c) {
    return std::max({std::abs(p[0] - c.r), std::abs(p[1] - c.g), std::abs(p[2] - c.b)});
}

// Each pixel that `where(x, y)` picks must pass `check(pixel)`; the first that
// does not is named.
template <typename Where, typename Check>
QByteArray first_failure(const QImage& img, Where where, Check check) {
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const uchar* p = pixel_at(img, x, y);
            if (where(x, y) && !check(p))
                return "(" + QByteArray::number(x) + ", " + QByteArray::number(y) + ") is " +
                       colour_text(p);
        }
    }
    return {};
}

// `sheet` keyed told that its file stored colour coarsely, and told nothing.
std::pair<QImage, QImage> keyed_both_ways(const QImage& sheet, RgbTriple key) {
    MatteOptions coarse;
    coarse.coarse_colour = true;
    QImage told = sheet, told_nothing = sheet;
    clean_key(told, key, nullptr, coarse);
    clean_key(told_nothing, key);
    return {told, told_nothing};
}

} // namespace

class CleanMatteTest : public QObject {
    Q_OBJECT

private slots:
    void unmixes_a_known_edge_data();
    void unmixes_a_known_edge();
    void unmixes_an_outlined_edge();
    void keeps_an_outline_s_own_pixels();
    void faint_dots_are_overlays();
    void keeps_green_inside_the_drawing_data();
    void keeps_green_inside_the_drawing();
    void follows_a_drifting_background();
    void soft_regions_keep_their_own_colour_data();
    void soft_regions_keep_their_own_colour();
    void leaves_no_specks_in_a_noisy_background_data();
    void leaves_no_specks_in_a_noisy_background();
    void cells_without_a_drawing_or_without_key();
    void keeps_the_sheet_s_own_transparency();
    void keeps_green_paint_whole_data();
    void keeps_green_paint_whole();
    void keeps_paint_reached_through_a_pinch_data();
    void keeps_paint_reached_through_a_pinch();
    void coloured_glow_leaves_no_key_colour_data();
    void coloured_glow_leaves_no_key_colour();
    void glowing_rings_keep_their_own_colour_data();
    void glowing_rings_keep_their_own_colour();
    void keeps_flat_fills_that_hold_the_key_data();
    void keeps_flat_fills_that_hold_the_key();
    void keeps_shaded_dark_paint_that_holds_the_key_data();
    void keeps_shaded_dark_paint_that_holds_the_key();
    void keeps_a_dark_band_between_lighter_parts_data();
    void keeps_a_dark_band_between_lighter_parts();
    void keeps_light_paint_with_a_glint_data();
    void keeps_light_paint_with_a_glint();
    void keeps_thin_strokes_of_paint_data();
    void keeps_thin_strokes_of_paint();
    void kept_colour_stays_inside_the_drawing();
    void clears_the_key_jpeg_bled_into_gaps_data();
    void clears_the_key_jpeg_bled_into_gaps();
    void keeps_rims_as_bright_as_the_key_data();
    void keeps_rims_as_bright_as_the_key();
    void jpeg_edges_are_as_sharp_as_drawn_data();
    void jpeg_edges_are_as_sharp_as_drawn();
    void thin_dark_green_strokes_are_paint_data();
    void thin_dark_green_strokes_are_paint();
    void thin_jpeg_paint_keeps_its_alpha_data();
    void thin_jpeg_paint_keeps_its_alpha();
    void paint_faded_into_the_key_keeps_its_colour_data();
    void paint_faded_into_the_key_keeps_its_colour();
    void tells_when_the_inside_was_cleared_data();
    void tells_when_the_inside_was_cleared();
};

// Opaque art on the left, one column at a known alpha, the key on the right:
// the column must come back as the art's own colour at that alpha.
void CleanMatteTest::unmixes_a_known_edge_data() {
    QTest::addColumn<RgbTriple>("key");
    QTest::addColumn<RgbTriple>("art");
    QTest::addColumn<double>("alpha");
    const struct {
        const char* name;
        RgbTriple key;
        RgbTriple art;
    } pairs[] = {
        {"grey on green", PURE_GREEN, {128, 128, 128}},
        {"red on green", PURE_GREEN, {220, 30, 40}},
        {"white on green", PURE_GREEN, {255, 255, 255}},
        {"black on green", PURE_GREEN, {0, 0, 0}},
        {"yellow on green", PURE_GREEN, {250, 210, 40}},
        {"dark blue on green", PURE_GREEN, {20, 30, 120}},
        {"grey on generator green", GENERATOR_GREEN, {128, 128, 128}},
        {"red on generator green", GENERATOR_GREEN, {220, 30, 40}},
        {"grey on magenta", {255, 0, 255}, {128, 128, 128}},
        {"green on magenta", {255, 0, 255}, {0, 160, 0}},
        {"yellow on blue", {0, 0, 255}, {250, 210, 40}},
        {"white on black", {0, 0, 0}, {255, 255, 255}},
    };
    for (const auto& pair : pairs) {
        for (const double alpha : {0.25, 0.5, 0.75}) {
            QTest::addRow("%s at %.2f", pair.name, alpha) << pair.key << pair.art << alpha;
        }
    }
}

void CleanMatteTest::unmixes_a_known_edge() {
    QFETCH(RgbTriple, key);
    QFETCH(RgbTriple, art);
    QFETCH(double, alpha);
    constexpr int EDGE = 30;
    QImage cell = compose(64, 48, flat(key), [&](int x, int) {
        return ArtPixel{art, x < EDGE ? 1.0 : x == EDGE ? alpha : 0.0};
    });
    clean_key(cell, key);

    const int want_alpha = int(std::lround(alpha * 255));
    // Rounding the composed pixel to whole levels moves the unmixed colour by
    // up to half a level divided by alpha, and alpha by one level.
    const int colour_slack = int(std::ceil(1.0 / alpha)) + 1;
    const QByteArray edge = first_failure(
        cell, [&](int x, int y) { return x == EDGE && y > 2 && y < 45; },
        [&](const uchar* p) {
            return std::abs(p[3] - want_alpha) <= 3 && channel_distance(p, art) <= colour_slack;
        });
    QVERIFY2(edge.isEmpty(), edge.constData());
    const QByteArray inside = first_failure(
        cell, [&](int x, int) { return x < EDGE - 2; },
        [&](const uchar* p) { return p[3] == 255 && channel_distance(p, art) == 0; });
    QVERIFY2(inside.isEmpty(), inside.constData());
    const QByteArray outside = first_failure(
        cell, [&](int x, int) { return x > EDGE; }, [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(outside.isEmpty(), outside.constData());
}

// An edge pixel that holds a dark outline as well as the art and the key keeps
// the art's hue, darkened, at the alpha of art and outline together.
void CleanMatteTest::unmixes_an_outlined_edge() {
    constexpr int EDGE = 30;
    const RgbTriple yellow{250, 210, 40};
    QImage cell = compose(64, 48, flat(GENERATOR_GREEN), [&](int x, int) {
        return ArtPixel{yellow, x < EDGE ? 1.0 : 0.0};
    });
    // Half yellow, three tenths black, two tenths key.
    for (int y = 0; y < cell.height(); ++y) {
        uchar* p = cell.scanLine(y) + EDGE * 4;
        const int art[3] = {yellow.r, yellow.g, yellow.b};
        const int key[3] = {GENERATOR_GREEN.r, GENERATOR_GREEN.g, GENERATOR_GREEN.b};
        for (int c = 0; c < 3; ++c)
            p[c] = uchar(std::lround(0.5 * art[c] + 0.2 * key[c]));
    }
    clean_key(cell, GENERATOR_GREEN);
    const RgbTriple darkened{int(std::lround(yellow.r * 0.5 / 0.8)),
                             int(std::lround(yellow.g * 0.5 / 0.8)),
                             int(std::lround(yellow.b * 0.5 / 0.8))};
    const QByteArray edge = first_failure(
        cell, [&](int x, int y) { return x == EDGE && y > 2 && y < 45; },
        [&](const uchar* p) {
            return std::abs(p[3] - 204) <= 4 && channel_distance(p, darkened) <= 4;
        });
    QVERIFY2(edge.isEmpty(), edge.constData());
}

// A fill with a dark outline two pixels wide: a column of the outline's own
// black, then its anti-aliased rim (six tenths black over the key). The
// outline's pixels hold none of the fill, and are not the key for that: the
// black column is opaque, the rim black at its share.
void CleanMatteTest::keeps_an_outline_s_own_pixels() {
    constexpr int EDGE = 30;
    const RgbTriple pink{255, 102, 102};
    const RgbTriple black{0, 0, 0};
    QImage cell = compose(64, 48, flat(GENERATOR_GREEN), [&](int x, int) {
        if (x < EDGE)
            return ArtPixel{pink, 1.0};
        return ArtPixel{black, x == EDGE ? 1.0 : x == EDGE + 1 ? 0.6 : 0.0};
    });
    clean_key(cell, GENERATOR_GREEN);
    const QByteArray outline = first_failure(
        cell, [&](int x, int y) { return (x == EDGE || x == EDGE + 1) && y > 2 && y < 45; },
        [&](const uchar* p) {
            const int want = 255 * 6 / 10;
            return channel_distance(p, black) <= 8 && (p[3] == 255 || std::abs(p[3] - want) <= 8);
        });
    QVERIFY2(outline.isEmpty(), outline.constData());
    for (int y = 3; y < 45; ++y)
        QCOMPARE(int(pixel_at(cell, EDGE, y)[3]), 255);
}

// A small see-through dot beside the drawing comes out as what it is, not as
// a dot of green paint.
void CleanMatteTest::faint_dots_are_overlays() {
    constexpr int SIZE = 320;
    constexpr int DOT = 48; // the dot's centre, in x and y
    const RgbTriple grey{120, 120, 120};
    const ArtLayer face = disc(SIZE, SIZE, 80, {240, 200, 60});
    QImage cell = compose(SIZE, SIZE, flat(PURE_GREEN), [&](int x, int y) {
        const double d = std::hypot(x + 0.5 - DOT, y + 0.5 - DOT);
        if (d < 7)
            return ArtPixel{grey, 0.35 * std::clamp(5.5 - d, 0.0, 1.0)};
        return face(x, y);
    });
    clean_key(cell, PURE_GREEN);
    const uchar* centre = pixel_at(cell, DOT, DOT);
    QVERIFY2(std::abs(centre[3] - 89) <= 6 && channel_distance(centre, grey) <= 8,
             colour_text(centre).constData());
}

// Green that belongs to the drawing stays opaque and unchanged; only key that
// is plainly key, and enclosed, goes with the background.
void CleanMatteTest::keeps_green_inside_the_drawing_data() {
    QTest::addColumn<RgbTriple>("green");
    QTest::addColumn<bool>("outlined");
    QTest::newRow("leaf green inside an outline") << RgbTriple{60, 180, 60} << true;
    QTest::newRow("pale green inside an outline") << RgbTriple{150, 230, 150} << true;
    QTest::newRow("frog green to the edge") << RgbTriple{183, 208, 25} << false;
    QTest::newRow("clover green to the edge") << RgbTriple{139, 192, 43} << false;
    QTest::newRow("dark green to the edge") << RgbTriple{60, 120, 40} << false;
}

void CleanMatteTest::keeps_green_inside_the_drawing() {
    QFETCH(RgbTriple, green);
    QFETCH(bool, outlined);
    constexpr int SIZE = 96;
    constexpr double RADIUS = 34;
    constexpr int HOLE = 6; // half the side of the key-coloured square in the middle
    const auto in_hole = [](int x, int y) {
        return std::abs(x - SIZE / 2) < HOLE && std::abs(y - SIZE / 2) < HOLE;
    };
    const ArtLayer fill = disc(SIZE, SIZE, RADIUS, green);
    const ArtLayer ring = disc(SIZE, SIZE, RADIUS, {20, 20, 20});
    QImage cell = compose(SIZE, SIZE, flat(PURE_GREEN), [&](int x, int y) {
        if (in_hole(x, y))
            return ArtPixel{PURE_GREEN, 1.0};
        const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
        return outlined && d > RADIUS - 4 ? ring(x, y) : fill(x, y);
    });
    const QImage before = cell;
    clean_key(cell, PURE_GREEN);

    const QByteArray kept = first_failure(
        cell,
        [&](int x, int y) {
            const double d = centre_distance(cell, x, y);
            return d < RADIUS - (outlined ? 6 : 3) && !in_hole(x, y) &&
                   std::max(std::abs(x - SIZE / 2), std::abs(y - SIZE / 2)) > HOLE + 2;
        },
        [&](const uchar* p) { return p[3] == 255 && channel_distance(p, green) == 0; });
    QVERIFY2(kept.isEmpty(), kept.constData());
    const QByteArray hole = first_failure(
        cell,
        [&](int x, int y) {
            return std::abs(x - SIZE / 2) < HOLE - 1 && std::abs(y - SIZE / 2) < HOLE - 1;
        },
        [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(hole.isEmpty(), hole.constData());
    const QByteArray background = first_failure(
        cell, [&](int x, int y) { return centre_distance(cell, x, y) > RADIUS + 1.5; },
        [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(background.isEmpty(), background.constData());
    QVERIFY(before != cell);
}

// A green that darkens from one corner to the other, with a vignette and
// noise, is keyed everywhere with the default key; the drawing stays whole.
void CleanMatteTest::follows_a_drifting_background() {
    constexpr int SIZE = 160;
    constexpr double RADIUS = 40;
    const RgbTriple grey{128, 128, 128};
    const Background drifting = [](int x, int y) {
        const double t = (x + y) / (2.0 * SIZE);
        const double d = std::hypot(x - SIZE / 2.0, y - SIZE / 2.0) / SIZE;
        const double shade = 1.0 - 0.35 * d * d;
        return RgbTriple{int((30 - 20 * t) * shade), int((220 - 70 * t) * shade),
                         int((60 - 30 * t) * shade)};
    };
    QImage cell = compose(SIZE, SIZE, drifting, disc(SIZE, SIZE, RADIUS, grey), 3);
    clean_key(cell, PURE_GREEN);

    const QByteArray background = first_failure(
        cell, [&](int x, int y) { return centre_distance(cell, x, y) > RADIUS + 2; },
        [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(background.isEmpty(), background.constData());
    const QByteArray drawing = first_failure(
        cell, [&](int x, int y) { return centre_distance(cell, x, y) < RADIUS - 2; },
        [&](const uchar* p) { return p[3] == 255 && channel_distance(p, grey) <= 3; });
    QVERIFY2(drawing.isEmpty(), drawing.constData());
}

// A soft shadow or glow over the key comes out at its own alpha and in its own
// colour, not as a green shape.
void CleanMatteTest::soft_regions_keep_their_own_colour_data() {
    QTest::addColumn<RgbTriple>("key");
    QTest::addColumn<RgbTriple>("colour");
    QTest::addColumn<double>("strength");
    QTest::addColumn<int>("noise");
    QTest::newRow("shadow on green") << PURE_GREEN << RgbTriple{0, 0, 0} << 0.5 << 0;
    QTest::newRow("white glow on green") << PURE_GREEN << RgbTriple{255, 255, 255} << 0.8 << 0;
    QTest::newRow("grey smoke on generator green")
        << GENERATOR_GREEN << RgbTriple{150, 150, 150} << 0.6 << 0;
    QTest::newRow("shadow on noisy generator green")
        << GENERATOR_GREEN << RgbTriple{0, 0, 0} << 0.5 << 3;
}

void CleanMatteTest::soft_regions_keep_their_own_colour() {
    QFETCH(RgbTriple, key);
    QFETCH(RgbTriple, colour);
    QFETCH(double, strength);
    QFETCH(int, noise);
    constexpr int SIZE = 120;
    const auto true_alpha = [&](int x, int y) {
        const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
        return strength * std::exp(-(d / 28) * (d / 28));
    };
    QImage cell = compose(
        SIZE, SIZE, flat(key),
        [&](int x, int y) {
            return ArtPixel{colour, true_alpha(x, y)};
        },
        noise);
    clean_key(cell, key);

    // Noise moves a pixel's share of the key by up to noise / excess, and its
    // unmixed colour by up to noise / alpha; the faintest tail may fall
    // under the background's threshold.
    const int alpha_slack = 8 + 3 * noise;
    const QByteArray wrong = first_failure(
        cell, [&](int x, int y) { return true_alpha(x, y) >= 0.2; },
        [&](const uchar* p) {
            return p[3] > 0 && channel_distance(p, colour) <= 12 + 2 * noise * 255 / p[3];
        });
    QVERIFY2(wrong.isEmpty(), wrong.constData());
    for (int y = 0; y < SIZE; y += 3) {
        for (int x = 0; x < SIZE; x += 3) {
            const int want = int(std::lround(true_alpha(x, y) * 255));
            const uchar* p = pixel_at(cell, x, y);
            QVERIFY2(std::abs(p[3] - want) <= alpha_slack ||
                         (want <= 20 + 8 * noise && p[3] <= want),
                     qPrintable(QStringLiteral("(%1, %2): alpha %3, want %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(p[3])
                                    .arg(want)));
        }
    }
}

// Noise and JPEG leave no specks around the drawing and no holes in it.
void CleanMatteTest::leaves_no_specks_in_a_noisy_background_data() {
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("jpeg_quality");
    QTest::newRow("noise 6") << 6 << 0;
    QTest::newRow("jpeg 85") << 2 << 85;
    QTest::newRow("jpeg 95") << 2 << 95;
}

void CleanMatteTest::leaves_no_specks_in_a_noisy_background() {
    QFETCH(int, noise);
    QFETCH(int, jpeg_quality);
    constexpr int SIZE = 128;
    constexpr double RADIUS = 36;
    const RgbTriple face{240, 200, 60};
    const ArtLayer drawing = disc(SIZE, SIZE, RADIUS, face);
    QImage cell = compose(
        SIZE, SIZE, flat(GENERATOR_GREEN),
        [&](int x, int y) {
            // Dark green specks, one and two pixels across, as a generator's
            // noise leaves them.
            if ((x % 23 == 5 && y % 19 == 7) || (x % 31 < 2 && y % 29 < 2 && x > 8 && y > 8))
                return ArtPixel{{0, 110, 10}, 1.0};
            return drawing(x, y);
        },
        noise);
    if (jpeg_quality > 0)
        cell = jpeg_round_trip(cell, jpeg_quality);
    clean_key(cell, GENERATOR_GREEN);

    // JPEG keeps colour at half resolution and rings around the drawing's
    // edge; what is left of that beyond the blurred edge stays under a tenth
    // of opacity, and away from it nothing is left.
    const QByteArray ringing = first_failure(
        cell, [&](int x, int y) { return centre_distance(cell, x, y) > RADIUS + 4; },
        [](const uchar* p) { return p[3] <= 24; });
    QVERIFY2(ringing.isEmpty(), ringing.constData());
    const QByteArray speck = first_failure(
        cell, [&](int x, int y) { return centre_distance(cell, x, y) > RADIUS + 10; },
        [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(speck.isEmpty(), speck.constData());
    const QByteArray hole = first_failure(
        cell, [&](int x, int y) { return centre_distance(cell, x, y) < RADIUS - 3; },
        [](const uchar* p) { return p[3] == 255; });
    QVERIFY2(hole.isEmpty(), hole.constData());
}

void CleanMatteTest::cells_without_a_drawing_or_without_key() {
    const RgbTriple red{200, 40, 40};
    QImage all_art = compose(40, 30, flat(red), [](int, int) { return ArtPixel{}; });
    const QImage before = all_art;
    clean_key(all_art, PURE_GREEN);
    QCOMPARE(all_art, before);

    QImage all_key = compose(
        40, 30, flat(GENERATOR_GREEN), [](int, int) { return ArtPixel{}; }, 4);
    clean_key(all_key, GENERATOR_GREEN);
    const QByteArray left = first_failure(
        all_key, [](int, int) { return true; },
        [](const uchar* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0; });
    QVERIFY2(left.isEmpty(), left.constData());

    QImage one_pixel(1, 1, QImage::Format_RGBA8888);
    one_pixel.fill(QColor(0, 255, 0));
    clean_key(one_pixel, PURE_GREEN);
    QCOMPARE(pixel_at(one_pixel, 0, 0)[3], uchar(0));
}

// A sheet with transparency of its own: transparent pixels are background,
// and art keeps the alpha it had.
void CleanMatteTest::keeps_the_sheet_s_own_transparency() {
    QImage cell(48, 48, QImage::Format_RGBA8888);
    cell.fill(QColor(0, 0, 0, 0));
    for (int y = 12; y < 36; ++y) {
        for (int x = 12; x < 36; ++x) {
            uchar* p = cell.scanLine(y) + x * 4;
            p[0] = 10;
            p[1] = 20;
            p[2] = 30;
            p[3] = 128;
        }
    }
    clean_key(cell, PURE_GREEN);
    QCOMPARE(colour_text(pixel_at(cell, 20, 20)), QByteArray("10, 20, 30, 128"));
    QCOMPARE(colour_text(pixel_at(cell, 2, 2)), QByteArray("255, 255, 255, 0"));
}

// Green paint over green: a flat disc touching the background, a shape inside
// a dark outline, and leaves inside an outlined fruit, each over pure green
// and over a generator's dull greens with noise and JPEG. The paint's colour
// is far from the background's, however much key it holds, and stays whole
// and opaque; the background around it goes.
enum class Paint { Disc, Outlined, Leaves, Shaded };
Q_DECLARE_METATYPE(Paint)

void CleanMatteTest::keeps_green_paint_whole_data() {
    QTest::addColumn<Paint>("paint");
    QTest::addColumn<RgbTriple>("green");
    QTest::addColumn<RgbTriple>("key");
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("jpeg");
    const struct {
        const char* name;
        RgbTriple key;
        int noise, jpeg;
    } backgrounds[] = {{"pure green", PURE_GREEN, 0, 0},
                       {"dull green", GENERATOR_GREEN, 0, 0},
                       {"dull green, noise", GENERATOR_GREEN, 3, 0},
                       {"dull green, JPEG", GENERATOR_GREEN, 2, 90}};
    const struct {
        const char* name;
        Paint paint;
        RgbTriple green;
    } paints[] = {{"logo green disc", Paint::Disc, {30, 215, 96}},
                  {"pickle green disc", Paint::Disc, {45, 126, 47}},
                  // Holding nearly as much key as the dull greens: its edge
                  // steps in colour, hardly in opacity.
                  {"olive disc", Paint::Disc, {46, 150, 0}},
                  // Lighter than the key inside, olive at its rim.
                  {"lime disc shaded olive", Paint::Shaded, {128, 232, 0}},
                  {"pear inside an outline", Paint::Outlined, {0, 150, 0}},
                  {"leaves inside an outlined fruit", Paint::Leaves, {60, 170, 50}}};
    for (const auto& b : backgrounds) {
        for (const auto& p : paints) {
            QTest::addRow("%s over %s", p.name, b.name)
                << p.paint << p.green << b.key << b.noise << b.jpeg;
        }
    }
    // A tree's dark tiers over a light dull green: by colour the key under a
    // shadow, but with a hard edge.
    const RgbTriple light_dull{29, 217, 59};
    const RgbTriple dark_tier{2, 127, 28};
    QTest::newRow("tree's dark green disc over light dull green, noise")
        << Paint::Disc << dark_tier << light_dull << 3 << 0;
    QTest::newRow("tree's dark green disc over light dull green, JPEG")
        << Paint::Disc << dark_tier << light_dull << 2 << 90;
}

void CleanMatteTest::keeps_green_paint_whole() {
    QFETCH(Paint, paint);
    QFETCH(RgbTriple, green);
    QFETCH(RgbTriple, key);
    QFETCH(int, noise);
    QFETCH(int, jpeg);
    constexpr int SIZE = 128;
    constexpr double RADIUS = 44;
    constexpr double OUTLINE = 4;
    const RgbTriple black{20, 20, 20};
    const RgbTriple red{200, 30, 40};
    // Shading along the rim, wider than an anti-aliased edge.
    const RgbTriple olive{46, 150, 0};
    constexpr double SHADING = 8;
    const ArtLayer fill = disc(SIZE, SIZE, RADIUS, green);
    const ArtLayer ring = disc(SIZE, SIZE, RADIUS, black);
    const ArtLayer rim = disc(SIZE, SIZE, RADIUS, olive);
    // The leaves: the upper half of the inside, green, the rest red fruit.
    const auto is_leaf = [](int, int y) { return y < SIZE / 2 - 4; };
    QImage cell = compose(
        SIZE, SIZE, flat(key),
        [&](int x, int y) {
            const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
            if (paint == Paint::Disc)
                return fill(x, y);
            if (paint == Paint::Shaded)
                return d > RADIUS - SHADING ? rim(x, y) : ArtPixel{green, 1.0};
            if (d > RADIUS - OUTLINE)
                return ring(x, y);
            if (paint == Paint::Leaves && !is_leaf(x, y))
                return ArtPixel{red, 1.0};
            return ArtPixel{green, 1.0};
        },
        noise);
    if (jpeg > 0)
        cell = jpeg_round_trip(cell, jpeg);
    const QImage source = cell;
    const MatteReport report = clean_key(cell, key);

    const double inner = RADIUS - (paint == Paint::Disc     ? 3
                                   : paint == Paint::Shaded ? SHADING + 3
                                                            : OUTLINE + 3);
    // The olive rim is kept too.
    if (paint == Paint::Shaded) {
        const QByteArray rim_kept = first_failure(
            cell,
            [&](int x, int y) {
                const double d = centre_distance(cell, x, y);
                return d > RADIUS - SHADING + 1 && d < RADIUS - 4;
            },
            [&](const uchar* p) { return p[3] == 255; });
        QVERIFY2(rim_kept.isEmpty(), rim_kept.constData());
    }
    const QByteArray kept = first_failure(
        cell,
        [&](int x, int y) {
            return centre_distance(cell, x, y) < inner &&
                   (paint != Paint::Leaves || is_leaf(x, y + 3));
        },
        [&](const uchar* p) {
            const int slack = jpeg > 0 ? 24 : 2 * noise + 1;
            return p[3] == 255 && channel_distance(p, green) <= slack;
        });
    QVERIFY2(kept.isEmpty(), kept.constData());
    // A disc's anti-aliased edge comes back at its own alpha (noise moves
    // the alpha of paint close to the key by much more than a level).
    if (paint == Paint::Disc && noise == 0 && jpeg == 0) {
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const double want = fill(x, y).alpha;
                if (want < 0.5 || want >= 1.0)
                    continue;
                const int got = pixel_at(cell, x, y)[3];
                QVERIFY2(std::abs(got - int(std::lround(want * 255))) <= 48,
                         qPrintable(QStringLiteral("(%1, %2): alpha %3, want %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(got)
                                        .arg(want * 255)));
            }
        }
    }
    // JPEG rings around a dark outline: a faint trace of it may stay.
    const int ringing = jpeg > 0 ? 25 : 0;
    const QByteArray background = first_failure(
        cell, [&](int x, int y) { return centre_distance(cell, x, y) > RADIUS + 3; },
        [&](const uchar* p) { return p[3] <= ringing; });
    QVERIFY2(background.isEmpty(), background.constData());
    QVERIFY(!report.inside_cleared);
    QVERIFY(source != cell);
}

// A dark green leaf growing from a brown stem at a narrow angle, over a dull
// green key: by colour the leaf is the key under a brownish shadow, and JPEG
// smears the end of the crevice between the two, so that the background's
// colour fades into the leaf there. Met by the background at that point
// alone, the leaf is paint and stays whole.
void CleanMatteTest::keeps_paint_reached_through_a_pinch_data() {
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("jpeg");
    QTest::newRow("30 degrees, JPEG 90") << 30.0 << 90;
    QTest::newRow("60 degrees, JPEG 80") << 60.0 << 80;
}

void CleanMatteTest::keeps_paint_reached_through_a_pinch() {
    QFETCH(double, angle);
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    constexpr double STEM_LEFT = 40, STEM_RIGHT = 52, LONG_AXIS = 55, SHORT_AXIS = 20;
    const RgbTriple leaf_green{55, 129, 43};
    const double turn = qDegreesToRadians(angle);
    // The leaf's near tip touches the stem's right side.
    const QPointF centre(STEM_RIGHT + LONG_AXIS * std::cos(turn), 110 - LONG_AXIS * std::sin(turn));
    // The leaf's radius through pixel (x, y), 1 on its outline.
    const auto leaf_radius = [&](int x, int y) {
        const double dx = x + 0.5 - centre.x(), dy = y + 0.5 - centre.y();
        const double u = dx * std::cos(turn) - dy * std::sin(turn);
        const double v = dx * std::sin(turn) + dy * std::cos(turn);
        return std::hypot(u / LONG_AXIS, v / SHORT_AXIS);
    };
    QImage cell = compose(
        SIZE, SIZE, flat(GENERATOR_GREEN),
        [&](int x, int y) {
            const double stem =
                std::clamp(std::min(x + 0.5 - STEM_LEFT, STEM_RIGHT - x - 0.5) + 0.5, 0.0, 1.0) *
                std::clamp(std::min(y + 0.5 - 15, 150 - y - 0.5) + 0.5, 0.0, 1.0);
            if (stem > 0.0)
                return ArtPixel{{90, 52, 38}, stem};
            return ArtPixel{leaf_green,
                            std::clamp((1 - leaf_radius(x, y)) * SHORT_AXIS + 0.5, 0.0, 1.0)};
        },
        2);
    cell = jpeg_round_trip(cell, jpeg);
    clean_key(cell, GENERATOR_GREEN);
    const QByteArray kept = first_failure(
        cell,
        [&](int x, int y) { return leaf_radius(x, y) < 1 - 3 / SHORT_AXIS && x > STEM_RIGHT + 4; },
        [&](const uchar* p) { return p[3] == 255 && channel_distance(p, leaf_green) <= 24; });
    QVERIFY2(kept.isEmpty(), kept.constData());
}

// A coloured glow (warm light) over green takes the least alpha that explains
// it and leaves no pixel leaning to the key: over dark grey, no green wedges.
void CleanMatteTest::coloured_glow_leaves_no_key_colour_data() {
    QTest::addColumn<RgbTriple>("key");
    QTest::addColumn<RgbTriple>("glow");
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("rays");
    QTest::newRow("warm light on green") << PURE_GREEN << RgbTriple{255, 200, 40} << 0 << 0;
    QTest::newRow("warm light on dull green")
        << GENERATOR_GREEN << RgbTriple{255, 200, 40} << 3 << 0;
    QTest::newRow("orange fire on dull green")
        << GENERATOR_GREEN << RgbTriple{255, 120, 0} << 3 << 0;
    // Rays step too steeply one to the next for a soft region to grow
    // between them near the core.
    QTest::newRow("sun with rays on dull green")
        << GENERATOR_GREEN << RgbTriple{255, 220, 120} << 2 << 16;
    QTest::newRow("white-hot sun with rays on dull green")
        << GENERATOR_GREEN << RgbTriple{255, 240, 200} << 2 << 16;
}

void CleanMatteTest::coloured_glow_leaves_no_key_colour() {
    QFETCH(RgbTriple, key);
    QFETCH(RgbTriple, glow);
    QFETCH(int, noise);
    QFETCH(int, rays);
    constexpr int SIZE = 160;
    QImage cell = compose(
        SIZE, SIZE, flat(key),
        [&](int x, int y) {
            const double dx = x + 0.5 - SIZE / 2.0, dy = y + 0.5 - SIZE / 2.0;
            const double d = std::hypot(dx, dy);
            if (rays == 0)
                return ArtPixel{glow, 0.95 * std::exp(-(d / 30) * (d / 30))};
            // Sharp rays over a broad glow, dense at the centre.
            const double ray = std::pow(std::abs(std::cos(rays / 2.0 * std::atan2(dy, dx))), 40);
            return ArtPixel{glow, std::min(1.0, 0.9 * std::exp(-(d / 40) * (d / 40)) +
                                                    0.6 * ray * std::exp(-d / 45))};
        },
        noise);
    clean_key(cell, key);
    // Greenness, G - max(R, B), of what shows: the glow's own is below zero.
    const int own = glow.g - std::max(glow.r, glow.b);
    const QByteArray green = first_failure(
        cell, [](int, int) { return true; },
        [&](const uchar* p) {
            return p[3] < 16 || p[1] - std::max(p[0], p[2]) <= std::max(own, 0) + 24;
        });
    QVERIFY2(green.isEmpty(), green.constData());
}

// Glowing rings (a signal icon's) over pure green: a bright line three
// pixels wide, a cyan halo fading from it over a few pixels either side. The
// halo rises all the way to the line, so the soft region grows up to it (or,
// where noise stops it short, the halo is the line's anti-aliased rim), and
// nothing of the rings is kept as the key-tinted colour it shows over green:
// over dark grey, no green line or specks along them.
void CleanMatteTest::glowing_rings_keep_their_own_colour_data() {
    QTest::addColumn<int>("noise");
    QTest::newRow("no noise") << 0;
    QTest::newRow("faint noise") << 1;
    QTest::newRow("noise") << 3;
}

void CleanMatteTest::glowing_rings_keep_their_own_colour() {
    QFETCH(int, noise);
    constexpr int SIZE = 160;
    const RgbTriple halo{0, 190, 236};
    const RgbTriple line{254, 255, 255};
    QImage cell = compose(
        SIZE, SIZE, flat(PURE_GREEN),
        [&](int x, int y) {
            // Arcs of rings round a point below the cell: a line three pixels
            // wide, the halo fading from it over a few pixels either side.
            const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - 1.5 * SIZE);
            double r = 1e9;
            for (const double radius : {100.0, 125.0, 150.0})
                r = std::min(r, std::abs(d - radius));
            const double taper = std::clamp((y - 20) / 20.0, 0.0, 1.0);
            const double halo_a = taper * 0.33 * std::exp(-r * r / (2 * 3.1 * 3.1));
            const double line_a = taper * std::clamp(2.0 - r, 0.0, 1.0);
            const double a = line_a + halo_a * (1 - line_a);
            if (a <= 0)
                return ArtPixel{};
            const auto mix = [&](int l, int h) {
                return int(std::lround((l * line_a + h * halo_a * (1 - line_a)) / a));
            };
            return ArtPixel{{mix(line.r, halo.r), mix(line.g, halo.g), mix(line.b, halo.b)}, a};
        },
        noise);
    clean_key(cell, PURE_GREEN);
    // Greenness, G - max(R, B), of what shows: the rings' own is at most 0.
    const QByteArray green = first_failure(
        cell, [](int, int) { return true; },
        [&](const uchar* p) { return p[3] < 128 || p[1] - std::max(p[0], p[2]) <= 24; });
    QVERIFY2(green.isEmpty(), green.constData());
}

// A tree drawn in flat greens that hold as much of the key as a dull
// background does: a light tip whose corners droop in thin wedges, over a
// thin darker tier (the key under a shadow, by colour). JPEG lets a soft
// region in through the wedges; flat as they are, the fills are paint, not a
// shadow or glow, which fade.
void CleanMatteTest::keeps_flat_fills_that_hold_the_key_data() {
    QTest::addColumn<RgbTriple>("tip");
    QTest::newRow("light tip") << RgbTriple{0, 190, 86};
    QTest::newRow("lighter tip") << RgbTriple{0, 194, 86};
}

void CleanMatteTest::keeps_flat_fills_that_hold_the_key() {
    QFETCH(RgbTriple, tip);
    constexpr int SIZE = 160;
    const RgbTriple tier{2, 127, 28};
    const auto body = triangle({80, 20}, {122, 104}, {38, 104});
    const auto left = triangle({38, 104}, {52, 104}, {22, 112});
    const auto right = triangle({108, 104}, {122, 104}, {138, 112});
    const auto tip_depth = [&](double x, double y) {
        return std::max({body(x, y), left(x, y), right(x, y)});
    };
    const auto tier_depth = [&](double x, double y) {
        return 8 * (1 - std::hypot((x - 80) / 46, (y - 100) / 8));
    };
    QImage cell = compose(
        SIZE, SIZE, flat(GENERATOR_GREEN),
        [&](int x, int y) {
            const double on_tip = coverage(tip_depth, x, y), on_tier = coverage(tier_depth, x, y);
            if (on_tip >= on_tier || on_tip == 1.0)
                return ArtPixel{tip, std::max(on_tip, on_tier)};
            return ArtPixel{tier, on_tier};
        },
        2);
    cell = jpeg_round_trip(cell, 75);
    clean_key(cell, GENERATOR_GREEN);
    const QByteArray kept = first_failure(
        cell, [&](int x, int y) { return body(x + 0.5, y + 0.5) > 3; },
        [&](const uchar* p) { return p[3] == 255 && channel_distance(p, tip) <= 24; });
    QVERIFY2(kept.isEmpty(), kept.constData());
}

// A tier of a tree: light green over a shaded dark green that shows below it
// as a crescent, its ends tapering to points, over a dull key with noise.
// The dark green holds as much key as a shadow over the key would, and
// within a pixel's noise is as grey; on average it is darker in red than any
// layer over the key leaves it, so it is paint, however a soft region came
// into it through its tips.
void CleanMatteTest::keeps_shaded_dark_paint_that_holds_the_key_data() {
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("jpeg"); // 0: none
    QTest::newRow("noise 3") << 3 << 0;
    QTest::newRow("noise 4, JPEG 80") << 4 << 80;
}

void CleanMatteTest::keeps_shaded_dark_paint_that_holds_the_key() {
    QFETCH(int, noise);
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    const RgbTriple key{15, 165, 38};
    const RgbTriple light{2, 171, 71};
    const auto light_part = ellipse(80, 70, 60, 30), dark_part = ellipse(80, 80, 60, 30);
    QImage cell = compose(
        SIZE, SIZE, flat(key),
        [&](int x, int y) {
            const double l = coverage(light_part, x, y), d = coverage(dark_part, x, y);
            if (l > 0)
                return ArtPixel{light, l + (1 - l) * d};
            // Shaded across and in waves, so that it is not a flat fill.
            const double across = std::clamp((x - 20) / 120.0, 0.0, 1.0);
            const double wave = 0.5 + 0.5 * std::sin(x * 0.35 + y * 0.2);
            return ArtPixel{
                {2, int(118 + 22 * across + 8 * wave), int(24 + 10 * across + 4 * wave)}, d};
        },
        noise);
    if (jpeg > 0)
        cell = jpeg_round_trip(cell, jpeg);
    clean_key(cell, key);
    // The crescent's pixels 3 px or more inside its edge, clear of the light
    // part, nearly all opaque (JPEG blurs a few beside the light part's edge).
    int inside = 0, opaque = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if (!inside_by(dark_part, x, y, 3) || light_part(x + 0.5, y + 0.5) >= -0.1)
                continue;
            ++inside;
            opaque += pixel_at(cell, x, y)[3] >= 250;
        }
    }
    QVERIFY(inside > 200);
    QVERIFY2(opaque >= inside * 9 / 10, qPrintable(u"%1 of %2"_qs.arg(opaque).arg(inside)));
}

// Two light tiers of a tree, the upper one's underside a dark green band
// that the lower one meets in the middle, its ends open to the background.
// JPEG smears the band's edges against the light parts, so that a soft region
// comes in at its ends and runs along it: inside the drawing along nearly all
// its outline, darker than the key and not grey, it is paint.
void CleanMatteTest::keeps_a_dark_band_between_lighter_parts_data() {
    QTest::addColumn<int>("jpeg");
    QTest::newRow("JPEG 75") << 75;
    QTest::newRow("JPEG 90") << 90;
    QTest::newRow("JPEG 95") << 95;
}

void CleanMatteTest::keeps_a_dark_band_between_lighter_parts() {
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    const RgbTriple light{2, 171, 71};
    const RgbTriple dark{2, 127, 28};
    const auto upper = ellipse(80, 60, 50, 22), band = ellipse(80, 66, 58, 22),
               lower = ellipse(80, 112, 66, 26);
    QImage cell = compose(
        SIZE, SIZE, flat(GENERATOR_GREEN),
        [&](int x, int y) {
            const double u = coverage(upper, x, y), b = coverage(band, x, y),
                         l = coverage(lower, x, y);
            if (u > 0)
                return ArtPixel{light, u + (1 - u) * std::max(b, l)};
            if (b > 0)
                return ArtPixel{dark, std::max(b, l)};
            return ArtPixel{light, l};
        },
        2);
    cell = jpeg_round_trip(cell, jpeg);
    clean_key(cell, GENERATOR_GREEN);
    // The band's pixels 3 px or more inside its edge, clear of the light
    // parts: all opaque.
    const QByteArray kept = first_failure(
        cell,
        [&](int x, int y) {
            return inside_by(band, x, y, 3) && upper(x + 0.5, y + 0.5) < -0.08 &&
                   lower(x + 0.5, y + 0.5) < -0.08;
        },
        [](const uchar* p) { return p[3] >= 250; });
    QVERIFY2(kept.isEmpty(), kept.constData());
}

// Light green paint over a dull key is the key lightened, as glass over it
// would be; a small glint at its edge, a glow, meets it at a few pixels and
// must not make the whole of it see-through.
void CleanMatteTest::keeps_light_paint_with_a_glint_data() {
    QTest::addColumn<double>("glint_radius");
    QTest::addColumn<int>("jpeg");
    QTest::newRow("glint of 2 px, JPEG 95") << 2.0 << 95;
    QTest::newRow("glint of 3 px, JPEG 95") << 3.0 << 95;
    QTest::newRow("glint of 4 px, JPEG 100") << 4.0 << 100;
}

void CleanMatteTest::keeps_light_paint_with_a_glint() {
    QFETCH(double, glint_radius);
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    const RgbTriple paint{2, 188, 86};
    const QPointF glint_at(103, 62);
    const auto depth = triangle({80, 20}, {122, 104}, {38, 104});
    QImage cell = compose(
        SIZE, SIZE, flat(GENERATOR_GREEN),
        [&](int x, int y) {
            const double cover = coverage(depth, x, y);
            const double d = std::hypot(x + 0.5 - glint_at.x(), y + 0.5 - glint_at.y());
            const double glint = 0.5 * std::exp(-(d / glint_radius) * (d / glint_radius));
            // White over the paint.
            const double alpha = glint + cover * (1 - glint);
            if (alpha <= 0)
                return ArtPixel{paint, 0.0};
            const auto mix = [&](int c) {
                return int(std::lround((255 * glint + c * cover * (1 - glint)) / alpha));
            };
            return ArtPixel{{mix(paint.r), mix(paint.g), mix(paint.b)}, alpha};
        },
        2);
    cell = jpeg_round_trip(cell, jpeg);
    clean_key(cell, GENERATOR_GREEN);
    const QByteArray kept = first_failure(
        cell,
        [&](int x, int y) {
            return depth(x + 0.5, y + 0.5) > 3 &&
                   std::hypot(x + 0.5 - glint_at.x(), y + 0.5 - glint_at.y()) > 3 * glint_radius;
        },
        [&](const uchar* p) { return p[3] == 255 && channel_distance(p, paint) <= 24; });
    QVERIFY2(kept.isEmpty(), kept.constData());
}

// A fern's leaflets and stem: strokes of a leaf green that holds most of a
// dull key's excess, so that they step far in colour but little in opacity,
// and too thin for any pixel to lie away from their rim. Each is paint, its
// own colour opaque up to its anti-aliased rim. (JPEG smears the colour of
// strokes this thin until they fade as a glow does, and they are read as
// one.)
void CleanMatteTest::keeps_thin_strokes_of_paint_data() {
    QTest::addColumn<int>("noise");
    QTest::newRow("flat") << 0;
    QTest::newRow("noise") << 2;
}

void CleanMatteTest::keeps_thin_strokes_of_paint() {
    QFETCH(int, noise);
    constexpr int SIZE = 140;
    const RgbTriple key{14, 146, 34};
    const RgbTriple leaf{85, 155, 61};
    // A stem down the middle, leaflets of three to five pixels off it.
    struct Stroke {
        QPointF from, to;
        double width;
    };
    std::vector<Stroke> strokes{{{70, 12}, {70, 128}, 3.0}};
    for (int i = 0; i < 6; ++i) {
        const double y = 22 + i * 18;
        const double width = 3 + i % 3;
        strokes.push_back({{70, y}, {24, y - 10}, width});
        strokes.push_back({{70, y}, {116, y - 10}, width});
    }
    // How far inside its nearest stroke a point lies (negative outside).
    const auto depth = [&](double x, double y) {
        double best = -1e9;
        for (const Stroke& s : strokes) {
            const QPointF d = s.to - s.from;
            const double t = std::clamp(((x - s.from.x()) * d.x() + (y - s.from.y()) * d.y()) /
                                            (d.x() * d.x() + d.y() * d.y()),
                                        0.0, 1.0);
            const double along = std::hypot(x - s.from.x() - t * d.x(), y - s.from.y() - t * d.y());
            best = std::max(best, s.width / 2 - along);
        }
        return best;
    };
    QImage cell = compose(
        SIZE, SIZE, flat(key),
        [&](int x, int y) {
            return ArtPixel{leaf, coverage(depth, x, y)};
        },
        noise);
    clean_key(cell, key);
    const QByteArray kept = first_failure(
        cell, [&](int x, int y) { return depth(x + 0.5, y + 0.5) >= 1.0; },
        [&](const uchar* p) { return p[3] == 255 && channel_distance(p, leaf) <= 2 * noise + 1; });
    QVERIFY2(kept.isEmpty(), kept.constData());
    const QByteArray cleared = first_failure(
        cell, [&](int x, int y) { return depth(x + 0.5, y + 0.5) < -3.0; },
        [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(cleared.isEmpty(), cleared.constData());
}

// A region of the key's own colour inside an outline is a hole of the
// background unless the user keeps its colour; the background joined to the
// border goes either way.
void CleanMatteTest::kept_colour_stays_inside_the_drawing() {
    constexpr int SIZE = 96;
    constexpr double RADIUS = 34;
    const ArtLayer ring = disc(SIZE, SIZE, RADIUS, {20, 20, 20});
    const RgbTriple paint = PURE_GREEN;
    const auto make = [&]() {
        return compose(SIZE, SIZE, flat(PURE_GREEN), [&](int x, int y) {
            const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
            return d > RADIUS - 4 ? ring(x, y) : ArtPixel{paint, 1.0};
        });
    };
    const auto inside = [&](const QImage& img) {
        return [&img](int x, int y) { return centre_distance(img, x, y) < RADIUS - 7; };
    };
    const auto outside = [&](const QImage& img) {
        return [&img](int x, int y) { return centre_distance(img, x, y) > RADIUS + 2; };
    };
    QImage plain = make();
    clean_key(plain, PURE_GREEN);
    const QByteArray hole =
        first_failure(plain, inside(plain), [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(hole.isEmpty(), hole.constData());

    QImage kept = make();
    MatteOptions options;
    options.keep = {RgbTriple{0, 245, 5}};
    clean_key(kept, PURE_GREEN, nullptr, options);
    const QByteArray paint_kept = first_failure(kept, inside(kept), [&](const uchar* p) {
        return p[3] == 255 && channel_distance(p, paint) == 0;
    });
    QVERIFY2(paint_kept.isEmpty(), paint_kept.constData());
    const QByteArray background =
        first_failure(kept, outside(kept), [](const uchar* p) { return p[3] == 0; });
    QVERIFY2(background.isEmpty(), background.constData());
}

// The matte tells when it cleared a part inside a drawing that the exact key
// keeps: a light green that fades in from the key inside a ring open at the
// top, reached from the background through the opening. A ring round the
// background, and a solid disc, are not cut.
void CleanMatteTest::tells_when_the_inside_was_cleared_data() {
    QTest::addColumn<int>("inside");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("a fade from the key inside a ring") << 0 << true;
    QTest::newRow("a ring round the background") << 1 << false;
    QTest::newRow("a solid disc") << 2 << false;
}

void CleanMatteTest::tells_when_the_inside_was_cleared() {
    QFETCH(int, inside);
    QFETCH(bool, cleared);
    constexpr int SIZE = 128;
    constexpr double RADIUS = 50;
    const ArtLayer ring = disc(SIZE, SIZE, RADIUS, {20, 20, 20});
    QImage cell = compose(SIZE, SIZE, flat(PURE_GREEN), [&](int x, int y) {
        const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
        const bool opening = std::abs(x - SIZE / 2) < 6 && y < SIZE / 2;
        if (d > RADIUS - 6)
            return opening ? ArtPixel{PURE_GREEN, 0.0} : ring(x, y);
        if (inside == 1)
            return ArtPixel{PURE_GREEN, 0.0};
        if (inside == 2)
            return ArtPixel{{200, 60, 60}, 1.0};
        // The key in the middle and through the opening, light green
        // paint fading in towards the ring.
        if (opening)
            return ArtPixel{PURE_GREEN, 0.0};
        return ArtPixel{{140, 230, 140}, std::clamp((d - 10) / (RADIUS - 18), 0.0, 1.0)};
    });
    const MatteReport report = clean_key(cell, PURE_GREEN);
    QCOMPARE(report.inside_cleared, cleared);
    QCOMPARE(report.enclosed_cleared > 0, cleared);
}

// A leaf of olive paint over a light key with slits of the key two or three
// pixels wide cut into it, closed or open at the leaf's edge: JPEG's
// half-resolution colour carries the paint's colour halfway into them, its
// brightness not. Told that the sheet's colour was stored so, the matte
// clears them, and keeps the paint beside them.
void CleanMatteTest::clears_the_key_jpeg_bled_into_gaps_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("jpeg");
    for (const int jpeg : {85, 90}) {
        for (const int width : {2, 3}) {
            QTest::addRow("closed slits of %d px, JPEG %d", width, jpeg) << width << false << jpeg;
            QTest::addRow("open slits of %d px, JPEG %d", width, jpeg) << width << true << jpeg;
        }
    }
}

void CleanMatteTest::clears_the_key_jpeg_bled_into_gaps() {
    QFETCH(int, width);
    QFETCH(bool, open);
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    const RgbTriple key{30, 220, 60};
    const RgbTriple paint{84, 152, 60};
    const auto leaf = ellipse(80, 80, 64, 44);
    // Slits every 14 rows, from the middle leftwards, to the leaf's edge
    // when open.
    const int left = open ? 0 : 40;
    const auto in_slit = [&](int x, int y) {
        return y >= 52 && y < 112 && (y - 52) % 14 < width && x >= left && x < 80;
    };
    const QImage sheet =
        jpeg_round_trip(compose(
                            SIZE, SIZE, flat(key),
                            [&](int x, int y) {
                                const double cover = coverage(leaf, x, y);
                                return ArtPixel{paint, in_slit(x, y) ? 0.0 : cover};
                            },
                            2),
                        jpeg);
    const auto [cell, told_nothing] = keyed_both_ways(sheet, key);

    // The slits' middles, clear of their ends and of the leaf's edge.
    const auto middle = [&](int x, int y) {
        return in_slit(x, y) && x >= 44 && x < 76 && inside_by(leaf, x, y, 4);
    };
    double alpha = 0, alpha_told_nothing = 0;
    int pixels = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if (!middle(x, y))
                continue;
            alpha += pixel_at(cell, x, y)[3] / 255.0;
            alpha_told_nothing += pixel_at(told_nothing, x, y)[3] / 255.0;
            ++pixels;
        }
    }
    QVERIFY(pixels > 60);
    alpha /= pixels;
    alpha_told_nothing /= pixels;
    QVERIFY2(alpha <= 0.1, qPrintable(QString::number(alpha)));
    // What the matte makes of them not knowing how the colour was stored.
    QVERIFY2(alpha_told_nothing >= 0.5, qPrintable(QString::number(alpha_told_nothing)));
    // The paint 4 px or more from the leaf's edge and the slits: opaque.
    const QByteArray kept = first_failure(
        cell,
        [&](int x, int y) {
            if (!inside_by(leaf, x, y, 4))
                return false;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    if (in_slit(x + dx, y + dy))
                        return false;
            return true;
        },
        [](const uchar* p) { return p[3] >= 250; });
    QVERIFY2(kept.isEmpty(), kept.constData());
}

// Paint as bright as the key (a mid green on a light dull green) steps from it
// in colour alone, which JPEG keeps at half resolution, so its anti-aliased
// rim is as bright as the key and its colour part of the way to the paint's,
// as in a gap that JPEG's colour bled into. But the rim lies between the
// drawing and the background, and keeps its alpha: next to none of it is
// cleared, and on the whole it is neither fainter nor stronger than drawn.
void CleanMatteTest::keeps_rims_as_bright_as_the_key_data() {
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("jpeg");
    for (const int jpeg : {85, 90, 95}) {
        QTest::addRow("disc of 50 px, JPEG %d", jpeg) << 50.0 << jpeg;
        QTest::addRow("disc of 24 px, JPEG %d", jpeg) << 24.0 << jpeg;
    }
}

void CleanMatteTest::keeps_rims_as_bright_as_the_key() {
    QFETCH(double, radius);
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    // Within 6 levels of the light green's brightness.
    const RgbTriple paint{112, 169, 60};
    const QImage sheet = jpeg_round_trip(
        compose(SIZE, SIZE, flat(LIGHT_GREEN), disc(SIZE, SIZE, radius, paint), 2), jpeg);
    const auto [cell, told_nothing] = keyed_both_ways(sheet, LIGHT_GREEN);

    double error = 0;
    int rim = 0, cleared = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const double drawn = std::clamp(radius - centre_distance(cell, x, y) + 0.5, 0.0, 1.0);
            if (drawn < 0.1 || drawn > 0.9)
                continue;
            const double alpha = pixel_at(cell, x, y)[3] / 255.0;
            error += alpha - drawn;
            cleared += alpha == 0.0;
            ++rim;
        }
    }
    QVERIFY(rim > 40);
    QVERIFY2(cleared * 20 <= rim, qPrintable(QStringLiteral("%1 of %2").arg(cleared).arg(rim)));
    QVERIFY2(std::abs(error / rim) <= 0.08, qPrintable(QString::number(error / rim)));
}

// JPEG spreads an edge's colour over twice its width. Told that the sheet's
// colour was stored so, the matte's alpha across a disc's one-pixel rim
// follows the drawn edge more closely than it does not knowing, the more so
// the more the paint's brightness, which JPEG keeps sharp, differs from the
// key's; and the steeper edge shows no more of the key's colour.
void CleanMatteTest::jpeg_edges_are_as_sharp_as_drawn_data() {
    QTest::addColumn<RgbTriple>("key");
    QTest::addColumn<RgbTriple>("paint");
    QTest::addColumn<double>("at_most"); // of the error not knowing
    QTest::newRow("lime on a dull green") << GENERATOR_GREEN << RgbTriple{140, 220, 20} << 0.4;
    QTest::newRow("olive on a light green") << LIGHT_GREEN << RgbTriple{84, 152, 60} << 0.65;
    QTest::newRow("red on pure green") << PURE_GREEN << RgbTriple{220, 30, 40} << 0.4;
}

void CleanMatteTest::jpeg_edges_are_as_sharp_as_drawn() {
    QFETCH(RgbTriple, key);
    QFETCH(RgbTriple, paint);
    QFETCH(double, at_most);
    constexpr int SIZE = 160;
    constexpr double RADIUS = 50;
    const QImage sheet =
        jpeg_round_trip(compose(SIZE, SIZE, flat(key), disc(SIZE, SIZE, RADIUS, paint), 2), 90);
    const auto [cell, told_nothing] = keyed_both_ways(sheet, key);

    // Alpha against the drawn disc's within three pixels of its outline, and
    // the pixels there leaning towards green more than the paint does.
    const auto greener = [&](const uchar* p) {
        const int leaning = (p[1] - std::max(p[0], p[2])) - (paint.g - std::max(paint.r, paint.b));
        return p[3] >= 64 && leaning > 24;
    };
    double error = 0, error_told_nothing = 0;
    int green = 0, green_told_nothing = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const double d = centre_distance(cell, x, y);
            if (std::abs(d - RADIUS) > 3)
                continue;
            const double drawn = std::clamp(RADIUS - d + 0.5, 0.0, 1.0);
            const uchar* p = pixel_at(cell, x, y);
            const uchar* q = pixel_at(told_nothing, x, y);
            error += std::abs(p[3] / 255.0 - drawn);
            error_told_nothing += std::abs(q[3] / 255.0 - drawn);
            green += greener(p);
            green_told_nothing += greener(q);
        }
    }
    QVERIFY2(error <= at_most * error_told_nothing,
             qPrintable(QStringLiteral("%1 against %2").arg(error).arg(error_told_nothing)));
    QVERIFY2(green <= green_told_nothing,
             qPrintable(QStringLiteral("%1 against %2").arg(green).arg(green_told_nothing)));
}

// Strokes of dark, greyish green a few pixels thin on a dull green: paint
// that holds key, not a grey layer over it, so they stay opaque in their own
// colour rather than turning translucent and pink.
void CleanMatteTest::thin_dark_green_strokes_are_paint_data() {
    QTest::addColumn<RgbTriple>("key");
    QTest::addColumn<RgbTriple>("paint");
    QTest::addColumn<int>("thickness");
    for (const int thickness : {2, 3}) {
        QTest::addRow("moss on a dull green, %d px", thickness)
            << GENERATOR_GREEN << RgbTriple{60, 110, 40} << thickness;
        QTest::addRow("sage on a light green, %d px", thickness)
            << LIGHT_GREEN << RgbTriple{70, 100, 70} << thickness;
    }
}

void CleanMatteTest::thin_dark_green_strokes_are_paint() {
    QFETCH(RgbTriple, key);
    QFETCH(RgbTriple, paint);
    QFETCH(int, thickness);
    constexpr int SIZE = 120;
    // Strokes across the cell every thickness + 4 rows, joined by a bar.
    const auto stroke = [&](int x, int y) {
        return y >= 20 && y < 100 && x >= 20 && x < 100 &&
               ((y - 20) % (thickness + 4) < thickness || (x >= 58 && x < 62));
    };
    QImage cell = compose(
        SIZE, SIZE, flat(key),
        [&](int x, int y) {
            return ArtPixel{paint, stroke(x, y) ? 1.0 : 0.0};
        },
        2);
    clean_key(cell, key);

    const QByteArray kept = first_failure(
        cell,
        [&](int x, int y) { return stroke(x, y) && x >= 24 && x < 96 && std::abs(x - 60) > 6; },
        [&](const uchar* p) {
            return p[3] >= 230 && std::abs(p[0] - paint.r) <= 12 &&
                   std::abs(p[1] - paint.g) <= 12 && std::abs(p[2] - paint.b) <= 12;
        });
    QVERIFY2(kept.isEmpty(), kept.constData());
}

// Leaflets of paint that holds key, a few pixels thin with gaps of the key
// between them, saved as JPEG: the key beside them, into which their colour
// bled, is no shadow or glow whose rim fades, so the leaflets keep the alpha
// they were drawn with, and their colour the paint's.
void CleanMatteTest::thin_jpeg_paint_keeps_its_alpha_data() {
    QTest::addColumn<int>("thickness");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("jpeg");
    for (const int jpeg : {85, 90})
        for (const int thickness : {3, 4})
            for (const int gap : {3, 4})
                QTest::addRow("%d px, gaps of %d, JPEG %d", thickness, gap, jpeg)
                    << thickness << gap << jpeg;
}

void CleanMatteTest::thin_jpeg_paint_keeps_its_alpha() {
    QFETCH(int, thickness);
    QFETCH(int, gap);
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    const RgbTriple key{30, 220, 60};
    const RgbTriple paint{84, 152, 60};
    // A stem down the middle, leaflets off both sides every thickness + gap
    // rows.
    const auto leaflet = [&](int x, int y) {
        return y >= 20 && y < 140 && x >= 30 && x < 130 && (y - 20) % (thickness + gap) < thickness;
    };
    const auto stem = [](int x, int y) { return y >= 15 && y < 145 && x >= 78 && x < 82; };
    const QImage sheet = jpeg_round_trip(compose(
                                             SIZE, SIZE, flat(key),
                                             [&](int x, int y) {
                                                 const bool on = leaflet(x, y) || stem(x, y);
                                                 return ArtPixel{paint, on ? 1.0 : 0.0};
                                             },
                                             2),
                                         jpeg);
    MatteOptions coarse;
    coarse.coarse_colour = true;
    QImage cell = sheet;
    clean_key(cell, key, nullptr, coarse);

    // The leaflets' pixels away from their tips and the stem.
    double alpha = 0;
    int pixels = 0, pink = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 36; x < 124; ++x) {
            if (!leaflet(x, y) || std::abs(x - 80) < 8)
                continue;
            const uchar* p = pixel_at(cell, x, y);
            alpha += p[3] / 255.0;
            ++pixels;
            // Key taken away beyond the paint's own colour turns it pink.
            pink += p[3] >= 32 && p[1] < p[0];
        }
    }
    QVERIFY(pixels > 1000);
    alpha /= pixels;
    QVERIFY2(alpha >= 0.9, qPrintable(QString::number(alpha)));
    QVERIFY2(pink <= pixels / 20, qPrintable(QString::number(pink)));
}

// A thin stem of paint that holds key, and beside it the same paint fading
// into the key (an airbrushed edge, or fine teeth that scaling blurred). The
// fade is no shadow: it lies on the way from the key to the paint and is
// darker than the key, so it keeps the paint's colour at the alpha it was
// drawn with, and the stem beside it stays opaque.
void CleanMatteTest::paint_faded_into_the_key_keeps_its_colour_data() {
    QTest::addColumn<int>("fade");
    QTest::addColumn<int>("jpeg");
    for (const int fade : {12, 20}) {
        for (const int jpeg : {0, 85, 90}) {
            if (jpeg)
                QTest::addRow("fade of %d px, JPEG %d", fade, jpeg) << fade << jpeg;
            else
                QTest::addRow("fade of %d px, PNG", fade) << fade << jpeg;
        }
    }
}

void CleanMatteTest::paint_faded_into_the_key_keeps_its_colour() {
    QFETCH(int, fade);
    QFETCH(int, jpeg);
    constexpr int SIZE = 160;
    constexpr int STEM = 80;
    const RgbTriple paint{84, 152, 60};
    const auto drawn = [&](int x, int y) {
        if (y < 15 || y >= 145)
            return 0.0;
        if (x >= STEM && x < STEM + 3)
            return 1.0;
        if (y >= 30 && y < 130 && x < STEM && x >= STEM - fade)
            return double(x - (STEM - fade) + 1) / (fade + 1);
        return 0.0;
    };
    const QImage composed = compose(
        SIZE, SIZE, flat(LIGHT_GREEN),
        [&](int x, int y) {
            return ArtPixel{paint, drawn(x, y)};
        },
        2);
    MatteOptions options;
    options.coarse_colour = jpeg != 0;
    QImage cell = jpeg ? jpeg_round_trip(composed, jpeg) : composed;
    clean_key(cell, LIGHT_GREEN, nullptr, options);

    double stem_alpha = 0, fade_error = 0;
    int stem = 0, faded = 0, pink = 0, off_colour = 0;
    for (int y = 35; y < 125; ++y) {
        for (int x = STEM - fade; x < STEM + 3; ++x) {
            const uchar* p = pixel_at(cell, x, y);
            pink += p[3] >= 32 && p[1] < p[0];
            if (x >= STEM) {
                stem_alpha += p[3] / 255.0;
                ++stem;
                continue;
            }
            fade_error += std::abs(p[3] / 255.0 - drawn(x, y));
            ++faded;
            off_colour += p[3] >= 64 && channel_distance(p, paint) > 16;
        }
    }
    stem_alpha /= stem;
    fade_error /= faded;
    QVERIFY2(stem_alpha >= (jpeg ? 0.9 : 0.98), qPrintable(QString::number(stem_alpha)));
    QVERIFY2(fade_error <= 0.1, qPrintable(QString::number(fade_error)));
    QCOMPARE(off_colour, 0);
    QCOMPARE(pink, 0);
}

QTEST_APPLESS_MAIN(CleanMatteTest)
#include "tst_clean_matte.moc"
