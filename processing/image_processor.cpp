#include "processing/image_processor.h"

#include "processing/base/ordered_workers.h"
#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "processing/base/processor_text.h"
#include "processing/base/side_by_side.h"
#include "processing/base/stamp_error.h"
#include "processing/codec/arriving_sheet.h"
#include "processing/codec/image_reader.h"
#include "processing/codec/png_writer.h"
#include "processing/codec/rgba_conversion.h"
#include "processing/encode/limited_encoding.h"
#include "processing/fit/content_fit.h"
#include "processing/fit/drawing_bounds.h"
#include "processing/fit/fit_geometry.h"
#include "processing/fit/lanczos_resampler.h"
#include "processing/key/clean_matte.h"
#include "processing/key/colour_key.h"
#include "processing/key/sheet_border.h"
#include "processing/objects/object_cells.h"
#include "processing/outline/outline.h"

#include <QColor>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Format_RGBA8888 stores this colour as the bytes 255, 255, 255, 0.
const QColor TRANSPARENT_WHITE(255, 255, 255, 0);

// What one worker keeps from cell to cell, so that its large buffers are
// allocated (and their pages touched) once per sheet rather than per cell.
struct CellWorkspace {
    QImage cell;
    MatteBuffers matte;
};

// A stamp made from a cell, ready to be written: its file for each store.
struct MadeStamp {
    std::vector<LimitedImage> files;
    BorderCoverage border;
    bool inside_cleared = false;
};

// Bytes a cell's own buffers take per pixel: the cell, and with clean edges
// the matte's state, opacity, alpha and flood lists as well.
constexpr qint64 CELL_BYTES_PER_PIXEL = 4;
constexpr qint64 CLEAN_CELL_BYTES_PER_PIXEL = 16;
constexpr int MAX_CELL_THREADS = 4;
// A WebP store's encoding is several times a PNG store's: on the art sheets
// cut 3x3 and 4x4, a WhatsApp package alone takes a quarter less time with
// twelve cells at once than with four, and a LINE package a fifth more.
constexpr int WEBP_STORE_WORK = 3;
// Clean edges' matte costs several times a cell's cutting and fitting, so
// that more cells at once pay where the memory budget holds them: at 2048 x
// 2048 cut 4x4, six instead of four take its whole run from 1.7 times the
// default's time to 1.45.
constexpr int MAX_CLEAN_CELL_THREADS = 8;
// Of the fixed part of the memory budget (48 MB beside 1.5 times the decoded
// sheet), what the cells made at once may take: on a small sheet, whose half
// holds few cells with clean edges' buffers, it is most of what they need.
constexpr qint64 CELL_ALLOWANCE_BYTES = 16 << 20;
// How far a sheet still arriving may decode past the rows still to be read,
// when that is more than a row of cells: enough that a small sheet decodes
// freely while its cells are made, little next to the fixed part of the
// memory budget. A large sheet decodes a row of cells ahead, and holds no
// more of itself than that.
constexpr qint64 DECODE_AHEAD_BYTES = 16 << 20;

// Fuzzing builds fit onto canvases a quarter the size each way: the same
// code at a sixteenth of the work that every input costs whatever it holds,
// so that the search spends its time in the decoders and the key.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int FUZZ_CANVAS_DIVISOR = 4;
#else
constexpr int FUZZ_CANVAS_DIVISOR = 1;
#endif

// Clean edges on a cell much larger than its stamp keys the cell shrunk by a
// whole factor first (shrink_rgba8888_into), to no less than the size the
// cell is fitted to, or CLEAN_CONTENT_OVERSAMPLE times that with
// FitMode::Content, whose drawings may be enlarged from it. A block mean
// keeps the mixtures of key and art that the matte unmixes and averages the
// sheet's noise away, and the matte's work follows the stamp's size rather
// than the sheet's. The exact key stays at full size, byte for byte.
constexpr int CLEAN_OVERSAMPLE = 1;
constexpr int CLEAN_CONTENT_OVERSAMPLE = 3;
constexpr int MAX_CLEAN_SHRINK = 64;

