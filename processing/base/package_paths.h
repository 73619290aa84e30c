#pragma once

#include <QByteArray>
#include <QString>

// `dir` and `name` joined by the platform's separator (a backslash on Windows,
// a slash elsewhere); none is added when `dir` already ends with one (on
// Windows either kind) or is empty. Nothing is normalised.
QString join_path(const QString& dir, const QString& name);

// Creates a folder at `path` with any missing parents when nothing at all
// exists there; leaves whatever exists alone. Throws StampError with the
// system's reason when the folder cannot be made.
void ensure_folder(const QString& path);

// ensure_folder for the folder that receives a package: one that is a link
// (planted, perhaps, to lead the files elsewhere) is refused with StampError.
void ensure_package_folder(const QString& path);

// Writes `bytes` as the file `path` without following a link at that name and
// without touching what someone else put there: into a new file beside it,
// made exclusively, renamed over the name at the end (a link at the name is
// replaced, never its target). A failure leaves whatever was at `path` as it
// was and no new file. Returns the system's reason when it fails, nothing when
// it worked.
QString write_file_in_place_of(const QString& path, const QByteArray& bytes);

// A new folder named `base` in `parent` (which is made, with its parents,
// when missing; empty means the current folder), or, when anything already
// has that name, `base_2`, `base_3` and so on: always a folder that this call
// created itself, never one that someone else put there, and never through a
// link. Returns its path. Throws StampError with the system's reason.
QString create_new_folder(const QString& parent, const QString& base);

// Removes the folder at `path` when it is empty; leaves anything else alone.
void remove_if_empty_folder(const QString& path);

// Whether replace_file may write the file in place when its folder takes no
// new file (the file itself being writable).
enum class DirectWrite { Never, AsFallback };

// Replaces the file at `path` with `bytes` through a new file renamed over it,
// so that the file is either whole or as it was (or, with
// DirectWrite::AsFallback and a folder that takes no new file, by writing it
// in place). Returns the system's reason when it fails, nothing when it
// worked.
QString replace_file(const QString& path, const QByteArray& bytes,
                     DirectWrite direct = DirectWrite::Never);
