#include "processing/base/package_paths.h"

#include "processing/base/processor_text.h"
#include "processing/base/stamp_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#endif

#include <filesystem>
#include <system_error>

namespace {

// std::filesystem rather than QDir::mkpath, because the latter gives no reason
// when it fails, and the user needs to know why the folder could not be made.
std::filesystem::path native_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool ends_with_separator(const QString& dir) {
#ifdef Q_OS_WIN
    return dir.endsWith(u'/') || dir.endsWith(u'\\');
#else
    return dir.endsWith(u'/');
#endif
}

} // namespace

QString join_path(const QString& dir, const QString& name) {
#ifdef Q_OS_WIN
    constexpr QChar SEPARATOR = u'\\';
#else
    constexpr QChar SEPARATOR = u'/';
#endif
    if (dir.isEmpty() || ends_with_separator(dir))
        return dir + name;
    return dir + SEPARATOR + name;
}

void ensure_folder(const QString& path) {
    const auto fail = [&](const QString& why) {
        //: %1 is the folder's path, %2 the reason
        throw StampError(ProcessorText::tr("Cannot create the folder \"%1\": %2").arg(path, why));
    };
    if (path.isEmpty())
        fail(ProcessorText::tr("no folder name was given"));
    std::error_code error;
    const std::filesystem::path target = native_path(path);
    if (std::filesystem::symlink_status(target, error).type() !=
        std::filesystem::file_type::not_found) {
        if (!error)
            return;
    }
    error.clear();
    std::filesystem::create_directories(target, error);
    if (error)
        fail(QString::fromLocal8Bit(error.message()));
}

void ensure_package_folder(const QString& path) {
    std::error_code error;
    if (!path.isEmpty() && std::filesystem::symlink_status(native_path(path), error).type() ==
                               std::filesystem::file_type::symlink) {
        //: %1 is the folder's path
        throw StampError(ProcessorText::tr("Cannot write into the folder \"%1\": it is a link to "
                                           "another place; give the folder itself")
                             .arg(path));
    }
    ensure_folder(path);
}

namespace {

// Writes all of `bytes` to an unbuffered `file`, write after write, so that a
// short write (a full disk, a size limit) is followed by one that fails and
// says why. Returns that reason, nothing when all was written.
QString write_all(QIODevice& file, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    return {};
}

// Renames `from` over `to`, replacing whatever has that name (a link
// included: the link goes, its target stays). QFile::rename will not replace.
QString rename_over(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                     MOVEFILE_REPLACE_EXISTING))
        //: %1 is the number of a Windows error
        return ProcessorText::tr("the file could not be renamed (error %1)").arg(GetLastError());
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
#endif
    return {};
}

// Why `path` cannot be used, when it is longer than the system takes in one
// call; nothing otherwise.
QString path_length_problem(const QString& path) {
#if defined(Q_OS_UNIX) && defined(PATH_MAX)
    if (QFile::encodeName(path).size() >= PATH_MAX)
        return QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
#else
    Q_UNUSED(path);
#endif
    return {};
}

} // namespace

QString write_file_in_place_of(const QString& path, const QByteArray& bytes) {
    // A folder (or anything but a file or a link) at the name is not replaced.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isSymLink() && !existing.isFile())
        //: why a file cannot be written: its name is taken by a folder
        return existing.isDir() ? ProcessorText::tr("Is a directory")
                                : ProcessorText::tr("something other than a file is there");
    // QTemporaryFile creates its file exclusively under a fresh random name,
    // and removes it again unless it was renamed.
    const QString pattern = existing.absolutePath() + QStringLiteral("/.panelquill-XXXXXX");
    // The name beside the file is longer than the file's own; where it
    // passes the system's limit, QTemporaryFile says only that there is no
    // such file.
    if (const QString why = path_length_problem(pattern); !why.isEmpty())
        return why;
    QTemporaryFile temporary(pattern);
    if (!temporary.open())
        return temporary.errorString();
    {
        // Written unbuffered through the same descriptor, and in a loop: a
        // full disk or a size limit shows up as a short write without an
        // error; writing on brings out the reason.
        QFile file;
        if (!file.open(temporary.handle(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::DontCloseHandle))
            return file.errorString();
        if (const QString why = write_all(file, bytes); !why.isEmpty())
            return why;
    }
    temporary.close();
    if (const QString why = rename_over(temporary.fileName(), path); !why.isEmpty())
        return why;
    temporary.setAutoRemove(false);
    return {};
}

QString create_new_folder(const QString& parent, const QString& base) {
    if (!parent.isEmpty())
        ensure_folder(parent);
    // mkdir fails on any name that exists, a link included, so the folder
    // that it makes is this call's own. Two runs in the same second, or a
    // name someone else took first, get the next suffix.
    constexpr int MOST_SUFFIXES = 10000;
    for (int n = 1; n <= MOST_SUFFIXES; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
        const QString path = join_path(parent, name);
        std::error_code error;
        if (std::filesystem::create_directory(native_path(path), error) && !error)
            return path;
        if (error && error != std::errc::file_exists)
            //: %1 is the folder's path, %2 the reason
            throw StampError(ProcessorText::tr("Cannot create the folder \"%1\": %2")
                                 .arg(path, QString::fromLocal8Bit(error.message())));
    }
    //: %1 is the folder's path, %2 the highest number tried as a suffix
    throw StampError(ProcessorText::tr("Cannot create the folder \"%1\": every name up to "
                                       "\"%1_%2\" is taken")
                         .arg(join_path(parent, base))
                         .arg(MOST_SUFFIXES));
}

void remove_if_empty_folder(const QString& path) {
    // rmdir removes an empty folder and nothing else.
    QDir().rmdir(path);
}

QString replace_file(const QString& path, const QByteArray& bytes, DirectWrite direct) {
    // Unbuffered and in a loop: a full disk or a size limit shows up as a
    // short write without an error, and QSaveFile would then commit the cut
    // file; writing on until the write itself fails brings out the reason.
    // Returning early discards the unfinished file.
    QSaveFile file(path);
    file.setDirectWriteFallback(direct == DirectWrite::AsFallback);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (const QString why = write_all(file, bytes); !why.isEmpty())
        return why;
    if (!file.commit())
        return file.errorString();
    return {};
}
