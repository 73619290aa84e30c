// Each drawing that crosses a border moved whole into the cell holding most
// of it, held to the true layers of composed sheets; what stays cut at the
// borders; and a sheet too noisy to follow.

#include "processing/base/specks.h"
#include "processing/objects/object_cells.h"
#include "support/composed_sheet.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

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

// A keyed sheet of rows x cols cells of `side` pixels, transparent white,
// with opaque rectangles painted on it.
QImage painted(int rows, int cols, int side, const QList<QRect>& opaque) {
    QImage sheet(cols * side, rows * side, QImage::Format_RGBA8888);
    sheet.fill(QColor(255, 255, 255, 0));
    QPainter painter(&sheet);
    for (const QRect& rect : opaque)
        painter.fillRect(rect, QColor(200, 40, 90));
    painter.end();
    return sheet;
}

QImage painted_row(int cells, int side, const QList<QRect>& opaque) {
    return painted(1, cells, side, opaque);
}

// The rule of ObjectCells written out plainly, pixel by pixel, for small
// sheets: objects by flood fill, ownership by the alpha each holds in each
// cell, and every cell's expected picture.
class ReferenceCells {
public:
    ReferenceCells(const QImage& sheet, int rows, int cols, QSize cell)
        : sheet_(sheet), rows_(rows), cols_(cols), cell_(cell), width_(cols * cell.width()),
          height_(rows * cell.height()), label_(size_t(width_) * height_, -1) {
        label();
        decide();
    }

    QRect reach(int index) const { return reach_[size_t(index)]; }

    QImage cut(int index) const {
        const QRect reach = reach_[size_t(index)];
        const QRect cell = cell_rect(index);
        QImage out(reach.size(), QImage::Format_RGBA8888);
        out.fill(QColor(255, 255, 255, 0));
        for (int y = reach.top(); y <= reach.bottom(); ++y) {
            for (int x = reach.left(); x <= reach.right(); ++x) {
                const bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
                const int object = inside ? label_[size_t(y) * width_ + x] : -1;
                const int owner = object >= 0 ? owner_[size_t(object)] : -1;
                const bool keep =
                    cell.contains(x, y) ? owner < 0 || owner == index : owner == index;
                if (keep)
                    std::memcpy(out.scanLine(y - reach.top()) + size_t(x - reach.left()) * 4,
                                sheet_.constScanLine(y) + size_t(x) * 4, 4);
            }
        }
        return out;
    }

private:
    QRect cell_rect(int index) const {
        return QRect((index % cols_) * cell_.width(), (index / cols_) * cell_.height(),
                     cell_.width(), cell_.height());
    }
    int alpha(int x, int y) const { return sheet_.constScanLine(y)[size_t(x) * 4 + 3]; }

    void label() {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (alpha(x, y) == 0 || label_[size_t(y) * width_ + x] >= 0)
                    continue;
                const int object = int(pixels_.size());
                pixels_.emplace_back();
                pixels_.back().push_back(QPoint(x, y));
                label_[size_t(y) * width_ + x] = object;
                for (size_t next = 0; next < pixels_.back().size(); ++next) {
                    const QPoint p = pixels_.back()[next];
                    for (int ny = p.y() - 1; ny <= p.y() + 1; ++ny) {
                        for (int nx = p.x() - 1; nx <= p.x() + 1; ++nx) {
                            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_ ||
                                alpha(nx, ny) == 0 || label_[size_t(ny) * width_ + nx] >= 0)
                                continue;
                            label_[size_t(ny) * width_ + nx] = object;
                            pixels_.back().push_back(QPoint(nx, ny));
                        }
                    }
                }
            }
        }
    }

    void decide() {
        for (int i = 0; i < rows_ * cols_; ++i)
            reach_.push_back(cell_rect(i));
        owner_.assign(pixels_.size(), -1);
        for (size_t object = 0; object < pixels_.size(); ++object) {
            std::map<int, qint64> in_cell;
            QRect bound;
            for (const QPoint p : pixels_[object]) {
                in_cell[(p.y() / cell_.height()) * cols_ + p.x() / cell_.width()] +=
                    alpha(p.x(), p.y());
                bound |= QRect(p, QSize(1, 1));
            }
            if (in_cell.size() < 2 || int(pixels_[object].size()) <= SPECK_PIXELS)
                continue;
            qint64 total = 0;
            auto most = in_cell.begin();
            for (auto it = in_cell.begin(); it != in_cell.end(); ++it) {
                total += it->second;
                if (it->second > most->second)
                    most = it;
            }
            const QRect cell = cell_rect(most->first);
            const int rx = int(cell_.width() * OBJECT_REACH),
                      ry = int(cell_.height() * OBJECT_REACH);
            if (most->second * 2 <= total || !cell.adjusted(-rx, -ry, rx, ry).contains(bound))
                continue;
            owner_[object] = most->first;
            QRect& reach = reach_[size_t(most->first)];
            const int dx = std::max({cell.left() - reach.left(), cell.left() - bound.left(),
                                     bound.right() - cell.right()});
            const int dy = std::max({cell.top() - reach.top(), cell.top() - bound.top(),
                                     bound.bottom() - cell.bottom()});
            reach = cell.adjusted(-dx, -dy, dx, dy);
        }
    }

    const QImage& sheet_;
    int rows_, cols_;
    QSize cell_;
    int width_, height_;
    std::vector<int> label_;
    std::vector<std::vector<QPoint>> pixels_;
    std::vector<int> owner_;
    std::vector<QRect> reach_;
};

} // namespace

