#pragma once

#include "processing/base/store_profiles.h"

#include <QString>

// The ZIP of one store's pack: `zip_file` (--zip's name), with "-<store>"
// before its extension when the run makes `stores` packages, more than one,
// and "-pack<N>" for the packs after the first of a set split into packs.
QString store_zip_name(const QString& zip_file, qsizetype stores, const StoreProfile& store,
                       int pack);

// Whether `path` names, by its absolute path, the ZIP a run with those stores
// writes for one of `store`'s packs after the first (whose number the run
// learns only from the sheets).
bool names_later_pack_zip(const QString& path, const QString& zip_file, qsizetype stores,
                          const StoreProfile& store);
