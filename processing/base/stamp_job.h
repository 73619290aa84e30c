#pragma once

#include "processing/base/grid.h"
#include "processing/base/rgb_triple.h"
#include "processing/base/store_profiles.h"

#include <QList>
#include <QString>

#include <optional>

// How a run turns the key colour transparent.
enum class KeyMode {
    // Every pixel within KEY_TOLERANCE of the key in each channel becomes
    // transparent white; every other pixel stays as it is.
    Exact,
    // A soft matte: alpha from how much of the key a pixel holds, the key
    // unmixed from edges, shadows and glows, only the background joined to
    // the cell's border keyed, the key followed where it drifts (clean_key).
    CleanEdges,
};

// How a run keys: the mode, and with clean edges the colours the user marked
// as drawing, kept opaque wherever the background does not reach them without
// crossing the drawing (see clean_key). Made from a KeyMode alone where
// nothing is kept.
struct KeySettings {
    KeySettings(KeyMode mode = KeyMode::Exact, QList<RgbTriple> keep = {})
        : mode(mode), keep(std::move(keep)) {}
    KeyMode mode;
    QList<RgbTriple> keep;
};

// How a run places each cell on its canvas, and main.png and tab.png on
// theirs.
enum class FitMode {
    // The whole cell, shrunk (never enlarged) to fit the canvas, centred.
    Cell,
    // The cell trimmed to its drawing (drawing_bounds), then enlarged or
    // shrunk to fit the canvas less a margin on every side (content_margin),
    // centred; main.png and tab.png the same way from their stamps.
    Content,
};

// How a run divides a sheet into its stamps' cells.
enum class CellMode {
    // The grid's equal cells, each cut at its borders.
    Grid,
    // The grid's cells, the whole sheet keyed first, and each drawing that
    // crosses a border moved whole into the cell holding most of it
    // (ObjectCells), the cell widened to hold it.
    Objects,
};

// Where one sheet's stamps go in a set made from several sheets.
struct SetPlace {
    int first_number = 1;     // the number of the sheet's first stamp
    bool main_and_tab = true; // main.png and tab.png made with this sheet's stamps
};

// A ring drawn round each drawing on its canvas (add_outline), from the
// drawing's alpha; a width of 0 draws none.
struct OutlineStyle {
    int width = 0; // in pixels of the store's canvas
    RgbTriple colour{255, 255, 255};
};

// What a run is asked to make of one sheet. The defaults are those of a run
// given nothing but the sheet: a 3x3 grid, eight stamps, the background kept,
// each whole cell shrunk onto its canvas, main.png and tab.png from the first
// stamp.
struct StampJob {
    QString sheet; // the sheet's path, naming it in messages
    QString package_folder = QStringLiteral("output");
    Grid grid;
    int count = 8;                // stamps to write, row by row
    std::optional<RgbTriple> key; // none: the background is kept
    KeySettings keying{};
    FitMode fit = FitMode::Cell;
    CellMode cells = CellMode::Grid;
    SetPlace place{};
    // The stamps (numbered within this sheet's, from 1) main.png and tab.png
    // are made from, when the place says they are made with it; a number
    // past the stamps written leaves both unwritten, for the caller to say.
    int main_stamp = 1;
    int tab_stamp = 1;
    // The stores whose packages are made from the same cut and keyed cells,
    // each into store_package_folder; LINE's alone by default.
    QList<const StoreProfile*> stores{&line_store()};
    // --format: the stickers' format for the stores that take it.
    std::optional<ImageFormat> format{};
    OutlineStyle outline{};
};
