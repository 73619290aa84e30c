// The eyedropper's arithmetic on a lone ClickableLabel: which pixmap pixel a
// press at a given point yields, for every mouse button, on pictures whose
// aspect differs from the label's, with whole and half-pixel margins.

#include "clickable_label.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

namespace {

const QPoint NO_PICK(-1, -1);

// Each pixel's red and green say where it is, so a picked colour names the
// pixel it came from.
QPixmap coordinate_pixmap(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(x, y, 77));
    }
    return QPixmap::fromImage(image);
}

} // namespace

class TestClickableLabel : public QObject {
    Q_OBJECT

private slots:
    void press_picks_pixel_data();
    void press_picks_pixel();
};

void TestClickableLabel::press_picks_pixel_data() {
    QTest::addColumn<QSize>("label_size");
    QTest::addColumn<QSize>("pixmap_size"); // empty: the label holds no pixmap
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("pixel");

    // 200x100 with a 50x20 picture: scale 4, drawn at x 0-200, y 10-90.
    const QSize wide_label(200, 100);
    const QSize wide(50, 20);
    QTest::newRow("inside") << wide_label << wide << QPointF(6, 15) << Qt::LeftButton
                            << QPoint(1, 1);
    QTest::newRow("near edges") << wide_label << wide << QPointF(0, 10) << Qt::LeftButton
                                << QPoint(0, 0);
    QTest::newRow("last pixel") << wide_label << wide << QPointF(199, 89) << Qt::LeftButton
                                << QPoint(49, 19);
    QTest::newRow("far edges") << wide_label << wide << QPointF(200, 90) << Qt::LeftButton
                               << QPoint(49, 19);
    QTest::newRow("far edge in x")
        << wide_label << wide << QPointF(200, 50) << Qt::LeftButton << QPoint(49, 10);
    QTest::newRow("band above") << wide_label << wide << QPointF(100, 9) << Qt::LeftButton
                                << NO_PICK;
    QTest::newRow("band below") << wide_label << wide << QPointF(100, 91) << Qt::LeftButton
                                << NO_PICK;
    QTest::newRow("past far edge")
        << wide_label << wide << QPointF(201, 50) << Qt::LeftButton << NO_PICK;
    QTest::newRow("right button") << wide_label << wide << QPointF(6, 15) << Qt::RightButton
                                  << QPoint(1, 1);
    QTest::newRow("middle button")
        << wide_label << wide << QPointF(6, 15) << Qt::MiddleButton << QPoint(1, 1);

    // 101x100 with a 10x20 picture: scale 5, drawn at x 25.5-75.5, y 0-100.
    const QSize tall_label(101, 100);
    const QSize tall(10, 20);
    QTest::newRow("band left") << tall_label << tall << QPointF(25, 50) << Qt::LeftButton
                               << NO_PICK;
    QTest::newRow("first column") << tall_label << tall << QPointF(26, 0) << Qt::LeftButton
                                  << QPoint(0, 0);
    QTest::newRow("rounded into the picture")
        << tall_label << tall << QPointF(25.6, 50) << Qt::LeftButton << QPoint(0, 10);
    QTest::newRow("last column") << tall_label << tall << QPointF(75, 100) << Qt::MiddleButton
                                 << QPoint(9, 19);
    QTest::newRow("band right") << tall_label << tall << QPointF(76, 50) << Qt::RightButton
                                << NO_PICK;

    QTest::newRow("no pixmap") << wide_label << QSize() << QPointF(100, 50) << Qt::LeftButton
                               << NO_PICK;
}

void TestClickableLabel::press_picks_pixel() {
    QFETCH(QSize, label_size);
    QFETCH(QSize, pixmap_size);
    QFETCH(QPointF, press);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, pixel);

    ClickableLabel label;
    label.setAlignment(Qt::AlignCenter);
    label.setFixedSize(label_size);
    if (pixmap_size.isEmpty())
        label.setText(QStringLiteral("placeholder"));
    else
        label.setPixmap(coordinate_pixmap(pixmap_size));
    QSignalSpy picked(&label, &ClickableLabel::color_picked);

    QMouseEvent event(QEvent::MouseButtonPress, press, label.mapToGlobal(press), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &event);

    // The base handler, which would ignore the press, is never reached.
    QVERIFY(event.isAccepted());
    if (pixel == NO_PICK) {
        QCOMPARE(picked.count(), 0);
        return;
    }
    QCOMPARE(picked.count(), 1);
    const auto colour = picked.first().first().value<QColor>();
    QCOMPARE(QPoint(colour.red(), colour.green()), pixel);
}

QTEST_MAIN(TestClickableLabel)
#include "tst_clickable_label.moc"
