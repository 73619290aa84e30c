// Whole runs of split_image: which stamps are written from which cells, where
// each picture lands, the file format of every file in the package, main.png
// and tab.png, reuse of an existing folder, and what a failure leaves behind.

#include "processing/base/stamp_error.h"
#include "processing/fit/fit_geometry.h"
#include "processing/image_processor.h"
#include "support/small_file_system.h"
#include "support/test_images.h"

#include <QColorSpace>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <typeinfo>

namespace {

const Rgba REMAINDER{255, 0, 255, 255}; // sheet pixels that belong to no cell

// A distinct opaque colour for each cell, none of them near pure green.
Rgba cell_colour(int index) {
    return {20 + index * 13, 100 + (index * 37) % 120, 200 - index * 9, 255};
}

// A sheet of rows x cols flat cells of cell_w x cell_h, with `extra_w`
// columns and `extra_h` rows of REMAINDER at the right and bottom.
QImage grid_sheet(int cell_w, int cell_h, int rows, int cols, int extra_w = 0, int extra_h = 0,
                  int colour_offset = 0) {
    QImage sheet(cell_w * cols + extra_w, cell_h * rows + extra_h, QImage::Format_RGBA8888);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const int r = y / cell_h;
            const int c = x / cell_w;
            const bool in_cell = r < rows && c < cols;
            set_pixel(sheet, x, y, in_cell ? cell_colour(r * cols + c + colour_offset) : REMAINDER);
        }
    }
    return sheet;
}

QString stamp_name(int number) {
    return QStringLiteral("stamp_%1.png").arg(number, 2, 10, QLatin1Char('0'));
}

QStringList stamp_names(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(stamp_name(i));
    return names;
}

// The names a package of `count` stamps consists of, sorted.
QStringList package_names(int count) {
    QStringList names = stamp_names(count);
    if (count > 0)
        names << QStringLiteral("main.png") << QStringLiteral("tab.png");
    names.sort();
    return names;
}

QString save_sheet(const QTemporaryDir& tmp, const QImage& sheet,
                   const QString& name = "sheet.png") {
    const QString path = tmp.filePath(name);
    return sheet.save(path, "PNG") ? path : QString();
}

// Checks a file holds a plain 8-bit RGBA PNG of `size`: the signature, each
// chunk's CRC, only IHDR, IDAT and IEND, and the IHDR fields.
QString png_fault(const QString& path, QSize size) {
    QString error;
    const auto chunks = parse_png_chunks(read_file(path), &error);
    if (!chunks)
        return error;
    QStringList types;
    for (const PngChunk& chunk : *chunks)
        types.append(QString::fromLatin1(chunk.type));
    const QString order = types.join(u' ');
    static const QRegularExpression ONLY_PIXELS(QStringLiteral("^IHDR( IDAT)+ IEND$"));
    if (!ONLY_PIXELS.match(order).hasMatch())
        return QStringLiteral("chunks: ") + order;
    const QByteArray& ihdr = chunks->first().data;
    if (ihdr.size() != 13)
        return QStringLiteral("IHDR of %1 bytes").arg(ihdr.size());
    const QSize declared(int(read_u32(ihdr, 0)), int(read_u32(ihdr, 4)));
    if (declared != size) {
        return QStringLiteral("%1 x %2, expected %3 x %4")
            .arg(declared.width())
            .arg(declared.height())
            .arg(size.width())
            .arg(size.height());
    }
    const QByteArray expected_fields("\x08\x06\x00\x00\x00",
                                     5); // depth, RGBA, deflate, filter, no interlace
    if (ihdr.mid(8) != expected_fields)
        return QStringLiteral("IHDR fields %1").arg(QString::fromLatin1(ihdr.mid(8).toHex(' ')));
    const QImage decoded = load_image(path);
    if (decoded.size() != size)
        return QStringLiteral("does not decode");
    return {};
}

// A JPEG of noise, big enough that cutting it leaves the header whole.
QByteArray noise_jpeg() {
    return encode_with_qt(noise_image(400, 300, 9, false).convertToFormat(QImage::Format_RGB32),
                          "jpg", 90);
}

QByteArray truncated(const QByteArray& bytes, double fraction) {
    return bytes.left(qsizetype(bytes.size() * fraction));
}

QByteArray with_byte_flipped(QByteArray bytes, qsizetype at) {
    bytes[at] = char(~bytes[at]);
    return bytes;
}

