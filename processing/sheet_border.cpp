/*
 * Reads a sheet's outer one-pixel frame to find its most frequent visible colour or to count how
 * much of it is transparent. Both functions take the frame from border_strips as disjoint
 * rectangles, so corner pixels are not counted twice. The colour search converts each strip first
 * and accepts any format, while the coverage count reads the image's own rows and needs RGBA8888.
 */
#include "sheet_border.h"

#include "rgba_conversion.h"

#include <QHash>
#include <QList>
#include <QRect>

namespace {

// The outermost rows and columns as rectangles that share no pixel.
QList<QRect> border_strips(int width, int height) {
    if (width < 1 || height < 1)
        return {};
    QList<QRect> strips{QRect(0, 0, width, 1)};
    if (height > 1)
        strips.append(QRect(0, height - 1, width, 1));
    // The side strips leave out the rows already taken, and a one-pixel-wide image gets a single
    // side: 4 x 3 gives 4 + 4 + 1 + 1 = 10 pixels.
    if (height > 2) {
        strips.append(QRect(0, 1, 1, height - 2));
        if (width > 1)
            strips.append(QRect(width - 1, 1, 1, height - 2));
    }
    return strips;
}

} // namespace

std::optional<RgbTriple> most_common_border_colour(const QImage& image) {
    // The strips are converted one at a time, so that a sheet in any format is
    // read as the keying reads it, without converting the whole sheet.
    QHash<quint32, qint64> counts;
    for (const QRect& strip : border_strips(image.width(), image.height())) {
        const QImage pixels = cut_rgba8888(image, strip);
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar* p = pixels.constScanLine(y);
            for (int x = 0; x < pixels.width(); ++x, p += 4) {
                if (p[3] != 0)
                    ++counts[quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2]];
            }
        }
    }
    if (counts.isEmpty())
        return std::nullopt;
    quint32 best = 0;
    qint64 best_count = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // QHash has no fixed iteration order, so the tie rule is what makes the result repeatable.
        if (it.value() > best_count || (it.value() == best_count && it.key() < best)) {
            best = it.key();
            best_count = it.value();
        }
    }
    return RgbTriple{int(best >> 16), int((best >> 8) & 0xff), int(best & 0xff)};
}

BorderCoverage border_coverage(const QImage& rgba) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    BorderCoverage coverage;
    for (const QRect& strip : border_strips(rgba.width(), rgba.height())) {
        for (int y = strip.top(); y <= strip.bottom(); ++y) {
            const uchar* row = rgba.constScanLine(y);
            for (int x = strip.left(); x <= strip.right(); ++x) {
                if (row[size_t(x) * 4 + 3] == 0)
                    ++coverage.transparent;
            }
        }
        coverage.total += qint64(strip.width()) * strip.height();
    }
    return coverage;
}
