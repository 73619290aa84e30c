// The store's rules as the package check applies them: to one image file
// (size in bytes, format, pixels, colour type, transparent corners, what the
// keying left, margin), to a package folder and to an upload ZIP (names, set
// size, ZIP size).

#include "processing/base/stamp_error.h"
#include "processing/image_processor.h"
#include "processing/store/package_check.h"
#include "processing/store/upload_zip.h"
#include "support/package_images.h"
#include "support/test_images.h"

#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <tuple>

namespace {

// Grey and alpha, colour type 4: transparent with an opaque drawing in the middle.
QByteArray grey_alpha_png(QSize size, int margin) {
    QList<QByteArray> rows;
    for (int y = 0; y < size.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < size.width(); ++x) {
            const bool ink = in_drawing(size, margin, x, y);
            row.append(char(90)).append(ink ? char(255) : char(0));
        }
        rows.append(row);
    }
    return make_png(size.width(), size.height(), 8, 4, rows);
}

QImage palette_drawing(QSize size, int margin) {
    QImage img(size, QImage::Format_Indexed8);
    img.setColorTable({qRgba(0, 0, 0, 0), INK.rgba()});
    img.fill(0);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (in_drawing(size, margin, x, y))
                img.setPixel(x, y, 1);
        }
    }
    return img;
}

QStringList texts(const QList<Finding>& findings, const QString& prefix = {}) {
    QStringList out;
    for (const Finding& finding : findings) {
        out.append(prefix +
                   (finding.severity == Severity::Failure ? QStringLiteral("FAIL ")
                                                          : QStringLiteral("WARN ")) +
                   finding.text);
    }
    return out;
}

// Every finding of a check as "name: FAIL text", the whole package's named
// "whole", in the order of the files.
QStringList all_texts(const PackageCheck& check) {
    QStringList out;
    for (const CheckedFile& file : check.files)
        out += texts(file.findings, file.name + QStringLiteral(": "));
    return out + texts(check.whole.findings, QStringLiteral("whole: "));
}

QStringList file_names(const PackageCheck& check) {
    QStringList names;
    for (const CheckedFile& file : check.files)
        names.append(file.name);
    return names;
}

const QString CORNERS_370 = QStringLiteral(
    "FAIL not transparent at the corners (0, 0), (369, 0), (0, 319), (369, 319) (the background "
    "must be)");
const QString TOUCHES =
    QStringLiteral("WARN the drawing touches the edge (a margin of about 10 px is advised)");

QString background_maybe_left(const QString& colour, int percent) {
    return QStringLiteral("WARN the background may not have been removed: opaque (%1) runs along "
                          "the drawing's edges (%2% of its outline), with square corners; fine if "
                          "the drawing is a flat shape of that colour")
        .arg(colour)
        .arg(percent);
}

QString background_left(const QString& colour, int percent) {
    return QStringLiteral("FAIL the background was not removed: opaque (%1) runs along the "
                          "drawing's edges (%2% of its outline)")
        .arg(colour)
        .arg(percent);
}

// The findings' texts must match `patterns`, one each, in order; the result
// says where they do not, and is empty when they do.
QString mismatch(const QStringList& actual, const QStringList& patterns) {
    if (actual.size() != patterns.size()) {
        return QStringLiteral("%1 findings, expected %2: %3")
            .arg(actual.size())
            .arg(patterns.size())
            .arg(actual.join(QStringLiteral(" | ")));
    }
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(patterns[i]));
        if (!pattern.match(actual[i]).hasMatch())
            return QStringLiteral("\"%1\" does not match \"%2\"").arg(actual[i], patterns[i]);
    }
    return {};
}

QString exactly(const QString& text) {
    return QRegularExpression::escape(text);
}

// The failure for a background left in of `colour` ("r, g, b"), with any share.
QString background_left_pattern(const QString& colour) {
    return exactly(QStringLiteral("FAIL the background was not removed: opaque (%1) runs along "
                                  "the drawing's edges (")
                       .arg(colour)) +
           QStringLiteral("\\d+") + exactly(QStringLiteral("% of its outline)"));
}

QString inside_pattern() {
    return exactly(QStringLiteral("WARN the inside of the drawing is transparent (a hole ")) +
           QStringLiteral("\\d+\\.\\d") +
           exactly(QStringLiteral(" times the area of the drawing round it); its fill may have "
                                  "been taken for the key colour"));
}

QString fringe_pattern(const QString& hue) {
    return exactly(QStringLiteral("WARN a %1 fringe along the drawing's edge (").arg(hue)) +
           QStringLiteral("\\d+") +
           exactly(QStringLiteral("% of its edge pixels); the key colour was not fully removed "
                                  "(try --clean-edges)"));
}

