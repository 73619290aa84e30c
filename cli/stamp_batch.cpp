#include "stamp_batch.h"

#include "console.h"
#include "image_processor.h"
#include "stamp_error.h"

#include <new>

namespace {

// Makes one package; false (after saying why on standard error) on failure.
bool make_package(const LineStampProcessor& processor, const CliOptions& options,
                  const QString& sheet, const QString& package_dir) {
    QStringList stamps;
    try {
        stamps = processor.split_image(sheet, options.rows, options.cols, options.key, package_dir,
                                       options.count);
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
    return true;
}

} // namespace

int make_packages(const CliOptions& options, const QStringList& package_dirs) {
    const LineStampProcessor processor;
    // Progress is for a person watching a long batch, never for a log file.
    const bool show_progress = options.sheets.size() > 1 && stderr_is_terminal();
    bool all_made = true;
    for (qsizetype i = 0; i < options.sheets.size(); ++i) {
        const QString& sheet = options.sheets[i];
        if (show_progress)
            print_err(
                QStringLiteral("[%1/%2] %3").arg(i + 1).arg(options.sheets.size()).arg(sheet));
        if (!make_package(processor, options, sheet, package_dirs[i]))
            all_made = false;
    }
    return all_made ? 0 : 1;
}
