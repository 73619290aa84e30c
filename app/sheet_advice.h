#pragma once

#include "processing/base/grid.h"

#include <QImage>

#include <optional>

// The grid that the gutters (lines of background) between the drawings of
// `sheet` make, when cutting it into `selected` would not follow them (a
// 4x4 sheet cut 3x3 has its faces cut in pieces); none when the cuts of
// `selected` lie near gutters, or the sheet has no gutter at all. What
// panelquill-cli warns of for a given grid, and finds with -g auto. Works on
// a sheet scaled down as well, whose gutters stay where they were.
std::optional<Grid> other_grid(const QImage& sheet, Grid selected);
