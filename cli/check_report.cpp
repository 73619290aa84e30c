#include "check_report.h"

#include "console.h"
#include "package_check.h"
#include "stamp_error.h"

#include <QFileInfo>
#include <QStringList>

#include <new>

namespace {

constexpr int EXIT_RULE_FAILED = 1;
constexpr int EXIT_UNREADABLE = 2;

QString finding_text(const Finding& finding) {
    return (finding.severity == Severity::Failure ? QStringLiteral("FAIL ")
                                                  : QStringLiteral("WARN ")) +
           finding.text;
}

QString file_line(const CheckedFile& file) {
    if (file.findings.isEmpty())
        return file.name + QStringLiteral(": OK");
    QStringList texts;
    for (const Finding& finding : file.findings)
        texts.append(finding_text(finding));
    return file.name + QStringLiteral(": ") + texts.join(QStringLiteral("; "));
}

QString counted(int n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

QString summary_line(const PackageCheck& check) {
    return QStringLiteral("summary: %1, %2 checked; %3, %4")
        .arg(counted(check.stickers, QStringLiteral("sticker"), QStringLiteral("stickers")),
             counted(int(check.files.size()), QStringLiteral("file"), QStringLiteral("files")),
             counted(check.count(Severity::Failure), QStringLiteral("failure"),
                     QStringLiteral("failures")),
             counted(check.count(Severity::Warning), QStringLiteral("warning"),
                     QStringLiteral("warnings")));
}

} // namespace

int check_package(const QString& path) {
    const QFileInfo info(path);
    PackageCheck check;
    try {
        if (info.isDir())
            check = check_package_folder(path);
        else if (info.isFile())
            check = check_upload_zip(path);
        else
            throw StampError(
                QStringLiteral("\"%1\" is neither a package folder nor a ZIP file").arg(path));
    } catch (const StampError& error) {
        print_err(QStringLiteral("error: ") + error.description());
        return EXIT_UNREADABLE;
    } catch (const std::bad_alloc&) {
        print_err(QStringLiteral("error: Not enough memory to check \"%1\"").arg(path));
        return EXIT_UNREADABLE;
    }
    for (const CheckedFile& file : check.files)
        print_out(file_line(file));
    print_out(file_line(check.whole));
    print_out(summary_line(check));
    return check.count(Severity::Failure) > 0 ? EXIT_RULE_FAILED : 0;
}
