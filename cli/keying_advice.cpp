/*
 * Words what keying did to a sheet as text for the user, and leaves the printing to the caller.
 * border_key_line serves before the cut, once the key has been read; both warnings need the
 * KeyingReport the cut filled in. They return an empty string when there is nothing to tell, which
 * cut_sheet skips.
 */
#include "keying_advice.h"

#include <cstdlib>

namespace {

// Each channel is judged alone and the limit itself still counts as within: one channel further
// off than KEY_TOLERANCE is enough to fail.
bool within_tolerance(RgbTriple colour, RgbTriple key) {
    return std::abs(colour.r - key.r) <= KEY_TOLERANCE &&
           std::abs(colour.g - key.g) <= KEY_TOLERANCE &&
           std::abs(colour.b - key.b) <= KEY_TOLERANCE;
}

} // namespace

QString colour_text(RgbTriple colour) {
    return QStringLiteral("(%1, %2, %3)").arg(colour.r).arg(colour.g).arg(colour.b);
}

QString border_key_line(const QString& sheet, std::optional<RgbTriple> key) {
    const QString start = QStringLiteral("key colour from the border of \"%1\": ").arg(sheet);
    if (!key)
        return start + QStringLiteral("none, the border is transparent; nothing is keyed");
    return start + colour_text(*key);
}

QString keying_warning(const QString& sheet, const KeyingReport& report,
                       std::optional<RgbTriple> key, bool key_from_border) {
    if (!key || !report.background_missed())
        return {};
    const BorderCoverage all = report.all_cells();
    // Whole-number division rounds down: 2 transparent of 3 gives 66.
    const qint64 percent = all.transparent * 100 / all.total;
    // A key given by hand that is far from the colour around the sheet has
    // most likely missed a background that did not come out as asked for.
    if (!key_from_border && report.border_colour &&
        !within_tolerance(*report.border_colour, *key)) {
        const RgbTriple found = *report.border_colour;
        // The texts go into one arg() call, which fills all places in a single pass, so a "%2"
        // within a sheet's name stays as it is.
        return QStringLiteral("warning: the background of \"%1\" looks like %2, which is outside "
                              "the key colour's tolerance (only %3% of the cell borders became "
                              "transparent); try --key %4,%5,%6 or --key auto")
            .arg(sheet, colour_text(found), QString::number(percent), QString::number(found.r),
                 QString::number(found.g), QString::number(found.b));
    }
    return QStringLiteral("warning: only %1% of the cell borders of \"%2\" became transparent; the "
                          "background may not be one flat colour, or the drawings may fill their "
                          "cells")
        .arg(QString::number(percent), sheet);
}

QString inside_cleared_warning(const QString& sheet, const KeyingReport& report) {
    if (report.insides_cleared.isEmpty())
        return {};
    constexpr int MOST_NAMED = 10;
    QStringList numbers;
    for (const int stamp : report.insides_cleared.mid(0, MOST_NAMED))
        numbers.append(QString::number(stamp));
    QString stamps = numbers.join(QStringLiteral(", "));
    // With 12 stamps the first ten are named, followed by " and 2 more"; with exactly ten nothing
    // is added.
    if (report.insides_cleared.size() > MOST_NAMED)
        stamps += QStringLiteral(" and %1 more").arg(report.insides_cleared.size() - MOST_NAMED);
    return QStringLiteral("warning: clean edges made parts inside the drawings of \"%1\" "
                          "transparent (stamp%2 %3), which the default keying keeps; the drawing "
                          "may have been cut: check them, and keep a colour of the drawing with "
                          "--keep R,G,B")
        .arg(sheet, report.insides_cleared.size() == 1 ? QString() : QStringLiteral("s"), stamps);
}
