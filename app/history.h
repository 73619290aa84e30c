#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// One remembered run: the sheet image it started from, the package folder it
// wrote, and that folder's name (kept in the file, never shown).
struct HistoryEntry {
    QString source;
    QString output;
    QString time;

    bool operator==(const HistoryEntry&) const = default;
};

// How many runs an addition keeps. A file loaded at start may hold more.
inline constexpr qsizetype MAX_HISTORY_ENTRIES = 10;
inline const QString HISTORY_FILE_NAME = QStringLiteral(".line_stamp_history.json");
// Ten entries take about two kilobytes; a file larger than this is no history
// and is left alone, never read whole.
inline constexpr qint64 MAX_HISTORY_FILE_BYTES = 1'000'000;
// How long a save waits for another window's save to finish.
inline constexpr int HISTORY_LOCK_WAIT_MS = 5000;

// A history file that could not be written. The description names the file
// and the reason, in words fit to show to the user; what() is its UTF-8 form.
class HistoryError : public std::runtime_error {
public:
    explicit HistoryError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}

    QString description() const { return description_; }

private:
    QString description_;
};

// The history file in the user's home folder.
QString history_file_path();

// The text after the last path separator: "/" everywhere, "\" too on Windows.
QString last_path_component(const QString& path);

// The file's exact bytes: one line of pure-ASCII JSON, ", " and ": " as
// separators, everything outside printable ASCII as \u escapes.
QByteArray history_json(const QList<HistoryEntry>& entries);

// The entries in `path`, all of them, in the file's order. Anything that is
// not a regular file of at most MAX_HISTORY_FILE_BYTES holding a strict JSON
// array of complete entries gives an empty list, silently; the file is only
// read.
QList<HistoryEntry> load_history_from(const QString& path);

// The same, telling apart a file that is not there (an empty list) from one
// that cannot be read as a history (none).
std::optional<QList<HistoryEntry>> read_history(const QString& path);

// Replaces the file at `path` with `entries`, atomically where its folder
// takes new files (a failure then leaves the earlier file as it was), in
// place otherwise. Throws HistoryError.
void save_history_to(const QString& path, const QList<HistoryEntry>& entries);

// A new entry for this run, then `in_file` in its order, then what of
// `in_window` is not there yet (repeats of an entry, identified by its three
// fields, left out), cut to the newest ten. The window's newest entries that
// never reached the file (a failed save) come right after the new one.
QList<HistoryEntry> merged_history(const QList<HistoryEntry>& in_file,
                                   const QList<HistoryEntry>& in_window, const QString& source,
                                   const QString& output);

// Records a run in the file at `path` as it is now, so that runs saved by
// other windows meanwhile are kept: under a lock beside it, reads the file
// again, merges (merged_history) and saves. `history` becomes the merged list
// before the save, which may then throw HistoryError; it is also returned.
QList<HistoryEntry> record_run(const QString& path, const QString& source, const QString& output,
                               QList<HistoryEntry>& history);
