#include "sheet_advice.h"

#include "processing/key/sheet_border.h"
#include "processing/layout/background_mask.h"
#include "processing/layout/grid_finder.h"

std::optional<Grid> other_grid(const QImage& sheet, Grid selected) {
    // The background as it came out, from the border and where the gutters
    // of the selected grid should be; green when all of that is transparent,
    // whose drawings alpha alone tells apart.
    const RgbTriple background =
        estimate_key_colour(sheet, selected).value_or(RgbTriple{0, 255, 0});
    const DrawingProfile profile = drawing_profile(sheet, background);
    const Grid found = find_grid(profile);
    if (found == Grid{1, 1} || found == selected || grid_fits_gutters(profile, selected))
        return std::nullopt;
    return found;
}
