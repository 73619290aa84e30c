#include "processing/codec/arriving_sheet.h"

#include "processing/codec/huge_pages.h"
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
    bits_ = picture_.bits();
    decoder_ = std::thread([this] { decode(); });
}

ArrivingSheet::~ArrivingSheet() {
    {
        // A run that stopped early (a file it could not write) waits for no
        // more rows.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    decoder_.join();
}

void ArrivingSheet::decode() {
    const qsizetype stride = picture_.bytesPerLine();
    const int height = picture_.height();
    bool ok = true;
    for (int y = 0; y < height && ok;) {
        const int count = wait_for_room(y, std::min(ROWS_AT_ONCE, height - y));
        if (count == 0) {
            ok = false; // stopping
            break;
        }
        ok = rows_->read_rows(bits_ + y * stride, stride, count);
        if (ok) {
            std::unique_lock lock(mutex_);
            ok = tell_watcher(y, count, stride);
            y += count;
            rows_ready_ = y;
            give_back_arrived(lock);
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

int ArrivingSheet::wait_for_room(int next, int wanted) {
    std::unique_lock lock(mutex_);
    // A window of at least one run of rows, so that a sheet of thin cells
    // still decodes whole runs at a time.
    const auto room = [&] {
        return ahead_ == 0 ? wanted
                           : std::min(wanted, released_ + std::max(ahead_, ROWS_AT_ONCE) - next);
    };
    room_.wait(lock, [&] { return stopping_ || room() > 0; });
    return stopping_ ? 0 : room();
}

void ArrivingSheet::give_back_arrived(std::unique_lock<std::mutex>&) {
    const int end = std::min(released_, rows_ready_);
    if (end <= given_back_)
        return;
    const qsizetype stride = picture_.bytesPerLine();
    give_back_pages(bits_ + given_back_ * stride, size_t(end - given_back_) * size_t(stride));
    given_back_ = end;
}

bool ArrivingSheet::tell_watcher(int first, int count, qsizetype stride) noexcept {
    if (!watcher_)
        return true;
    try {
        watcher_(first, count, bits_ + first * stride, stride);
        return true;
    } catch (...) {
        // Nothing may leave the decoding thread. A watcher that cannot keep
        // up (out of memory) ends the arrival as damage would: the run then
        // decodes the sheet whole, which says what is wrong.
        return false;
    }
}

void ArrivingSheet::watch_rows(RowWatcher watcher) {
    std::lock_guard lock(mutex_);
    watcher_ = std::move(watcher);
    if (watcher_ && rows_ready_ > 0)
        watcher_(0, rows_ready_, bits_, picture_.bytesPerLine());
}

void ArrivingSheet::give_back_rows(int end) {
    {
        std::unique_lock lock(mutex_);
        released_ = std::clamp(end, released_, picture_.height());
        give_back_arrived(lock);
    }
    room_.notify_all();
}

void ArrivingSheet::decode_ahead(int rows) {
    {
        std::lock_guard lock(mutex_);
        ahead_ = std::max(rows, 0);
    }
    room_.notify_all();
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

bool ArrivingSheet::arrived_whole() const {
    std::lock_guard lock(mutex_);
    return finished_ && !failed_;
}

QImage ArrivingSheet::take_picture() {
    if (!wait_for_all())
        return {};
    {
        std::lock_guard lock(mutex_);
        if (released_ > 0)
            return {};
    }
    return std::move(picture_);
}
