#pragma once

#include "image_processor.h"

#include <QImage>

#include <optional>

// The most common colour among the pixels of the outermost rows and columns of
// `image` (any format), fully transparent ones left out: on a sticker sheet,
// the background colour as it really came out. Ties go to the smallest
// 0xRRGGBB value. None when the image is empty or its whole border transparent.
std::optional<RgbTriple> most_common_border_colour(const QImage& image);

// The pixels of the outermost rows and columns of a Format_RGBA8888 image,
// each counted once, and how many of them have alpha 0.
BorderCoverage border_coverage(const QImage& rgba);
