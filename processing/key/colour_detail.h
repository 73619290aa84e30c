#pragma once

#include <QImage>

#include <vector>

// Gives the pixels `wanted` (not 0; rows back to back) of a Format_RGBA8888
// picture decoded from a file that stored its colour at half the resolution
// of its brightness (JPEG, lossy WebP) the colour detail the file dropped, in
// place; alpha, and the other pixels, are left as they are. `share`, when
// given, is set to how much of each pixel's colour detail its brightness
// explained and so was given back (0 none, 255 all; 0 for pixels not
// wanted), rows back to back.
//
// Across an edge between two colours, colour and brightness change together:
// every pixel there is a mix of the same two, so within a few pixels colour is
// a linear function of brightness. The file kept brightness sharp and colour
// blurred, so the slope of that function is measured between the colour and
// the brightness blurred as the colour was, and the part of brightness's
// detail that the colour lacks is added to it along that slope, in the share
// of the colour's variation nearby that brightness explains: all of it at an
// edge between two colours, little where three meet, none where colour
// changes alone (two colours of one brightness) or brightness moves no more
// than the file's own error.
void restore_colour_detail(QImage& rgba, const std::vector<uchar>& wanted,
                           std::vector<uchar>* share = nullptr);
