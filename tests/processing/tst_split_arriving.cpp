// A run on a sheet whose rows still decode (ArrivingSheet) writes exactly the
// files a run on the decoded sheet writes, keeps what the layout reading
// needs of the sheet, and writes nothing when the rows stop arriving.

#include "processing/base/stamp_error.h"
#include "processing/codec/arriving_sheet.h"
#include "processing/image_processor.h"
#include "support/noisy_sheet.h"
#include "support/sample_reading.h"
#include "support/test_images.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs one job on a fully read sheet and on an ArrivingSheet opened from the same file, then
// compares the packages, the reports and what is left of the sheet. A second test feeds files
// whose damage lies inside the image data and expects an exception and an empty folder. The
// helpers reduce results to values that one QCOMPARE can judge: coverage becomes pairs of
// transparent and total. One temporary directory serves the whole test object, so rows write over
// each other's files and the two tests need separate folder names.
QList<QPair<qint64, qint64>> coverage(const QList<BorderCoverage>& cells) {
    QList<QPair<qint64, qint64>> pairs;
    for (const BorderCoverage& cell : cells)
        pairs.append({cell.transparent, cell.total});
    return pairs;
}

// Maps each name to the file's whole content, so one comparison catches a missing file, an extra
// one or a changed byte.
QMap<QString, QByteArray> package_files(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : folder_entries(folder))
        files.insert(name, read_file(QDir(folder).filePath(name)));
    return files;
}

} // namespace

Q_DECLARE_METATYPE(Grid)
Q_DECLARE_METATYPE(KeyMode)
Q_DECLARE_METATYPE(FitMode)
Q_DECLARE_METATYPE(CellMode)

class SplitArrivingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void same_files_as_the_decoded_sheet_data();
    void same_files_as_the_decoded_sheet();
    void rows_that_stop_arriving_write_nothing_data();
    void rows_that_stop_arriving_write_nothing();
    void a_watcher_that_fails_ends_the_arrival();

private:
    QTemporaryDir dir;
};

void SplitArrivingTest::same_files_as_the_decoded_sheet_data() {
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("count");
    QTest::addColumn<KeyMode>("mode");
    QTest::addColumn<FitMode>("fit");
    QTest::addColumn<CellMode>("cells");

    QTest::newRow("3x3, 8 stamps")
        << Grid{3, 3} << 8 << KeyMode::Exact << FitMode::Cell << CellMode::Grid;
    QTest::newRow("2x4, clean edges, drawings filling the canvas")
        << Grid{2, 4} << 8 << KeyMode::CleanEdges << FitMode::Content << CellMode::Grid;
    QTest::newRow("4x2, fewer stamps than cells")
        << Grid{4, 2} << 3 << KeyMode::Exact << FitMode::Cell << CellMode::Grid;
    QTest::newRow("following drawings: the sheet is taken whole")
        << Grid{3, 3} << 9 << KeyMode::Exact << FitMode::Cell << CellMode::Objects;
    QTest::newRow("one cell: the sheet is taken whole")
        << Grid{1, 1} << 1 << KeyMode::CleanEdges << FitMode::Cell << CellMode::Grid;
}

void SplitArrivingTest::same_files_as_the_decoded_sheet() {
    QFETCH(Grid, grid);
    QFETCH(int, count);
    QFETCH(KeyMode, mode);
    QFETCH(FitMode, fit);
    QFETCH(CellMode, cells);

    // Tall enough that the rows arrive in many pieces while cells are made.
    const QImage sheet = noisy_sheet(QSize(400 / grid.cols, 600 / grid.rows), grid.rows, grid.cols,
                                     QColor(0, 255, 0), 3);
    const QString path = dir.filePath(QStringLiteral("sheet.png"));
    QVERIFY(write_file(path, rgb_png(sheet)));
    const LineStampProcessor processor;
    const auto job = [&](const QString& folder) {
        return StampJob{.sheet = path,
                        .package_folder = dir.filePath(folder),
                        .grid = grid,
                        .count = count,
                        .key = RgbTriple{0, 255, 0},
                        .keying = KeySettings(mode),
                        .fit = fit,
                        .cells = cells};
    };
    KeyingReport decoded_report, arriving_report;
    const QStringList decoded =
        processor.split_sheet(processor.read_sheet(path), job("decoded"), &decoded_report);
    const std::unique_ptr<ArrivingSheet> arriving = processor.open_arriving_sheet(path);
    QVERIFY(arriving);
    SheetSample sample;
    const QStringList written =
        processor.split_sheet(*arriving, job("arriving"), &arriving_report, &sample);

    QCOMPARE(written.size(), decoded.size());
    QCOMPARE(package_files(dir.filePath("arriving")), package_files(dir.filePath("decoded")));
    QCOMPARE(coverage(arriving_report.cells), coverage(decoded_report.cells));
    QCOMPARE(arriving_report.border_colour, decoded_report.border_colour);
    // What was kept of the sheet reads as the whole sheet does.
    QCOMPARE(sample_difference(sample, processor.read_sheet(path), grid), QString());
}

