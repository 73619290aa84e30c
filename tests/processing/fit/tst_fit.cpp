// The shrink-only fit: the size rule, where the picture lands on the canvas,
// exact copies of pictures that fit, and the quality of the downscale.

#include "processing/fit/fit_geometry.h"
#include "processing/image_processor.h"
#include "support/lanczos_reference.h"
#include "support/test_images.h"

#include <QtTest>

namespace {

constexpr int STAMP_W = 370;
constexpr int STAMP_H = 320;

const Rgba OPAQUE_BLUE{90, 140, 200, 255};

// The weights by which output pixel i of `out` takes the source pixels of a
// side of `in`, from `first` on: three lobes widened by the reduction,
// normalised over the part of the window inside the picture.
struct KernelWindow {
    int first = 0;
    std::vector<double> weights;
};

KernelWindow kernel_weights(int in, int out, int i) {
    const double scale = double(in) / out;
    const double widen = std::max(scale, 1.0);
    const double centre = (i + 0.5) * scale;
    KernelWindow window;
    window.first = std::max(0, int(centre - 3 * widen) - 1);
    const int end = std::min(in, int(centre + 3 * widen) + 2);
    double sum = 0.0;
    for (int j = window.first; j < end; ++j) {
        window.weights.push_back(lanczos3((j + 0.5 - centre) / widen));
        sum += window.weights.back();
    }
    for (double& v : window.weights)
        v /= sum;
    return window;
}

// Channel c (0-3) of source pixel (x, y) of a strip whose long side is
// `along`: waves a few output pixels long, so the output varies.
int wave(int x, int y, int c, int along) {
    const int t = along == 0 ? x : y;
    const double period = 5123.0 + 977.0 * c;
    return int(128 + 100 * std::sin(2 * M_PI * t / period + c) + 20 * ((x + y) % 2));
}

} // namespace

class FitTest : public QObject {
    Q_OBJECT

private slots:
    void canvas_sizes();
    void geometry_data();
    void geometry();
    void fitting_picture_is_copied_data();
    void fitting_picture_is_copied();
    void converted_before_resampling_data();
    void converted_before_resampling();
    void flat_colour_stays_flat_data();
    void flat_colour_stays_flat();
    void flat_areas_keep_their_colour();
    void transparent_pixels_do_not_bleed_data();
    void transparent_pixels_do_not_bleed();
    void every_source_pixel_contributes();
    void fine_detail_is_averaged();
    void long_strips_shrink_as_the_kernel_says_data();
    void long_strips_shrink_as_the_kernel_says();

private:
    const LineStampProcessor processor;
};

void FitTest::canvas_sizes() {
    QCOMPARE(processor.STAMP_WIDTH, 370);
    QCOMPARE(processor.STAMP_HEIGHT, 320);
    QCOMPARE(processor.MAIN_WIDTH, 240);
    QCOMPARE(processor.MAIN_HEIGHT, 240);
    QCOMPARE(processor.TAB_WIDTH, 96);
    QCOMPARE(processor.TAB_HEIGHT, 74);
}

