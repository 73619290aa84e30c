// The history loader on arbitrary file content. Whatever it accepts must be
// written back in a form that loads to the same entries.

#include "fuzz_scratch.h"
#include "fuzz_target.h"
#include "history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = write_scratch_file(QStringLiteral("history.json"), content);
    const QList<HistoryEntry> entries = load_history_from(path);
    if (entries.isEmpty())
        return 0;

    const QString again = fuzz_scratch().filePath(QStringLiteral("again.json"));
    save_history_to(again, entries);
    FUZZ_ASSERT(load_history_from(again) == entries);
    return 0;
}
