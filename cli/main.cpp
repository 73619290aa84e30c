// panelquill-cli: makes stamp packages from sheet images without the window,
// for batch work and scripts, and checks packages against the store's rules.

#include "check_command.h"
#include "check_report.h"
#include "cli_options.h"
#include "console.h"
#include "package_folders.h"
#include "processing/base/file_size_limit.h"
#include "processing/base/memory_reuse.h"
#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "processing/base/stamp_error.h"
#include "raw_arguments.h"
#include "stamp_batch.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

constexpr int EXIT_BAD_USAGE = 2;

} // namespace

int main(int argc, char* argv[]) {
    keep_freed_memory_for_reuse();
    report_writes_past_the_file_size_limit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("panelquill-cli"));
    QCoreApplication::setApplicationVersion(PROGRAM_VERSION);

    // "check" as the first argument starts the package check instead of a run.
    const QStringList arguments = openable_arguments(argc, argv);
    const CliCommand command = arguments.size() > 1 && arguments[1] == CHECK_COMMAND
                                   ? read_check_command(arguments)
                                   : read_run_command(arguments);
    switch (command.action) {
    case CliAction::ShowHelp:
        print_out(command.usage.trimmed());
        return 0;
    case CliAction::ShowVersion:
        print_out(QCoreApplication::applicationName() + u' ' +
                  QCoreApplication::applicationVersion());
        return 0;
    case CliAction::BadUsage:
        // The reason and where the help is, as command-line tools do: the
        // whole help would bury the reason.
        print_err(command.problem);
        print_err(QStringLiteral("Try '%1'.").arg(command.help_hint));
        return EXIT_BAD_USAGE;
    case CliAction::Check:
        return check_package(command.check_path, *command.check_store);
    case CliAction::Run:
        break;
    }
    const CliOptions& options = command.options;
    // Without -o or --into the run makes a folder of its own, named after the
    // time (with a suffix when the name is taken): relative on purpose, so
    // that the printed stamp paths stay short.
    QString dated;
    if (options.output_dir.isEmpty() && options.into_dir.isEmpty()) {
        try {
            dated = create_new_folder(QString(),
                                      dated_package_folder_name(QDateTime::currentDateTime()));
        } catch (const StampError& error) {
            print_err(QStringLiteral("error: ") + error.description());
            return 1;
        }
    }
    return make_packages(options, package_folders(options, dated), dated);
}
