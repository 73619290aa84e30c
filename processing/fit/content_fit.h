#pragma once

#include <QSize>

// The margin left on every side of a canvas when a drawing is fitted to it:
// the store's advised 10 px on a sticker's shorter side (320), scaled with
// the canvas's shorter side and rounded half up: 8 px on main.png
// (240 x 240, 7.5), 2 px on tab.png (96 x 74, 2.3).
int content_margin(QSize canvas);

// The size a drawing of `drawing` takes on `canvas`: as large as fits within
// the canvas less content_margin on every side, enlarged or shrunk, with the
// drawing's proportions (filled_size).
QSize content_size(QSize drawing, QSize canvas);
