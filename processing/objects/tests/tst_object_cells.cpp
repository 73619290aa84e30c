// Each drawing that crosses a border moved whole into the cell holding most
// of it, held to the true layers of composed sheets; what stays cut at the
// borders; and a sheet too noisy to follow.

#include "composed_sheet.h"
#include "object_cells.h"

#include <QPainter>
#include <QTest>

namespace {

// The keyed sheet a perfect key would give: the drawings on transparency.
QImage keyed_from_layers(const QList<QImage>& layers, QSize size) {
    QImage keyed(size, QImage::Format_ARGB32);
    keyed.fill(Qt::transparent);
    QPainter painter(&keyed);
    for (const QImage& layer : layers)
        painter.drawImage(0, 0, layer);
    painter.end();
    return keyed.convertToFormat(QImage::Format_RGBA8888);
}

int alpha_at(const QImage& rgba, int x, int y) {
    return rgba.constScanLine(y)[size_t(x) * 4 + 3];
}

// Alpha of `image` (RGBA8888 or ARGB32) at sheet point p, for a cut whose
// top left lies at `origin` on the sheet; 0 outside it.
int cut_alpha(const QImage& cut, QPoint origin, QPoint p) {
    const QPoint in = p - origin;
    if (!cut.rect().contains(in))
        return 0;
    return alpha_at(cut, in.x(), in.y());
}

QImage cut_of(const ObjectCells& cells, const QImage& keyed, int index) {
    QImage out;
    cells.cut_into(keyed, index, out);
    return out;
}

// A keyed sheet of `cells` cells of `side` pixels in a row, transparent
// white, with opaque rectangles painted on it.
QImage painted_row(int cells, int side, const QList<QRect>& opaque) {
    QImage sheet(cells * side, side, QImage::Format_RGBA8888);
    sheet.fill(QColor(255, 255, 255, 0));
    QPainter painter(&sheet);
    for (const QRect& rect : opaque)
        painter.fillRect(rect, QColor(200, 40, 90));
    painter.end();
    return sheet;
}

} // namespace

class ObjectCellsTest : public QObject {
    Q_OBJECT

private slots:
    void crossing_drawings_whole_data();
    void crossing_drawings_whole();
    void left_cut_at_borders_data();
    void left_cut_at_borders();
    void diagonal_pixels_join();
    void noise_is_cut_as_the_grid();
};

void ObjectCellsTest::crossing_drawings_whole_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 3; ++seed) {
        QTest::addRow("3x3, seed %u", seed) << 3 << 3 << seed;
        QTest::addRow("2x4, seed %u", seed) << 2 << 4 << seed;
    }
}

// Every cell's drawing comes out whole, pixel for pixel as its true layer,
// and no pixel of another cell's drawing comes with it; the cell widened
// evenly, so that its middle stays where it was.
void ObjectCellsTest::crossing_drawings_whole() {
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(quint32, seed);
    const int side = 200;
    const CrossingSheet sheet = compose_crossing_sheet(rows, cols, seed, side);
    QVERIFY(!sheet.crossing.isEmpty());
    const QImage keyed = keyed_from_layers(sheet.layers, sheet.image.size());
    const ObjectCells cells(keyed, rows, cols, QSize(side, side));
    QVERIFY(cells.complete());
    QCOMPARE(cells.moved(), sheet.crossing.size());
    QVERIFY(cells.left_cut().isEmpty());

    QList<QImage> layers;
    for (const QImage& layer : sheet.layers)
        layers.append(layer.convertToFormat(QImage::Format_RGBA8888));
    for (int i = 0; i < rows * cols; ++i) {
        const QRect cell((i % cols) * side, (i / cols) * side, side, side);
        const QRect reach = cells.reach(i);
        QCOMPARE(reach.center(), cell.center());
        QCOMPARE(reach == cell, !sheet.crossing.contains(i));
        const QImage cut = cut_of(cells, keyed, i);
        QCOMPARE(cut.size(), reach.size());
        int outside_cell = 0;
        for (int j = 0; j < layers.size(); ++j) {
            const QImage& layer = layers[j];
            for (int y = 0; y < layer.height(); ++y) {
                for (int x = 0; x < layer.width(); ++x) {
                    const int truth = alpha_at(layer, x, y);
                    if (truth == 0)
                        continue;
                    const int got = cut_alpha(cut, reach.topLeft(), QPoint(x, y));
                    if (j == i) {
                        outside_cell += !cell.contains(x, y);
                        if (got != truth)
                            QFAIL(qPrintable(QStringLiteral("cell %1 lost (%2, %3) of its drawing")
                                                 .arg(i + 1)
                                                 .arg(x)
                                                 .arg(y)));
                    } else {
                        if (got != 0)
                            QFAIL(qPrintable(
                                QStringLiteral("cell %1 holds (%2, %3) of cell %4's drawing")
                                    .arg(i + 1)
                                    .arg(x)
                                    .arg(y)
                                    .arg(j + 1)));
                    }
                }
            }
        }
        // The fixture's limbs do cross: a grid cut would have lost them.
        QCOMPARE(outside_cell > 0, sheet.crossing.contains(i));
    }
}

