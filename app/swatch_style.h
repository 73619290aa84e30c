#pragma once

#include "processing/image_processor.h"

#include <QString>

// The colour swatch's style sheet, painting it in `colour`.
inline QString swatch_style(RgbTriple colour) {
    return QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid #bdc3c7;")
        .arg(colour.r)
        .arg(colour.g)
        .arg(colour.b);
}
