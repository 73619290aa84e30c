// The grid found from the gutters of composed sheets with uneven cells, how a
// chosen grid meets those gutters, and the cell borders drawings cross.

#include "processing/layout/grid_finder.h"
#include "support/composed_sheet.h"

#include <QTest>

namespace {

constexpr RgbTriple GREEN{8, 162, 24};

using CellPairs = QList<QPair<int, int>>;

DrawingProfile profile_of(const QImage& sheet) {
    return drawing_profile(sheet, GREEN);
}

} // namespace

class GridFinderTest : public QObject {
    Q_OBJECT

private slots:
    void finds_the_grid_data();
    void finds_the_grid();
    void chosen_grid_against_gutters_data();
    void chosen_grid_against_gutters();
    void crossed_borders_named_data();
    void crossed_borders_named();
};

void GridFinderTest::finds_the_grid_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<bool>("split");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 4; ++seed) {
        for (const auto& [rows, cols] : {std::pair{3, 3}, {4, 4}, {2, 4}, {4, 2}, {1, 3}})
            QTest::addRow("%dx%d, seed %u", rows, cols, seed) << rows << cols << false << seed;
        QTest::addRow("3x3 with a drawing in two parts, seed %u", seed) << 3 << 3 << true << seed;
    }
}

// Uneven cells, drawings off centre, specks in the gutters and a drawing in
// two parts: the rows and columns come out as composed.
void GridFinderTest::finds_the_grid() {
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(bool, split);
    QFETCH(quint32, seed);
    const ComposedSheet sheet = compose_sheet(rows, cols, seed, 120, split);
    QCOMPARE(find_grid(profile_of(sheet.image)), (Grid{rows, cols}));
}

void GridFinderTest::chosen_grid_against_gutters_data() {
    QTest::addColumn<int>("composed");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("fits");
    QTest::newRow("3x3 cut 3x3") << 3 << 3 << true;
    QTest::newRow("3x3 cut 4x4") << 3 << 4 << false;
    QTest::newRow("4x4 cut 4x4") << 4 << 4 << true;
    QTest::newRow("4x4 cut 3x3") << 4 << 3 << false;
    QTest::newRow("4x4 cut 2x2") << 4 << 2 << true; // coarser, but every cut on a gutter
}

void GridFinderTest::chosen_grid_against_gutters() {
    QFETCH(int, composed);
    QFETCH(int, cut);
    QFETCH(bool, fits);
    const ComposedSheet sheet = compose_sheet(composed, composed, 5);
    QCOMPARE(grid_fits_gutters(profile_of(sheet.image), Grid{cut, cut}), fits);
}

void GridFinderTest::crossed_borders_named_data() {
    QTest::addColumn<QPoint>("reach"); // how far cell 5's drawing reaches right and down
    QTest::addColumn<CellPairs>("crossed");
    QTest::newRow("inside its cell") << QPoint(-10, -10) << CellPairs{};
    QTest::newRow("2% over the right border") << QPoint(2, -10) << CellPairs{{5, 6}};
    QTest::newRow("4% over the bottom border") << QPoint(-10, 4) << CellPairs{{5, 8}};
    // Its corner reaches into cell 9 as well, across the borders it shares
    // with cells 6 and 8.
    QTest::newRow("over both") << QPoint(3, 3) << CellPairs{{5, 6}, {5, 8}, {6, 9}, {8, 9}};
}

// On a sheet of even 100-pixel cells, a drawing reaching a few percent over
// its cell's border names the two cells; one inside names none.
void GridFinderTest::crossed_borders_named() {
    QFETCH(QPoint, reach);
    QFETCH(CellPairs, crossed);
    QImage sheet(300, 300, QImage::Format_RGB32);
    sheet.fill(QColor(8, 162, 24));
    QPainter painter(&sheet);
    for (int i = 0; i < 9; ++i)
        painter.fillRect((i % 3) * 100 + 25, (i / 3) * 100 + 25, 50, 50, QColor(200, 40, 40));
    // Cell 5 is (100, 100) to (199, 199).
    painter.fillRect(QRect(QPoint(140, 140), QPoint(199 + reach.x(), 199 + reach.y())),
                     QColor(30, 30, 160));
    painter.end();
    QCOMPARE(crossed_borders(sheet, GREEN, Grid{3, 3}), crossed);
}

QTEST_MAIN(GridFinderTest)
#include "tst_grid_finder.moc"
