#pragma once

#include <QImage>

// Resizes a straight-alpha Format_RGBA8888 image to out_w x out_h with a
// three-lobe Lanczos kernel, each side on its own:
// - a side that shrinks has the kernel widened by the reduction factor, so
//   that every source pixel contributes;
// - a side that grows keeps the kernel at three source pixels a side, not
//   widened: each output pixel interpolates the source pixels around it.
// Colour is filtered premultiplied by alpha, so the colour of transparent
// pixels never bleeds into visible ones. Output pixels whose alpha rounds to 0
// come out as transparent white.
QImage lanczos_resize(const QImage& rgba, int out_w, int out_h);
