#pragma once

#include "processing/base/rgb_triple.h"

#include <QImage>

// Replaces, in a Format_RGBA8888 image, every pixel whose red, green and blue
// each lie within `tolerance` of `key` (bounds included; alpha not looked at)
// by transparent white (255, 255, 255, 0). Other pixels keep all four values.
void key_to_transparent_white(QImage& rgba, RgbTriple key, int tolerance);