const QSize STICKER(370, 320);
// Where a cell smaller than the canvas lands on it.
const QRect CELL(35, 30, 300, 260);
const QColor PURE_GREEN(0, 255, 0);
const QColor GENERATED_GREEN(8, 162, 24);
const QColor YELLOW(250, 220, 60);
const QColor OUTLINE_RED(220, 30, 30);

// A sticker whose cell kept its background: an opaque rectangle of
// `background` in the middle of the transparent canvas, a drawing on it.
QImage cell_left_in(QColor background, QRect cell = CELL) {
    QImage img(STICKER, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.fillRect(cell, background);
    painter.drawImage(cell.topLeft(), drawing(cell.size(), 40));
    return img;
}

// The same keyed everywhere but along the cell's left and top edges, where
// a band of the background 20 pixels wide stays.
QImage cell_partly_keyed(QColor background) {
    const QImage whole = cell_left_in(background);
    QImage part = keyed(whole, background.red(), background.green(), background.blue());
    QPainter painter(&part);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect band : {QRect(CELL.topLeft(), QSize(20, CELL.height())),
                             QRect(CELL.topLeft(), QSize(CELL.width(), 20))})
        painter.drawImage(band, whole, band);
    return part;
}

// `picture` as a sheet showed it on `key`, keyed with the default tolerance:
// where its anti-aliased rim mixed drawing and key, the mix stays.
QImage keyed_from(const QImage& picture, QColor key) {
    return keyed(over_background(picture, key), key.red(), key.green(), key.blue());
}

// `picture` cleanly keyed but for the part of it right of `x`, which is keyed
// off `key` as keyed_from() does it.
QImage keyed_from_right_of(const QImage& picture, QColor key, int x) {
    QImage mixed = picture.convertToFormat(QImage::Format_RGBA8888);
    const QRect right(x, 0, picture.width() - x, picture.height());
    QPainter painter(&mixed);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(right, keyed_from(picture, key), right);
    return mixed;
}

// A canvas 5/4 the size of a sticker, for a cell the CLI makes smaller.
const QSize LARGER(STICKER * 5 / 4);

// `picture` on a canvas of LARGER size, made a sticker as the CLI
// fits a larger cell: resampling softens the edge and leaves alpha just
// below 255 here and there inside the drawing.
QImage made_smaller(const QImage& picture) {
    return LineStampProcessor().fit_to_size(picture, STICKER.width(), STICKER.height());
}

// A ring round `centre`: a disc of `outer` radius with a hole of `inner`
// radius showing what lies behind it.
QPainterPath ring_path(QPointF centre, qreal outer, qreal inner) {
    QPainterPath path;
    path.addEllipse(centre, outer, outer);
    path.addEllipse(centre, inner, inner);
    return path;
}

// A face: `skin` in a dark outline, with two eyes and a mouth drawn on it.
QImage face_on(QColor skin) {
    QImage img = painted(STICKER, ellipse_path(QRectF(CELL)), skin, QColor(40, 30, 30), 3);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 30, 30));
    painter.drawEllipse(QPointF(135, 130), 16, 20);
    painter.drawEllipse(QPointF(235, 130), 16, 20);
    painter.drawRoundedRect(QRectF(140, 200, 90, 18), 9, 9);
    return img;
}

QImage as_main(const QImage& sticker) {
    return LineStampProcessor().fit_to_size(sticker, 240, 240);
}

QImage as_tab(const QImage& sticker) {
    return LineStampProcessor().fit_to_size(sticker, 96, 74);
}

} // namespace

class PackageRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void image_file_data();
    void image_file();
    void background_left_in_data();
    void background_left_in();
    void key_colour_fringe_data();
    void key_colour_fringe();
    void transparent_inside_data();
    void transparent_inside();
    void folder_data();
    void folder();
    void folder_with_special_files();
    void zip_data();
    void zip();
    void zip_size_limit();
    void damaged_zip_entry();
    void zip_entry_of_the_wrong_size_data();
    void zip_entry_of_the_wrong_size();
    void not_a_zip();

private:
    // Writes `names` into a ZIP (each with a good file of its kind) at `zip_path`.
    void write_zip(const QStringList& names, const QString& zip_path);

    QTemporaryDir tmp;
    QString sticker_file;
    QString main_file;
    QString tab_file;
};

void PackageRulesTest::initTestCase() {
    QVERIFY(tmp.isValid());
    sticker_file = tmp.filePath(QStringLiteral("sticker.png"));
    main_file = tmp.filePath(QStringLiteral("main_image.png"));
    tab_file = tmp.filePath(QStringLiteral("tab_image.png"));
    QVERIFY(write_file(sticker_file, png(drawing({370, 320}, 40))));
    QVERIFY(write_file(main_file, png(drawing({240, 240}, 20))));
    QVERIFY(write_file(tab_file, png(drawing({96, 74}, 5))));
}

