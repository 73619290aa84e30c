#pragma once

#include "processing/image_processor.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

// What a run found out about the stamps it wrote, for the result view to
// show beside the check's verdicts: by stamp number, and about the package.
struct RunNotes {
    QMap<int, QStringList> stamps;
    QStringList package;
};

// The notes of a run that wrote `written` stamps: drawings over the borders
// of the grid's cells (`crossed`, pairs of cell numbers, as crossed_borders
// gives them for a grid cut), drawings that following them left cut
// (`report`'s objects_cut), parts inside a drawing that clean edges cleared,
// and a background the key left.
RunNotes run_notes(const KeyingReport& report, const QList<QPair<int, int>>& crossed, int written);
