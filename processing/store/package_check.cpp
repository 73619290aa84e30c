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
#include <QRegularExpression>
#include <QSet>

namespace {

// Files larger than this are measured but not read: they fail the size rule
// anyway, and reading them could take all the memory.
constexpr qint64 MAX_READ_BYTES = 64 * 1024 * 1024;

Finding failure(const QString& text) {
    return {Severity::Failure, text};
}

// The number in a sticker's name, when `name` is exactly what `name_of` gives
// for it; 0 otherwise.
int sticker_number(const QString& name, const QRegularExpression& pattern,
                   QString (*name_of)(int)) {
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok);
    return ok && number > 0 && name_of(number) == name ? number : 0;
}

// The rules of the set as a whole: the stickers numbered from 1 without a gap,
// a number of them the store takes, main.png and tab.png.
void check_set(PackageCheck& check, const QList<int>& numbers, QString (*name_of)(int),
               bool has_main, bool has_tab) {
    check.stickers = int(numbers.size());
    const int last = numbers.isEmpty() ? 0 : numbers.last();
    for (int n = 1; n < last; ++n) {
        if (!numbers.contains(n))
            //: %1 is a file's name
            check.whole.findings.append(
                failure(ProcessorText::tr("%1 is missing").arg(name_of(n))));
    }
    if (!accepted_set_size(numbers.size())) {
        check.whole.findings.append(
            //: %1 is the number of stickers, %2 lists the set sizes ("8, 16, 24, 32 or 40")
            failure(ProcessorText::tr("%1 stickers, the store takes sets of %2")
                        .arg(numbers.size())
                        .arg(set_sizes_text())));
    }
    if (!has_main)
        check.whole.findings.append(
            failure(ProcessorText::tr("%1 is missing").arg(MAIN_FILE_NAME)));
    if (!has_tab)
        check.whole.findings.append(failure(ProcessorText::tr("%1 is missing").arg(TAB_FILE_NAME)));
}

CheckedFile check_folder_file(const QString& dir, const QString& name, ImageRole role) {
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
    return {name, check_image_file(bytes, size, role)};
}

CheckedFile check_member(const ZipMember& member, ImageRole role) {
    if (!member.read_error.isEmpty()) {
        return {
            member.name,
            //: %1 is the reason
            {failure(ProcessorText::tr("cannot be read from the ZIP: %1").arg(member.read_error))}};
    }
    return {member.name, check_image_file(member.data, member.size, role)};
}

// What is wrong with an entry's place in the upload ZIP; empty when it may be there.
QString misplaced(const QString& name) {
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        return ProcessorText::tr("a folder, the ZIP must hold only files at its root");
    if (name.contains(u'/') || name.contains(u'\\'))
        return ProcessorText::tr("in a subfolder, the ZIP must hold only files at its root");
    //: %1 to %2 are the first and last sticker names ("01.png", "40.png"), %3 and %4 main and tab
    return ProcessorText::tr("not allowed in the upload ZIP (only %1 to %2, %3 and %4)")
        .arg(upload_sticker_name(1), upload_sticker_name(MAX_SET_SIZE), MAIN_FILE_NAME,
             TAB_FILE_NAME);
}

} // namespace

PackageCheck check_package_folder(const QString& dir) {
    const QDir folder(dir);
    if (!QFileInfo(dir).isDir() || !folder.isReadable())
        throw StampError(QStringLiteral("Cannot read the package folder \"%1\"").arg(dir));
    QMap<int, QString> stickers;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (const int number = stamp_file_number(name))
            stickers.insert(number, name);
    }
    PackageCheck check;
    check.whole.name = dir;
    for (const QString& name : stickers)
        check.files.append(check_folder_file(dir, name, ImageRole::Sticker));
    const bool has_main = names.contains(MAIN_FILE_NAME);
    const bool has_tab = names.contains(TAB_FILE_NAME);
    if (has_main)
        check.files.append(check_folder_file(dir, MAIN_FILE_NAME, ImageRole::Main));
    if (has_tab)
        check.files.append(check_folder_file(dir, TAB_FILE_NAME, ImageRole::Tab));
    check_set(check, stickers.keys(), stamp_file_name, has_main, has_tab);
    return check;
}

PackageCheck check_upload_zip(const QString& zip_path, qint64 max_zip_bytes) {
    static const QRegularExpression STICKER(QStringLiteral("^(\\d+)\\.png$"));
    const auto sticker_in_set = [](const QString& name) {
        const int number = sticker_number(name, STICKER, upload_sticker_name);
        return number >= 1 && number <= MAX_SET_SIZE ? number : 0;
    };

    PackageCheck check;
    check.whole.name = zip_path;
    const qint64 zip_size = QFileInfo(zip_path).size();
    if (zip_size > max_zip_bytes) {
        check.whole.findings.append(
            //: %1 is the ZIP's size in bytes, %2 the most the store takes
            failure(
                ProcessorText::tr("%1 bytes, more than the %2 bytes the store accepts for the ZIP")
                    .arg(zip_size)
                    .arg(max_zip_bytes)));
    }

    QMap<int, CheckedFile> stickers;
    std::optional<CheckedFile> main_image;
    std::optional<CheckedFile> tab_image;
    QList<CheckedFile> others;
    QSet<QString> seen;
    // Only the package's own files are read, and each only the first time.
    const auto wanted = [&](const QString& name) {
        return !seen.contains(name) &&
               (sticker_in_set(name) > 0 || name == MAIN_FILE_NAME || name == TAB_FILE_NAME);
    };
    const auto visit = [&](const ZipMember& member) {
        if (seen.contains(member.name)) {
            others.append({member.name, {failure(ProcessorText::tr("in the ZIP more than once"))}});
            return;
        }
        seen.insert(member.name);
        if (const int number = sticker_in_set(member.name); number > 0)
            stickers.insert(number, check_member(member, ImageRole::Sticker));
        else if (member.name == MAIN_FILE_NAME)
            main_image = check_member(member, ImageRole::Main);
        else if (member.name == TAB_FILE_NAME)
            tab_image = check_member(member, ImageRole::Tab);
        else
            others.append({member.name, {failure(misplaced(member.name))}});
    };
    read_zip(zip_path, MAX_READ_BYTES, wanted, visit);

    check.files = stickers.values();
    if (main_image)
        check.files.append(*main_image);
    if (tab_image)
        check.files.append(*tab_image);
    check.files += others;
    check_set(check, stickers.keys(), upload_sticker_name, main_image.has_value(),
              tab_image.has_value());
    return check;
}
