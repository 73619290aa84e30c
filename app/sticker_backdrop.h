#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// What the result view draws behind the stickers: a checkerboard shows what
// is transparent, white and dark grey how the messenger's light and dark
// chats show them.
enum class Backdrop { Checkerboard, White, DarkGrey };

// The names the view's chooser lists, in the enum's order.
QString backdrop_name(Backdrop backdrop);

// `image` scaled by `scale` and drawn over `backdrop`.
QPixmap picture_on_backdrop(const QImage& image, Backdrop backdrop, double scale);
