#pragma once

#include "image_processor.h"

#include <QString>
#include <QStringList>

#include <optional>

// A run as the command line describes it, every value checked.
struct CliOptions {
    QStringList sheets;
    int rows = 3;
    int cols = 3;
    int count = 8;
    // No value means the background is kept as it is (--no-key).
    std::optional<RgbTriple> key = RgbTriple{0, 255, 0};
    QString output_dir; // -o: the package folder of the one sheet
    QString into_dir;   // --into: the folder holding one package per sheet
};

enum class CliAction { Run, ShowHelp, ShowVersion, BadUsage };

struct CliCommand {
    CliAction action = CliAction::BadUsage;
    CliOptions options; // for Run
    QString problem;    // for BadUsage: what is wrong, in one sentence
    QString usage;      // the help text, for ShowHelp and BadUsage
};

// Reads the program's arguments (the program name first, as
// QCoreApplication::arguments() gives them). Needs a QCoreApplication.
CliCommand read_command_line(const QStringList& arguments);
