#include "package_paths.h"

#include "stamp_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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
        throw StampError(QStringLiteral("Cannot create the folder \"%1\": %2").arg(path, why));
    };
    if (path.isEmpty())
        fail(QStringLiteral("no folder name was given"));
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
            throw StampError(QStringLiteral("Cannot create the folder \"%1\": %2")
                                 .arg(path, QString::fromLocal8Bit(error.message())));
    }
    throw StampError(QStringLiteral("Cannot create the folder \"%1\": every name up to "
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
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
