// Clean edges on a JPEG sheet knows that JPEG stored its colour coarsely: the
// key between two parts of a drawing that the paint's colour bled into is
// cleared, where the same pixels from a PNG (which stores colour exactly)
// are kept as the drawing's.

#include "processing/image_processor.h"
#include "processing/key/matte_cells.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr RgbTriple KEY{30, 220, 60};
constexpr int SIDE = 160;

// Olive paint with slits of the key two pixels wide across its middle.
QImage slit_sheet() {
    const auto leaf = ellipse(80, 80, 64, 44);
    return compose(
        SIDE, SIDE, flat(KEY),
        [&](int x, int y) {
            const bool slit = y >= 52 && y < 112 && (y - 52) % 14 < 2 && x >= 40 && x < 80;
            return ArtPixel{{84, 152, 60}, slit ? 0.0 : coverage(leaf, x, y)};
        },
        2);
}

// The mean alpha of the slits' middles in the one stamp of `sheet_file`.
double slit_alpha(const QString& sheet_file, const QString& folder) {
    LineStampProcessor processor;
    const QStringList stamps =
        processor.split_sheet(processor.read_sheet(sheet_file), {.sheet = sheet_file,
                                                                 .package_folder = folder,
                                                                 .grid = {1, 1},
                                                                 .count = 1,
                                                                 .key = KEY,
                                                                 .keying = KeyMode::CleanEdges});
    if (stamps.size() != 1)
        return -1;
    const QImage stamp = QImage(stamps.first()).convertToFormat(QImage::Format_RGBA8888);
    // The cell is placed unscaled, centred on the canvas.
    const QPoint offset((stamp.width() - SIDE) / 2, (stamp.height() - SIDE) / 2);
    double alpha = 0;
    int pixels = 0;
    for (int y = 52; y < 112; y += 14) {
        for (int row = y; row < y + 2; ++row) {
            for (int x = 44; x < 76; ++x) {
                alpha += pixel_at(stamp, x + offset.x(), row + offset.y())[3] / 255.0;
                ++pixels;
            }
        }
    }
    return alpha / pixels;
}

} // namespace

class CoarseColourTest : public QObject {
    Q_OBJECT

private slots:
    void jpeg_sheets_are_keyed_knowing_their_colour_bled() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString jpeg_file = dir.filePath(QStringLiteral("sheet.jpg"));
        QVERIFY(slit_sheet().convertToFormat(QImage::Format_RGB32).save(jpeg_file, "JPEG", 90));
        const QString png_file = dir.filePath(QStringLiteral("sheet.png"));
        QVERIFY(QImage(jpeg_file).save(png_file, "PNG"));

        const double from_jpeg = slit_alpha(jpeg_file, dir.filePath(QStringLiteral("jpeg")));
        const double from_png = slit_alpha(png_file, dir.filePath(QStringLiteral("png")));
        QVERIFY2(from_jpeg >= 0 && from_jpeg <= 0.1, qPrintable(QString::number(from_jpeg)));
        QVERIFY2(from_png >= 0.5, qPrintable(QString::number(from_png)));
    }
};

QTEST_GUILESS_MAIN(CoarseColourTest)
#include "tst_coarse_colour.moc"