void PackageRulesTest::image_file_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("file_size"); // -1: the size of `bytes`
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("expected");

    const int sticker = int(ImageRole::Sticker);
    const int main = int(ImageRole::Main);
    const int tab = int(ImageRole::Tab);
    const QByteArray good = png(drawing({370, 320}, 40));
    const QStringList none;

    QTest::newRow("good sticker") << good << qint64(-1) << sticker << none;
    QTest::newRow("smaller even sticker")
        << png(drawing({200, 100}, 10)) << qint64(-1) << sticker << none;
    QTest::newRow("sticker too wide")
        << png(drawing({372, 320}, 40)) << qint64(-1) << sticker
        << QStringList{"FAIL 372 x 320 pixels, larger than 370 x 320"};
    QTest::newRow("sticker too tall")
        << png(drawing({370, 322}, 40)) << qint64(-1) << sticker
        << QStringList{"FAIL 370 x 322 pixels, larger than 370 x 320"};
    QTest::newRow("odd width") << png(drawing({369, 320}, 40)) << qint64(-1) << sticker
                               << QStringList{
                                      "FAIL 369 x 320 pixels, width and height must be even"};
    QTest::newRow("odd height") << png(drawing({200, 101}, 20)) << qint64(-1) << sticker
                                << QStringList{
                                       "FAIL 200 x 101 pixels, width and height must be even"};
    QTest::newRow("good main") << png(drawing({240, 240}, 20)) << qint64(-1) << main << none;
    QTest::newRow("main too small") << png(drawing({240, 238}, 20)) << qint64(-1) << main
                                    << QStringList{"FAIL 240 x 238 pixels, must be 240 x 240"};
    QTest::newRow("good tab") << png(drawing({96, 74}, 5)) << qint64(-1) << tab << none;
    QTest::newRow("tab turned") << png(drawing({74, 96}, 5)) << qint64(-1) << tab
                                << QStringList{"FAIL 74 x 96 pixels, must be 96 x 74"};
    // The margin is a sticker rule only.
    QTest::newRow("main drawn to the edge")
        << png(block({240, 240}, 0)) << qint64(-1) << main
        << QStringList{"FAIL not transparent at the corners (0, 0), (239, 0), (0, 239), (239, "
                       "239) (the background must be)",
                       background_left("200, 40, 40", 100)};
    QTest::newRow("one opaque corner")
        << png(with_pixel(drawing({370, 320}, 40), {369, 319}, INK)) << qint64(-1) << sticker
        << QStringList{"FAIL not transparent at the corner (369, 319) (the background must be)",
                       TOUCHES};
    QTest::newRow("nearly clear corner")
        << png(with_pixel(drawing({370, 320}, 40), {0, 0}, QColor(0, 0, 0, 1))) << qint64(-1)
        << sticker
        << QStringList{"FAIL not transparent at the corner (0, 0) (the background must be)",
                       TOUCHES};
    // Without alpha the transparent pixels turn black and opaque.
    QTest::newRow("no alpha") << png(drawing({370, 320}, 40).convertToFormat(QImage::Format_RGB32))
                              << qint64(-1) << sticker
                              << QStringList{CORNERS_370, background_left("0, 0, 0", 100), TOUCHES};
    QTest::newRow("margin 10") << png(drawing({370, 320}, 10)) << qint64(-1) << sticker << none;
    QTest::newRow("margin 9")
        << png(drawing({370, 320}, 9)) << qint64(-1) << sticker
        << QStringList{"WARN the drawing is 9 px from the edge (a margin of about 10 px is "
                       "advised)"};
    QTest::newRow("drawing at one edge")
        << png(with_pixel(drawing({370, 320}, 40), {369, 100}, INK)) << qint64(-1) << sticker
        << QStringList{TOUCHES};
    QTest::newRow("empty sticker")
        << png(drawing({370, 320}, 160)) << qint64(-1) << sticker
        << QStringList{"WARN nothing visible, every pixel is transparent"};
    QTest::newRow("greyscale")
        << png(drawing({370, 320}, 40).convertToFormat(QImage::Format_Grayscale8)) << qint64(-1)
        << sticker
        << QStringList{"FAIL greyscale, must be RGB colour", CORNERS_370,
                       background_left("0, 0, 0", 100), TOUCHES};
    QTest::newRow("greyscale with alpha") << grey_alpha_png({370, 320}, 40) << qint64(-1) << sticker
                                          << QStringList{"FAIL greyscale, must be RGB colour"};
    QTest::newRow("palette") << png(palette_drawing({370, 320}, 40)) << qint64(-1) << sticker
                             << QStringList{"WARN palette colour, RGBA is the safe choice"};
    QTest::newRow("exactly 1 MB") << padded_png(good, 1000000) << qint64(-1) << sticker << none;
    QTest::newRow("one byte over 1 MB")
        << padded_png(good, 1000001) << qint64(-1) << sticker
        << QStringList{"FAIL 1000001 bytes, more than 1000000 (1 MB)"};
    QTest::newRow("too large to read")
        << QByteArray() << qint64(70000000) << sticker
        << QStringList{"FAIL 70000000 bytes, more than 1000000 (1 MB)"};
    QTest::newRow("BMP") << encode_with_qt(drawing({370, 320}, 40), "bmp") << qint64(-1) << sticker
                         << QStringList{"FAIL not a PNG file"};
    QTest::newRow("empty file") << QByteArray() << qint64(-1) << sticker
                                << QStringList{"FAIL not a PNG file"};
    QTest::newRow("signature alone")
        << (PNG_SIGNATURE + QByteArray(40, 'x')) << qint64(-1) << sticker
        << QStringList{"FAIL a damaged PNG file (no valid header)"};
    QTest::newRow("cut short") << good.left(good.size() / 2) << qint64(-1) << sticker
                               << QStringList{"FAIL a damaged PNG file (it cannot be decoded)"};
}

