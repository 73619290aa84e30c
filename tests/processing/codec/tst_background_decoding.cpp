// Background removal, and the decoding of every kind of sheet image: each
// colour type and bit depth of PNG, JPEG and BMP becomes straight-alpha
// RGBA8888 by Qt's standard conversion, recognised by content, with no
// orientation tag applied and no colour profile converted.

#include "processing/base/stamp_error.h"
#include "processing/image_processor.h"
#include "support/test_images.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <thread>

namespace {

const RgbTriple GREEN{0, 255, 0};

// Odd sizes: RGB rows that are not a whole number of words, and one column
// and one row that belong to no cell of the 2 x 2 grid.
constexpr int SHEET_W = 181;
constexpr int SHEET_H = 121;

// The sheet every format is made from: noise in all four channels, a block of
// pure key colour, pixels on either side of the tolerance and a
// half-transparent key-coloured pixel.
QImage design_sheet() {
    QImage img = noise_image(SHEET_W, SHEET_H, 3, true);
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 40; ++x)
            set_pixel(img, x, y, {0, 255, 0, 255});
    }
    set_pixel(img, 50, 12, {30, 225, 30, 255});
    set_pixel(img, 52, 12, {31, 255, 0, 255});
    set_pixel(img, 54, 12, {0, 255, 0, 128});
    set_pixel(img, 56, 12, {10, 20, 30, 128});
    return img;
}

// Packs the design's pixels row by row with `pack` appending one pixel.
QList<QByteArray> packed_rows(const QImage& design,
                              const std::function<void(QByteArray&, Rgba)>& pack) {
    QList<QByteArray> rows;
    for (int y = 0; y < design.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < design.width(); ++x)
            pack(row, pixel_at(design, x, y));
        rows.append(row);
    }
    return rows;
}

// Palette entries for the palette PNGs: key colour, the tolerance edge cases
// and assorted colours with assorted alpha (some fully transparent).
struct Palette {
    QByteArray plte;
    QByteArray trns;
    int size = 0;
};

Palette make_palette(int size) {
    const Rgba FIXED[] = {{0, 255, 0, 255},   {0, 255, 0, 128},  {10, 20, 30, 128},
                          {30, 225, 30, 255}, {31, 255, 0, 255}, {200, 10, 90, 0}};
    Palette palette;
    palette.size = size;
    for (int i = 0; i < size; ++i) {
        const Rgba c =
            i < 6 ? FIXED[i] : Rgba{(i * 53) % 256, (i * 97) % 256, (i * 31) % 256, (i * 71) % 256};
        palette.plte.append(char(c.r)).append(char(c.g)).append(char(c.b));
        palette.trns.append(char(c.a));
    }
    return palette;
}

QByteArray palette_png(const QImage& design, int depth) {
    const Palette palette = make_palette(depth == 8 ? 20 : 16);
    QList<QByteArray> rows;
    for (int y = 0; y < design.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < design.width(); ++x) {
            const Rgba p = pixel_at(design, x, y);
            const int index = (p.r + p.g) % palette.size;
            if (depth == 8)
                row.append(char(index));
            else if (x % 2 == 0)
                row.append(char(index << 4));
            else
                row.back() = char(row.back() | index);
        }
        rows.append(row);
    }
    return make_png(design.width(), design.height(), depth, 3, rows,
                    {png_chunk("PLTE", palette.plte), png_chunk("tRNS", palette.trns)});
}

// The design as a run-length encoded BMP over the opaque colours of a palette.
QByteArray rle8_bmp(const QImage& design) {
    const QList<QRgb> palette = {qRgb(0, 255, 0),  qRgb(30, 225, 30), qRgb(31, 255, 0),
                                 qRgb(10, 20, 30), qRgb(200, 10, 90), qRgb(250, 250, 250),
                                 qRgb(0, 0, 0),    qRgb(128, 64, 32)};
    QList<QByteArray> rows;
    for (int y = 0; y < design.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < design.width(); ++x)
            row.append(char((pixel_at(design, x, y).r / 8 + y / 7) % palette.size()));
        rows.append(row);
    }
    return make_bmp_rle8(design.width(), design.height(), palette, rows);
}

