#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// A tmpfs of a few pages mounted over a folder for the length of a test, to
// see what a full disk does. Mounting needs root (or a machine that lets
// tmpfs be mounted otherwise); mount() says whether it worked.
class SmallFileSystem {
public:
    SmallFileSystem() = default;
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() {
        if (!mounted_at_.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {mounted_at_});
    }

    bool mount(const QString& folder, int bytes) {
#ifdef Q_OS_LINUX
        if (!QDir().mkpath(folder))
            return false;
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder});
        if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            return false;
        mounted_at_ = folder;
        return true;
#else
        Q_UNUSED(folder);
        Q_UNUSED(bytes);
        return false;
#endif
    }

private:
    QString mounted_at_;
};