// The PNG with bytes in the middle of its compressed data changed and the
// chunk's CRC made to match, so that only inflating can tell.
QByteArray with_image_data_damaged(QByteArray png) {
    const qsizetype idat = png.indexOf("IDAT");
    if (idat < 4)
        return {};
    const quint32 length = read_u32(png, idat - 4);
    for (qsizetype at = idat + 4 + length / 2; at < idat + 4 + length / 2 + 16; ++at)
        png[at] = char(png[at] ^ 0x5a);
    const quint32 crc = crc32_of(png.mid(idat, 4 + length));
    for (int i = 0; i < 4; ++i)
        png[idat + 4 + length + i] = char(crc >> (24 - 8 * i));
    return png;
}

// A real JPEG whose frame header claims w x h.
QByteArray jpeg_claiming(int w, int h) {
    QByteArray jpeg = noise_jpeg();
    const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return {};
    // marker, length (2), precision (1), height (2), width (2)
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w);
    return jpeg;
}

enum Setup {
    FOLDER_BLOCKED_BY_FILE,
    SHEET_MISSING,
    SHEET_FILE, // the sheet is `bytes`
    SHEET_IS_FOLDER,
    OUTPUT_IS_FILE,
    ROWS_ZERO,
    COLS_ZERO,
    FOLDER_IN_PLACE_OF, // a folder stands where the file `named` must go
    FOLDER_READ_ONLY,
    DISK_FULL, // the package folder is on a file system with room for two stamps
};

// Marks `remaining` for cases after which nothing may exist at output_dir.
const QStringList NO_FOLDER{QStringLiteral("<no folder>")};

} // namespace

class SplitImageTest : public QObject {
    Q_OBJECT

private slots:
    void stamp_count_data();
    void stamp_count();
    void cell_geometry_data();
    void cell_geometry();
    void package_files_are_plain_rgba_png();
    void main_and_tab_from_first_stamp_data();
    void main_and_tab_from_first_stamp();
    void existing_folder_is_reused();
    void stamp_paths_data();
    void stamp_paths();
    void default_arguments();
    void failures_data();
    void failures();

private:
    const LineStampProcessor processor;
};

void SplitImageTest::stamp_count_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("total_count");
    QTest::addColumn<int>("expected");

    QTest::newRow("3x3, 8") << 3 << 3 << 8 << 8;
    QTest::newRow("3x3, 9") << 3 << 3 << 9 << 9;
    for (const int total : {16, 24, 32, 40})
        QTest::addRow("3x3, %d", total) << 3 << 3 << total << 9;
    QTest::newRow("4x4, 8") << 4 << 4 << 8 << 8;
    for (const int total : {16, 24, 32, 40})
        QTest::addRow("4x4, %d", total) << 4 << 4 << total << 16;
    QTest::newRow("2x5, 7") << 2 << 5 << 7 << 7;
    QTest::newRow("1x1, 8") << 1 << 1 << 8 << 1;
    QTest::newRow("3x3, 0") << 3 << 3 << 0 << 0;
    QTest::newRow("3x3, -1") << 3 << 3 << -1 << 0;
}

// Stamps are numbered in reading order, cell (r, c) becoming number
// r * cols + c + 1, and the run stops at total_count.
void SplitImageTest::stamp_count() {
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, total_count);
    QFETCH(int, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString sheet = save_sheet(tmp, grid_sheet(30, 20, rows, cols));
    QVERIFY(!sheet.isEmpty());
    const QString out_dir = tmp.filePath("package");

    const QStringList written =
        processor.split_image(sheet, rows, cols, std::nullopt, out_dir, total_count);

    QStringList expected_paths;
    for (const QString& name : stamp_names(expected))
        expected_paths.append(out_dir + u'/' + name);
    QCOMPARE(written, expected_paths);
    QVERIFY(QFileInfo(out_dir).isDir());
    QCOMPARE(folder_entries(out_dir), package_names(expected));
    for (int i = 0; i < expected; ++i) {
        const QString fault = canvas_fault(load_image(written[i]),
                                           filled_image(30, 20, cell_colour(i)), QPoint(170, 150));
        QVERIFY2(fault.isEmpty(), qPrintable(stamp_name(i + 1) + ": " + fault));
    }
}

