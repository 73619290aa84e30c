#pragma once

#include "cli_options.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The name of the package folder a sheet gets within a batch: the sheet's
// file name without its last extension.
QString package_name(const QString& sheet_path);

// The folder each sheet's package is written to, in the order of
// `options.sheets`. Without -o or --into, the packages go into a folder
// LINE_STAMP_<date>_<time> in the current folder, dated `started`.
QStringList package_folders(const CliOptions& options, const QDateTime& started);
