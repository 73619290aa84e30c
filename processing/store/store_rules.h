#pragma once

#include "processing/base/package_facts.h"
#include "processing/base/processor_text.h"

#include <QSize>
#include <QString>

// What the LINE sticker store accepts, as far as it is known: a sticker at
// most STAMP_SIZE; main.png and tab.png exactly MAIN_SIZE and TAB_SIZE; each
// file at most MAX_IMAGE_FILE_BYTES, the ZIP MAX_UPLOAD_ZIP_BYTES, a set of
// SET_SIZES stickers (package_facts.h, where the other stores' profiles find
// them too).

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
