#include "processing/codec/png_fast_reader.h"

#include "processing/base/processor_text.h"

#include <libdeflate.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr char SIGNATURE[] = "\x89PNG\r\n\x1a\n";
constexpr size_t SIGNATURE_SIZE = 8;
constexpr uchar COLOUR_RGB = 2;
constexpr uchar COLOUR_RGBA = 6;

uint32_t be32(const uchar* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Header {
    int width = 0;
    int height = 0;
    int bpp = 0; // bytes per pixel
};

// The signature and the IHDR chunk: 8-bit RGB or RGBA, deflate, filter
// method 0, not interlaced. Returns the offset of the next chunk, or 0.
size_t parse_header(const uchar* data, size_t size, Header& header) {
    constexpr size_t IHDR_END = SIGNATURE_SIZE + 12 + 13;
    if (size < IHDR_END || std::memcmp(data, SIGNATURE, SIGNATURE_SIZE) != 0)
        return 0;
    const uchar* type = data + SIGNATURE_SIZE + 4;
    const uchar* body = type + 4;
    if (be32(data + SIGNATURE_SIZE) != 13 || std::memcmp(type, "IHDR", 4) != 0 ||
        libdeflate_crc32(0, type, 17) != be32(body + 13))
        return 0;
    const uint32_t w = be32(body);
    const uint32_t h = be32(body + 4);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu || body[8] != 8 ||
        (body[9] != COLOUR_RGB && body[9] != COLOUR_RGBA) || body[10] != 0 || body[11] != 0 ||
        body[12] != 0)
        return 0;
    header = {int(w), int(h), body[9] == COLOUR_RGB ? 3 : 4};
    return IHDR_END;
}

// Walks the chunks after the header, checking every CRC, and gathers the
// image data: the IDAT payloads are moved down in place to the front of
// `data` (never over bytes not yet read). Returns their total size, or 0 for
// a file that this reader does not take whole; that is left to Qt.
size_t gather_image_data(uchar* data, size_t size, size_t at) {
    size_t gathered = 0;
    while (at + 12 <= size) {
        const uint32_t length = be32(data + at);
        const uchar* type = data + at + 4;
        uchar* body = data + at + 8;
        if (length > size - at - 12 || libdeflate_crc32(0, type, length + 4) != be32(body + length))
            return 0;
        at += size_t(length) + 12;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            std::memmove(data + gathered, body, length);
            gathered += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return gathered;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || !(type[0] & 0x20)) {
            return 0; // a colour key, or a critical chunk this reader does not know
        }
    }
    return 0;
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Reverses one row's filter in place; `up` is the previous row, already
// unfiltered, or null for the first row.
bool unfilter_row(uchar filter, uchar* cur, const uchar* up, size_t n, size_t bpp) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < n; ++i)
            cur[i] = uchar(cur[i] + cur[i - bpp]);
        return true;
    case 2:
        if (up) {
            for (size_t i = 0; i < n; ++i)
                cur[i] = uchar(cur[i] + up[i]);
        }
        return true;
    case 3:
        for (size_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? cur[i - bpp] : 0;
            cur[i] = uchar(cur[i] + ((left + (up ? up[i] : 0)) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? cur[i - bpp] : 0;
            const int above = up ? up[i] : 0;
            const int corner = up && i >= bpp ? up[i - bpp] : 0;
            cur[i] = uchar(cur[i] + paeth(left, above, corner));
        }
        return true;
    default:
        return false;
    }
}

// R, G, B bytes to R, G, B, 255, front to back, so that it may widen a row
// in place towards the front of the buffer.
void rgb_to_rgbx_row(const uchar* src, size_t width, uchar* dst) {
    for (size_t x = 0; x < width; ++x, src += 3, dst += 4) {
        const uchar r = src[0], g = src[1], b = src[2];
        dst[0] = r;
        dst[1] = g;
        dst[2] = b;
        dst[3] = 255;
    }
}

