// The processor's own PNG reader and writer, checked against Qt's decoder:
// every filter type and chunk layout the reader takes must give exactly Qt's
// pixels, whatever it declines must still decode through Qt, damage must fail,
// and the writer's files must decode to exactly the pixels given.

#include "processing/base/stamp_error.h"
#include "processing/codec/image_reader.h"
#include "processing/codec/png_row_stream.h"
#include "processing/codec/png_unfilter.h"
#include "processing/codec/png_writer.h"
#include "processing/image_processor.h"
#include "support/test_images.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Picks whichever of left a, above b and above-left c lies nearest to a + b - c. The order of the
// tests settles ties: a before b before c, as the PNG format requires. With a = 6, b = 12, c = 10
// the estimate is 8, a and c are both 2 away, and a wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Row y of `rows` filtered with `filter` (0-4), `bpp` bytes per pixel.
QByteArray filtered_row(const QList<QByteArray>& rows, int y, int filter, int bpp) {
    const QByteArray& cur = rows[y];
    // The top row has nothing above it, so it is predicted from zeros, which is also what a
    // decoder assumes there.
    const QByteArray up = y > 0 ? rows[y - 1] : QByteArray(cur.size(), '\0');
    QByteArray out(1, char(filter));
    for (int i = 0; i < cur.size(); ++i) {
        // The left neighbour is the same channel one pixel back, hence bpp bytes and not one. Left
        // of the first pixel it counts as 0, and so does the above-left byte.
        const int a = i >= bpp ? uchar(cur[i - bpp]) : 0;
        const int b = uchar(up[i]);
        const int c = i >= bpp ? uchar(up[i - bpp]) : 0;
        // The table is indexed by the filter number, so filter must stay within 0 to 4. The
        // average is taken in int, so a sum above 255 such as 200 + 100 gives 150 and does not
        // wrap first.
        const int predictors[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
        // Predictions come from the unfiltered bytes, and the difference is kept modulo 256. A
        // byte of 5 predicted as 10 is stored as 251, and adding 10 back gives 261, which wraps to
        // 5 again.
        out.append(char(uchar(cur[i]) - predictors[filter]));
    }
    return out;
}

// The packed rows of `img` (RGBA8888) as RGB or RGBA bytes.
QList<QByteArray> packed_rows(const QImage& img, bool alpha) {
    // Without alpha the fourth value of each pixel is dropped, so such a file can decode back to
    // img only where img is opaque.
    QList<QByteArray> rows;
    for (int y = 0; y < img.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < img.width(); ++x) {
            const Rgba p = pixel_at(img, x, y);
            row.append(char(p.r)).append(char(p.g)).append(char(p.b));
            if (alpha)
                row.append(char(p.a));
        }
        rows.append(row);
    }
    return rows;
}

// A PNG of `img` whose row y uses filter filters[y % size], with the image
// data split over IDAT chunks of `idat_size` bytes.
QByteArray filtered_png(const QImage& img, bool alpha, const QList<int>& filters, int idat_size,
                        const QList<QByteArray>& ancillary = {}) {
    const QList<QByteArray> rows = packed_rows(img, alpha);
    QByteArray raw;
    for (int y = 0; y < rows.size(); ++y)
        raw += filtered_row(rows, y, filters[y % filters.size()], alpha ? 4 : 3);
    // qCompress puts a four-byte length before the zlib stream. PNG wants the bare stream, so
    // those bytes are cut off.
    const QByteArray zlib = qCompress(raw, 6).mid(4);
    QByteArray png =
        PNG_SIGNATURE + png_ihdr(quint32(img.width()), quint32(img.height()), 8, alpha ? 6 : 2);
    // Extra chunks go between IHDR and the first IDAT, where a tRNS chunk has to stand to take
    // effect.
    for (const QByteArray& chunk : ancillary)
        png += chunk;
    // The final chunk holds whatever is left, since mid() stops at the end of the data. idat_size
    // must be positive, or the loop would not advance.
    for (qsizetype at = 0; at < zlib.size(); at += idat_size)
        png += png_chunk("IDAT", zlib.mid(at, idat_size));
    return png + png_chunk("IEND", {});
}

