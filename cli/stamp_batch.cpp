#include "stamp_batch.h"

#include "console.h"
#include "image_processor.h"
#include "keying_advice.h"
#include "package_paths.h"
#include "sheet_border.h"
#include "stamp_error.h"
#include "store_rules.h"
#include "upload_zip.h"

#include <QDir>
#include <QRegularExpression>

#include <new>

namespace {

// Stamps beyond this run's count left in a reused folder by an earlier run:
// nothing is deleted (the folder may hold what its owner wants), but `check`
// and an upload would count them, so the user hears of it.
QString stale_stamps_warning(const QString& package_dir, int written) {
    static const QRegularExpression STAMP(QStringLiteral("^stamp_(\\d{2,})\\.png$"));
    QStringList stale;
    const QStringList names = QDir(package_dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = STAMP.match(name);
        if (match.hasMatch() && match.captured(1).toInt() > written)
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
QString short_count_warning(const CliOptions& options, const QString& sheet) {
    const int cells = options.rows * options.cols;
    if (options.count <= cells)
        return {};
    const bool one = cells == 1;
    return QStringLiteral("warning: \"%1\" has %2 %3 in a %4x%5 grid: %2 %6 written, not the %7 "
                          "asked for")
        .arg(sheet)
        .arg(cells)
        .arg(one ? QStringLiteral("cell") : QStringLiteral("cells"))
        .arg(options.rows)
        .arg(options.cols)
        .arg(one ? QStringLiteral("stamp") : QStringLiteral("stamps"))
        .arg(options.count);
}

// Makes one package, its stamp paths in `stamps`; false (after saying why on
// standard error) on failure.
bool make_package(const LineStampProcessor& processor, const CliOptions& options,
                  const QString& sheet, const QString& package_dir, QStringList& stamps) {
    std::optional<RgbTriple> key = options.key;
    KeyingReport report;
    try {
        // The folder before the sheet, in the order split_image takes them.
        ensure_package_folder(package_dir);
        QImage image = processor.read_sheet(sheet);
        if (options.key_from_border) {
            key = estimate_key_colour(image, options.rows, options.cols);
            print_err(border_key_line(sheet, key));
        }
        stamps = processor.split_sheet(std::move(image), sheet, options.rows, options.cols, key,
                                       package_dir, options.count, &report, options.key_mode);
    } catch (const StampError& error) {
        print_err(QStringLiteral("error: ") + error.description());
        return false;
    } catch (const std::bad_alloc&) {
        // A sheet near the size limit can exhaust memory; the next one may fit.
        print_err(QStringLiteral("error: Not enough memory to process \"%1\"").arg(sheet));
        return false;
    }
    for (const QString& stamp : stamps)
        print_out(stamp);
    if (const QString short_count = short_count_warning(options, sheet); !short_count.isEmpty())
        print_err(short_count);
    if (const QString stale = stale_stamps_warning(package_dir, int(stamps.size()));
        !stale.isEmpty())
        print_err(stale);
    const QString warning = keying_warning(sheet, report, key, options.key_from_border);
    if (!warning.isEmpty())
        print_err(warning);
    return true;
}

// Packs a finished package for upload and prints the ZIP's path; false (after
// saying why on standard error) on failure.
bool make_upload_zip(const QStringList& stamps, const QString& package_dir,
                     const QString& zip_file) {
    // Only a warning: a set of another size is still worth a ZIP to look at.
    if (!accepted_set_size(stamps.size())) {
        print_err(QStringLiteral("warning: the package has %1 stickers; the store takes sets of %2")
                      .arg(stamps.size())
                      .arg(set_sizes_text()));
    }
    try {
        write_upload_zip(upload_entries(stamps, package_dir), zip_file);
    } catch (const StampError& error) {
        print_err(QStringLiteral("error: ") + error.description());
        return false;
    } catch (const std::bad_alloc&) {
        print_err(QStringLiteral("error: Not enough memory to make the ZIP \"%1\"").arg(zip_file));
        return false;
    }
    print_out(zip_file);
    return true;
}

} // namespace

int make_packages(const CliOptions& options, const QStringList& package_dirs,
                  const QString& dated) {
    const LineStampProcessor processor;
    // Progress is for a person watching a long batch, never for a log file.
    const bool show_progress = options.sheets.size() > 1 && stderr_is_terminal();
    bool all_made = true;
    for (qsizetype i = 0; i < options.sheets.size(); ++i) {
        const QString& sheet = options.sheets[i];
        if (show_progress)
            print_err(
                QStringLiteral("[%1/%2] %3").arg(i + 1).arg(options.sheets.size()).arg(sheet));
        QStringList stamps;
        if (!make_package(processor, options, sheet, package_dirs[i], stamps)) {
            all_made = false;
            // Folders that this run made and left empty go again.
            if (!dated.isEmpty())
                remove_if_empty_folder(package_dirs[i]);
        } else if (!options.zip_file.isEmpty() &&
                   !make_upload_zip(stamps, package_dirs[i], options.zip_file))
            all_made = false;
    }
    if (!dated.isEmpty())
        remove_if_empty_folder(dated);
    return all_made ? 0 : 1;
}