void SplitImageTest::cell_geometry_data() {
    QTest::addColumn<QSize>("sheet_size");
    QTest::addColumn<int>("grid"); // rows and columns
    QTest::addColumn<QSize>("fitted");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("900 sheet, 3x3") << QSize(900, 900) << 3 << QSize(300, 300) << QPoint(35, 10);
    QTest::newRow("800 x 600 sheet, 4x4")
        << QSize(800, 600) << 4 << QSize(200, 150) << QPoint(85, 85);
    QTest::newRow("1000 x 500 sheet, 4x4")
        << QSize(1000, 500) << 4 << QSize(250, 125) << QPoint(60, 97);
    QTest::newRow("740 x 640 sheet, 2x2")
        << QSize(740, 640) << 2 << QSize(370, 320) << QPoint(0, 0);
    QTest::newRow("999 sheet, 3x3") << QSize(999, 999) << 3 << QSize(320, 320) << QPoint(25, 0);
    QTest::newRow("998 sheet, 3x3") << QSize(998, 998) << 3 << QSize(320, 320) << QPoint(25, 0);
    QTest::newRow("1001 sheet, 3x3") << QSize(1001, 1001) << 3 << QSize(320, 320) << QPoint(25, 0);
    QTest::newRow("1605 x 1283 sheet, 4x4")
        << QSize(1605, 1283) << 4 << QSize(370, 295) << QPoint(0, 12);
}

// Every cell is cut exactly: a flat cell gives an exactly flat picture of the
// fitted size at the fitted offset, with no colour of a neighbouring cell or
// of the leftover columns and rows (REMAINDER) anywhere on it.
void SplitImageTest::cell_geometry() {
    QFETCH(QSize, sheet_size);
    QFETCH(int, grid);
    QFETCH(QSize, fitted);
    QFETCH(QPoint, offset);

    const int cell_w = sheet_size.width() / grid;
    const int cell_h = sheet_size.height() / grid;
    QCOMPARE(fitted_size(cell_w, cell_h, 370, 320), fitted);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString sheet =
        save_sheet(tmp, grid_sheet(cell_w, cell_h, grid, grid, sheet_size.width() % grid,
                                   sheet_size.height() % grid));
    QVERIFY(!sheet.isEmpty());

    const QStringList written =
        processor.split_image(sheet, grid, grid, std::nullopt, tmp.filePath("out"), 16);
    QCOMPARE(written.size(), grid * grid);
    for (int i = 0; i < written.size(); ++i) {
        const QString fault =
            canvas_fault(load_image(written[i]),
                         filled_image(fitted.width(), fitted.height(), cell_colour(i)), offset);
        QVERIFY2(fault.isEmpty(), qPrintable(stamp_name(i + 1) + ": " + fault));
    }
}

// Each file of a package is a PNG of colour type 6, 8 bits, not interlaced,
// of its canvas size, with no chunk but IHDR, IDAT and IEND, and correct CRCs.
void SplitImageTest::package_files_are_plain_rgba_png() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A sheet that carries a colour profile and a resolution, keyed so that
    // stamps have transparent areas, and shrunk.
    QImage sheet = noise_image(1200, 1050, 4, true);
    for (int y = 0; y < sheet.height(); y += 2) {
        for (int x = 0; x < sheet.width(); ++x)
            set_pixel(sheet, x, y, {0, 255, 0, 255});
    }
    sheet.setColorSpace(QColorSpace::AdobeRgb);
    sheet.setDotsPerMeterX(5000);
    sheet.setDotsPerMeterY(5000);
    const QString sheet_path = save_sheet(tmp, sheet);
    QVERIFY(!sheet_path.isEmpty());
    const QString out_dir = tmp.filePath("out");

    const QStringList written =
        processor.split_image(sheet_path, 3, 3, RgbTriple{0, 255, 0}, out_dir, 9);
    QCOMPARE(written.size(), 9);
    QCOMPARE(folder_entries(out_dir), package_names(9));
    for (const QString& path : written) {
        const QString fault = png_fault(path, QSize(370, 320));
        QVERIFY2(fault.isEmpty(), qPrintable(path + ": " + fault));
    }
    QString fault = png_fault(out_dir + "/main.png", QSize(240, 240));
    QVERIFY2(fault.isEmpty(), qPrintable("main.png: " + fault));
    fault = png_fault(out_dir + "/tab.png", QSize(96, 74));
    QVERIFY2(fault.isEmpty(), qPrintable("tab.png: " + fault));
}

