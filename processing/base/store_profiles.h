#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The stores a package is made for, each in one row of one table
// (store_profiles): its canvas, formats, byte limits, counts and file names.
// The README's table of stores says where each figure comes from.

enum class ImageFormat { Png, WebP };

// How a store holds a sticker's width and height to its canvas.
enum class SizeRule {
    AtMostEven,   // within the canvas, each side even
    Exact,        // exactly the canvas
    OneSideExact, // one side exactly the (square) canvas's, the other at most that
};

// Which stamp an image besides the stickers is made from: the one --main
// names, or the one --tab names.
enum class ExtraSource { Main, Tab };

// An image of the package besides the stickers (LINE's main.png, a tray or a
// pack icon), made from a stamp fitted onto its own canvas.
struct ExtraImage {
    QString file_name;
    QSize size;
    ImageFormat format;
    qint64 max_bytes;
    ExtraSource source;
};

// A row of the table; what a row leaves out is the most common value.
struct StoreProfile {
    QString name;  // as --store takes it, and the package's folder among several
    QString title; // as messages name the store
    QSize canvas;
    SizeRule size_rule = SizeRule::Exact;
    // Whether the drawing is enlarged or shrunk to fill the canvas less the
    // margin with either fit; LINE's cell fit only ever shrinks and keeps no
    // margin, as the package always has.
    bool fills = true;
    // The clear margin round the drawing: with --fit content on LINE, with
    // either fit where the store fills its canvas.
    int margin = 0;
    // The formats a sticker may have; the first is what the store gets unless
    // --format picks another of them.
    QList<ImageFormat> formats;
    qint64 max_sticker_bytes;
    // The number of stickers a pack may hold; set_sizes, when not empty, the
    // only numbers allowed. max_count 0: no rule.
    int min_count = 1;
    int max_count = 0;
    QList<int> set_sizes{};
    // A larger set is split into packs of at most this many (0: never); the
    // second pack goes to "pack_2" in the package folder, and so on.
    int pack_size = 0;
    // A sticker's name in the package folder: the prefix, its number with
    // at least this many digits, the format's extension ("stamp_01.png").
    QString folder_prefix{};
    int digits = 2;
    QList<ExtraImage> extras{};
    // The upload ZIP's limit; 0 when the store gives none.
    qint64 max_zip_bytes = 0;
    // Whether the store wants RGB colour (no greyscale, a palette warned of).
    bool rgb_colour = false;
    // Whether the store wants the canvas's corners clear (a margin round the
    // drawing); stores that ask for no margin may get drawings to the edge.
    bool clear_corners = false;
};

// Every store, LINE first.
const QList<StoreProfile>& store_profiles();

// The store named `name` ("line", "telegram", ...); null when there is none.
const StoreProfile* find_store(const QString& name);

// LINE's stickers: the package this program has always made.
const StoreProfile& line_store();

// "line, line-emoji, telegram, ...": the names --store takes.
QString store_names_text();

// ".png" or ".webp".
QString format_extension(ImageFormat format);

// The format the store's stickers get when the run asks for `wanted` (from
// --format): that one where the store takes it, the store's own otherwise.
ImageFormat sticker_format(const StoreProfile& store, std::optional<ImageFormat> wanted);

// The name of sticker `number` (from 1, within its pack) in the package
// folder ("stamp_01.png", "001.png", "01.webp").
QString store_sticker_name(const StoreProfile& store, int number, ImageFormat format);

// The number of the sticker whose file `name` is in a pack's folder of the
// store, when it is exactly what store_sticker_name gives for it in one of
// the store's formats; 0 otherwise.
int store_sticker_number(const StoreProfile& store, const QString& name);

// Whether `name` is a file the store's package writes into a pack's folder:
// a sticker, or an image besides the stickers.
bool store_file_name(const StoreProfile& store, const QString& name);

// The name of sticker `number` (within its pack) in the upload ZIP: LINE's
// "01.png", the folder's name for every other store.
QString store_upload_name(const StoreProfile& store, int number, ImageFormat format);

// The number of the sticker whose name in the upload ZIP `name` is exactly,
// in one of the store's formats; 0 otherwise.
int store_upload_number(const StoreProfile& store, const QString& name);

// The folder of pack `pack` (from 1) within a store's package folder: the
// folder itself for the first, "pack_2" and so on in it after that.
QString pack_folder(const QString& package_folder, int pack);

// Which pack (from 1) sticker `number` of the set (from 1) goes into, and its
// number within that pack.
int pack_of(const StoreProfile& store, int number);
int number_in_pack(const StoreProfile& store, int number);

// The folder a run writes a store's package into: `package_folder` itself
// when the run makes one store's, package_folder/<store name> when several.
QString store_package_folder(const QString& package_folder, qsizetype stores,
                             const StoreProfile& store);
