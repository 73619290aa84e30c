#include "processing/encode/palette_png.h"

#include "processing/codec/png_writer.h"

#include <libimagequant.h>

#include <memory>
#include <new>
#include <vector>

namespace {

struct AttrFree {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageFree {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultFree {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

} // namespace

QByteArray encode_palette_png_of(const QImage& rgba, int colours, int* quality) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    const std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK)
        throw std::bad_alloc();
    // Rows are handed over one by one: a QImage's rows may be padded.
    std::vector<void*> rows(size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        rows[size_t(y)] = const_cast<uchar*>(rgba.constScanLine(y));
    const std::unique_ptr<liq_image, ImageFree> image(
        liq_image_create_rgba_rows(attr.get(), rows.data(), rgba.width(), rgba.height(), 0));
    liq_result* made = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &made) != LIQ_OK)
        throw std::bad_alloc();
    const std::unique_ptr<liq_result, ResultFree> result(made);
    std::vector<uchar> indices(size_t(rgba.width()) * size_t(rgba.height()));
    if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) !=
        LIQ_OK)
        throw std::bad_alloc();
    const liq_palette* palette = liq_get_palette(result.get());
    QByteArray entries;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        const char entry[4] = {char(c.r), char(c.g), char(c.b), char(c.a)};
        entries.append(entry, 4);
    }
    if (quality)
        *quality = liq_get_quantization_quality(result.get());
    return encode_palette_png(indices.data(), rgba.size(), entries);
}