void PackageRulesTest::image_file() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, file_size);
    QFETCH(int, role);
    QFETCH(QStringList, expected);
    const qint64 size = file_size < 0 ? bytes.size() : file_size;
    QCOMPARE(texts(check_image_file(bytes, size, ImageRole(role))), expected);
}

// The cases of the two rules on what keying left share this table's columns:
// an image, its role and the patterns its findings must match in order.
static void add_keying_columns() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("expected");
}

void PackageRulesTest::background_left_in_data() {
    add_keying_columns();
    const int sticker = int(ImageRole::Sticker);
    const QString pure = QStringLiteral("0, 255, 0");
    const QString generated = QStringLiteral("8, 162, 24");
    const QPainterPath cell_ellipse = ellipse_path(QRectF(CELL));

    // A cell's background stays as an opaque rectangle round the drawing: a
    // key's colour says it is the background.
    for (const auto& [name, colour, text] :
         {std::tuple{"pure green", PURE_GREEN, pure},
          std::tuple{"generated green", GENERATED_GREEN, generated},
          std::tuple{"magenta", QColor(255, 0, 255), QStringLiteral("255, 0, 255")}}) {
        QTest::addRow("%s left in", name)
            << cell_left_in(colour) << sticker << QStringList{exactly(background_left(text, 100))};
    }
    // Another colour may be a flat card the drawing was made on, unless the
    // rectangle is the whole cell fitted to the canvas.
    const QString white = QStringLiteral("255, 255, 255");
    QTest::newRow("white left in") << cell_left_in(Qt::white) << sticker
                                   << QStringList{exactly(background_maybe_left(white, 100))};
    QTest::newRow("white left in, the cell fitted to the canvas")
        << cell_left_in(Qt::white, QRect(25, 0, 320, 320)) << sticker
        << QStringList{exactly(background_left(white, 100)), exactly(TOUCHES)};
    // Flat, square-cornered drawings in one colour: signs, cards, labels.
    for (const auto& [name, colour, text] :
         {std::tuple{"red card", QColor(200, 40, 40), QStringLiteral("200, 40, 40")},
          std::tuple{"grey label", QColor(150, 150, 160), QStringLiteral("150, 150, 160")}}) {
        QPainterPath card;
        card.addRect(QRectF(95, 70, 180, 140));
        QTest::addRow("%s", name) << painted(STICKER, card, colour) << sticker
                                  << QStringList{exactly(background_maybe_left(text, 100))};
    }
    // Noise of -6..6 in each channel is still one colour; the one named is
    // its middle.
    QTest::newRow("noisy generated green left in")
        << with_noise(cell_left_in(GENERATED_GREEN), 6) << sticker
        << QStringList{exactly(background_left(generated, 100))};
    QTest::newRow("green left along two sides")
        << cell_partly_keyed(PURE_GREEN) << sticker << QStringList{background_left_pattern(pure)};
    QTest::newRow("main.png with the background")
        << as_main(cell_left_in(GENERATED_GREEN)) << int(ImageRole::Main)
        << QStringList{background_left_pattern(generated)};
    QTest::newRow("tab.png with the background")
        << as_tab(cell_left_in(PURE_GREEN)) << int(ImageRole::Tab)
        << QStringList{background_left_pattern(pure)};

    const QStringList none;
    QTest::newRow("keyed drawing") << painted(STICKER, cell_ellipse, INK) << sticker << none;
    QTest::newRow("round drawing in a black outline")
        << painted(STICKER, cell_ellipse, YELLOW, Qt::black, 5) << sticker << none;
    QTest::newRow("irregular drawing in a white outline")
        << painted(STICKER, blob_path(QPointF(185, 160), 130), INK, Qt::white, 5) << sticker
        << none;
    // Straight sides in one dark outline, but rounded corners, as a sign or a
    // speech box has them: no cell's rectangle.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(95, 70, 180, 180), 14, 14);
    QTest::newRow("rounded square in a dark outline")
        << painted(STICKER, rounded, QColor(150, 150, 160), QColor(30, 25, 25), 4) << sticker
        << none;
    // One colour runs straight along the canvas's right edge, which cuts the
    // drawing off: a single side of four.
    QTest::newRow("one-colour drawing cut off by the edge")
        << painted(STICKER, ellipse_path(QRectF(200, 40, 240, 240)), INK) << sticker
        << QStringList{exactly(TOUCHES)};
    QTest::newRow("nothing visible")
        << block(STICKER, 160) << sticker
        << QStringList{exactly(QStringLiteral("WARN nothing visible, every pixel is transparent"))};
    QTest::newRow("main.png of a round drawing")
        << as_main(painted(STICKER, cell_ellipse, YELLOW, Qt::black, 5)) << int(ImageRole::Main)
        << none;
    QTest::newRow("tab.png of a round drawing")
        << as_tab(painted(STICKER, cell_ellipse, YELLOW, Qt::black, 5)) << int(ImageRole::Tab)
        << none;
}