int clean_shrink_factor(QSize cell, FitMode fit, int stamp_w, int stamp_h) {
    const QSize fitted = fitted_size(cell.width(), cell.height(), stamp_w, stamp_h);
    const int over = fit == FitMode::Content ? CLEAN_CONTENT_OVERSAMPLE : CLEAN_OVERSAMPLE;
    const int factor = std::min(cell.width() / std::max(1, over * fitted.width()),
                                cell.height() / std::max(1, over * fitted.height()));
    return std::clamp(factor, 1, MAX_CLEAN_SHRINK);
}

// How many cells are made at once: one per core, up to four (eight with clean
// edges) for each part of `work`, the stores' fitting and encoding as counted
// by store_work (each store's is a cell's work again), and no more
// than fit in half the decoded sheet's size and CELL_ALLOWANCE_BYTES, so that
// a run stays within 1.5 times the decoded sheet (plus a fixed amount) however
// many cores there are.
int cell_threads(const QImage& sheet, QSize cell, int cells, bool clean, int work) {
    const qint64 sheet_bytes = qint64(sheet.width()) * sheet.height() * 4;
    const qint64 per_cell = qint64(cell.width()) * cell.height() *
                            (clean ? CLEAN_CELL_BYTES_PER_PIXEL : CELL_BYTES_PER_PIXEL);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const qint64 by_memory = std::max<qint64>(1, (sheet_bytes / 2 + CELL_ALLOWANCE_BYTES) /
                                                     std::max<qint64>(per_cell, 1));
    const int most = clean ? MAX_CLEAN_CELL_THREADS : MAX_CELL_THREADS;
    return int(std::min<qint64>(
        {qint64(cores), qint64(most) * std::max(work, 1), by_memory, qint64(std::max(cells, 1))}));
}

// The drawing's part (drawing_bounds) of the RGBA8888 `img` in place,
// without copying it: valid while `img` is; null when nothing is visible.
QImage drawing_part(const QImage& img) {
    const QRect drawing = drawing_bounds(img);
    if (drawing.isEmpty())
        return QImage();
    return QImage(img.constScanLine(drawing.top()) + size_t(drawing.left()) * 4, drawing.width(),
                  drawing.height(), img.bytesPerLine(), QImage::Format_RGBA8888);
}

// A new target_w x target_h canvas of transparent white with the RGBA8888
// `picture` resized to `size` and copied centred onto it.
QImage centred_on_canvas(QImage picture, QSize size, int target_w, int target_h) {
    if (size != picture.size())
        picture = lanczos_resize(picture, size.width(), size.height());
    QImage canvas(target_w, target_h, QImage::Format_RGBA8888);
    if (canvas.isNull() || picture.size() != size)
        //: %1 x %2 is the size the picture is shrunk or enlarged to
        throw StampError(ProcessorText::tr("Not enough memory to fit a picture of %1 x %2 pixels")
                             .arg(size.width())
                             .arg(size.height()));
    canvas.fill(TRANSPARENT_WHITE);

    // Copied, not blended: the picture's four channels replace the canvas's.
    const int left = (target_w - size.width()) / 2;
    const int top = (target_h - size.height()) / 2;
    for (int y = 0; y < size.height(); ++y) {
        std::memcpy(canvas.scanLine(top + y) + size_t(left) * 4, picture.constScanLine(y),
                    size_t(size.width()) * 4);
    }
    return canvas;
}

// Keys a cell in place as split_sheet's options say; without a key colour the
// cell stays as it is. Returns whether clean edges cleared a part of the
// drawing's inside that the exact key would have kept.
bool key_cell(QImage& cell, std::optional<RgbTriple> target_color, const KeySettings& keying,
              const MatteOptions& options, MatteBuffers* matte) {
    if (target_color && keying.mode == KeyMode::CleanEdges)
        return clean_key(cell, *target_color, matte, options).inside_cleared;
    if (target_color)
        key_to_transparent_white(cell, *target_color, KEY_TOLERANCE);
    return false;
}

