#include "check_report.h"

#include "console.h"
#include "processing/base/stamp_error.h"
#include "processing/store/package_check.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <new>

namespace {

constexpr int EXIT_RULE_FAILED = 1;
constexpr int EXIT_UNREADABLE = 2;

QString finding_text(const Finding& finding) {
    return (finding.severity == Severity::Failure ? QStringLiteral("FAIL ")
                                                  : QStringLiteral("WARN ")) +
           finding.text;
}

bool unprintable(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Whether a name read from a folder or ZIP could pass for something else in
// the line output: a line break forges a line of its own, and ": " or the
// labels of the last two lines could pass for a verdict or a summary.
bool needs_quoting(const QString& name) {
    if (name.isEmpty() || name.front().isSpace() || name.back().isSpace() ||
        name.contains(QStringLiteral(": ")) || name == QStringLiteral("whole") ||
        name == QStringLiteral("summary"))
        return true;
    return std::any_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c == u'"' || c == u'\\' || unprintable(c); });
}

// The name in double quotes, with backslash escapes for quotes, backslashes
// and every unprintable character, when it needs quoting; as it is otherwise.
QString shown_name(const QString& name) {
    if (!needs_quoting(name))
        return name;
    QString shown = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            shown += u'\\' + QString(c);
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (unprintable(c))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown + u'"';
}

QString file_line(const QString& name, const CheckedFile& file) {
    if (file.findings.isEmpty())
        return name + QStringLiteral(": OK");
    QStringList texts;
    for (const Finding& finding : file.findings)
        texts.append(finding_text(finding));
    return name + QStringLiteral(": ") + texts.join(QStringLiteral("; "));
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

int check_package(const QString& path, const StoreProfile& store) {
    const QFileInfo info(path);
    PackageCheck check;
    try {
        if (info.isDir())
            check = check_package_folder(path, store);
        else if (info.isFile())
            check = check_upload_zip(path, 0, store);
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
        print_out(file_line(shown_name(file.name), file));
    print_out(file_line(check.whole.name, check.whole));
    print_out(summary_line(check));
    return check.count(Severity::Failure) > 0 ? EXIT_RULE_FAILED : 0;
}