void SplitImageTest::main_and_tab_from_first_stamp_data() {
    QTest::addColumn<bool>("with_key");

    QTest::newRow("no key colour") << false;
    QTest::newRow("key colour") << true;
}

// main.png and tab.png are the first stamp, read back from its file, fitted to
// 240 x 240 and 96 x 74: a 240 x 208 picture at (0, 16) and an 86 x 74 picture
// at (5, 0). Made from the first stamp, not from the first cell or each other.
void SplitImageTest::main_and_tab_from_first_stamp() {
    QFETCH(bool, with_key);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // 2 x 2 cells of 740 x 640: the first is opaque noise with a green square,
    // the others flat; every cell shrinks by half onto the stamp.
    QImage sheet = grid_sheet(740, 640, 2, 2);
    const QImage noise = noise_image(740, 640, 2, false);
    for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 740; ++x) {
            const bool square = x >= 300 && x < 440 && y >= 250 && y < 390;
            set_pixel(sheet, x, y, square ? Rgba{0, 255, 0, 255} : pixel_at(noise, x, y));
        }
    }
    const QString sheet_path = save_sheet(tmp, sheet);
    QVERIFY(!sheet_path.isEmpty());
    const QString out_dir = tmp.filePath("out");
    const std::optional<RgbTriple> key =
        with_key ? std::optional(RgbTriple{0, 255, 0}) : std::nullopt;

    const QStringList written = processor.split_image(sheet_path, 2, 2, key, out_dir, 4);
    QCOMPARE(written.size(), 4);
    const QImage first_stamp = load_image(written.first());
    QCOMPARE(visible_bounds(first_stamp), QRect(0, 0, 370, 320));

    struct Case {
        const char* name;
        QSize canvas;
        QRect picture;
    };
    for (const Case& c : {Case{"main.png", QSize(240, 240), QRect(0, 16, 240, 208)},
                          Case{"tab.png", QSize(96, 74), QRect(5, 0, 86, 74)}}) {
        const QImage made = load_image(out_dir + u'/' + QLatin1String(c.name));
        QCOMPARE(made.size(), c.canvas);
        QCOMPARE(visible_bounds(made), c.picture);
        QString fault = margin_fault(made, c.picture);
        QVERIFY2(fault.isEmpty(), qPrintable(QLatin1String(c.name) + ": " + fault));
        fault = first_difference(
            made, processor.fit_to_size(first_stamp, c.canvas.width(), c.canvas.height()));
        QVERIFY2(fault.isEmpty(), qPrintable(QLatin1String(c.name) + ": " + fault));
        // The green square is keyed out of the stamp, or kept opaque.
        const Rgba centre = pixel_at(made, c.picture.center().x(), c.picture.center().y());
        if (with_key)
            QCOMPARE(centre.a, 0);
        else
            QCOMPARE(centre, Rgba({0, 255, 0, 255}));
    }
}

// A folder that exists is written into: files of the same names are replaced,
// every other file stays.
void SplitImageTest::existing_folder_is_reused() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString out_dir = tmp.filePath("package");
    const QString first_sheet = save_sheet(tmp, grid_sheet(30, 20, 3, 3), "first.png");
    const QString second_sheet = save_sheet(tmp, grid_sheet(30, 20, 3, 3, 0, 0, 9), "second.png");
    QVERIFY(!first_sheet.isEmpty() && !second_sheet.isEmpty());

    QCOMPARE(processor.split_image(first_sheet, 3, 3, std::nullopt, out_dir, 9).size(), 9);
    const QByteArray ninth = read_file(out_dir + "/stamp_09.png");
    QVERIFY(!ninth.isEmpty());
    QVERIFY(write_file(out_dir + "/notes.txt", "kept"));

    const QStringList written = processor.split_image(second_sheet, 3, 3, std::nullopt, out_dir, 8);
    QCOMPARE(written.size(), 8);
    QStringList expected_entries = package_names(9) << "notes.txt";
    expected_entries.sort();
    QCOMPARE(folder_entries(out_dir), expected_entries);
    for (int i = 0; i < 8; ++i) {
        const QString fault = canvas_fault(
            load_image(written[i]), filled_image(30, 20, cell_colour(9 + i)), QPoint(170, 150));
        QVERIFY2(fault.isEmpty(), qPrintable(stamp_name(i + 1) + ": " + fault));
    }
    QCOMPARE(read_file(out_dir + "/stamp_09.png"), ninth);
    QCOMPARE(read_file(out_dir + "/notes.txt"), QByteArray("kept"));
    // main.png comes from the new first stamp.
    const QImage main = load_image(out_dir + "/main.png");
    QCOMPARE(pixel_at(main, 120, 120), cell_colour(9));
}

