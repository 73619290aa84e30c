#pragma once

#include "processing/base/border_coverage.h"
#include "processing/base/grid.h"
#include "processing/base/region_reader.h"
#include "processing/base/rgb_triple.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <optional>

// The most common colour among the pixels of the outermost rows and columns of
// `image` (any format), fully transparent ones left out: on a sticker sheet,
// the background colour as it really came out. Ties go to the smallest
// 0xRRGGBB value. None when the image is empty or its whole border transparent.
std::optional<RgbTriple> most_common_border_colour(const QImage& image);

// The sheet's background colour, found robustly: the centre of the densest
// cluster of colours in its outer border and along the gutters between the
// cells of `grid`, so that art touching the edge, noise and JPEG artefacts
// do not decide it. Fully transparent pixels are left out. None when every
// one of those pixels is transparent.
std::optional<RgbTriple> estimate_key_colour(const QImage& sheet, Grid grid);

// The same for a sheet of `size` whose pixels are read through `read`, which
// is only asked for parts of key_colour_regions(size, grid).
std::optional<RgbTriple> estimate_key_colour(QSize size, Grid grid, const RegionReader& read);
QList<QRect> key_colour_regions(QSize size, Grid grid);

// The pixels of the outermost rows and columns of a Format_RGBA8888 image,
// each counted once, and how many of them have alpha 0.
BorderCoverage border_coverage(const QImage& rgba);
