#include "package_folders.h"

#include "package_name.h"

#include "processing/base/package_paths.h"

QStringList package_folders(const CliOptions& options, const QString& dated) {
    if (!options.output_dir.isEmpty())
        return {options.output_dir};
    if (options.into_dir.isEmpty() && (options.sheets.size() == 1 || options.as_set))
        return {dated};

    // Several sheets share one run; without --into they share the dated
    // folder, each in its own subfolder, so that none overwrites another.
    const QString parent = options.into_dir.isEmpty() ? dated : options.into_dir;
    QStringList folders;
    for (const QString& sheet : options.sheets)
        folders.append(join_path(parent, package_name(sheet)));
    return folders;
}