QByteArray one_bit_grey_png(const QImage& design) {
    QList<QByteArray> rows;
    for (int y = 0; y < design.height(); ++y) {
        QByteArray row((design.width() + 7) / 8, '\0');
        for (int x = 0; x < design.width(); ++x) {
            if (pixel_at(design, x, y).r > 127)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        rows.append(row);
    }
    return make_png(design.width(), design.height(), 1, 0, rows);
}

// Pillow's CMYK JPEG (fixtures/make_fixtures.py): the design is drawn there.
constexpr char CMYK_FIXTURE[] = "fixtures/cmyk_sheet.jpg";

QByteArray u16(int hi, int lo) {
    return QByteArray(1, char(hi)) + char(lo);
}

} // namespace

class BackgroundDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void key_rules_data();
    void key_rules();
    void key_after_standard_conversion_data();
    void key_after_standard_conversion();
    void sheet_formats_data();
    void sheet_formats();
    void cmyk_jpeg_keeps_its_colours();
    void sheet_through_a_pipe_data();
    void sheet_through_a_pipe();
    void running_out_of_memory_is_named_data();
    void running_out_of_memory_is_named();
    void sheets_come_upright_and_in_srgb_data();
    void sheets_come_upright_and_in_srgb();
    void shrunk_like_its_rgba_version_data();
    void shrunk_like_its_rgba_version();

private:
    const LineStampProcessor processor;
};

void BackgroundDecodingTest::key_rules_data() {
    QTest::addColumn<Rgba>("pixel");
    QTest::addColumn<Rgba>("key");      // alpha unused
    QTest::addColumn<int>("tolerance"); // -1: the default
    QTest::addColumn<Rgba>("expected");

    const Rgba green{0, 255, 0, 255};
    const Rgba black{0, 0, 0, 255};
    QTest::newRow("each channel exactly 30 off")
        << Rgba{30, 225, 30, 255} << green << -1 << TRANSPARENT_WHITE;
    QTest::newRow("red 31 off") << Rgba{31, 255, 0, 255} << green << -1 << Rgba{31, 255, 0, 255};
    QTest::newRow("green 31 off") << Rgba{0, 224, 0, 255} << green << -1 << Rgba{0, 224, 0, 255};
    QTest::newRow("blue 31 off") << Rgba{0, 255, 31, 255} << green << -1 << Rgba{0, 255, 31, 255};
    QTest::newRow("key colour half transparent")
        << Rgba{0, 255, 0, 128} << green << -1 << TRANSPARENT_WHITE;
    QTest::newRow("key colour fully transparent")
        << Rgba{0, 255, 0, 0} << green << -1 << TRANSPARENT_WHITE;
    QTest::newRow("other colour keeps alpha")
        << Rgba{10, 20, 30, 128} << green << -1 << Rgba{10, 20, 30, 128};
    QTest::newRow("transparent other colour kept")
        << Rgba{10, 20, 30, 0} << green << -1 << Rgba{10, 20, 30, 0};
    QTest::newRow("black key, all 30") << Rgba{30, 30, 30, 255} << black << -1 << TRANSPARENT_WHITE;
    QTest::newRow("black key, black") << Rgba{0, 0, 0, 255} << black << -1 << TRANSPARENT_WHITE;
    QTest::newRow("black key, one channel 31")
        << Rgba{0, 31, 0, 255} << black << -1 << Rgba{0, 31, 0, 255};
    QTest::newRow("white key") << Rgba{225, 255, 240, 200} << Rgba{255, 255, 255, 255} << -1
                               << TRANSPARENT_WHITE;
    QTest::newRow("tolerance 0, equal")
        << Rgba{5, 6, 7, 255} << Rgba{5, 6, 7, 255} << 0 << TRANSPARENT_WHITE;
    QTest::newRow("tolerance 0, one off")
        << Rgba{5, 6, 8, 255} << Rgba{5, 6, 7, 255} << 0 << Rgba{5, 6, 8, 255};
    QTest::newRow("tolerance 100") << Rgba{100, 155, 100, 255} << green << 100 << TRANSPARENT_WHITE;
    QTest::newRow("tolerance 100, 101 off")
        << Rgba{101, 155, 100, 255} << green << 100 << Rgba{101, 155, 100, 255};
    QTest::newRow("tolerance 300 takes everything")
        << Rgba{255, 0, 255, 17} << green << 300 << TRANSPARENT_WHITE;
    QTest::newRow("negative tolerance takes nothing")
        << Rgba{0, 255, 0, 255} << green << -1000 << Rgba{0, 255, 0, 255};
}

