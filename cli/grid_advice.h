#pragma once

#include "cli_options.h"
#include "processing/layout/grid_finder.h"
#include "processing/layout/sheet_sample.h"

#include <QImage>
#include <QString>

#include <optional>

// What the sheet's layout says of the grid it is cut into.
struct GridAdvice {
    Grid grid;       // the grid to cut: the one given, or the one found for "auto"
    QString note;    // for "auto": the grid found, to print first
    QString warning; // a grid that disagrees with the gutters, or drawings over its borders
};

// Looks at where `sheet`'s drawings lie: finds the grid for "auto", and for a
// given grid warns when the gutters between the drawings make another grid
// (a 3x3 sheet cut 4x4) or, cut as a grid, drawings cross the borders of its
// cells.
GridAdvice advise_grid(const QString& sheet_path, const QImage& sheet, GridChoice choice,
                       CellMode cells = CellMode::Grid);

// The same for a given grid from what was kept of the sheet while it was cut
// into that grid; none when that does not tell it exactly, and the whole
// sheet must be read for it.
std::optional<GridAdvice> advise_grid(const QString& sheet_path, const SheetSample& sample,
                                      GridChoice choice, CellMode cells = CellMode::Grid);

// With --cells objects: a warning naming the cells of the drawings that
// could not be moved whole into one cell and stay cut at the borders, or
// saying why none could be followed; empty when every drawing was moved or
// lay in its cell. `keyed`: whether the run had a key colour.
QString objects_warning(const QString& sheet_path, const KeyingReport& report, bool keyed);
