#pragma once

#include "processing/base/stamp_job.h"

#include <QString>
#include <QStringList>

class LineStampProcessor;

// What the result view does to a package folder, apart from its widgets.

// The stamp files of the package folder `dir`, in the order of their numbers.
QStringList package_stamps(const QString& dir);

// Which of the package's two small pictures to make.
enum class PackageIcon { Main, Tab };

// Makes main.png or tab.png of the package in `dir` from the stamp file
// `stamp`, placed as `fit` says, with the same bytes as a run given that
// stamp for --main or --tab; the other picture is left as it is. Throws
// StampError.
void remake_package_icon(const LineStampProcessor& processor, const QString& dir,
                         const QString& stamp, PackageIcon icon, FitMode fit);

// Where the upload ZIP of the package in `dir` goes: beside the folder, named
// after it.
QString upload_zip_path(const QString& dir);

// Whether the upload ZIP may be written at `path`: nothing is there, or a
// regular file that reads as a ZIP holding nothing but an upload's files
// (one made before, to be made again). Anything else is someone's and stays.
bool may_write_upload_zip(const QString& path);

// Writes the upload ZIP of the package in `dir` to upload_zip_path(dir) and
// returns that path. Throws StampError, also when may_write_upload_zip says
// no.
QString write_package_zip(const QString& dir);
