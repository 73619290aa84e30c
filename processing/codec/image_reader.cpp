#include "processing/codec/image_reader.h"

#include "processing/base/processor_text.h"
#include "processing/base/stamp_error.h"
#include "processing/codec/huge_pages.h"
#include "processing/codec/png_fast_reader.h"
#include "processing/codec/png_row_stream.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace {

// A gamma this close to 2.2 is the 1/2.2 a PNG's gAMA chunk holds for sRGB
// (45455 in hundred-thousandths).
constexpr float SRGB_GAMMA = 2.2f;
constexpr float SRGB_GAMMA_SLACK = 0.01f;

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
    //: %1 is what is read (the sheet image, the first stamp), %2 its path, %3 the reason
    throw StampError(ProcessorText::tr("Cannot read the %1 \"%2\": %3").arg(what, path, why));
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
bool bmp_cut_short(QIODevice& file) {
    const QByteArray head = file.peek(38);
    if (!head.startsWith("BM"))
        return false;
    constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
    // The old 12-byte header holds 16-bit sides and no compression; every
    // later one starts as the 40-byte header does.
    constexpr qint64 CORE_HEADER = 12;
    const bool core = head.size() >= 26 && le(head, 14, 4) == CORE_HEADER;
    if (!core && head.size() < 38)
        return true; // the header itself is cut short
    const qint64 pixels_at = le(head, 10, 4);
    const qint64 width = core ? qint16(le(head, 18, 2)) : qint32(le(head, 18, 4));
    const qint64 height = core ? qint16(le(head, 20, 2)) : qint32(le(head, 22, 4));
    const qint64 bits = le(head, core ? 24 : 28, 2);
    const quint32 compression = core ? BI_RGB : le(head, 30, 4);
    const qint64 data_size = core ? 0 : le(head, 34, 4);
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
    if (!size.isValid())
        return;
    if (qint64(size.width()) * size.height() > MAX_IMAGE_PIXELS) {
        fail(what, path,
             //: %1 x %2 is the picture's size, %3 the most pixels taken, %4 the longest side
             ProcessorText::tr("it is %1 x %2 pixels, more than the %3 pixels (%4 x %4) "
                               "that can be processed")
                 .arg(size.width())
                 .arg(size.height())
                 .arg(MAX_IMAGE_PIXELS)
                 .arg(MAX_IMAGE_SIDE));
    }
    const qint64 longer = std::max(size.width(), size.height());
    const qint64 shorter = std::min(size.width(), size.height());
    if (longer > MAX_IMAGE_ASPECT * shorter) {
        fail(what, path,
             //: %1 x %2 is the picture's size, %3 how many times longer a side may be
             ProcessorText::tr("it is %1 x %2 pixels, one side more than %3 times the other: "
                               "too long and thin to hold a grid of stickers")
                 .arg(size.width())
                 .arg(size.height())
                 .arg(MAX_IMAGE_ASPECT));
    }
}

// A GIF is decoded onto its logical screen, which its header declares apart
// from the size of its first frame; both are held to the limit before Qt's
// decoder allocates either. Qt draws a frame that lies outside the screen as
// nothing, and a frame whose data the file cuts short as rows left empty,
// without a word: both are refused as damage. The whole file is walked to the
// end of the first frame's data (past the colour tables and any extension
// blocks, however long).
void check_gif(QIODevice& device, const QString& what, const QString& path) {
    if (!device.peek(6).startsWith("GIF87a") && !device.peek(6).startsWith("GIF89a"))
        return;
    const qint64 start = device.pos();
    const QByteArray gif = device.read(device.size() - start);
    device.seek(start);
    const auto cut_short = [&] {
        fail(what, path, ProcessorText::tr("the image is damaged (the file is cut short)"));
    };
    if (gif.size() < 13)
        cut_short();
    const QSize screen(int(le(gif, 6, 2)), int(le(gif, 8, 2)));
    check_size(screen, what, path);
    const auto colour_table = [&](qsizetype flags_at) {
        const uchar flags = uchar(gif[flags_at]);
        return flags & 0x80 ? 3 * (qsizetype(1) << ((flags & 7) + 1)) : 0;
    };
    // Data sub-blocks from `at` to the empty one that ends them; the position
    // past it.
    const auto past_sub_blocks = [&](qsizetype at) {
        while (at < gif.size() && gif[at] != 0)
            at += uchar(gif[at]) + 1;
        if (at >= gif.size())
            cut_short();
        return at + 1;
    };
    qsizetype at = 13 + colour_table(10);
    while (at < gif.size() && gif[at] == '!') // extension: label, then sub-blocks
        at = past_sub_blocks(at + 2);
    if (at >= gif.size())
        cut_short();
    if (gif[at] != ',')
        return; // no frame where one belongs: Qt's decoder says so
    if (at + 10 > gif.size())
        cut_short();
    const qint64 left = le(gif, int(at + 1), 2), top = le(gif, int(at + 3), 2);
    const qint64 right = left + le(gif, int(at + 5), 2);
    const qint64 bottom = top + le(gif, int(at + 7), 2);
    check_size(QSize(int(right), int(bottom)), what, path);
    if (right > screen.width() || bottom > screen.height())
        fail(what, path,
             ProcessorText::tr("the image is damaged (its first frame lies outside its "
                               "logical screen)"));
    at += 10 + colour_table(at + 9);
    if (at + 1 > gif.size()) // the LZW code size, then the frame's data
        cut_short();
    past_sub_blocks(at + 1);
}

