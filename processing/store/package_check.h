#pragma once

#include "processing/store/image_rules.h"
#include "processing/store/store_rules.h"

#include <QList>
#include <QString>

// The findings about one file, or about the package as a whole.
struct CheckedFile {
    QString name;
    QList<Finding> findings;
};

// A package held against the store's rules.
struct PackageCheck {
    // Each file, in this order: the stickers by number, main.png, tab.png, then
    // in a ZIP anything else it holds, in the order stored.
    QList<CheckedFile> files;
    // The folder or ZIP itself (named by its path): the set size, missing
    // files and, for a ZIP, its size.
    CheckedFile whole;
    int stickers = 0;

    int count(Severity severity) const {
        int n = 0;
        for (const CheckedFile& file : files + QList<CheckedFile>{whole}) {
            for (const Finding& finding : file.findings)
                n += finding.severity == severity ? 1 : 0;
        }
        return n;
    }
};

// Checks a package folder of `store` as split_image writes it: for LINE
// stamp_01.png, stamp_02.png, ..., main.png and tab.png; for another store
// its stickers' names (store_sticker_name) and its other images. Other files
// (and the further packs of a set split into packs) are no part of the
// package and are left out. Throws StampError when the folder cannot be read.
PackageCheck check_package_folder(const QString& dir, const StoreProfile& store = line_store());

// Checks an upload ZIP of `store`: only its stickers' upload names ("01.png"
// to "40.png" for LINE) and its other images at its root, the ZIP at most
// `max_zip_bytes` (the store's own limit when 0, none when the store gives
// none either), and every image as in a folder. Throws StampError when the
// file cannot be read or is no ZIP archive.
PackageCheck check_upload_zip(const QString& zip_path, qint64 max_zip_bytes = 0,
                              const StoreProfile& store = line_store());