// Linux shows each thread of the process as a directory under /proc/self/task, so counting the
// entries counts the threads. The dot entries are left out because they would add two.
int thread_count() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

class PngCodecTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, and a failed check here keeps that row from running
    // without a usable directory.
    void init() { QVERIFY(dir.isValid()); }

    void reader_matches_qt_data();
    void reader_matches_qt();
    void rows_read_in_pieces_data() { reader_matches_qt_data(); }
    void rows_read_in_pieces();
    void unfilter_matches_reference();
    void declined_files_still_decode_data();
    void declined_files_still_decode();
    void damaged_files_fail_data();
    void damaged_files_fail();
    void writer_round_trip_data();
    void writer_round_trip();
    void a_run_starts_no_thread();

private:
    // Stops the whole program on failure, because QVERIFY expands to a bare return and cannot be
    // used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        if (!write_file(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Shared by all tests of the object, and deleted with its contents when the object is
    // destroyed.
    QTemporaryDir dir;
};

void PngCodecTest::reader_matches_qt_data() {
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QList<int>>("filters");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("idat_size");

    // Row y takes entry y % size. The mixed set starts with 4, so the Paeth filter also meets a
    // top row, and it follows the order of names below, which is matched by index.
    const QList<QList<int>> filter_sets = {{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0, 2}};
    const char* names[] = {"none", "sub", "up", "average", "paeth", "mixed"};
    for (const bool alpha : {false, true}) {
        for (int f = 0; f < filter_sets.size(); ++f) {
            // A 1x1 picture has neither a left nor an upper neighbour. 17 rows run through the six
            // mixed filters twice and then five of them again.
            for (const QSize size : {QSize(1, 1), QSize(33, 17)}) {
                QTest::addRow("%s %s %dx%d", alpha ? "rgba" : "rgb", names[f], size.width(),
                              size.height())
                    << alpha << filter_sets[f] << size << (1 << 20);
            }
        }
    }
    // With one byte per IDAT, the stream is broken at each possible place, so the reader has to
    // carry its decompression state across chunk borders.
    QTest::newRow("rgb, image data in 1-byte chunks")
        << false << QList<int>{4, 1} << QSize(9, 7) << 1;
    QTest::newRow("rgba, one large chunk") << true << QList<int>{2} << QSize(200, 90) << (1 << 24);
}

void PngCodecTest::reader_matches_qt() {
    QFETCH(bool, alpha);
    QFETCH(QList<int>, filters);
    QFETCH(QSize, size);
    QFETCH(int, idat_size);

    const QImage source = noise_image(size.width(), size.height(), 7, alpha);
    const QString path =
        write(QStringLiteral("sheet.png"), filtered_png(source, alpha, filters, idat_size));
    // Checking the built file through the other loader first means that a mistake in the helpers
    // above shows up here and is not blamed on the reader.
    QCOMPARE(first_difference(load_image(path), source), QString()); // the file itself is right
    QCOMPARE(first_difference(to_rgba(read_image(path, "sheet image")), source), QString());
}

