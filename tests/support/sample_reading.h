#pragma once

// Whether what SheetSample kept of a sheet reads as the whole sheet does.

#include "processing/key/sheet_border.h"
#include "processing/layout/grid_finder.h"
#include "processing/layout/sheet_sample.h"

#include <QImage>
#include <QString>

// What sample_difference says when the sample does not tell the profile.
inline const QString NO_PROFILE = QStringLiteral("no profile");

// What `sample`, kept of `sheet` cut into `grid`, reads otherwise than the
// whole sheet: the background's estimate, the borders crossed, the drawing
// profile; empty when it reads the same, and the profile tells.
inline QString sample_difference(const SheetSample& sample, const QImage& sheet, Grid grid) {
    const std::optional<RgbTriple> key = estimate_key_colour(sheet, grid);
    if (sample.key_colour() != key)
        return QStringLiteral("the background's estimate");
    const RgbTriple background = key.value_or(RgbTriple{0, 255, 0});
    if (sample.crossed_borders(background) != crossed_borders(sheet, background, grid))
        return QStringLiteral("the borders crossed");
    const std::optional<DrawingProfile> profile = sample.profile(background);
    if (!profile)
        return NO_PROFILE;
    const DrawingProfile whole = drawing_profile(sheet, background);
    if (profile->rows != whole.rows || profile->columns != whole.columns ||
        profile->sampled_rows != whole.sampled_rows ||
        profile->sampled_columns != whole.sampled_columns)
        return QStringLiteral("the drawing profile");
    return {};
}
