#pragma once

#include <QtGlobal>

#include <cstddef>

// Reverses one row's PNG filter (None, Sub, Up, Average, Paeth) in place:
// `cur` holds the row's `n` filtered bytes, `up` the row above already
// unfiltered, or null for the first row; `bpp` is the bytes per pixel. False
// for an unknown filter type. Vectorised where the processor allows.
bool unfilter_row(uchar filter, uchar* cur, const uchar* up, size_t n, size_t bpp);

// The same, a byte at a time as the PNG format defines the filters: the
// reference the vectorised forms are held to.
bool unfilter_row_reference(uchar filter, uchar* cur, const uchar* up, size_t n, size_t bpp);
