#pragma once

#include "processing/image_processor.h"

#include <QString>

#include <optional>

// "(8, 162, 24)"
QString colour_text(RgbTriple colour);

// The line that tells which key colour --key auto took from a sheet's border.
QString border_key_line(const QString& sheet, std::optional<RgbTriple> key);

// A warning for a sheet whose cells' borders mostly stayed opaque after keying
// with `key` (none: nothing was keyed), naming the background colour when the
// key missed it; empty when keying went as it should. `key_from_border` says
// whether the key came from the sheet's border (--key auto).
QString keying_warning(const QString& sheet, const KeyingReport& report,
                       std::optional<RgbTriple> key, bool key_from_border);

// A warning for a sheet keyed with clean edges where parts inside a drawing,
// which the exact key would have kept, became transparent: the stamps, ten at
// most, and what to do; empty when there are none.
QString inside_cleared_warning(const QString& sheet, const KeyingReport& report);
