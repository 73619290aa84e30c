#pragma once

#include "processing/image_processor.h"

#include <QString>
#include <QStringList>

#include <optional>

// The grid a sheet is cut into as the command line gives it: its rows and
// columns, or "auto", found from the gutters between the drawings.
struct GridChoice {
    Grid grid;
    bool automatic = false;
};

// A run as the command line describes it, every value checked.
struct CliOptions {
    QStringList sheets;
    GridChoice grid; // -g
    int count = 8;
    bool count_given = false; // -n on the command line
    // --set: all the sheets make one package, numbered on across them; each
    // sheet's grid is in sheet_grids (from "sheet.png:RxC", else -g).
    bool as_set = false;
    QList<std::optional<GridChoice>> sheet_grids;
    int main_stamp = 1; // --main: the stamp main.png is made from
    int tab_stamp = 1;  // --tab: the stamp tab.png is made from
    // No value means the background is kept as it is (--no-key), unless the
    // key is taken from the sheet's border (--key auto).
    std::optional<RgbTriple> key = RgbTriple{0, 255, 0};
    bool key_from_border = false;
    KeySettings keying;              // --clean-edges: KeyMode::CleanEdges; --keep: its colours
    FitMode fit = FitMode::Cell;     // --fit content: FitMode::Content
    CellMode cells = CellMode::Grid; // --cells objects: CellMode::Objects
    QString output_dir;              // -o: the package folder of the one sheet
    QString into_dir;                // --into: the folder holding one package per sheet
    QString zip_file;                // --zip: the upload ZIP of the one sheet's package
    // --store: the stores whose packages are made, each in its own folder
    // when there are several; --format: their stickers' format where they
    // take it; --outline and --outline-colour.
    QList<const StoreProfile*> stores{&line_store()};
    std::optional<ImageFormat> format;
    OutlineStyle outline;
};

enum class CliAction { Run, Check, ShowHelp, ShowVersion, BadUsage };

struct CliCommand {
    CliAction action = CliAction::BadUsage;
    CliOptions options;                              // for Run
    QString check_path;                              // for Check: the package folder or upload ZIP
    const StoreProfile* check_store = &line_store(); // for Check: --store
    QString problem;                                 // for BadUsage: what is wrong, in one sentence
    QString usage;                                   // the help text, for ShowHelp
    QString help_hint; // for BadUsage: the command that shows the help
};

// Reads the arguments of a run (the program name first, as
// QCoreApplication::arguments() gives them). Needs a QCoreApplication.
CliCommand read_run_command(const QStringList& arguments);

// The grid sheet `index` of the run is cut into.
GridChoice grid_of(const CliOptions& options, qsizetype index);

// How many stamps a sheet cut into `grid` is to give: with --set and no -n,
// all its cells.
int count_of(const CliOptions& options, const Grid& grid);
