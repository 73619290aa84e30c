// --fit content: where a keyed cell's drawing ends (specks left out), the
// margin each canvas keeps, the enlarging resampler, and the drawing trimmed
// and fitted onto the stamp, main.png and tab.png.

#include "processing/fit/content_fit.h"
#include "processing/fit/drawing_bounds.h"
#include "processing/fit/lanczos_resampler.h"
#include "processing/image_processor.h"
#include "support/lanczos_reference.h"
#include "support/placement.h"
#include "support/test_images.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Full alpha makes this colour count as drawing, and its channels lie far from the green key, so
// keying can't mistake one for the other. The exact value matters later: the centre of a fitted
// canvas is compared with it without any slack.
const Rgba DRAWING{200, 40, 40, 255};
const QColor KEY(0, 255, 0);

// A transparent picture with `parts` filled in `colour`.
QImage picture_with(QSize size, const QList<QRect>& parts, Rgba colour) {
    // The ground is transparent white, the same value the tests expect of canvas pixels that no
    // drawing reaches.
    QImage img = filled_image(size.width(), size.height(), TRANSPARENT_WHITE);
    for (const QRect& part : parts) {
        // QRect::bottom() and right() name the last row and column inside, hence `<=`. An empty
        // rectangle paints nothing. Parts are not clipped, so callers keep them inside the
        // picture.
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x)
                set_pixel(img, x, y, colour);
        }
    }
    return img;
}

// The weights of output pixel i when a side of `in` pixels grows to `out`:
// the kernel at its own width, centred on the output pixel's place in the
// source, normalised over the pixels inside the picture.
std::vector<std::pair<int, double>> growing_weights(int in, int out, int i) {
    // Pixel centres lie at half coordinates. For 20 pixels grown to 350, output pixel 0 sits at
    // 0.5 * 20 / 350, about 0.029, in the source.
    const double centre = (i + 0.5) * double(in) / out;
    std::vector<std::pair<int, double>> weights;
    double sum = 0.0;
    // The kernel reaches three source pixels either way, so int(centre) - 4 to int(centre) + 4
    // holds its whole width with room to spare. At the picture's edge the window is cut: for the
    // centre 0.029 above only j = 0 to 4 remain. This holds only for growing sides, since a
    // shrinking side needs a wider kernel.
    for (int j = std::max(0, int(centre) - 4); j < std::min(in, int(centre) + 5); ++j) {
        const double w = lanczos3(j + 0.5 - centre);
        weights.emplace_back(j, w);
        sum += w;
    }
    // Without this division a window cut by the edge would sum to something other than 1, and the
    // expected alpha and colour would drift along the borders. A side of one pixel ends up with
    // the single weight 1.
    for (auto& [j, w] : weights)
        w /= sum;
    return weights;
}

// A sheet of one row of cells of `cell` pixels on the key colour, cell i
// holding drawings[i] (in the cell's coordinates; an empty rectangle for an
// empty cell), with one-pixel specks of noise in each cell's corners.
QImage sheet_of(QSize cell, const QList<QRect>& drawings) {
    QImage sheet(cell.width() * int(drawings.size()), cell.height(), QImage::Format_RGB32);
    sheet.fill(KEY);
    QPainter painter(&sheet);
    for (int i = 0; i < drawings.size(); ++i) {
        const QPoint at(i * cell.width(), 0);
        if (!drawings[i].isEmpty())
            painter.fillRect(drawings[i].translated(at), QColor(DRAWING.r, DRAWING.g, DRAWING.b));
        // Each speck is 2 by 2, so 4 pixels, near the top left and the bottom right of the cell
        // and wholly inside it. Empty cells get them too, so such a cell comes out empty only if
        // specks are ignored. Black is far from the key, so keying leaves them visible.
        for (const QPoint corner : {QPoint(2, 2), QPoint(cell.width() - 3, cell.height() - 4)})
            painter.fillRect(QRect(at + corner, QSize(2, 2)), Qt::black);
    }
    return sheet;
}

} // namespace

