#pragma once

#include "processing/base/store_profiles.h"
#include "processing/store/store_rules.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One file of an upload ZIP: its name at the ZIP's root and the file it is
// read from.
struct UploadEntry {
    QString name;
    QString source;

    friend bool operator==(const UploadEntry&, const UploadEntry&) = default;
};

// The upload ZIP of a package: the stamps of `stamp_paths` renamed "01.png",
// "02.png", ... in the order given, then main.png and tab.png of `package_dir`.
QList<UploadEntry> upload_entries(const QStringList& stamp_paths, const QString& package_dir);

// The same for any store: the stickers of `stamp_paths` under their upload
// names (store_upload_name, in the format each file has) in the order given,
// then the store's other images from `package_dir`.
QList<UploadEntry> store_upload_entries(const StoreProfile& store, const QStringList& stamp_paths,
                                        const QString& package_dir);

// A ZIP archive holding `entries` at its root in the order given, each with
// the modification time of its source. Throws StampError when a source cannot
// be read or the archive cannot be made.
QByteArray build_zip(const QList<UploadEntry>& entries);

// Writes build_zip(entries) to `zip_path`, replacing any file there, when it
// is at most `max_bytes`. The file appears whole or not at all: when the ZIP
// would be larger, or anything fails, StampError is thrown and whatever was at
// `zip_path` is left as it was.
void write_upload_zip(const QList<UploadEntry>& entries, const QString& zip_path,
                      qint64 max_bytes = MAX_UPLOAD_ZIP_BYTES);
