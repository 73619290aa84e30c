#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// How hard a lossless WebP is compressed: Small takes half of Smallest's time
// for files 4% larger, and Fast 60% of Small's for files about 1.6 times the
// size.
enum class LosslessEffort { Smallest, Small, Fast };

// How a WebP is encoded: lossless, or lossy at a colour quality and an alpha
// quality (100: the alpha plane stored losslessly), each 0 to 100.
struct WebPSettings {
    bool lossless = true;
    int quality = 100;
    int alpha_quality = 100;
    LosslessEffort effort = LosslessEffort::Smallest;
};

// A straight-alpha Format_RGBA8888 picture as a WebP file. Throws
// std::bad_alloc when libwebp runs out of memory.
QByteArray encode_webp(const QImage& rgba, const WebPSettings& settings);

// A WebP file decoded to Format_RGBA8888 (straight alpha); a null image when
// it is no WebP or damaged.
QImage decode_webp(const QByteArray& bytes);

// The width and height a WebP file declares; none when it is no WebP.
std::optional<QSize> webp_size(const QByteArray& bytes);

// Whether the bytes start as a WebP file does (RIFF....WEBP).
bool looks_like_webp(const QByteArray& bytes);