// Qt Test runs each slot once per row of the slot named like it with `_data`, or just once where
// there is none. The first three tests call the bounds, size and resampling functions directly;
// the later ones go through LineStampProcessor, so a failure in both groups points to the shared
// functions.
class ContentFitTest : public QObject {
    Q_OBJECT

private slots:
    void drawing_bounds_leave_out_specks_data();
    void drawing_bounds_leave_out_specks();
    void margins_scale_with_the_canvas_data();
    void margins_scale_with_the_canvas();
    void enlarging_follows_the_kernel_data();
    void enlarging_follows_the_kernel();
    void drawing_fills_the_canvas_within_its_margin_data();
    void drawing_fills_the_canvas_within_its_margin();
    void nothing_drawn_gives_an_empty_canvas();
    void split_sheet_fits_each_drawing_data();
    void split_sheet_fits_each_drawing();
};

// The rows pin the limit between speck and drawing: a connected part of 32 pixels is dropped, one
// of 33 is kept. Parts are painted on a 200 x 160 picture, where `body` covers columns 60 to 149
// and rows 50 to 119.
void ContentFitTest::drawing_bounds_leave_out_specks_data() {
    QTest::addColumn<QList<QRect>>("opaque");
    QTest::addColumn<QList<QRect>>("faint"); // alpha 40
    QTest::addColumn<QRect>("expected");

    const QRect body(60, 50, 90, 70);
    const QList<QRect> none;
    QTest::newRow("drawing alone") << QList<QRect>{body} << none << body;
    QTest::newRow("single pixels in the corners")
        << QList<QRect>{body, {0, 0, 1, 1}, {199, 159, 1, 1}, {199, 0, 1, 1}} << none << body;
    QTest::newRow("32 pixels, beside the drawing's rows")
        << QList<QRect>{body, {2, 70, 4, 8}} << none << body;
    // Each speck has 32 pixels, 64 together, so parts must be counted one by one and not summed.
    // The lower one also shares columns with the body.
    QTest::newRow("32 pixels below, 32 above")
        << QList<QRect>{body, {100, 150, 8, 4}, {10, 5, 16, 2}} << none << body;
    QTest::newRow("faint specks") << QList<QRect>{body}
                                  << QList<QRect>{{5, 5, 3, 3}, {190, 150, 2, 2}} << body;
    // 3 x 11 is 33 pixels, one over the limit, so the bounds stretch to take in columns 180 to 182
    // and rows 10 to 20. A QRect made of two points includes both corners.
    QTest::newRow("33 pixels are a part")
        << QList<QRect>{body, {180, 10, 3, 11}} << none << QRect(QPoint(60, 10), QPoint(182, 119));
    QTest::newRow("a faint part of 33 pixels")
        << QList<QRect>{body} << QList<QRect>{{10, 140, 11, 3}}
        << QRect(QPoint(10, 50), QPoint(149, 142));
    // Pixel (59, 49) meets the body's (60, 50) only diagonally, so diagonal neighbours must count
    // as connected; otherwise it would be a speck of one pixel.
    QTest::newRow("a pixel touching a corner belongs to the drawing")
        << QList<QRect>{body, {59, 49, 1, 1}} << none << QRect(QPoint(59, 49), QPoint(149, 119));
    QTest::newRow("two drawings apart") << QList<QRect>{{10, 10, 20, 20}, {150, 120, 30, 30}}
                                        << none << QRect(QPoint(10, 10), QPoint(179, 149));
    // Parts of 9, 32 and 4 pixels come to 45 in all, yet none passes the limit alone, so the
    // result is the null rectangle.
    QTest::newRow("specks alone are no drawing")
        << QList<QRect>{{40, 40, 3, 3}, {120, 90, 4, 8}} << QList<QRect>{{0, 0, 2, 2}} << QRect();
    QTest::newRow("nothing visible") << none << none << QRect();
    QTest::newRow("opaque everywhere")
        << QList<QRect>{{0, 0, 200, 160}} << none << QRect(0, 0, 200, 160);
}

