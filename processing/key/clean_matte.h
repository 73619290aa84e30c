#pragma once

#include "processing/base/rgb_triple.h"

#include <QImage>

#include <vector>

// Working memory of clean_key, kept between the cells of one sheet so that
// each cell does not allocate (and fault in) its own.
struct MatteBuffers {
    std::vector<uchar> state;
    std::vector<uchar> colour;
    std::vector<qint16> opacity;
    std::vector<uchar> alpha;
    std::vector<uchar> soft_rim;
    std::vector<uchar> restored_share;
    std::vector<int> stack;
    std::vector<int> members;
    std::vector<int> frontier;
    std::vector<int> next;
};

// What the user says of a cell beyond its key: colours that belong to the
// drawing (paint close to the key, see-through glass), each matched within a
// small tolerance. A region of such a colour is kept opaque unless the
// background reaches it without crossing the drawing.
struct MatteOptions {
    std::vector<RgbTriple> keep;
    // Whether the cell's colour was stored coarser than its brightness (as
    // JPEG stores it): paint's colour then bleeds a few pixels into the key
    // beside it, while its brightness stays where it was drawn.
    bool coarse_colour = false;
};

// What clean_key did beyond keying: of the pixels enclosed by the drawing
// that an exact key (KEY_TOLERANCE per channel) would have left opaque, how
// many it made mostly transparent, and the largest such region. Many of them
// mean that a part of the drawing may have been cut out.
struct MatteReport {
    qint64 enclosed_cleared = 0;
    qint64 largest_cleared = 0;
    // Whether that is more than stray pixels: a region of the drawing's
    // inside, or a share of the drawing, that the eye would miss.
    bool inside_cleared = false;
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
// drawing keep their values, given back the colour detail the file dropped
// where `options` say it stored colour coarsely (restore_colour_detail).
// `buffers`, when given, are reused (and grown as needed) rather than
// allocated anew.
MatteReport clean_key(QImage& rgba, RgbTriple key, MatteBuffers* buffers = nullptr,
                      const MatteOptions& options = {});
