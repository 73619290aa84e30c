#pragma once

#include "cli_options.h"

#include <QStringList>

// Makes one package per sheet, sheet i into package_dirs[i], printing the
// stamp paths of each finished package on standard output and each failure
// on standard error. A failure does not stop the sheets after it. Returns
// the exit status: 0 when every package was made, 1 otherwise.
int make_packages(const CliOptions& options, const QStringList& package_dirs);
