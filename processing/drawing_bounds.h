#pragma once

#include <QImage>
#include <QRect>

// A part of a keyed picture holding at most this many pixels is a speck when
// a larger part exists: parts are the 8-connected groups of pixels whose
// alpha is above 0.
constexpr int SPECK_PIXELS = 32;

// The smallest rectangle holding the drawing on a straight-alpha
// Format_RGBA8888 picture: every pixel with alpha above 0, leaving out specks.
// A null rectangle when there is no drawing: nothing visible, or specks
// alone (noise around an empty cell, which would otherwise be enlarged into
// blots).
QRect drawing_bounds(const QImage& rgba);
