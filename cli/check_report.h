#pragma once

#include "processing/base/store_profiles.h"

#include <QString>

// Checks the package folder or upload ZIP at `path` against the rules of
// `store` and prints a line per
// file (OK, or what fails and warns) and a summary line on standard output.
// Returns the exit status: 0 when no rule fails, 1 when one does, 2 when
// `path` cannot be read or is neither a folder nor a ZIP (said on standard
// error).
int check_package(const QString& path, const StoreProfile& store = line_store());