void PngCodecTest::rows_read_in_pieces() {
    QFETCH(bool, alpha);
    QFETCH(QList<int>, filters);
    QFETCH(QSize, size);
    QFETCH(int, idat_size);

    // Rows asked for 1, 2, 3, ... at a time, into a buffer with a gap after
    // each row, must come out as the whole picture does.
    const QImage source = noise_image(size.width(), size.height(), 9, alpha);
    PngRowStream rows(filtered_png(source, alpha, filters, idat_size));
    QVERIFY(rows.valid());
    QCOMPARE(rows.size(), size);
    // Output is four bytes a pixel even for an RGB file. The extra 12 bytes make the stride differ
    // from the row length, so a reader that ignored the stride would put rows in the wrong place.
    const qsizetype stride = size.width() * 4 + 12;
    QByteArray pixels(stride * size.height(), '\x5a');
    // y moves on by the number of rows just read before count grows. For 17 rows the requests are
    // 1, 2, 3, 4, 5 and then 6 cut down to 2, which lands exactly on the end.
    for (int y = 0, count = 1; y < size.height(); y += count, ++count) {
        count = std::min(count, size.height() - y);
        QVERIFY(
            rows.read_rows(reinterpret_cast<uchar*>(pixels.data()) + y * stride, stride, count));
    }
    // Asking past the last row must be refused, and the stream must still finish properly after
    // that refusal.
    QVERIFY(!rows.read_rows(reinterpret_cast<uchar*>(pixels.data()), stride, 1)); // no more rows
    QVERIFY(rows.finish());
    // Four bytes a pixel as the source has them (alpha 255 without alpha),
    // the gaps untouched.
    const QImage expected = to_rgba(source);
    const qsizetype row_bytes = size.width() * 4;
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray row = pixels.mid(y * stride, stride);
        QCOMPARE(row.left(row_bytes),
                 QByteArray(reinterpret_cast<const char*>(expected.constScanLine(y)), row_bytes));
        // A write beyond the last pixel of a row would overwrite some of the filler bytes and be
        // caught here.
        QCOMPARE(row.mid(row_bytes), QByteArray(stride - row_bytes, '\x5a'));
    }
}

void PngCodecTest::unfilter_matches_reference() {
    // Every filter type, both pixel sizes a sheet has, rows of one pixel and
    // of many, with and without the row above, over bytes of every value.
    quint32 state = 12345;
    // A fixed starting state gives the same bytes on each run, so a failure can be repeated. The
    // top eight bits are used because the low bits of such a generator repeat after short periods.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return uchar(state >> 24);
    };
    for (const size_t bpp : {3, 4}) {
        // One pixel has no left neighbour at all. 1001 pixels make 3003 or 4004 bytes, neither a
        // multiple of 16, so code that works in wide blocks must also handle a remainder.
        for (const size_t pixels : {1, 2, 5, 64, 1001}) {
            const size_t n = pixels * bpp;
            QByteArray up(qsizetype(n), '\0'), row(qsizetype(n), '\0');
            for (int filter = 0; filter <= 4; ++filter) {
                for (const bool first_row : {false, true}) {
                    for (size_t i = 0; i < n; ++i) {
                        up[qsizetype(i)] = char(next());
                        row[qsizetype(i)] = char(next());
                    }
                    // Both functions undo the filter in place, so each gets its own copy of the
                    // same input.
                    QByteArray fast = row, reference = row;
                    // A null pointer stands for the missing row above the first one, and both
                    // functions must then predict from zeros.
                    const auto* above =
                        first_row ? nullptr : reinterpret_cast<const uchar*>(up.constData());
                    QVERIFY(unfilter_row(uchar(filter), reinterpret_cast<uchar*>(fast.data()),
                                         above, n, bpp));
                    QVERIFY(unfilter_row_reference(
                        uchar(filter), reinterpret_cast<uchar*>(reference.data()), above, n, bpp));
                    QVERIFY2(fast == reference,
                             qPrintable(QStringLiteral("filter %1, %2 bytes a "
                                                       "pixel, %3 pixels%4")
                                            .arg(filter)
                                            .arg(bpp)
                                            .arg(pixels)
                                            .arg(first_row ? ", first row" : "")));
                }
            }
        }
    }
}

