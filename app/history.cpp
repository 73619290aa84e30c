#include "history.h"

#include "processing/base/package_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Works on UTF-16 code units, so a character outside the Basic Multilingual
// Plane comes out as the escapes of its surrogate pair without further ado.
void append_json_string(QByteArray& out, const QString& text) {
    out += '"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            if (unit < 0x20 || unit >= 0x7f)
                out += "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
            else
                out += char(unit);
        }
    }
    out += '"';
}

void append_member(QByteArray& out, const char* name, const QString& value) {
    out += '"';
    out += name;
    out += "\": ";
    append_json_string(out, value);
}

void append_entry(QByteArray& out, const HistoryEntry& entry) {
    out += '{';
    append_member(out, "source", entry.source);
    out += ", ";
    append_member(out, "output", entry.output);
    out += ", ";
    append_member(out, "time", entry.time);
    out += '}';
}

// All or nothing: one malformed element makes the whole file unusable.
// Members other than the three are ignored; the next save drops them, as the
// written form allows exactly these three.
bool entries_from(const QJsonArray& array, QList<HistoryEntry>& entries) {
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            return false;
        const QJsonObject object = value.toObject();
        const QJsonValue source = object.value(QLatin1String("source"));
        const QJsonValue output = object.value(QLatin1String("output"));
        const QJsonValue time = object.value(QLatin1String("time"));
        if (!source.isString() || !output.isString() || !time.isString())
            return false;
        entries.append({source.toString(), output.toString(), time.toString()});
    }
    return true;
}

// Strict JSON on top of what QJsonDocument checks: it lets a byte order mark
// and raw control characters inside strings through, neither of which a JSON
// text may hold.
bool strict_json_text(const QByteArray& bytes) {
    if (bytes.startsWith("\xef\xbb\xbf"))
        return false;
    bool in_string = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_string && uchar(c) < 0x20)
            return false;
        if (escaped)
            escaped = false;
        else if (in_string && c == '\\')
            escaped = true;
        else if (c == '"')
            in_string = !in_string;
    }
    return true;
}

// The file's bytes when it is a regular file of at most MAX_HISTORY_FILE_BYTES;
// nothing otherwise. A FIFO or device is never opened for reading (that could
// block the window for ever), and a huge file is never read whole.
std::optional<QByteArray> read_regular_file(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without blocking and looked at again on the descriptor: what was
    // checked above may have been swapped for something else meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > MAX_HISTORY_FILE_BYTES ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    if (file.size() > MAX_HISTORY_FILE_BYTES)
        return std::nullopt;
    // One byte more than allowed tells a file that grew meanwhile.
    const QByteArray bytes = file.read(MAX_HISTORY_FILE_BYTES + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MAX_HISTORY_FILE_BYTES)
        return std::nullopt;
    return bytes;
}

// `entries` without repeats of an entry seen earlier in it.
QList<HistoryEntry> without_repeats(const QList<HistoryEntry>& entries) {
    QList<HistoryEntry> kept;
    for (const HistoryEntry& entry : entries) {
        if (!kept.contains(entry))
            kept.append(entry);
    }
    return kept;
}

[[noreturn]] void fail_to_save(const QString& path, const QString& reason) {
    // Translatable: the window shows it in the run's error box.
    //: %1 is the history file's path, %2 the reason
    throw HistoryError(
        QCoreApplication::translate("History", "Cannot save the generation history to \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

QString history_file_path() {
    return QDir(QDir::homePath()).filePath(HISTORY_FILE_NAME);
}

QString last_path_component(const QString& path) {
#ifdef Q_OS_WIN
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
#else
    const qsizetype separator = path.lastIndexOf(u'/');
#endif
    return path.mid(separator + 1);
}

QByteArray history_json(const QList<HistoryEntry>& entries) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ", ";
        append_entry(out, entries[i]);
    }
    out += ']';
    return out;
}

std::optional<QList<HistoryEntry>> read_history(const QString& path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return QList<HistoryEntry>{};
    const std::optional<QByteArray> bytes = read_regular_file(path);
    if (!bytes || !strict_json_text(*bytes))
        return std::nullopt;
    // Read in the system's encoding, as a file edited by hand would be saved;
    // the files written here are ASCII, which every such encoding reads alike.
    QStringDecoder decode(QStringDecoder::System);
    const QString text = decode(*bytes);
    if (decode.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    QList<HistoryEntry> entries;
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        !entries_from(document.array(), entries))
        return std::nullopt;
    return entries;
}

QList<HistoryEntry> load_history_from(const QString& path) {
    return read_history(path).value_or(QList<HistoryEntry>{});
}

void save_history_to(const QString& path, const QList<HistoryEntry>& entries) {
    // Where the home folder itself is not writable but the file is, the file
    // is written in place rather than not at all.
    if (const QString why = replace_file(path, history_json(entries), DirectWrite::AsFallback);
        !why.isEmpty())
        fail_to_save(path, why);
}

QList<HistoryEntry> merged_history(const QList<HistoryEntry>& in_file,
                                   const QList<HistoryEntry>& in_window, const QString& source,
                                   const QString& output) {
    // The window's newest entries that never reached the file (a save that
    // failed) are newer than anything in it: they go before it.
    qsizetype unsaved = 0;
    while (unsaved < in_window.size() && !in_file.contains(in_window[unsaved]))
        ++unsaved;
    if (unsaved == in_window.size() && !in_file.isEmpty())
        unsaved = 0; // nothing in common: the file is another story, told first
    QList<HistoryEntry> merged{{source, output, last_path_component(output)}};
    merged = without_repeats(merged + in_window.first(unsaved) + in_file + in_window);
    return merged.first(std::min(merged.size(), MAX_HISTORY_ENTRIES));
}

QList<HistoryEntry> record_run(const QString& path, const QString& source, const QString& output,
                               QList<HistoryEntry>& history) {
    // Another window may have saved since this one read the file: read it
    // again under a lock beside it, and add to what it holds now. The lock is
    // a courtesy; where it cannot be had (a folder that takes no new file,
    // another window stuck), the run is recorded all the same.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(HISTORY_LOCK_WAIT_MS);
    // A file that cannot be read as a history (gone with its folder, or a
    // folder in its place) adds nothing; this window's own list follows
    // what the file holds, so that a file removed or broken meanwhile does
    // not take this window's runs with it.
    history =
        merged_history(read_history(path).value_or(QList<HistoryEntry>{}), history, source, output);
    save_history_to(path, history);
    return history;
}
