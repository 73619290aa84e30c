#include "grid_advice.h"

#include "processing/key/sheet_border.h"
#include "processing/layout/background_mask.h"

#include <QStringList>

#include <functional>

namespace {

QString grid_text(Grid grid) {
    return QStringLiteral("%1x%2").arg(grid.rows).arg(grid.cols);
}

QString crossing_warning(const QString& sheet_path, const QList<QPair<int, int>>& crossed) {
    QStringList pairs;
    for (const auto& [one, other] : crossed.mid(0, MAX_NAMED_BORDERS))
        pairs.append(QStringLiteral("%1 and %2").arg(one).arg(other));
    if (crossed.size() > MAX_NAMED_BORDERS)
        pairs.last() += QStringLiteral(", and elsewhere");
    return QStringLiteral("warning: \"%1\": drawings cross the borders between cells %2; the "
                          "part over a border is cut off and goes to the neighbouring stamp")
        .arg(sheet_path, pairs.join(QStringLiteral(", ")));
}

// advise_grid once the background and the drawing profile are known;
// `crossed` tells of the drawings over the given grid's borders.
GridAdvice advise(const QString& sheet_path, GridChoice choice, CellMode cells,
                  const DrawingProfile& profile,
                  const std::function<QList<QPair<int, int>>()>& crossed) {
    const Grid given = choice.grid;
    GridAdvice advice{given, {}, {}};
    if (choice.automatic) {
        const Grid found = find_grid(profile);
        advice.grid = found;
        advice.note = QStringLiteral("grid of \"%1\" from the gutters between its drawings: %2")
                          .arg(sheet_path, grid_text(found));
        return advice;
    }
    // Without a single gutter (drawings, or paint, everywhere) the layout
    // tells nothing either way.
    const Grid found = find_grid(profile);
    if (found == Grid{1, 1})
        return advice;
    if (!grid_fits_gutters(profile, given)) {
        if (found != given) {
            advice.warning =
                QStringLiteral("warning: \"%1\" looks like a %2 sheet from the gutters between "
                               "its drawings, not %3 as it is cut; try -g %2 or -g auto")
                    .arg(sheet_path, grid_text(found), grid_text(given));
            return advice;
        }
    }
    // Drawings over the borders are moved whole with --cells objects, which
    // tells of those it could not move itself.
    if (cells == CellMode::Grid) {
        if (const auto over = crossed(); !over.isEmpty())
            advice.warning = crossing_warning(sheet_path, over);
    }
    return advice;
}

// The background as it came out, from the border (and, for a given grid, the
// gutters where it should be); a sheet whose border is all transparent has
// its drawings told apart by alpha alone.
RgbTriple layout_background(std::optional<RgbTriple> found) {
    return found.value_or(RgbTriple{0, 255, 0});
}

} // namespace

GridAdvice advise_grid(const QString& sheet_path, const QImage& sheet, GridChoice choice,
                       CellMode cells) {
    const RgbTriple background =
        layout_background(estimate_key_colour(sheet, choice.automatic ? Grid{1, 1} : choice.grid));
    return advise(sheet_path, choice, cells, drawing_profile(sheet, background),
                  [&] { return crossed_borders(sheet, background, choice.grid); });
}

std::optional<GridAdvice> advise_grid(const QString& sheet_path, const SheetSample& sample,
                                      GridChoice choice, CellMode cells) {
    if (choice.automatic || choice.grid != sample.grid())
        return std::nullopt;
    const RgbTriple background = layout_background(sample.key_colour());
    const std::optional<DrawingProfile> profile = sample.profile(background);
    if (!profile)
        return std::nullopt;
    return advise(sheet_path, choice, cells, *profile,
                  [&] { return sample.crossed_borders(background); });
}

QString objects_warning(const QString& sheet_path, const KeyingReport& report, bool keyed) {
    // A background left opaque joins every drawing into one. When a key
    // missed it, the keying warning says so; without a key, this does.
    if (report.background_missed()) {
        if (keyed)
            return {};
        return QStringLiteral("warning: \"%1\": its background stays opaque with --no-key, so "
                              "--cells objects cannot tell its drawings apart; it is cut at the "
                              "borders of its grid")
            .arg(sheet_path);
    }
    if (!report.objects_followed)
        return QStringLiteral("warning: \"%1\" holds too many separate specks to follow its "
                              "drawings across the cells; it is cut at the borders of its grid")
            .arg(sheet_path);
    if (report.objects_cut_count == 0)
        return {};
    QStringList places;
    for (const QList<int>& cells : report.objects_cut) {
        QStringList numbers;
        for (int cell : cells)
            numbers.append(QString::number(cell));
        const QString last = numbers.takeLast();
        places.append(numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
    }
    QString where = places.join(QStringLiteral("; "));
    if (report.objects_cut_elsewhere)
        where += QStringLiteral(", and elsewhere");
    // Why a drawing stays where the grid cuts it: ObjectCells' rule.
    const QString why = QStringLiteral("no cell holds more than half of it, or it reaches more "
                                       "than a quarter of a cell over a border (drawings that "
                                       "touch count as one)");
    if (report.objects_cut_count == 1)
        return QStringLiteral("warning: \"%1\": the drawing across cells %2 is cut at the "
                              "borders: %3")
            .arg(sheet_path, where, why);
    return QStringLiteral("warning: \"%1\": %2 drawings are cut at the borders, across cells %3: "
                          "for each, %4")
        .arg(sheet_path, QString::number(report.objects_cut_count), where, why);
}
