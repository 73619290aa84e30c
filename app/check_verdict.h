#pragma once

#include "processing/store/package_check.h"

#include <QList>
#include <QString>

// The package check's verdicts as the result view shows them, in Japanese;
// the findings' own texts come translated from the processor's catalogue.

// "OK", or one line per finding, each marked as failing or as a warning.
QString verdict_text(const QList<Finding>& findings);

// The colour the verdict is written in: green, orange for warnings, red for
// a failure.
QString verdict_colour(const QList<Finding>& findings);

// One line on the whole package (or ZIP): how many stickers, against the
// set sizes the store takes, failures and warnings, then the findings about
// it as a whole.
QString summary_text(const PackageCheck& check);
