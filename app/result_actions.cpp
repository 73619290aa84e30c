/*
 * Works on a package folder through its files alone: lists the numbered stamps, remakes one of the
 * small pictures, and packs the upload ZIP beside the folder. write_package_zip ties the helpers
 * together: it derives the target path, stops if that path holds something other than an earlier
 * upload, and then packs the listed stamps. Failures are thrown as StampError, while
 * may_write_upload_zip turns one met in reading the archive into a plain no.
 */
#include "result_actions.h"

#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "processing/base/stamp_error.h"
#include "processing/image_processor.h"
#include "processing/store/store_rules.h"
#include "processing/store/upload_zip.h"
#include "processing/store/zip_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A name the upload ZIP holds: "01.png" to "40.png", main.png or tab.png.
bool upload_name(const QString& name) {
    if (name == MAIN_FILE_NAME || name == TAB_FILE_NAME)
        return true;
    for (int number = 1; number <= MAX_SET_SIZE; ++number) {
        if (name == upload_sticker_name(number))
            return true;
    }
    return false;
}

QByteArray read_whole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StampError(u"「%1」を読み込めません: %2"_s.arg(path, file.errorString()));
    return file.readAll();
}

} // namespace

QStringList package_stamps(const QString& dir) {
    QMap<int, QString> stamps;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        // Zero marks a name that is no stamp's, which is skipped. The map sorts by number, and of
        // two names with the same number the later one listed wins.
        if (const int number = stamp_file_number(name))
            stamps.insert(number, join_path(dir, name));
    }
    return stamps.values();
}

// The processor writes both pictures from one stamp into a scratch folder of
// our own; the one asked for then replaces the package's through the safe
// writer, so that the other stays as the user chose it.
void remake_package_icon(const LineStampProcessor& processor, const QString& dir,
                         const QString& stamp, PackageIcon icon, FitMode fit) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw StampError(u"作業用のフォルダを作れません: %1"_s.arg(scratch.errorString()));
    processor.write_main_and_tab(stamp, stamp, scratch.path(), fit);
    const QString name = icon == PackageIcon::Main ? MAIN_FILE_NAME : TAB_FILE_NAME;
    const QByteArray bytes = read_whole(join_path(scratch.path(), name));
    const QString target = join_path(dir, name);
    if (const QString why = write_file_in_place_of(target, bytes); !why.isEmpty())
        throw StampError(u"「%1」を書き込めません: %2"_s.arg(target, why));
}

QString upload_zip_path(const QString& dir) {
    // A trailing slash would leave fileName() empty, so it is cleaned off first: for "/out/set/"
    // the name is "set" and the ZIP "set.zip".
    const QFileInfo folder(QDir::cleanPath(dir));
    return join_path(QDir::toNativeSeparators(folder.path()), folder.fileName() + u".zip"_s);
}

bool may_write_upload_zip(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and says no for a dangling one, so the link test keeps such a path
    // from counting as free.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isFile())
        return false;
    bool only_upload_files = true;
    int files = 0;
    try {
        read_zip(
            path, 0, [](const QString&) { return false; },
            [&](const ZipMember& member) {
                ++files;
                only_upload_files = only_upload_files && upload_name(member.name);
            });
    } catch (const StampError&) {
        return false;
    }
    // An archive without members names nothing that marks it as an upload, so it is not
    // overwritten either.
    return files > 0 && only_upload_files;
}

QString write_package_zip(const QString& dir) {
    const QString zip_path = upload_zip_path(dir);
    if (!may_write_upload_zip(zip_path))
        throw StampError(
            u"「%1」には別のファイルがあるため、上書きしません。移動するか名前を変えてから、もう一度作成してください。"_s
                .arg(zip_path));
    // Looked up before anything is written, so that a folder without stamps leaves an earlier ZIP
    // as it was.
    const QStringList stamps = package_stamps(dir);
    if (stamps.isEmpty())
        throw StampError(u"「%1」にスタンプがありません。"_s.arg(dir));
    write_upload_zip(upload_entries(stamps, dir), zip_path);
    return zip_path;
}
