#pragma once

#include "processing/base/grid.h"
#include "processing/base/rgb_triple.h"

#include <QImage>

#include <optional>

// The grid that the gutters (lines of background) between the drawings of
// `sheet` make, when cutting it into `selected` would not follow them (a
// 4x4 sheet cut 3x3 has its faces cut in pieces); none when the cuts of
// `selected` lie near gutters, or the sheet has no gutter at all. What
// panelquill-cli warns of for a given grid, and finds with -g auto. Works on
// a sheet scaled down as well, whose gutters stay where they were.
std::optional<Grid> other_grid(const QImage& sheet, Grid selected);

// Whether clean edges would key a background of this colour with this key.
bool clean_edges_would_key(RgbTriple background, RgbTriple key);

// The colour of the background around `sheet` (cut into `selected`), when a
// run keying `key` (with clean edges or not) would leave it opaque: the key
// of the sheet before carried over to one on another background. None when
// the run keys it, or nothing around the sheet is opaque.
std::optional<RgbTriple> missed_background(const QImage& sheet, Grid selected, RgbTriple key,
                                           bool clean_edges);
