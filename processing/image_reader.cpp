#include "image_reader.h"

#include "png_fast_reader.h"
#include "stamp_error.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

#include <cstdlib>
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

quint32 le(const QByteArray& bytes, int at, int size) {
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | uchar(bytes[at + i]);
    return v;
}

// Qt's BMP decoder, too, returns a file cut short as a whole picture, the
// missing rows left as they happened to be. The header tells how long the file
// must be: an uncompressed one by its rows, a run-length encoded one by the
// size of its compressed data.
bool bmp_cut_short(QFile& file) {
    const QByteArray head = file.peek(38);
    if (head.size() < 38 || !head.startsWith("BM"))
        return false;
    const qint64 pixels_at = le(head, 10, 4);
    const qint64 width = qint32(le(head, 18, 4));
    const qint64 height = qint32(le(head, 22, 4));
    const qint64 bits = le(head, 28, 2);
    const quint32 compression = le(head, 30, 4);
    const qint64 data_size = le(head, 34, 4);
    constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
    if (compression == BI_RLE8 || compression == BI_RLE4)
        return file.size() < pixels_at + data_size;
    if (compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS)
        return false;
    const qint64 row_bytes = (bits * std::abs(width) + 31) / 32 * 4;
    const qint64 rows = std::abs(height);
    const qint64 available = file.size() - pixels_at;
    // Compared by division: the product of two lying header fields overflows.
    return available < 0 || (rows > 0 && row_bytes > available / rows);
}

void check_size(const QSize& size, const QString& what, const QString& path) {
    if (size.isValid() && qint64(size.width()) * size.height() > MAX_IMAGE_PIXELS) {
        fail(what, path,
             QStringLiteral("it is %1 x %2 pixels, more than the %3 pixels (%4 x %4) "
                            "that can be processed")
                 .arg(size.width())
                 .arg(size.height())
                 .arg(MAX_IMAGE_PIXELS)
                 .arg(MAX_IMAGE_SIDE));
    }
}

// For the error message only: Qt's reader says no more than that it could not
// read the image data.
QString damage_in_png(QFile& file) {
    if (!file.seek(0))
        return {};
    return png_damage(file.readAll());
}

// The common PNGs go to the fast reader; it declines anything else (a null
// image), and the file is then read again by Qt.
QImage read_fast_png(QFile& file, const QString& what, const QString& path) {
    if (!file.peek(8).startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(what, path, file.errorString());
    const QSize size = fast_png_size(bytes);
    if (!size.isValid())
        return {};
    check_size(size, what, path);
    return decode_png_fast(std::move(bytes));
}

} // namespace

QImage read_image(const QString& path, const QString& what) {
    if (QFileInfo(path).isDir())
        fail(what, path, QStringLiteral("it is a folder, not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(what, path, file.errorString());
    if (QImage fast = read_fast_png(file, what, path); !fast.isNull())
        return fast;
    if (!file.seek(0))
        fail(what, path, file.errorString());
    if (bmp_cut_short(file))
        fail(what, path, QStringLiteral("the image is damaged (the file is cut short)"));

    QImageReader reader(&file);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        fail(what, path, QStringLiteral("it is not an image in a format that can be read"));
    check_size(reader.size(), what, path);
    // Room for the largest accepted picture even at 16 bits per channel; the
    // pixel count above is the limit that counts.
    reader.setAllocationLimit(int(MAX_IMAGE_PIXELS * 8 / (1024 * 1024)) + 1);

    QImage image;
    DamageWatch watch;
    if (!reader.read(&image)) {
        if (const QString damage = damage_in_png(file); !damage.isEmpty())
            fail(what, path, QStringLiteral("the image is damaged (%1)").arg(damage));
        fail(what, path,
             QStringLiteral("the image is damaged or unsupported (%1)").arg(reader.errorString()));
    }
    if (!watch.messages.isEmpty())
        fail(what, path, QStringLiteral("the image is damaged (%1)").arg(watch.messages.first()));
    return image;
}
