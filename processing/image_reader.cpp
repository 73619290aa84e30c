#include "image_reader.h"

#include "stamp_error.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

#include <cstring>

namespace {

// Qt's JPEG decoder fills a truncated or corrupt file with grey and reports
// the damage only as a warning in this logging category; the watch below
// turns those warnings into a failure instead of a silently grey stamp.
constexpr char JPEG_CATEGORY[] = "qt.gui.imageio.jpeg";

QStringList* g_damage = nullptr;
QtMessageHandler g_previous_handler = nullptr;

void catch_decoder_warnings(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (g_damage && context.category && std::strcmp(context.category, JPEG_CATEGORY) == 0) {
        g_damage->append(message);
        return;
    }
    g_previous_handler(type, context, message);
}

// Collects the decoder's damage warnings while it is alive. Decoding happens
// on one thread only, so one global collector at a time suffices.
class DamageWatch {
public:
    DamageWatch() {
        g_damage = &messages;
        g_previous_handler = qInstallMessageHandler(catch_decoder_warnings);
    }
    ~DamageWatch() {
        qInstallMessageHandler(g_previous_handler);
        g_damage = nullptr;
    }
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    QStringList messages;
};

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why) {
    throw StampError(QStringLiteral("Cannot read the %1 \"%2\": %3").arg(what, path, why));
}

} // namespace

QImage read_image(const QString& path, const QString& what) {
    if (QFileInfo(path).isDir())
        fail(what, path, QStringLiteral("it is a folder, not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(what, path, file.errorString());

    QImageReader reader(&file);
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!reader.canRead())
        fail(what, path, QStringLiteral("it is not a PNG, JPEG or BMP image"));
    if (declared.isValid() && qint64(declared.width()) * declared.height() > MAX_IMAGE_PIXELS) {
        fail(what, path,
             QStringLiteral("it is %1 x %2 pixels, more than the %3 pixels (16384 x 16384) "
                            "that can be processed")
                 .arg(declared.width())
                 .arg(declared.height())
                 .arg(MAX_IMAGE_PIXELS));
    }
    // Room for the largest accepted picture even at 16 bits per channel; the
    // pixel count above is the limit that counts.
    reader.setAllocationLimit(int(MAX_IMAGE_PIXELS * 8 / (1024 * 1024)) + 1);

    QImage image;
    DamageWatch watch;
    if (!reader.read(&image))
        fail(what, path, QStringLiteral("the image is damaged or unsupported (%1)").arg(reader.errorString()));
    if (!watch.messages.isEmpty())
        fail(what, path, QStringLiteral("the image is damaged (%1)").arg(watch.messages.first()));
    return image;
}
