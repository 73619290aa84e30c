// The history writer and loader on arbitrary strings: what is saved must
// load back equal, and the file must be pure ASCII.
//
// Input: a count of entries, then for each of their three fields a length
// byte followed by that many UTF-16 code units (two bytes each), so that any
// code unit, a lone surrogate included, can appear anywhere.

#include "fuzz_scratch.h"
#include "fuzz_target.h"
#include "history.h"

#include <algorithm>

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    QString text() {
        const size_t units = std::min<size_t>(byte(), (size_ - at_) / 2);
        QString result(qsizetype(units), Qt::Uninitialized);
        for (size_t i = 0; i < units; ++i, at_ += 2)
            result[qsizetype(i)] = QChar(char16_t(data_[at_] | data_[at_ + 1] << 8));
        return result;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader input(data, size);
    QList<HistoryEntry> entries(input.byte() % 13);
    for (HistoryEntry& entry : entries) {
        entry.source = input.text();
        entry.output = input.text();
        entry.time = input.text();
    }

    const QByteArray json = history_json(entries);
    FUZZ_ASSERT(std::all_of(json.begin(), json.end(), [](char c) { return uchar(c) < 0x80; }));
    const QString path = fuzz_scratch().filePath(QStringLiteral("history.json"));
    save_history_to(path, entries);
    FUZZ_ASSERT(load_history_from(path) == entries);
    return 0;
}