// A block for a whole picture, freed with std::free. On Linux a large one is
// aligned to and backed by 2 MB pages where the system allows: filling tens
// of megabytes 4 KB page by page costs a fault each, which on a virtual
// machine takes as long as inflating the data.
void* allocate_pixels(size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t HUGE_PAGE = size_t(2) << 20;
    if (size >= 4 * HUGE_PAGE) {
        const size_t rounded = (size + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* block = std::aligned_alloc(HUGE_PAGE, rounded);
        if (block)
            madvise(block, rounded, MADV_HUGEPAGE); // only advice: failure changes nothing
        return block;
    }
#endif
    return std::malloc(size);
}

} // namespace

QSize fast_png_size(const QByteArray& file) {
    Header header;
    if (!parse_header(reinterpret_cast<const uchar*>(file.constData()), size_t(file.size()),
                      header))
        return {};
    return {header.width, header.height};
}

QImage decode_png_fast(QByteArray file) {
    Header header;
    auto* data = reinterpret_cast<uchar*>(file.data());
    const size_t after_header = parse_header(data, size_t(file.size()), header);
    const size_t idat_size =
        after_header ? gather_image_data(data, size_t(file.size()), after_header) : 0;
    if (idat_size == 0)
        return {};
    const size_t width = size_t(header.width);
    const size_t height = size_t(header.height);
    const size_t row_bytes = width * header.bpp;
    const size_t raw_size = (row_bytes + 1) * height;
    // The pixels end up four bytes each; RGB is inflated into the tail of the
    // same buffer and widened row by row towards its front, so that the
    // picture never needs a second copy.
    // (RGBA is inflated at the front, filter bytes and all, and packed down.)
    const size_t out_size = width * 4 * height;
    const size_t raw_at = header.bpp == 3 ? out_size - raw_size : 0; // 3w + 1 <= 4w
    // malloc, since the buffer becomes the image's pixels and QImage frees it
    // through a cleanup function.
    std::unique_ptr<uchar, decltype(&std::free)> pixels(
        static_cast<uchar*>(allocate_pixels(std::max(out_size, raw_size))), &std::free);
    if (!pixels)
        throw std::bad_alloc();
    uchar* base = pixels.get();
    uchar* raw = base + raw_at;
    {
        std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
            libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
        if (!inflater || libdeflate_zlib_decompress(inflater.get(), file.constData(), idat_size,
                                                    raw, raw_size, nullptr) != LIBDEFLATE_SUCCESS)
            return {};
    }
    file.clear();

    const size_t bpp = size_t(header.bpp);
    const auto unfiltered = [&](size_t y) { return raw + y * (row_bytes + 1) + 1; };
    for (size_t y = 0; y < height; ++y) {
        uchar* cur = unfiltered(y);
        if (bpp == 4) {
            // Each row is unfiltered where it lies, then moved down over the
            // filter bytes; the destination never overtakes rows not yet read.
            const uchar* up = y > 0 ? base + (y - 1) * row_bytes : nullptr;
            if (!unfilter_row(cur[-1], cur, up, row_bytes, bpp))
                return {};
            std::memmove(base + y * row_bytes, cur, row_bytes);
            continue;
        }
        // Row y is widened once row y + 1, which reads it, is unfiltered. The
        // widened row ends before row y + 1 starts, and within a row each
        // pixel is read before its bytes can be written over.
        if (!unfilter_row(cur[-1], cur, y > 0 ? unfiltered(y - 1) : nullptr, row_bytes, bpp))
            return {};
        if (y > 0)
            rgb_to_rgbx_row(unfiltered(y - 1), width, base + (y - 1) * width * 4);
    }
    if (bpp == 3)
        rgb_to_rgbx_row(unfiltered(height - 1), width, base + (height - 1) * width * 4);

    const QImage::Format format = bpp == 3 ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888;
    QImage image(base, header.width, header.height, qsizetype(width * 4), format, &std::free, base);
    if (image.isNull())
        return {};
    pixels.release();
    return image;
}

QString png_damage(const QByteArray& file) {
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const size_t size = size_t(file.size());
    if (size < SIGNATURE_SIZE || std::memcmp(data, SIGNATURE, SIGNATURE_SIZE) != 0)
        return {};
    for (size_t at = SIGNATURE_SIZE; at + 12 <= size;) {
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
