#pragma once

#include <QString>

// Checks the package folder or upload ZIP at `path` and prints a line per
// file (OK, or what fails and warns) and a summary line on standard output.
// Returns the exit status: 0 when no rule fails, 1 when one does, 2 when
// `path` cannot be read or is neither a folder nor a ZIP (said on standard
// error).
int check_package(const QString& path);