// The trimmed bounds hold the drawing and no speck, however the specks lie.
void ContentFitTest::drawing_bounds_leave_out_specks() {
    QFETCH(QList<QRect>, opaque);
    QFETCH(QList<QRect>, faint);
    QFETCH(QRect, expected);
    QImage img = picture_with(QSize(200, 160), opaque, DRAWING);
    // Faint parts go on after the opaque ones and have alpha 40, so they show that partly
    // transparent pixels count towards a part's size like opaque ones.
    for (const QRect& part : faint) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x)
                set_pixel(img, x, y, {30, 30, 30, 40});
        }
    }
    QCOMPARE(drawing_bounds(img), expected);
}

// The fitted size is the largest of the drawing's proportions inside the canvas less its margin on
// both sides. A stamp leaves 350 x 300: for 100 x 50 the factors are 3.5 and 6, the smaller wins,
// and the result is 350 x 175. The same rule shrinks 1400 x 1200 by 4.
void ContentFitTest::margins_scale_with_the_canvas_data() {
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QSize>("drawing");
    QTest::addColumn<QSize>("fitted");

    QTest::newRow("stamp, wide") << QSize(370, 320) << 10 << QSize(100, 50) << QSize(350, 175);
    QTest::newRow("stamp, tall") << QSize(370, 320) << 10 << QSize(50, 100) << QSize(150, 300);
    QTest::newRow("stamp, shrunk") << QSize(370, 320) << 10 << QSize(1400, 1200) << QSize(350, 300);
    QTest::newRow("main") << QSize(240, 240) << 8 << QSize(350, 175) << QSize(224, 112);
    QTest::newRow("tab") << QSize(96, 74) << 2 << QSize(350, 175) << QSize(92, 46);
    QTest::newRow("tab, tall") << QSize(96, 74) << 2 << QSize(150, 300) << QSize(35, 70);
}

void ContentFitTest::margins_scale_with_the_canvas() {
    QFETCH(QSize, canvas);
    QFETCH(int, margin);
    QFETCH(QSize, drawing);
    QFETCH(QSize, fitted);
    QCOMPARE(content_margin(canvas), margin);
    QCOMPARE(content_size(drawing, canvas), fitted);
}

// No side shrinks in any row, which growing_weights relies on. The cases run from a growth of one
// pixel, where the factor is barely above 1, to a single pixel that has no neighbours to blend
// with.
void ContentFitTest::enlarging_follows_the_kernel_data() {
    QTest::addColumn<QSize>("in");
    QTest::addColumn<QSize>("out");
    QTest::newRow("both sides grow") << QSize(20, 15) << QSize(350, 262);
    QTest::newRow("tall, by 7.5") << QSize(7, 40) << QSize(52, 300);
    QTest::newRow("one pixel more") << QSize(349, 299) << QSize(350, 300);
    QTest::newRow("a single pixel") << QSize(1, 1) << QSize(30, 30);
}

