#pragma once

#include <QImage>
#include <QRect>

#include <functional>

// Called by the cuts below before they read rows of a picture that may still
// be arriving: `done` rows of the rectangle have been read and will not be
// read again, and rows up to `needed` (counted within the rectangle) are read
// next, so they must have arrived when it returns.
using RowGate = std::function<void(int done, int needed)>;

// The image as straight-alpha Format_RGBA8888 by Qt's standard conversion
// (transparency carried into alpha, 255 elsewhere), done on this thread alone:
// QImage's own conversion hands large images to the global thread pool.
QImage to_rgba8888(QImage img);

// The rectangle `rect` (inside `img`) cut out and converted as above in one
// pass, without an intermediate copy in the source format.
QImage cut_rgba8888(const QImage& img, const QRect& rect);

// The same cut into `out`, whose pixels are reused when it already has the
// rectangle's size and format and shares them with no other image; `out` is
// null when the pixels cannot be allocated. With a `gate`, the rows are read
// a few at a time as it lets them.
void cut_rgba8888_into(const QImage& img, const QRect& rect, QImage& out, const RowGate& gate = {});

// The rectangle `rect` (inside `img`) shrunk by the whole `factor` into `out`
// as straight-alpha Format_RGBA8888: each output pixel the mean of a block of
// factor x factor pixels (fewer at the right and bottom edges when the sides
// do not divide), on premultiplied colour. A mean keeps every pixel a linear
// mixture of what it covers, as anti-aliasing made it, with no ringing.
// `out` is null when the pixels cannot be allocated. A `gate` as above.
void shrink_rgba8888_into(const QImage& img, const QRect& rect, int factor, QImage& out,
                          const RowGate& gate = {});
