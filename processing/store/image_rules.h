#pragma once

#include "processing/store/finding.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What an image of a package is for; the rules on its size depend on it.
enum class ImageRole { Sticker, Main, Tab };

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
