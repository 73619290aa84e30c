#include "processing/store/image_rules.h"

#include "processing/base/processor_text.h"
#include "processing/encode/webp_codec.h"
#include "processing/store/background_rules.h"
#include "processing/store/hole_rule.h"
#include "processing/store/store_rules.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// A picture this large has failed its size rule already; its pixels are not
// decoded, which keeps a small file that claims a huge picture harmless.
constexpr qint64 MAX_DECODED_PIXELS = qint64(4096) * 4096;
// The rules on what keying left (background_rules.h, hole_rule.h) look at pictures up to
// this size, several times a sticker's; a larger one has failed its size rule,
// and its pixels would only take time.
constexpr qint64 MAX_KEYING_CHECK_PIXELS = qint64(1024) * 1024;

// The PNG colour types without colour (grey, grey with alpha) and with a palette.
constexpr int PNG_GREY = 0;
constexpr int PNG_GREY_ALPHA = 4;
constexpr int PNG_PALETTE = 3;

struct PngHeader {
    QSize size;
    int colour_type = -1;
};

quint32 big_endian(const QByteArray& bytes, qsizetype at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | uchar(bytes[at + i]);
    return v;
}

// The IHDR chunk, which the PNG format puts first, right after the signature.
std::optional<PngHeader> png_header(const QByteArray& bytes) {
    constexpr qsizetype IHDR_END = 8 + 8 + 13;
    if (bytes.size() < IHDR_END || bytes.mid(12, 4) != "IHDR")
        return std::nullopt;
    const quint32 w = big_endian(bytes, 16);
    const quint32 h = big_endian(bytes, 20);
    if (w == 0 || h == 0 || w > quint32(INT_MAX) || h > quint32(INT_MAX))
        return std::nullopt;
    return PngHeader{QSize(int(w), int(h)), uchar(bytes[25])};
}

QString size_text(QSize size) {
    //: %1 x %2 is a picture's width and height
    return ProcessorText::tr("%1 x %2 pixels").arg(size.width()).arg(size.height());
}

std::optional<Finding> size_finding(QSize size, const ImageRule& rule) {
    const QSize& want = rule.size;
    switch (rule.size_rule) {
    case SizeRule::AtMostEven:
        if (size.width() > want.width() || size.height() > want.height()) {
            //: %1 is the sticker's size ("370 x 320 pixels"), %2 x %3 the largest the store takes
            return Finding{Severity::Failure, ProcessorText::tr("%1, larger than %2 x %3")
                                                  .arg(size_text(size))
                                                  .arg(want.width())
                                                  .arg(want.height())};
        }
        if (size.width() % 2 != 0 || size.height() % 2 != 0) {
            return Finding{
                Severity::Failure,
                //: %1 is the sticker's size ("371 x 320 pixels")
                ProcessorText::tr("%1, width and height must be even").arg(size_text(size))};
        }
        return std::nullopt;
    case SizeRule::OneSideExact:
        if (std::max(size.width(), size.height()) != want.width() ||
            std::min(size.width(), size.height()) > want.width()) {
            return Finding{Severity::Failure,
                           //: %1 is the sticker's size ("500 x 300 pixels"), %2 the side wanted
                           ProcessorText::tr("%1, one side must be %2 and the other at most %2")
                               .arg(size_text(size))
                               .arg(want.width())};
        }
        return std::nullopt;
    case SizeRule::Exact:
        break;
    }
    if (size != want) {
        //: %1 is the picture's size ("100 x 100 pixels"), %2 x %3 the size it must have
        return Finding{Severity::Failure, ProcessorText::tr("%1, must be %2 x %3")
                                              .arg(size_text(size))
                                              .arg(want.width())
                                              .arg(want.height())};
    }
    return std::nullopt;
}

std::optional<Finding> colour_finding(int colour_type) {
    if (colour_type == PNG_GREY || colour_type == PNG_GREY_ALPHA)
        return Finding{Severity::Failure, ProcessorText::tr("greyscale, must be RGB colour")};
    if (colour_type == PNG_PALETTE) {
        return Finding{Severity::Warning,
                       ProcessorText::tr("palette colour, RGBA is the safe choice")};
    }
    return std::nullopt;
}

std::optional<Finding> corner_finding(const QImage& rgba) {
    const int right = rgba.width() - 1;
    const int bottom = rgba.height() - 1;
    QStringList opaque;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        const QString text = QStringLiteral("(%1, %2)").arg(corner.x()).arg(corner.y());
        if (rgba.constScanLine(corner.y())[corner.x() * 4 + 3] != 0 && !opaque.contains(text))
            opaque.append(text);
    }
    if (opaque.isEmpty())
        return std::nullopt;
    const QString corners = opaque.join(QStringLiteral(", "));
    if (opaque.size() > 1) {
        //: %1 lists the corners' pixel positions, "(0, 0), (369, 0)"
        return Finding{
            Severity::Failure,
            ProcessorText::tr("not transparent at the corners %1 (the background must be)")
                .arg(corners)};
    }
    //: %1 is the corner's pixel position, "(0, 0)"
    return Finding{Severity::Failure,
                   ProcessorText::tr("not transparent at the corner %1 (the background must be)")
                       .arg(corners)};
}

