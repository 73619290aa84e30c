#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

// `history` with a new entry for this run in front, cut to the newest ten.
QList<HistoryEntry> with_new_entry(const QList<HistoryEntry>& history, const QString& source,
                                   const QString& output);

// The file's exact bytes: one line of pure-ASCII JSON, ", " and ": " as
// separators, everything outside printable ASCII as \u escapes.
QByteArray history_json(const QList<HistoryEntry>& entries);

// The entries in `path`, all of them, in the file's order. Anything that is
// not a readable array of complete entries gives an empty list, silently;
// the file is only read.
QList<HistoryEntry> load_history_from(const QString& path);

// Replaces the file at `path` with `entries`, atomically: a failure leaves the
// earlier file as it was. Throws HistoryError.
void save_history_to(const QString& path, const QList<HistoryEntry>& entries);
