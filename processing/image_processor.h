#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "processing/base/border_coverage.h"
#include "processing/base/rgb_triple.h"
#include "processing/base/stamp_job.h"
#include "processing/codec/arriving_sheet.h"
#include "processing/layout/sheet_sample.h"

#include <memory>
#include <optional>

// How far split_image's keying reaches: a pixel whose red, green and blue each
// lie within this much of the key colour becomes transparent.
constexpr int KEY_TOLERANCE = 30;

// A file a run wrote, with the quality it took to keep within its store's
// byte limit (LimitedImage).
struct WrittenFile {
    QString path;
    QString quality;
    qint64 bytes = 0;
    qint64 max_bytes = 0;
    bool reduced = false;
};

// One store's images besides its stickers: made from the sticker files
// `main_source` and `tab_source`, into `output_dir` (and every pack's folder
// of a set of `stickers` the store splits into packs).
struct StoreExtras {
    const StoreProfile* store = nullptr;
    QString main_source;
    QString tab_source;
    QString output_dir;
    int stickers = 1;
};

// What keying did to a sheet, how its drawings were followed across the
// cells' borders, and how each file was encoded. A key colour that misses the background leaves the
// cells' borders opaque, which is what this tells the user about.
struct KeyingReport {
    // The colour of the sheet's background as estimate_key_colour finds it
    // around the sheet and between its cells; none when all of that is
    // transparent.
    std::optional<RgbTriple> border_colour;
    // The border of each stamp's cell after keying, in the order written.
    QList<BorderCoverage> cells;
    // With CellMode::Objects (see ObjectCells): how many drawings moved
    // whole into one cell; how many stay cut at the borders, and the cells
    // (numbered from 1) of some of them, with whether others lie elsewhere;
    // and false when the sheet held too many separate parts to follow.
    int objects_moved = 0;
    int objects_cut_count = 0;
    QList<QList<int>> objects_cut;
    bool objects_cut_elsewhere = false;
    bool objects_followed = true;
    // With clean edges: the stamps (numbered as written) in which a part
    // enclosed by the drawing, which the exact key would have kept opaque,
    // was mostly made transparent: the drawing may have been cut.
    QList<int> insides_cleared;
    // Every file written, stickers and the images besides them, in the order
    // written.
    QList<WrittenFile> files;

    BorderCoverage all_cells() const {
        BorderCoverage sum;
        for (const BorderCoverage& cell : cells) {
            sum.transparent += cell.transparent;
            sum.total += cell.total;
        }
        return sum;
    }

    // Whether fewer than half of the border pixels of all the cells became
    // transparent. Drawings often touch their cell's edge somewhere, but a
    // background that was keyed leaves most of the border clear.
    bool background_missed() const {
        const BorderCoverage sum = all_cells();
        return sum.total > 0 && sum.transparent * 2 < sum.total;
    }
};

// Turns one sheet image into a stamp package: cuts the grid, keys the
// background colour to transparent white, fits each cell shrink-only (or its
// drawing, enlarged or shrunk, as FitMode says) onto a fixed canvas and
// writes 8-bit RGBA PNGs, then main.png and tab.png from the first stamp.
// Failures are thrown as StampError; nothing written is undone.
class LineStampProcessor {
public:
    LineStampProcessor();

    const int STAMP_WIDTH;
    const int STAMP_HEIGHT;
    const int MAIN_WIDTH;
    const int MAIN_HEIGHT;
    const int TAB_WIDTH;
    const int TAB_HEIGHT;

    // A new 8-bit RGBA image in which every pixel whose three channels all lie
    // within `tolerance` of `target_color` is transparent white.
    QImage remove_background(QImage img, RgbTriple target_color, int tolerance = 30) const;

    // A new 8-bit RGBA canvas of target_w x target_h, transparent white, with
    // the picture shrunk (never enlarged) to fit and copied centred onto it.
    QImage fit_to_size(QImage img, int target_w, int target_h) const;

    // A new 8-bit RGBA canvas of target_w x target_h, transparent white, with
    // the picture's drawing (drawing_bounds) cut out, enlarged or shrunk to
    // content_size and copied centred onto it. A picture with nothing
    // visible gives the empty canvas.
    QImage fit_content_to_size(QImage img, int target_w, int target_h) const;