void BackgroundDecodingTest::key_rules() {
    QFETCH(Rgba, pixel);
    QFETCH(Rgba, key);
    QFETCH(int, tolerance);
    QFETCH(Rgba, expected);

    // The same pixel given as RGBA8888 and as (unpremultiplied) ARGB32, in
    // rows of 7 so that they are keyed both four at a time and singly.
    for (const QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_ARGB32}) {
        const QImage input = filled_image(7, 3, pixel).convertToFormat(format);
        const RgbTriple target{key.r, key.g, key.b};
        const QImage out = tolerance == -1 ? processor.remove_background(input, target)
                                           : processor.remove_background(input, target, tolerance);
        QCOMPARE(out.format(), QImage::Format_RGBA8888);
        const QString fault = first_difference(out, filled_image(7, 3, expected));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void BackgroundDecodingTest::key_after_standard_conversion_data() {
    QTest::addColumn<QImage::Format>("format");

    QTest::newRow("rgba8888") << QImage::Format_RGBA8888;
    QTest::newRow("argb32") << QImage::Format_ARGB32;
    QTest::newRow("argb32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("rgb32") << QImage::Format_RGB32;
    QTest::newRow("rgb888") << QImage::Format_RGB888;
    QTest::newRow("grayscale8") << QImage::Format_Grayscale8;
    QTest::newRow("indexed8") << QImage::Format_Indexed8;
    QTest::newRow("mono") << QImage::Format_Mono;
    QTest::newRow("rgba64") << QImage::Format_RGBA64;
}

// Any colour type is converted the standard way, transparency carried into
// alpha, then keyed; the caller's image stays as it was.
void BackgroundDecodingTest::key_after_standard_conversion() {
    QFETCH(QImage::Format, format);

    const QImage input = design_sheet().convertToFormat(format);
    QCOMPARE(input.format(), format);
    const QImage before = input.copy();

    const QImage out = processor.remove_background(input, GREEN);
    QCOMPARE(out.format(), QImage::Format_RGBA8888);
    const QImage expected = keyed(input.convertToFormat(QImage::Format_RGBA8888), 0, 255, 0);
    const QString fault = first_difference(out, expected);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(input == before, "remove_background changed its input");
}

void BackgroundDecodingTest::sheet_formats_data() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage::Format>("decoded_as"); // what Qt makes of the file

    const QImage design = design_sheet();
    const auto rows = [&design](const std::function<void(QByteArray&, Rgba)>& pack) {
        return packed_rows(design, pack);
    };
    const int w = SHEET_W;
    const int h = SHEET_H;

    // PNG, named as anything but PNG.
    QTest::newRow("png rgba 8 (Qt)")
        << "sheet.jpg" << encode_with_qt(design.convertToFormat(QImage::Format_ARGB32), "png")
        << QImage::Format_ARGB32;
    QTest::newRow("png rgb 8 (Qt)")
        << "sheet.bmp" << encode_with_qt(design.convertToFormat(QImage::Format_RGB32), "png")
        << QImage::Format_RGB32;
    QTest::newRow("png grey 8 (Qt)")
        << "sheet" << encode_with_qt(design.convertToFormat(QImage::Format_Grayscale8), "png")
        << QImage::Format_Grayscale8;
    QTest::newRow("png grey 1") << "sheet.jpeg" << one_bit_grey_png(design) << QImage::Format_Mono;
    QTest::newRow("png grey 16") << "sheet.jpg"
                                 << make_png(w, h, 16, 0, rows([](QByteArray& o, Rgba p) {
                                                 o += u16(p.r, p.g);
                                             }))
                                 << QImage::Format_Grayscale16;
    QTest::newRow("png grey+alpha 8")
        << "sheet.jpg"
        << make_png(w, h, 8, 4,
                    rows([](QByteArray& o, Rgba p) { o.append(char(p.r)).append(char(p.a)); }))
        << QImage::Format_ARGB32;
    QTest::newRow("png grey+alpha 16")
        << "sheet.jpg"
        << make_png(w, h, 16, 4,
                    rows([](QByteArray& o, Rgba p) { o += u16(p.r, p.g) + u16(p.a, p.b); }))
        << QImage::Format_RGBA64;
    QTest::newRow("png rgb 8 with tRNS")
        << "sheet.jpg"
        << make_png(w, h, 8, 2, rows([](QByteArray& o, Rgba p) {
                        o.append(char(p.r)).append(char(p.g)).append(char(p.b));
                    }),
                    {png_chunk("tRNS", u16(0, 0) + u16(0, 255) + u16(0, 0))})
        << QImage::Format_ARGB32;
    QTest::newRow("png rgba 16") << "sheet.jpg"
                                 << make_png(w, h, 16, 6, rows([](QByteArray& o, Rgba p) {
                                                 o += u16(p.r, p.b) + u16(p.g, p.r) +
                                                      u16(p.b, p.g) + u16(p.a, p.r);
                                             }))
                                 << QImage::Format_RGBA64;
    QTest::newRow("png rgba 8 interlaced")
        << "sheet.jpg" << make_interlaced_png(w, h, 6, 4, rows([](QByteArray& o, Rgba p) {
                                                  o.append(char(p.r)).append(char(p.g));
                                                  o.append(char(p.b)).append(char(p.a));
                                              }))
        << QImage::Format_ARGB32;
    QTest::newRow("png rgb 8 interlaced")
        << "sheet.jpg" << make_interlaced_png(w, h, 2, 3, rows([](QByteArray& o, Rgba p) {
                                                  o.append(char(p.r)).append(char(p.g));
                                                  o.append(char(p.b));
                                              }))
        << QImage::Format_RGB32;
    QTest::newRow("png palette 8 with tRNS")
        << "sheet.jpg" << palette_png(design, 8) << QImage::Format_Indexed8;
    QTest::newRow("png palette 4 with tRNS")
        << "sheet.jpg" << palette_png(design, 4) << QImage::Format_Indexed8;
    // JPEG, named as PNG.
    QTest::newRow("jpeg colour") << "sheet.png"
                                 << encode_with_qt(design.convertToFormat(QImage::Format_RGB32),
                                                   "jpg", 90)
                                 << QImage::Format_RGB32;
    QTest::newRow("jpeg grey") << "sheet.png"
                               << encode_with_qt(design.convertToFormat(QImage::Format_Grayscale8),
                                                 "jpg", 90)
                               << QImage::Format_Grayscale8;
    QTest::newRow("jpeg cmyk") << "sheet.png" << read_file(QFINDTESTDATA(CMYK_FIXTURE))
                               << QImage::Format_RGB32;
    // BMP, named as PNG or JPEG.
    const QByteArray bmp24 = encode_with_qt(design.convertToFormat(QImage::Format_RGB32), "bmp");
    QTest::newRow("bmp 24 bit bottom-up") << "sheet.png" << bmp24 << QImage::Format_RGB32;
    QTest::newRow("bmp 24 bit top-down")
        << "sheet.png" << as_top_down_bmp(bmp24) << QImage::Format_RGB32;
    QTest::newRow("bmp 8 bit palette")
        << "sheet.png" << encode_with_qt(design.convertToFormat(QImage::Format_Indexed8), "bmp")
        << QImage::Format_Indexed8;
    QTest::newRow("bmp 1 bit") << "sheet.jpg"
                               << encode_with_qt(design.convertToFormat(QImage::Format_Mono), "bmp")
                               << QImage::Format_Mono;
    QTest::newRow("bmp 8 bit run-length encoded")
        << "sheet.png" << rle8_bmp(design) << QImage::Format_Indexed8;
    QTest::newRow("bmp 32 bit with alpha")
        << "sheet.png" << make_bmp32_with_alpha(design) << QImage::Format_ARGB32;
    QTest::newRow("bmp 24 bit with the old 12-byte header")
        << "sheet.png" << make_core_header_bmp(design) << QImage::Format_RGB32;
    // WebP and GIF, which generators and chat apps hand out, named as PNG.
    QTest::newRow("webp lossless")
        << "sheet.png" << encode_with_qt(design.convertToFormat(QImage::Format_ARGB32), "webp", 100)
        << QImage::Format_ARGB32;
    QTest::newRow("webp lossy") << "sheet.png"
                                << encode_with_qt(design.convertToFormat(QImage::Format_RGB32),
                                                  "webp", 80)
                                << QImage::Format_RGB32;
    QTest::newRow("gif") << "sheet.png" << make_gif(design.convertToFormat(QImage::Format_Indexed8))
                         << QImage::Format_RGB32;
}

// A 2 x 2 grid of 90 x 60 cells: each cell fits its canvas, so each stamp
// must hold exactly the cell of the sheet as Qt decodes and converts it,
// keyed when a key colour is given.
void BackgroundDecodingTest::sheet_formats() {
    QFETCH(QString, file_name);
    QFETCH(QByteArray, bytes);
    QFETCH(QImage::Format, decoded_as);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString sheet_path = tmp.filePath(file_name);
    QVERIFY(write_file(sheet_path, bytes));

    QImageReader reader(sheet_path);
    reader.setDecideFormatFromContent(true);
    const QImage decoded = reader.read();
    QCOMPARE(decoded.size(), QSize(SHEET_W, SHEET_H));
    QCOMPARE(decoded.format(), decoded_as);
    const QImage expected_sheet = decoded.convertToFormat(QImage::Format_RGBA8888);

    for (const std::optional<RgbTriple>& key : {std::optional<RgbTriple>(), std::optional(GREEN)}) {
        const QString out_dir = tmp.filePath(key ? "keyed" : "plain");
        const QStringList stamps = processor.split_image(sheet_path, 2, 2, key, out_dir, 4);
        QCOMPARE(stamps.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QImage cell = expected_sheet.copy((i % 2) * 90, (i / 2) * 60, 90, 60);
            if (key)
                cell = keyed(cell, 0, 255, 0);
            const QString fault = canvas_fault(load_image(stamps[i]), cell, QPoint(140, 130));
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1, stamp %2: %3")
                                                     .arg(key ? "keyed" : "not keyed")
                                                     .arg(i + 1)
                                                     .arg(fault)));
        }
    }
}

