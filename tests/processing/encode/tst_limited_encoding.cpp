// Stickers encoded within a byte limit: what fits is written at full
// quality, what does not at the best quality under the limit, decoding back
// to the picture within that quality; what cannot fit at all fails by name.

#include "processing/base/stamp_error.h"
#include "processing/codec/png_writer.h"
#include "processing/encode/limited_encoding.h"
#include "processing/encode/webp_codec.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {

// A sticker-like picture: a disc on transparency, flat or filled with noise
// (which no lossless coder can shrink much).
QImage disc(int side, bool noisy) {
    // RGBA8888 stores R, G, B, A as four bytes in that order, which the x * 4 and px[3] arithmetic
    // here and in the comparison helpers relies on.
    QImage img(side, side, QImage::Format_RGBA8888);
    img.fill(QColor(255, 255, 255, 0));
    // The fixed seed repeats the same noise on every run, so encoded sizes can be compared with
    // constant limits.
    QRandomGenerator random(20240617);
    // For a side of 512 the radius is 230.4 around 256, leaving about 25 transparent pixels at
    // each side.
    const double r = side * 0.45, c = side / 2.0;
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            // The test is made at the pixel's centre and the rim is not smoothed, so alpha is
            // either 0 or 255.
            if (std::hypot(x + 0.5 - c, y + 0.5 - c) > r)
                continue;
            uchar* px = row + x * 4;
            // The flat disc gets the colour 60, 120, 180.
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = noisy ? uchar(random.bounded(256)) : uchar(60 + 60 * ch);
            px[3] = 255;
        }
    }
    return img;
}

// PSNR of the colour of `b` against `a` where `a` is opaque, and whether the
// alpha planes are equal.
double colour_psnr(const QImage& a, const QImage& b) {
    double se = 0;
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width() * 4; x += 4) {
            // Colour under zero alpha is invisible and an encoder may change it, so it does not
            // count as error.
            if (a.constScanLine(y)[x + 3] == 0)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                const double d = a.constScanLine(y)[x + ch] - b.constScanLine(y)[x + ch];
                se += d * d;
            }
            // n counts channel samples, three per pixel, to match the three squares added to se.
            n += 3;
        }
    }
    // 99.0 marks a picture without any colour error and avoids dividing by zero; a picture with no
    // opaque pixel gets it too. Otherwise a mean squared error of 1 gives about 48.1 dB.
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

// Both pictures must have four bytes per pixel and b must be at least as large as a, so callers
// compare sizes first.
bool same_alpha(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 3; x < a.width() * 4; x += 4) {
            if (a.constScanLine(y)[x] != b.constScanLine(y)[x])
                return false;
        }
    }
    return true;
}

