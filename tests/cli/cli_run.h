#pragma once

// Runs the built panelquill-cli (PANELQUILL_CLI, set by the build) as a
// separate process, the way a script would.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    int exit_code = -1;
    QStringList out_lines;
    QString err;
};

// `launcher`, when given, is a program with its arguments that starts the CLI
// (setpriv, to run it as another user).
inline CliRun run_cli(const QStringList& arguments, const QString& work_dir,
                      const QStringList& launcher = {}) {
    QProcess process;
    process.setWorkingDirectory(work_dir);
    if (launcher.isEmpty())
        process.start(QStringLiteral(PANELQUILL_CLI), arguments);
    else
        process.start(launcher.first(),
                      launcher.mid(1) + QStringList{QStringLiteral(PANELQUILL_CLI)} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    CliRun run;
    run.exit_code = process.exitCode();
    run.out_lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}
