#pragma once

#include <QString>

// The file dialogs' filters for sheets: the usual formats first and chosen;
// sheets from generators and chat apps also come as WebP or GIF, which the
// processor reads as well.
inline const QString SHEET_FILE_FILTERS =
    QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp);;WebP, GIF (*.webp *.gif)");
