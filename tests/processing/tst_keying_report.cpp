// What the processor tells about keying: the most common colour of a sheet's
// border, how much of each cell's border became transparent, the verdict
// drawn from that, and that split_sheet reports it while writing exactly what
// split_image writes.

#include "processing/image_processor.h"
#include "processing/key/sheet_border.h"
#include "support/noisy_sheet.h"
#include "support/test_images.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

// Paints small pictures with known border pixels for the functions that measure a border, then
// runs whole splits into temporary folders. The helpers build on one another: bordered makes the
// pictures, near judges a found colour within the noise, and text turns an optional colour into a
// string that can be compared and printed. The _data slots hold the cases with their expected
// answers, and the slot each belongs to runs once per row. The split tests save a sheet, read it
// back through the processor and look at the KeyingReport filled in beside the package.
const QColor GENERATED_GREEN(8, 162, 24); // pure green as a generator painted it
// Both the strength handed to noisy_sheet and the largest channel offset accepted in a found
// colour, so changing it moves both together.
constexpr int NOISE = 3;

// An image of `size` in `colour` whose outermost rows and columns are
// `border`, and whose pixels listed in `odd` are `odd_colour`.
QImage bordered(QSize size, Rgba colour, Rgba border, const QList<QPoint>& odd = {},
                Rgba odd_colour = {}) {
    // Each pass paints over the one before: the fill, the border, then the odd pixels, so an odd
    // point on the edge replaces the border colour there. With a width or height of 1 or 2 every
    // pixel is border and `colour` never shows.
    QImage img = filled_image(size.width(), size.height(), colour);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1)
                set_pixel(img, x, y, border);
        }
    }
    for (const QPoint& p : odd)
        set_pixel(img, p.x(), p.y(), odd_colour);
    return img;
}

// Compares channel by channel with the limit included: at distance 3 a red of 11 is near an
// expected 8, and 12 is not.
bool near(const RgbTriple& c, const QColor& expected, int distance) {
    return std::abs(c.r - expected.red()) <= distance &&
           std::abs(c.g - expected.green()) <= distance &&
           std::abs(c.b - expected.blue()) <= distance;
}

// A missing colour gets a text of its own, so one string column can expect either a colour or
// none.
QString text(const std::optional<RgbTriple>& c) {
    return c ? QStringLiteral("(%1, %2, %3)").arg(c->r).arg(c->g).arg(c->b)
             : QStringLiteral("none");
}

} // namespace

// Test columns carry their values in a QVariant, which needs the list type known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(QList<BorderCoverage>)

class KeyingReportTest : public QObject {
    Q_OBJECT

private slots:
    void most_common_border_colour_data();
    void most_common_border_colour();
    void border_colour_of_a_generated_background();
    void border_coverage_data();
    void border_coverage();
    void background_missed_data();
    void background_missed();
    void split_sheet_reports_each_cell_data();
    void split_sheet_reports_each_cell();
    void split_sheet_writes_what_split_image_writes();

private:
    const LineStampProcessor processor;
};

void KeyingReportTest::most_common_border_colour_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("expected");

    const Rgba a{10, 20, 30, 255};
    const Rgba b{200, 0, 0, 255};
    QTest::newRow("flat") << filled_image(5, 4, a) << "(10, 20, 30)";
    // The inside is most of the picture, but only the border counts.
    QTest::newRow("inside ignored") << bordered({8, 8}, b, a) << "(10, 20, 30)";
    // Three of the 20 border pixels differ, one of them a corner, which leaves 17 against 3.
    QTest::newRow("border mostly one colour")
        << bordered({6, 6}, b, a, {{0, 0}, {5, 2}, {3, 5}}, {1, 1, 1, 255}) << "(10, 20, 30)";
    // Of 20 border pixels, 18 have alpha 0 and drop out; the two at alpha 128 still count.
    QTest::newRow("transparent pixels left out")
        << bordered({6, 6}, b, TRANSPARENT_WHITE, {{0, 3}, {5, 3}}, {5, 6, 7, 128}) << "(5, 6, 7)";
    QTest::newRow("all transparent") << filled_image(4, 4, TRANSPARENT_WHITE) << "none";
    QTest::newRow("empty") << QImage() << "none";
    // One pixel of each colour, the larger value at x = 0: keeping the first colour met would
    // answer (0, 0, 2).
    QTest::newRow("tie to the smaller value")
        << bordered({2, 1}, a, {0, 0, 2, 255}, {{1, 0}}, {0, 0, 1, 255}) << "(0, 0, 1)";
    QTest::newRow("one pixel") << filled_image(1, 1, a) << "(10, 20, 30)";
    // Every pixel of a single column is border, so the three odd ones outnumber the two at the
    // ends.
    QTest::newRow("one column") << bordered({1, 5}, b, a, {{0, 1}, {0, 2}, {0, 3}}, {3, 3, 3, 255})
                                << "(3, 3, 3)";
    QTest::newRow("RGB888 sheet") << bordered({6, 5}, b, a).convertToFormat(QImage::Format_RGB888)
                                  << "(10, 20, 30)";
    // The border holds index 1 eleven times and index 0 once, in the corner. The answer must be
    // the colour behind the index, not the index itself.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 8, 7), qRgb(1, 2, 3)});
    indexed.fill(1);
    indexed.setPixel(0, 0, 0);
    QTest::newRow("palette sheet") << indexed << "(1, 2, 3)";
}

