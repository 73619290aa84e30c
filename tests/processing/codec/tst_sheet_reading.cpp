// Sheets read as the user saw them: upright however the camera stored them,
// and in sRGB whatever colour space their file declares.

#include "processing/codec/image_reader.h"
#include "processing/encode/webp_codec.h"
#include "support/test_images.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <cmath>

namespace {

// The largest difference of any channel between two images of one size, in
// the patches of 16 pixels less their rims, where JPEG's chroma blends the
// colours of neighbours.
int largest_difference(const QImage& a, const QImage& b) {
    const QImage one = to_rgba(a), other = to_rgba(b);
    const auto inside = [](int v) { return v % 16 >= 2 && v % 16 < 14; };
    int most = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (!inside(x) || !inside(y))
                continue;
            const Rgba p = pixel_at(one, x, y), q = pixel_at(other, x, y);
            most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                             std::abs(p.a - q.a)});
        }
    }
    return most;
}

// A gAMA chunk of `gamma` (the file's exponent, 1/2.2 for sRGB).
QByteArray gama_chunk(double gamma) {
    QByteArray data;
    append_u32(data, quint32(std::lround(gamma * 100000)));
    return png_chunk("gAMA", data);
}

} // namespace

class SheetReadingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void orientation_tag_is_applied_data();
    void orientation_tag_is_applied();
    void colours_come_in_srgb_data();
    void colours_come_in_srgb();
    void tells_how_colour_was_stored_data();
    void tells_how_colour_was_stored();

private:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        return write_file(path, bytes) ? path : QString();
    }
    QTemporaryDir dir;
};

void SheetReadingTest::orientation_tag_is_applied_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("turn"); // clockwise, to show it upright
    QTest::newRow("6: a phone's portrait") << 6 << 90;
    QTest::newRow("3: upside down") << 3 << 180;
    QTest::newRow("8: the other side") << 8 << 270;
    QTest::newRow("1: as stored") << 1 << 0;
}

// The same JPEG with and without the tag: with it, the pixels come turned,
// exactly.
void SheetReadingTest::orientation_tag_is_applied() {
    QFETCH(int, orientation);
    QFETCH(int, turn);
    const QByteArray stored = encode_with_qt(noise_image(48, 32, 5, false), "jpg", 90);
    const QImage plain = read_image(write(QStringLiteral("plain.jpg"), stored), "sheet image");
    const QImage tagged = read_image(
        write(QStringLiteral("tagged.jpg"), with_orientation(stored, orientation)), "sheet image");
    const QImage upright = plain.transformed(QTransform().rotate(turn));
    QCOMPARE(tagged.size(), upright.size());
    QCOMPARE(first_difference(tagged, upright), QString());
}

void SheetReadingTest::colours_come_in_srgb_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<int>("slack"); // levels a channel, for rounding
    // Flat patches of strong and soft colours, 16 pixels square, so that
    // JPEG keeps them whole; PNG would keep noise as well.
    const QImage colours = [] {
        const QRgb palette[] = {qRgb(0, 255, 0),   qRgb(8, 162, 24),   qRgb(230, 40, 50),
                                qRgb(30, 60, 200), qRgb(250, 220, 60), qRgb(128, 128, 128),
                                qRgb(20, 20, 20),  qRgb(240, 240, 240)};
        QImage img(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, palette[(y / 16) * 4 + x / 16]);
        return img;
    }();

    for (const auto& [name, space] :
         {std::pair{"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb)},
          std::pair{"Display P3", QColorSpace(QColorSpace::DisplayP3)}}) {
        QImage tagged = colours;
        tagged.setColorSpace(space);
        const QImage truth = tagged.convertedToColorSpace(QColorSpace::SRgb);
        QTest::addRow("PNG in %s", name) << encode_with_qt(tagged, "png") << truth << 1;
        QTest::addRow("JPEG in %s", name) << encode_with_qt(tagged, "jpg", 100) << truth << 2;
        // A phone's photo has both; Qt's own turning would drop the profile.
        QTest::addRow("JPEG in %s, upside down by its tag", name)
            << with_orientation(encode_with_qt(tagged, "jpg", 100), 3)
            << truth.transformed(QTransform().rotate(180)) << 2;
    }
    // A linear file (gamma 1.0): its values are light itself.
    QImage encoded(colours.size(), QImage::Format_RGB32);
    const auto to_srgb = [](int v) {
        const double l = v / 255.0;
        const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
        return int(std::lround(s * 255));
    };
    QList<QByteArray> rows;
    for (int y = 0; y < colours.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < colours.width(); ++x) {
            const QRgb p = colours.pixel(x, y);
            row.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
            encoded.setPixel(x, y, qRgb(to_srgb(qRed(p)), to_srgb(qGreen(p)), to_srgb(qBlue(p))));
        }
        rows.append(row);
    }
    QTest::newRow("PNG of gamma 1.0")
        << make_png(colours.width(), colours.height(), 8, 2, rows, {gama_chunk(1.0)}) << encoded
        << 2;
    // sRGB's own gamma, or none: the bytes as stored.
    QTest::newRow("PNG of gamma 1/2.2")
        << make_png(colours.width(), colours.height(), 8, 2, rows, {gama_chunk(1 / 2.2)}) << colours
        << 0;
    QTest::newRow("PNG without a colour space")
        << make_png(colours.width(), colours.height(), 8, 2, rows) << colours << 0;
}

void SheetReadingTest::colours_come_in_srgb() {
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    QFETCH(int, slack);
    const QImage read = read_image(write(QStringLiteral("sheet"), file), "sheet image");
    QCOMPARE(read.size(), expected.size());
    QVERIFY2(largest_difference(read, expected) <= slack,
             qPrintable(QString::number(largest_difference(read, expected))));
}

// JPEG and lossy WebP store colour coarser than brightness; PNG and lossless
// WebP do not, whatever text a PNG carries. Copies of the picture say the
// same.
void SheetReadingTest::tells_how_colour_was_stored_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("coarse");
    const QImage picture = to_rgba(noise_image(32, 24, 5, false));
    const QImage with_alpha = to_rgba(noise_image(32, 24, 5, true));
    QTest::newRow("JPEG") << encode_with_qt(picture, "jpg", 90) << true;
    QTest::newRow("lossy WebP") << encode_webp(picture, {false, 80, 100}) << true;
    QTest::newRow("lossy WebP with alpha") << encode_webp(with_alpha, {false, 80, 100}) << true;
    QTest::newRow("lossless WebP") << encode_webp(picture, {}) << false;
    QTest::newRow("PNG") << rgb_png(picture) << false;
    QList<QByteArray> rows;
    for (int y = 0; y < 4; ++y)
        rows.append(QByteArray(4 * 6, char(y * 40)));
    QTest::newRow("16-bit PNG whose text claims it")
        << make_png(
               4, 4, 16, 2, rows,
               {png_chunk("tEXt", QByteArray("Panelquill: colour stored coarsely") + '\0' + "yes")})
        << false;
}

void SheetReadingTest::tells_how_colour_was_stored() {
    QFETCH(QByteArray, file);
    QFETCH(bool, coarse);
    const QImage read = read_image(write(QStringLiteral("sheet"), file), "sheet image");
    QVERIFY(!read.isNull());
    QCOMPARE(colour_stored_coarsely(read), coarse);
    QCOMPARE(colour_stored_coarsely(read.copy(0, 0, 2, 2).convertToFormat(QImage::Format_RGBA8888)),
             coarse);
}

QTEST_GUILESS_MAIN(SheetReadingTest)
#include "tst_sheet_reading.moc"