void FitTest::geometry_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("fitted");
    QTest::addColumn<QPoint>("offset");

    const QSize stamp(STAMP_W, STAMP_H);
    // Pictures that fit are never resampled, whatever their shape.
    QTest::newRow("fills the canvas")
        << QSize(370, 320) << stamp << QSize(370, 320) << QPoint(0, 0);
    QTest::newRow("320 square") << QSize(320, 320) << stamp << QSize(320, 320) << QPoint(25, 0);
    QTest::newRow("300 square") << QSize(300, 300) << stamp << QSize(300, 300) << QPoint(35, 10);
    QTest::newRow("200 x 150") << QSize(200, 150) << stamp << QSize(200, 150) << QPoint(85, 85);
    QTest::newRow("odd margins") << QSize(301, 301) << stamp << QSize(301, 301) << QPoint(34, 9);
    QTest::newRow("one pixel") << QSize(1, 1) << stamp << QSize(1, 1) << QPoint(184, 159);
    // One pixel too large in one direction.
    QTest::newRow("371 x 320") << QSize(371, 320) << stamp << QSize(370, 319) << QPoint(0, 0);
    QTest::newRow("370 x 321") << QSize(370, 321) << stamp << QSize(369, 320) << QPoint(0, 0);
    QTest::newRow("333 square") << QSize(333, 333) << stamp << QSize(320, 320) << QPoint(25, 0);
    QTest::newRow("332 square") << QSize(332, 332) << stamp << QSize(320, 320) << QPoint(25, 0);
    // Width-limited: the height takes the nearer candidate.
    QTest::newRow("400 x 100, ceil nearer")
        << QSize(400, 100) << stamp << QSize(370, 93) << QPoint(0, 113);
    QTest::newRow("1000 x 120, floor nearer")
        << QSize(1000, 120) << stamp << QSize(370, 44) << QPoint(0, 138);
    QTest::newRow("900 x 1, height stays 1")
        << QSize(900, 1) << stamp << QSize(370, 1) << QPoint(0, 159);
    // Height-limited: the width takes the nearer candidate.
    QTest::newRow("300 x 400, exact")
        << QSize(300, 400) << stamp << QSize(240, 320) << QPoint(65, 0);
    QTest::newRow("341 x 512, floor nearer")
        << QSize(341, 512) << stamp << QSize(213, 320) << QPoint(78, 0);
    QTest::newRow("1000 x 1200, ceil nearer")
        << QSize(1000, 1200) << stamp << QSize(267, 320) << QPoint(51, 0);
    QTest::newRow("1 x 900, width stays 1")
        << QSize(1, 900) << stamp << QSize(1, 320) << QPoint(184, 0);
    // Decided by how the double-precision distances round.
    QTest::newRow("201 x 384, equal distances, floor wins")
        << QSize(201, 384) << stamp << QSize(167, 320) << QPoint(101, 0);
    QTest::newRow("555 x 2, equal distances, floor wins")
        << QSize(555, 2) << stamp << QSize(370, 1) << QPoint(0, 159);
    QTest::newRow("666 x 8, equal distances, floor wins")
        << QSize(666, 8) << stamp << QSize(370, 4) << QPoint(0, 158);
    QTest::newRow("201 x 640") << QSize(201, 640) << stamp << QSize(101, 320) << QPoint(134, 0);
    QTest::newRow("207 x 640") << QSize(207, 640) << stamp << QSize(103, 320) << QPoint(133, 0);
    // The main and tab images made from a stamp, and small canvases.
    QTest::newRow("stamp to main")
        << QSize(370, 320) << QSize(240, 240) << QSize(240, 208) << QPoint(0, 16);
    QTest::newRow("stamp to tab") << QSize(370, 320) << QSize(96, 74) << QSize(86, 74)
                                  << QPoint(5, 0);
    QTest::newRow("fits the tab") << QSize(50, 50) << QSize(96, 74) << QSize(50, 50)
                                  << QPoint(23, 12);
}