// The formats test compares with Qt's own decode; this one checks that the
// CMYK decode itself is right, with inverted CMYK, so that green is keyed.
void BackgroundDecodingTest::cmyk_jpeg_keeps_its_colours() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString fixture = QFINDTESTDATA(CMYK_FIXTURE);
    QVERIFY(!fixture.isEmpty());
    const QStringList stamps =
        processor.split_image(fixture, 2, 2, GREEN, tmp.filePath(QStringLiteral("out")), 4);
    QCOMPARE(stamps.size(), 4);
    const QImage first = to_rgba(load_image(stamps[0]));
    const QPoint cell_at(140, 130); // a 90 x 60 cell centred on its canvas
    QCOMPARE(pixel_at(first, cell_at.x() + 2, cell_at.y() + 2).a, 0);
    const Rgba red = pixel_at(first, cell_at.x() + 45, cell_at.y() + 30);
    QVERIFY2(std::abs(red.r - 220) <= 12 && std::abs(red.g - 40) <= 12 &&
                 std::abs(red.b - 60) <= 12 && red.a == 255,
             QTest::toString(red));
}

void BackgroundDecodingTest::sheet_through_a_pipe_data() {
    QTest::addColumn<QByteArray>("bytes");

    const QImage design = design_sheet();
    QTest::newRow("jpeg") << encode_with_qt(design.convertToFormat(QImage::Format_RGB32), "jpg",
                                            90);
    QTest::newRow("rgb png") << encode_with_qt(design.convertToFormat(QImage::Format_RGB32), "png");
    QTest::newRow("bmp") << encode_with_qt(design.convertToFormat(QImage::Format_RGB32), "bmp");
    QTest::newRow("gif") << make_gif(design.convertToFormat(QImage::Format_Indexed8));
}

