#include "check_command.h"

#include <QCommandLineParser>

namespace {

const QString DESCRIPTION = QStringLiteral(
    "Checks a package folder (stamp_01.png, ..., main.png, tab.png) or an upload ZIP\n"
    "(01.png, ..., main.png, tab.png at its root) against the LINE store's rules:\n"
    "  stickers PNG, at most 370 x 320 pixels, width and height even;\n"
    "  main.png 240 x 240 and tab.png 96 x 74 pixels;\n"
    "  RGB colour (greyscale fails, a palette warns); the four corner pixels transparent;\n"
    "  each file at most 1 MB (1000000 bytes); a set of 8, 16, 24, 32 or 40 stickers;\n"
    "  in a ZIP nothing else and no subfolder, the ZIP at most 20 MB (20000000 bytes);\n"
    "  the background removed: no outline 45% or more in straight runs of one opaque\n"
    "    colour that also fills a corner of the drawing;\n"
    "  as a warning only, no rim of the key colour along a drawing (try --clean-edges);\n"
    "  as a warning only, no inside of a drawing made transparent: holes it closes in\n"
    "    on with more than twice the area of the drawing round them;\n"
    "  and, as a warning only, a margin of about 10 px around each sticker's drawing.\n"
    "Prints a line per file, OK or what FAILs or WARNs, then a summary line. A file\n"
    "name that holds a line break, another control character, a quote, a backslash\n"
    "or \": \", or that reads like a label of the output, is shown in double quotes\n"
    "with backslash escapes (\\n, \\t, \\\", \\\\, \\uXXXX).\n"
    "With --store NAME, against that store's rules instead: its stickers' names, format,\n"
    "width and height, bytes and number, its other images (tray, icon, tab), and the same\n"
    "rules on what keying left; a folder of a set split into packs is checked a pack at\n"
    "a time.\n"
    "Exits 0 when no rule fails (warnings allowed), 1 when one does, 2 when PATH\n"
    "cannot be read or is neither a folder nor a ZIP.");

} // namespace

CliCommand read_check_command(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(DESCRIPTION);
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit.")};
    parser.addOption(help);
    const QCommandLineOption store{QStringLiteral("store"),
                                   QStringLiteral("The store whose rules apply (default line): ") +
                                       store_names_text() + u'.',
                                   QStringLiteral("NAME"), QStringLiteral("line")};
    parser.addOption(store);
    parser.addPositionalArgument(CHECK_COMMAND, QStringLiteral("Check a package."));
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Package folder or upload ZIP."));

    CliCommand command;
    command.usage = parser.helpText();
    command.help_hint = QStringLiteral("panelquill-cli check --help");
    if (!parser.parse(arguments)) {
        command.problem = parser.errorText();
        return command;
    }
    if (parser.isSet(help)) {
        command.action = CliAction::ShowHelp;
        return command;
    }
    // The first positional argument is "check" itself.
    const QStringList paths = parser.positionalArguments().mid(1);
    if (paths.isEmpty()) {
        command.problem = QStringLiteral("No package folder or ZIP was given.");
        return command;
    }
    if (paths.size() > 1) {
        command.problem = QStringLiteral("check takes one package folder or ZIP.");
        return command;
    }
    command.check_store = find_store(parser.value(store).toLower());
    if (!command.check_store) {
        command.problem = QStringLiteral("--store takes %1.").arg(store_names_text());
        return command;
    }
    command.check_path = paths.first();
    command.action = CliAction::Check;
    return command;
}
