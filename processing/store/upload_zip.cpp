#include "processing/store/upload_zip.h"

#include "processing/base/package_paths.h"
#include "processing/base/processor_text.h"
#include "processing/base/stamp_error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cstdio>
#include <memory>

namespace {

[[noreturn]] void fail_archive(const QString& why) {
    //: %1 is the reason
    throw StampError(ProcessorText::tr("Cannot make the upload ZIP: %1").arg(why));
}

QString zip_error_text(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFree>;

// An archive that is discarded unless it was closed.
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;

QByteArray read_source(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        //: %1 is a file's path, %2 the system's reason
        throw StampError(ProcessorText::tr("Cannot read \"%1\": %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StampError(ProcessorText::tr("Cannot read \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

// The whole content of a buffer source that an archive was written into.
QByteArray buffer_contents(zip_source_t* buffer) {
    if (zip_source_open(buffer) < 0)
        fail_archive(zip_error_text(zip_source_error(buffer)));
    QByteArray bytes;
    if (zip_source_seek(buffer, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(buffer);
        if (size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0) {
            bytes.resize(qsizetype(size));
            if (zip_source_read(buffer, bytes.data(), zip_uint64_t(size)) != size)
                bytes.clear();
        }
    }
    const QString why = zip_error_text(zip_source_error(buffer));
    zip_source_close(buffer);
    if (bytes.isEmpty())
        fail_archive(why);
    return bytes;
}

} // namespace

QList<UploadEntry> upload_entries(const QStringList& stamp_paths, const QString& package_dir) {
    return store_upload_entries(line_store(), stamp_paths, package_dir);
}

QList<UploadEntry> store_upload_entries(const StoreProfile& store, const QStringList& stamp_paths,
                                        const QString& package_dir) {
    QList<UploadEntry> entries;
    for (qsizetype i = 0; i < stamp_paths.size(); ++i) {
        const ImageFormat format = stamp_paths[i].endsWith(format_extension(ImageFormat::WebP))
                                       ? ImageFormat::WebP
                                       : ImageFormat::Png;
        entries.append({store_upload_name(store, int(i) + 1, format), stamp_paths[i]});
    }
    for (const ExtraImage& extra : store.extras)
        entries.append({extra.file_name, join_path(package_dir, extra.file_name)});
    return entries;
}

QByteArray build_zip(const QList<UploadEntry>& entries) {
    if (entries.isEmpty())
        fail_archive(ProcessorText::tr("there are no files to put in it"));
    // libzip reads the file contents only when the archive is closed, so they
    // are all held until then.
    QList<QByteArray> contents;
    for (const UploadEntry& entry : entries)
        contents.append(read_source(entry.source));

    // The archive is made in memory, so that its size is known before anything
    // is written to disk.
    zip_error_t error;
    zip_error_init(&error);
    SourceHandle buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        fail_archive(zip_error_text(&error));
    ArchiveHandle archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        const QString why = zip_error_text(&error);
        zip_error_fini(&error);
        fail_archive(why);
    }
    zip_error_fini(&error);
    // The archive now owns the buffer and frees it when closed; a reference of
    // our own keeps it for reading the bytes afterwards.
    zip_source_keep(buffer.get());

    for (qsizetype i = 0; i < entries.size(); ++i) {
        zip_source_t* source = zip_source_buffer(archive.get(), contents[i].constData(),
                                                 zip_uint64_t(contents[i].size()), 0);
        if (!source)
            fail_archive(QString::fromLocal8Bit(zip_strerror(archive.get())));
        const QByteArray name = entries[i].name.toUtf8();
        const zip_int64_t index =
            zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail_archive(QString::fromLocal8Bit(zip_strerror(archive.get())));
        }
        const QDateTime modified = QFileInfo(entries[i].source).lastModified();
        if (modified.isValid())
            zip_file_set_mtime(archive.get(), zip_uint64_t(index),
                               time_t(modified.toSecsSinceEpoch()), 0);
    }
    if (zip_close(archive.get()) < 0)
        fail_archive(QString::fromLocal8Bit(zip_strerror(archive.get())));
    // Closed, so no longer to be discarded.
    archive.release();
    return buffer_contents(buffer.get());
}

void write_upload_zip(const QList<UploadEntry>& entries, const QString& zip_path,
                      qint64 max_bytes) {
    const auto fail = [&](const QString& why) {
        throw StampError(
            //: %1 is the ZIP's path, %2 the reason
            ProcessorText::tr("Cannot write the upload ZIP \"%1\": %2").arg(zip_path, why));
    };
    const QByteArray zip = build_zip(entries);
    if (zip.size() > max_bytes) {
        //: %1 is the ZIP's size in bytes, %2 the most the store takes
        fail(ProcessorText::tr("it would be %1 bytes, more than the %2 bytes the store accepts")
                 .arg(zip.size())
                 .arg(max_bytes));
    }
    ensure_folder(QFileInfo(zip_path).path());
    if (const QString why = write_file_in_place_of(zip_path, zip); !why.isEmpty())
        fail(why);
}
