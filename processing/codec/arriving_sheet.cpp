#include "processing/codec/arriving_sheet.h"

#include "processing/codec/png_row_stream.h"

#include <algorithm>

namespace {

// Rows decoded between two announcements: enough that waking the waiting
// workers costs nothing next to decoding, few enough that a cell's last rows
// are announced soon after they decode.
constexpr int ROWS_AT_ONCE = 32;

} // namespace

ArrivingSheet::ArrivingSheet(std::unique_ptr<PngRowStream> rows, QImage picture)
    : rows_(std::move(rows)), picture_(std::move(picture)) {
    // bits() would detach a shared picture, and readers may share it as soon
    // as the constructor returns: the pointer is taken here, once.
    uchar* const bits = picture_.bits();
    decoder_ = std::thread([this, bits] { decode(bits); });
}

ArrivingSheet::~ArrivingSheet() {
    {
        // A run that stopped early (a file it could not write) waits for no
        // more rows.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    decoder_.join();
}

void ArrivingSheet::decode(uchar* bits) {
    const qsizetype stride = picture_.bytesPerLine();
    const int height = picture_.height();
    bool ok = true;
    const auto stopping = [&] {
        std::lock_guard lock(mutex_);
        return stopping_;
    };
    for (int y = 0; y < height && ok;) {
        if (stopping()) {
            ok = false;
            break;
        }
        const int count = std::min(ROWS_AT_ONCE, height - y);
        ok = rows_->read_rows(bits + y * stride, stride, count);
        if (ok) {
            y += count;
            std::lock_guard lock(mutex_);
            rows_ready_ = y;
        }
        arrived_.notify_all();
    }
    ok = ok && rows_->finish();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        failed_ = !ok;
    }
    arrived_.notify_all();
    rows_.reset(); // the file's bytes are no longer needed
}

bool ArrivingSheet::wait_for_rows(int end) const {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return rows_ready_ >= end || finished_; });
    return !failed_ && rows_ready_ >= end;
}

bool ArrivingSheet::wait_for_all() const {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return finished_; });
    return !failed_;
}

QImage ArrivingSheet::take_picture() {
    if (!wait_for_all())
        return {};
    return std::move(picture_);
}
