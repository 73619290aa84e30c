#include "processing/layout/background_mask.h"

#include <algorithm>
#include <optional>

namespace {

// Where red, green, blue and alpha lie in a pixel's four bytes; alpha -1
// where the format has none.
struct ByteOrder {
    int r, g, b, a;
};

std::optional<ByteOrder> byte_order(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGBA8888:
        return ByteOrder{0, 1, 2, 3};
    case QImage::Format_RGBX8888:
        return ByteOrder{0, 1, 2, -1};
    case QImage::Format_ARGB32:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ByteOrder{2, 1, 0, 3} : ByteOrder{1, 2, 3, 0};
    case QImage::Format_RGB32:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ByteOrder{2, 1, 0, -1} : ByteOrder{1, 2, 3, -1};
    default:
        return std::nullopt;
    }
}

class DrawingTest {
public:
    DrawingTest(ByteOrder order, RgbTriple background) : order(order), background(background) {}

    bool operator()(const uchar* pixel) const {
        return is_drawing(pixel[order.r], pixel[order.g], pixel[order.b],
                          order.a >= 0 ? pixel[order.a] : 255, background);
    }

private:
    ByteOrder order;
    RgbTriple background;
};

void count(const QImage& sheet, ByteOrder order, RgbTriple background, DrawingProfile& profile) {
    const DrawingTest drawn(order, background);
    const int row_step = profile_stride(sheet.height());
    const int column_step = profile_stride(sheet.width());
    for (int y = 0; y < sheet.height(); ++y) {
        const uchar* line = sheet.constScanLine(y);
        if (y % row_step == 0) {
            // A sampled row: every column of it counts.
            for (int x = 0; x < sheet.width(); ++x) {
                if (drawn(line + size_t(x) * 4)) {
                    ++profile.columns[size_t(x)];
                    profile.rows[size_t(y)] += x % column_step == 0;
                }
            }
        } else {
            for (int x = 0; x < sheet.width(); x += column_step)
                profile.rows[size_t(y)] += drawn(line + size_t(x) * 4);
        }
    }
}

} // namespace

int profile_stride(int length) {
    return std::max(1, (length + DrawingProfile::MAX_SAMPLES - 1) / DrawingProfile::MAX_SAMPLES);
}

DrawingProfile drawing_profile(const QImage& sheet, RgbTriple background) {
    DrawingProfile profile;
    profile.start(sheet.size());
    if (const auto order = byte_order(sheet.format())) {
        count(sheet, *order, background, profile);
    } else {
        // Sheets decode to one of the four formats above; anything else is
        // small enough to convert whole.
        count(sheet.convertToFormat(QImage::Format_ARGB32), *byte_order(QImage::Format_ARGB32),
              background, profile);
    }
    return profile;
}

void DrawingProfile::start(QSize size) {
    columns.assign(size_t(size.width()), 0);
    rows.assign(size_t(size.height()), 0);
    const int row_step = profile_stride(size.height());
    const int column_step = profile_stride(size.width());
    sampled_rows = (size.height() + row_step - 1) / row_step;
    sampled_columns = (size.width() + column_step - 1) / column_step;
}
