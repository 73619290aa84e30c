#include "image_processor.h"

#include "clean_matte.h"
#include "colour_key.h"
#include "fit_geometry.h"
#include "image_reader.h"
#include "lanczos_resampler.h"
#include "package_paths.h"
#include "png_writer.h"
#include "rgba_conversion.h"
#include "sheet_border.h"
#include "stamp_error.h"

#include <QColor>

#include <cstring>

namespace {

// Format_RGBA8888 stores this colour as the bytes 255, 255, 255, 0.
const QColor TRANSPARENT_WHITE(255, 255, 255, 0);

QString stamp_name(int number) {
    return QStringLiteral("stamp_%1.png").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

LineStampProcessor::LineStampProcessor()
    : STAMP_WIDTH(370), STAMP_HEIGHT(320), MAIN_WIDTH(240), MAIN_HEIGHT(240), TAB_WIDTH(96),
      TAB_HEIGHT(74) {}

QImage LineStampProcessor::remove_background(QImage img, RgbTriple target_color,
                                             int tolerance) const {
    img = to_rgba8888(std::move(img));
    key_to_transparent_white(img, target_color, tolerance);
    return img;
}

QImage LineStampProcessor::fit_to_size(QImage img, int target_w, int target_h) const {
    img = to_rgba8888(std::move(img));
    const QSize size = fitted_size(img.width(), img.height(), target_w, target_h);
    if (size != img.size())
        img = lanczos_downscale(img, size.width(), size.height());
    QImage canvas(target_w, target_h, QImage::Format_RGBA8888);
    if (canvas.isNull() || img.size() != size)
        throw StampError(QStringLiteral("Not enough memory to fit a picture of %1 x %2 pixels")
                             .arg(size.width())
                             .arg(size.height()));
    canvas.fill(TRANSPARENT_WHITE);

    // Copied, not blended: the picture's four channels replace the canvas's.
    const int left = (target_w - size.width()) / 2;
    const int top = (target_h - size.height()) / 2;
    for (int y = 0; y < size.height(); ++y) {
        std::memcpy(canvas.scanLine(top + y) + size_t(left) * 4, img.constScanLine(y),
                    size_t(size.width()) * 4);
    }
    return canvas;
}

QStringList LineStampProcessor::split_image(const QString& image_path, int rows, int cols,
                                            std::optional<RgbTriple> target_color,
                                            const QString& output_dir, int total_count) const {
    // The folder first: a run that cannot write anything fails before decoding.
    ensure_package_folder(output_dir);
    return split_decoded(read_sheet(image_path), image_path, rows, cols, target_color, output_dir,
                         total_count, nullptr, KeyMode::Exact);
}

QImage LineStampProcessor::read_sheet(const QString& image_path) const {
    return read_image(image_path, QStringLiteral("sheet image"));
}

QStringList LineStampProcessor::split_sheet(QImage sheet, const QString& image_path, int rows,
                                            int cols, std::optional<RgbTriple> target_color,
                                            const QString& output_dir, int total_count,
                                            KeyingReport* report, KeyMode key_mode) const {
    ensure_package_folder(output_dir);
    return split_decoded(std::move(sheet), image_path, rows, cols, target_color, output_dir,
                         total_count, report, key_mode);
}

QStringList LineStampProcessor::split_decoded(QImage sheet, const QString& image_path, int rows,
                                              int cols, std::optional<RgbTriple> target_color,
                                              const QString& output_dir, int total_count,
                                              KeyingReport* report, KeyMode key_mode) const {
    if (rows < 1 || cols < 1) {
        throw StampError(QStringLiteral("Cannot split the sheet image \"%1\" into %2 x %3 "
                                        "cells: the grid needs at least one row and one column")
                             .arg(image_path)
                             .arg(rows)
                             .arg(cols));
    }
    const int cell_w = sheet.width() / cols;
    const int cell_h = sheet.height() / rows;
    if (cell_w == 0 || cell_h == 0) {
        throw StampError(QStringLiteral("The sheet image \"%1\" (%2 x %3 pixels) is too small "
                                        "for a grid of %4 rows and %5 columns")
                             .arg(image_path)
                             .arg(sheet.width())
                             .arg(sheet.height())
                             .arg(rows)
                             .arg(cols));
    }

    if (report) {
        *report = KeyingReport();
        report->border_colour = estimate_key_colour(sheet, rows, cols);
    }

    QStringList written;
    MatteBuffers matte_buffers; // shared by the cells, freed with the run
    for (int r = 0; r < rows && written.size() < total_count; ++r) {
        for (int c = 0; c < cols && written.size() < total_count; ++c) {
            const QRect cell_rect(c * cell_w, r * cell_h, cell_w, cell_h);
            // Cut and converted in one pass; a one-cell grid converts the
            // sheet itself rather than a copy of it.
            QImage cell = cell_rect == sheet.rect() ? to_rgba8888(std::move(sheet))
                                                    : cut_rgba8888(sheet, cell_rect);
            // QImage reports a failed allocation as a null image, which would
            // otherwise become an empty stamp.
            if (cell.isNull()) {
                throw StampError(QStringLiteral("Not enough memory to cut a cell of %1 x %2 "
                                                "pixels from the sheet image \"%3\"")
                                     .arg(cell_w)
                                     .arg(cell_h)
                                     .arg(image_path));
            }
            if (target_color && key_mode == KeyMode::CleanEdges)
                clean_key(cell, *target_color, &matte_buffers);
            else if (target_color)
                cell = remove_background(std::move(cell), *target_color, KEY_TOLERANCE);
            if (report)
                report->cells.append(border_coverage(cell));
            const QImage stamp = fit_to_size(std::move(cell), STAMP_WIDTH, STAMP_HEIGHT);
            const QString path = join_path(output_dir, stamp_name(int(written.size()) + 1));
            write_rgba_png(stamp, path);
            written.append(path);
        }
    }
    if (written.isEmpty())
        return written;

    const QString first_stamp = QStringLiteral("first stamp");
    write_rgba_png(fit_to_size(read_image(written.first(), first_stamp), MAIN_WIDTH, MAIN_HEIGHT),
                   join_path(output_dir, QStringLiteral("main.png")));
    write_rgba_png(fit_to_size(read_image(written.first(), first_stamp), TAB_WIDTH, TAB_HEIGHT),
                   join_path(output_dir, QStringLiteral("tab.png")));
    return written;
}
