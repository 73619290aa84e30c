#pragma once

#include "cli_options.h"

#include <QString>
#include <QStringList>

// The word that, as the first argument, asks for the package check.
inline const QString CHECK_COMMAND = QStringLiteral("check");

// Reads the arguments of "panelquill-cli check [options] PATH" (the program
// name first, then "check"). Needs a QCoreApplication.
CliCommand read_check_command(const QStringList& arguments);
