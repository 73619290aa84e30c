// split_sheet on arbitrary sheet files. The first two bytes choose the grid,
// the key colour, the key mode, the cells and the stamp count; the rest is the file,
// which may be of any format the decoder recognises. Any failure must be a
// StampError, and a run that succeeds must have written what it says and
// reported the keying of every stamp it wrote.
//
// Byte 0: rows - 1 in bits 0-1, columns - 1 in bits 2-3; bit 4 set for no key
// colour, else bit 6 set for the key colour found around the sheet (as
// --key auto gives it) rather than pure green; bit 5 set for KeyMode::
// CleanEdges. Byte 1: the stamp count, modulo 4, in bits 0-1; bit 2 set for
// CellMode::Objects; bit 3 set, with clean edges, to keep the colour of the
// file's first three bytes as drawing. Inputs with bits 5 and 6 of byte 0
// and bits 2 and 3 of byte 1 clear run as they did before the key mode, the
// cells and the kept colour were chosen here.
//
// A PNG that decodes while it is cut (ArrivingSheet) must give the same files
// as the decoded sheet, or, when its rows stop arriving, write none; where
// the run on the decoded sheet fails, so must it. What it keeps of the sheet
// for the layout reading must read as the whole sheet does.
//
// At most three stamps are asked for: every stamp is a full canvas to
// encode, the same work whatever the sheet, and it would only slow the
// search through the decoders.

#include "fuzz_scratch.h"
#include "fuzz_target.h"
#include "processing/base/stamp_error.h"
#include "processing/image_processor.h"
#include "processing/key/sheet_border.h"
#include "support/sample_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

constexpr uint8_t NO_KEY = 0x10;
constexpr uint8_t CLEAN_EDGES = 0x20;
constexpr uint8_t KEY_FROM_BORDER = 0x40;
constexpr uint8_t OBJECTS = 0x04; // in byte 1
constexpr uint8_t KEEP = 0x08;    // in byte 1

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same job on the sheet decoding while it is cut, into a folder of its
// own. When the run on the decoded sheet failed (`written` null), this one
// must fail too, having written no file.
void check_arriving(const LineStampProcessor& processor, StampJob job, const QStringList* written) {
    const QDir package(job.package_folder);
    std::unique_ptr<ArrivingSheet> arriving;
    try {
        arriving = processor.open_arriving_sheet(job.sheet);
    } catch (const StampError&) {
        FUZZ_ASSERT(!written); // what it refuses, the whole decode refuses
        return;
    }
    if (!arriving)
        return;
    const QDir streamed(fuzz_scratch().filePath(QStringLiteral("streamed")));
    QDir(streamed).removeRecursively();
    job.package_folder = streamed.path();
    QStringList streamed_written;
    SheetSample sample;
    try {
        streamed_written = processor.split_sheet(*arriving, job, nullptr, &sample);
    } catch (const SheetArrivalFailed&) {
        FUZZ_ASSERT(streamed.entryList(QDir::Files).isEmpty());
        return;
    } catch (const StampError&) {
        FUZZ_ASSERT(!written);
        return;
    }
    FUZZ_ASSERT(written);
    FUZZ_ASSERT(streamed_written.size() == written->size());
    FUZZ_ASSERT(streamed.entryList(QDir::Files) == package.entryList(QDir::Files));
    for (const QString& name : streamed.entryList(QDir::Files))
        FUZZ_ASSERT(read_all(streamed.filePath(name)) == read_all(package.filePath(name)));
    // What it kept for the layout reading reads as the whole sheet does, the
    // profile whenever it tells one.
    const QString difference = sample_difference(sample, processor.read_sheet(job.sheet), job.grid);
    FUZZ_ASSERT(difference.isEmpty() || difference == NO_PROFILE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_qt_messages();
    if (size < 2)
        return 0;
    const int rows = 1 + (data[0] & 3);
    const int cols = 1 + (data[0] >> 2 & 3);
    KeySettings keying(data[0] & CLEAN_EDGES ? KeyMode::CleanEdges : KeyMode::Exact);
    if (data[1] & KEEP && size >= 5)
        keying.keep.append(RgbTriple{data[2], data[3], data[4]});
    const int total_count = data[1] % 4;
    const CellMode cells = data[1] & OBJECTS ? CellMode::Objects : CellMode::Grid;
    const QByteArray file(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const QString sheet = write_scratch_file(QStringLiteral("sheet"), file);
    QDir package(fuzz_scratch().filePath(QStringLiteral("package")));
    package.removeRecursively();

    static const LineStampProcessor processor;
    QStringList written;
    KeyingReport report;
    StampJob job{.sheet = sheet,
                 .package_folder = package.path(),
                 .grid = {rows, cols},
                 .count = total_count,
                 .key = data[0] & NO_KEY ? std::nullopt
                                         : std::optional<RgbTriple>(RgbTriple{0, 255, 0}),
                 .keying = keying,
                 .cells = cells};
    // The key found around the sheet needs it whole: it is not cut while it
    // arrives.
    const bool arriving_too = (data[0] & NO_KEY) || !(data[0] & KEY_FROM_BORDER);
    try {
        QImage image = processor.read_sheet(sheet);
        if (!(data[0] & NO_KEY) && data[0] & KEY_FROM_BORDER)
            job.key = estimate_key_colour(image, {rows, cols});
        written = processor.split_sheet(std::move(image), job, &report);
    } catch (const StampError& error) {
        FUZZ_ASSERT(!error.description().isEmpty());
        if (arriving_too)
            check_arriving(processor, job, nullptr);
        return 0;
    }
    FUZZ_ASSERT(written.size() == std::min(total_count, rows * cols));
    for (const QString& stamp : written)
        FUZZ_ASSERT(QFileInfo(stamp).size() > 0);
    if (!written.isEmpty()) {
        FUZZ_ASSERT(QFileInfo(package.filePath(QStringLiteral("main.png"))).size() > 0);
        FUZZ_ASSERT(QFileInfo(package.filePath(QStringLiteral("tab.png"))).size() > 0);
    }
    FUZZ_ASSERT(report.cells.size() == written.size());
    for (const int stamp : report.insides_cleared)
        FUZZ_ASSERT(stamp >= 1 && stamp <= written.size());
    for (const BorderCoverage& cell : report.cells)
        FUZZ_ASSERT(cell.total > 0 && cell.transparent >= 0 && cell.transparent <= cell.total);
    if (arriving_too)
        check_arriving(processor, job, &written);
    return 0;
}
