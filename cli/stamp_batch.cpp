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
#include "zip_names.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <limits>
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

// Whether the run makes LINE's package alone, as it always has.
bool line_alone(const CliOptions& options) {
    return options.stores.size() == 1 && options.stores.front() == &line_store();
}

// The quality each file was written at, against its store's limit: for every
// file of a store other than LINE, and for a LINE file only when it had to be
// reduced (LINE's lossless PNGs lie far below its 1 MB).
void print_qualities(const CliOptions& options, const QList<WrittenFile>& files) {
    for (const WrittenFile& file : files) {
        if (line_alone(options) && !file.reduced)
            continue;
        print_err(QStringLiteral("note: %1: %2, %3 of %4 bytes")
                      .arg(file.path, file.quality)
                      .arg(file.bytes)
                      .arg(file.max_bytes));
    }
}

// The stamps of each store, in the order of options.stores, from a list that
// holds them store after store.
QList<QStringList> stamps_by_store(const CliOptions& options, const QStringList& stamps) {
    const qsizetype each = stamps.size() / options.stores.size();
    QList<QStringList> split;
    for (qsizetype k = 0; k < options.stores.size(); ++k)
        split.append(stamps.mid(k * each, each));
    return split;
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
                        .tab_stamp = options.tab_stamp,
                        .stores = options.stores,
                        .format = options.format,
                        .outline = options.outline};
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
    print_qualities(options, report.files);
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

// The same for every store's stamps of a run that holds them store after
// store.
bool stores_have_main_and_tab(const CliOptions& options, const QStringList& stamps) {
    return has_main_and_tab(options, stamps_by_store(options, stamps).front());
}

// main.png and tab.png (each store's images besides its stickers) of a set
// from the stamps --main and --tab name; false (after saying why) when the
// package has no such stamp or they cannot be written.
bool make_main_and_tab(const LineStampProcessor& processor, const CliOptions& options,
                       const QList<QStringList>& stamps, const QString& package_dir) {
    if (!has_main_and_tab(options, stamps.front()))
        return false;
    return report_failure(
        [&] {
            QList<StoreExtras> extras;
            for (qsizetype k = 0; k < options.stores.size(); ++k) {
                const StoreProfile* store = options.stores[k];
                extras.append({store, stamps[k][options.main_stamp - 1],
                               stamps[k][options.tab_stamp - 1],
                               store_package_folder(package_dir, options.stores.size(), *store),
                               int(stamps[k].size())});
            }
            print_qualities(options, processor.write_extras(extras, options.fit));
        },
        QStringLiteral("Not enough memory to make main.png and tab.png in \"%1\"")
            .arg(package_dir));
}

// Warns of stamps an earlier, larger LINE package left in the folder.
void warn_of_stale_stamps(const CliOptions& options, const QString& package_dir, qsizetype stamps) {
    if (!options.stores.contains(&line_store()))
        return;
    const QString folder = store_package_folder(package_dir, options.stores.size(), line_store());
    if (const QString stale = stale_stamps_warning(folder, int(stamps)); !stale.isEmpty())
        print_err(stale);
}

// Makes the package of sheet `index`, its stamp paths in `stamps` (store
// after store); false (after saying why on standard error) on failure.
bool make_package(const LineStampProcessor& processor, const CliOptions& options, qsizetype index,
                  const QString& package_dir, QStringList& stamps) {
    // main.png and tab.png come with the stamps, from those --main and --tab
    // name when the sheet gave them.
    if (!cut_sheet(processor, options, index, package_dir, SetPlace{1, true}, stamps))
        return false;
    if (!stamps.isEmpty() && !stores_have_main_and_tab(options, stamps))
        return false;
    warn_of_stale_stamps(options, package_dir, stamps.size() / options.stores.size());
    return true;
}

// Packs each store's finished package for upload (a ZIP per pack) and prints
// the ZIPs' paths; false (after saying why on standard error) on failure.
bool make_upload_zips(const CliOptions& options, const QList<QStringList>& stamps,
                      const QString& package_dir) {
    for (qsizetype k = 0; k < options.stores.size(); ++k) {
        const StoreProfile& store = *options.stores[k];
        const QString folder = store_package_folder(package_dir, options.stores.size(), store);
        const int packs = stamps[k].isEmpty() ? 1 : pack_of(store, int(stamps[k].size()));
        for (int pack = 1; pack <= packs; ++pack) {
            QStringList mine;
            for (qsizetype i = 0; i < stamps[k].size(); ++i) {
                if (pack_of(store, int(i) + 1) == pack)
                    mine.append(stamps[k][i]);
            }
            const QString zip =
                store_zip_name(options.zip_file, options.stores.size(), store, pack);
            const qint64 limit =
                store.max_zip_bytes > 0 ? store.max_zip_bytes : std::numeric_limits<qint64>::max();
            if (!report_failure(
                    [&] {
                        write_upload_zip(
                            store_upload_entries(store, mine, pack_folder(folder, pack)), zip,
                            limit);
                    },
                    QStringLiteral("Not enough memory to make the ZIP \"%1\"").arg(zip)))
                return false;
            print_out(zip);
        }
    }
    return true;
}

// Only a warning: a set of another size is still worth a look, and a ZIP.
void warn_of_set_size(const CliOptions& options, qsizetype stickers) {
    for (const StoreProfile* store : options.stores) {
        if (store == &line_store()) {
            if (!accepted_set_size(stickers))
                print_err(QStringLiteral(
                              "warning: the package has %1 stickers; the store takes sets of %2")
                              .arg(stickers)
                              .arg(set_sizes_text()));
            continue;
        }
        // A store that splits a set into packs counts each pack.
        const qsizetype last =
            store->pack_size > 0 && stickers > 0 ? number_in_pack(*store, int(stickers)) : stickers;
        if (last < store->min_count || (store->max_count > 0 && last > store->max_count))
            print_err(QStringLiteral("warning: the %1 package has %2 stickers%3; the store takes "
                                     "%4 to %5")
                          .arg(store->title)
                          .arg(last)
                          .arg(last == stickers ? QString() : QStringLiteral(" in its last pack"))
                          .arg(store->min_count)
                          .arg(store->max_count));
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
    QList<QStringList> stamps(options.stores.size());
    bool made = true;
    for (qsizetype i = 0; made && i < options.sheets.size(); ++i) {
        show_progress(options, i);
        QStringList sheet_stamps;
        made = cut_sheet(processor, options, i, package_dir,
                         SetPlace{int(stamps.front().size()) + 1, false}, sheet_stamps);
        const QList<QStringList> by_store = stamps_by_store(options, sheet_stamps);
        for (qsizetype k = 0; k < stamps.size(); ++k)
            stamps[k] += by_store[k];
    }
    if (made && !stamps.front().isEmpty())
        made = make_main_and_tab(processor, options, stamps, package_dir);
    if (!made) {
        remove_made_folders(package_dir, made_from);
        if (!dated.isEmpty())
            remove_if_empty_folder(dated);
        return 1;
    }
    warn_of_stale_stamps(options, package_dir, stamps.front().size());
    warn_of_set_size(options, stamps.front().size());
    if (!options.zip_file.isEmpty() && !make_upload_zips(options, stamps, package_dir))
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
            const QList<QStringList> by_store = stamps_by_store(options, stamps);
            warn_of_set_size(options, by_store.front().size());
            if (!make_upload_zips(options, by_store, package_dirs[i]))
                all_made = false;
        }
    }
    if (!dated.isEmpty())
        remove_if_empty_folder(dated);
    return all_made ? 0 : 1;
}
