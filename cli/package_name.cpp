#include "package_name.h"

#include "raw_arguments.h"

#include <QFileInfo>

QString package_name(const QString& sheet_path) {
    const QFileInfo info(shown_name(sheet_path));
    // completeBaseName keeps "my.sheet.png" as "my.sheet"; baseName would cut
    // it to "my", merging it with "my.other.png".
    const QString name = info.completeBaseName();
    // A name that is all extension (".png") would leave no name at all and
    // put the package straight into the --into folder.
    return name.isEmpty() ? info.fileName() : name;
}
