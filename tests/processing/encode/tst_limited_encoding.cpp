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
    QImage img(side, side, QImage::Format_RGBA8888);
    img.fill(QColor(255, 255, 255, 0));
    QRandomGenerator random(20240617);
    const double r = side * 0.45, c = side / 2.0;
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            if (std::hypot(x + 0.5 - c, y + 0.5 - c) > r)
                continue;
            uchar* px = row + x * 4;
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
            if (a.constScanLine(y)[x + 3] == 0)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                const double d = a.constScanLine(y)[x + ch] - b.constScanLine(y)[x + ch];
                se += d * d;
            }
            n += 3;
        }
    }
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

bool same_alpha(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 3; x < a.width() * 4; x += 4) {
            if (a.constScanLine(y)[x] != b.constScanLine(y)[x])
                return false;
        }
    }
    return true;
}

int quality_in(const QString& text) {
    const qsizetype at = text.indexOf(QStringLiteral("quality "));
    return at < 0 ? -1 : text.mid(at + 8).section(u',', 0, 0).toInt();
}

} // namespace

class LimitedEncodingTest : public QObject {
    Q_OBJECT

private slots:
    void webp_decodes_back_within_its_quality_data();
    void webp_decodes_back_within_its_quality();
    void webp_over_the_limit_settles_on_the_best_quality_that_fits();
    void lossless_is_the_fast_file_unless_only_the_small_one_fits_data();
    void lossless_is_the_fast_file_unless_only_the_small_one_fits();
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
    QVERIFY(same_alpha(picture, back));
    if (lossless) {
        QCOMPARE(encoded.quality, u"lossless"_qs);
        QCOMPARE(colour_psnr(picture, back), 99.0);
    } else {
        QVERIFY2(colour_psnr(picture, back) >= min_psnr,
                 qPrintable(QString::number(colour_psnr(picture, back))));
    }
}

void LimitedEncodingTest::webp_over_the_limit_settles_on_the_best_quality_that_fits() {
    const QImage picture = disc(512, true);
    constexpr qint64 LIMIT = 100'000;
    QVERIFY(encode_webp(picture, {}).size() > LIMIT);
    const LimitedImage encoded = encode_within(picture, ImageFormat::WebP, LIMIT, u"01.webp"_qs);
    QVERIFY(encoded.bytes.size() <= LIMIT);
    const int quality = quality_in(encoded.quality);
    QVERIFY2(quality >= 0 && quality < 100, qPrintable(encoded.quality));
    QCOMPARE(encoded.bytes, encode_webp(picture, {false, quality, 100}));
    // One step up would not fit: the search stopped as close to the limit
    // as whole qualities allow.
    QVERIFY(encode_webp(picture, {false, quality + 1, 100}).size() > LIMIT);
}

// A picture a lossless coder shrinks by predicting: a smooth gradient disc.
QImage gradient_disc(int side) {
    QImage img = disc(side, false);
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            if (row[x * 4 + 3] == 0)
                continue;
            row[x * 4] = uchar(x * 255 / side);
            row[x * 4 + 1] = uchar(y * 255 / side);
            row[x * 4 + 2] = uchar((x * y / side) % 256);
        }
    }
    return img;
}

void LimitedEncodingTest::lossless_is_the_fast_file_unless_only_the_small_one_fits_data() {
    QTest::addColumn<int>("limit_below"); // 0: the fast file's size; 1: one byte less; 2: ...
    QTest::addColumn<QString>("expected");
    QTest::newRow("the fast file fits") << 0 << u"fast"_qs;
    QTest::newRow("only the small file fits") << 1 << u"small"_qs;
    QTest::newRow("neither fits: lossy, top quality first") << 2 << u"lossy 100"_qs;
}

void LimitedEncodingTest::lossless_is_the_fast_file_unless_only_the_small_one_fits() {
    QFETCH(int, limit_below);
    QFETCH(QString, expected);
    const QImage picture = gradient_disc(512);
    const QByteArray fast = encode_webp(picture, {true, 100, 100, LosslessEffort::Fast});
    const QByteArray small = encode_webp(picture, {});
    QVERIFY2(small.size() < fast.size(),
             qPrintable(u"%1 %2"_qs.arg(small.size()).arg(fast.size())));
    const qint64 limit = limit_below == 0   ? fast.size()
                         : limit_below == 1 ? fast.size() - 1
                                            : small.size() - 1;
    const LimitedImage encoded = encode_within(picture, ImageFormat::WebP, limit, u"01.webp"_qs);
    QVERIFY(encoded.bytes.size() <= limit);
    if (expected == u"fast"_qs || expected == u"small"_qs) {
        QCOMPARE(encoded.quality, u"lossless"_qs);
        QVERIFY(!encoded.reduced);
        QCOMPARE(encoded.bytes, expected == u"fast"_qs ? fast : small);
    } else {
        const QByteArray top = encode_webp(picture, {false, 100, 100});
        QVERIFY(top.size() <= limit);
        QCOMPARE(encoded.quality, u"lossy, quality 100"_qs);
        QCOMPARE(encoded.bytes, top);
    }
}

void LimitedEncodingTest::png_over_the_limit_becomes_a_palette() {
    const QImage picture = disc(320, true);
    const qint64 limit = encode_rgba_png(picture).size() / 2;
    const LimitedImage encoded = encode_within(picture, ImageFormat::Png, limit, u"01.png"_qs);
    QVERIFY(encoded.reduced);
    QVERIFY(encoded.bytes.size() <= limit);
    QVERIFY2(encoded.quality.startsWith(u"palette of at most"_qs), qPrintable(encoded.quality));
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
    QTest::addColumn<int>("format");
    QTest::newRow("webp") << int(ImageFormat::WebP);
    QTest::newRow("png") << int(ImageFormat::Png);
}

void LimitedEncodingTest::a_file_that_cannot_fit_fails_by_name() {
    QFETCH(int, format);
    const QString name = u"out/whatsapp/07.webp"_qs;
    try {
        encode_within(disc(512, true), ImageFormat(format), 40, name);
        QFAIL("no error");
    } catch (const StampError& error) {
        QVERIFY2(error.description().contains(u'"' + name + u'"'), qPrintable(error.description()));
        QVERIFY(error.description().contains(u"more than the 40 bytes allowed"_qs));
    }
}

QTEST_APPLESS_MAIN(LimitedEncodingTest)
#include "tst_limited_encoding.moc"
