// panelquill-cli writing into a folder its user may not write to. Folder
// permissions do not bind root, so as root the CLI is run as the user
// "nobody" through setpriv; another user runs it directly.

#include "cli_run.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class CliRightsTest : public QObject {
    Q_OBJECT

private slots:
    void read_only_output_folder();
};

void CliRightsTest::read_only_output_folder() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Open enough for another user to reach the sheet and the folder.
    QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    const QString sheet = tmp.filePath(QStringLiteral("sheet.png"));
    QImage picture(90, 90, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(sheet));
    const QString locked = tmp.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther));

    QStringList launcher;
    if (geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv to drop the rights");
        launcher = QStringList{setpriv, QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    }
    const CliRun run = run_cli({QStringLiteral("-o"), locked, sheet}, tmp.path(), launcher);
    QVERIFY2(run.exit_code == 1, qPrintable(run.err));
    QVERIFY2(run.err.contains(locked + QStringLiteral("/stamp_01.png")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Permission denied")), qPrintable(run.err));
    QVERIFY(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

QTEST_GUILESS_MAIN(CliRightsTest)
#include "tst_cli_rights.moc"
