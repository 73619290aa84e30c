#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

// One temporary folder for the whole fuzzing process; every input is written
// into it and every package made there.
inline QDir fuzz_scratch() {
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    return QDir(folder.path());
}

inline QString write_scratch_file(const QString& name, const QByteArray& bytes) {
    const QString path = fuzz_scratch().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// The decoders' complaints about damaged input would bury the fuzzer's own
// report; the code under test still sees every message it listens for.
inline void silence_qt_messages() {
    static const bool once = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)once;
}

// A broken promise of the code under test: report it as a crash.
#define FUZZ_ASSERT(condition)                                                                     \
    do {                                                                                           \
        if (!(condition))                                                                          \
            std::abort();                                                                          \
    } while (false)