void FitTest::geometry() {
    QFETCH(QSize, picture);
    QFETCH(QSize, canvas);
    QFETCH(QSize, fitted);
    QFETCH(QPoint, offset);

    QCOMPARE(fitted_size(picture.width(), picture.height(), canvas.width(), canvas.height()),
             fitted);

    // An opaque flat picture must come out opaque and exactly flat, filling
    // precisely the fitted rectangle.
    const QImage out =
        processor.fit_to_size(filled_image(picture.width(), picture.height(), OPAQUE_BLUE),
                              canvas.width(), canvas.height());
    QCOMPARE(out.size(), canvas);
    QCOMPARE(out.format(), QImage::Format_RGBA8888);
    const QString fault =
        canvas_fault(out, filled_image(fitted.width(), fitted.height(), OPAQUE_BLUE), offset);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void FitTest::fitting_picture_is_copied_data() {
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("size");

    const QSize small(120, 90);
    QTest::newRow("rgba8888") << QImage::Format_RGBA8888 << small;
    QTest::newRow("argb32") << QImage::Format_ARGB32 << small;
    QTest::newRow("argb32 premultiplied") << QImage::Format_ARGB32_Premultiplied << small;
    QTest::newRow("rgb32") << QImage::Format_RGB32 << small;
    QTest::newRow("rgb888") << QImage::Format_RGB888 << small;
    QTest::newRow("grayscale8") << QImage::Format_Grayscale8 << small;
    QTest::newRow("grayscale16") << QImage::Format_Grayscale16 << small;
    QTest::newRow("indexed8") << QImage::Format_Indexed8 << small;
    QTest::newRow("mono") << QImage::Format_Mono << small;
    QTest::newRow("rgba64") << QImage::Format_RGBA64 << small;
    QTest::newRow("rgba8888 filling the canvas") << QImage::Format_RGBA8888 << QSize(370, 320);
    QTest::newRow("argb32 one short each way") << QImage::Format_ARGB32 << QSize(369, 319);
}

// A picture no larger than the canvas reaches it pixel for pixel, as the
// standard conversion to RGBA8888 gives it: nothing blended, alpha kept, and
// the colour of transparent pixels kept too.
void FitTest::fitting_picture_is_copied() {
    QFETCH(QImage::Format, format);
    QFETCH(QSize, size);

    QImage noise = noise_image(size.width(), size.height(), 7, true);
    set_pixel(noise, 3, 4, {10, 20, 30, 128});
    set_pixel(noise, 5, 4, {10, 20, 30, 0});
    const QImage input = noise.convertToFormat(format);
    QCOMPARE(input.format(), format);

    const QImage out = processor.fit_to_size(input, STAMP_W, STAMP_H);
    const QPoint offset((STAMP_W - size.width()) / 2, (STAMP_H - size.height()) / 2);
    const QString fault = canvas_fault(out, input.convertToFormat(QImage::Format_RGBA8888), offset);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    if (format == QImage::Format_RGBA8888) {
        QCOMPARE(pixel_at(out, offset.x() + 3, offset.y() + 4), (Rgba{10, 20, 30, 128}));
        QCOMPARE(pixel_at(out, offset.x() + 5, offset.y() + 4), (Rgba{10, 20, 30, 0}));
    }
}

void FitTest::converted_before_resampling_data() {
    QTest::addColumn<QImage::Format>("format");

    QTest::newRow("indexed8") << QImage::Format_Indexed8;
    QTest::newRow("grayscale8") << QImage::Format_Grayscale8;
    QTest::newRow("rgb888") << QImage::Format_RGB888;
    QTest::newRow("argb32") << QImage::Format_ARGB32;
    QTest::newRow("argb32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("rgba64") << QImage::Format_RGBA64;
}

// A picture of another colour type that must shrink gives what its RGBA8888
// version gives.
void FitTest::converted_before_resampling() {
    QFETCH(QImage::Format, format);

    const QImage input = noise_image(740, 500, 11, true).convertToFormat(format);
    QCOMPARE(input.format(), format);
    const QImage expected =
        processor.fit_to_size(input.convertToFormat(QImage::Format_RGBA8888), STAMP_W, STAMP_H);
    const QImage out = processor.fit_to_size(input, STAMP_W, STAMP_H);
    const QString fault = first_difference(out, expected);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(visible_bounds(out), QRect(0, 35, 370, 250));
}

void FitTest::flat_colour_stays_flat_data() {
    QTest::addColumn<Rgba>("colour");

    QTest::newRow("semi-transparent") << Rgba{12, 34, 56, 78};
    QTest::newRow("nearly transparent") << Rgba{200, 100, 50, 1};
    QTest::newRow("nearly opaque") << Rgba{1, 2, 3, 254};
    QTest::newRow("opaque white") << Rgba{255, 255, 255, 255};
    QTest::newRow("opaque black") << Rgba{0, 0, 0, 255};
}

void FitTest::flat_colour_stays_flat() {
    QFETCH(Rgba, colour);

    // 1000 x 700 shrinks to 370 x 259 at (0, 30).
    const QImage out = processor.fit_to_size(filled_image(1000, 700, colour), STAMP_W, STAMP_H);
    const QString fault = canvas_fault(out, filled_image(370, 259, colour), QPoint(0, 30));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Far from any edge a shrunk picture keeps the exact colour of the area,
// opaque or not.
void FitTest::flat_areas_keep_their_colour() {
    const Rgba QUADRANT[4] = {
        {250, 10, 10, 255}, {10, 250, 10, 255}, {20, 30, 240, 255}, {130, 60, 20, 100}};
    // 1110 x 960 shrinks by exactly 3 to 370 x 320.
    QImage input(1110, 960, QImage::Format_RGBA8888);
    for (int y = 0; y < input.height(); ++y) {
        for (int x = 0; x < input.width(); ++x)
            set_pixel(input, x, y, QUADRANT[(y >= 480) * 2 + (x >= 555)]);
    }
    const QImage out = processor.fit_to_size(input, STAMP_W, STAMP_H);
    QCOMPARE(out.size(), QSize(STAMP_W, STAMP_H));
    constexpr int MARGIN = 8; // output pixels kept clear of the borders between areas
    int checked = 0;
    for (int y = 0; y < STAMP_H; ++y) {
        for (int x = 0; x < STAMP_W; ++x) {
            if (std::abs(x - 185) < MARGIN || std::abs(y - 160) < MARGIN)
                continue;
            const Rgba expected = QUADRANT[(y >= 160) * 2 + (x >= 185)];
            if (pixel_at(out, x, y) != expected) {
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(pixel_at(out, x, y).to_string(), expected.to_string())));
            }
            ++checked;
        }
    }
    QVERIFY(checked > 100000);
}

void FitTest::transparent_pixels_do_not_bleed_data() {
    QTest::addColumn<Rgba>("disc");

    QTest::newRow("red") << Rgba{255, 0, 0, 255};
    QTest::newRow("dark red") << Rgba{200, 30, 60, 255};
    QTest::newRow("black") << Rgba{0, 0, 0, 255};
    QTest::newRow("half-transparent blue") << Rgba{20, 40, 220, 128};
}

// A disc on a green background that keying removed, shrunk: the transparent
// white of the removed pixels must not lighten the disc's edge. Every visible
// output pixel has the disc's colour within rounding.
void FitTest::transparent_pixels_do_not_bleed() {
    QFETCH(Rgba, disc);

    QImage sheet(1200, 1000, QImage::Format_RGBA8888);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const bool inside = (x - 600) * (x - 600) + (y - 500) * (y - 500) <= 400 * 400;
            set_pixel(sheet, x, y, inside ? disc : Rgba{0, 255, 0, 255});
        }
    }
    const QImage keyed_sheet = processor.remove_background(sheet, {0, 255, 0});
    const QImage out = processor.fit_to_size(keyed_sheet, STAMP_W, STAMP_H);

    constexpr int SLACK = 2;
    int visible = 0;
    int partly_transparent = 0;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const Rgba p = pixel_at(out, x, y);
            if (p.a == 0)
                continue;
            ++visible;
            if (p.a < disc.a)
                ++partly_transparent;
            if (std::abs(p.r - disc.r) > SLACK || std::abs(p.g - disc.g) > SLACK ||
                std::abs(p.b - disc.b) > SLACK) {
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, the disc is %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(p.to_string(), disc.to_string())));
            }
        }
    }
    // The disc is about 246 pixels across on the canvas, with a soft rim.
    QVERIFY2(visible > 40000, qPrintable(QString::number(visible)));
    QVERIFY2(partly_transparent > 100, qPrintable(QString::number(partly_transparent)));
}