// The row's image, as a PNG file, has exactly the findings expected.
static void check_keying_row() {
    QFETCH(QImage, image);
    QFETCH(int, role);
    QFETCH(QStringList, expected);
    const QByteArray bytes = png(image);
    const QString fault =
        mismatch(texts(check_image_file(bytes, bytes.size(), ImageRole(role))), expected);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PackageRulesTest::background_left_in() {
    check_keying_row();
}

void PackageRulesTest::key_colour_fringe_data() {
    add_keying_columns();
    const int sticker = int(ImageRole::Sticker);
    const QPainterPath cell_ellipse = ellipse_path(QRectF(CELL));
    const QPainterPath blob = blob_path(QPointF(185, 160), 130);
    const QImage face = painted(STICKER, cell_ellipse, YELLOW, OUTLINE_RED, 4);

    // The key is found whatever it was: the rim leans towards it.
    QTest::newRow("red drawing keyed off green")
        << keyed_from(painted(STICKER, cell_ellipse, INK), PURE_GREEN) << sticker
        << QStringList{fringe_pattern("green")};
    QTest::newRow("outlined face keyed off green")
        << keyed_from(face, PURE_GREEN) << sticker << QStringList{fringe_pattern("green")};
    QTest::newRow("blue blob keyed off green")
        << keyed_from(painted(STICKER, blob, QColor(60, 120, 220)), PURE_GREEN) << sticker
        << QStringList{fringe_pattern("green")};
    QTest::newRow("outlined face keyed off magenta")
        << keyed_from(face, QColor(255, 0, 255)) << sticker
        << QStringList{fringe_pattern("magenta")};
    // A larger cell made smaller, as most sheets' are: resampling leaves alpha
    // just below 255 inside the drawing and softens the rim, which still
    // shows all round.
    const QPainterPath larger_ellipse =
        ellipse_path(QRectF(CELL.topLeft() * 5 / 4, CELL.size() * 5 / 4));
    const QPainterPath larger_blob = blob_path(QPointF(185, 160) * 5 / 4, 130 * 5 / 4);
    QTest::newRow("red drawing keyed off green, made smaller")
        << made_smaller(keyed_from(painted(LARGER, larger_ellipse, INK), PURE_GREEN)) << sticker
        << QStringList{fringe_pattern("green")};
    QTest::newRow("outlined face keyed off green, made smaller")
        << made_smaller(
               keyed_from(painted(LARGER, larger_ellipse, YELLOW, OUTLINE_RED, 5), PURE_GREEN))
        << sticker << QStringList{fringe_pattern("green")};
    QTest::newRow("main.png of a drawing keyed off green")
        << as_main(keyed_from(painted(STICKER, blob, QColor(60, 120, 220)), PURE_GREEN))
        << int(ImageRole::Main) << QStringList{fringe_pattern("green")};

    const QStringList none;
    // A short stretch of rim is a detail, not what the keying did.
    QTest::newRow("short stretch of green rim")
        << keyed_from_right_of(painted(STICKER, cell_ellipse, INK), PURE_GREEN, CELL.right() - 20)
        << sticker << none;
    QTest::newRow("green frog, green to its edge")
        << painted(STICKER, cell_ellipse, QColor(70, 170, 60)) << sticker << none;
    QTest::newRow("green frog in a darker green outline")
        << painted(STICKER, blob, QColor(90, 200, 70), QColor(30, 110, 40), 4) << sticker << none;
    QTest::newRow("cleanly anti-aliased edge") << painted(STICKER, blob, INK) << sticker << none;
    QTest::newRow("cleanly anti-aliased edge, made smaller")
        << made_smaller(painted(LARGER, larger_ellipse, INK)) << sticker << none;
    QTest::newRow("green frog, clean edge, made smaller")
        << made_smaller(painted(LARGER, larger_blob, QColor(90, 200, 70), QColor(30, 110, 40), 4))
        << sticker << none;
    // The outline is red all along the edge, and so is the drawing 2 to 3
    // pixels in from it.
    QTest::newRow("red outline on a yellow face") << face << sticker << none;
    QTest::newRow("thin red outline on a yellow face")
        << painted(STICKER, cell_ellipse, YELLOW, OUTLINE_RED, 2) << sticker << none;
}

void PackageRulesTest::key_colour_fringe() {
    check_keying_row();
}

void PackageRulesTest::transparent_inside_data() {
    add_keying_columns();
    const int sticker = int(ImageRole::Sticker);
    const QPainterPath blob = blob_path(QPointF(185, 160), 130);
    // A fill within the key's tolerance of pure green goes with the key,
    // leaving the outline (and the green rim the key leaves on both its sides).
    const QImage outline_left =
        keyed_from(painted(STICKER, blob, QColor(10, 240, 20), Qt::black, 4), PURE_GREEN);
    const QColor skin(240, 200, 160);

    QTest::newRow("green fill keyed away, outline left")
        << outline_left << sticker << QStringList{fringe_pattern("green"), inside_pattern()};
    // Keyed with a colour close to the skin's: the eyes and mouth float in
    // the hole, apart from the outline.
    QTest::newRow("face whose skin was keyed away")
        << keyed(face_on(skin), skin.red(), skin.green(), skin.blue()) << sticker
        << QStringList{inside_pattern()};
    QTest::newRow("main.png of a fill keyed away")
        << as_main(outline_left) << int(ImageRole::Main)
        << QStringList{fringe_pattern("green"), inside_pattern()};
    QTest::newRow("tab.png of a fill keyed away")
        << as_tab(outline_left) << int(ImageRole::Tab) << QStringList{inside_pattern()};

    const QStringList none;
    QTest::newRow("face with its skin") << face_on(skin) << sticker << none;
    // A ring shows the background through a real hole, smaller than its band
    // or about as large.
    QTest::newRow("thick ring") << painted(STICKER, ring_path(QPointF(185, 160), 120, 50), YELLOW,
                                           Qt::black, 3)
                                << sticker << none;
    QTest::newRow("ring whose hole is as large as its band")
        << painted(STICKER, ring_path(QPointF(185, 160), 120, 85), YELLOW, Qt::black, 3) << sticker
        << none;
    // An outline alone, with nothing inside it, is what a fill keyed away
    // leaves; round a hole too small to see it is a detail (a loop of a
    // letter, the gap between two strokes).
    QTest::newRow("outline alone")
        << painted(STICKER, ellipse_path(QRectF(85, 60, 200, 200)), Qt::transparent, Qt::black, 1)
        << sticker << QStringList{inside_pattern()};
    QTest::newRow("outline alone round a hole too small to see")
        << painted(STICKER, ellipse_path(QRectF(172, 147, 26, 26)), Qt::transparent, Qt::black, 0.5)
        << sticker << none;
}

void PackageRulesTest::transparent_inside() {
    check_keying_row();
}

void PackageRulesTest::folder_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("expected");

    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight.append(QStringLiteral("stamp_%1.png").arg(i, 2, 10, QLatin1Char('0')));
    const QStringList package = eight + QStringList{"main.png", "tab.png"};

    QTest::newRow("good") << package << package << QStringList{};
    // The ZIP, notes and names split_image never writes are no part of it.
    QTest::newRow("other files left out")
        << package + QStringList{"upload.zip", "notes.txt", "stamp_1.png", "stamp_009.png"}
        << package << QStringList{};
    QStringList gap = package;
    gap.removeAll(QStringLiteral("stamp_03.png"));
    QTest::newRow("a gap")
        << gap << gap
        << QStringList{"whole: FAIL stamp_03.png is missing",
                       "whole: FAIL 7 stickers, the store takes sets of 8, 16, 24, 32 or 40"};
    QTest::newRow("no main, no tab")
        << eight << eight
        << QStringList{"whole: FAIL main.png is missing", "whole: FAIL tab.png is missing"};
    QTest::newRow("nothing") << QStringList{} << QStringList{}
                             << QStringList{"whole: FAIL 0 stickers, the store takes sets of 8, "
                                            "16, 24, 32 or 40",
                                            "whole: FAIL main.png is missing",
                                            "whole: FAIL tab.png is missing"};
    QStringList sixteen = package;
    for (int i = 9; i <= 16; ++i)
        sixteen.insert(i - 1, QStringLiteral("stamp_%1.png").arg(i, 2, 10, QLatin1Char('0')));
    QTest::newRow("sixteen") << sixteen << sixteen << QStringList{};
}

