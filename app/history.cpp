#include "history.h"

#include "package_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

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

[[noreturn]] void fail_to_save(const QString& path, const QString& reason) {
    throw HistoryError(QStringLiteral("Cannot save the generation history to \"%1\": %2")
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

QList<HistoryEntry> with_new_entry(const QList<HistoryEntry>& history, const QString& source,
                                   const QString& output) {
    QList<HistoryEntry> result{{source, output, last_path_component(output)}};
    result.append(history.first(std::min(history.size(), MAX_HISTORY_ENTRIES - 1)));
    return result;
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

QList<HistoryEntry> load_history_from(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    // Read in the system's encoding, as a file edited by hand would be saved;
    // the files written here are ASCII, which every such encoding reads alike.
    QStringDecoder decode(QStringDecoder::System);
    const QString text = decode(bytes);
    if (decode.hasError())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    QList<HistoryEntry> entries;
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        !entries_from(document.array(), entries))
        return {};
    return entries;
}

void save_history_to(const QString& path, const QList<HistoryEntry>& entries) {
    if (const QString why = replace_file(path, history_json(entries)); !why.isEmpty())
        fail_to_save(path, why);
}
