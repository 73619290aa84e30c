// split_image on arbitrary sheet files. The first two bytes choose the grid,
// the key colour and the stamp count; the rest is the file, which may be of
// any format the decoder recognises. Any failure must be a StampError, and a
// run that succeeds must have written what it says.
//
// At most three stamps are asked for: every stamp is a full canvas to
// encode, the same work whatever the sheet, and it would only slow the
// search through the decoders.

#include "fuzz_scratch.h"
#include "fuzz_target.h"
#include "image_processor.h"
#include "stamp_error.h"

#include <QFileInfo>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_qt_messages();
    if (size < 2)
        return 0;
    const int rows = 1 + (data[0] & 3);
    const int cols = 1 + (data[0] >> 2 & 3);
    const std::optional<RgbTriple> key =
        data[0] & 0x10 ? std::nullopt : std::optional<RgbTriple>(RgbTriple{0, 255, 0});
    const int total_count = data[1] % 4;
    const QByteArray file(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const QString sheet = write_scratch_file(QStringLiteral("sheet"), file);
    QDir package(fuzz_scratch().filePath(QStringLiteral("package")));
    package.removeRecursively();

    static const LineStampProcessor processor;
    QStringList written;
    try {
        written = processor.split_image(sheet, rows, cols, key, package.path(), total_count);
    } catch (const StampError& error) {
        FUZZ_ASSERT(!error.description().isEmpty());
        return 0;
    }
    FUZZ_ASSERT(written.size() == std::min(total_count, rows * cols));
    for (const QString& stamp : written)
        FUZZ_ASSERT(QFileInfo(stamp).size() > 0);
    if (!written.isEmpty()) {
        FUZZ_ASSERT(QFileInfo(package.filePath(QStringLiteral("main.png"))).size() > 0);
        FUZZ_ASSERT(QFileInfo(package.filePath(QStringLiteral("tab.png"))).size() > 0);
    }
    return 0;
}