    // The cell or its drawing placed on a sticker canvas of `store`, as `fit`
    // says, with the outline round it: for LINE without an outline,
    // fit_as; otherwise the drawing fitted (enlarged where the store fills
    // its canvas) within the canvas less the store's margin and the
    // outline's width on every side, so that the outline stays inside. A
    // store that wants one side exact gets a canvas of the fitted drawing's
    // size and those margins.
    QImage place_for_store(const QImage& cell, const StoreProfile& store, FitMode fit,
                           const OutlineStyle& outline) const;

    // A whole run. Returns the paths of the stamp files in the order written.
    QStringList split_image(const QString& image_path, int rows = 3, int cols = 3,
                            std::optional<RgbTriple> target_color = std::nullopt,
                            const QString& output_dir = QStringLiteral("output"),
                            int total_count = 8) const;

    // The sheet image at `image_path`, decoded for split_sheet. Throws
    // StampError when it cannot be read.
    QImage read_sheet(const QString& image_path) const;

    // Throws the StampError read_sheet would throw before decoding (a file
    // that cannot be opened, in another format, cut short, too large or too
    // thin); quick for a sheet of any size.
    void check_sheet(const QString& image_path) const;

    // The run `job` describes, for its sheet decoded already by read_sheet,
    // so that the caller can look at it first without decoding it twice.
    // With a `report`, also tells what keying did. Returns the paths of the
    // stamp files in the order written: with several stores, each store's
    // stamps in turn, in the order of job.stores.
    QStringList split_sheet(QImage sheet, const StampJob& job,
                            KeyingReport* report = nullptr) const;

    // The sheet at `image_path` decoding in the background (open_arriving_png),
    // or null for a file that read_sheet must decode whole.
    std::unique_ptr<ArrivingSheet> open_arriving_sheet(const QString& image_path) const;

    // The same run on a sheet still arriving: each cell is worked on as soon
    // as its rows have arrived, and nothing is written before the whole sheet
    // has arrived intact, so that the files are those split_sheet writes.
    // Throws SheetArrivalFailed, having written nothing, when the rows stop
    // arriving. A run that needs the whole sheet at once (following drawings,
    // a one-cell grid) takes the picture from `sheet`; any other gives back
    // the rows of its cells once they are cut, so that memory grows with a
    // row of cells rather than the sheet. With a `sample`, also keeps what
    // the layout reading needs of the sheet there.
    QStringList split_sheet(ArrivingSheet& sheet, const StampJob& job,
                            KeyingReport* report = nullptr, SheetSample* sample = nullptr) const;

    // The run `job` describes, its sheet cut while it arrives where nothing of
    // it has to be seen whole first: a PNG cut into more than one cell of a
    // grid. `sample` then holds what the layout reading needs of the sheet.
    // Empty, having written nothing, when read_sheet must decode the sheet
    // whole first: another format, following drawings, one cell, or rows that
    // stopped arriving (the whole decode then says what is wrong).
    std::optional<QStringList> split_while_arriving(const StampJob& job, KeyingReport* report,
                                                    SheetSample& sample) const;

    // main.png made from the stamp file `main_source` and tab.png from
    // `tab_source`, into `output_dir`, placed as `fit` says.
    void write_main_and_tab(const QString& main_source, const QString& tab_source,
                            const QString& output_dir, FitMode fit = FitMode::Cell) const;

    // The images of `store` besides its stickers (LINE's main.png and
    // tab.png, a tray, an icon), each made from the sticker file `main_source`
    // or `tab_source` as its profile says, into `output_dir` (and into every
    // pack's folder of a set of `stickers` that the store splits into packs),
    // placed as `fit` says and encoded within its limit. Returns the files
    // written.
    QList<WrittenFile> write_extras(const StoreProfile& store, const QString& main_source,
                                    const QString& tab_source, const QString& output_dir,
                                    FitMode fit = FitMode::Cell, int stickers = 1) const;

    // The same for several stores at once: every image is made side by side,
    // then written store after store, as far as the first that failed.
    QList<WrittenFile> write_extras(const QList<StoreExtras>& stores, FitMode fit) const;

private:
    // A sheet still arriving, and what is kept of it as its rows pass.
    struct Arrival {
        ArrivingSheet& sheet;
        const SheetSample& sample;
    };

    // split_sheet once the package folder exists; with an `arrival`, `sheet`
    // shares its picture, whose rows are waited for before they are read and
    // given back once cut.
    QStringList split_decoded(QImage sheet, const StampJob& job, KeyingReport* report,
                              const Arrival* arrival = nullptr) const;

    // fit_to_size or fit_content_to_size, as `fit` says.
    QImage fit_as(FitMode fit, QImage img, int target_w, int target_h) const;
};
