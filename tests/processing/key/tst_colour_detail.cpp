// Colour detail given back to pictures whose file kept colour at half the
// resolution of brightness, held against the pictures before they were saved.

#include "processing/key/colour_axes.h"
#include "processing/key/colour_detail.h"
#include "tests/processing/key/matte_cells.h"

#include <QtTest>

#include <cmath>

namespace {

// Every pixel of a picture of `size`, or those whose index `wanted` takes.
std::vector<uchar> pixels(QSize size, const std::function<bool(int)>& wanted = {}) {
    std::vector<uchar> out(size_t(size.width()) * size_t(size.height()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = !wanted || wanted(int(i));
    return out;
}

// `picture` restored where `wanted` (every pixel when not given), and the
// share given back at each pixel.
std::pair<QImage, std::vector<uchar>> restored(const QImage& picture,
                                               const std::function<bool(int)>& wanted = {}) {
    QImage out = picture.copy();
    std::vector<uchar> share;
    restore_colour_detail(out, pixels(picture.size(), wanted), &share);
    return {out, share};
}

// How far the colour of `p` lies from that of `q`, on JPEG's two colour axes.
double colour_error(const uchar* p, const uchar* q) {
    const float a[3] = {float(p[0]), float(p[1]), float(p[2])};
    const float b[3] = {float(q[0]), float(q[1]), float(q[2])};
    return std::abs(chroma_blue(a) - chroma_blue(b)) + std::abs(chroma_red(a) - chroma_red(b));
}

// Discs and bars of several colours over a light green, saved as JPEG, with
// alpha put in afterwards.
QImage busy_picture() {
    const QImage drawn = compose(200, 150, flat(LIGHT_GREEN), [](int x, int y) {
        const double d = std::hypot(x - 60.5, y - 70.5);
        if (d < 40)
            return ArtPixel{RgbTriple{200, 40, 60}, std::clamp(40 - d, 0.0, 1.0)};
        if (x >= 120 && x < 190 && (y / 9) % 2 == 0)
            return ArtPixel{RgbTriple{20, 30, 120}, 1.0};
        return ArtPixel{};
    });
    QImage picture = jpeg_round_trip(drawn, 85);
    // Alpha of every value, which restoring must keep.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x * 4 + 3] = uchar((x * 7 + y * 3) % 256);
    return picture;
}

} // namespace

class ColourDetailTest : public QObject {
    Q_OBJECT

private slots:
    void gives_back_the_colour_of_edges_data();
    void gives_back_the_colour_of_edges();
    void leaves_colour_brightness_does_not_explain();
    void works_the_same_on_any_part_of_a_picture();
    void leaves_flat_colour_of_any_size_data();
    void leaves_flat_colour_of_any_size();
};

// A disc's rim saved as JPEG: its colour, blurred, is given back where the
// disc's brightness differs from the key's, and left where it does not; the
// flat colour inside and outside is left as decoded.
void ColourDetailTest::gives_back_the_colour_of_edges_data() {
    QTest::addColumn<RgbTriple>("key");
    QTest::addColumn<RgbTriple>("paint");
    QTest::addColumn<double>("at_most");
    QTest::newRow("red on pure green") << PURE_GREEN << RgbTriple{220, 30, 40} << 0.5;
    QTest::newRow("dark blue on a dull green") << GENERATOR_GREEN << RgbTriple{20, 30, 120} << 0.5;
    QTest::newRow("white on a light green") << LIGHT_GREEN << RgbTriple{255, 255, 255} << 0.5;
    // Of one brightness: nothing to tell the colour by, and none given back.
    QTest::newRow("magenta as bright as a light green")
        << LIGHT_GREEN << RgbTriple{230, 85, 230} << 1.02;
}

void ColourDetailTest::gives_back_the_colour_of_edges() {
    QFETCH(RgbTriple, key);
    QFETCH(RgbTriple, paint);
    QFETCH(double, at_most);
    constexpr int SIZE = 96;
    constexpr double RADIUS = 30;
    const QImage drawn = compose(SIZE, SIZE, flat(key), disc(SIZE, SIZE, RADIUS, paint));
    const QImage decoded = jpeg_round_trip(drawn, 90);
    const QImage restored = ::restored(decoded).first;

    double error = 0, error_decoded = 0;
    double flat_change = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const double d = centre_distance(drawn, x, y);
            const uchar* truth = pixel_at(drawn, x, y);
            if (std::abs(d - RADIUS) <= 2) {
                error += colour_error(pixel_at(restored, x, y), truth);
                error_decoded += colour_error(pixel_at(decoded, x, y), truth);
            } else if (std::abs(d - RADIUS) >= 8) {
                for (int c = 0; c < 3; ++c)
                    flat_change = std::max(
                        flat_change,
                        double(std::abs(pixel_at(restored, x, y)[c] - pixel_at(decoded, x, y)[c])));
            }
        }
    }
    QVERIFY2(error <= at_most * error_decoded,
             qPrintable(QStringLiteral("%1 against %2").arg(error).arg(error_decoded)));
    QVERIFY2(flat_change <= 1, qPrintable(QString::number(flat_change)));
}

