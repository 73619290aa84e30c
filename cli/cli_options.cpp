#include "cli_options.h"

#include "package_name.h"
#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "zip_names.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString DESCRIPTION = QStringLiteral(
    "Cuts each sticker sheet into its grid of cells, makes the key colour transparent and\n"
    "writes the package: stamp_01.png, stamp_02.png, ..., main.png and tab.png.\n"
    "Prints the path of every stamp written, one per line.\n"
    "Without -o or --into, the package goes into LINE_STAMP_<date>_<time> in the current\n"
    "folder; with several sheets, into LINE_STAMP_<date>_<time>/<sheet name>.\n"
    "With --zip (one sheet only), the package is also packed for upload: 01.png, 02.png, ...,\n"
    "main.png and tab.png at the root of the ZIP, whose path is printed last.\n"
    "With --set, all the sheets make one package (and one ZIP): stamps numbered on across\n"
    "the sheets, each sheet cut by -g or by its own grid given as SHEET:RxC (a.png:4x4),\n"
    "with -n stamps from each sheet or, without -n, all of its cells.\n"
    "With --store, the package is another store's (its sizes, format, byte limit and names);\n"
    "with several (--store line,telegram,whatsapp), one package folder per store, named\n"
    "after it, in the run's folder, from the same cutting and keying. A file over its\n"
    "store's byte limit is written at the best quality that fits; the quality of every\n"
    "file of a store other than LINE is printed on standard error.\n"
    "\n"
    "panelquill-cli check PATH checks a package folder or an upload ZIP against the store's\n"
    "rules; see panelquill-cli check --help. (A sheet named \"check\" is given as ./check.)");

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Write the package of the one SHEET into DIR."),
                              QStringLiteral("DIR")};
    QCommandLineOption into{QStringLiteral("into"),
                            QStringLiteral("Write the package of each SHEET into "
                                           "DIR/<sheet file name without extension>."),
                            QStringLiteral("DIR")};
    QCommandLineOption grid{
        {QStringLiteral("g"), QStringLiteral("grid")},
        QStringLiteral("Rows and columns of the sheet, e.g. 4x4 (default 3x3), or auto: found "
                       "from the gutters of background between the drawings."),
        QStringLiteral("RxC"),
        QStringLiteral("3x3")};
    QCommandLineOption count{
        {QStringLiteral("n"), QStringLiteral("count")},
        QStringLiteral("Number of stamps to write, row by row, 1 or more (default 8)."),
        QStringLiteral("N"),
        QStringLiteral("8")};
    QCommandLineOption key{{QStringLiteral("k"), QStringLiteral("key")},
                           QStringLiteral("Background colour to make transparent, as R,G,B "
                                          "(each 0-255) or #RRGGBB (default 0,255,0), or auto: "
                                          "the background colour found around the sheet and "
                                          "between its cells."),
                           QStringLiteral("COLOUR"),
                           QStringLiteral("0,255,0")};
    QCommandLineOption no_key{QStringLiteral("no-key"),
                              QStringLiteral("Keep the background; make nothing transparent.")};
    QCommandLineOption clean_edges{
        QStringLiteral("clean-edges"),
        QStringLiteral("Clean edges: alpha from how much of the key each pixel holds, the key "
                       "unmixed from edges, shadows and glows, only the background around the "
                       "drawings keyed, the key followed where it drifts.")};
    QCommandLineOption keep{
        QStringLiteral("keep"),
        QStringLiteral("With --clean-edges: a colour of the drawing, as R,G,B or #RRGGBB, kept "
                       "opaque wherever the background does not reach it without crossing the "
                       "drawing (paint close to the key, see-through glass); may be repeated."),
        QStringLiteral("COLOUR")};
    QCommandLineOption fit{
        QStringLiteral("fit"),
        QStringLiteral("How each drawing is placed on its canvas: cell (default), the whole cell "
                       "shrunk to fit; or content, the cell trimmed to its drawing, which is "
                       "enlarged or shrunk to leave about 10 px around it (8 px on main.png, "
                       "2 px on tab.png); enlarging softens it."),
        QStringLiteral("MODE"), QStringLiteral("cell")};
    QCommandLineOption cells{
        QStringLiteral("cells"),
        QStringLiteral("What each stamp holds: grid (default), its cell cut at the borders; or "
                       "objects, its cell with each drawing that crosses a border moved whole "
                       "into the cell holding most of it."),
        QStringLiteral("MODE"), QStringLiteral("grid")};
    QCommandLineOption set{QStringLiteral("set"),
                           QStringLiteral("Make one package of all the SHEETs, stamps numbered "
                                          "on from sheet to sheet.")};
    QCommandLineOption main{QStringLiteral("main"),
                            QStringLiteral("Make main.png from stamp N (default 1)."),
                            QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption tab{QStringLiteral("tab"),
                           QStringLiteral("Make tab.png from stamp N (default 1)."),
                           QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption zip{QStringLiteral("zip"),
                           QStringLiteral("Also write the package of the one SHEET as an upload "
                                          "ZIP to FILE (at most 20 MB for LINE); with several "
                                          "stores, FILE-<store>.zip for each."),
                           QStringLiteral("FILE")};

    QCommandLineOption store{
        QStringLiteral("store"),
        QStringLiteral("The store the package is for (default line), or several separated by "
                       "commas, each into a folder of its name: ") +
            store_names_text() + u'.',
        QStringLiteral("NAME"), QStringLiteral("line")};
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("The stickers' format, png or webp, for the stores that take either "
                       "(telegram, signal); the others keep their own."),
        QStringLiteral("FORMAT")};
    QCommandLineOption outline{
        QStringLiteral("outline"),
        QStringLiteral("Draw an outline of N pixels (1-64, at the store's canvas size) round "
                       "each drawing, the drawing fitted so that it stays inside the canvas."),
        QStringLiteral("N")};
    QCommandLineOption outline_colour{
        QStringLiteral("outline-colour"),
        QStringLiteral("The outline's colour, as R,G,B or #RRGGBB (default white)."),
        QStringLiteral("COLOUR")};

    Parser() {
        parser.setApplicationDescription(DESCRIPTION);
        parser.addOptions({help,   version,     output, into,   grid,    count,         key,
                           no_key, clean_edges, keep,   fit,    cells,   set,           main,
                           tab,    zip,         store,  format, outline, outline_colour});
        parser.addPositionalArgument(QStringLiteral("SHEET"),
                                     QStringLiteral("Sheet image: PNG, JPEG, BMP, WebP or GIF; "
                                                    "with --set, SHEET:RxC gives its grid."),
                                     QStringLiteral("SHEET..."));
    }
};

