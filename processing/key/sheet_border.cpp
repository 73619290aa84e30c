#include "processing/key/sheet_border.h"

#include "processing/codec/rgba_conversion.h"
#include "processing/key/background_colour.h"

#include <QHash>
#include <QList>
#include <QRect>

#include <algorithm>

namespace {

// The outermost rows and columns as rectangles that share no pixel.
QList<QRect> border_strips(int width, int height) {
    if (width < 1 || height < 1)
        return {};
    QList<QRect> strips{QRect(0, 0, width, 1)};
    if (height > 1)
        strips.append(QRect(0, height - 1, width, 1));
    if (height > 2) {
        strips.append(QRect(0, 1, 1, height - 2));
        if (width > 1)
            strips.append(QRect(width - 1, 1, 1, height - 2));
    }
    return strips;
}

// Bands this many pixels wide along the sheet's edges and on either side of
// each line between cells.
constexpr int BAND = 3;
// The share of the sheet's outermost pixels that one colour must hold to be
// taken as the background from them alone.
constexpr double MIN_EDGE_SHARE = 0.4;
// Enough pixels to find the background's cluster; larger sheets are sampled.
constexpr qint64 MAX_SAMPLES = 300000;
// Pixels converted at a time while sampling.
constexpr qint64 CHUNK_PIXELS = 65536;

// The bands as rectangles inside a sheet of `width` x `height`.
QList<QRect> background_bands(int width, int height, int rows, int cols) {
    const QRect sheet(0, 0, width, height);
    QList<QRect> bands;
    const auto add = [&](const QRect& r) {
        const QRect clipped = r.intersected(sheet);
        if (!clipped.isEmpty())
            bands.append(clipped);
    };
    add(QRect(0, 0, width, BAND));
    add(QRect(0, height - BAND, width, BAND));
    add(QRect(0, BAND, BAND, height - 2 * BAND));
    add(QRect(width - BAND, BAND, BAND, height - 2 * BAND));
    const int cell_w = cols > 0 ? width / cols : width;
    const int cell_h = rows > 0 ? height / rows : height;
    for (int c = 1; c < cols && cell_w > 0; ++c)
        add(QRect(c * cell_w - BAND, BAND, 2 * BAND, height - 2 * BAND));
    for (int r = 1; r < rows && cell_h > 0; ++r)
        add(QRect(BAND, r * cell_h - BAND, width - 2 * BAND, 2 * BAND));
    return bands;
}

// Adds the pixels of `bands` to `sampler`, every so many when they are many.
void sample_bands(const RegionReader& read, const QList<QRect>& bands, BackgroundSampler& sampler) {
    qint64 total = 0;
    for (const QRect& band : bands)
        total += qint64(band.width()) * band.height();
    const int step = int(std::max<qint64>(1, (total + MAX_SAMPLES - 1) / MAX_SAMPLES));
    int next = 0;
    for (const QRect& band : bands) {
        // A few rows at a time, so that a sheet in any format is read as the
        // keying reads it without converting much of it at once.
        const int chunk = int(std::clamp<qint64>(CHUNK_PIXELS / band.width(), 1, band.height()));
        for (int y = band.top(); y <= band.bottom(); y += chunk) {
            const int rows = std::min(chunk, band.bottom() + 1 - y);
            const QImage part = read(QRect(band.left(), y, band.width(), rows));
            for (int r = 0; r < part.height(); ++r)
                next = sampler.add_rgba(part.constScanLine(r), part.width(), step, next);
        }
    }
}

} // namespace

std::optional<RgbTriple> estimate_key_colour(const QImage& image, Grid grid) {
    return estimate_key_colour(image.size(), grid,
                               [&image](const QRect& rect) { return cut_rgba8888(image, rect); });
}

std::optional<RgbTriple> estimate_key_colour(QSize size, Grid grid, const RegionReader& read) {
    // The sheet's outermost rows and columns first: that is where a generator
    // leaves the background most surely. Only when no one colour holds a good
    // part of them (drawings crowd the edge) do the gutters between the cells
    // count as well.
    BackgroundSampler edge;
    sample_bands(read, border_strips(size.width(), size.height()), edge);
    double share = 0.0;
    const std::optional<RgbTriple> from_edge = edge.dominant(&share);
    if (!from_edge || share >= MIN_EDGE_SHARE)
        return from_edge;
    BackgroundSampler all;
    sample_bands(read, background_bands(size.width(), size.height(), grid.rows, grid.cols), all);
    return all.dominant();
}

QList<QRect> key_colour_regions(QSize size, Grid grid) {
    return border_strips(size.width(), size.height()) +
           background_bands(size.width(), size.height(), grid.rows, grid.cols);
}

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
