#pragma once

#include <QImage>
#include <QRect>

#include <functional>

// Reads a rectangle of a sheet as a new Format_RGBA8888 image: from the whole
// picture, or from the parts of it kept while its rows arrived (SheetSample).
using RegionReader = std::function<QImage(const QRect&)>;