// What clean edges is told of a sheet's cells: the colours the user keeps,
// and how the sheet's file stored its colour.
MatteOptions matte_options(const KeySettings& keying, const QImage& sheet) {
    MatteOptions options;
    options.keep.assign(keying.keep.begin(), keying.keep.end());
    options.coarse_colour = colour_stored_coarsely(sheet);
    return options;
}

// What keying a cell tells of it.
struct KeyedCell {
    BorderCoverage border;
    bool inside_cleared = false;
};

[[noreturn]] void throw_no_memory_for_cell(QSize cell, const QString& image_path) {
    //: %1 x %2 is the cell's size, %3 the sheet's path
    throw StampError(ProcessorText::tr("Not enough memory to cut a cell of %1 x %2 "
                                       "pixels from the sheet image \"%3\"")
                         .arg(cell.width())
                         .arg(cell.height())
                         .arg(image_path));
}

// The first `rows` rows of `cell`-sized cells of `sheet` keyed, cell by cell as
// split_sheet keys its cells, for following drawings across the borders;
// `sheet` becomes Format_RGBA8888. Returns what keying told of each cell in
// reading order.
QList<KeyedCell> key_whole_grid(QImage& sheet, const QString& image_path, QSize cell, int rows,
                                int cols, std::optional<RgbTriple> target_color,
                                const KeySettings& keying, const MatteOptions& options, int threads,
                                std::vector<CellWorkspace>& workspaces) {
    // Converted in place where it can be, so that the keyed sheet takes no
    // more memory than the decoded one.
    const QSize size = sheet.size();
    sheet = to_rgba8888(std::move(sheet));
    if (sheet.isNull()) {
        //: %1 is the sheet's path, %2 x %3 its size
        throw StampError(ProcessorText::tr("Not enough memory to key the whole sheet image \"%1\" "
                                           "of %2 x %3 pixels")
                             .arg(image_path)
                             .arg(size.width())
                             .arg(size.height()));
    }
    // The workers write their keyed cells back into rows they alone hold;
    // the pointer is taken once, as QImage::scanLine may detach.
    uchar* const bits = sheet.bits();
    const qsizetype stride = sheet.bytesPerLine();
    QList<KeyedCell> keyed;
    const auto make = [&](int index, int worker) {
        const QRect cell_rect((index % cols) * cell.width(), (index / cols) * cell.height(),
                              cell.width(), cell.height());
        CellWorkspace& space = workspaces[size_t(worker)];
        cut_rgba8888_into(sheet, cell_rect, space.cell);
        if (space.cell.isNull())
            throw_no_memory_for_cell(cell, image_path);
        KeyedCell made;
        made.inside_cleared = key_cell(space.cell, target_color, keying, options, &space.matte);
        for (int y = 0; y < cell.height(); ++y)
            std::memcpy(bits + (cell_rect.top() + y) * stride + size_t(cell_rect.left()) * 4,
                        space.cell.constScanLine(y), size_t(cell.width()) * 4);
        made.border = border_coverage(space.cell);
        return made;
    };
    const auto use = [&](int, KeyedCell&& made) { keyed.append(made); };
    run_in_order<KeyedCell>(rows * cols, threads, make, use);
    return keyed;
}

// Gives the rows of a sheet still arriving back as its cells are cut: a cell
// is read from the sheet a few rows at a time as they arrive, and each row
// goes back once every cell across it that the run makes has read it (every
// row below the last row of cells with it), so that the sheet holds little
// more than the rows decoded while the cells were busy.
class RowsGivenBack {
public:
    RowsGivenBack(ArrivingSheet& sheet, int cells, int cols, int cell_h)
        : sheet_(sheet), cols_(cols), cell_h_(cell_h), read_(size_t(std::max(cells, 0)), 0) {
        if (read_.empty())
            sheet_.give_back_rows(sheet_.size().height());
    }

    // Cell `index` has read its first `rows` rows.
    void rows_read(int index, int rows) {
        std::lock_guard lock(mutex_);
        int& read = read_[size_t(index)];
        if (rows <= read)
            return;
        read = std::min(rows, cell_h_);
        give_back_read();
    }