// Reads the number back out of the quality text: "lossy, quality 87" gives 87, and text without
// "quality ", such as "lossless", gives -1.
int quality_in(const QString& text) {
    const qsizetype at = text.indexOf(QStringLiteral("quality "));
    // 8 is the length of "quality "; the section call drops anything from a following comma on,
    // which would make toInt return 0.
    return at < 0 ? -1 : text.mid(at + 8).section(u',', 0, 0).toInt();
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, or once if there
// is none.
class LimitedEncodingTest : public QObject {
    Q_OBJECT

private slots:
    void webp_decodes_back_within_its_quality_data();
    void webp_decodes_back_within_its_quality();
    void webp_over_the_limit_settles_on_the_best_quality_that_fits();
    void lossless_is_the_fast_file_unless_the_limit_is_tight_or_it_misses_data();
    void lossless_is_the_fast_file_unless_the_limit_is_tight_or_it_misses();
    void png_over_the_limit_becomes_a_palette();
    void png_within_the_limit_is_the_rgba_png();
    void a_file_that_cannot_fit_fails_by_name_data();
    void a_file_that_cannot_fit_fails_by_name();
};

void LimitedEncodingTest::webp_decodes_back_within_its_quality_data() {
    QTest::addColumn<bool>("noisy");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<double>("min_psnr");
    QTest::newRow("flat, lossless") << false << qint64(512'000) << true << 99.0;
    // Noise is the worst case of a lossy coder: a low bar, alpha still exact.
    QTest::newRow("noise, lossy") << true << qint64(100'000) << false << 10.0;
}

void LimitedEncodingTest::webp_decodes_back_within_its_quality() {
    QFETCH(bool, noisy);
    QFETCH(qint64, limit);
    QFETCH(bool, lossless);
    QFETCH(double, min_psnr);
    const QImage picture = disc(512, noisy);
    const LimitedImage encoded = encode_within(picture, ImageFormat::WebP, limit, u"01.webp"_qs);
    QVERIFY(encoded.bytes.size() <= limit);
    QCOMPARE(encoded.reduced, !lossless);
    const QImage back = decode_webp(encoded.bytes);
    QCOMPARE(back.size(), picture.size());
    // Alpha must survive exactly in the lossy row as well; only colour may lose precision.
    QVERIFY(same_alpha(picture, back));
    if (lossless) {
        QCOMPARE(encoded.quality, u"lossless"_qs);
        // Equality is needed rather than a lower bound: with about 500,000 samples in this disc, a
        // single channel off by one would score about 105, above the 99.0 that stands for no
        // error.
        QCOMPARE(colour_psnr(picture, back), 99.0);
    } else {
        QVERIFY2(colour_psnr(picture, back) >= min_psnr,
                 qPrintable(QString::number(colour_psnr(picture, back))));
    }
}

void LimitedEncodingTest::webp_over_the_limit_settles_on_the_best_quality_that_fits() {
    const QImage picture = disc(512, true);
    constexpr qint64 LIMIT = 100'000;
    // Guards the premise: if the lossless file fitted, no quality search would be needed and the
    // rest would prove nothing.
    QVERIFY(encode_webp(picture, {}).size() > LIMIT);
    const LimitedImage encoded = encode_within(picture, ImageFormat::WebP, LIMIT, u"01.webp"_qs);
    QVERIFY(encoded.bytes.size() <= LIMIT);
    const int quality = quality_in(encoded.quality);
    // Rejects the -1 of a text without a quality, and keeps quality + 1 below within 100.
    QVERIFY2(quality >= 0 && quality < 100, qPrintable(encoded.quality));
    // Encoding again at the reported quality must give the same bytes, so the text names the
    // quality really used.
    QCOMPARE(encoded.bytes, encode_webp(picture, {false, quality, 100}));
    // One step up would not fit: the search stopped as close to the limit
    // as whole qualities allow.
    QVERIFY(encode_webp(picture, {false, quality + 1, 100}).size() > LIMIT);
}

// A picture a lossless coder shrinks by predicting: a smooth gradient disc.
QImage gradient_disc(int side) {
    // The flat disc supplies the alpha mask; only its opaque pixels are recoloured.
    QImage img = disc(side, false);
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            if (row[x * 4 + 3] == 0)
                continue;
            row[x * 4] = uchar(x * 255 / side);
            row[x * 4 + 1] = uchar(y * 255 / side);
            // Blue wraps once past 255: at (400, 400) in a 512 picture, 160000 / 512 is 312,
            // stored as 56.
            row[x * 4 + 2] = uchar((x * y / side) % 256);
        }
    }
    return img;
}

void LimitedEncodingTest::lossless_is_the_fast_file_unless_the_limit_is_tight_or_it_misses_data() {
    // The limit: "roomy" an eighth of the picture's bytes, the least that is
    // not tight, which the fast file meets; "fast" the fast file's size (tight
    // for this picture), "fast - 1" one byte less; "small - 1" and
    // "smallest - 1" one byte less than those files.
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the fast file fits a roomy limit") << u"roomy"_qs << u"fast"_qs;
    QTest::newRow("a tight limit takes the small file") << u"fast"_qs << u"small"_qs;
    QTest::newRow("the fast file misses") << u"fast - 1"_qs << u"small"_qs;
    QTest::newRow("only the smallest file fits") << u"small - 1"_qs << u"smallest"_qs;
    QTest::newRow("neither fits: lossy, top quality first")
        << u"smallest - 1"_qs << u"lossy 100"_qs;
}

void LimitedEncodingTest::lossless_is_the_fast_file_unless_the_limit_is_tight_or_it_misses() {
    QFETCH(QString, limit);
    QFETCH(QString, expected);
    const QImage picture = gradient_disc(512);
    const QByteArray fast = encode_webp(picture, {true, 100, 100, LosslessEffort::Fast});
    const QByteArray small = encode_webp(picture, {true, 100, 100, LosslessEffort::Small});
    const QByteArray smallest = encode_webp(picture, {});
    // 512 * 512 * 4 / 8 is 131072 bytes.
    const qint64 roomy = qint64(picture.width()) * picture.height() * 4 / 8;
    // The rows need this strict order: were two files equally large, a limit one byte under one
    // would exclude the other too.
    QVERIFY2(smallest.size() < small.size() && small.size() < fast.size() && fast.size() < roomy,
             qPrintable(u"%1 %2 %3"_qs.arg(smallest.size()).arg(small.size()).arg(fast.size())));
    const QMap<QString, qint64> limits{{u"roomy"_qs, roomy},
                                       {u"fast"_qs, fast.size()},
                                       {u"fast - 1"_qs, fast.size() - 1},
                                       {u"small - 1"_qs, small.size() - 1},
                                       {u"smallest - 1"_qs, smallest.size() - 1}};
    // An unknown key would yield a limit of 0, so the row texts must match the map's keys.
    const qint64 max_bytes = limits.value(limit);
    const LimitedImage encoded =
        encode_within(picture, ImageFormat::WebP, max_bytes, u"01.webp"_qs);
    QVERIFY(encoded.bytes.size() <= max_bytes);
    const QMap<QString, QByteArray> lossless{
        {u"fast"_qs, fast}, {u"small"_qs, small}, {u"smallest"_qs, smallest}};
    // An expected name outside this map means the lossy outcome.
    if (lossless.contains(expected)) {
        QCOMPARE(encoded.quality, u"lossless"_qs);
        QVERIFY(!encoded.reduced);
        QCOMPARE(encoded.bytes, lossless.value(expected));
    } else {
        const QByteArray top = encode_webp(picture, {false, 100, 100});
        // Quality 100 must itself fit, or the encoder would rightly settle on a lower quality.
        QVERIFY(top.size() <= max_bytes);
        QCOMPARE(encoded.quality, u"lossy, quality 100"_qs);
        QCOMPARE(encoded.bytes, top);
    }
}

void LimitedEncodingTest::png_over_the_limit_becomes_a_palette() {
    const QImage picture = disc(320, true);
    // Half is reachable because a palette index takes one byte per pixel where noisy colour takes
    // three.
    const qint64 limit = encode_rgba_png(picture).size() / 2;
    const LimitedImage encoded = encode_within(picture, ImageFormat::Png, limit, u"01.png"_qs);
    QVERIFY(encoded.reduced);
    QVERIFY(encoded.bytes.size() <= limit);
    QVERIFY2(encoded.quality.startsWith(u"palette of at most"_qs), qPrintable(encoded.quality));
    // Offset 25 follows the 8-byte signature, the chunk's length and type (8), width and height
    // (8) and the bit depth (1).
    QCOMPARE(int(uchar(encoded.bytes[25])), 3); // colour type: palette
    const QImage back =
        QImage::fromData(encoded.bytes, "PNG").convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(back.size(), picture.size());
    QVERIFY(same_alpha(picture, back));
}

void LimitedEncodingTest::png_within_the_limit_is_the_rgba_png() {
    const QImage picture = disc(320, false);
    const LimitedImage encoded =
        encode_within(picture, ImageFormat::Png, 1'000'000, u"stamp_01.png"_qs);
    QCOMPARE(encoded.bytes, encode_rgba_png(picture));
    QCOMPARE(encoded.quality, u"lossless"_qs);
    QVERIFY(!encoded.reduced);
}

void LimitedEncodingTest::a_file_that_cannot_fit_fails_by_name_data() {
    // The enum travels as an int, so ImageFormat needs no metatype for the column.
    QTest::addColumn<int>("format");
    QTest::newRow("webp") << int(ImageFormat::WebP);
    QTest::newRow("png") << int(ImageFormat::Png);
}

void LimitedEncodingTest::a_file_that_cannot_fit_fails_by_name() {
    QFETCH(int, format);
    const QString name = u"out/whatsapp/07.webp"_qs;
    try {
        // No PNG fits in 40 bytes: signature, header chunk and end chunk alone take 8 + 25 + 12 =
        // 45.
        encode_within(disc(512, true), ImageFormat(format), 40, name);
        QFAIL("no error");
    } catch (const StampError& error) {
        // The name must appear in quotes exactly as passed, folders included.
        QVERIFY2(error.description().contains(u'"' + name + u'"'), qPrintable(error.description()));
        QVERIFY(error.description().contains(u"more than the 40 bytes allowed"_qs));
    }
}

// No application object is created, as the tests need no event loop or window.
QTEST_APPLESS_MAIN(LimitedEncodingTest)
#include "tst_limited_encoding.moc"