class ObjectCellsTest : public QObject {
    Q_OBJECT

private slots:
    void crossing_drawings_whole_data();
    void crossing_drawings_whole();
    void left_cut_at_borders_data();
    void left_cut_at_borders();
    void reach_limit_data();
    void reach_limit();
    void each_place_named_once();
    void diagonal_pixels_join();
    void noise_is_cut_as_the_grid();
    void matches_a_flood_fill_reference();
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
    const ObjectCells cells(keyed, {rows, cols}, QSize(side, side));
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
    QTest::newRow("two drawings that touch, half in each cell")
        << QList<QRect>{{40, 30, 60, 40}, {100, 30, 60, 40}} << QList<QList<int>>{{1, 2}};
    QTest::newRow("a drawing reaching far into its neighbour")
        << QList<QRect>{{10, 10, 80, 80}, {90, 45, 50, 10}} << QList<QList<int>>{{1, 2}};
    QTest::newRow("a drawing half in each cell, within reach")
        << QList<QRect>{{175, 40, 50, 20}} << QList<QList<int>>{{2, 3}};
}

// What cannot be moved whole stays cut at the borders, as the grid cuts it,
// and is named by its cells.
void ObjectCellsTest::left_cut_at_borders() {
    QFETCH(QList<QRect>, opaque);
    QFETCH(QList<QList<int>>, left_cut);
    const QImage sheet = painted_row(3, 100, opaque);
    const ObjectCells cells(sheet, {1, 3}, QSize(100, 100));
    QCOMPARE(cells.moved(), 0);
    QCOMPARE(cells.left_cut(), left_cut);
    QCOMPARE(cells.left_cut_count(), 1);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cells.reach(i), QRect(i * 100, 0, 100, 100));
        QCOMPARE(cut_of(cells, sheet, i), sheet.copy(cells.reach(i)));
    }
}

void ObjectCellsTest::reach_limit_data() {
    QTest::addColumn<bool>("across");    // cells in a row, else in a column
    QTest::addColumn<bool>("backwards"); // over the left (upper) border, else the right (lower)
    QTest::addColumn<int>("over");
    QTest::addColumn<bool>("moves");
    // Cells of 100 pixels: a quarter is 25.
    for (const bool across : {true, false}) {
        for (const bool backwards : {true, false}) {
            const char* side =
                across ? (backwards ? "left" : "right") : (backwards ? "upper" : "lower");
            QTest::addRow("25 px over the %s border", side) << across << backwards << 25 << true;
            QTest::addRow("26 px over the %s border", side) << across << backwards << 26 << false;
        }
    }
}

// A drawing reaching a quarter of a cell over a border on any side moves,
// its cell widened alike on both sides; a pixel further stays cut.
void ObjectCellsTest::reach_limit() {
    QFETCH(bool, across);
    QFETCH(bool, backwards);
    QFETCH(int, over);
    QFETCH(bool, moves);
    // A body in the middle cell, and a limb 10 px thick over one border.
    QRect body(120, 30, 60, 40);
    QRect limb = backwards ? QRect(QPoint(100 - over, 45), QPoint(119, 54))
                           : QRect(QPoint(180, 45), QPoint(199 + over, 54));
    if (!across) {
        body = body.transposed();
        body.moveTo(body.y(), body.x());
        limb = QRect(limb.y(), limb.x(), limb.height(), limb.width());
    }
    const QImage sheet =
        across ? painted(1, 3, 100, {body, limb}) : painted(3, 1, 100, {body, limb});
    const ObjectCells cells(sheet, {across ? 1 : 3, across ? 3 : 1}, QSize(100, 100));
    const QRect middle = across ? QRect(100, 0, 100, 100) : QRect(0, 100, 100, 100);
    QCOMPARE(cells.moved(), moves ? 1 : 0);
    QCOMPARE(cells.left_cut_count(), moves ? 0 : 1);
    const int widen = moves ? over : 0;
    QCOMPARE(cells.reach(1),
             across ? middle.adjusted(-widen, 0, widen, 0) : middle.adjusted(0, -widen, 0, widen));
    // The neighbour the limb reaches into gets nothing of it once it moves.
    const int neighbour = backwards ? 0 : 2;
    const QImage cut = cut_of(cells, sheet, neighbour);
    QCOMPARE(cut == sheet.copy(cells.reach(neighbour)), !moves);
    if (moves)
        QCOMPARE(cut, painted(1, 1, 100, {}));
}

