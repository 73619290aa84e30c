#pragma once

// Helpers shared by the processor tests: pixel access and comparison, a PNG
// chunk parser with CRC checking, and builders for image files of every kind
// the processor must read (raw PNG chunks, 32-bit BMP with alpha, files written
// by Qt's own writers). Everything is generated in memory; no fixture files.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// ---------------------------------------------------------------------------
// Pixels

struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;

    friend bool operator==(const Rgba&, const Rgba&) = default;

    QString to_string() const {
        return QStringLiteral("(%1, %2, %3, %4)").arg(r).arg(g).arg(b).arg(a);
    }
};

Q_DECLARE_METATYPE(Rgba)

// Lets QCOMPARE print pixels.
inline char* toString(const Rgba& p) {
    return qstrdup(qPrintable(p.to_string()));
}

constexpr Rgba TRANSPARENT_WHITE{255, 255, 255, 0};

inline QImage to_rgba(const QImage& img) {
    return img.format() == QImage::Format_RGBA8888 ? img
                                                   : img.convertToFormat(QImage::Format_RGBA8888);
}

// `img` must be Format_RGBA8888.
inline Rgba pixel_at(const QImage& img, int x, int y) {
    const uchar* p = img.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline void set_pixel(QImage& img, int x, int y, Rgba c) {
    uchar* p = img.scanLine(y) + x * 4;
    p[0] = uchar(c.r);
    p[1] = uchar(c.g);
    p[2] = uchar(c.b);
    p[3] = uchar(c.a);
}

inline QImage filled_image(int w, int h, Rgba c) {
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            set_pixel(img, x, y, c);
    }
    return img;
}

// Deterministic noise with every alpha value and the colour values of
// transparent pixels varied too, so that any change to any channel shows.
inline QImage noise_image(int w, int h, quint32 seed, bool with_alpha) {
    QImage img(w, h, QImage::Format_RGBA8888);
    quint32 state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 24);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            set_pixel(img, x, y, {next(), next(), next(), with_alpha ? next() : 255});
    }
    return img;
}

// Both images as RGBA8888 must be the same size with the same pixels; the
// result describes the first difference, or is empty when there is none.
inline QString first_difference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    const QImage a = to_rgba(actual);
    const QImage e = to_rgba(expected);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (pixel_at(a, x, y) != pixel_at(e, x, y)) {
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(pixel_at(a, x, y).to_string(), pixel_at(e, x, y).to_string());
            }
        }
    }
    return {};
}

// Every canvas pixel outside `picture` must be transparent white.
inline QString margin_fault(const QImage& canvas, const QRect& picture) {
    const QImage c = to_rgba(canvas);
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            if (!picture.contains(x, y) && pixel_at(c, x, y) != TRANSPARENT_WHITE) {
                return QStringLiteral("margin pixel (%1, %2) is %3")
                    .arg(x)
                    .arg(y)
                    .arg(pixel_at(c, x, y).to_string());
            }
        }
    }
    return {};
}

// The picture on a canvas, compared with `expected` at `offset`, and every
// pixel around it transparent white.
inline QString canvas_fault(const QImage& canvas, const QImage& expected, QPoint offset) {
    const QRect picture(offset, expected.size());
    if (!canvas.rect().contains(picture))
        return QStringLiteral("the picture does not lie on the canvas");
    QString fault = first_difference(to_rgba(canvas).copy(picture), expected);
    if (!fault.isEmpty())
        return QStringLiteral("picture at (%1, %2): ").arg(offset.x()).arg(offset.y()) + fault;
    return margin_fault(canvas, picture);
}

