/*
 * Turns findings into Japanese display text and a matching colour. The verdict functions each work
 * on one list of findings, while the summary takes its counts from the whole check and reuses the
 * verdict text for the package-wide findings. Nothing here keeps state, so the calls may come in
 * any order.
 */
#include "check_verdict.h"

#include "processing/store/store_rules.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool any_of_severity(const QList<Finding>& findings, Severity severity) {
    return std::any_of(findings.cbegin(), findings.cend(),
                       [severity](const Finding& f) { return f.severity == severity; });
}

// "8・16・24・32・40": the sizes of a set the store takes.
QString set_sizes() {
    QStringList sizes;
    for (const int size : SET_SIZES)
        sizes.append(QString::number(size));
    return sizes.join(u'・');
}

} // namespace

QString verdict_text(const QList<Finding>& findings) {
    if (findings.isEmpty())
        return u"OK"_s;
    QStringList lines;
    for (const Finding& finding : findings)
        lines.append((finding.severity == Severity::Failure ? u"不合格: "_s : u"注意: "_s) +
                     finding.text);
    return lines.join(u'\n');
}

QString verdict_colour(const QList<Finding>& findings) {
    // Failure is tested before warning, so a list that holds both comes out red.
    if (any_of_severity(findings, Severity::Failure))
        return u"#c0392b"_s;
    if (any_of_severity(findings, Severity::Warning))
        return u"#d35400"_s;
    return u"#27ae60"_s;
}

QString summary_text(const PackageCheck& check) {
    const int failures = check.count(Severity::Failure);
    const int warnings = check.count(Severity::Warning);
    QString line =
        u"スタンプ %1 個 (ストアのセットは %2 個)、%3 ファイルをチェック: "_s.arg(check.stickers)
            .arg(set_sizes())
            .arg(check.files.size());
    // With 0 failures and 2 warnings the else branch runs, and the line states both counts, the
    // zero included.
    if (failures == 0 && warnings == 0)
        line += u"すべて OK"_s;
    else
        line += u"不合格 %1 件、注意 %2 件"_s.arg(failures).arg(warnings);
    // For an empty list verdict_text would add a second line reading just "OK", so the summary
    // ends here.
    if (check.whole.findings.isEmpty())
        return line;
    return line + u'\n' + verdict_text(check.whole.findings);
}
