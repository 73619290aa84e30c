#include "sheet_advice.h"

#include "processing/image_processor.h"
#include "processing/key/clean_matte.h"
#include "processing/key/sheet_border.h"
#include "processing/layout/background_mask.h"
#include "processing/layout/grid_finder.h"

#include <QColor>

#include <cstdlib>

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

// Asked of the matte itself, on a small flat patch, so that the answer stays
// true to whatever colours the matte follows.
bool clean_edges_would_key(RgbTriple background, RgbTriple key) {
    constexpr int PATCH = 16;
    QImage patch(PATCH, PATCH, QImage::Format_RGBA8888);
    patch.fill(QColor(background.r, background.g, background.b));
    clean_key(patch, key);
    for (int y = 0; y < PATCH; ++y) {
        const uchar* row = patch.constScanLine(y);
        for (int x = 0; x < PATCH; ++x) {
            if (row[x * 4 + 3] != 0)
                return false;
        }
    }
    return true;
}

std::optional<RgbTriple> missed_background(const QImage& sheet, Grid selected, RgbTriple key,
                                           bool clean_edges) {
    const std::optional<RgbTriple> background = estimate_key_colour(sheet, selected);
    if (!background)
        return std::nullopt;
    const auto near = [](int a, int b) { return std::abs(a - b) <= KEY_TOLERANCE; };
    const bool exact_keys =
        near(background->r, key.r) && near(background->g, key.g) && near(background->b, key.b);
    if (exact_keys || (clean_edges && clean_edges_would_key(*background, key)))
        return std::nullopt;
    return background;
}
