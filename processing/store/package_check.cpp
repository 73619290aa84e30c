#include "processing/store/package_check.h"

#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "processing/base/processor_text.h"
#include "processing/base/stamp_error.h"
#include "processing/store/zip_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

namespace {

// Files larger than this are measured but not read: they fail the size rule
// anyway, and reading them could take all the memory.
constexpr qint64 MAX_READ_BYTES = 64 * 1024 * 1024;

Finding failure(const QString& text) {
    return {Severity::Failure, text};
}

// The number of the store's sticker whose name (in its folder, or in its
// upload ZIP) `name` is exactly, in one of the formats the store takes; 0
// otherwise.
int sticker_number(const StoreProfile& store, const QString& name, bool upload) {
    if (!upload)
        return store_sticker_number(store, name);
    const int number = store_upload_number(store, name);
    return store.max_count > 0 && number > store.max_count ? 0 : number;
}

// "8, 16, 24, 32 or 40" for LINE, "3 to 30" for a store with a range.
QString count_text(const StoreProfile& store) {
    if (!store.set_sizes.isEmpty())
        return set_sizes_text();
    //: %1 and %2 are the fewest and the most stickers a pack may hold
    return ProcessorText::tr("%1 to %2").arg(store.min_count).arg(store.max_count);
}

// The rules of the set as a whole: the stickers numbered from 1 without a gap,
// a number of them the store takes, and its other images.
void check_set(PackageCheck& check, const StoreProfile& store, const QList<int>& numbers,
               const std::function<QString(int)>& name_of, const QStringList& missing_extras) {
    check.stickers = int(numbers.size());
    const int last = numbers.isEmpty() ? 0 : numbers.last();
    for (int n = 1; n < last; ++n) {
        if (!numbers.contains(n))
            //: %1 is a file's name
            check.whole.findings.append(
                failure(ProcessorText::tr("%1 is missing").arg(name_of(n))));
    }
    const qsizetype count = numbers.size();
    const bool counted =
        store.set_sizes.isEmpty()
            ? count >= store.min_count && (store.max_count == 0 || count <= store.max_count)
            : store.set_sizes.contains(int(count));
    if (!counted) {
        check.whole.findings.append(
            //: %1 is the number of stickers, %2 lists the set sizes ("8, 16, 24, 32 or 40")
            failure(ProcessorText::tr("%1 stickers, the store takes sets of %2")
                        .arg(count)
                        .arg(count_text(store))));
    }
    for (const QString& name : missing_extras)
        check.whole.findings.append(failure(ProcessorText::tr("%1 is missing").arg(name)));
}

CheckedFile check_folder_file(const QString& dir, const QString& name, const ImageRule& rule) {
    const QString path = join_path(dir, name);
    // Only a regular file (behind a link or not) is read: a link to a device
    // would read for ever, one to a FIFO would wait for ever.
    const QFileInfo info(path);
    if (!info.isFile())
        return {name, {failure(ProcessorText::tr("not a regular file"))}};
    const qint64 size = info.size();
    QByteArray bytes;
    if (size <= MAX_READ_BYTES) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            //: %1 is the system's reason
            return {name,
                    {failure(ProcessorText::tr("cannot be read: %1").arg(file.errorString()))}};
        // No more than the size seen: a file that grew meanwhile is not read
        // on and on.
        bytes = file.read(size);
    }
    return {name, check_image_file(bytes, size, rule)};
}

CheckedFile check_member(const ZipMember& member, const ImageRule& rule) {
    if (!member.read_error.isEmpty()) {
        return {
            member.name,
            //: %1 is the reason
            {failure(ProcessorText::tr("cannot be read from the ZIP: %1").arg(member.read_error))}};
    }
    return {member.name, check_image_file(member.data, member.size, rule)};
}