// Each enlarged pixel is the unwidened kernel's weighted mean of the source
// pixels around its place, premultiplied, within rounding.
void ContentFitTest::enlarging_follows_the_kernel() {
    QFETCH(QSize, in);
    QFETCH(QSize, out);
    const QImage input = noise_image(in.width(), in.height(), 11, true);
    const QImage got = lanczos_resize(input, out.width(), out.height());
    QCOMPARE(got.size(), out);
    for (int oy = 0; oy < out.height(); ++oy) {
        const auto wy = growing_weights(in.height(), out.height(), oy);
        for (int ox = 0; ox < out.width(); ++ox) {
            const auto wx = growing_weights(in.width(), out.width(), ox);
            double acc[4] = {0, 0, 0, 0};
            for (const auto& [sy, weight_y] : wy) {
                for (const auto& [sx, weight_x] : wx) {
                    const Rgba p = pixel_at(input, sx, sy);
                    const double w = weight_y * weight_x;
                    // Colour is weighted by alpha here and divided by the summed alpha below, so
                    // transparent pixels lend no colour. Red 200 at alpha 255 and red 0 at alpha
                    // 0, half each, give 100 and 127.5, and 100 * 255 / 127.5 is 200 again; a
                    // plain mean would give 100.
                    acc[0] += w * p.r * p.a / 255.0;
                    acc[1] += w * p.g * p.a / 255.0;
                    acc[2] += w * p.b * p.a / 255.0;
                    acc[3] += w * p.a;
                }
            }
            // The kernel's negative lobes can push a sum below 0 or above 255, so it is clamped
            // after rounding. The bounds are long because std::lround returns long and std::clamp
            // needs one type.
            const auto byte = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
            // Alpha that rounds to 0 takes the branch without a division, as acc[3] may then be
            // zero or negative; the expected pixel is transparent white.
            const int a = byte(acc[3]);
            const Rgba expected =
                a == 0 ? TRANSPARENT_WHITE
                       : Rgba{byte(acc[0] * 255.0 / acc[3]), byte(acc[1] * 255.0 / acc[3]),
                              byte(acc[2] * 255.0 / acc[3]), a};
            const Rgba p = pixel_at(got, ox, oy);
            // Colour divided by a tiny alpha magnifies float rounding.
            const int colour_slack = a < 8 ? 255 : 1;
            if (std::abs(p.a - expected.a) > 1 || std::abs(p.r - expected.r) > colour_slack ||
                std::abs(p.g - expected.g) > colour_slack ||
                std::abs(p.b - expected.b) > colour_slack)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(ox)
                                     .arg(oy)
                                     .arg(p.to_string(), expected.to_string())));
        }
    }
}

void ContentFitTest::drawing_fills_the_canvas_within_its_margin_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("drawing");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("margin");

    const QSize stamp(370, 320);
    const QSize main(240, 240);
    const QSize tab(96, 74);
    QTest::newRow("small wide, enlarged")
        << QSize(300, 300) << QRect(20, 200, 120, 50) << stamp << 10;
    QTest::newRow("small tall, enlarged")
        << QSize(300, 300) << QRect(230, 10, 40, 150) << stamp << 10;
    QTest::newRow("small square, enlarged")
        << QSize(200, 200) << QRect(5, 5, 60, 60) << stamp << 10;
    QTest::newRow("large wide, shrunk")
        << QSize(1000, 900) << QRect(50, 500, 900, 300) << stamp << 10;
    QTest::newRow("large tall, shrunk")
        << QSize(900, 1000) << QRect(600, 20, 250, 900) << stamp << 10;
    QTest::newRow("the whole picture") << QSize(500, 400) << QRect(0, 0, 500, 400) << stamp << 10;
    // The drawings in the main and tab rows have the size and place of one already fitted onto a
    // 370 x 320 stamp: 350 x 175 at (10, 72) and 150 x 300 at (110, 10).
    QTest::newRow("main, wide") << QSize(370, 320) << QRect(10, 72, 350, 175) << main << 8;
    QTest::newRow("main, tall") << QSize(370, 320) << QRect(110, 10, 150, 300) << main << 8;
    QTest::newRow("tab, wide") << QSize(370, 320) << QRect(10, 72, 350, 175) << tab << 2;
    QTest::newRow("tab, tall") << QSize(370, 320) << QRect(110, 10, 150, 300) << tab << 2;
}

// Whatever its size and place in the picture, the drawing comes out centred,
// its proportions kept, the canvas's margin from the edges it fills, its
// colour whole; specks around it change nothing.
void ContentFitTest::drawing_fills_the_canvas_within_its_margin() {
    QFETCH(QSize, picture);
    QFETCH(QRect, drawing);
    QFETCH(QSize, canvas);
    QFETCH(int, margin);
    QImage img = picture_with(picture, {drawing}, DRAWING);
    // Were these two opposite corner pixels counted, the bounds would be the whole picture and the
    // drawing would come out too small or off centre. Where the drawing fills the picture they are
    // simply part of it.
    set_pixel(img, 0, 0, {0, 0, 0, 255});
    set_pixel(img, picture.width() - 1, picture.height() - 1, {0, 0, 0, 255});

    const LineStampProcessor processor;
    const QImage out = processor.fit_content_to_size(img, canvas.width(), canvas.height());
    QCOMPARE(out.size(), canvas);
    QCOMPARE(out.format(), QImage::Format_RGBA8888);
    const QString fault = placement_fault(out, drawing.size(), margin);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // A centred drawing covers the middle of the canvas, and a weighted mean of one flat colour is
    // that colour, so the match is exact. The corner checked next lies in the margin.
    QCOMPARE(pixel_at(out, canvas.width() / 2, canvas.height() / 2), DRAWING);
    QCOMPARE(pixel_at(out, 0, 0), TRANSPARENT_WHITE);
}

