// Block means of a cell, and clean edges keying a cell much larger than its
// stamp shrunk by them: the stamp holds the same drawing as keying at full
// size would give, and the exact key is not shrunk. Cuts and block means of
// a picture still arriving read only the rows their gate has let in, and none
// again once they said it was read.

#include "processing/codec/rgba_conversion.h"
#include "processing/image_processor.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// Every pixel a different colour and alpha, from a fixed formula.
QImage patterned(int w, int h, QImage::Format format) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         qRgba((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256,
                               (x * 13 + y * 29) % 256,
                               format == QImage::Format_ARGB32 ? (x * 53 + y * 19) % 256 : 255));
    }
    return img.convertToFormat(format);
}

// The mean of the block of `factor` x `factor` pixels at output (ox, oy),
// premultiplied, as straight RGBA.
std::array<int, 4> block_mean(const QImage& rgba, QRect rect, int factor, int ox, int oy) {
    double sum[4] = {0, 0, 0, 0};
    int n = 0;
    for (int y = rect.y() + oy * factor;
         y < std::min(rect.y() + (oy + 1) * factor, rect.bottom() + 1); ++y) {
        for (int x = rect.x() + ox * factor;
             x < std::min(rect.x() + (ox + 1) * factor, rect.right() + 1); ++x) {
            const QRgb p = rgba.pixel(x, y);
            sum[0] += qRed(p) * qAlpha(p);
            sum[1] += qGreen(p) * qAlpha(p);
            sum[2] += qBlue(p) * qAlpha(p);
            sum[3] += qAlpha(p);
            ++n;
        }
    }
    if (sum[3] == 0)
        return {255, 255, 255, 0};
    return {int(std::lround(sum[0] / sum[3])), int(std::lround(sum[1] / sum[3])),
            int(std::lround(sum[2] / sum[3])), int(std::lround(sum[3] / n))};
}

// A grey disc over pure green filling most of a square cell of `side`.
QImage disc_sheet(int side) {
    QImage sheet(side, side, QImage::Format_RGB32);
    const double r = side * 0.35;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0);
            const double a = std::clamp(r - d + 0.5, 0.0, 1.0);
            const int g = int(std::lround(a * 120 + (1 - a) * 255));
            const int rb = int(std::lround(a * 120));
            sheet.setPixel(x, y, qRgb(rb, g, rb));
        }
    }
    return sheet;
}

} // namespace

