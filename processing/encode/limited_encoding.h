#pragma once

#include "processing/base/store_profiles.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture encoded within a byte limit, and the quality it was written at.
struct LimitedImage {
    QByteArray bytes;
    // "lossless", "lossy, quality 83", "lossy, quality 0, alpha quality 40",
    // "palette of at most 64 colours (quality 91)".
    QString quality;
    // Whether it is below the format's full quality.
    bool reduced = false;
};

// A straight-alpha Format_RGBA8888 picture encoded in `format` at the best
// quality whose file takes at most `max_bytes`:
// - WebP: lossless; over the limit, lossy with the alpha kept exact at the
//   highest colour quality that fits; then at colour quality 0 the highest
//   alpha quality that fits.
// - PNG: 8-bit RGBA (encode_rgba_png, byte for byte); over the limit, a
//   palette with alpha (libimagequant) of the most colours that fit.
// Throws StampError naming `name` when even the lowest quality is over the
// limit; the file is then not to be written.
LimitedImage encode_within(const QImage& rgba, ImageFormat format, qint64 max_bytes,
                           const QString& name);
