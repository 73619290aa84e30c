#pragma once

#include "processing/base/store_profiles.h"

#include <QString>

// The ZIP of one store's pack: `zip_file` (--zip's name), with "-<store>"
// before its extension when the run makes `stores` packages, more than one,
// and "-pack<N>" for the packs after the first of a set split into packs.
QString store_zip_name(const QString& zip_file, qsizetype stores, const StoreProfile& store,
                       int pack);

// Whether `path` names one of the ZIPs a run with those stores writes for
// `store` (its first pack's, or any pack's after it), by its absolute path.
bool names_store_zip(const QString& path, const QString& zip_file, qsizetype stores,
                     const StoreProfile& store);