class CleanShrinkTest : public QObject {
    Q_OBJECT

private slots:
    void block_means_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("factor");
        QTest::newRow("RGB32 by 3") << QImage::Format_RGB32 << 3;
        QTest::newRow("ARGB32 by 2, alpha premultiplied") << QImage::Format_ARGB32 << 2;
        QTest::newRow("RGB888 by 4") << QImage::Format_RGB888 << 4;
        QTest::newRow("indexed, through Qt") << QImage::Format_Indexed8 << 3;
        QTest::newRow("by 1 is a cut") << QImage::Format_RGB32 << 1;
    }

    // Each output pixel is its block's mean; blocks cut by the right and
    // bottom edges hold fewer pixels.
    void block_means() {
        QFETCH(QImage::Format, format);
        QFETCH(int, factor);
        const QImage img = patterned(23, 17, format);
        const QImage rgba = img.convertToFormat(QImage::Format_ARGB32);
        const QRect rect(2, 1, 19, 14);
        QImage out;
        shrink_rgba8888_into(img, rect, factor, out);
        QCOMPARE(out.format(), QImage::Format_RGBA8888);
        QCOMPARE(out.size(), QSize((rect.width() + factor - 1) / factor,
                                   (rect.height() + factor - 1) / factor));
        for (int oy = 0; oy < out.height(); ++oy) {
            for (int ox = 0; ox < out.width(); ++ox) {
                const auto want = block_mean(rgba, rect, factor, ox, oy);
                const uchar* p = out.constScanLine(oy) + ox * 4;
                for (int c = 0; c < 4; ++c) {
                    // Straight colour of a faint block carries the rounding
                    // of the alpha it was premultiplied with.
                    const int slack = c < 3 && want[3] < 32 ? 2 : 1;
                    QVERIFY2(std::abs(p[c] - want[size_t(c)]) <= slack,
                             qPrintable(QStringLiteral("(%1, %2) channel %3: %4, want %5")
                                            .arg(ox)
                                            .arg(oy)
                                            .arg(c)
                                            .arg(p[c])
                                            .arg(want[size_t(c)])));
                }
            }
        }
    }

    void gated_cuts_read_rows_as_let_in_data() {
        QTest::addColumn<int>("factor");
        QTest::newRow("a cut") << 1;
        QTest::newRow("block means by 3") << 3;
        QTest::newRow("blocks taller than a run of rows") << 40;
    }

    // The picture's rows hold rubbish until the gate lets them in, and again
    // once it is told they were read: a cut that read either would differ
    // from the cut of the whole picture.
    void gated_cuts_read_rows_as_let_in() {
        QFETCH(int, factor);
        const QImage whole = patterned(23, 150, QImage::Format_RGBA8888);
        const QRect rect(2, 5, 19, 141);
        QImage arriving(whole.size(), whole.format());
        arriving.fill(QColor(171, 3, 77, 200));
        int granted = 0, calls = 0;
        const RowGate gate = [&](int done, int needed) {
            QVERIFY(done <= granted);
            QVERIFY(needed > granted);
            QVERIFY(needed <= rect.height());
            for (int y = rect.y() + granted; y < rect.y() + needed; ++y)
                std::memcpy(arriving.scanLine(y), whole.constScanLine(y), whole.bytesPerLine());
            for (int y = rect.y(); y < rect.y() + done; ++y)
                std::memset(arriving.scanLine(y), 0x5a, arriving.bytesPerLine());
            granted = needed;
            ++calls;
        };
        QImage gated, want;
        if (factor == 1) {
            cut_rgba8888_into(arriving, rect, gated, gate);
            cut_rgba8888_into(whole, rect, want);
        } else {
            shrink_rgba8888_into(arriving, rect, factor, gated, gate);
            shrink_rgba8888_into(whole, rect, factor, want);
        }
        QCOMPARE(granted, rect.height());
        QVERIFY(calls > 1); // in runs of rows, not all at once
        QCOMPARE(gated, want);
    }

    // A cell ten times its stamp's size is keyed shrunk: the stamp is the
    // disc alone, its rim where the disc's edge falls, whatever the cell's
    // size; the default key writes what it always wrote.
    void large_cells_keyed_shrunk_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("320 px, keyed at full size") << 320;
        QTest::newRow("3200 px, keyed shrunk") << 3200;
    }

    void large_cells_keyed_shrunk() {
        QFETCH(int, side);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LineStampProcessor processor;
        const QStringList stamps =
            processor.split_sheet(disc_sheet(side), {.sheet = QStringLiteral("disc"),
                                                     .package_folder = dir.path(),
                                                     .grid = {1, 1},
                                                     .count = 1,
                                                     .key = RgbTriple{0, 255, 0},
                                                     .keying = KeyMode::CleanEdges});
        QCOMPARE(stamps.size(), 1);
        const QImage stamp = QImage(stamps.first()).convertToFormat(QImage::Format_ARGB32);
        // The disc fills 70% of a 320 px square on the 370 x 320 canvas.
        const double radius = 320 * 0.35;
        for (int y = 0; y < stamp.height(); y += 4) {
            for (int x = 0; x < stamp.width(); x += 4) {
                const double d = std::hypot(x + 0.5 - 185, y + 0.5 - 160);
                const QRgb p = stamp.pixel(x, y);
                if (d < radius - 3) {
                    QVERIFY2(qAlpha(p) == 255 && std::abs(qGreen(p) - 120) <= 2,
                             qPrintable(QStringLiteral("(%1, %2) inside").arg(x).arg(y)));
                } else if (d > radius + 3) {
                    QVERIFY2(qAlpha(p) == 0,
                             qPrintable(QStringLiteral("(%1, %2) outside").arg(x).arg(y)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(CleanShrinkTest)
#include "tst_clean_shrink.moc"