// With a reduction of 4, a single dark pixel at any of the 16 phases of the
// grid still darkens the output: the kernel is widened by the reduction.
void FitTest::every_source_pixel_contributes() {
    for (int phase_y = 0; phase_y < 4; ++phase_y) {
        for (int phase_x = 0; phase_x < 4; ++phase_x) {
            QImage input = filled_image(1480, 1280, {255, 255, 255, 255});
            const QPoint dot(700 + phase_x, 600 + phase_y);
            set_pixel(input, dot.x(), dot.y(), {0, 0, 0, 255});
            const QImage out = processor.fit_to_size(input, STAMP_W, STAMP_H);
            int darkest = 255;
            for (int y = 140; y < 160; ++y) {
                for (int x = 165; x < 185; ++x)
                    darkest = std::min(darkest, pixel_at(out, x, y).g);
            }
            QVERIFY2(darkest <= 250,
                     qPrintable(QStringLiteral("a dark pixel at (%1, %2) left the output at %3")
                                    .arg(dot.x())
                                    .arg(dot.y())
                                    .arg(darkest)));
        }
    }
}

// A one-pixel checkerboard halved averages to grey everywhere, rather than
// picking black or white pixels.
void FitTest::fine_detail_is_averaged() {
    QImage input(740, 640, QImage::Format_RGBA8888);
    for (int y = 0; y < input.height(); ++y) {
        for (int x = 0; x < input.width(); ++x) {
            const int v = (x + y) % 2 ? 255 : 0;
            set_pixel(input, x, y, {v, v, v, 255});
        }
    }
    const QImage out = processor.fit_to_size(input, STAMP_W, STAMP_H);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const Rgba p = pixel_at(out, x, y);
            if (std::abs(p.r - 128) > 6 || p.a != 255) {
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected grey near 128")
                                     .arg(x)
                                     .arg(y)
                                     .arg(p.to_string())));
            }
        }
    }
}