// A sheet given through a pipe (a shell's <(...)) cannot be read twice, as
// the decoders may; it makes the same stamps as the file it came from.
void BackgroundDecodingTest::sheet_through_a_pipe() {
    QFETCH(QByteArray, bytes);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString file = tmp.filePath(QStringLiteral("sheet"));
    QVERIFY(write_file(file, bytes));
    const QString fifo = tmp.filePath(QStringLiteral("pipe"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::thread writer([&] {
        QFile out(fifo);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    });
    QStringList from_pipe;
    try {
        from_pipe = processor.split_image(fifo, 2, 2, GREEN, tmp.filePath("piped"), 4);
    } catch (...) {
        writer.join();
        throw;
    }
    writer.join();
    const QStringList from_file = processor.split_image(file, 2, 2, GREEN, tmp.filePath("file"), 4);
    QCOMPARE(from_pipe.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(load_image(from_pipe[i]), load_image(from_file[i]));
}

void BackgroundDecodingTest::running_out_of_memory_is_named_data() {
    QTest::addColumn<QByteArray>("bytes");

    // 6000 x 6000 pixels take 137 MB decoded, in files of a few hundred KB.
    const QImage flat = filled_image(6000, 6000, {0, 255, 0, 255});
    QTest::newRow("png") << encode_with_qt(flat.convertToFormat(QImage::Format_RGB32), "png");
    QTest::newRow("jpeg") << encode_with_qt(flat.convertToFormat(QImage::Format_RGB32), "jpg", 50);
}

// With too little address space left for its pixels, a sheet fails with
// that said, not as a damaged file.
void BackgroundDecodingTest::running_out_of_memory_is_named() {
    QFETCH(QByteArray, bytes);
#ifdef PANELQUILL_SANITIZED
    QSKIP("the sanitizers' allocator stops the process when memory runs out");
#endif
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString sheet = tmp.filePath(QStringLiteral("sheet.img"));
    QVERIFY(write_file(sheet, bytes));

    // The address space now in use, plus 64 MB: less than the pixels need.
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    qint64 in_use = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            in_use = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    QVERIFY(in_use > 0);
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(in_use + (64 << 20));
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    QString message;
    try {
        processor.read_sheet(sheet);
    } catch (const StampError& error) {
        message = error.description();
    }
    setrlimit(RLIMIT_AS, &before);
    QVERIFY2(message.contains("there is not enough memory to decode its 6000 x 6000 pixels"),
             qPrintable(message));
}

void BackgroundDecodingTest::sheets_come_upright_and_in_srgb_data() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("bytes");

    const QImage picture = noise_image(300, 150, 5, false).convertToFormat(QImage::Format_RGB32);
    // Orientation 6: turned a quarter clockwise to show it.
    QTest::newRow("jpeg with orientation tag")
        << "sheet.jpg" << with_orientation(encode_with_qt(picture, "jpg", 95), 6);
    QImage profiled = picture;
    profiled.setColorSpace(QColorSpace::AdobeRgb);
    QTest::newRow("png with colour profile") << "sheet.png" << encode_with_qt(profiled, "png");
    QTest::newRow("jpeg with colour profile") << "sheet.jpg" << encode_with_qt(profiled, "jpg", 95);
    QByteArray gamma;
    append_u32(gamma, 100000); // linear
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QList<QByteArray> rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.append(QByteArray(reinterpret_cast<const char*>(rgb.constScanLine(y)), 300 * 3));
    QTest::newRow("png with gamma")
        << "sheet.png" << make_png(300, 150, 8, 2, rows, {png_chunk("gAMA", gamma)});
}

// The sheet is read as a viewer shows it: the stamp holds the decode turned
// by the orientation tag and converted to sRGB, not the pixels as stored.
void BackgroundDecodingTest::sheets_come_upright_and_in_srgb() {
    QFETCH(QString, file_name);
    QFETCH(QByteArray, bytes);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString sheet_path = tmp.filePath(file_name);
    QVERIFY(write_file(sheet_path, bytes));

    QImageReader plain_reader(sheet_path);
    const QImage plain = plain_reader.read();
    QVERIFY(!plain.isNull());
    // The file must really carry a tag or profile that would change the pixels.
    QImageReader tagged_reader(sheet_path);
    tagged_reader.setAutoTransform(true);
    QImage transformed = tagged_reader.read();
    if (transformed.colorSpace().isValid())
        transformed.convertToColorSpace(QColorSpace::SRgb);
    QVERIFY(!first_difference(transformed, plain).isEmpty());

    const QStringList stamps =
        processor.split_image(sheet_path, 1, 1, std::nullopt, tmp.filePath("out"), 1);
    QCOMPARE(stamps.size(), 1);
    const QPoint offset((370 - transformed.width()) / 2, (320 - transformed.height()) / 2);
    const QString fault = canvas_fault(load_image(stamps[0]), to_rgba(transformed), offset);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void BackgroundDecodingTest::shrunk_like_its_rgba_version_data() {
    QTest::addColumn<QByteArray>("bytes");

    const QImage design = noise_image(740, 500, 6, true);
    QList<QByteArray> grey16_rows;
    for (int y = 0; y < design.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < design.width(); ++x)
            row += u16(pixel_at(design, x, y).r, pixel_at(design, x, y).g);
        grey16_rows.append(row);
    }
    QTest::newRow("png palette 8 with tRNS") << palette_png(design, 8);
    QTest::newRow("png grey 16") << make_png(740, 500, 16, 0, grey16_rows);
    QTest::newRow("bmp 8 bit palette")
        << encode_with_qt(design.convertToFormat(QImage::Format_Indexed8), "bmp");
    QTest::newRow("jpeg grey") << encode_with_qt(design.convertToFormat(QImage::Format_Grayscale8),
                                                 "jpg", 90);
}

// Without a key colour a cell of another colour type is converted to RGBA8888
// before it is shrunk: the stamp equals that of the same sheet saved as RGBA.
void BackgroundDecodingTest::shrunk_like_its_rgba_version() {
    QFETCH(QByteArray, bytes);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString sheet_path = tmp.filePath("sheet.img");
    QVERIFY(write_file(sheet_path, bytes));
    const QImage rgba = load_image(sheet_path);
    QCOMPARE(rgba.size(), QSize(740, 500));
    const QString rgba_path = tmp.filePath("rgba.png");
    QVERIFY(write_file(rgba_path, encode_with_qt(rgba, "png")));

    const QStringList stamps =
        processor.split_image(sheet_path, 1, 1, std::nullopt, tmp.filePath("a"), 1);
    const QStringList expected =
        processor.split_image(rgba_path, 1, 1, std::nullopt, tmp.filePath("b"), 1);
    QCOMPARE(stamps.size(), 1);
    QCOMPARE(expected.size(), 1);
    const QImage stamp = load_image(stamps[0]);
    QCOMPARE(visible_bounds(stamp).size(), QSize(370, 250));
    const QString fault = first_difference(stamp, load_image(expected[0]));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(BackgroundDecodingTest)
#include "tst_background_decoding.moc"
