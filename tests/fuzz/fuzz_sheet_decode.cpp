// The sheet's decoders alone, without cutting, keying or encoding, so that
// the search reaches deep into every format at thousands of inputs a second.
// The input is the file itself, of any format the decoder recognises.
//
// Any failure must be a StampError that says why. What the quick check
// refuses, the decode must refuse too. A picture that decodes keeps to the
// size limits. A PNG that decodes while it arrives must give, once every row
// is in, exactly the picture of the whole decode, and must fail where that
// fails.

#include "fuzz_scratch.h"
#include "fuzz_target.h"
#include "processing/base/stamp_error.h"
#include "processing/codec/image_reader.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString WHAT = QStringLiteral("sheet image");

bool refused_by_check(const QString& path) {
    try {
        check_image_file(path, WHAT);
        return false;
    } catch (const StampError& error) {
        FUZZ_ASSERT(!error.description().isEmpty());
        return true;
    }
}

std::optional<QImage> decoded(const QString& path) {
    try {
        return read_image(path, WHAT);
    } catch (const StampError& error) {
        FUZZ_ASSERT(!error.description().isEmpty());
        return std::nullopt;
    }
}

void check_limits(const QImage& image) {
    FUZZ_ASSERT(!image.isNull());
    const qint64 w = image.width(), h = image.height();
    FUZZ_ASSERT(w >= 1 && h >= 1);
    // A side may pass MAX_IMAGE_SIDE (a long strip); the pixels may not.
    FUZZ_ASSERT(w * h <= MAX_IMAGE_PIXELS);
    FUZZ_ASSERT(std::max(w, h) <= std::min(w, h) * MAX_IMAGE_ASPECT);
}

// The arriving decode of `path` against the whole one (`whole`, none when it
// failed).
void check_arriving(const QString& path, const std::optional<QImage>& whole) {
    std::unique_ptr<ArrivingSheet> arriving;
    try {
        arriving = open_arriving_png(path, WHAT);
    } catch (const StampError& error) {
        FUZZ_ASSERT(!error.description().isEmpty());
        FUZZ_ASSERT(!whole); // what it refuses at once, the whole decode refuses
        return;
    }
    if (!arriving)
        return;
    // Half the rows first, as a cut of the top cells waits for them.
    const int half = arriving->size().height() / 2;
    const bool top_arrived = arriving->wait_for_rows(half);
    if (!arriving->wait_for_all()) {
        FUZZ_ASSERT(!whole);
        return;
    }
    FUZZ_ASSERT(top_arrived);
    FUZZ_ASSERT(whole);
    const QImage picture = arriving->take_picture();
    FUZZ_ASSERT(picture.size() == whole->size());
    FUZZ_ASSERT(picture.convertToFormat(QImage::Format_RGBA8888) ==
                whole->convertToFormat(QImage::Format_RGBA8888));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_qt_messages();
    const QString path = write_scratch_file(
        QStringLiteral("sheet"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const bool refused = refused_by_check(path);
    const std::optional<QImage> whole = decoded(path);
    FUZZ_ASSERT(!(refused && whole));
    if (whole)
        check_limits(*whole);
    check_arriving(path, whole);
    return 0;
}