// A whole number of plain digits: no sign, no spaces, nothing too large.
std::optional<int> parse_number(const QString& text) {
    static const QRegularExpression DIGITS(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || !DIGITS.match(text).hasMatch())
        return std::nullopt;
    return value;
}

bool is_auto(const QString& text) {
    return text.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0;
}

// "RxC" with each 1 or more, or "auto"; none for anything else.
std::optional<GridChoice> parse_grid(const QString& text) {
    if (is_auto(text))
        return GridChoice{{}, true};
    const QStringList parts = text.split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<int> rows = parse_number(parts[0]);
    const std::optional<int> cols = parse_number(parts[1]);
    if (!rows || !cols || *rows < 1 || *cols < 1)
        return std::nullopt;
    return GridChoice{{*rows, *cols}, false};
}

std::optional<RgbTriple> parse_key(const QString& text) {
    static const QRegularExpression HEX(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (HEX.match(text).hasMatch()) {
        const uint rgb = text.mid(1).toUInt(nullptr, 16);
        return RgbTriple{int(rgb >> 16), int((rgb >> 8) & 0xff), int(rgb & 0xff)};
    }
    const QStringList parts = text.split(u',');
    if (parts.size() != 3)
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        // Spaces are allowed around the numbers, as in "0, 255, 0".
        const std::optional<int> value = parse_number(parts[i].trimmed());
        if (!value || *value > 255)
            return std::nullopt;
        channels[i] = *value;
    }
    return RgbTriple{channels[0], channels[1], channels[2]};
}

// Within a batch every package needs a folder of its own. Names that differ
// only in case count as the same, because a package copied to a file system
// that ignores case would lose one of them.
QString shared_package_name(const QStringList& sheets) {
    QSet<QString> seen;
    for (const QString& sheet : sheets) {
        const QString name = package_name(sheet);
        if (seen.contains(name.toCaseFolded()))
            return name;
        seen.insert(name.toCaseFolded());
    }
    return {};
}

// The same file, as far as can be told: one path, or one file behind two.
bool same_file(const QString& a, const QString& b) {
    const QFileInfo one(a), other(b);
    if (one.absoluteFilePath() == other.absoluteFilePath())
        return true;
    return one.exists() && other.exists() && one.canonicalFilePath() == other.canonicalFilePath();
}

