#pragma once

#include <QSize>

// The size a w x h picture takes on a W x H canvas under the shrink-only rule:
// unchanged when it fits; otherwise filled_size.
QSize fitted_size(int w, int h, int target_w, int target_h);

// The largest size with the w x h picture's proportions on a W x H canvas,
// enlarged or shrunk: it fills the canvas in one direction and, in the other,
// takes whichever of the two nearest whole numbers of pixels keeps the
// width-to-height ratio closest to its own (ties to the smaller).
QSize filled_size(int w, int h, int target_w, int target_h);
