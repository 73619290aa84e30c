#pragma once

#include "processing/base/stamp_job.h"

#include <QImage>

// Draws a ring of style.width pixels in style.colour round the drawing of the
// straight-alpha Format_RGBA8888 `canvas`, in place, under the drawing (whose
// soft edges then blend into the ring rather than into the background). The
// ring follows the drawing's outline at that distance: it is taken from the
// Euclidean distance of every pixel to the nearest one at least half opaque,
// and its own edge is anti-aliased over one pixel. Holes in the drawing
// narrower than twice the width fill up, as a die-cut sticker's do. What
// lies beyond the canvas is cut off: the caller leaves room for the ring.
void add_outline(QImage& canvas, const OutlineStyle& style);