void KeyingReportTest::most_common_border_colour() {
    QFETCH(QImage, image);
    QFETCH(QString, expected);
    // The leading :: reaches the free function; without it the name finds this test slot, which
    // takes no argument.
    QCOMPARE(text(::most_common_border_colour(image)), expected);
}

// Noise spreads the background over many colours; the most common of them is
// still one of the background's, close enough for the key tolerance to reach
// every other.
void KeyingReportTest::border_colour_of_a_generated_background() {
    const QImage sheet = noisy_sheet({50, 40}, 3, 3, GENERATED_GREEN, NOISE);
    const std::optional<RgbTriple> found = ::most_common_border_colour(sheet);
    QVERIFY(found);
    QVERIFY2(near(*found, GENERATED_GREEN, NOISE), qPrintable(text(found)));
}

void KeyingReportTest::border_coverage_data() {
    QTest::addColumn<QImage>("image");
    // QTest checks the type of each streamed value against its column, so the rows cast their
    // numbers: a plain 0 would be an int.
    QTest::addColumn<qint64>("transparent");
    QTest::addColumn<qint64>("total");

    const Rgba opaque{1, 2, 3, 255};
    QTest::newRow("1x1 opaque") << filled_image(1, 1, opaque) << qint64(0) << qint64(1);
    QTest::newRow("1x1 clear") << filled_image(1, 1, TRANSPARENT_WHITE) << qint64(1) << qint64(1);
    // In a strip one pixel thick the two long edges are the same pixels and count once: 2 * 5 + 2
    // * 1 - 4 would give 8, not 5.
    QTest::newRow("5x1 clear") << filled_image(5, 1, TRANSPARENT_WHITE) << qint64(5) << qint64(5);
    QTest::newRow("1x5 clear") << filled_image(1, 5, TRANSPARENT_WHITE) << qint64(5) << qint64(5);
    QTest::newRow("2x2 clear") << filled_image(2, 2, TRANSPARENT_WHITE) << qint64(4) << qint64(4);
    // 2 * 5 + 2 * 4 - 4 = 14 border pixels, each corner counted once, around 3 x 2 inside ones.
    QTest::newRow("5x4 clear border, opaque inside")
        << bordered({5, 4}, opaque, TRANSPARENT_WHITE) << qint64(14) << qint64(14);
    // The opaque pixels are a corner and one on the right edge, so 14 - 2 = 12; the clear inside
    // must not make up for them.
    QTest::newRow("5x4 two opaque border pixels")
        << bordered({5, 4}, TRANSPARENT_WHITE, TRANSPARENT_WHITE, {{0, 0}, {4, 2}}, opaque)
        << qint64(12) << qint64(14);
    // Only alpha 0 counts: a nearly clear pixel is still visible.
    QTest::newRow("5x4 alpha 1 border")
        << bordered({5, 4}, TRANSPARENT_WHITE, {0, 0, 0, 1}) << qint64(0) << qint64(14);
}

void KeyingReportTest::border_coverage() {
    QFETCH(QImage, image);
    QFETCH(qint64, transparent);
    QFETCH(qint64, total);
    const BorderCoverage coverage = ::border_coverage(image);
    QCOMPARE(coverage.transparent, transparent);
    QCOMPARE(coverage.total, total);
}

void KeyingReportTest::background_missed_data() {
    QTest::addColumn<QList<BorderCoverage>>("cells");
    QTest::addColumn<bool>("missed");
    // No cells means no pixels to take a share of, and the verdict is then "not missed".
    QTest::newRow("no cells") << QList<BorderCoverage>{} << false;
    QTest::newRow("all clear") << QList<BorderCoverage>{{10, 10}} << false;
    // The limit itself is not a miss: 5 of 10 passes, while 4 of 10 in the next row does not.
    QTest::newRow("exactly half") << QList<BorderCoverage>{{5, 10}} << false;
    QTest::newRow("under half") << QList<BorderCoverage>{{4, 10}} << true;
    QTest::newRow("none clear") << QList<BorderCoverage>{{0, 10}, {0, 10}} << true;
    // Counted over all the cells' pixels, not cell by cell.
    QTest::newRow("one bad cell of two") << QList<BorderCoverage>{{0, 10}, {10, 10}} << false;
    // 9 of 40 pixels are clear, which is under half, although one of the two cells is nearly all
    // clear.
    QTest::newRow("pixels, not cells") << QList<BorderCoverage>{{9, 10}, {0, 30}} << true;
}