    // Cell `index` reads no more of the sheet (cut, or failed).
    void cell_cut(int index) { rows_read(index, cell_h_); }

private:
    // Rows every cell across them has read, from the top.
    void give_back_read() {
        const size_t cells = read_.size();
        const size_t row_count = (cells + size_t(cols_) - 1) / size_t(cols_);
        while (done_ < row_count) {
            const size_t first = done_ * size_t(cols_);
            const size_t last = std::min(cells, first + size_t(cols_));
            const int least = *std::min_element(read_.begin() + qsizetype(first),
                                                read_.begin() + qsizetype(last));
            if (least < cell_h_) {
                sheet_.give_back_rows(int(done_) * cell_h_ + least);
                return;
            }
            ++done_;
        }
        sheet_.give_back_rows(sheet_.size().height());
    }

    ArrivingSheet& sheet_;
    const int cols_;
    const int cell_h_;
    std::mutex mutex_;
    std::vector<int> read_; // rows of each cell read from the sheet
    size_t done_ = 0;       // rows of cells all read, from the top
};

// Where and how one store's package of a run is written.
struct StoreTarget {
    const StoreProfile* store;
    QString folder;
    ImageFormat format;

    // The path of sticker `number` of the set (from 1), in its pack's folder.
    QString sticker_path(int number) const {
        return join_path(pack_folder(folder, pack_of(*store, number)),
                         store_sticker_name(*store, number_in_pack(*store, number), format));
    }
};

QList<StoreTarget> store_targets(const StampJob& job) {
    QList<StoreTarget> targets;
    for (const StoreProfile* store : job.stores)
        targets.append({store, store_package_folder(job.package_folder, job.stores.size(), *store),
                        sticker_format(*store, job.format)});
    return targets;
}

// The stores' fitting and encoding of a cell, in parts of a PNG store's.
int store_work(const QList<StoreTarget>& targets) {
    int work = 0;
    for (const StoreTarget& target : targets)
        work += target.format == ImageFormat::WebP ? WEBP_STORE_WORK : 1;
    return work;
}

WrittenFile written_file(const QString& path, const LimitedImage& image, qint64 max_bytes) {
    return {path, image.quality, image.bytes.size(), max_bytes, image.reduced};
}

} // namespace

LineStampProcessor::LineStampProcessor()
    : STAMP_WIDTH(STAMP_SIZE.width() / FUZZ_CANVAS_DIVISOR),
      STAMP_HEIGHT(STAMP_SIZE.height() / FUZZ_CANVAS_DIVISOR),
      MAIN_WIDTH(MAIN_SIZE.width() / FUZZ_CANVAS_DIVISOR),
      MAIN_HEIGHT(MAIN_SIZE.height() / FUZZ_CANVAS_DIVISOR),
      TAB_WIDTH(TAB_SIZE.width() / FUZZ_CANVAS_DIVISOR),
      TAB_HEIGHT(TAB_SIZE.height() / FUZZ_CANVAS_DIVISOR) {}

QImage LineStampProcessor::remove_background(QImage img, RgbTriple target_color,
                                             int tolerance) const {
    img = to_rgba8888(std::move(img));
    key_to_transparent_white(img, target_color, tolerance);
    return img;
}

QImage LineStampProcessor::fit_to_size(QImage img, int target_w, int target_h) const {
    img = to_rgba8888(std::move(img));
    const QSize size = fitted_size(img.width(), img.height(), target_w, target_h);
    return centred_on_canvas(std::move(img), size, target_w, target_h);
}

QImage LineStampProcessor::fit_content_to_size(QImage img, int target_w, int target_h) const {
    img = to_rgba8888(std::move(img));
    const QImage cut = drawing_part(img);
    if (cut.isNull())
        return centred_on_canvas(QImage(), QSize(0, 0), target_w, target_h);
    return centred_on_canvas(cut, content_size(cut.size(), QSize(target_w, target_h)), target_w,
                             target_h);
}

QImage LineStampProcessor::fit_as(FitMode fit, QImage img, int target_w, int target_h) const {
    if (fit == FitMode::Content)
        return fit_content_to_size(std::move(img), target_w, target_h);
    return fit_to_size(std::move(img), target_w, target_h);
}