// The ZIP may replace neither a sheet it is made from nor anything in the
// package folder; an empty text when it does neither. With several stores,
// or a set split into packs, each of the ZIPs named after it.
QString zip_target_problem(const CliOptions& options) {
    for (const QString& sheet : options.sheets) {
        if (same_file(options.zip_file, sheet))
            return QStringLiteral("--zip %1 would replace the sheet itself.").arg(options.zip_file);
        for (const StoreProfile* store : options.stores) {
            if (same_file(store_zip_name(options.zip_file, options.stores.size(), *store, 1),
                          sheet) ||
                names_later_pack_zip(sheet, options.zip_file, options.stores.size(), *store))
                return QStringLiteral("--zip %1 would replace the sheet %2.")
                    .arg(options.zip_file, sheet);
        }
    }
    if (!options.output_dir.isEmpty()) {
        const QString folder = QFileInfo(options.output_dir).absoluteFilePath() + u'/';
        if (QFileInfo(options.zip_file).absoluteFilePath().startsWith(folder))
            return QStringLiteral("--zip %1 lies inside the package folder %2; put it beside it.")
                .arg(options.zip_file, options.output_dir);
    }
    return {};
}

// Whether `name` is one the store's package writes into a pack's folder: a
// sticker, main.png, a tray. On file systems that ignore case, "Main.PNG" is
// main.png as well.
bool package_file_name(const StoreProfile& store, const QString& name) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    const QString folded = name.toLower();
#else
    const QString& folded = name;
#endif
    return store_file_name(store, folded);
}

// Whether the package of `store` in `folder` would write over `sheet`: the
// sheet lies in the folder, or in one of its packs' folders, under a name
// the package writes there.
bool replaces_sheet(const StoreProfile& store, const QString& folder, const QString& sheet) {
    const QFileInfo info(sheet);
    const QString name = info.fileName();
    if (!package_file_name(store, name))
        return false;
    if (same_file(join_path(folder, name), sheet))
        return true;
    if (store.pack_size == 0)
        return false;
    const QString parent = info.absoluteDir().dirName();
    const QString prefix = QStringLiteral("pack_");
    bool ok = false;
    const int pack = parent.startsWith(prefix) ? parent.mid(prefix.size()).toInt(&ok) : 0;
    return ok && pack >= 2 && same_file(join_path(pack_folder(folder, pack), name), sheet);
}

// A package may not replace a sheet it is made from: one that lies in its
// folder under a name the package writes (a sheet saved as main.png, or a
// later sheet of a --set in the set's folder), for any of the run's stores.
// A sheet already read would be lost; one not yet read, cut from a stamp. An
// empty text when none does.
QString package_target_problem(const CliOptions& options) {
    if (options.output_dir.isEmpty() && options.into_dir.isEmpty())
        return {}; // a folder of the run's own, new
    for (const QString& sheet : options.sheets) {
        const QString folder = options.output_dir.isEmpty()
                                   ? join_path(options.into_dir, package_name(sheet))
                                   : options.output_dir;
        for (const StoreProfile* store : options.stores) {
            const QString store_folder =
                store_package_folder(folder, options.stores.size(), *store);
            if (replaces_sheet(*store, store_folder, sheet))
                return QStringLiteral("The package in %1 would replace the sheet %2; choose "
                                      "another folder for it.")
                    .arg(store_folder, sheet);
        }
    }
    return {};
}

// Neither the ZIP nor any store's package may replace a sheet of the run
// (the stores are known by now); an empty text when none would.
QString check_targets(const CliOptions& options) {
    if (!options.zip_file.isEmpty()) {
        if (const QString why = zip_target_problem(options); !why.isEmpty())
            return why;
    }
    return package_target_problem(options);
}

// The folder options and the sheets they go with; an empty text when they fit.
QString check_folders(const Parser& p, CliOptions& options) {
    options.output_dir = p.parser.value(p.output);
    options.into_dir = p.parser.value(p.into);
    if (p.parser.isSet(p.output) && p.parser.isSet(p.into))
        return QStringLiteral("-o and --into cannot be used together.");
    if (p.parser.isSet(p.output) && options.output_dir.isEmpty())
        return QStringLiteral("-o needs a folder name.");
    if (p.parser.isSet(p.into) && options.into_dir.isEmpty())
        return QStringLiteral("--into needs a folder name.");
    if (options.as_set && p.parser.isSet(p.into))
        return QStringLiteral("--set makes one package: give its folder with -o, not --into.");
    if (p.parser.isSet(p.output) && options.sheets.size() > 1 && !options.as_set)
        return QStringLiteral("-o takes one sheet only; use --into for several, or --set.");
    options.zip_file = p.parser.value(p.zip);
    if (p.parser.isSet(p.zip) && options.zip_file.isEmpty())
        return QStringLiteral("--zip needs a file name.");
    // One ZIP per run keeps it plain which package went into it.
    if (p.parser.isSet(p.zip) && options.sheets.size() > 1 && !options.as_set)
        return QStringLiteral("--zip takes one sheet only, or the sheets of one --set.");
    if (!options.as_set && (options.sheets.size() > 1 || p.parser.isSet(p.into))) {
        const QString shared = shared_package_name(options.sheets);
        if (!shared.isEmpty())
            return QStringLiteral("Two sheets would share the package folder \"%1\".").arg(shared);
    }
    return {};
}

