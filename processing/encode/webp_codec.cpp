#include "processing/encode/webp_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <new>

namespace {

// Measured on the sample sheet's and the art sheets' 512 x 512 stickers:
// lossless level 1 takes three quarters of level 2's time for files 5%
// larger. Keeping the colour of fully transparent pixels as it is (exact)
// halves level 1's time (14 ms against 27) for files 4% larger. Method 0 at
// quality 100 takes 60% of that (8.5 ms) for files 1.6 times the size; at
// lower qualities its files are larger still and hardly faster. Lossy method
// 4 is libwebp's own default.
constexpr int LOSSLESS_LEVEL = 1;
constexpr int FAST_LOSSLESS_METHOD = 0;
constexpr float FAST_LOSSLESS_QUALITY = 100;
constexpr int LOSSY_METHOD = 4;

} // namespace

QByteArray encode_webp(const QImage& rgba, const WebPSettings& settings) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    WebPConfig config;
    if (!WebPConfigInit(&config))
        throw std::bad_alloc();
    if (settings.lossless && settings.effort == LosslessEffort::Fast) {
        config.lossless = 1;
        config.method = FAST_LOSSLESS_METHOD;
        config.quality = FAST_LOSSLESS_QUALITY;
    } else if (settings.lossless) {
        WebPConfigLosslessPreset(&config, LOSSLESS_LEVEL);
        config.exact = settings.effort == LosslessEffort::Small ? 1 : 0;
    } else {
        config.lossless = 0;
        config.quality = float(settings.quality);
        config.alpha_quality = settings.alpha_quality;
        config.method = LOSSY_METHOD;
    }
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        throw std::bad_alloc();
    picture.use_argb = settings.lossless ? 1 : 0;
    picture.width = rgba.width();
    picture.height = rgba.height();
    if (!WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine())))
        throw std::bad_alloc();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture) != 0;
    WebPPictureFree(&picture);
    QByteArray bytes;
    if (encoded)
        bytes = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    // The only failures left for a valid picture and configuration are
    // running out of memory.
    if (!encoded)
        throw std::bad_alloc();
    return bytes;
}

QImage decode_webp(const QByteArray& bytes) {
    const std::optional<QSize> size = webp_size(bytes);
    if (!size)
        return {};
    QImage image(*size, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    const size_t length = size_t(image.bytesPerLine()) * size_t(image.height());
    if (!WebPDecodeRGBAInto(reinterpret_cast<const uint8_t*>(bytes.constData()),
                            size_t(bytes.size()), image.bits(), length, int(image.bytesPerLine())))
        return {};
    return image;
}

std::optional<QSize> webp_size(const QByteArray& bytes) {
    int width = 0, height = 0;
    if (!looks_like_webp(bytes) || !WebPGetInfo(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                size_t(bytes.size()), &width, &height))
        return std::nullopt;
    return QSize(width, height);
}

bool looks_like_webp(const QByteArray& bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}
