#include "processing/encode/limited_encoding.h"

#include "processing/base/processor_text.h"
#include "processing/base/stamp_error.h"
#include "processing/codec/png_writer.h"
#include "processing/encode/palette_png.h"
#include "processing/encode/webp_codec.h"

#include <array>
#include <functional>
#include <optional>

namespace {

constexpr int TOP_QUALITY = 100;
// A WebP limit under this share of the picture's own bytes (4 a pixel) is
// tight: WhatsApp's 100 KB for 512 x 512. A quarter of the art sheets'
// stickers miss it at the fast lossless effort and would take two efforts,
// the last ones to be made on every core's critical path. Making the small
// file straight away takes a WhatsApp run on the art sheets a tenth less
// time, for files a third smaller; on the flat sample sheet, whose fast
// files all fit, a sixth more, for files 45% smaller.
constexpr qint64 TIGHT_LIMIT_SHARE = 8;
// A small lossless file more than an eighth over its limit misses it at the
// smallest effort too, whose files are smaller by 4% for most of the art
// sheets' 512 x 512 stickers and by 11.5% at most.
constexpr qint64 SMALLEST_REACH_EIGHTHS = 9;
// Palettes tried in turn for a PNG over its limit, largest first.
constexpr std::array<int, 8> PALETTE_COLOURS{256, 128, 64, 32, 16, 8, 4, 2};

// The highest of 0..top for which `encode` gives bytes that fit, with those
// bytes; none when even 0 does not fit. Assumes that a lower setting never
// gives a larger file than a higher one that fits, as WebP's qualities
// nearly always do; every file returned is checked against the limit all the
// same. `top` is tried first: a file just over its limit losslessly mostly
// fits at it.
std::optional<std::pair<int, QByteArray>>
highest_fitting(int top, qint64 max_bytes, const std::function<QByteArray(int)>& encode) {
    QByteArray highest = encode(top);
    if (highest.size() <= max_bytes)
        return std::pair<int, QByteArray>{top, std::move(highest)};
    QByteArray lowest = encode(0);
    if (lowest.size() > max_bytes)
        return std::nullopt;
    std::pair<int, QByteArray> best{0, std::move(lowest)};
    int lo = 1, hi = top - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        QByteArray bytes = encode(mid);
        if (bytes.size() <= max_bytes) {
            best = {mid, std::move(bytes)};
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

[[noreturn]] void throw_over_limit(const QString& name, qint64 smallest, qint64 max_bytes) {
    //: %1 is the file's path, %2 its smallest size in bytes, %3 the store's limit
    throw StampError(ProcessorText::tr("\"%1\" cannot be made small enough for the store: "
                                       "at its lowest quality it takes %2 bytes, more than "
                                       "the %3 bytes allowed")
                         .arg(name)
                         .arg(smallest)
                         .arg(max_bytes));
}

LimitedImage webp_within(const QImage& rgba, qint64 max_bytes, const QString& name) {
    // The fast lossless file fits most limits. The small one is made only
    // for a file that does not, or straight away where the limit is tight;
    // the smallest one, which takes twice the small one's time, only for a
    // small file at most an eighth over the limit.
    const bool tight = max_bytes * TIGHT_LIMIT_SHARE < qint64(rgba.width()) * rgba.height() * 4;
    qint64 missed = 0;
    for (const LosslessEffort effort :
         {LosslessEffort::Fast, LosslessEffort::Small, LosslessEffort::Smallest}) {
        if ((tight && effort == LosslessEffort::Fast) ||
            (effort == LosslessEffort::Smallest && missed * 8 > max_bytes * SMALLEST_REACH_EIGHTHS))
            continue;
        QByteArray lossless = encode_webp(rgba, {true, TOP_QUALITY, TOP_QUALITY, effort});
        if (lossless.size() <= max_bytes)
            return {std::move(lossless), QStringLiteral("lossless"), false};
        missed = lossless.size();
    }
    const auto exact_alpha = [&](int quality) {
        return encode_webp(rgba, {false, quality, TOP_QUALITY});
    };
    if (auto best = highest_fitting(TOP_QUALITY, max_bytes, exact_alpha))
        return {std::move(best->second), QStringLiteral("lossy, quality %1").arg(best->first),
                true};
    const auto lower_alpha = [&](int alpha) { return encode_webp(rgba, {false, 0, alpha}); };
    if (auto best = highest_fitting(TOP_QUALITY - 1, max_bytes, lower_alpha))
        return {std::move(best->second),
                QStringLiteral("lossy, quality 0, alpha quality %1").arg(best->first), true};
    throw_over_limit(name, encode_webp(rgba, {false, 0, 0}).size(), max_bytes);
}

LimitedImage png_within(const QImage& rgba, qint64 max_bytes, const QString& name) {
    QByteArray full = encode_rgba_png(rgba);
    if (full.size() <= max_bytes)
        return {std::move(full), QStringLiteral("lossless"), false};
    qint64 smallest = full.size();
    for (const int colours : PALETTE_COLOURS) {
        int quality = 0;
        QByteArray bytes = encode_palette_png_of(rgba, colours, &quality);
        smallest = std::min<qint64>(smallest, bytes.size());
        if (bytes.size() <= max_bytes)
            return {std::move(bytes),
                    QStringLiteral("palette of at most %1 colours (quality %2)")
                        .arg(colours)
                        .arg(quality),
                    true};
    }
    throw_over_limit(name, smallest, max_bytes);
}

} // namespace

LimitedImage encode_within(const QImage& rgba, ImageFormat format, qint64 max_bytes,
                           const QString& name) {
    return format == ImageFormat::WebP ? webp_within(rgba, max_bytes, name)
                                       : png_within(rgba, max_bytes, name);
}