// Drawings left cut are counted one by one and named by their cells, each
// set of cells once and no more than ten; specks are neither.
void ObjectCellsTest::each_place_named_once() {
    // Thirteen cells of 100 pixels in a row; across each of the first eleven
    // borders a drawing half in each cell, across the first one two of them,
    // and a speck of 4 x 4 pixels across the last border.
    QList<QRect> opaque;
    for (int border = 1; border <= 11; ++border)
        opaque.append(QRect(border * 100 - 20, 40, 40, 10));
    opaque.append(QRect(80, 70, 40, 10));
    opaque.append(QRect(1198, 40, 4, 4));
    const QImage sheet = painted_row(13, 100, opaque);
    const ObjectCells cells(sheet, {1, 13}, QSize(100, 100));
    QCOMPARE(cells.moved(), 0);
    QCOMPARE(cells.left_cut_count(), 12);
    QList<QList<int>> named;
    for (int border = 1; border <= MAX_NAMED_CUTS; ++border)
        named.append({border, border + 1});
    QCOMPARE(cells.left_cut(), named);
    QVERIFY(cells.left_cut_elsewhere());
    // The speck stays cut as the grid cuts it, and widens nothing.
    QCOMPARE(cells.reach(11), QRect(1100, 0, 100, 100));
    QCOMPARE(cut_of(cells, sheet, 11), sheet.copy(1100, 0, 100, 100));
}

// Pixels that touch only at their corners are one drawing: a tail of
// diagonal steps over the border moves with the body it leaves.
void ObjectCellsTest::diagonal_pixels_join() {
    QList<QRect> opaque{{40, 20, 60, 60}};
    for (int step = 0; step < 8; ++step)
        opaque.append(QRect(100 + step, 80 + step, 1, 1));
    const QImage sheet = painted_row(2, 100, opaque);
    const ObjectCells cells(sheet, {1, 2}, QSize(100, 100));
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
    const ObjectCells cells(sheet, {2, 2}, QSize(512, 512));
    QVERIFY(!cells.complete());
    QCOMPARE(cells.moved(), 0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(cut_of(cells, sheet, i), sheet.copy(cells.reach(i)));
}

// Random small sheets, held to ReferenceCells: grids of one to three rows
// and one to four columns, cells of 1 to 40 pixels, a strip left over on the
// right and at the bottom, drawings of every density, and invisible pixels
// of any colour (which a cell keeps as they lie).
void ObjectCellsTest::matches_a_flood_fill_reference() {
    std::mt19937 random(20261216);
    const auto between = [&](int low, int high) {
        return low + int(random() % unsigned(high - low + 1));
    };
    for (int round = 0; round < 400; ++round) {
        const int rows = between(1, 3), cols = between(1, 4);
        const QSize cell(between(1, 40), between(1, 40));
        QImage sheet(cols * cell.width() + between(0, 2), rows * cell.height() + between(0, 2),
                     QImage::Format_RGBA8888);
        const int density = between(0, 70);
        // Blobs rather than single pixels, so that drawings large enough to
        // move come up as well as specks.
        for (int y = 0; y < sheet.height(); ++y) {
            uchar* line = sheet.scanLine(y);
            for (int x = 0; x < sheet.width(); ++x) {
                const bool on = ((x / 3 + y / 3 * 7 + round) % 100) < density && between(0, 9) > 0;
                for (int channel = 0; channel < 3; ++channel)
                    line[x * 4 + channel] = uchar(between(0, 255));
                line[x * 4 + 3] = on ? uchar(between(1, 255)) : 0;
            }
        }
        const ReferenceCells reference(sheet, rows, cols, cell);
        const ObjectCells cells(sheet, {rows, cols}, cell);
        QVERIFY(cells.complete());
        for (int i = 0; i < rows * cols; ++i) {
            QCOMPARE(cells.reach(i), reference.reach(i));
            if (cut_of(cells, sheet, i) != reference.cut(i))
                QFAIL(qPrintable(QStringLiteral("round %1, cell %2 of %3x%4 cells of %5x%6")
                                     .arg(round)
                                     .arg(i + 1)
                                     .arg(rows)
                                     .arg(cols)
                                     .arg(cell.width())
                                     .arg(cell.height())));
        }
    }
}

QTEST_MAIN(ObjectCellsTest)
#include "tst_object_cells.moc"