void SplitArrivingTest::rows_that_stop_arriving_write_nothing_data() {
    QTest::addColumn<QByteArray>("file");

    const QImage sheet = noisy_sheet(QSize(60, 80), 3, 3, QColor(0, 255, 0), 3);
    // A PNG row is one filter type byte and then three bytes a pixel: 180 * 3 + 1 = 541. Going
    // back two rows from the end therefore lands on the filter byte of the last row but one, and
    // PNG defines only types 0 to 4.
    const qsizetype row_bytes = sheet.width() * 3 + 1;
    // Damage in the last rows: the first cells are made before it is found.
    QTest::newRow("a late row with an unknown filter type")
        << rgb_png(sheet, [&](QByteArray& raw) { raw[raw.size() - 2 * row_bytes] = char(9); });
    // Leaves 237 of the 240 rows that the header announces.
    QTest::newRow("image data ending rows early")
        << rgb_png(sheet, [&](QByteArray& raw) { raw.chop(3 * row_bytes); });
    // All 240 rows are intact here and the fault shows only at the end of the stream, so the files
    // must be held back until then, not just until the last cell is complete.
    QByteArray wrong_sum = rgb_png(sheet);
    // The last byte of the zlib checksum, just before the IDAT chunk's CRC,
    // with that CRC made right again.
    const qsizetype idat = wrong_sum.indexOf("IDAT");
    // A PNG chunk is length, type, data and CRC: the length starts four bytes before the type, and
    // the data four bytes after the type's start.
    const qsizetype length = qsizetype(read_u32(wrong_sum, idat - 4));
    QByteArray data = wrong_sum.mid(idat + 4, length);
    data[data.size() - 1] = char(data[data.size() - 1] ^ 0x10);
    // Keeps everything before the IDAT chunk and builds the rest anew. This relies on the image
    // data being in a single IDAT chunk, as whatever followed the first is dropped.
    wrong_sum = wrong_sum.left(idat - 4) + png_chunk("IDAT", data) + png_chunk("IEND", {});
    QTest::newRow("image data whose checksum does not match") << wrong_sum;
}

void SplitArrivingTest::rows_that_stop_arriving_write_nothing() {
    QFETCH(QByteArray, file);
    const QString path = dir.filePath(QStringLiteral("damaged.png"));
    QVERIFY(write_file(path, file));
    const LineStampProcessor processor;
    const std::unique_ptr<ArrivingSheet> arriving = processor.open_arriving_sheet(path);
    QVERIFY(arriving); // every chunk is whole: the damage is inside the data
    // No other test here may use this folder name: the directory is shared, and stamps left in it
    // would break the check for an empty folder.
    const QString folder = dir.filePath(QStringLiteral("package"));
    QVERIFY_THROWS_EXCEPTION(SheetArrivalFailed,
                             processor.split_sheet(*arriving, {.sheet = path,
                                                               .package_folder = folder,
                                                               .grid = {3, 3},
                                                               .count = 9,
                                                               .key = RgbTriple{0, 255, 0}}));
    // Not even stamps of the first cells may be there, although their rows arrived undamaged.
    QCOMPARE(folder_entries(folder), QStringList());
    // The whole decode then says what is wrong.
    QVERIFY_THROWS_EXCEPTION(StampError, processor.read_sheet(path));
}

// A watcher that throws on the decoding thread (out of memory) ends the
// arrival as damaged data would, rather than the program.
void SplitArrivingTest::a_watcher_that_fails_ends_the_arrival() {
    const QImage sheet = noisy_sheet(QSize(40, 3000), 2, 2, QColor(0, 255, 0), 2);
    const QString path = dir.filePath(QStringLiteral("tall.png"));
    QVERIFY(write_file(path, rgb_png(sheet)));
    const std::unique_ptr<ArrivingSheet> arriving = LineStampProcessor().open_arriving_sheet(path);
    QVERIFY(arriving);
    const int height = sheet.height();
    try {
        arriving->watch_rows([height](int first, int count, const uchar*, qsizetype) {
            if (first + count == height)
                throw std::bad_alloc();
        });
    } catch (const std::bad_alloc&) {
        return; // every row had arrived already: the last ones came here
    }
    QVERIFY(!arriving->wait_for_all());
    arriving->watch_rows({});
}

QTEST_GUILESS_MAIN(SplitArrivingTest)
#include "tst_split_arriving.moc"