// Where read_image notes whether a picture's colour was stored coarsely.
constexpr char COARSE_COLOUR_TEXT[] = "Panelquill: colour stored coarsely";
// A WebP file's chunks are looked for in its first bytes: the image chunk
// follows at most a header, a colour profile and an animation's first frame
// header; a profile larger than this says nothing of the picture.
constexpr qint64 WEBP_HEAD_BYTES = 1 << 16;
constexpr int RIFF_HEADER_BYTES = 12;
constexpr int CHUNK_HEADER_BYTES = 8;
constexpr int FRAME_HEADER_BYTES = 16;

// Whether the WebP file's (first) picture is lossy, which stores colour at
// half the resolution of brightness: its first image chunk is "VP8 ", not
// "VP8L"; an animation's first frame is looked into.
bool webp_is_lossy(const QByteArray& head) {
    qint64 at = RIFF_HEADER_BYTES;
    qint64 end = head.size();
    while (at + CHUNK_HEADER_BYTES <= end) {
        const QByteArray fourcc = head.mid(at, 4);
        const qint64 size = le(head, int(at + 4), 4);
        if (fourcc == "VP8 ")
            return true;
        if (fourcc == "VP8L")
            return false;
        if (fourcc == "ANMF") {
            end = std::min(end, at + CHUNK_HEADER_BYTES + size);
            at += CHUNK_HEADER_BYTES + FRAME_HEADER_BYTES;
            continue;
        }
        at += CHUNK_HEADER_BYTES + size + (size & 1);
    }
    return false;
}

// Whether the file `device` holds, decoded by a reader of `format`, stores
// colour coarser than brightness: JPEG does, and lossy WebP.
bool stored_coarsely(QIODevice& device, const QByteArray& format) {
    const QByteArray name = format.toLower();
    if (name == "jpeg" || name == "jpg")
        return true;
    if (name != "webp" || !device.seek(0))
        return false;
    return webp_is_lossy(device.read(WEBP_HEAD_BYTES));
}

// The formats sheets are read from; Qt's plugins recognise more (TIFF, PPM,
// XPM, ICO, ...), which are refused by name rather than half supported.
bool accepted_format(const QByteArray& format) {
    static const QList<QByteArray> ACCEPTED{"png", "jpeg", "jpg", "bmp", "webp", "gif"};
    return ACCEPTED.contains(format.toLower());
}

// For the error message only: Qt's reader says no more than that it could not
// read the image data.
QString damage_in_png(QIODevice& device) {
    if (!device.seek(0))
        return {};
    return png_damage(device.readAll());
}

// Whether `bytes` more could be allocated just now: a decoder that ran out of
// memory reports it only as unreadable data.
bool memory_short(qint64 bytes) {
    if (bytes <= 0 || quint64(bytes) > std::numeric_limits<size_t>::max())
        return true;
    void* probe = std::malloc(size_t(bytes));
    std::free(probe);
    return probe == nullptr;
}

[[noreturn]] void fail_memory(const QString& what, const QString& path, const QSize& size) {
    if (size.isValid()) {
        fail(what, path,
             //: %1 x %2 is the picture's size
             ProcessorText::tr("there is not enough memory to decode its %1 x %2 pixels")
                 .arg(size.width())
                 .arg(size.height()));
    }
    fail(what, path, ProcessorText::tr("there is not enough memory to decode it"));
}

// All of a file's bytes, read into memory advised into huge pages: the
// system's read copies a sheet's megabytes into fresh memory, page by page.
QByteArray read_all(QIODevice& device, const QString& what, const QString& path) {
    QByteArray bytes;
    const qint64 size = device.size() - device.pos();
    if (size > 0) {
        bytes.resize(size);
        advise_huge_pages(bytes.data(), size_t(size));
        const qint64 got = device.read(bytes.data(), size);
        bytes.resize(std::max<qint64>(got, 0));
    }
    // A file that grew since its size was taken is read to its end.
    bytes += device.readAll();
    if (auto* file = qobject_cast<QFileDevice*>(&device);
        file && file->error() != QFileDevice::NoError)
        fail(what, path, file->errorString());
    return bytes;
}

