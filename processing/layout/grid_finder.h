#pragma once

#include "processing/base/grid.h"
#include "processing/base/region_reader.h"
#include "processing/layout/background_mask.h"

#include <QImage>
#include <QList>
#include <QPair>

// The most cells, at most MAX_GRID_CELLS a side and no more than the runs of
// drawing between gutters (lines of background), into which equal cuts
// divide the sheet so that every cut lies near a gutter and no cell is empty.
// Gutters need not be even: a cut may be up to GUTTER_REACH of a cell away
// from one. 1 x 1 for a sheet without gutters.
constexpr int MAX_GRID_CELLS = 10;
constexpr double GUTTER_REACH = 0.15;
Grid find_grid(const DrawingProfile& profile);

// Whether equal cuts into `grid` all lie near gutters.
bool grid_fits_gutters(const DrawingProfile& profile, Grid grid);

// The pairs of neighbouring cells (numbered from 1 in reading order) whose
// shared border a drawing crosses when the sheet is cut into `grid` as the
// processor cuts it: more than a speck of drawing on the border line. At
// most MAX_NAMED_BORDERS + 1 of them, in reading order: enough to name and
// to tell that there are more, however fine the grid.
constexpr int MAX_NAMED_BORDERS = 10;
QList<QPair<int, int>> crossed_borders(const QImage& sheet, RgbTriple background, Grid grid);

// The same for a sheet of `size` whose pixels are read through `read`, which
// is only asked for parts of border_lines(size, grid).
QList<QPair<int, int>> crossed_borders(QSize size, RgbTriple background, Grid grid,
                                       const RegionReader& read);
QList<QRect> border_lines(QSize size, Grid grid);
