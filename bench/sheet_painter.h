#pragma once

#include <QImage>

// A sheet of size x size pixels holding a grid x grid set of simple shaded
// characters on pure green, the way a real sticker sheet looks: anti-aliased
// outlines, gradients, flat fills, and a generator's grain over all of it.
// Deterministic for a given size and grid.
QImage paint_sheet(int size, int grid);