// With one sheet and its grid given, how many stamps the package will hold
// is known before anything is written: --main or --tab past them is bad
// usage, not a failure once the stamps are written. An empty text when both
// name a stamp, or when the count is known only from the sheet.
QString main_and_tab_problem(const CliOptions& options) {
    const GridChoice choice = grid_of(options, 0);
    if (options.sheets.size() != 1 || choice.automatic)
        return {};
    const int stamps =
        std::min(count_of(options, choice.grid), choice.grid.rows * choice.grid.cols);
    for (const auto& [option, number] : {std::pair{QStringLiteral("--main"), options.main_stamp},
                                         std::pair{QStringLiteral("--tab"), options.tab_stamp}}) {
        if (number > stamps)
            return QStringLiteral("%1 %2: the package will have %3 stamps.")
                .arg(option)
                .arg(number)
                .arg(stamps);
    }
    return {};
}

// The widest outline: a quarter of the smallest sticker canvas leaves the
// drawing room.
constexpr int MAX_OUTLINE = 64;

// --store, --format, --outline and --outline-colour; an empty text when
// they are valid.
QString check_store_values(const Parser& p, CliOptions& options) {
    options.stores.clear();
    for (const QString& name : p.parser.value(p.store).split(u',')) {
        const StoreProfile* store = find_store(name.trimmed().toLower());
        if (!store)
            return QStringLiteral("--store takes %1, or several separated by commas.")
                .arg(store_names_text());
        if (options.stores.contains(store))
            return QStringLiteral("--store names %1 twice.").arg(store->name);
        options.stores.append(store);
    }
    if (p.parser.isSet(p.format)) {
        const QString format = p.parser.value(p.format).toLower();
        if (format != QStringLiteral("png") && format != QStringLiteral("webp"))
            return QStringLiteral("--format must be png or webp.");
        options.format = format == QStringLiteral("png") ? ImageFormat::Png : ImageFormat::WebP;
        if (std::none_of(options.stores.cbegin(), options.stores.cend(),
                         [&](const StoreProfile* store) {
                             return store->formats.contains(*options.format);
                         }))
            return QStringLiteral("--format %1: none of the stores takes it.").arg(format);
    }
    if (p.parser.isSet(p.outline)) {
        const std::optional<int> width = parse_number(p.parser.value(p.outline));
        if (!width || *width < 1 || *width > MAX_OUTLINE)
            return QStringLiteral("--outline must be a whole number of pixels, 1 to %1.")
                .arg(MAX_OUTLINE);
        options.outline.width = *width;
    }
    if (p.parser.isSet(p.outline_colour)) {
        if (!p.parser.isSet(p.outline))
            return QStringLiteral("--outline-colour needs --outline.");
        const std::optional<RgbTriple> colour = parse_key(p.parser.value(p.outline_colour));
        if (!colour)
            return QStringLiteral("The colour of --outline-colour must be R,G,B (each 0-255) or "
                                  "#RRGGBB.");
        options.outline.colour = *colour;
    }
    return {};
}

