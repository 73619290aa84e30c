#pragma once

#include "rgb_triple.h"

#include <QImage>

#include <vector>

// Working memory of clean_key, kept between the cells of one sheet so that
// each cell does not allocate (and fault in) its own.
struct MatteBuffers {
    std::vector<uchar> state;
    std::vector<qint16> opacity;
    std::vector<uchar> alpha;
    std::vector<int> stack;
    std::vector<int> members;
    std::vector<int> frontier;
    std::vector<int> next;
};

// Keys one cell of a sheet so that its edges look as if the art had been drawn
// on transparency, in place, on a straight-alpha Format_RGBA8888 image:
// - the cell's own background colour is measured near `key` (on its border,
//   then as a smooth field across the cell, so drift and vignettes are
//   followed), and its noise sets every threshold;
// - alpha comes from how much of the key a pixel holds (KeyAxis), with a ramp
//   between "background" and "opaque";
// - only background connected to the cell's border is keyed, plus enclosed
//   holes of the key colour itself, so green inside the drawing stays whole;
// - soft shadows, glows and smoke reached gradually from the background become
//   semi-transparent in their own colour; sharp edges take their alpha
//   relative to the art just inside them;
// - the key is unmixed from every partly transparent pixel,
//   art = (observed - (1 - alpha) * key) / alpha;
// - small faint specks left in the background by noise are removed.
// Removed pixels become transparent white (255, 255, 255, 0); pixels of the
// drawing keep their values.
// `buffers`, when given, are reused (and grown as needed) rather than
// allocated anew.
void clean_key(QImage& rgba, RgbTriple key, MatteBuffers* buffers = nullptr);
