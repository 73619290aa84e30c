#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes the most common sheet files, 8-bit RGB and RGBA PNGs without
// interlacing or transparency key, through PngRowStream, which inflates
// several times faster than the zlib behind Qt's PNG reader. Returns a null image for
// any file it does not fully accept (another colour type, a damaged chunk,
// data that does not inflate to the exact size), which then goes to Qt's
// reader for a decode or a verdict. RGB comes as Format_RGBX8888 (four bytes
// a pixel, so that it is keyed without a converted copy) and RGBA as
// straight-alpha Format_RGBA8888: the same pixels Qt's reader gives.
// Throws std::bad_alloc when
// the picture's pixels cannot be allocated.
QImage decode_png_fast(QByteArray file);

// A picture of `size` in `format` (four bytes a pixel), its rows not yet
// written, for a decoder to fill. Throws std::bad_alloc when its pixels cannot
// be allocated.
QImage allocate_picture(QSize size, QImage::Format format);

// The width and height an 8-bit RGB or RGBA PNG declares, or an invalid size
// when `file` is not one that decode_png_fast takes.
QSize fast_png_size(const QByteArray& file);

// Why a PNG file is structurally damaged, in words for an error message: a
// chunk that runs past the end or a missing IEND ("the file is cut short"),
// or a chunk whose CRC does not match. Empty when every chunk is whole, or
// when `file` is no PNG.
QString png_damage(const QByteArray& file);
