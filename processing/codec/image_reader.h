#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QString>

#include "processing/codec/arriving_sheet.h"

#include <memory>

// The largest picture that is decoded: 1 GiB as 8-bit RGBA. Fuzzing builds
// lower it so that a lying header costs milliseconds, not seconds.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr qint64 MAX_IMAGE_SIDE = 2048;
#else
constexpr qint64 MAX_IMAGE_SIDE = 16384;
#endif
constexpr qint64 MAX_IMAGE_PIXELS = MAX_IMAGE_SIDE * MAX_IMAGE_SIDE;
// No side of a picture may be longer than this many times the other: a strip
// that thin cannot hold a grid of stickers.
constexpr qint64 MAX_IMAGE_ASPECT = 1000;

// Decodes the image file at `path`, recognising its format from the content
// rather than the name: PNG, JPEG, BMP, WebP or GIF (its first frame). A pipe
// is read into memory first. It comes as a viewer shows it (see as_shown):
// turned by its orientation tag, in sRGB. Throws StampError naming the file
// (as `what`, e.g. "sheet image") when it cannot be opened, is no image or
// one in another format, is damaged, is too large or too thin, or memory runs
// out.
QImage read_image(const QString& path, const QString& what);

// Whether read_image decoded `image` from a file that stores colour coarser
// than brightness (JPEG, lossy WebP), so that paint's colour bleeds a pixel
// or two into what lies beside it while its brightness does not. Copies and
// conversions of the picture keep the answer; pictures from elsewhere say no.
bool colour_stored_coarsely(const QImage& image);

// `image`, decoded without its orientation applied, as a viewer shows it:
// converted to sRGB from the colour space its file declared (an embedded
// profile, a PNG's gamma and chromaticities; none, sRGB, or sRGB's primaries
// with a plain 2.2 gamma leave it as it is), then mirrored and turned as
// `orientation` (the reader's transformation()) says. Qt's own turning would
// drop the colour space.
QImage as_shown(QImage image, QImageIOHandler::Transformations orientation);

// What read_image would refuse before decoding a single pixel (a file that
// cannot be opened, is no image or one in another format, is cut short, too
// large or too thin), thrown the same way; quick on a sheet of any size. A
// file that passes may still be damaged inside.
void check_image_file(const QString& path, const QString& what);

// The sheet at `path` decoding row by row in the background, for the PNGs the
// fast reader takes (8-bit RGB or RGBA, not interlaced, every chunk whole),
// read from a file that can be read twice; null for any other file, which
// read_image then decodes. Throws as read_image does for what it can tell
// before decoding: a file that cannot be opened or read, a picture too large
// or too thin, too little memory.
std::unique_ptr<ArrivingSheet> open_arriving_png(const QString& path, const QString& what);
