#pragma once

#include "processing/base/specks.h"

#include <QImage>
#include <QRect>

// The smallest rectangle holding the drawing on a straight-alpha
// Format_RGBA8888 picture: every pixel with alpha above 0, leaving out specks.
// A null rectangle when there is no drawing: nothing visible, or specks
// alone (noise around an empty cell, which would otherwise be enlarged into
// blots).
QRect drawing_bounds(const QImage& rgba);
