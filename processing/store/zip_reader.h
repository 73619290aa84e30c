#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One entry of a ZIP archive as stored in it.
struct ZipMember {
    QString name;       // the full name, folders included ("a/b.png"; "a/" for a folder)
    qint64 size = 0;    // uncompressed
    QByteArray data;    // the uncompressed bytes, when read
    QString read_error; // why the bytes could not be read; empty when they were
};

// Visits the entries of the ZIP archive at `path` one at a time, in the order
// of its central directory. An entry's bytes are read (its CRC checked) only
// when `wanted` says so of its name and it is at most `max_read_bytes`;
// otherwise it comes with its size alone. Only one entry's bytes are held at
// a time, so an archive of many large entries cannot take all the memory. A
// damaged entry gets a read_error. Throws StampError when the file cannot be
// opened or is no ZIP archive.
void read_zip(const QString& path, qint64 max_read_bytes,
              const std::function<bool(const QString& name)>& wanted,
              const std::function<void(const ZipMember& member)>& visit);
