#pragma once

#include <QImage>

#include <functional>
#include <vector>

// A pixel given back the colour detail its file dropped (restore_colour_detail).
struct RestoredPixel {
    int index = 0; // y * width + x
    uchar rgb[3] = {0, 0, 0};
    // How much of the colour's detail about the pixel its brightness
    // explained, and so was given back: 0 none, 255 all.
    uchar share = 0;
};

// The pixels `wanted` (by index, y * width + x) of a Format_RGBA8888 picture
// decoded from a file that stored its colour at half the resolution of its
// brightness (JPEG, lossy WebP), each with the colour detail the file
// dropped given back; `rgba` itself is left as it is.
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
std::vector<RestoredPixel> restore_colour_detail(const QImage& rgba,
                                                 const std::function<bool(int)>& wanted);
