#include "processing/store/zip_reader.h"

#include "processing/base/stamp_error.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace {

struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// What libzip says went wrong with an entry, or a plain phrase when it holds
// no error (it then reports "No error", which would read as a contradiction).
QString entry_error(zip_file_t* file) {
    zip_error_t* error = zip_file_get_error(file);
    if (!error || zip_error_code_zip(error) == ZIP_ER_OK)
        return QStringLiteral("the entry cannot be read");
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Reads the whole entry; libzip compares the CRC when the end is reached.
QString read_member(zip_t* archive, zip_uint64_t index, ZipMember& member) {
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return QString::fromLocal8Bit(zip_strerror(archive));
    member.data.resize(qsizetype(member.size));
    qint64 done = 0;
    while (done < member.size) {
        const zip_int64_t got =
            zip_fread(file.get(), member.data.data() + done, zip_uint64_t(member.size - done));
        if (got < 0)
            return entry_error(file.get());
        if (got == 0) {
            return QStringLiteral("the entry holds %1 bytes, not the %2 its directory declares")
                .arg(done)
                .arg(member.size);
        }
        done += got;
    }
    // Reading on at the end makes libzip check the CRC of the whole entry.
    char past_end;
    const zip_int64_t more = zip_fread(file.get(), &past_end, 1);
    if (more < 0)
        return entry_error(file.get());
    if (more > 0) {
        return QStringLiteral("the entry holds more than the %1 bytes its directory declares")
            .arg(member.size);
    }
    return {};
}

} // namespace

void read_zip(const QString& path, qint64 max_read_bytes,
              const std::function<bool(const QString& name)>& wanted,
              const std::function<void(const ZipMember& member)>& visit) {
    int code = 0;
    const QByteArray native = QFile::encodeName(path);
    std::unique_ptr<zip_t, ArchiveClose> archive(zip_open(native.constData(), ZIP_RDONLY, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw StampError(QStringLiteral("Cannot read the ZIP \"%1\": %2").arg(path, why));
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        ZipMember member;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) < 0) {
            member.read_error = QString::fromLocal8Bit(zip_strerror(archive.get()));
            visit(member);
            continue;
        }
        if ((stat.valid & ZIP_STAT_NAME) && stat.name)
            member.name = QString::fromUtf8(stat.name);
        member.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        if (member.size <= max_read_bytes && wanted(member.name)) {
            member.read_error = read_member(archive.get(), zip_uint64_t(i), member);
            if (!member.read_error.isEmpty())
                member.data.clear();
        }
        visit(member);
    }
}
