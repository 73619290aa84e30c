#pragma once

#include <QSize>

// The size a w x h picture takes on a W x H canvas under the shrink-only rule:
// unchanged when it fits; otherwise it fills the canvas in one direction and,
// in the other, takes whichever of the two nearest whole numbers of pixels
// keeps the width-to-height ratio closest to its own (ties to the smaller).
QSize fitted_size(int w, int h, int target_w, int target_h);