QImage LineStampProcessor::place_for_store(const QImage& cell, const StoreProfile& store,
                                           FitMode fit, const OutlineStyle& outline) const {
    const QSize canvas = store.canvas / FUZZ_CANVAS_DIVISOR;
    const int ring = std::max(outline.width, 0);
    if (!store.fills && ring == 0)
        return fit_as(fit, cell, canvas.width(), canvas.height());
    const QImage img = to_rgba8888(cell);
    const QImage picture = fit == FitMode::Content ? drawing_part(img) : img;
    if (picture.isNull())
        return centred_on_canvas(QImage(), QSize(0, 0), canvas.width(), canvas.height());
    // LINE's cell fit keeps the cell's own margin and never enlarges.
    const bool line_cell = !store.fills && fit == FitMode::Cell;
    const int margin = line_cell ? 0 : store.fills ? store.margin : content_margin(canvas);
    const int around = 2 * (margin + ring);
    const QSize box = (canvas - QSize(around, around)).expandedTo(QSize(1, 1));
    const QSize size =
        line_cell ? fitted_size(picture.width(), picture.height(), box.width(), box.height())
                  : filled_size(picture.width(), picture.height(), box.width(), box.height());
    const QSize out =
        store.size_rule == SizeRule::OneSideExact ? size + QSize(around, around) : canvas;
    QImage placed = centred_on_canvas(picture, size, out.width(), out.height());
    add_outline(placed, outline);
    return placed;
}

QStringList LineStampProcessor::split_image(const QString& image_path, int rows, int cols,
                                            std::optional<RgbTriple> target_color,
                                            const QString& output_dir, int total_count) const {
    StampJob job;
    job.sheet = image_path;
    job.package_folder = output_dir;
    job.grid = {rows, cols};
    job.count = total_count;
    job.key = target_color;
    // The folder first: a run that cannot write anything fails before decoding.
    ensure_package_folder(output_dir);
    return split_decoded(read_sheet(image_path), job, nullptr);
}

QImage LineStampProcessor::read_sheet(const QString& image_path) const {
    //: what is read, named in "Cannot read the %1 ..."
    return read_image(image_path, ProcessorText::tr("sheet image"));
}

void LineStampProcessor::check_sheet(const QString& image_path) const {
    //: what is read, named in "Cannot read the %1 ..."
    check_image_file(image_path, ProcessorText::tr("sheet image"));
}

QStringList LineStampProcessor::split_sheet(QImage sheet, const StampJob& job,
                                            KeyingReport* report) const {
    ensure_package_folder(job.package_folder);
    return split_decoded(std::move(sheet), job, report);
}

std::unique_ptr<ArrivingSheet>
LineStampProcessor::open_arriving_sheet(const QString& image_path) const {
    //: what is read, named in "Cannot read the %1 ..."
    return open_arriving_png(image_path, ProcessorText::tr("sheet image"));
}

QStringList LineStampProcessor::split_sheet(ArrivingSheet& sheet, const StampJob& job,
                                            KeyingReport* report, SheetSample* sample) const {
    ensure_package_folder(job.package_folder);
    SheetSample look(sheet.size(), job.grid);
    QStringList written;
    // Following drawings keys the whole sheet in place, and a one-cell grid
    // converts the sheet itself: both need it whole and their own.
    if (job.cells == CellMode::Objects || job.grid.rows * job.grid.cols == 1) {
        QImage whole = sheet.take_picture();
        if (whole.isNull())
            throw SheetArrivalFailed();
        // The run reads the whole sheet itself; the sample is only for a
        // caller who asked for it.
        if (sample)
            look.add_rows(0, whole.height(), whole.constBits(), whole.bytesPerLine());
        written = split_decoded(std::move(whole), job, report);
    } else {
        sheet.watch_rows([&look](int first, int count, const uchar* bits, qsizetype stride) {
            look.add_rows(first, count, bits, stride);
        });
        const auto unwatch = qScopeGuard([&sheet] { sheet.watch_rows({}); });
        const Arrival arrival{sheet, look};
        written = split_decoded(sheet.picture(), job, report, &arrival);
    }
    if (sample)
        *sample = std::move(look);
    return written;
}