void SplitImageTest::stamp_paths_data() {
    QTest::addColumn<QString>("relative_dir");
    QTest::addColumn<QString>("separator"); // what joins the folder and the names

    QTest::newRow("plain") << "out"
                           << "/";
    QTest::newRow("ending with a slash") << "out/"
                                         << "";
    QTest::newRow("missing parents") << "a/b/c/out"
                                     << "/";
    QTest::newRow("japanese names") << QStringLiteral("スタンプ/出力 フォルダ") << "/";
    QTest::newRow("dots kept as given") << "a/../out"
                                        << "/";
}

// The returned paths are the folder as given joined with the names, and the
// folder is created with its missing parents.
void SplitImageTest::stamp_paths() {
    QFETCH(QString, relative_dir);
    QFETCH(QString, separator);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString sheet = save_sheet(tmp, grid_sheet(30, 20, 2, 2), QStringLiteral("シート.png"));
    QVERIFY(!sheet.isEmpty());
    const QString out_dir = tmp.path() + u'/' + relative_dir;

    const QStringList written = processor.split_image(sheet, 2, 2, std::nullopt, out_dir, 8);
    QStringList expected;
    for (const QString& name : stamp_names(4))
        expected.append(out_dir + separator + name);
    QCOMPARE(written, expected);
    QCOMPARE(folder_entries(out_dir), package_names(4));
}