void FitTest::long_strips_shrink_as_the_kernel_says_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("3000 x 9") << QSize(3000, 9);
    QTest::newRow("9 x 3000") << QSize(9, 3000);
    QTest::newRow("200000 x 4") << QSize(200000, 4);
    QTest::newRow("4 x 200000") << QSize(4, 200000);
    QTest::newRow("1000000 x 2") << QSize(1000000, 2);
    QTest::newRow("2 x 1000000") << QSize(2, 1000000);
}

// Strips whose long side is hundreds of thousands of pixels are shrunk
// exactly as short ones are: each output pixel the kernel's weighted mean of its
// window, premultiplied, within rounding.
void FitTest::long_strips_shrink_as_the_kernel_says() {
    QFETCH(QSize, size);
    const int along = size.width() > size.height() ? 0 : 1;
    QImage input(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            uchar* p = input.scanLine(y) + x * 4;
            for (int c = 0; c < 4; ++c)
                p[c] = uchar(std::clamp(wave(x, y, c, along), 0, 255));
        }
    }
    const QSize out_size = fitted_size(size.width(), size.height(), STAMP_W, STAMP_H);
    const QImage out = processor.fit_to_size(input, STAMP_W, STAMP_H);
    const QPoint at((STAMP_W - out_size.width()) / 2, (STAMP_H - out_size.height()) / 2);

    std::vector<KernelWindow> wy, wx;
    for (int i = 0; i < out_size.height(); ++i)
        wy.push_back(kernel_weights(size.height(), out_size.height(), i));
    for (int i = 0; i < out_size.width(); ++i)
        wx.push_back(kernel_weights(size.width(), out_size.width(), i));
    int checked = 0;
    for (int oy = 0; oy < out_size.height(); ++oy) {
        for (int ox = 0; ox < out_size.width(); ++ox) {
            double acc[4] = {0, 0, 0, 0};
            const KernelWindow& ky = wy[size_t(oy)];
            const KernelWindow& kx = wx[size_t(ox)];
            for (size_t j = 0; j < ky.weights.size(); ++j) {
                const uchar* row = input.constScanLine(ky.first + int(j));
                for (size_t i = 0; i < kx.weights.size(); ++i) {
                    const double w = ky.weights[j] * kx.weights[i];
                    const uchar* p = row + (kx.first + int(i)) * 4;
                    for (int c = 0; c < 3; ++c)
                        acc[c] += w * p[c] * p[3] / 255.0;
                    acc[3] += w * p[3];
                }
            }
            const Rgba got = pixel_at(out, at.x() + ox, at.y() + oy);
            // The kernel's negative lobes may ring past the byte range.
            const auto byte = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
            const Rgba expected{byte(acc[0] * 255.0 / acc[3]), byte(acc[1] * 255.0 / acc[3]),
                                byte(acc[2] * 255.0 / acc[3]), byte(acc[3])};
            if (std::abs(got.r - expected.r) > 1 || std::abs(got.g - expected.g) > 1 ||
                std::abs(got.b - expected.b) > 1 || std::abs(got.a - expected.a) > 1) {
                QFAIL(qPrintable(QStringLiteral("output pixel (%1, %2) is %3, expected %4")
                                     .arg(ox)
                                     .arg(oy)
                                     .arg(got.to_string(), expected.to_string())));
            }
            ++checked;
        }
    }
    QCOMPARE(checked, out_size.width() * out_size.height());
    QVERIFY(checked >= 320);
}

QTEST_GUILESS_MAIN(FitTest)
#include "tst_fit.moc"