void ObjectCellsTest::left_cut_at_borders_data() {
    QTest::addColumn<QList<QRect>>("opaque");
    QTest::addColumn<QList<QList<int>>>("left_cut");
    // Cells of 100 x 100 pixels, three in a row.
    QTest::newRow("background left opaque")
        << QList<QRect>{{0, 0, 300, 100}} << QList<QList<int>>{{1, 2, 3}};
    QTest::newRow("two drawings that touch across a border")
        << QList<QRect>{{30, 30, 70, 40}, {100, 30, 60, 40}} << QList<QList<int>>{{1, 2}};
    QTest::newRow("a drawing reaching far into its neighbour")
        << QList<QRect>{{10, 10, 80, 80}, {90, 45, 50, 10}} << QList<QList<int>>{{1, 2}};
    QTest::newRow("a drawing half in each cell")
        << QList<QRect>{{170, 40, 60, 20}} << QList<QList<int>>{{2, 3}};
}

// What cannot be moved whole stays cut at the borders, as the grid cuts it,
// and is named by its cells.
void ObjectCellsTest::left_cut_at_borders() {
    QFETCH(QList<QRect>, opaque);
    QFETCH(QList<QList<int>>, left_cut);
    const QImage sheet = painted_row(3, 100, opaque);
    const ObjectCells cells(sheet, 1, 3, QSize(100, 100));
    QCOMPARE(cells.moved(), 0);
    QCOMPARE(cells.left_cut(), left_cut);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cells.reach(i), QRect(i * 100, 0, 100, 100));
        QCOMPARE(cut_of(cells, sheet, i), sheet.copy(cells.reach(i)));
    }
}

// Pixels that touch only at their corners are one drawing: a tail of
// diagonal steps over the border moves with the body it leaves.
void ObjectCellsTest::diagonal_pixels_join() {
    QList<QRect> opaque{{40, 20, 60, 60}};
    for (int step = 0; step < 8; ++step)
        opaque.append(QRect(100 + step, 80 + step, 1, 1));
    const QImage sheet = painted_row(2, 100, opaque);
    const ObjectCells cells(sheet, 1, 2, QSize(100, 100));
    QCOMPARE(cells.moved(), 1);
    QCOMPARE(cells.reach(0), QRect(-8, 0, 116, 100));
    const QImage first = cut_of(cells, sheet, 0);
    QCOMPARE(alpha_at(first, 107 + 8, 87), 255);
    QCOMPARE(cut_of(cells, sheet, 1), painted_row(1, 100, {}));
}

// A sheet of noise has too many separate parts to follow: nothing moves,
// and each cell is cut as it lies.
void ObjectCellsTest::noise_is_cut_as_the_grid() {
    QImage sheet(1024, 1024, QImage::Format_RGBA8888);
    sheet.fill(Qt::transparent);
    for (int y = 0; y < sheet.height(); ++y) {
        uchar* line = sheet.scanLine(y);
        for (int x = (y % 2); x < sheet.width(); x += 2)
            line[size_t(x) * 4 + 3] = 255;
    }
    const ObjectCells cells(sheet, 2, 2, QSize(512, 512));
    QVERIFY(!cells.complete());
    QCOMPARE(cells.moved(), 0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(cut_of(cells, sheet, i), sheet.copy(cells.reach(i)));
}

QTEST_MAIN(ObjectCellsTest)
#include "tst_object_cells.moc"
