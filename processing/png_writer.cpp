// Our own PNG writer rather than QImageWriter: Qt's writer uses zlib, which
// costs several times what libdeflate does for the same size, and it adds a
// pHYs chunk unless told otherwise. A stamp needs only three chunks.
#include "png_writer.h"

#include "stamp_error.h"

#include <QSaveFile>

#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int DEFLATE_LEVEL = 6;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Most significant byte first, the order PNG uses for lengths, sizes and CRCs: 258 becomes 0, 0,
// 1, 2.
void put_u32(QByteArray& out, uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

// The length counts the data alone, while the CRC covers type and data, so type_at is taken after
// the length has been appended. IEND passes null with size 0: its length is 0 and its CRC runs
// over the four type bytes only.
void put_chunk(QByteArray& out, const char type[4], const char* data, size_t size) {
    put_u32(out, uint32_t(size));
    const qsizetype type_at = out.size();
    out.append(type, 4);
    out.append(data, qsizetype(size));
    const uint32_t crc =
        libdeflate_crc32(0, out.constData() + type_at, size_t(out.size() - type_at));
    put_u32(out, crc);
}

// Picks whichever of left, above and upper left lies nearest to a + b - c. Ties must go to a, then
// b, because a decoder repeats the choice to undo the filter. With 10, 20 and 14, p is 16, the
// distances are 6, 4 and 2, and 14 wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Each row gets the filter with the smallest sum of absolute filtered bytes
// (taken as signed), the usual heuristic that libpng also applies.
void filter_rows(const QImage& img, uchar* out) {
    const int w = img.width();
    const size_t stride = size_t(w) * 4;
    std::unique_ptr<uchar[]> candidates(new uchar[stride * 5]);
    const std::unique_ptr<uchar[]> zero_row(new uchar[stride]());
    for (int y = 0; y < img.height(); ++y) {
        const uchar* cur = img.constScanLine(y);
        const uchar* up = y > 0 ? img.constScanLine(y - 1) : zero_row.get();
        uchar* f[5];
        for (int k = 0; k < 5; ++k)
            f[k] = candidates.get() + k * stride;
        long cost[5] = {0, 0, 0, 0, 0};
        for (size_t i = 0; i < stride; ++i) {
            // The left neighbour is the same channel one pixel back, hence 4 bytes, and is read
            // from the unfiltered image. Results wrap modulo 256: x = 3 after a = 5 stores 254,
            // which the cost below counts as 2.
            const int a = i >= 4 ? cur[i - 4] : 0;
            const int b = up[i];
            const int c = i >= 4 ? up[i - 4] : 0;
            const int x = cur[i];
            f[0][i] = uchar(x);
            f[1][i] = uchar(x - a);
            f[2][i] = uchar(x - b);
            f[3][i] = uchar(x - ((a + b) >> 1));
            f[4][i] = uchar(x - paeth(a, b, c));
            for (int k = 0; k < 5; ++k)
                cost[k] += std::abs(int(int8_t(f[k][i])));
        }
        int best = 0;
        for (int k = 1; k < 5; ++k) {
            if (cost[k] < cost[best])
                best = k;
        }
        uchar* dst = out + y * (stride + 1);
        dst[0] = uchar(best);
        std::copy(f[best], f[best] + stride, dst + 1);
    }
}

} // namespace

QByteArray encode_rgba_png(const QImage& rgba) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    const size_t w = size_t(rgba.width());
    const size_t h = size_t(rgba.height());
    const size_t raw_size = (w * 4 + 1) * h;
    std::unique_ptr<uchar[]> raw(new uchar[raw_size]);
    filter_rows(rgba, raw.get());

    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(DEFLATE_LEVEL));
    if (!compressor)
        throw std::bad_alloc();
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), raw_size);
    std::unique_ptr<char[]> packed(new char[bound]);
    const size_t packed_size =
        libdeflate_zlib_compress(compressor.get(), raw.get(), raw_size, packed.get(), bound);

    QByteArray out;
    // The fixed parts come to 57 bytes: 8 for the signature, 25 for IHDR, 12 around IDAT's data
    // and 12 for IEND.
    out.reserve(qsizetype(packed_size + 64));
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put_u32(ihdr, uint32_t(w));
    put_u32(ihdr, uint32_t(h));
    // The length is passed because the string contains zero bytes.
    ihdr.append("\x08\x06\x00\x00\x00", 5); // depth 8, RGBA, deflate, adaptive, no interlace
    put_chunk(out, "IHDR", ihdr.constData(), size_t(ihdr.size()));
    put_chunk(out, "IDAT", packed.get(), packed_size);
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

void write_rgba_png(const QImage& rgba, const QString& path) {
    const QByteArray png = encode_rgba_png(rgba);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() renames it into place, so a failure in the
    // earlier steps leaves whatever was at the path untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        throw StampError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    }
}
