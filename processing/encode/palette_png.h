#pragma once

#include <QByteArray>
#include <QImage>

// A straight-alpha Format_RGBA8888 picture reduced to a palette of at most
// `colours` entries (2 to 256), alpha included, with libimagequant, and
// written as a PNG of colour type 3; `quality`, when given, receives
// libimagequant's own measure of how close the palette came (0 to 100).
// Throws std::bad_alloc when the reduction fails for want of memory.
QByteArray encode_palette_png_of(const QImage& rgba, int colours, int* quality = nullptr);
