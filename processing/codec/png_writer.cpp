// Our own PNG writer rather than QImageWriter: Qt's writer uses zlib, which
// costs several times what libdeflate does for the same size, and it adds a
// pHYs chunk unless told otherwise. A stamp needs only three chunks.
#include "processing/codec/png_writer.h"

#include "processing/base/package_paths.h"

#include "processing/base/processor_text.h"
#include "processing/base/stamp_error.h"

#include <QFile>
#include <QList>

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Measured on stamps: level 5 is within 1% of level 6 in size at two thirds
// of the time; levels below 4 grow the files by 2-5%.
constexpr int DEFLATE_LEVEL = 5;
// The filter trial below only compares two sizes; level 1 ranks them as level
// 5 does on stamps, flat and shaded alike, at a third of the cost.
constexpr int TRIAL_LEVEL = 1;
constexpr int BPP = 4;
constexpr uchar FILTER_NONE = 0;
constexpr uchar FILTER_SUB = 1;
constexpr uchar FILTER_UP = 2;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

void put_u32(QByteArray& out, uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void put_chunk(QByteArray& out, const char type[4], const char* data, size_t size) {
    put_u32(out, uint32_t(size));
    const qsizetype type_at = out.size();
    out.append(type, 4);
    out.append(data, qsizetype(size));
    const uint32_t crc =
        libdeflate_crc32(0, out.constData() + type_at, size_t(out.size() - type_at));
    put_u32(out, crc);
}

// Sum of the filtered bytes taken as signed magnitudes: the usual estimate of
// how well a filtered row compresses.
unsigned row_cost(const uchar* row, size_t n) {
    unsigned cost = 0;
    for (size_t i = 0; i < n; ++i)
        cost += uchar(row[i] < 128 ? row[i] : 256 - row[i]);
    return cost;
}

// Writes row `y` with its filter byte to `dst`. Flat drawings compress best
// unfiltered, where whole runs of rows repeat; shaded or noisy ones best with
// Sub or Up, chosen per row by the smaller cost.
void filter_row(const uchar* cur, const uchar* up, size_t n, bool adaptive, uchar* dst,
                uchar* scratch) {
    if (!adaptive) {
        dst[0] = FILTER_NONE;
        std::memcpy(dst + 1, cur, n);
        return;
    }
    uchar* sub = scratch;
    for (size_t i = 0; i < BPP; ++i)
        sub[i] = cur[i];
    for (size_t i = BPP; i < n; ++i)
        sub[i] = uchar(cur[i] - cur[i - BPP]);
    uchar* upf = dst + 1;
    if (up) {
        for (size_t i = 0; i < n; ++i)
            upf[i] = uchar(cur[i] - up[i]);
    } else {
        std::memcpy(upf, cur, n);
    }
    if (row_cost(sub, n) < row_cost(upf, n)) {
        dst[0] = FILTER_SUB;
        std::memcpy(dst + 1, sub, n);
    } else {
        dst[0] = FILTER_UP;
    }
}

// Filters rows [first, last) of `img` into `out` (each row behind its filter byte).
void filter_rows(const QImage& img, int first, int last, bool adaptive, uchar* out) {
    const size_t n = size_t(img.width()) * BPP;
    std::unique_ptr<uchar[]> scratch(new uchar[n]);
    for (int y = first; y < last; ++y, out += n + 1) {
        filter_row(img.constScanLine(y), y > 0 ? img.constScanLine(y - 1) : nullptr, n, adaptive,
                   out, scratch.get());
    }
}

size_t compressed_size(libdeflate_compressor* c, const uchar* data, size_t size) {
    const size_t bound = libdeflate_zlib_compress_bound(c, size);
    std::unique_ptr<char[]> out(new char[bound]);
    return libdeflate_zlib_compress(c, data, size, out.get(), bound);
}

// Decides between unfiltered and adaptive rows by compressing a band of rows
// through the middle of the picture both ways: a fraction of the cost of
// compressing the whole image twice, and it tells flat art from shading.
bool adaptive_wins(const QImage& img) {
    Compressor quick(libdeflate_alloc_compressor(TRIAL_LEVEL));
    if (!quick)
        throw std::bad_alloc();
    libdeflate_compressor* c = quick.get();
    const int band = std::min(img.height(), 32);
    const int first = (img.height() - band) / 2;
    const size_t size = (size_t(img.width()) * BPP + 1) * band;
    std::unique_ptr<uchar[]> trial(new uchar[size]);
    filter_rows(img, first, first + band, false, trial.get());
    const size_t plain = compressed_size(c, trial.get(), size);
    filter_rows(img, first, first + band, true, trial.get());
    return compressed_size(c, trial.get(), size) < plain;
}

QByteArray ihdr_data(size_t w, size_t h, char colour_type) {
    QByteArray ihdr;
    put_u32(ihdr, uint32_t(w));
    put_u32(ihdr, uint32_t(h));
    // depth 8, the colour type, deflate, adaptive filtering, no interlace
    const char rest[5] = {char(8), colour_type, char(0), char(0), char(0)};
    ihdr.append(rest, 5);
    return ihdr;
}

// The signature, IHDR, the chunks `before_idat` (type and data), the
// compressed rows and IEND.
QByteArray png_file(const QByteArray& ihdr, const QList<std::pair<const char*, QByteArray>>& before,
                    const char* packed, size_t packed_size) {
    QByteArray out;
    out.reserve(qsizetype(packed_size + 64));
    out.append("\x89PNG\r\n\x1a\n", 8);
    put_chunk(out, "IHDR", ihdr.constData(), size_t(ihdr.size()));
    for (const auto& [type, data] : before)
        put_chunk(out, type, data.constData(), size_t(data.size()));
    put_chunk(out, "IDAT", packed, packed_size);
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace

QByteArray encode_palette_png(const uchar* indices, QSize size, const QByteArray& palette) {
    const size_t w = size_t(size.width());
    const size_t h = size_t(size.height());
    // Unfiltered rows: filters predict neighbouring values, which palette
    // indices are not.
    const size_t raw_size = (w + 1) * h;
    std::unique_ptr<uchar[]> raw(new uchar[raw_size]);
    for (size_t y = 0; y < h; ++y) {
        raw[y * (w + 1)] = FILTER_NONE;
        std::memcpy(raw.get() + y * (w + 1) + 1, indices + y * w, w);
    }
    Compressor compressor(libdeflate_alloc_compressor(DEFLATE_LEVEL));
    if (!compressor)
        throw std::bad_alloc();
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), raw_size);
    std::unique_ptr<char[]> packed(new char[bound]);
    const size_t packed_size =
        libdeflate_zlib_compress(compressor.get(), raw.get(), raw_size, packed.get(), bound);
    QByteArray plte, trns;
    for (qsizetype i = 0; i + 3 < palette.size(); i += 4) {
        plte.append(palette.constData() + i, 3);
        trns.append(palette[i + 3]);
    }
    return png_file(ihdr_data(w, h, 3), {{"PLTE", plte}, {"tRNS", trns}}, packed.get(),
                    packed_size);
}