void PackageRulesTest::folder() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& name : names) {
        const QString source = name == QStringLiteral("main.png")  ? main_file
                               : name == QStringLiteral("tab.png") ? tab_file
                                                                   : sticker_file;
        QVERIFY(QFile::copy(source, dir.filePath(name)));
    }

    const PackageCheck check = check_package_folder(dir.path());

    QCOMPARE(file_names(check), checked);
    QCOMPARE(all_texts(check), expected);
    QCOMPARE(check.whole.name, dir.path());
}

// A sticker that is a link to a device or a FIFO is named, not read: the
// check neither runs out of memory nor waits.
void PackageRulesTest::folder_with_special_files() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("stamp_%1.png").arg(i, 2, 10, QLatin1Char('0'));
        if (i == 2)
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(name)));
        else if (i == 3)
            QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600) == 0);
        else
            QVERIFY(QFile::copy(sticker_file, dir.filePath(name)));
    }
    QVERIFY(QFile::copy(main_file, dir.filePath(QStringLiteral("main.png"))));
    QVERIFY(QFile::copy(tab_file, dir.filePath(QStringLiteral("tab.png"))));
    const PackageCheck check = check_package_folder(dir.path());
    // The FIFO is no file at all to the folder's listing: it counts as missing.
    QCOMPARE(all_texts(check),
             QStringList({QStringLiteral("stamp_02.png: FAIL not a regular file"),
                          QStringLiteral("whole: FAIL stamp_03.png is missing"),
                          QStringLiteral("whole: FAIL 7 stickers, the store takes sets of 8, 16, "
                                         "24, 32 or 40")}));
