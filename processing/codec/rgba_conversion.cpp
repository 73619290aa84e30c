#include "processing/codec/rgba_conversion.h"

#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// QImage converts images of more than this many pixels on several threads.
constexpr qsizetype THREADED_CONVERSION_PIXELS = 65536;

// Rows a gated cut asks for at once: a picture still arriving gives back what
// was read this often, and waiting costs nothing next to converting them.
constexpr int GATED_ROWS = 32;

// Asks `gate`, if any, for rows up to `end` of `height` once `end` passes
// what it granted, a run of GATED_ROWS at least.
void pass_gate(const RowGate& gate, int done, int end, int height, int& granted) {
    if (!gate || end <= granted)
        return;
    granted = std::min(height, std::max(end, done + GATED_ROWS));
    gate(done, granted);
}

// 0xAARRGGBB words (RGB32, ARGB32) to R, G, B, A bytes.
void argb32_row(const uchar* src, int width, uchar* dst) {
    const auto* in = reinterpret_cast<const quint32*>(src);
    for (int x = 0; x < width; ++x) {
        const quint32 p = in[x];
        const quint32 rgba = ((p >> 16) & 0xffu) | (p & 0xff00ff00u) | ((p & 0xffu) << 16);
        std::memcpy(dst + 4 * x, &rgba, 4);
    }
}

void rgb888_row(const uchar* src, int width, uchar* dst) {
    // Four bytes are read per pixel (the fourth belongs to the next pixel and
    // is overwritten by the alpha), so the last pixel is done byte by byte.
    int x = 0;
    for (; x + 1 < width; ++x, src += 3, dst += 4) {
        quint32 p;
        std::memcpy(&p, src, 4);
        p |= 0xff000000u;
        std::memcpy(dst, &p, 4);
    }
    for (; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
}

void rgba8888_row(const uchar* src, int width, uchar* dst) {
    std::memcpy(dst, src, size_t(width) * 4);
}

using RowConverter = void (*)(const uchar*, int, uchar*);

// The row converter for the formats converted here; null for the others.
RowConverter fast_converter(QImage::Format format) {
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return nullptr;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return argb32_row;
    case QImage::Format_RGB888:
        return rgb888_row;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888: // its fourth byte is always 255
        return rgba8888_row;
    default:
        return nullptr;
    }
}

// Any other format, converted by Qt in strips small enough to stay on this thread.
QImage convert_in_strips(const QImage& img) {
    QImage out(img.size(), QImage::Format_RGBA8888);
    if (out.isNull())
        return out;
    const int width = std::max(img.width(), 1);
    const int strip =
        int(std::clamp<qsizetype>(THREADED_CONVERSION_PIXELS / width, 1, img.height()));
    for (int y = 0; y < img.height(); y += strip) {
        const int rows = std::min(strip, img.height() - y);
        QImage part(img.constScanLine(y), img.width(), rows, img.bytesPerLine(), img.format());
        part.setColorTable(img.colorTable());
        const QImage converted = part.convertToFormat(QImage::Format_RGBA8888);
        for (int r = 0; r < rows; ++r)
            std::memcpy(out.scanLine(y + r), converted.constScanLine(r), size_t(img.width()) * 4);
    }
    return out;
}

} // namespace

QImage to_rgba8888(QImage img) {
    if (img.format() == QImage::Format_RGBA8888 || img.isNull())
        return img;
    const RowConverter convert = fast_converter(img.format());
    if (!convert)
        return convert_in_strips(img);
    // Same depth converts in place when nobody else shares the pixels.
    if (img.depth() == 32 && img.isDetached()) {
        for (int y = 0; y < img.height(); ++y)
            convert(img.constScanLine(y), img.width(), img.scanLine(y));
        img.reinterpretAsFormat(QImage::Format_RGBA8888);
        return img;
    }
    return cut_rgba8888(img, img.rect());
}

QImage cut_rgba8888(const QImage& img, const QRect& rect) {
    QImage out;
    cut_rgba8888_into(img, rect, out);
    return out;
}

void cut_rgba8888_into(const QImage& img, const QRect& rect, QImage& out, const RowGate& gate) {
    const RowConverter convert = fast_converter(img.format());
    int granted = 0;
    if (!convert) {
        pass_gate(gate, 0, rect.height(), rect.height(), granted);
        out = convert_in_strips(img.copy(rect));
        return;
    }
    if (out.size() != rect.size() || out.format() != QImage::Format_RGBA8888 || !out.isDetached())
        out = QImage(rect.size(), QImage::Format_RGBA8888);
    if (out.isNull())
        return;
    const int offset = rect.x() * img.depth() / 8;
    for (int y = 0; y < rect.height(); ++y) {
        pass_gate(gate, y, y + 1, rect.height(), granted);
        convert(img.constScanLine(rect.y() + y) + offset, rect.width(), out.scanLine(y));
    }
}

void shrink_rgba8888_into(const QImage& img, const QRect& rect, int factor, QImage& out,
                          const RowGate& gate) {
    factor = std::max(factor, 1);
    const QSize size((rect.width() + factor - 1) / factor, (rect.height() + factor - 1) / factor);
    if (out.size() != size || out.format() != QImage::Format_RGBA8888 || !out.isDetached())
        out = QImage(size, QImage::Format_RGBA8888);
    if (out.isNull())
        return;
    const RowConverter convert = fast_converter(img.format());
    const int offset = rect.x() * img.depth() / 8;
    std::vector<uchar> row(size_t(rect.width()) * 4);
    // Premultiplied red, green and blue, and alpha, summed per output pixel.
    std::vector<quint32> sums(size_t(size.width()) * 4);
    int granted = 0;
    for (int oy = 0; oy < size.height(); ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int top = rect.y() + oy * factor;
        const int rows = std::min(factor, rect.y() + rect.height() - top);
        pass_gate(gate, oy * factor, oy * factor + rows, rect.height(), granted);
        // Formats without a row converter of our own go through Qt a block
        // row at a time.
        QImage strip;
        if (!convert) {
            strip = img.copy(QRect(rect.x(), top, rect.width(), rows))
                        .convertToFormat(QImage::Format_RGBA8888);
            if (strip.isNull()) {
                out = QImage();
                return;
            }
        }
        for (int r = 0; r < rows; ++r) {
            const uchar* p = row.data();
            if (convert)
                convert(img.constScanLine(top + r) + offset, rect.width(), row.data());
            else
                p = strip.constScanLine(r);
            quint32* sum = sums.data();
            for (int x0 = 0; x0 < rect.width(); x0 += factor, sum += 4) {
                const int x1 = std::min(x0 + factor, rect.width());
                quint32 r0 = 0, g0 = 0, b0 = 0, a0 = 0;
                for (int x = x0; x < x1; ++x, p += 4) {
                    const quint32 a = p[3];
                    r0 += p[0] * a;
                    g0 += p[1] * a;
                    b0 += p[2] * a;
                    a0 += a;
                }
                sum[0] += r0;
                sum[1] += g0;
                sum[2] += b0;
                sum[3] += a0;
            }
        }
        uchar* q = out.scanLine(oy);
        for (int ox = 0; ox < size.width(); ++ox, q += 4) {
            const quint32* sum = sums.data() + size_t(ox) * 4;
            const int cols = std::min(factor, rect.width() - ox * factor);
            const quint32 count = quint32(cols * rows);
            if (sum[3] == 0) {
                q[0] = q[1] = q[2] = 255;
                q[3] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                q[c] = uchar((sum[c] + sum[3] / 2) / sum[3]);
            q[3] = uchar((sum[3] + count / 2) / count);
        }
    }
}