// The input is fully transparent but stores green, so the result must have white, not that green,
// in its transparent pixels.
void ContentFitTest::nothing_drawn_gives_an_empty_canvas() {
    const LineStampProcessor processor;
    const QImage out =
        processor.fit_content_to_size(filled_image(200, 100, {0, 255, 0, 0}), 370, 320);
    QCOMPARE(out.size(), QSize(370, 320));
    QVERIFY(visible_bounds(out).isNull());
    QCOMPARE(pixel_at(out, 185, 160), TRANSPARENT_WHITE);
}

void ContentFitTest::split_sheet_fits_each_drawing_data() {
    QTest::addColumn<KeyMode>("key_mode");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("exact key") << KeyMode::Exact << true;
    QTest::newRow("clean edges") << KeyMode::CleanEdges << true;
    QTest::newRow("no key: the whole cell") << KeyMode::Exact << false;
}

// A sheet's cells, keyed, trimmed and fitted: each stamp's drawing at 10 px
// from the edges it fills, main.png's at 8 and tab.png's at 2, an empty
// cell an empty stamp; without a key, the whole cell is the drawing.
void ContentFitTest::split_sheet_fits_each_drawing() {
    QFETCH(KeyMode, key_mode);
    QFETCH(bool, keyed);
    const QSize cell(400, 300);
    const QList<QRect> drawings{QRect(30, 40, 160, 60), QRect(250, 20, 70, 260), QRect()};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const LineStampProcessor processor;
    // Without a key nothing is made transparent, so the green ground stays opaque and each cell
    // counts as a drawing of 400 x 300.
    const std::optional<RgbTriple> key =
        keyed ? std::optional<RgbTriple>(RgbTriple{0, 255, 0}) : std::nullopt;
    const QStringList stamps =
        processor.split_sheet(sheet_of(cell, drawings), {.sheet = QStringLiteral("sheet"),
                                                         .package_folder = dir.path(),
                                                         .grid = {1, 3},
                                                         .count = 3,
                                                         .key = key,
                                                         .keying = key_mode,
                                                         .fit = FitMode::Content});
    // The count is checked first because QCOMPARE leaves the test on failure, before the loop can
    // index past a short list.
    QCOMPARE(stamps.size(), 3);

    for (int i = 0; i < 3; ++i) {
        const QImage stamp = load_image(stamps[i]);
        QCOMPARE(stamp.size(), QSize(370, 320));
        // Only a keyed sheet can give an empty stamp; without a key the third cell is still solid
        // green and is measured like the others.
        if (keyed && drawings[i].isEmpty()) {
            QVERIFY(visible_bounds(stamp).isNull());
            continue;
        }
        const QSize drawn = keyed ? drawings[i].size() : cell;
        const QString fault = placement_fault(stamp, drawn, 10);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("stamp %1: ").arg(i + 1) + fault));
    }
    // main.png and tab.png are both expected to show the first cell's drawing, each with its own
    // canvas's margin.
    const QSize first = keyed ? drawings[0].size() : cell;
    for (const auto& [name, margin] :
         {std::pair{QStringLiteral("main.png"), 8}, std::pair{QStringLiteral("tab.png"), 2}}) {
        const QString fault = placement_fault(load_image(dir.filePath(name)), first, margin);
        QVERIFY2(fault.isEmpty(), qPrintable(name + QStringLiteral(": ") + fault));
    }
}

// An application without a GUI is enough, since the painting here only fills rectangles in
// QImages.
QTEST_GUILESS_MAIN(ContentFitTest)
#include "tst_content_fit.moc"
