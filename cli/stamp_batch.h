#pragma once

#include "cli_options.h"

#include <QStringList>

// Makes one package per sheet, sheet i into package_dirs[i], printing the
// stamp paths of each finished package on standard output and each failure
// on standard error, with --zip then the upload ZIP and its path. Warns on
// standard error when keying missed the background. A failure does not stop
// the sheets after it. `dated`, when not empty, is the folder this run made
// for its packages: a package folder in it that a failure left empty is
// removed, and so is `dated` itself when nothing was written into it.
// Returns the exit status: 0 when every package (and ZIP) was made, 1
// otherwise.
int make_packages(const CliOptions& options, const QStringList& package_dirs,
                  const QString& dated = QString());
