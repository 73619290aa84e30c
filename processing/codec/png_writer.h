#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Encodes a Format_RGBA8888 image as a PNG of colour type 6, 8 bits per
// channel, not interlaced, with the IHDR, IDAT and IEND chunks alone.
QByteArray encode_rgba_png(const QImage& rgba);

// Encodes a picture of palette indices (one byte a pixel, rows of
// `size.width()` bytes each, one after the other) as a PNG of colour type 3
// with its palette and each entry's alpha: `palette` holds up to 256 entries
// of red, green, blue and alpha bytes.
QByteArray encode_palette_png(const uchar* indices, QSize size, const QByteArray& palette);

// Writes encode_rgba_png(rgba) to `path`, replacing any file there. The file
// appears whole or not at all. Throws StampError naming the file on failure.
void write_rgba_png(const QImage& rgba, const QString& path);

// Writes an encoded PNG to `path` in the same way.
void write_png_file(const QByteArray& png, const QString& path);