#else
    QSKIP("links to devices and FIFOs are a POSIX matter");
#endif
}

void PackageRulesTest::write_zip(const QStringList& names, const QString& zip_path) {
    QList<UploadEntry> entries;
    for (const QString& name : names) {
        entries.append({name, name == QStringLiteral("main.png")  ? main_file
                              : name == QStringLiteral("tab.png") ? tab_file
                                                                  : sticker_file});
    }
    QVERIFY(write_file(zip_path, build_zip(entries)));
}

void PackageRulesTest::zip_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    QStringList stickers;
    for (int i = 1; i <= 8; ++i)
        stickers.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    const QStringList package = stickers + QStringList{"main.png", "tab.png"};
    const QString not_allowed = QStringLiteral(
        ": FAIL not allowed in the upload ZIP (only 01.png to 40.png, main.png and tab.png)");
    const QString seven =
        QStringLiteral("whole: FAIL 7 stickers, the store takes sets of 8, 16, 24, 32 or 40");

    QTest::newRow("good") << package << QStringList{};
    QTest::newRow("main and tab first")
        << QStringList{"main.png", "tab.png"} + stickers << QStringList{};
    QTest::newRow("stray text file")
        << package + QStringList{"readme.txt"} << QStringList{"readme.txt" + not_allowed};
    for (const QString name : {"41.png", "1.png", "001.png", "01.PNG", "stamp_01.png", "Main.png"})
        QTest::addRow("stray %s", qPrintable(name))
            << package + QStringList{name} << QStringList{name + not_allowed};
    QTest::newRow("sticker in a subfolder")
        << QStringList{stickers.mid(0, 7)} + QStringList{"stickers/08.png", "main.png", "tab.png"}
        << QStringList{"stickers/08.png: FAIL in a subfolder, the ZIP must hold only files at its "
                       "root",
                       seven};
    QTest::newRow("folder entry")
        << package + QStringList{"stickers/"}
        << QStringList{"stickers/: FAIL a folder, the ZIP must hold only files at its root"};
    QTest::newRow("a gap") << QStringList{"01.png", "02.png", "04.png", "05.png",   "06.png",
                                          "07.png", "08.png", "09.png", "main.png", "tab.png"}
                           << QStringList{"whole: FAIL 03.png is missing"};
    QTest::newRow("only stickers")
        << stickers
        << QStringList{"whole: FAIL main.png is missing", "whole: FAIL tab.png is missing"};
}