// What is wrong with an entry's place in the upload ZIP; empty when it may be there.
QString misplaced(const StoreProfile& store, const QString& name) {
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        return ProcessorText::tr("a folder, the ZIP must hold only files at its root");
    if (name.contains(u'/') || name.contains(u'\\'))
        return ProcessorText::tr("in a subfolder, the ZIP must hold only files at its root");
    const ImageFormat format = store.formats.front();
    if (store.name == line_store().name)
        //: %1 to %2 are the first and last sticker names ("01.png", "40.png"), %3 and %4 main and
        //: tab
        return ProcessorText::tr("not allowed in the upload ZIP (only %1 to %2, %3 and %4)")
            .arg(upload_sticker_name(1), upload_sticker_name(MAX_SET_SIZE), MAIN_FILE_NAME,
                 TAB_FILE_NAME);
    QStringList extras;
    for (const ExtraImage& extra : store.extras)
        extras.append(extra.file_name);
    //: %1 is the first sticker's name ("01.webp"), %2 the store's other files or nothing
    return ProcessorText::tr("not allowed in the upload ZIP (only stickers named as %1%2)")
        .arg(store_upload_name(store, 1, format),
             extras.isEmpty() ? QString()
                              : QStringLiteral(", ") + extras.join(QStringLiteral(", ")));
}

} // namespace

PackageCheck check_package_folder(const QString& dir, const StoreProfile& store) {
    const QDir folder(dir);
    if (!QFileInfo(dir).isDir() || !folder.isReadable())
        throw StampError(QStringLiteral("Cannot read the package folder \"%1\"").arg(dir));
    QMap<int, QString> stickers;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (const int number = sticker_number(store, name, false))
            stickers.insert(number, name);
    }
    PackageCheck check;
    check.whole.name = dir;
    for (const QString& name : stickers)
        check.files.append(check_folder_file(dir, name, sticker_rule(store)));
    QStringList missing;
    for (const ExtraImage& extra : store.extras) {
        if (names.contains(extra.file_name))
            check.files.append(check_folder_file(dir, extra.file_name, extra_rule(store, extra)));
        else
            missing.append(extra.file_name);
    }
    const ImageFormat format = store.formats.front();
    check_set(
        check, store, stickers.keys(), [&](int n) { return store_sticker_name(store, n, format); },
        missing);
    return check;
}

PackageCheck check_upload_zip(const QString& zip_path, qint64 max_zip_bytes,
                              const StoreProfile& store) {
    if (max_zip_bytes <= 0)
        max_zip_bytes = store.max_zip_bytes;
    const auto extra_named = [&store](const QString& name) -> const ExtraImage* {
        for (const ExtraImage& extra : store.extras) {
            if (extra.file_name == name)
                return &extra;
        }
        return nullptr;
    };

    PackageCheck check;
    check.whole.name = zip_path;
    const qint64 zip_size = QFileInfo(zip_path).size();
    if (max_zip_bytes > 0 && zip_size > max_zip_bytes) {
        check.whole.findings.append(
            //: %1 is the ZIP's size in bytes, %2 the most the store takes
            failure(
                ProcessorText::tr("%1 bytes, more than the %2 bytes the store accepts for the ZIP")
                    .arg(zip_size)
                    .arg(max_zip_bytes)));
    }

    QMap<int, CheckedFile> stickers;
    QMap<QString, CheckedFile> extras;
    QList<CheckedFile> others;
    QSet<QString> seen;
    // Only the package's own files are read, and each only the first time.
    const auto wanted = [&](const QString& name) {
        return !seen.contains(name) &&
               (sticker_number(store, name, true) > 0 || extra_named(name) != nullptr);
    };
    const auto visit = [&](const ZipMember& member) {
        if (seen.contains(member.name)) {
            others.append({member.name, {failure(ProcessorText::tr("in the ZIP more than once"))}});
            return;
        }
        seen.insert(member.name);
        if (const int number = sticker_number(store, member.name, true); number > 0)
            stickers.insert(number, check_member(member, sticker_rule(store)));
        else if (const ExtraImage* extra = extra_named(member.name))
            extras.insert(member.name, check_member(member, extra_rule(store, *extra)));
        else
            others.append({member.name, {failure(misplaced(store, member.name))}});
    };
    read_zip(zip_path, MAX_READ_BYTES, wanted, visit);

    check.files = stickers.values();
    QStringList missing;
    for (const ExtraImage& extra : store.extras) {
        if (extras.contains(extra.file_name))
            check.files.append(extras.value(extra.file_name));
        else
            missing.append(extra.file_name);
    }
    check.files += others;
    const ImageFormat format = store.formats.front();
    check_set(
        check, store, stickers.keys(), [&](int n) { return store_upload_name(store, n, format); },
        missing);
    return check;
}
