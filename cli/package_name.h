#pragma once

#include <QString>

// The name of the package folder a sheet gets within a batch: the sheet's
// file name without its last extension.
QString package_name(const QString& sheet_path);
