#pragma once

// What the CLI makes of the same sheet with the same options, for tests that
// hold the window's files against it byte for byte.

#include "cli/cli_run.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

// Every file of the folder `dir` by name, with its bytes.
inline QMap<QString, QByteArray> folder_bytes(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(dir).filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

inline QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the CLI on `sheet` with `options`, writing the package into `folder`
// (which it makes); false when it does not exit 0.
inline bool cli_package(const QString& sheet, const QStringList& options, const QString& folder) {
    const CliRun run =
        run_cli(options + QStringList{QStringLiteral("-o"), folder, sheet}, QDir::tempPath());
    if (run.exit_code != 0)
        qWarning("CLI failed (%d): %s", run.exit_code, qPrintable(run.err));
    return run.exit_code == 0;
}
