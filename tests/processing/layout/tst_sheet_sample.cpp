// What SheetSample keeps of a sheet whose rows pass a few at a time reads as
// the whole sheet does: the background's estimate, the borders crossed and,
// when it can tell, the drawing profile, exactly.

#include "processing/key/sheet_border.h"
#include "processing/layout/grid_finder.h"
#include "processing/layout/sheet_sample.h"
#include "support/noisy_sheet.h"
#include "support/sample_reading.h"

#include <QPainter>
#include <QtTest>

Q_DECLARE_METATYPE(Grid)

namespace {

// `sheet` (Format_RGBA8888) passed to a sample `rows_at_once` rows at a time.
SheetSample sampled(const QImage& sheet, Grid grid, int rows_at_once) {
    SheetSample sample(sheet.size(), grid);
    for (int y = 0; y < sheet.height(); y += rows_at_once) {
        sample.add_rows(y, std::min(rows_at_once, sheet.height() - y), sheet.constScanLine(y),
                        sheet.bytesPerLine());
    }
    return sample;
}

// A drawing over the cut between the first two cells of each row, so that
// crossed borders have something to find, and a soft edge from the
// background to it, whose pixels near the tolerance only the background
// decides.
QImage with_crossing(QImage sheet, Grid grid, QColor background) {
    QPainter painter(&sheet);
    const int cell_w = sheet.width() / grid.cols;
    const int cell_h = sheet.height() / grid.rows;
    for (int r = 0; r < grid.rows; ++r) {
        const QRect drawing(cell_w - 6, r * cell_h + cell_h / 3, 12, cell_h / 3);
        painter.fillRect(drawing, QColor(30, 30, 160));
        QLinearGradient edge(drawing.bottomLeft(), drawing.bottomLeft() + QPoint(0, 24));
        edge.setColorAt(0, QColor(30, 30, 160));
        edge.setColorAt(1, background);
        painter.fillRect(QRect(drawing.bottomLeft() + QPoint(-20, 1), QSize(52, 24)), edge);
    }
    return sheet;
}

} // namespace

class SheetSampleTest : public QObject {
    Q_OBJECT

private slots:
    void reads_as_the_whole_sheet_data();
    void reads_as_the_whole_sheet();
    void a_profile_it_cannot_tell_is_none_data();
    void a_profile_it_cannot_tell_is_none();
};

void SheetSampleTest::reads_as_the_whole_sheet_data() {
    QTest::addColumn<QImage>("sheet");
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("rows_at_once");

    QTest::newRow("noisy green, 3x3, drawings over the cuts")
        << with_crossing(noisy_sheet(QSize(90, 70), 3, 3, QColor(0, 255, 0), 3), {3, 3},
                         QColor(0, 255, 0))
        << Grid{3, 3} << 7;
    // Thin cells: the stride of the profile's samples is above one each way.
    QTest::newRow("a sheet over 512 pixels each way, 4x2")
        << with_crossing(noisy_sheet(QSize(300, 160), 4, 2, QColor(8, 162, 24), 2), {4, 2},
                         QColor(8, 162, 24))
        << Grid{4, 2} << 32;
    // The guess from the top rows is off from the estimate of the whole
    // border, but within the margin.
    QTest::newRow("background drifting under uneven light")
        << with_crossing(drifting_sheet(QSize(80, 80), 3, 3, QColor(29, 217, 59), 2, 10), {3, 3},
                         QColor(29, 217, 59))
        << Grid{3, 3} << 5;
    QTest::newRow("rows passing one at a time, a grid that does not divide the sheet")
        << noisy_sheet(QSize(41, 37), 2, 3, QColor(0, 255, 0), 1) << Grid{3, 2} << 1;
    QImage transparent(200, 150, QImage::Format_RGBA8888);
    transparent.fill(Qt::transparent);
    QPainter(&transparent).fillRect(40, 30, 140, 40, QColor(200, 40, 40));
    QTest::newRow("a transparent sheet") << transparent << Grid{2, 2} << 16;
}

void SheetSampleTest::reads_as_the_whole_sheet() {
    QFETCH(QImage, sheet);
    QFETCH(Grid, grid);
    QFETCH(int, rows_at_once);
    sheet = sheet.convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(sample_difference(sampled(sheet, grid, rows_at_once), sheet, grid), QString());
}

void SheetSampleTest::a_profile_it_cannot_tell_is_none_data() {
    QTest::addColumn<QImage>("sheet");

    // The first rows are a red band: the guess is red, the background green.
    QImage banded = noisy_sheet(QSize(100, 100), 3, 3, QColor(0, 255, 0), 2);
    QPainter(&banded).fillRect(0, 0, banded.width(), 40, QColor(200, 40, 40));
    QTest::newRow("a border that is not the background") << banded;
    // Half the sheet lies at the key's tolerance from the background: too
    // many pixels that only the background can decide.
    QImage near(1024, 1024, QImage::Format_RGB32);
    near.fill(QColor(0, 255, 0));
    QPainter(&near).fillRect(0, 200, 1024, 600, QColor(0, 215, 0));
    QTest::newRow("much colour close to the background") << near;
}

void SheetSampleTest::a_profile_it_cannot_tell_is_none() {
    QFETCH(QImage, sheet);
    sheet = sheet.convertToFormat(QImage::Format_RGBA8888);
    const Grid grid{3, 3};
    const SheetSample sample = sampled(sheet, grid, 32);
    // The estimate and the borders are kept exactly all the same.
    const std::optional<RgbTriple> key = estimate_key_colour(sheet, grid);
    QCOMPARE(sample.key_colour(), key);
    QVERIFY(key);
    QCOMPARE(sample.crossed_borders(*key), crossed_borders(sheet, *key, grid));
    QVERIFY(!sample.profile(*key));
}

QTEST_GUILESS_MAIN(SheetSampleTest)
#include "tst_sheet_sample.moc"
