#pragma once

#include <QImage>

// Shrinks a straight-alpha Format_RGBA8888 image to out_w x out_h with a
// three-lobe Lanczos kernel widened by the reduction factor, so that every
// source pixel contributes. Colour is filtered premultiplied by alpha, so the
// colour of transparent pixels never bleeds into visible ones. Output pixels
// whose alpha rounds to 0 come out as transparent white.
QImage lanczos_downscale(const QImage& rgba, int out_w, int out_h);
