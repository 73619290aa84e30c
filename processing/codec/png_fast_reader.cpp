#include "processing/codec/png_fast_reader.h"

#include "processing/base/processor_text.h"
#include "processing/codec/huge_pages.h"
#include "processing/codec/png_chunks.h"
#include "processing/codec/png_row_stream.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

QSize fast_png_size(const QByteArray& file) {
    PngHeader header;
    if (!parse_png_header(reinterpret_cast<const uchar*>(file.constData()), size_t(file.size()),
                          header))
        return {};
    return {header.width, header.height};
}

QImage allocate_picture(QSize size, QImage::Format format) {
    const size_t stride = size_t(size.width()) * 4;
    // malloc, since QImage frees the pixels through a cleanup function.
    std::unique_ptr<uchar, decltype(&std::free)> pixels(
        static_cast<uchar*>(allocate_huge(stride * size_t(size.height()))), &std::free);
    if (!pixels)
        throw std::bad_alloc();
    uchar* base = pixels.get();
    QImage image(base, size.width(), size.height(), qsizetype(stride), format, &std::free, base);
    if (image.isNull())
        throw std::bad_alloc();
    pixels.release();
    return image;
}

QImage decode_png_fast(QByteArray file) {
    PngRowStream rows(std::move(file));
    if (!rows.valid())
        return {};
    QImage image = allocate_picture(rows.size(), rows.has_alpha() ? QImage::Format_RGBA8888
                                                                  : QImage::Format_RGBX8888);
    if (!rows.read_rows(image.bits(), image.bytesPerLine(), image.height()) || !rows.finish())
        return {};
    return image;
}

QString png_damage(const QByteArray& file) {
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const size_t size = size_t(file.size());
    if (size < PNG_SIGNATURE_SIZE || std::memcmp(data, PNG_SIGNATURE, PNG_SIGNATURE_SIZE) != 0)
        return {};
    for (size_t at = PNG_SIGNATURE_SIZE; at + 12 <= size;) {
        const uint32_t length = be32(data + at);
        if (length > size - at - 12)
            break;
        const uchar* type = data + at + 4;
        if (libdeflate_crc32(0, type, length + 4) != be32(type + 4 + length)) {
            // Chunk types are four letters; anything else is named vaguely.
            const bool letters = std::all_of(type, type + 4, [](uchar c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            });
            if (!letters)
                return ProcessorText::tr("the checksum of a chunk does not match");
            //: %1 is the four-letter type of a PNG chunk, such as IDAT
            return ProcessorText::tr("the checksum of its %1 chunk does not match")
                .arg(QString::fromLatin1(reinterpret_cast<const char*>(type), 4));
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return {};
        at += size_t(length) + 12;
    }
    return ProcessorText::tr("the file is cut short");
}
