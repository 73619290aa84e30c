#pragma once

#include "cli_options.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The folder each sheet's package is written to, in the order of
// `options.sheets`. Without -o or --into, the packages go into `dated`, the
// folder the run made for them (see dated_package_folder_name).
QStringList package_folders(const CliOptions& options, const QString& dated);