// The bytes of a PNG whose header the fast reader takes, its declared `size`
// held to the limits; empty for any other file.
QByteArray fast_png_bytes(QIODevice& device, const QString& what, const QString& path,
                          QSize& size) {
    if (!device.peek(8).startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    QByteArray bytes = read_all(device, what, path);
    size = fast_png_size(bytes);
    if (!size.isValid())
        return {};
    check_size(size, what, path);
    return bytes;
}

// The common PNGs go to the fast reader; it declines anything else (a null
// image), and the file is then read again by Qt.
QImage read_fast_png(QIODevice& device, const QString& what, const QString& path) {
    QSize size;
    QByteArray bytes = fast_png_bytes(device, what, path, size);
    if (bytes.isEmpty())
        return {};
    try {
        return decode_png_fast(std::move(bytes));
    } catch (const std::bad_alloc&) {
        fail_memory(what, path, size);
    }
}

// Everything that can be told before the pixels are decoded: a file cut
// short, a format not taken, a picture too large or too thin. `reader` is
// left ready to decode; the size it declares (invalid when it declares none)
// is returned.
QSize check_before_decoding(QIODevice& device, QImageReader& reader, const QString& what,
                            const QString& path) {
    if (const QByteArray head = device.peek(64); head.startsWith("\x89PNG\r\n\x1a\n")) {
        if (const QSize size = fast_png_size(head); size.isValid())
            check_size(size, what, path);
    }
    reader.setDevice(&device);
    // The orientation tag is applied by as_shown, after the colours are
    // converted: Qt's own turning drops the colour space.
    reader.setAutoTransform(false);
    if (!reader.canRead())
        fail(what, path, ProcessorText::tr("it is not an image in a format that can be read"));
    if (!accepted_format(reader.format())) {
        fail(what, path,
             //: %1 is the name of the file's format, such as TIFF
             ProcessorText::tr("its format is %1; PNG, JPEG, BMP, WebP and GIF images can be read")
                 .arg(QString::fromLatin1(reader.format().toUpper())));
    }
    if (reader.format() == "bmp" && bmp_cut_short(device))
        fail(what, path, ProcessorText::tr("the image is damaged (the file is cut short)"));
    check_gif(device, what, path);
    // A top-down BMP declares a negative height.
    const QSize declared = reader.size();
    const QSize size = declared.isEmpty() && declared.width() != 0 && declared.height() != 0
                           ? QSize(std::abs(declared.width()), std::abs(declared.height()))
                           : declared;
    check_size(size, what, path);
    return size;
}

QImage decode(QIODevice& device, const QString& what, const QString& path) {
    if (QImage fast = read_fast_png(device, what, path); !fast.isNull())
        return fast;
    if (!device.seek(0))
        fail(what, path, device.errorString());
    QImageReader reader;
    const QSize size = check_before_decoding(device, reader, what, path);
    // Room for the largest accepted picture even at 16 bits per channel; the
    // pixel count above is the limit that counts.
    reader.setAllocationLimit(int(MAX_IMAGE_PIXELS * 8 / (1024 * 1024)) + 1);

    // Asked before reading: afterwards the reader no longer says.
    const QByteArray format = reader.format();
    QImage image;
    DamageWatch watch;
    if (!reader.read(&image)) {
        if (size.isValid() && memory_short(qint64(size.width()) * size.height() * 4))
            fail_memory(what, path, size);
        if (const QString damage = damage_in_png(device); !damage.isEmpty())
            //: %1 is what the decoder found wrong, in its own words
            fail(what, path, ProcessorText::tr("the image is damaged (%1)").arg(damage));
        fail(what, path,
             //: %1 is the decoder's own error message
             ProcessorText::tr("the image is damaged or unsupported (%1)")
                 .arg(reader.errorString()));
    }
    if (!watch.messages.isEmpty())
        //: %1 is what the decoder found wrong, in its own words
        fail(what, path,
             ProcessorText::tr("the image is damaged (%1)").arg(watch.messages.first()));
    // What a decoder made of an odd header may differ from the size it
    // declared; the picture itself is held to the limits.
    check_size(image.size(), what, path);
    const bool coarse = stored_coarsely(device, format);
    image = as_shown(std::move(image), reader.transformation());
    // Set either way: a PNG's own text chunks come into the picture's texts.
    image.setText(QString::fromLatin1(COARSE_COLOUR_TEXT),
                  QString::fromLatin1(coarse ? "yes" : "no"));
    return image;
}

bool looks_like_image(QByteArray start) {
    QBuffer buffer(&start);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

// A pipe or a device cannot be read twice, as the decoders may: its bytes are
// taken into memory, as many as the largest picture's file could hold (an
// uncompressed BMP), and no more.
QByteArray read_stream(QFile& file, const QString& what, const QString& path) {
    const qint64 cap = MAX_IMAGE_PIXELS * 4 + (1 << 16);
    QByteArray bytes;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            fail(what, path, file.errorString());
        if (got == 0) // a file's read waits for data; nothing means the end
            break;
        bytes.append(chunk.constData(), got);
        // What is no image is known from its start; a device such as
        // /dev/zero is not read on to the cap.
        if (bytes.size() == got && !looks_like_image(bytes))
            fail(what, path, ProcessorText::tr("it is not an image in a format that can be read"));
        if (bytes.size() > cap) {
            fail(what, path,
                 //: %1 is the most megabytes read from a pipe
                 ProcessorText::tr("it is read from a pipe or device that gives more than %1 MB, "
                                   "more than any image that can be processed")
                     .arg(cap >> 20));
        }
    }
    return bytes;
}

// Opens `file` for reading, or throws saying why not.
void open_image_file(QFile& file, const QString& what) {
    const QString path = file.fileName();
    if (QFileInfo(path).isDir())
        fail(what, path, ProcessorText::tr("it is a folder, not a file"));
    if (!file.open(QIODevice::ReadOnly))
        fail(what, path, file.errorString());
}

// `image` in sRGB: converted from the colour space its file declared (an
// embedded profile, a PNG's gamma and chromaticities), as it was when it
// declared none, sRGB or sRGB's primaries with a plain 2.2 gamma.
QImage in_srgb(QImage image) {
    const QColorSpace space = image.colorSpace();
    if (!space.isValid() || space == QColorSpace::SRgb)
        return image;
    // sRGB's primaries with a plain 2.2 gamma (a PNG's gAMA of 1/2.2 alone)
    // is what a file without a profile means too: converting would only
    // round its colours.
    if (space.primaries() == QColorSpace::Primaries::SRgb &&
        space.transferFunction() == QColorSpace::TransferFunction::Gamma &&
        std::abs(space.gamma() - SRGB_GAMMA) < SRGB_GAMMA_SLACK)
        return image;
    image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

} // namespace

QImage as_shown(QImage image, QImageIOHandler::Transformations orientation) {
    image = in_srgb(std::move(image));
    // In the order the tag means them: mirrored, then turned.
    if (orientation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    if (orientation & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(orientation & QImageIOHandler::TransformationMirror,
                               orientation & QImageIOHandler::TransformationFlip);
    if (orientation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage read_image(const QString& path, const QString& what) {
    QFile file(path);
    open_image_file(file, what);
    try {
        if (!file.isSequential())
            return decode(file, what, path);
        QByteArray bytes = read_stream(file, what, path);
        file.close();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return decode(buffer, what, path);
    } catch (const std::bad_alloc&) {
        fail_memory(what, path, QSize());
    }
}

void check_image_file(const QString& path, const QString& what) {
    QFile file(path);
    open_image_file(file, what);
    if (file.isSequential())
        return; // a pipe is read once, when it is decoded
    QImageReader reader;
    check_before_decoding(file, reader, what, path);
}

std::unique_ptr<ArrivingSheet> open_arriving_png(const QString& path, const QString& what) {
    auto file = std::make_unique<QFile>(path);
    open_image_file(*file, what);
    if (file->isSequential())
        return nullptr;
    try {
        QSize size;
        QByteArray bytes = fast_png_bytes(*file, what, path, size);
        if (bytes.isEmpty())
            return nullptr;
        auto rows = std::make_unique<PngRowStream>(std::move(bytes));
        if (!rows->valid())
            return nullptr;
        // Checked whole, then read again as it decodes: the file need not
        // stay in memory beside the rows.
        rows->read_data_from(std::move(file));
        QImage picture;
        try {
            picture = allocate_picture(size, rows->has_alpha() ? QImage::Format_RGBA8888
                                                               : QImage::Format_RGBX8888);
        } catch (const std::bad_alloc&) {
            fail_memory(what, path, size);
        }
        return std::make_unique<ArrivingSheet>(std::move(rows), std::move(picture));
    } catch (const std::bad_alloc&) {
        fail_memory(what, path, QSize());
    } catch (const std::system_error&) {
        return nullptr; // no thread to be had: the sheet is decoded whole instead
    }
}

bool colour_stored_coarsely(const QImage& image) {
    return image.text(QString::fromLatin1(COARSE_COLOUR_TEXT)) == QLatin1String("yes");
}