// Defaults: a 3 x 3 grid, no key colour, eight stamps, into "output" in the
// working folder.
void SplitImageTest::default_arguments() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QImage sheet = grid_sheet(30, 20, 3, 3);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x)
            set_pixel(sheet, x, y, {0, 255, 0, 255});
    }
    const QString sheet_path = save_sheet(tmp, sheet);
    QVERIFY(!sheet_path.isEmpty());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    QStringList written;
    try {
        written = processor.split_image(sheet_path);
    } catch (...) {
        QDir::setCurrent(previous);
        throw;
    }
    QDir::setCurrent(previous);

    QStringList expected;
    for (const QString& name : stamp_names(8))
        expected.append("output/" + name);
    QCOMPARE(written, expected);
    QCOMPARE(folder_entries(tmp.filePath("output")), package_names(8));
    // Not keyed: the green cell stays opaque green.
    const QString fault = canvas_fault(load_image(tmp.filePath(written[0])),
                                       filled_image(30, 20, {0, 255, 0, 255}), QPoint(170, 150));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void SplitImageTest::failures_data() {
    QTest::addColumn<int>("setup");
    QTest::addColumn<QByteArray>("bytes");      // the sheet file for SHEET_FILE
    QTest::addColumn<QString>("named");         // "sheet", "output" or a file in the folder
    QTest::addColumn<QStringList>("remaining"); // the folder's entries afterwards
    QTest::addColumn<QString>("mentions");      // further text the description must hold

    const QByteArray png = encode_with_qt(noise_image(300, 200, 8, true), "png");
    const QByteArray jpeg = noise_jpeg();
    const QByteArray bmp = encode_with_qt(
        noise_image(300, 200, 8, false).convertToFormat(QImage::Format_RGB32), "bmp");
    const QStringList empty;

    QTest::newRow("folder cannot be created")
        << int(FOLDER_BLOCKED_BY_FILE) << QByteArray() << "output" << NO_FOLDER << "";
    QTest::newRow("sheet missing") << int(SHEET_MISSING) << QByteArray() << "sheet" << empty << "";
    QTest::newRow("sheet is a folder")
        << int(SHEET_IS_FOLDER) << QByteArray() << "sheet" << empty << "";
    QTest::newRow("sheet is text")
        << int(SHEET_FILE) << QByteArray("just some text\n") << "sheet" << empty << "";
    QTest::newRow("sheet is empty") << int(SHEET_FILE) << QByteArray() << "sheet" << empty << "";
    QTest::newRow("png cut after its header")
        << int(SHEET_FILE) << png.left(PNG_SIGNATURE.size() + 25) << "sheet" << empty
        << "the file is cut short";
    for (const double fraction : {0.1, 0.6, 0.999}) {
        QTest::addRow("png cut at %.1f%%", fraction * 100)
            << int(SHEET_FILE) << truncated(png, fraction) << "sheet" << empty
            << "the file is cut short";
    }
    QTest::newRow("png with a bad CRC")
        << int(SHEET_FILE) << with_byte_flipped(png, png.size() / 2) << "sheet" << empty
        << "the checksum of its IDAT chunk does not match";
    QTest::newRow("png with damaged image data")
        << int(SHEET_FILE) << with_image_data_damaged(png) << "sheet" << empty << "damaged";
    for (const double fraction : {0.35, 0.6, 0.95}) {
        QTest::addRow("jpeg cut at %d%%", int(fraction * 100))
            << int(SHEET_FILE) << truncated(jpeg, fraction) << "sheet" << empty << "";
    }
    QList<QByteArray> index_rows;
    for (int y = 0; y < 200; ++y)
        index_rows.append(QByteArray(300, char(y / 20 % 2)));
    const QByteArray rle_bmp =
        make_bmp_rle8(300, 200, {qRgb(200, 30, 60), qRgb(20, 40, 220)}, index_rows);
    QTest::newRow("run-length encoded bmp cut short")
        << int(SHEET_FILE) << truncated(rle_bmp, 0.5) << "sheet" << empty << "";
    QTest::newRow("bmp cut short")
        << int(SHEET_FILE) << truncated(bmp, 0.5) << "sheet" << empty << "";
    QTest::newRow("bmp with the old 12-byte header cut short")
        << int(SHEET_FILE) << truncated(make_core_header_bmp(noise_image(300, 200, 8, false)), 0.5)
        << "sheet" << empty << "the file is cut short";
    QTest::newRow("png claiming 20000 x 20000")
        << int(SHEET_FILE) << make_png(20000, 20000, 8, 6, {}) << "sheet" << empty << "20000";
    QTest::newRow("png claiming 16385 x 16384")
        << int(SHEET_FILE) << make_png(16385, 16384, 8, 2, {}) << "sheet" << empty << "16385";
    QTest::newRow("png claiming 2147483647 x 1")
        << int(SHEET_FILE) << make_png(0x7fffffff, 1, 8, 2, {}) << "sheet" << empty << "";
    // This file is cut short as well, which the error may name instead of the size.
    QTest::newRow("bmp claiming 20000 x 20000")
        << int(SHEET_FILE) << make_bmp_header_only(20000, 20000) << "sheet" << empty << "";
    QTest::newRow("jpeg claiming 20000 x 20000")
        << int(SHEET_FILE) << jpeg_claiming(20000, 20000) << "sheet" << empty << "20000";
    // Strips too thin to hold a grid, refused by their size before decoding.
    QTest::newRow("png claiming 10000000 x 3")
        << int(SHEET_FILE) << make_png(10000000, 3, 8, 2, {}) << "sheet" << empty
        << "10000000 x 3 pixels, one side more than 1000 times the other";
    QTest::newRow("png claiming 30000000 x 3")
        << int(SHEET_FILE) << make_png(30000000, 3, 8, 2, {}) << "sheet" << empty << "30000000 x 3";
    QTest::newRow("png claiming 3 x 10000000")
        << int(SHEET_FILE) << make_png(3, 10000000, 8, 6, {}) << "sheet" << empty << "3 x 10000000";
    QTest::newRow("bmp claiming 16001 x 16")
        << int(SHEET_FILE) << make_bmp_header_only(16001, 16) << "sheet" << empty << "";
    // A top-down BMP declares a negative height, which hides its size from
    // Qt's reader.
    QTest::newRow("top-down bmp of 16001 x 16")
        << int(SHEET_FILE)
        << as_top_down_bmp(encode_with_qt(filled_image(16001, 16, {0, 255, 0, 255}), "bmp"))
        << "sheet" << empty << "16001 x 16 pixels, one side";
    // Found by fuzzing: Qt's reader takes this as a picture of 11 x 16128.
    QTest::newRow("bmp whose header is cut short")
        << int(SHEET_FILE)
        << QByteArray::fromHex("424db60400000000000032280000000100000b0000c1010018000000")
        << "sheet" << empty << "the file is cut short";
    // A GIF's logical screen and its frame are both held to the size limit.
    const QImage dot =
        filled_image(1, 1, {0, 255, 0, 255}).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("gif with a 20000 x 20000 screen")
        << int(SHEET_FILE) << make_gif(dot, QSize(20000, 20000)) << "sheet" << empty
        << "20000 x 20000";
    QTest::newRow("gif with a frame reaching 20000 x 20000")
        << int(SHEET_FILE) << make_gif(dot, QSize(1, 1), QPoint(19999, 19999)) << "sheet" << empty
        << "20000 x 20000";
    // The frame's descriptor follows the header and its 256 colours.
    constexpr qsizetype GIF_FRAME_AT = 13 + 3 * 256;
    QByteArray comment("!\xfe", 2);
    for (int i = 0; i < 4200; ++i) // over 1 MB of comment
        comment.append(char(255)).append(QByteArray(255, 'c'));
    comment.append('\0');
    QTest::newRow("gif with its frame's size after a 1 MB comment")
        << int(SHEET_FILE)
        << make_gif(dot, QSize(1, 1), QPoint(19999, 19999)).insert(GIF_FRAME_AT, comment) << "sheet"
        << empty << "20000 x 20000";
    // Qt draws such frames as nothing, or rows left empty, without a word.
    const QImage drawing = noise_image(120, 90, 4, false).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("gif whose frame is larger than its screen")
        << int(SHEET_FILE) << make_gif(drawing, QSize(60, 45)) << "sheet" << empty
        << "its first frame lies outside its logical screen";
    QTest::newRow("gif cut short") << int(SHEET_FILE) << truncated(make_gif(drawing), 0.6)
                                   << "sheet" << empty << "the file is cut short";
    QByteArray interlaced = make_gif(drawing);
    interlaced[GIF_FRAME_AT + 9] = char(interlaced[GIF_FRAME_AT + 9] | 0x40);
    QTest::newRow("interlaced gif cut short") << int(SHEET_FILE) << truncated(interlaced, 0.6)
                                              << "sheet" << empty << "the file is cut short";
    // Formats Qt's plugins read but sheets are not taken from, refused by name.
    const QImage small = noise_image(60, 40, 8, false);
    QTest::newRow("tiff") << int(SHEET_FILE) << encode_with_qt(small, "tiff") << "sheet" << empty
                          << "its format is TIFF; PNG, JPEG, BMP, WebP and GIF images can be read";
    QTest::newRow("ppm") << int(SHEET_FILE) << encode_with_qt(small, "ppm") << "sheet" << empty
                         << "its format is PPM";
    QTest::newRow("xpm") << int(SHEET_FILE)
                         << encode_with_qt(small.convertToFormat(QImage::Format_Indexed8), "xpm")
                         << "sheet" << empty << "its format is XPM";
    QTest::newRow("a file at the output path")
        << int(OUTPUT_IS_FILE) << QByteArray() << "output" << NO_FOLDER << "";
    QTest::newRow("no rows") << int(ROWS_ZERO) << QByteArray() << "" << empty << "";
    QTest::newRow("no columns") << int(COLS_ZERO) << QByteArray() << "" << empty << "";
    QTest::newRow("sheet narrower than the grid")
        << int(SHEET_FILE) << encode_with_qt(filled_image(2, 90, {1, 2, 3, 255}), "png") << "sheet"
        << empty << "";
    QTest::newRow("sheet lower than the grid")
        << int(SHEET_FILE) << encode_with_qt(filled_image(90, 2, {1, 2, 3, 255}), "png") << "sheet"
        << empty << "";
    QTest::newRow("third stamp cannot be written")
        << int(FOLDER_IN_PLACE_OF) << QByteArray() << "stamp_03.png"
        << QStringList{"stamp_01.png", "stamp_02.png", "stamp_03.png"} << "";
    QTest::newRow("main.png cannot be written")
        << int(FOLDER_IN_PLACE_OF) << QByteArray() << "main.png" << (stamp_names(8) << "main.png")
        << "";
    QTest::newRow("tab.png cannot be written")
        << int(FOLDER_IN_PLACE_OF) << QByteArray() << "tab.png" << package_names(8) << "";
    QTest::newRow("read-only folder")
        << int(FOLDER_READ_ONLY) << QByteArray() << "stamp_01.png" << empty << "";
    QTest::newRow("disk full at the third stamp")
        << int(DISK_FULL) << QByteArray() << "stamp_03.png"
        << QStringList{"stamp_01.png", "stamp_02.png"} << "No space left on device";
}