void PngCodecTest::declined_files_still_decode_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Rgba>("first_pixel");

    const QImage img = filled_image(4, 3, {10, 200, 30, 255});
    // For RGB, tRNS holds three 16-bit samples, here 10, 200 and 30. All pixels have that colour,
    // so they turn transparent and the expected alpha is 0. The length 6 is passed because the
    // bytes contain zeros that would end a C string.
    QTest::newRow("rgb with a colour key (tRNS)")
        << filtered_png(img, false, {0}, 1 << 20,
                        {png_chunk("tRNS", QByteArray("\0\x0a\0\xc8\0\x1e", 6))})
        << Rgba{10, 200, 30, 0};
    QImage indexed(4, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 200, 30)});
    indexed.fill(0);
    QTest::newRow("palette") << encode_with_qt(indexed, "png") << Rgba{10, 200, 30, 255};
    // Widening to 16 bits and back loses nothing: 10 becomes 2570, which is 10 * 257, and returns
    // to 10.
    QTest::newRow("16-bit rgba") << encode_with_qt(img.convertToFormat(QImage::Format_RGBA64),
                                                   "png")
                                 << Rgba{10, 200, 30, 255};
    QTest::newRow("grey") << encode_with_qt(filled_image(4, 3, {77, 77, 77, 255})
                                                .convertToFormat(QImage::Format_Grayscale8),
                                            "png")
                          << Rgba{77, 77, 77, 255};
}

void PngCodecTest::declined_files_still_decode() {
    QFETCH(QByteArray, file);
    QFETCH(Rgba, first_pixel);

    const QString path = write(QStringLiteral("declined.png"), file);
    const QImage qt = load_image(path);
    QVERIFY(!qt.isNull());
    const QImage ours = to_rgba(read_image(path, "sheet image"));
    QCOMPARE(first_difference(ours, qt), QString());
    // The fixed expected pixel catches the case where both decoders agree on a wrong value.
    QCOMPARE(pixel_at(ours, 0, 0), first_pixel);
}

void PngCodecTest::damaged_files_fail_data() {
    QTest::addColumn<QByteArray>("file");

    const QImage img = noise_image(16, 8, 3, true);
    const QByteArray good = filtered_png(img, true, {4, 1}, 1 << 20);
    const qsizetype idat = good.indexOf("IDAT");

    QByteArray bad_crc = good;
    // The data starts 4 bytes after the chunk type's position, so this flips a bit inside it while
    // the stored CRC stays as it was.
    bad_crc[idat + 10] = char(bad_crc[idat + 10] ^ 0x40);
    QTest::newRow("damaged image data (CRC mismatch)") << bad_crc;
    QTest::newRow("cut off in the image data") << good.left(idat + 30);
    QByteArray unknown_critical = good;
    // The 25 bytes are the whole IHDR chunk: length 4, type 4, data 13, CRC 4. The new chunk
    // therefore lands right after it. The capital first letter marks it as critical, so a decoder
    // may not skip it.
    unknown_critical.insert(PNG_SIGNATURE.size() + 25, png_chunk("ABCD", "x"));
    QTest::newRow("unknown critical chunk") << unknown_critical;

    const QList<QByteArray> rows = packed_rows(img, true);
    QByteArray raw;
    for (int y = 0; y < rows.size(); ++y)
        raw += filtered_row(rows, y, 0, 4);
    QByteArray wrong_sum = qCompress(raw).mid(4);
    // The last byte belongs to the Adler-32 sum that closes a zlib stream. The chunk is built
    // afterwards, so its CRC fits the altered bytes and the inner sum alone is wrong.
    wrong_sum[wrong_sum.size() - 1] = char(wrong_sum[wrong_sum.size() - 1] ^ 0x01);
    QTest::newRow("image data whose checksum does not match")
        << PNG_SIGNATURE + png_ihdr(16, 8, 8, 6) + png_chunk("IDAT", wrong_sum) +
               png_chunk("IEND", {});
    // A raw row is one filter byte and 64 pixel bytes, so row 3 begins at 65 * 3 = 195.
    raw[(rows[0].size() + 1) * 3] = char(7); // row 3 claims filter type 7
    QTest::newRow("unknown filter type") << PNG_SIGNATURE + png_ihdr(16, 8, 8, 6) +
                                                png_chunk("IDAT", qCompress(raw).mid(4)) +
                                                png_chunk("IEND", {});
    QTest::newRow("image data too short")
        << PNG_SIGNATURE + png_ihdr(16, 8, 8, 6) +
               png_chunk("IDAT", qCompress(raw.left(raw.size() / 2)).mid(4)) +
               png_chunk("IEND", {});
}

