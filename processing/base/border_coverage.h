#pragma once

#include <QtGlobal>

// The pixels of a picture's outermost rows and columns, and how many of them
// are fully transparent.
struct BorderCoverage {
    qint64 transparent = 0;
    qint64 total = 0;
};