void PackageRulesTest::zip() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zip_path = dir.filePath(QStringLiteral("upload.zip"));
    write_zip(names, zip_path);

    const PackageCheck check = check_upload_zip(zip_path);

    QCOMPARE(all_texts(check), expected);
    QCOMPARE(check.whole.name, zip_path);
}

void PackageRulesTest::zip_size_limit() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zip_path = dir.filePath(QStringLiteral("upload.zip"));
    QStringList names{"main.png", "tab.png"};
    for (int i = 1; i <= 8; ++i)
        names.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    write_zip(names, zip_path);
    const qint64 size = QFileInfo(zip_path).size();

    QCOMPARE(all_texts(check_upload_zip(zip_path, size)), QStringList());
    QCOMPARE(all_texts(check_upload_zip(zip_path, size - 1)),
             QStringList{QStringLiteral("whole: FAIL %1 bytes, more than the %2 bytes the store "
                                        "accepts for the ZIP")
                             .arg(size)
                             .arg(size - 1)});
}

// A ZIP whose names are right but whose data is damaged fails that entry.
void PackageRulesTest::damaged_zip_entry() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zip_path = dir.filePath(QStringLiteral("upload.zip"));
    write_zip({"01.png", "main.png", "tab.png"}, zip_path);
    QByteArray bytes = read_file(zip_path);
    // The first entry's data follows its 30-byte local header, its name and an
    // extra field; a byte in the middle of it is flipped.
    const auto le = [&bytes](int at, int size) {
        quint32 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = v << 8 | uchar(bytes[at + i]);
        return qsizetype(v);
    };
    const qsizetype data_at = 30 + le(26, 2) + le(28, 2);
    const qsizetype flip_at = data_at + le(18, 4) / 2;
    bytes[flip_at] = char(~bytes[flip_at]);
    QVERIFY(write_file(zip_path, bytes));

    const PackageCheck check = check_upload_zip(zip_path);

    QCOMPARE(file_names(check), (QStringList{"01.png", "main.png", "tab.png"}));
    QCOMPARE(check.files[0].findings.size(), 1);
    QVERIFY2(
        check.files[0].findings[0].text.startsWith(QStringLiteral("cannot be read from the ZIP: ")),
        qPrintable(check.files[0].findings[0].text));
    QVERIFY(check.files[1].findings.isEmpty());
}

void PackageRulesTest::zip_entry_of_the_wrong_size_data() {
    QTest::addColumn<int>("change");     // added to the first entry's declared size
    QTest::addColumn<QString>("reason"); // what the finding says after "cannot be read..."

    QTest::newRow("declared 10 bytes short") << -10 << "the entry holds more than the";
    QTest::newRow("declared 10 bytes long") << 10 << "";
}

// A first entry whose declared size is wrong, in its local header and in the
// central directory alike, fails with a reason, never with "No error".
void PackageRulesTest::zip_entry_of_the_wrong_size() {
    QFETCH(int, change);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zip_path = dir.filePath(QStringLiteral("upload.zip"));
    write_zip({"01.png", "main.png", "tab.png"}, zip_path);
    QByteArray bytes = read_file(zip_path);
    const auto add_le32 = [&bytes](qsizetype at, int delta) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | uchar(bytes[at + i]);
        v += quint32(delta);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(v >> (8 * i));
    };
    add_le32(22, change); // the local header's uncompressed size
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    QVERIFY(central > 0);
    add_le32(central + 24, change); // the directory's
    QVERIFY(write_file(zip_path, bytes));

    const PackageCheck check = check_upload_zip(zip_path);
    QCOMPARE(file_names(check), (QStringList{"01.png", "main.png", "tab.png"}));
    QCOMPARE(check.files[0].findings.size(), 1);
    const QString text = check.files[0].findings[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("cannot be read from the ZIP: ")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("No error")), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY(check.files[1].findings.isEmpty());
}

void PackageRulesTest::not_a_zip() {
    QVERIFY_THROWS_EXCEPTION(StampError, check_upload_zip(sticker_file));
    QVERIFY_THROWS_EXCEPTION(StampError, check_upload_zip(tmp.filePath(QStringLiteral("none"))));
    QVERIFY_THROWS_EXCEPTION(StampError,
                             check_package_folder(tmp.filePath(QStringLiteral("none"))));
}

QTEST_GUILESS_MAIN(PackageRulesTest)
#include "tst_package_rules.moc"