std::optional<QStringList> LineStampProcessor::split_while_arriving(const StampJob& job,
                                                                    KeyingReport* report,
                                                                    SheetSample& sample) const {
    if (job.cells == CellMode::Objects || job.grid.rows * job.grid.cols <= 1)
        return std::nullopt;
    const std::unique_ptr<ArrivingSheet> arriving = open_arriving_sheet(job.sheet);
    if (!arriving)
        return std::nullopt;
    try {
        return split_sheet(*arriving, job, report, &sample);
    } catch (const SheetArrivalFailed&) {
        return std::nullopt;
    }
}

void LineStampProcessor::write_main_and_tab(const QString& main_source, const QString& tab_source,
                                            const QString& output_dir, FitMode fit) const {
    write_extras(line_store(), main_source, tab_source, output_dir, fit);
}

QList<WrittenFile> LineStampProcessor::write_extras(const StoreProfile& store,
                                                    const QString& main_source,
                                                    const QString& tab_source,
                                                    const QString& output_dir, FitMode fit,
                                                    int stickers) const {
    return write_extras({{&store, main_source, tab_source, output_dir, stickers}}, fit);
}

QList<WrittenFile> LineStampProcessor::write_extras(const QList<StoreExtras>& stores,
                                                    FitMode fit) const {
    //: a stamp file read again to make main.png and tab.png, named in "Cannot read the %1 ..."
    const QString stamp = ProcessorText::tr("stamp");
    struct Made {
        const StoreExtras& order;
        const ExtraImage& extra;
        LimitedImage image;
        std::exception_ptr error;
    };
    std::vector<Made> made;
    for (const StoreExtras& order : stores) {
        for (const ExtraImage& extra : order.store->extras)
            made.push_back({order, extra, {}, {}});
    }
    run_side_by_side(int(made.size()), [&](int i) {
        Made& one = made[size_t(i)];
        try {
            const QString& source = one.extra.source == ExtraSource::Main ? one.order.main_source
                                                                          : one.order.tab_source;
            const QSize size = one.extra.size / FUZZ_CANVAS_DIVISOR;
            one.image =
                encode_within(fit_as(fit, read_image(source, stamp), size.width(), size.height()),
                              one.extra.format, one.extra.max_bytes,
                              join_path(one.order.output_dir, one.extra.file_name));
        } catch (...) {
            one.error = std::current_exception();
        }
    });
    QList<WrittenFile> files;
    for (const Made& one : made) {
        if (one.error)
            std::rethrow_exception(one.error);
        // Each pack of a set split into packs gets its own copy.
        const int packs = std::max(1, pack_of(*one.order.store, one.order.stickers));
        for (int pack = 1; pack <= packs; ++pack) {
            const QString path =
                join_path(pack_folder(one.order.output_dir, pack), one.extra.file_name);
            write_png_file(one.image.bytes, path);
            files.append(written_file(path, one.image, one.extra.max_bytes));
        }
    }
    return files;
}

