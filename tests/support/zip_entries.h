#pragma once

// Reads a ZIP archive with libzip itself, independently of the program's own
// reader, so that tests see what any unzip tool would see.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <zip.h>

struct ZipEntryContent {
    QString name;
    QByteArray data;
};

// The entries of the ZIP at `path` in the order stored, each read whole (which
// makes libzip check its CRC); nothing when the archive or an entry cannot be
// read.
inline std::optional<QList<ZipEntryContent>> zip_entries(const QString& path) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return std::nullopt;
    QList<ZipEntryContent> entries;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t stat;
        ok = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0;
        zip_file_t* file = ok ? zip_fopen_index(archive, zip_uint64_t(i), 0) : nullptr;
        ok = file != nullptr;
        if (!ok)
            break;
        QByteArray data(qsizetype(stat.size), '\0');
        char extra;
        ok = zip_fread(file, data.data(), stat.size) == zip_int64_t(stat.size) &&
             zip_fread(file, &extra, 1) == 0;
        zip_fclose(file);
        entries.append({QString::fromUtf8(stat.name), data});
    }
    zip_discard(archive);
    if (!ok)
        return std::nullopt;
    return entries;
}

inline QStringList zip_entry_names(const QList<ZipEntryContent>& entries) {
    QStringList names;
    for (const ZipEntryContent& entry : entries)
        names.append(entry.name);
    return names;
}
