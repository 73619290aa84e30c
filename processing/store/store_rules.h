#pragma once

#include "processing/base/package_facts.h"
#include "processing/base/processor_text.h"

#include <QSize>
#include <QString>

#include <array>

// What the sticker store accepts, as far as it is known. Sizes in bytes are
// decimal megabytes: the stricter reading of "MB", so that a package passing
// here passes either way.

// A sticker at most STAMP_SIZE; main.png and tab.png exactly MAIN_SIZE and
// TAB_SIZE (package_facts.h).

constexpr qint64 MAX_IMAGE_FILE_BYTES = 1'000'000;
constexpr qint64 MAX_UPLOAD_ZIP_BYTES = 20'000'000;

// The numbers of stickers a set may have.
constexpr std::array<int, 5> SET_SIZES{8, 16, 24, 32, 40};
constexpr int MAX_SET_SIZE = 40;

inline bool accepted_set_size(qsizetype stickers) {
    for (const int size : SET_SIZES) {
        if (stickers == size)
            return true;
    }
    return false;
}

// "8, 16, 24, 32 or 40", for messages (in the window's language there).
inline QString set_sizes_text() {
    QString text;
    for (size_t i = 0; i < SET_SIZES.size(); ++i) {
        if (i > 0)
            text += i + 1 == SET_SIZES.size()
                        //: between the last two set sizes in "8, 16, 24, 32 or 40"
                        ? ProcessorText::tr(" or ")
                        //: between the other set sizes in "8, 16, 24, 32 or 40"
                        : ProcessorText::tr(", ");
        text += QString::number(SET_SIZES[i]);
    }
    return text;
}

// The names of the files in the upload ZIP: "01.png" to "40.png" for the
// stickers in order, then MAIN_FILE_NAME and TAB_FILE_NAME.
inline QString upload_sticker_name(int number) {
    return QStringLiteral("%1.png").arg(number, 2, 10, QLatin1Char('0'));
}