QStringList LineStampProcessor::split_decoded(QImage sheet, const StampJob& job,
                                              KeyingReport* report, const Arrival* arrival) const {
    const QString& image_path = job.sheet;
    const QList<StoreTarget> targets = store_targets(job);
    const int rows = job.grid.rows, cols = job.grid.cols;
    const std::optional<RgbTriple>& target_color = job.key;
    const KeySettings& keying = job.keying;
    const SetPlace place = job.place;
    const FitMode fit = job.fit;
    const CellMode cell_mode = job.cells;
    if (rows < 1 || cols < 1) {
        //: %1 is the sheet's path, %2 x %3 the rows and columns asked for
        throw StampError(ProcessorText::tr("Cannot split the sheet image \"%1\" into %2 x %3 "
                                           "cells: the grid needs at least one row and one column")
                             .arg(image_path)
                             .arg(rows)
                             .arg(cols));
    }
    const int cell_w = sheet.width() / cols;
    const int cell_h = sheet.height() / rows;
    if (cell_w == 0 || cell_h == 0) {
        //: %1 is the sheet's path, %2 x %3 its size in pixels, %4 and %5 the rows and columns
        throw StampError(ProcessorText::tr("The sheet image \"%1\" (%2 x %3 pixels) is too small "
                                           "for a grid of %4 rows and %5 columns")
                             .arg(image_path)
                             .arg(sheet.width())
                             .arg(sheet.height())
                             .arg(rows)
                             .arg(cols));
    }

    if (report)
        *report = KeyingReport();
    // Rows of a sheet still arriving are waited for before they are read, and
    // every row before anything is written.
    ArrivingSheet* const arriving = arrival ? &arrival->sheet : nullptr;
    const auto rows_arrived = [&](int end) {
        if (arriving && !arriving->wait_for_rows(end))
            throw SheetArrivalFailed();
    };
    const auto all_arrived = [&] {
        if (arriving && !arriving->wait_for_all())
            throw SheetArrivalFailed();
    };

    // Cells in the grid's reading order, up to the count asked for.
    const int cells = int(std::min<qint64>(qint64(rows) * cols, std::max(job.count, 0)));
    const QSize cell_size(cell_w, cell_h);
    const bool clean = target_color && keying.mode == KeyMode::CleanEdges;
    const MatteOptions options = matte_options(keying, sheet);
    // Following drawings across the borders keys the sheet itself, at full
    // size.
    const bool following = cell_mode == CellMode::Objects && rows * cols > 1 && cells > 0;
    // Keyed shrunk no further than the largest canvas of the stores needs.
    QSize largest;
    for (const StoreTarget& target : targets)
        largest = largest.expandedTo(target.store->canvas / FUZZ_CANVAS_DIVISOR);
    const int shrink = clean && !following
                           ? clean_shrink_factor(cell_size, fit, largest.width(), largest.height())
                           : 1;
    const QSize keyed_size((cell_w + shrink - 1) / shrink, (cell_h + shrink - 1) / shrink);
    const int threads = cell_threads(sheet, keyed_size, cells, clean, store_work(targets));
    std::vector<CellWorkspace> workspaces(static_cast<size_t>(threads));

    // Following drawings across the borders needs the cells keyed first: the
    // rows of the cells written, and the row below them, whose drawings may
    // reach up into them. A one-cell grid has no borders to follow them over.
    std::optional<ObjectCells> objects;
    QList<KeyedCell> keyed_cells;
    if (following) {
        const int followed_rows = std::min(rows, (cells - 1) / cols + 2);
        keyed_cells = key_whole_grid(sheet, image_path, cell_size, followed_rows, cols,
                                     target_color, keying, options, threads, workspaces);
        objects.emplace(sheet, Grid{followed_rows, cols}, cell_size);
        if (report) {
            report->objects_moved = objects->moved();
            report->objects_cut_count = objects->left_cut_count();
            report->objects_cut = objects->left_cut();
            report->objects_cut_elsewhere = objects->left_cut_elsewhere();
            report->objects_followed = objects->complete();
        }
    }

    // The decoding runs at most a row of cells (or DECODE_AHEAD_BYTES of
    // rows) ahead of the rows still to be read, which is all the sheet then
    // holds at once.
    std::optional<RowsGivenBack> given_back;
    if (arriving) {
        given_back.emplace(*arriving, cells, cols, cell_h);
        const qsizetype row_bytes = std::max<qsizetype>(sheet.bytesPerLine(), 1);
        arriving->decode_ahead(int(std::max<qint64>(cell_h, DECODE_AHEAD_BYTES / row_bytes)));
    }

    const auto make = [&](int index, int worker) {
        const QRect cell_rect((index % cols) * cell_w, (index / cols) * cell_h, cell_w, cell_h);
        // A cell of a sheet still arriving is read as its rows arrive.
        RowGate gate;
        if (arriving) {
            gate = [&, index, top = cell_rect.top()](int done, int needed) {
                given_back->rows_read(index, done);
                rows_arrived(top + needed);
            };
        }
        CellWorkspace& space = workspaces[size_t(worker)];
        MadeStamp made;
        if (objects) {
            objects->cut_into(sheet, index, space.cell);
            if (space.cell.isNull())
                throw_no_memory_for_cell(objects->reach(index).size(), image_path);
            made.border = keyed_cells[index].border;
            made.inside_cleared = keyed_cells[index].inside_cleared;
        } else {
            {
                // Counted as cut even when cutting failed: the rows below must
                // still arrive for the workers waiting on them.
                const auto counted = qScopeGuard([&] {
                    if (given_back)
                        given_back->cell_cut(index);
                });
                // A one-cell grid converts the sheet itself rather than a copy
                // of it.
                if (shrink > 1)
                    shrink_rgba8888_into(sheet, cell_rect, shrink, space.cell, gate);
                else if (cell_rect == sheet.rect() && cells == 1 && !arriving)
                    space.cell = to_rgba8888(std::move(sheet));
                else
                    cut_rgba8888_into(sheet, cell_rect, space.cell, gate);
            }
            // QImage reports a failed allocation as a null image, which would
            // otherwise become an empty stamp.
            if (space.cell.isNull())
                throw_no_memory_for_cell(cell_size, image_path);
            made.inside_cleared = key_cell(space.cell, target_color, keying, options, &space.matte);
            made.border = border_coverage(space.cell);
        }
        // Fitting only reads the cell, so the buffer stays this worker's, and
        // the stores of a run of several fit and encode it side by side: the
        // last cells' stickers then take the slowest store's time, not all
        // the stores' one after the other. Stamps are written in the order of
        // their cells, so the number is known here, for a message that names
        // the file.
        made.files.resize(size_t(targets.size()));
        run_side_by_side(int(targets.size()), [&](int t) {
            const StoreTarget& target = targets[t];
            const StoreProfile& store = *target.store;
            made.files[size_t(t)] = encode_within(
                place_for_store(space.cell, store, fit, job.outline), target.format,
                store.max_sticker_bytes, target.sticker_path(place.first_number + index));
        });
        return made;
    };
    std::vector<QStringList> written(size_t(targets.size()));
    const auto write = [&](MadeStamp&& made) {
        const int number = place.first_number + int(written.front().size());
        for (qsizetype t = 0; t < targets.size(); ++t) {
            const StoreTarget& target = targets[t];
            const QString path = target.sticker_path(number);
            ensure_package_folder(QFileInfo(path).path());
            write_png_file(made.files[size_t(t)].bytes, path);
            written[size_t(t)].append(path);
            if (report)
                report->files.append(
                    written_file(path, made.files[size_t(t)], target.store->max_sticker_bytes));
        }
        if (report) {
            report->cells.append(made.border);
            if (made.inside_cleared)
                report->insides_cleared.append(number);
        }
    };
    // Stamps made before the whole sheet has arrived wait here, unwritten:
    // the sheet's last rows may still turn out damaged.
    std::vector<MadeStamp> waiting;
    const auto write_waiting = [&] {
        for (MadeStamp& made : waiting)
            write(std::move(made));
        waiting.clear();
    };
    const auto use = [&](int, MadeStamp&& made) {
        if (arriving && !arriving->arrived_whole()) {
            waiting.push_back(std::move(made));
            return;
        }
        write_waiting();
        write(std::move(made));
    };
    run_in_order<MadeStamp>(cells, threads, make, use);
    all_arrived();
    write_waiting();
    if (report) {
        report->border_colour =
            arrival ? arrival->sample.key_colour() : estimate_key_colour(sheet, job.grid);
    }
    const qsizetype stamps = written.front().size();
    QStringList all;
    QList<StoreExtras> extras;
    for (qsizetype t = 0; t < targets.size(); ++t) {
        const QStringList& mine = written[size_t(t)];
        if (place.main_and_tab && job.main_stamp >= 1 && job.main_stamp <= stamps &&
            job.tab_stamp >= 1 && job.tab_stamp <= stamps)
            extras.append({targets[t].store, mine[job.main_stamp - 1], mine[job.tab_stamp - 1],
                           targets[t].folder, int(stamps)});
        all += mine;
    }
    const QList<WrittenFile> extra_files = write_extras(extras, fit);
    if (report)
        report->files += extra_files;
    return all;
}