QByteArray encode_rgba_png(const QImage& rgba) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    const size_t w = size_t(rgba.width());
    const size_t h = size_t(rgba.height());
    const size_t raw_size = (w * 4 + 1) * h;
    Compressor compressor(libdeflate_alloc_compressor(DEFLATE_LEVEL));
    if (!compressor)
        throw std::bad_alloc();
    std::unique_ptr<uchar[]> raw(new uchar[raw_size]);
    filter_rows(rgba, 0, int(h), adaptive_wins(rgba), raw.get());
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), raw_size);
    std::unique_ptr<char[]> packed(new char[bound]);
    const size_t packed_size =
        libdeflate_zlib_compress(compressor.get(), raw.get(), raw_size, packed.get(), bound);

    return png_file(ihdr_data(w, h, 6), {}, packed.get(), packed_size);
}

void write_rgba_png(const QImage& rgba, const QString& path) {
    write_png_file(encode_rgba_png(rgba), path);
}

void write_png_file(const QByteArray& png, const QString& path) {
    // Not QSaveFile, which syncs every file to disk (more than encoding a
    // stamp costs) and writes through a link at the name.
    if (const QString why = write_file_in_place_of(path, png); !why.isEmpty())
        //: %1 is the file's path, %2 the reason
        throw StampError(ProcessorText::tr("Cannot write \"%1\": %2").arg(path, why));
}
