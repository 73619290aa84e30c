#pragma once

#include "processing/store/finding.h"

#include <QImage>

#include <optional>

// Warns when a drawing's inside is transparent: clear regions that the
// drawing closes in on every side (no path through clear pixels leads from
// them to the image's border), each large enough to see, that together have
// more than twice the area of the part of the drawing round them (what is
// reached from outside without crossing them). Keying leaves this when a
// drawing's fill was close to the key colour and only its outline stayed,
// with whatever was drawn on the fill floating inside. A ring, a handle or
// the gap between an arm and the body shows the background through a hole
// too, but there the drawing round the hole is about as large or larger.
//
// Takes a Format_RGBA8888 image (too large a one, over 2^31 pixels, has no
// finding) and looks at every pixel a small, fixed number of times.
std::optional<Finding> hole_finding(const QImage& rgba);
