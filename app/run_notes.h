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

// The notes of a run that wrote `written` stamps, numbered from `first`:
// drawings over the borders of the grid's cells (`crossed`, pairs of the
// sheet's cell numbers, as crossed_borders gives them for a grid cut),
// drawings that following them left cut (`report`'s objects_cut, cell
// numbers too), parts inside a drawing that clean edges cleared (stamp
// numbers), and a background the key left.
RunNotes run_notes(const KeyingReport& report, const QList<QPair<int, int>>& crossed, int written,
                   int first = 1);

// `more` added to `notes`: a sheet added to a set.
void merge_notes(RunNotes& notes, const RunNotes& more);