// The smallest rectangle holding every pixel with alpha above 0.
inline QRect visible_bounds(const QImage& img) {
    const QImage c = to_rgba(img);
    QRect bounds;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            if (pixel_at(c, x, y).a > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Keying as the processor must do it, for building expectations.
inline QImage keyed(const QImage& img, int kr, int kg, int kb, int tolerance = 30) {
    QImage out = to_rgba(img).copy();
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const Rgba p = pixel_at(out, x, y);
            if (std::abs(p.r - kr) <= tolerance && std::abs(p.g - kg) <= tolerance &&
                std::abs(p.b - kb) <= tolerance)
                set_pixel(out, x, y, TRANSPARENT_WHITE);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Files

inline QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Decodes by content, whatever the file is called, as RGBA8888.
inline QImage load_image(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return to_rgba(reader.read());
}

// Encodes with Qt's own writer ("png", "jpg", "bmp").
inline QByteArray encode_with_qt(const QImage& img, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(img);
    return bytes;
}

// The names of the entries in `dir`, sorted, without "." and "..".
inline QStringList folder_entries(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// ---------------------------------------------------------------------------
// PNG chunks

inline quint32 crc32_of(const QByteArray& bytes) {
    static const std::array<quint32, 256> TABLE = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = TABLE[(c ^ uchar(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void append_u32(QByteArray& out, quint32 v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

inline quint32 read_u32(const QByteArray& bytes, qsizetype at) {
    return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
           quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3]));
}

const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

struct PngChunk {
    QByteArray type;
    QByteArray data;
};

// Splits a PNG file into its chunks, checking the signature, every length and
// every CRC, and that nothing follows IEND. Returns nothing and sets `error`
// when the file is malformed.
inline std::optional<QList<PngChunk>> parse_png_chunks(const QByteArray& file, QString* error) {
    const auto fail = [error](const QString& why) {
        *error = why;
        return std::optional<QList<PngChunk>>();
    };
    if (!file.startsWith(PNG_SIGNATURE))
        return fail(QStringLiteral("no PNG signature"));
    QList<PngChunk> chunks;
    qsizetype at = PNG_SIGNATURE.size();
    while (at < file.size()) {
        if (file.size() - at < 12)
            return fail(QStringLiteral("a chunk header is cut off at byte %1").arg(at));
        const quint32 length = read_u32(file, at);
        if (length > quint32(file.size() - at - 12))
            return fail(QStringLiteral("a chunk at byte %1 runs past the end").arg(at));
        const QByteArray type_and_data = file.mid(at + 4, 4 + length);
        const quint32 crc = read_u32(file, at + 8 + length);
        if (crc != crc32_of(type_and_data)) {
            return fail(QStringLiteral("the CRC of the %1 chunk is wrong")
                            .arg(QString::fromLatin1(type_and_data.left(4))));
        }
        chunks.append({type_and_data.left(4), type_and_data.mid(4)});
        at += 12 + length;
        if (chunks.last().type == "IEND" && at != file.size())
            return fail(QStringLiteral("bytes follow IEND"));
    }
    return chunks;
}

inline QByteArray png_chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk;
    append_u32(chunk, quint32(data.size()));
    chunk.append(type).append(data);
    append_u32(chunk, crc32_of(type + data));
    return chunk;
}

inline QByteArray png_ihdr(quint32 w, quint32 h, int depth, int colour_type) {
    QByteArray data;
    append_u32(data, w);
    append_u32(data, h);
    data.append(char(depth)).append(char(colour_type)).append('\0').append('\0').append('\0');
    return png_chunk("IHDR", data);
}

inline QByteArray zlib_of(const QByteArray& raw) {
    return qCompress(raw).mid(4); // qCompress puts the size in front
}

// An 8-bit RGB PNG of `sheet` with every row unfiltered and its image data
// changed by `damage` before compressing: damage that every chunk's checksum
// still covers, found only while the rows decode.
inline QByteArray rgb_png(const QImage& picture,
                          const std::function<void(QByteArray&)>& damage = {}) {
    const QImage sheet = to_rgba(picture);
    QByteArray raw;
    for (int y = 0; y < sheet.height(); ++y) {
        raw.append('\0');
        for (int x = 0; x < sheet.width(); ++x) {
            const Rgba p = pixel_at(sheet, x, y);
            raw.append(char(p.r)).append(char(p.g)).append(char(p.b));
        }
    }
    if (damage)
        damage(raw);
    return PNG_SIGNATURE + png_ihdr(quint32(sheet.width()), quint32(sheet.height()), 8, 2) +
           png_chunk("IDAT", zlib_of(raw)) + png_chunk("IEND", {});
}

// A PNG built chunk by chunk: `rows` holds the packed bytes of each row,
// unfiltered; `ancillary` chunks (PLTE, tRNS, gAMA...) go before IDAT.
inline QByteArray make_png(int w, int h, int depth, int colour_type, const QList<QByteArray>& rows,
                           const QList<QByteArray>& ancillary = {}) {
    QByteArray raw;
    for (const QByteArray& row : rows)
        raw.append('\0').append(row); // filter type 0 (None)
    // qCompress prefixes the zlib stream with the uncompressed length.
    const QByteArray zlib = qCompress(raw, 9).mid(4);
    QByteArray png = PNG_SIGNATURE + png_ihdr(quint32(w), quint32(h), depth, colour_type);
    for (const QByteArray& chunk : ancillary)
        png += chunk;
    return png + png_chunk("IDAT", zlib) + png_chunk("IEND", {});
}

// The same picture as make_png() with `bytes_per_pixel`, stored Adam7
// interlaced: seven reduced images, each row of each filtered with None.
inline QByteArray make_interlaced_png(int w, int h, int colour_type, int bytes_per_pixel,
                                      const QList<QByteArray>& rows) {
    struct Pass {
        int x0, y0, dx, dy;
    };
    constexpr Pass PASSES[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    for (const Pass& pass : PASSES) {
        if (pass.x0 >= w)
            continue; // a pass without columns has no rows either
        for (int y = pass.y0; y < h; y += pass.dy) {
            raw.append('\0');
            for (int x = pass.x0; x < w; x += pass.dx)
                raw.append(rows[y].mid(qsizetype(x) * bytes_per_pixel, bytes_per_pixel));
        }
    }
    QByteArray ihdr = png_ihdr(quint32(w), quint32(h), 8, colour_type);
    ihdr[8 + 12] = 1; // interlace method: Adam7
    ihdr = png_chunk("IHDR", ihdr.mid(8, 13));
    return PNG_SIGNATURE + ihdr + png_chunk("IDAT", qCompress(raw, 9).mid(4)) +
           png_chunk("IEND", {});
}

// ---------------------------------------------------------------------------
// JPEG

// An EXIF block (APP1) holding only the orientation tag, inserted after the
// JPEG's start marker.
inline QByteArray with_orientation(const QByteArray& jpeg, int orientation) {
    QByteArray tiff("II*\0\x08\0\0\0", 8);                  // little-endian, first IFD at 8
    tiff.append(QByteArray("\x01\0", 2));                   // one entry
    tiff.append(QByteArray("\x12\x01\x03\0\x01\0\0\0", 8)); // 0x0112, SHORT, count 1
    tiff.append(char(orientation)).append(QByteArray(3, '\0'));
    tiff.append(QByteArray(4, '\0')); // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    const int length = int(body.size()) + 2;
    app1.append(char(length >> 8)).append(char(length & 0xff)).append(body);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// ---------------------------------------------------------------------------
// BMP

// The same uncompressed BMP stored top-down: a negative height in the header
// and the rows in the opposite order.
inline QByteArray as_top_down_bmp(const QByteArray& bottom_up) {
    const auto le32 = [&bottom_up](int at) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | uchar(bottom_up[at + i]);
        return v;
    };
    const quint32 pixels_at = le32(10);
    const qint32 height = qint32(le32(22));
    const quint32 bits = uchar(bottom_up[28]) | uchar(bottom_up[29]) << 8;
    const qsizetype row_bytes = (qsizetype(bits) * le32(18) + 31) / 32 * 4;
    QByteArray top_down = bottom_up.left(pixels_at);
    for (int y = height - 1; y >= 0; --y)
        top_down.append(bottom_up.mid(pixels_at + y * row_bytes, row_bytes));
    const quint32 negative = quint32(-height);
    for (int i = 0; i < 4; ++i)
        top_down[22 + i] = char(negative >> (8 * i));
    return top_down;
}

inline void append_le(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

// A 32-bit bottom-up BMP with a BITMAPV4HEADER and an alpha mask, the kind
// that carries transparency; `img` is RGBA8888.
inline QByteArray make_bmp32_with_alpha(const QImage& img) {
    constexpr int HEADER = 14 + 108;
    const quint32 data_size = quint32(img.width()) * img.height() * 4;
    QByteArray bmp("BM");
    append_le(bmp, HEADER + data_size, 4);
    append_le(bmp, 0, 4);
    append_le(bmp, HEADER, 4);
    append_le(bmp, 108, 4); // BITMAPV4HEADER
    append_le(bmp, quint32(img.width()), 4);
    append_le(bmp, quint32(img.height()), 4);
    append_le(bmp, 1, 2);  // planes
    append_le(bmp, 32, 2); // bits per pixel
    append_le(bmp, 3, 4);  // BI_BITFIELDS
    append_le(bmp, data_size, 4);
    append_le(bmp, 2835, 4);
    append_le(bmp, 2835, 4);
    append_le(bmp, 0, 4);
    append_le(bmp, 0, 4);
    append_le(bmp, 0x00FF0000, 4); // red mask
    append_le(bmp, 0x0000FF00, 4); // green mask
    append_le(bmp, 0x000000FF, 4); // blue mask
    append_le(bmp, 0xFF000000, 4); // alpha mask
    append_le(bmp, 0x73524742, 4); // 'sRGB'
    bmp.append(QByteArray(36 + 12, '\0'));
    for (int y = img.height() - 1; y >= 0; --y) {
        for (int x = 0; x < img.width(); ++x) {
            const Rgba p = pixel_at(img, x, y);
            bmp.append(char(p.b)).append(char(p.g)).append(char(p.r)).append(char(p.a));
        }
    }
    return bmp;
}

// An 8-bit run-length encoded BMP (BI_RLE8); `index_rows` holds the palette
// index of every pixel, top row first.
inline QByteArray make_bmp_rle8(int w, int h, const QList<QRgb>& palette,
                                const QList<QByteArray>& index_rows) {
    QByteArray data;
    for (int y = h - 1; y >= 0; --y) {
        const QByteArray& row = index_rows[y];
        for (int x = 0; x < w;) {
            int run = 1;
            while (x + run < w && run < 255 && row[x + run] == row[x])
                ++run;
            data.append(char(run)).append(row[x]);
            x += run;
        }
        data.append('\0').append('\0'); // end of line
    }
    data.append('\0').append('\1'); // end of bitmap
    const quint32 pixels_at = 14 + 40 + 4 * quint32(palette.size());
    QByteArray bmp("BM");
    append_le(bmp, pixels_at + quint32(data.size()), 4);
    append_le(bmp, 0, 4);
    append_le(bmp, pixels_at, 4);
    append_le(bmp, 40, 4);
    append_le(bmp, quint32(w), 4);
    append_le(bmp, quint32(h), 4);
    append_le(bmp, 1, 2);
    append_le(bmp, 8, 2);
    append_le(bmp, 1, 4); // BI_RLE8
    append_le(bmp, quint32(data.size()), 4);
    append_le(bmp, 2835, 4);
    append_le(bmp, 2835, 4);
    append_le(bmp, quint32(palette.size()), 4);
    append_le(bmp, 0, 4);
    for (const QRgb c : palette)
        bmp.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    return bmp + data;
}

// `image` as a 24-bit BMP with the old 12-byte header (16-bit sides), rows
// bottom up.
inline QByteArray make_core_header_bmp(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int row_bytes = (rgb.width() * 3 + 3) / 4 * 4;
    QByteArray rows;
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            rows.append(char(p[2])).append(char(p[1])).append(char(p[0]));
        rows.append(QByteArray(row_bytes - rgb.width() * 3, '\0'));
    }
    constexpr int START = 14 + 12;
    QByteArray bmp("BM");
    append_le(bmp, quint32(START + rows.size()), 4);
    append_le(bmp, 0, 4);
    append_le(bmp, START, 4);
    append_le(bmp, 12, 4);
    append_le(bmp, quint32(rgb.width()), 2);
    append_le(bmp, quint32(rgb.height()), 2);
    append_le(bmp, 1, 2);
    append_le(bmp, 24, 2);
    return bmp + rows;
}

// A 24-bit BMP header that declares w x h but carries only a few bytes.
inline QByteArray make_bmp_header_only(quint32 w, quint32 h) {
    QByteArray bmp("BM");
    append_le(bmp, 54 + 16, 4);
    append_le(bmp, 0, 4);
    append_le(bmp, 54, 4);
    append_le(bmp, 40, 4);
    append_le(bmp, w, 4);
    append_le(bmp, h, 4);
    append_le(bmp, 1, 2);
    append_le(bmp, 24, 2);
    append_le(bmp, 0, 4);
    append_le(bmp, 0, 4);
    append_le(bmp, 2835, 4);
    append_le(bmp, 2835, 4);
    append_le(bmp, 0, 4);
    append_le(bmp, 0, 4);
    return bmp + QByteArray(16, '\x40');
}

// A GIF of an Indexed8 image (at most 256 colours), its LZW data written
// without compression: 9-bit literal codes, with a clear code before the
// table would widen the codes. `screen` is the logical screen the header
// declares (the image's size when invalid), and the frame lies at `at`.
inline QByteArray make_gif(const QImage& indexed, QSize screen = {}, QPoint at = {}) {
    if (!screen.isValid())
        screen = indexed.size();
    QByteArray gif("GIF89a");
    append_le(gif, quint32(screen.width()), 2);
    append_le(gif, quint32(screen.height()), 2);
    gif.append(char(0xf7)).append('\0').append('\0'); // global table of 256 colours
    QList<QRgb> palette = indexed.colorTable();
    palette.resize(256);
    for (const QRgb c : palette)
        gif.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    gif.append(',');
    append_le(gif, quint32(at.x()), 2);
    append_le(gif, quint32(at.y()), 2);
    append_le(gif, quint32(indexed.width()), 2);
    append_le(gif, quint32(indexed.height()), 2);
    gif.append('\0').append('\x08'); // no local table; LZW minimum code size 8

    constexpr quint32 CLEAR = 256, END = 257;
    QByteArray data;
    quint32 bits = 0;
    int held = 0;
    const auto put = [&](quint32 code) {
        bits |= code << held;
        for (held += 9; held >= 8; held -= 8, bits >>= 8)
            data.append(char(bits & 0xff));
    };
    int since_clear = 0;
    put(CLEAR);
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            if (++since_clear == 254) { // the decoder's table would reach 512
                put(CLEAR);
                since_clear = 1;
            }
            put(indexed.constScanLine(y)[x]);
        }
    }
    put(END);
    if (held > 0)
        data.append(char(bits & 0xff));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif.append(char(block.size())).append(block);
    }
    return gif.append('\0').append(';');
}
