#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Points HOME at a temporary folder for as long as it lives, so that no test
// reads or writes the real home folder: the history file, and the settings and
// caches the toolkit keeps there.
class TemporaryHome {
public:
    TemporaryHome() { qputenv("HOME", QFile::encodeName(dir.path())); }
    ~TemporaryHome() { qputenv("HOME", previous); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }

private:
    const QByteArray previous = qgetenv("HOME");
    QTemporaryDir dir;
};
