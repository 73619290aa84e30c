// The outline round a drawing: a ring of the width asked for, in its colour,
// under the drawing's own edge; and the drawing fitted on every store's
// canvas so that the whole ring stays on it.

#include "processing/image_processor.h"
#include "processing/outline/outline.h"

#include <QtTest>

#include <cmath>

namespace {

// An anti-aliased red disc of radius `r` centred on a transparent canvas.
QImage disc_on(QSize canvas, double r) {
    QImage img(canvas, QImage::Format_RGBA8888);
    img.fill(QColor(255, 255, 255, 0));
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    constexpr int SUB = 4;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            int inside = 0;
            for (int sy = 0; sy < SUB; ++sy) {
                for (int sx = 0; sx < SUB; ++sx)
                    inside += std::hypot(x + (sx + 0.5) / SUB - cx, y + (sy + 0.5) / SUB - cy) <= r;
            }
            if (inside == 0)
                continue;
            uchar* px = img.scanLine(y) + x * 4;
            px[0] = 220, px[1] = 30, px[2] = 30;
            px[3] = uchar((inside * 255 + SUB * SUB / 2) / (SUB * SUB));
        }
    }
    return img;
}

const uchar* pixel(const QImage& img, int x, int y) {
    return img.constScanLine(y) + x * 4;
}

// The alpha of `img` at (x, y), bilinear between pixel centres, 0 to 1.
double alpha_at(const QImage& img, double x, double y) {
    const int x0 = int(std::floor(x - 0.5)), y0 = int(std::floor(y - 0.5));
    const double fx = x - 0.5 - x0, fy = y - 0.5 - y0;
    const auto a = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= img.width() || py >= img.height())
            return 0.0;
        return pixel(img, px, py)[3] / 255.0;
    };
    return (a(x0, y0) * (1 - fx) + a(x0 + 1, y0) * fx) * (1 - fy) +
           (a(x0, y0 + 1) * (1 - fx) + a(x0 + 1, y0 + 1) * fx) * fy;
}

// How far from the centre, along the ray at `angle`, the picture stays at
// least half opaque: the outer radius of the disc, or of its ring, to a
// fraction of a pixel.
double opaque_reach(const QImage& img, double angle) {
    const double cx = img.width() / 2.0, cy = img.height() / 2.0;
    double reach = 0;
    for (double t = 0; t < img.width() / 2.0; t += 0.05) {
        if (alpha_at(img, cx + t * std::cos(angle), cy + t * std::sin(angle)) >= 0.5)
            reach = t;
    }
    return reach;
}

} // namespace

class OutlineTest : public QObject {
    Q_OBJECT

private slots:
    void ring_round_a_disc_data();
    void ring_round_a_disc();
    void no_width_changes_nothing();
    void ring_stays_on_every_store_canvas_data();
    void ring_stays_on_every_store_canvas();
};

void OutlineTest::ring_round_a_disc_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("radius");
    QTest::newRow("8 px round a disc of 100") << 8 << 100.0;
    QTest::newRow("8 px round a disc of 40.5") << 8 << 40.5;
    QTest::newRow("3 px round a disc of 60.3") << 3 << 60.3;
    QTest::newRow("16 px round a disc of 150") << 16 << 150.0;
}

void OutlineTest::ring_round_a_disc() {
    QFETCH(int, width);
    QFETCH(double, radius);
    const QImage drawing = disc_on(QSize(400, 400), radius);
    QImage outlined = drawing;
    add_outline(outlined, {width, {255, 255, 255}});
    for (int step = 0; step < 16; ++step) {
        const double angle = step * M_PI / 8 + 0.1;
        const double ring = opaque_reach(outlined, angle) - opaque_reach(drawing, angle);
        QVERIFY2(std::abs(ring - width) <= 1.0,
                 qPrintable(QStringLiteral("%1 px at angle %2").arg(ring).arg(angle)));
    }
    // The ring is the colour asked for, opaque, in its middle; the drawing
    // is untouched inside.
    const int mid = int(200 + radius + width / 2.0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pixel(outlined, mid, 200)), 4),
             QByteArray("\xff\xff\xff\xff", 4));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pixel(outlined, 200, 200)), 4),
             QByteArray(reinterpret_cast<const char*>(pixel(drawing, 200, 200)), 4));
    // Far beyond the ring nothing is drawn.
    QCOMPARE(int(pixel(outlined, 200, int(200 + radius + width + 3))[3]), 0);
}

void OutlineTest::no_width_changes_nothing() {
    const QImage drawing = disc_on(QSize(100, 100), 30);
    QImage outlined = drawing;
    add_outline(outlined, {0, {255, 255, 255}});
    QCOMPARE(outlined, drawing);
}

void OutlineTest::ring_stays_on_every_store_canvas_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<int>("fit");
    for (const StoreProfile& store : store_profiles()) {
        for (const FitMode fit : {FitMode::Cell, FitMode::Content}) {
            QTest::addRow("%s, %s", qPrintable(store.name),
                          fit == FitMode::Cell ? "cell" : "content")
                << store.name << int(fit);
        }
    }
}

void OutlineTest::ring_stays_on_every_store_canvas() {
    QFETCH(QString, store);
    QFETCH(int, fit);
    constexpr int WIDTH = 8;
    const StoreProfile& profile = *find_store(store);
    // A drawing that fills its cell edge to edge: with no room left for the
    // ring, the fit must make it.
    QImage cell(600, 600, QImage::Format_RGBA8888);
    cell.fill(QColor(40, 90, 200, 255));
    const LineStampProcessor processor;
    const QImage placed =
        processor.place_for_store(cell, profile, FitMode(fit), {WIDTH, {255, 255, 255}});
    // The whole ring (WIDTH px, within 1) lies between the drawing and the
    // canvas's edge on the side the drawing fills, plus the store's margin.
    const int margin = profile.fills ? profile.margin : FitMode(fit) == FitMode::Content ? 10 : 0;
    // Along the middle row and column, from each edge: the margin clear,
    // then the ring, then the drawing's blue.
    const int mx = placed.width() / 2, my = placed.height() / 2;
    const QList<QPoint> edges{
        {mx, 0}, {mx, placed.height() - 1}, {0, my}, {placed.width() - 1, my}};
    const QList<QPoint> steps{{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    bool some_side_full = false;
    for (int side = 0; side < 4; ++side) {
        QPoint at = edges[side];
        int clear = 0, ring = 0;
        for (; placed.rect().contains(at) && pixel(placed, at.x(), at.y())[3] < 128;
             at += steps[side])
            ++clear;
        for (; placed.rect().contains(at) && pixel(placed, at.x(), at.y())[2] > 230 &&
               pixel(placed, at.x(), at.y())[0] > 230;
             at += steps[side])
            ++ring;
        QVERIFY2(placed.rect().contains(at), "no drawing along the middle");
        QVERIFY2(std::abs(ring - WIDTH) <= 1,
                 qPrintable(QStringLiteral("side %1: a ring of %2 px").arg(side).arg(ring)));
        QVERIFY2(clear >= margin,
                 qPrintable(QStringLiteral("side %1: %2 px clear").arg(side).arg(clear)));
        some_side_full = some_side_full || clear <= margin + 1;
    }
    // The drawing was fitted to the room left, not shrunk further.
    QVERIFY(some_side_full);
    if (profile.size_rule == SizeRule::OneSideExact)
        QCOMPARE(std::max(placed.width(), placed.height()), profile.canvas.width());
    else
        QCOMPARE(placed.size(), profile.canvas);
}

QTEST_APPLESS_MAIN(OutlineTest)
#include "tst_outline.moc"