void PngCodecTest::damaged_files_fail() {
    QFETCH(QByteArray, file);
    const QString path = write(QStringLiteral("damaged.png"), file);
    try {
        read_image(path, QStringLiteral("sheet image"));
        QFAIL("a damaged file decoded");
    } catch (const StampError& error) {
        // The message has to name the file, so that a user can tell which sheet is broken.
        QVERIFY2(error.description().contains(path), qPrintable(error.description()));
    }
}

void PngCodecTest::writer_round_trip_data() {
    QTest::addColumn<QImage>("image");

    // Flat art and noise take the two row-filter strategies of the writer.
    QImage flat = filled_image(370, 320, {255, 255, 255, 0});
    // Squares of 20 pixels on a transparent ground: at (60, 40) 3 + 2 is odd and gives the opaque
    // colour, at (80, 40) 4 + 2 is even and gives the half-transparent one.
    for (int y = 40; y < 280; ++y) {
        for (int x = 60; x < 300; ++x)
            set_pixel(flat, x, y,
                      (x / 20 + y / 20) % 2 ? Rgba{200, 40, 60, 255} : Rgba{20, 20, 20, 128});
    }
    QTest::newRow("flat drawing") << flat;
    QTest::newRow("noise with every alpha value") << noise_image(370, 320, 11, true);
    QTest::newRow("one pixel") << filled_image(1, 1, {1, 2, 3, 4});
    // Alpha equals x while the colours stay strong at low alpha: x = 100 gives 100, 155, 188, 100.
    // Going through premultiplied colour would lose such values near the left edge.
    QImage ramp(256, 4, QImage::Format_RGBA8888);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 256; ++x)
            set_pixel(ramp, x, y, {x, 255 - x, (x * 7) & 255, x});
    }
    QTest::newRow("gradient through every alpha value") << ramp;
}

void PngCodecTest::writer_round_trip() {
    QFETCH(QImage, image);
    const QString path = dir.filePath(QStringLiteral("out.png"));
    write_rgba_png(image, path);

    QString error;
    const auto chunks = parse_png_chunks(read_file(path), &error);
    QVERIFY2(chunks, qPrintable(error));
    QStringList types;
    for (const PngChunk& c : *chunks)
        types << QString::fromLatin1(c.type);
    // The list must match exactly, so the writer has to put all image data in a single IDAT and
    // add no other chunks, whatever the picture's size.
    QCOMPARE(types, (QStringList{"IHDR", "IDAT", "IEND"}));
    QCOMPARE(first_difference(load_image(path), image), QString());
}

void PngCodecTest::a_run_starts_no_thread() {
#ifndef Q_OS_LINUX
    QSKIP("counts threads through /proc");
#else
    // Qt converts and scales large images on its global thread pool, whose
    // threads outlive the call: any thread started during the run is still
    // there afterwards. Sheets that take the processor's own paths and Qt's.
    const QImage big = noise_image(1024, 1024, 5, false);
    const QString jpeg = write(QStringLiteral("sheet.jpg"), encode_with_qt(big, "jpg", 90));
    const QString palette =
        write(QStringLiteral("palette.png"),
              encode_with_qt(big.convertToFormat(QImage::Format_Indexed8), "png"));
    const QString rgb = write(QStringLiteral("rgb.png"), encode_with_qt(big, "png"));
    // Counted after the sheets are encoded, so threads that Qt starts for that work are not
    // charged to the run.
    const int before = thread_count();
    const LineStampProcessor processor;
    for (const QString& sheet : {jpeg, palette, rgb})
        processor.split_image(sheet, 1, 2, RgbTriple{0, 255, 0}, dir.filePath("out"), 2);
    // The same sheet once more without a colour, so that a run lacking one is measured too.
    processor.split_image(rgb, 1, 1, std::nullopt, dir.filePath("out"), 1);
    QCOMPARE(thread_count(), before);
#endif
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(PngCodecTest)
#include "tst_png_codec.moc"
