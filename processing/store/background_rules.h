#pragma once

#include "processing/store/finding.h"

#include <QImage>

#include <optional>

// Two rules on what the keying left around a drawing, for check_image_file.
// Both take a Format_RGBA8888 image of any size, look at every pixel a small,
// fixed number of times, and give no finding for an image that is fine or
// has nothing visible.

// Fails an image whose background was left in, whole or in part. A drawing's
// outline is curved and anti-aliased; the edge of a cell's background is a
// straight, sharp line of one opaque colour. Seen from each side of the
// image, the outermost opaque pixel of every row (or column) is taken; the
// finding names the colour of those that lie in straight runs at one distance
// from that side, when they make up much of the outline.
std::optional<Finding> background_finding(const QImage& rgba);

// Warns when much of the drawing's edge (the pixels that show, from alpha 64
// on, next to one that does not) leans markedly further towards one of green,
// magenta, blue, yellow, red or cyan than the drawing 2 to 3 pixels further
// in, each pixel taken as it shows over a grey background: the rim a key
// colour leaves when it was blended into the drawing's anti-aliased outline.
// A drawing that is that colour to its edge, or that has an outline of it,
// has the same colour further in.
std::optional<Finding> fringe_finding(const QImage& rgba);