// Where colour changes and brightness barely does, colour is left within a
// level or two of what was decoded, whatever the slope would say.
void ColourDetailTest::leaves_colour_brightness_does_not_explain() {
    constexpr int SIZE = 96;
    const QImage decoded = jpeg_round_trip(
        compose(SIZE, SIZE, flat(LIGHT_GREEN), disc(SIZE, SIZE, 30, RgbTriple{230, 85, 230}), 2),
        85);
    const auto [restored, share] = ::restored(decoded);
    int moved = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            for (int c = 0; c < 3; ++c)
                moved = std::max(
                    moved, std::abs(pixel_at(restored, x, y)[c] - pixel_at(decoded, x, y)[c]));
            QVERIFY(share[size_t(y * SIZE + x)] <= 64);
        }
    }
    QVERIFY2(moved <= 2, qPrintable(QString::number(moved)));
}

// The pixels asked for are the only ones restored, each as it is when the
// whole picture is, also in a part of the picture cut out (away from the
// part's own edges) and across the tiles it is worked on in; alpha is kept.
void ColourDetailTest::works_the_same_on_any_part_of_a_picture() {
    const QImage picture = busy_picture();
    const int width = picture.width();
    const auto [all, all_share] = restored(picture);
    // Restoring changes the picture somewhere: the test compares something.
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        differing +=
            std::memcmp(all.constScanLine(y), picture.constScanLine(y), size_t(width) * 4) != 0;
    QVERIFY(differing > 20);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(pixel_at(all, x, y)[3], pixel_at(picture, x, y)[3]);

    const auto some_wanted = [](int i) { return i % 7 == 3; };
    const auto [some, some_share] = restored(picture, some_wanted);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            const QImage& expected = some_wanted(i) ? all : picture;
            QVERIFY2(std::memcmp(pixel_at(some, x, y), pixel_at(expected, x, y), 4) == 0,
                     qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
            QCOMPARE(some_share[size_t(i)], some_wanted(i) ? all_share[size_t(i)] : uchar(0));
        }
    }

    const QRect part(37, 29, 131, 97);
    const auto [cut, cut_share] = restored(picture.copy(part));
    constexpr int MARGIN = 8;
    for (int y = MARGIN; y < cut.height() - MARGIN; ++y) {
        for (int x = MARGIN; x < cut.width() - MARGIN; ++x) {
            QVERIFY2(
                std::memcmp(pixel_at(cut, x, y), pixel_at(all, x + part.left(), y + part.top()),
                            4) == 0,
                qPrintable(QStringLiteral("at %1, %2").arg(x + part.left()).arg(y + part.top())));
            QCOMPARE(cut_share[size_t(y * cut.width() + x)],
                     all_share[size_t((y + part.top()) * width + x + part.left())]);
        }
    }
}

// A picture of one colour has no detail to give back, whatever its size,
// down to a pixel and across the tiles' sides.
void ColourDetailTest::leaves_flat_colour_of_any_size_data() {
    QTest::addColumn<QSize>("size");
    for (const QSize size :
         {QSize(1, 1), QSize(1, 7), QSize(7, 1), QSize(3, 3), QSize(65, 64), QSize(130, 2)})
        QTest::addRow("%d x %d", size.width(), size.height()) << size;
}

void ColourDetailTest::leaves_flat_colour_of_any_size() {
    QFETCH(QSize, size);
    QImage picture(size, QImage::Format_RGBA8888);
    picture.fill(QColor(200, 40, 60, 128));
    const auto [restored, share] = ::restored(picture);
    QCOMPARE(restored, picture);
    QCOMPARE(share.size(), size_t(size.width()) * size_t(size.height()));
    QVERIFY(std::all_of(share.begin(), share.end(), [](uchar s) { return s == 0; }));
}

QTEST_APPLESS_MAIN(ColourDetailTest)
#include "tst_colour_detail.moc"