void KeyingReportTest::background_missed() {
    QFETCH(QList<BorderCoverage>, cells);
    QFETCH(bool, missed);
    KeyingReport report;
    report.cells = cells;
    QCOMPARE(report.background_missed(), missed);
}

void KeyingReportTest::split_sheet_reports_each_cell_data() {
    QTest::addColumn<bool>("key_from_border");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("missed");
    // Pure green is far from the generated green: no border pixel is keyed.
    QTest::newRow("pure green key") << false << 4 << true;
    QTest::newRow("background found around the sheet as key") << true << 4 << false;
    // Three stamps from four cells must give three report entries, because entries are held to
    // `count` and not to the grid.
    QTest::newRow("fewer stamps than cells") << true << 3 << false;
}

void KeyingReportTest::split_sheet_reports_each_cell() {
    QFETCH(bool, key_from_border);
    QFETCH(int, count);
    QFETCH(bool, missed);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QSize cell(60, 40);
    const QString path = tmp.filePath(QStringLiteral("sheet.png"));
    QVERIFY(noisy_sheet(cell, 2, 2, GENERATED_GREEN, NOISE).save(path, "PNG"));

    QImage sheet = processor.read_sheet(path);
    // Has to happen before the split below, which moves the sheet away.
    const std::optional<RgbTriple> key =
        key_from_border ? estimate_key_colour(sheet, {2, 2}) : RgbTriple{0, 255, 0};
    KeyingReport report;
    const QStringList stamps =
        processor.split_sheet(std::move(sheet),
                              {.sheet = path,
                               .package_folder = tmp.filePath(QStringLiteral("pkg")),
                               .grid = {2, 2},
                               .count = count,
                               .key = key},
                              &report);

    QCOMPARE(stamps.size(), count);
    QVERIFY(report.border_colour);
    QVERIFY2(near(*report.border_colour, GENERATED_GREEN, NOISE),
             qPrintable(text(report.border_colour)));
    QCOMPARE(report.cells.size(), count);
    // 120 + 80 - 4 = 196 for a 60 x 40 cell, so coverage is measured on the cell and not on the
    // larger stamp canvas. The formula holds only when both sides are at least 2.
    const qint64 border_pixels = 2 * cell.width() + 2 * cell.height() - 4;
    for (const BorderCoverage& coverage : report.cells) {
        QCOMPARE(coverage.total, border_pixels);
        // All or nothing: a single border pixel keyed or left against expectation fails the row.
        QCOMPARE(coverage.transparent, missed ? 0 : border_pixels);
    }
    QCOMPARE(report.background_missed(), missed);
}

// Reading the sheet first and reporting change nothing in the package.
void KeyingReportTest::split_sheet_writes_what_split_image_writes() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("sheet.png"));
    // Before noise this is 5 levels of green and 6 of blue away from the key, near enough to be
    // keyed, as the last check of this test demands.
    QVERIFY(noisy_sheet({90, 70}, 3, 3, QColor(0, 250, 6), NOISE).save(path, "PNG"));
    const RgbTriple green{0, 255, 0};
    const QString plain = tmp.filePath(QStringLiteral("plain"));
    const QString reported = tmp.filePath(QStringLiteral("reported"));

    const QStringList plain_stamps = processor.split_image(path, 3, 3, green, plain, 9);
    KeyingReport report;
    const QStringList reported_stamps = processor.split_sheet(
        processor.read_sheet(path),
        {.sheet = path, .package_folder = reported, .grid = {3, 3}, .count = 9, .key = green},
        &report);

    QCOMPARE(reported_stamps.size(), plain_stamps.size());
    // The loop below walks only the plain folder's names, so an extra file in the other folder
    // would go unnoticed without this check.
    QCOMPARE(folder_entries(reported), folder_entries(plain));
    for (const QString& name : folder_entries(plain)) {
        QVERIFY2(read_file(plain + u'/' + name) == read_file(reported + u'/' + name),
                 qPrintable(name));
    }
    QCOMPARE(report.cells.size(), 9);
    QVERIFY(!report.background_missed());
}

// Images are handled here without a display, so no GUI application is started. The moc output is
// included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(KeyingReportTest)
#include "tst_keying_report.moc"
