#pragma once

#include "processing/base/store_profiles.h"
#include "processing/store/finding.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What an image of a LINE package is for; the rules on its size depend on it.
enum class ImageRole { Sticker, Main, Tab };

// What one image file of a store's package must be.
struct ImageRule {
    QList<ImageFormat> formats;
    QSize size;
    SizeRule size_rule = SizeRule::Exact;
    qint64 max_bytes = 0;
    // RGB colour: greyscale PNGs fail, palettes warn (LINE's own rule).
    bool rgb_colour = false;
    bool clear_corners = false;
    // The clear margin advised round the drawing; 0 for none.
    int advised_margin = 0;
};

// The rule for the store's stickers, and for one of its other images.
ImageRule sticker_rule(const StoreProfile& store);
ImageRule extra_rule(const StoreProfile& store, const ExtraImage& extra);

// The findings about one image file of a package against `rule`: its size
// in bytes, its format, its width and height, its colour type, transparent
// corners, no background left in, no fringe of the key colour, no inside of
// the drawing made transparent and the margin round the drawing. `bytes` is
// the content of the file, or empty when a file of `file_size` bytes was too
// large to read. No finding means the file is fine.
QList<Finding> check_image_file(const QByteArray& bytes, qint64 file_size, const ImageRule& rule);

// The findings about one image file of a package, in the order the rules are
// listed in store_rules.h: its size in bytes, that it is a PNG, its width and
// height, its colour type (greyscale fails; a palette only warns, because it
// holds RGB colours even if some tools turn it away), transparent corners,
// no background left in (a failure), no fringe of the key colour (a warning),
// no inside of the drawing made transparent (a warning) and, for stickers,
// the margin around the drawing. `bytes` is the content of
// the file, or empty when a file of `file_size` bytes was too large to read.
// No finding means the file is fine.
QList<Finding> check_image_file(const QByteArray& bytes, qint64 file_size, ImageRole role);
