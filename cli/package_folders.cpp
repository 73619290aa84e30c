#include "package_folders.h"

#include "package_paths.h"

#include <QFileInfo>

QString package_name(const QString& sheet_path) {
    const QFileInfo info(sheet_path);
    // completeBaseName keeps "my.sheet.png" as "my.sheet"; baseName would cut
    // it to "my", merging it with "my.other.png".
    const QString name = info.completeBaseName();
    // A name that is all extension (".png") would leave no name at all and
    // put the package straight into the --into folder.
    return name.isEmpty() ? info.fileName() : name;
}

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
