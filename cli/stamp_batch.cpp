#include "stamp_batch.h"

#include "console.h"
#include "grid_advice.h"
#include "keying_advice.h"
#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "processing/base/stamp_error.h"
#include "processing/image_processor.h"
#include "processing/key/sheet_border.h"
#include "processing/store/store_rules.h"
#include "processing/store/upload_zip.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <new>

namespace {

// Stamps beyond this run's count left in a reused folder by an earlier run:
// nothing is deleted (the folder may hold what its owner wants), but `check`
// and an upload would count them, so the user hears of it.
QString stale_stamps_warning(const QString& package_dir, int written) {
    QStringList stale;
    const QStringList names = QDir(package_dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (stamp_file_number(name) > written)
            stale.append(name);
    }
    if (stale.isEmpty())
        return {};
    return QStringLiteral("warning: \"%1\" also holds %2 from an earlier package, which this "
                          "run did not write; check and an upload would count %3")
        .arg(package_dir, stale.join(QStringLiteral(", ")),
             stale.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

// A count the grid cannot give: the sheet's cells are all written, and the
// user hears that the set is smaller than asked for.
QString short_count_warning(const QString& sheet, const Grid& grid, int count) {
    const int cells = grid.rows * grid.cols;
    if (count <= cells)
        return {};
    const bool one = cells == 1;
    return QStringLiteral("warning: \"%1\" has %2 %3 in a %4x%5 grid: %2 %6 written, not the %7 "
                          "asked for")
        .arg(sheet)
        .arg(cells)
        .arg(one ? QStringLiteral("cell") : QStringLiteral("cells"))
        .arg(grid.rows)
        .arg(grid.cols)
        .arg(one ? QStringLiteral("stamp") : QStringLiteral("stamps"))
        .arg(count);
}

// A grid found on the sheet with more cells than the default count: the user
// chose neither, so they hear that the rest of the cells were left and how to
// take them.
QString unused_cells_note(const QString& sheet, const GridChoice& choice, const Grid& grid,
                          const CliOptions& options) {
    const int cells = grid.rows * grid.cols;
    const int count = count_of(options, grid);
    if (!choice.automatic || options.count_given || count >= cells)
        return {};
    return QStringLiteral("\"%1\" has %2 cells; %3 stamps written, the default count: -n %2 "
                          "takes them all")
        .arg(sheet)
        .arg(cells)
        .arg(count);
}

// The outermost of `path` and its parents that does not exist yet: where the
// folders a run makes to write into `path` begin. Empty when `path` exists.
QString first_missing_folder(const QString& path) {
    QString missing;
    for (QFileInfo info(path); !info.exists() && !info.isSymLink();) {
        missing = info.filePath();
        const QString parent = info.path();
        if (parent == info.filePath())
            break;
        info = QFileInfo(parent);
    }
    return missing;
}

// Removes `path`, and its parents up to `top`, while they are empty: the
// folders that a run which failed made for its package.
void remove_made_folders(const QString& path, const QString& top) {
    if (top.isEmpty())
        return;
    const QString last = QFileInfo(top).absoluteFilePath();
    for (QString folder = path; QDir().rmdir(folder); folder = QFileInfo(folder).path()) {
        if (QFileInfo(folder).absoluteFilePath() == last)
            return;
    }
}

// Says on standard error what went wrong; false for a failure to report.
bool report_failure(const std::function<void()>& work, const QString& memory_text) {
    try {
        work();
        return true;
    } catch (const StampError& error) {
        print_err(QStringLiteral("error: ") + error.description());
    } catch (const std::bad_alloc&) {
        // A sheet near the size limit can exhaust memory; the next one may fit.
        print_err(QStringLiteral("error: ") + memory_text);
    }
    return false;
}

// Cuts a sheet while its rows still decode, when nothing has to be read from
// the whole sheet first (a grid given, not found; a key given, not read from
// the border). The layout is read from what was kept of the sheet as it
// passed, for its warning. False, having written nothing, when the sheet must be decoded whole
// first.
bool cut_while_arriving(const LineStampProcessor& processor, const CliOptions& options,
                        const GridChoice& choice, const StampJob& job, KeyingReport& report,
                        QStringList& stamps, QString& layout_warning) {
    if (choice.automatic || options.key_from_border)
        return false;
    SheetSample sample;
    std::optional<QStringList> cut = processor.split_while_arriving(job, &report, sample);
    if (!cut)
        return false;
    stamps = std::move(*cut);
    if (const auto advice = advise_grid(job.sheet, sample, choice, options.cells)) {
        layout_warning = advice->warning;
        return true;
    }
    // Rarely (a border that is not the background, much colour close to it)
    // what was kept does not tell; the layout is only advice, and a sheet
    // that cannot be read again now gets none.
    try {
        layout_warning =
            advise_grid(job.sheet, processor.read_sheet(job.sheet), choice, options.cells).warning;
    } catch (const StampError&) {
    }
    return true;
}

// Cuts sheet `index` into `package_dir`, its stamps numbered from
// `place.first_number`, prints their paths and what is worth a warning; false
// (after saying why on standard error) on failure.
bool cut_sheet(const LineStampProcessor& processor, const CliOptions& options, qsizetype index,
               const QString& package_dir, SetPlace place, QStringList& stamps) {
    const QString& sheet = options.sheets[index];
    const GridChoice choice = grid_of(options, index);
    Grid grid = choice.grid;
    std::optional<RgbTriple> key = options.key;
    KeyingReport report;
    QString layout_warning;
    const auto job = [&] {
        return StampJob{.sheet = sheet,
                        .package_folder = package_dir,
                        .grid = grid,
                        .count = count_of(options, grid),
                        .key = key,
                        .keying = options.keying,
                        .fit = options.fit,
                        .cells = options.cells,
                        .place = place,
                        .main_stamp = options.main_stamp,
                        .tab_stamp = options.tab_stamp};
    };
    const bool made = report_failure(
        [&] {
            // The folder before the sheet, in the order split_image takes them.
            ensure_package_folder(package_dir);
            if (cut_while_arriving(processor, options, choice, job(), report, stamps,
                                   layout_warning))
                return;
            QImage image = processor.read_sheet(sheet);
            const GridAdvice advice = advise_grid(sheet, image, choice, options.cells);
            if (!advice.note.isEmpty())
                print_err(advice.note);
            grid = advice.grid;
            layout_warning = advice.warning;
            if (options.key_from_border) {
                key = estimate_key_colour(image, grid);
                print_err(border_key_line(sheet, key));
            }
            stamps = processor.split_sheet(std::move(image), job(), &report);
        },
        QStringLiteral("Not enough memory to process \"%1\"").arg(sheet));
    if (!made)
        return false;
    for (const QString& stamp : stamps)
        print_out(stamp);
    for (const QString& warning :
         {short_count_warning(sheet, grid, count_of(options, grid)),
          unused_cells_note(sheet, choice, grid, options), layout_warning,
          // Drawings left cut by a grid that does not fit are the grid's fault.
          options.cells == CellMode::Objects && layout_warning.isEmpty()
              ? objects_warning(sheet, report, key.has_value())
              : QString(),
          keying_warning(sheet, report, key, options.key_from_border),
          inside_cleared_warning(sheet, report)}) {
        if (!warning.isEmpty())
            print_err(warning);
    }
    return true;
}

// Whether the package has the stamps --main and --tab name; false (after
// saying why) when it has not.
bool has_main_and_tab(const CliOptions& options, const QStringList& stamps) {
    for (const auto& [option, number] : {std::pair{QStringLiteral("--main"), options.main_stamp},
                                         std::pair{QStringLiteral("--tab"), options.tab_stamp}}) {
        if (number > stamps.size()) {
            print_err(QStringLiteral("error: %1 %2: the package has %3 stamps")
                          .arg(option)
                          .arg(number)
                          .arg(stamps.size()));
            return false;
        }
    }
    return true;
}

// main.png and tab.png of a set from the stamps --main and --tab name; false
// (after saying why) when the package has no such stamp or they cannot be
// written.
bool make_main_and_tab(const LineStampProcessor& processor, const CliOptions& options,
                       const QStringList& stamps, const QString& package_dir) {
    if (!has_main_and_tab(options, stamps))
        return false;
    return report_failure(
        [&] {
            processor.write_main_and_tab(stamps[options.main_stamp - 1],
                                         stamps[options.tab_stamp - 1], package_dir, options.fit);
        },
        QStringLiteral("Not enough memory to make main.png and tab.png in \"%1\"")
            .arg(package_dir));
}

// Makes the package of sheet `index`, its stamp paths in `stamps`; false
// (after saying why on standard error) on failure.
bool make_package(const LineStampProcessor& processor, const CliOptions& options, qsizetype index,
                  const QString& package_dir, QStringList& stamps) {
    // main.png and tab.png come with the stamps, from those --main and --tab
    // name when the sheet gave them.
    if (!cut_sheet(processor, options, index, package_dir, SetPlace{1, true}, stamps))
        return false;
    if (!stamps.isEmpty() && !has_main_and_tab(options, stamps))
        return false;
    if (const QString stale = stale_stamps_warning(package_dir, int(stamps.size()));
        !stale.isEmpty())
        print_err(stale);
    return true;
}

// Packs a finished package for upload and prints the ZIP's path; false (after
// saying why on standard error) on failure.
bool make_upload_zip(const QStringList& stamps, const QString& package_dir,
                     const QString& zip_file) {
    if (!report_failure([&] { write_upload_zip(upload_entries(stamps, package_dir), zip_file); },
                        QStringLiteral("Not enough memory to make the ZIP \"%1\"").arg(zip_file)))
        return false;
    print_out(zip_file);
    return true;
}

// Only a warning: a set of another size is still worth a look, and a ZIP.
void warn_of_set_size(qsizetype stickers) {
    if (!accepted_set_size(stickers)) {
        print_err(QStringLiteral("warning: the package has %1 stickers; the store takes sets of %2")
                      .arg(stickers)
                      .arg(set_sizes_text()));
    }
}

// Progress is for a person watching a long batch, never for a log file.
void show_progress(const CliOptions& options, qsizetype index) {
    if (options.sheets.size() > 1 && stderr_is_terminal())
        print_err(QStringLiteral("[%1/%2] %3")
                      .arg(index + 1)
                      .arg(options.sheets.size())
                      .arg(options.sheets[index]));
}

// --set: every sheet into the one package, numbered on; the first failure
// ends the set, which would be incomplete.
int make_set(const LineStampProcessor& processor, const CliOptions& options,
             const QString& package_dir, const QString& dated) {
    const QString made_from = first_missing_folder(package_dir);
    QStringList stamps;
    bool made = true;
    for (qsizetype i = 0; made && i < options.sheets.size(); ++i) {
        show_progress(options, i);
        QStringList sheet_stamps;
        made = cut_sheet(processor, options, i, package_dir,
                         SetPlace{int(stamps.size()) + 1, false}, sheet_stamps);
        stamps += sheet_stamps;
    }
    if (made && !stamps.isEmpty())
        made = make_main_and_tab(processor, options, stamps, package_dir);
    if (!made) {
        remove_made_folders(package_dir, made_from);
        if (!dated.isEmpty())
            remove_if_empty_folder(dated);
        return 1;
    }
    if (const QString stale = stale_stamps_warning(package_dir, int(stamps.size()));
        !stale.isEmpty())
        print_err(stale);
    warn_of_set_size(stamps.size());
    if (!options.zip_file.isEmpty() && !make_upload_zip(stamps, package_dir, options.zip_file))
        return 1;
    return 0;
}

} // namespace

int make_packages(const CliOptions& options, const QStringList& package_dirs,
                  const QString& dated) {
    const LineStampProcessor processor;
    if (options.as_set)
        return make_set(processor, options, package_dirs.first(), dated);
    bool all_made = true;
    for (qsizetype i = 0; i < options.sheets.size(); ++i) {
        show_progress(options, i);
        // Folders that this run made and left empty go again.
        const QString made_from = first_missing_folder(package_dirs[i]);
        QStringList stamps;
        if (!make_package(processor, options, i, package_dirs[i], stamps)) {
            all_made = false;
            remove_made_folders(package_dirs[i], made_from);
        } else if (!options.zip_file.isEmpty()) {
            warn_of_set_size(stamps.size());
            if (!make_upload_zip(stamps, package_dirs[i], options.zip_file))
                all_made = false;
        }
    }
    if (!dated.isEmpty())
        remove_if_empty_folder(dated);
    return all_made ? 0 : 1;
}