// The values of the run; an empty text when they are all valid.
QString check_values(const Parser& p, CliOptions& options) {
    if (const QString why = check_store_values(p, options); !why.isEmpty())
        return why;
    const std::optional<GridChoice> grid = parse_grid(p.parser.value(p.grid));
    if (!grid)
        return QStringLiteral("The grid must be ROWSxCOLUMNS, each 1 or more, e.g. 3x3, or auto.");
    options.grid = *grid;
    const std::optional<int> count = parse_number(p.parser.value(p.count));
    if (!count || *count < 1)
        return QStringLiteral("The count must be a whole number, 1 or more.");
    options.count = *count;
    options.count_given = p.parser.isSet(p.count);
    for (const auto& [option, stamp] :
         {std::pair{&p.main, &options.main_stamp}, std::pair{&p.tab, &options.tab_stamp}}) {
        const std::optional<int> number = parse_number(p.parser.value(*option));
        if (!number || *number < 1)
            return QStringLiteral("--%1 must be a stamp number, 1 or more.")
                .arg(option->names().first());
        *stamp = *number;
    }
    if (p.parser.isSet(p.no_key) && p.parser.isSet(p.key))
        return QStringLiteral("--no-key and -k cannot be used together.");
    if (p.parser.isSet(p.clean_edges)) {
        if (p.parser.isSet(p.no_key))
            return QStringLiteral("--clean-edges needs a key colour; it cannot be used with "
                                  "--no-key.");
        options.keying.mode = KeyMode::CleanEdges;
    }
    for (const QString& text : p.parser.values(p.keep)) {
        if (!p.parser.isSet(p.clean_edges))
            return QStringLiteral("--keep needs --clean-edges.");
        const std::optional<RgbTriple> colour = parse_key(text);
        if (!colour)
            return QStringLiteral("The colour of --keep must be R,G,B (each 0-255) or #RRGGBB.");
        options.keying.keep.append(*colour);
    }
    if (const QString fit = p.parser.value(p.fit);
        fit.compare(QStringLiteral("content"), Qt::CaseInsensitive) == 0)
        options.fit = FitMode::Content;
    else if (fit.compare(QStringLiteral("cell"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("--fit must be cell or content.");
    if (const QString cells = p.parser.value(p.cells);
        cells.compare(QStringLiteral("objects"), Qt::CaseInsensitive) == 0)
        options.cells = CellMode::Objects;
    else if (cells.compare(QStringLiteral("grid"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("--cells must be grid or objects.");
    if (p.parser.isSet(p.no_key)) {
        options.key.reset();
    } else if (is_auto(p.parser.value(p.key))) {
        options.key.reset();
        options.key_from_border = true;
    } else {
        options.key = parse_key(p.parser.value(p.key));
        if (!options.key)
            return QStringLiteral("The key colour must be R,G,B (each 0-255), #RRGGBB or auto.");
    }
    return main_and_tab_problem(options);
}

// With --set, "sheet.png:4x4" is the sheet sheet.png cut 4 x 4, unless a file
// of that whole name exists; every other sheet takes -g.
QString read_sheet_grids(CliOptions& options) {
    static const QRegularExpression WITH_GRID(QStringLiteral("^(.+):([^:]+)$"));
    options.sheet_grids.clear();
    for (QString& sheet : options.sheets) {
        const QRegularExpressionMatch match = WITH_GRID.match(sheet);
        if (!options.as_set || !match.hasMatch() || QFileInfo::exists(sheet) ||
            !(match.captured(2).contains(u'x', Qt::CaseInsensitive) ||
              is_auto(match.captured(2)))) {
            options.sheet_grids.append(std::nullopt);
            continue;
        }
        const std::optional<GridChoice> own = parse_grid(match.captured(2));
        if (!own)
            return QStringLiteral("The grid of %1 must be ROWSxCOLUMNS, each 1 or more, e.g. "
                                  "a.png:3x3.")
                .arg(sheet);
        options.sheet_grids.append(own);
        sheet = match.captured(1);
    }
    return {};
}

} // namespace

GridChoice grid_of(const CliOptions& options, qsizetype index) {
    if (index < options.sheet_grids.size() && options.sheet_grids[index])
        return *options.sheet_grids[index];
    return options.grid;
}

int count_of(const CliOptions& options, const Grid& grid) {
    if (options.as_set && !options.count_given)
        return grid.rows * grid.cols;
    return options.count;
}

CliCommand read_run_command(const QStringList& arguments) {
    Parser p;
    CliCommand command;
    command.usage = p.parser.helpText();
    command.help_hint = QStringLiteral("panelquill-cli --help");
    // parse() rather than process(): process() exits on its own with status 1,
    // and bad usage here exits with 2.
    if (!p.parser.parse(arguments)) {
        command.problem = p.parser.errorText();
        return command;
    }
    if (p.parser.isSet(p.help)) {
        command.action = CliAction::ShowHelp;
        return command;
    }
    if (p.parser.isSet(p.version)) {
        command.action = CliAction::ShowVersion;
        return command;
    }
    command.options.sheets = p.parser.positionalArguments();
    if (command.options.sheets.isEmpty()) {
        command.problem = QStringLiteral("No sheet was given.");
        return command;
    }
    command.options.as_set = p.parser.isSet(p.set);
    command.problem = read_sheet_grids(command.options);
    if (command.problem.isEmpty())
        command.problem = check_folders(p, command.options);
    if (command.problem.isEmpty())
        command.problem = check_values(p, command.options);
    if (command.problem.isEmpty())
        command.problem = check_targets(command.options);
    if (command.problem.isEmpty())
        command.action = CliAction::Run;
    return command;
}