// A failure is a StampError naming the file concerned with a reason, and
// leaves behind exactly what was written before it.
void SplitImageTest::failures() {
    QFETCH(int, setup);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    QFETCH(QStringList, remaining);
    QFETCH(QString, mentions);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    SmallFileSystem disk_full; // unmounted before the folder is removed
    QString sheet = save_sheet(tmp, grid_sheet(30, 20, 3, 3));
    QVERIFY(!sheet.isEmpty());
    QString out_dir = tmp.filePath("parent/package");
    int rows = 3;
    int cols = 3;
    const QByteArray BLOCKER("not a folder");

    switch (Setup(setup)) {
    case FOLDER_BLOCKED_BY_FILE:
        // The parent is a file; the sheet is missing too, but is never read.
        QVERIFY(write_file(tmp.filePath("parent"), BLOCKER));
        sheet = tmp.filePath("missing.png");
        break;
    case SHEET_MISSING:
        sheet = tmp.filePath("missing.png");
        break;
    case SHEET_FILE:
        sheet = tmp.filePath("damaged.png");
        QVERIFY(write_file(sheet, bytes));
        break;
    case SHEET_IS_FOLDER:
        sheet = tmp.filePath("folder.png");
        QVERIFY(QDir().mkpath(sheet));
        break;
    case OUTPUT_IS_FILE:
        out_dir = tmp.filePath("package");
        QVERIFY(write_file(out_dir, BLOCKER));
        break;
    case ROWS_ZERO:
        rows = 0;
        break;
    case COLS_ZERO:
        cols = 0;
        break;
    case FOLDER_IN_PLACE_OF:
        QVERIFY(QDir().mkpath(out_dir + u'/' + named));
        break;
    case FOLDER_READ_ONLY: {
        QVERIFY(QDir().mkpath(out_dir));
        QVERIFY(QFile::setPermissions(out_dir, QFile::ReadOwner | QFile::ExeOwner));
        const QString probe = out_dir + "/probe";
        if (write_file(probe, "x")) {
            QFile::remove(probe);
            QFile::setPermissions(out_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("folder permissions do not apply to this user (running as root?)");
        }
        break;
    }
    case DISK_FULL:
        // Two pages: each stamp of this sheet takes one.
        if (!disk_full.mount(tmp.filePath("parent"), 8192))
            QSKIP("no small file system can be mounted here (mounting needs root)");
        break;
    }

    std::optional<StampError> error;
    try {
        processor.split_image(sheet, rows, cols, RgbTriple{0, 255, 0}, out_dir, 8);
    } catch (const StampError& e) {
        error = e;
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("a %1 was thrown instead of a StampError: %2")
                             .arg(typeid(e).name(), e.what())));
    }
    if (setup == FOLDER_READ_ONLY)
        QFile::setPermissions(out_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    if (!error) {
        QFAIL(qPrintable("no error; the folder holds: " + folder_entries(out_dir).join(", ")));
    }
    const QString description = error->description();
    const QString named_path = named == "sheet"    ? sheet
                               : named == "output" ? out_dir
                               : named.isEmpty()   ? QString()
                                                   : out_dir + u'/' + named;
    QVERIFY2(description.contains(named_path), qPrintable(description));
    QVERIFY2(description.size() > named_path.size() + 10, qPrintable(description));
    QVERIFY2(description.contains(mentions), qPrintable(description));

    if (remaining == NO_FOLDER) {
        QVERIFY(!QFileInfo(out_dir).isDir());
        QCOMPARE(read_file(tmp.filePath(setup == OUTPUT_IS_FILE ? "package" : "parent")), BLOCKER);
        return;
    }
    QVERIFY(QFileInfo(out_dir).isDir());
    remaining.sort();
    QCOMPARE(folder_entries(out_dir), remaining);
    for (const QString& name : remaining) {
        const QString path = out_dir + u'/' + name;
        if (setup == FOLDER_IN_PLACE_OF && name == named) {
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(name));
        } else if (name.startsWith("stamp_")) {
            const int number = name.mid(6, 2).toInt();
            const QString fault = canvas_fault(
                load_image(path), filled_image(30, 20, cell_colour(number - 1)), QPoint(170, 150));
            QVERIFY2(fault.isEmpty(), qPrintable(name + ": " + fault));
        } else {
            QCOMPARE(load_image(path).size(), name == "main.png" ? QSize(240, 240) : QSize(96, 74));
        }
    }
}

QTEST_GUILESS_MAIN(SplitImageTest)
#include "tst_split_image.moc"
