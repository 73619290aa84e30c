#pragma once

#include <QString>
#include <QStringList>

// The program's arguments as text. Qt decodes them as UTF-8, and a file
// name in another encoding (Latin-1, or Shift-JIS from a ZIP made on a
// Japanese Windows) loses its bytes on the way, so that the file can no
// longer be opened by the decoded name. Each argument whose bytes do not
// survive decoding and that names something that opens is replaced by a
// path to that open file ("/dev/fd/N"); every other argument is Qt's own.
QStringList openable_arguments(int argc, char* argv[]);

// The name the user gave for `path` when it is one of the paths
// openable_arguments made, decoded as well as text can show it (a byte that
// is not UTF-8 shows as U+FFFD); else `path` itself.
QString shown_name(const QString& path);

// `text` with every path openable_arguments made replaced by its shown name,
// so that no message names a file by a path the user never gave.
QString with_names_shown(QString text);