// The smallest rectangle holding every pixel with alpha above 0.
QRect visible_bounds(const QImage& rgba) {
    int left = rgba.width(), right = -1, top = rgba.height(), bottom = -1;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (row[x * 4 + 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

std::optional<Finding> margin_finding(const QImage& rgba, int advised) {
    const QRect drawing = visible_bounds(rgba);
    if (drawing.isNull())
        return Finding{Severity::Warning,
                       ProcessorText::tr("nothing visible, every pixel is transparent")};
    const int margin = std::min({drawing.left(), drawing.top(), rgba.width() - 1 - drawing.right(),
                                 rgba.height() - 1 - drawing.bottom()});
    if (margin >= advised)
        return std::nullopt;
    const QString where = margin == 0
                              ? ProcessorText::tr("the drawing touches the edge")
                              //: %1 is the distance in pixels
                              : ProcessorText::tr("the drawing is %1 px from the edge").arg(margin);
    return Finding{
        Severity::Warning,
        //: %1 says where the drawing is ("the drawing touches the edge"), %2 the advised margin
        ProcessorText::tr("%1 (a margin of about %2 px is advised)").arg(where).arg(advised)};
}

// What fails when a file is not in one of the formats `rule` takes.
QString format_text(const ImageRule& rule) {
    if (rule.formats.size() > 1)
        return ProcessorText::tr("neither a PNG nor a WebP file");
    return rule.formats.front() == ImageFormat::WebP ? ProcessorText::tr("not a WebP file")
                                                     : ProcessorText::tr("not a PNG file");
}

std::optional<Finding> bytes_finding(qint64 file_size, qint64 max_bytes) {
    if (file_size <= max_bytes)
        return std::nullopt;
    if (max_bytes == MAX_IMAGE_FILE_BYTES)
        //: %1 is the file's size in bytes, %2 the most the store takes
        return Finding{
            Severity::Failure,
            ProcessorText::tr("%1 bytes, more than %2 (1 MB)").arg(file_size).arg(max_bytes)};
    //: %1 is the file's size in bytes, %2 the most the store takes
    return Finding{Severity::Failure, ProcessorText::tr("%1 bytes, more than the %2 bytes the "
                                                        "store takes for a file")
                                          .arg(file_size)
                                          .arg(max_bytes)};
}

// The picture of a PNG or WebP file and its declared size, with the
// findings about its header; a null picture when there is nothing further
// to check.
QImage decoded_picture(const QByteArray& bytes, const ImageRule& rule, QList<Finding>& findings) {
    const auto add = [&findings](const std::optional<Finding>& finding) {
        if (finding)
            findings.append(*finding);
    };
    const bool png = bytes.startsWith(PNG_SIGNATURE);
    const bool webp = looks_like_webp(bytes);
    if ((!png && !webp) || !rule.formats.contains(png ? ImageFormat::Png : ImageFormat::WebP)) {
        add(Finding{Severity::Failure, format_text(rule)});
        return {};
    }
    if (webp) {
        const std::optional<QSize> size = webp_size(bytes);
        if (!size) {
            add(Finding{Severity::Failure, ProcessorText::tr("a damaged WebP file")});
            return {};
        }
        add(size_finding(*size, rule));
        if (qint64(size->width()) * size->height() > MAX_DECODED_PIXELS)
            return {};
        const QImage image = decode_webp(bytes);
        if (image.isNull())
            add(Finding{Severity::Failure, ProcessorText::tr("a damaged WebP file")});
        return image;
    }
    const std::optional<PngHeader> header = png_header(bytes);
    if (!header) {
        add(Finding{Severity::Failure, ProcessorText::tr("a damaged PNG file (no valid header)")});
        return {};
    }
    add(size_finding(header->size, rule));
    if (rule.rgb_colour)
        add(colour_finding(header->colour_type));
    if (qint64(header->size.width()) * header->size.height() > MAX_DECODED_PIXELS)
        return {};
    const QImage image = QImage::fromData(bytes, "PNG");
    if (image.isNull()) {
        add(Finding{Severity::Failure,
                    ProcessorText::tr("a damaged PNG file (it cannot be decoded)")});
        return {};
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

ImageRule sticker_rule(const StoreProfile& store) {
    return {store.formats,
            store.canvas,
            store.size_rule,
            store.max_sticker_bytes,
            store.rgb_colour,
            store.clear_corners,
            store.clear_corners ? store.margin : 0};
}

ImageRule extra_rule(const StoreProfile& store, const ExtraImage& extra) {
    return {{extra.format},      extra.size, SizeRule::Exact, extra.max_bytes, store.rgb_colour,
            store.clear_corners, 0};
}

QList<Finding> check_image_file(const QByteArray& bytes, qint64 file_size, ImageRole role) {
    const StoreProfile& line = line_store();
    return check_image_file(bytes, file_size,
                            role == ImageRole::Sticker ? sticker_rule(line)
                            : role == ImageRole::Main  ? extra_rule(line, line.extras[0])
                                                       : extra_rule(line, line.extras[1]));
}

QList<Finding> check_image_file(const QByteArray& bytes, qint64 file_size, const ImageRule& rule) {
    QList<Finding> findings;
    const auto add = [&findings](const std::optional<Finding>& finding) {
        if (finding)
            findings.append(*finding);
    };
    add(bytes_finding(file_size, rule.max_bytes));
    if (bytes.size() < file_size)
        return findings; // too large to be read at all
    const QImage rgba = decoded_picture(bytes, rule, findings);
    if (rgba.isNull())
        return findings;
    if (rule.clear_corners)
        add(corner_finding(rgba));
    if (qint64(rgba.width()) * rgba.height() <= MAX_KEYING_CHECK_PIXELS) {
        add(background_finding(rgba));
        add(fringe_finding(rgba));
        add(hole_finding(rgba));
    }
    if (rule.advised_margin > 0)
        add(margin_finding(rgba, rule.advised_margin));
    return findings;
}
