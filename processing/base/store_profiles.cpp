#include "processing/base/store_profiles.h"

#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"

#include <QStringList>

namespace {

// The stores' byte limits as they publish them; "KB" read as 1000 bytes,
// the stricter reading, except where a store says KiB.
constexpr qint64 TELEGRAM_STICKER_BYTES = 512'000;
constexpr qint64 TELEGRAM_ICON_BYTES = 128'000;
constexpr qint64 WHATSAPP_STICKER_BYTES = 100'000;
constexpr qint64 WHATSAPP_TRAY_BYTES = 50'000;
constexpr qint64 SIGNAL_STICKER_BYTES = 300 * 1024;
constexpr qint64 DISCORD_STICKER_BYTES = 512'000;
constexpr QSize SQUARE_512(512, 512);

QList<StoreProfile> make_profiles() {
    const QList<int> line_sets(SET_SIZES.begin(), SET_SIZES.end());
    return {
        {.name = QStringLiteral("line"),
         .title = QStringLiteral("LINE"),
         .canvas = STAMP_SIZE,
         .size_rule = SizeRule::AtMostEven,
         .fills = false,
         .margin = ADVISED_MARGIN,
         .formats = {ImageFormat::Png},
         .max_sticker_bytes = MAX_IMAGE_FILE_BYTES,
         .min_count = SET_SIZES.front(),
         .max_count = MAX_SET_SIZE,
         .set_sizes = line_sets,
         .pack_size = 0,
         .folder_prefix = QStringLiteral("stamp_"),
         .digits = 2,
         .extras = {{MAIN_FILE_NAME, MAIN_SIZE, ImageFormat::Png, MAX_IMAGE_FILE_BYTES,
                     ExtraSource::Main},
                    {TAB_FILE_NAME, TAB_SIZE, ImageFormat::Png, MAX_IMAGE_FILE_BYTES,
                     ExtraSource::Tab}},
         .max_zip_bytes = MAX_UPLOAD_ZIP_BYTES,
         .rgb_colour = true,
         .clear_corners = true},
        {.name = QStringLiteral("line-emoji"),
         .title = QStringLiteral("LINE emoji"),
         .canvas = QSize(180, 180),
         .formats = {ImageFormat::Png},
         .max_sticker_bytes = MAX_IMAGE_FILE_BYTES,
         .min_count = 8,
         .max_count = 40,
         .digits = 3,
         .extras = {{TAB_FILE_NAME, TAB_SIZE, ImageFormat::Png, MAX_IMAGE_FILE_BYTES,
                     ExtraSource::Tab}},
         .max_zip_bytes = MAX_UPLOAD_ZIP_BYTES,
         .rgb_colour = true,
         .clear_corners = false},
        {.name = QStringLiteral("telegram"),
         .title = QStringLiteral("Telegram"),
         .canvas = SQUARE_512,
         .size_rule = SizeRule::OneSideExact,
         .formats = {ImageFormat::WebP, ImageFormat::Png},
         .max_sticker_bytes = TELEGRAM_STICKER_BYTES,
         .max_count = 120,
         .extras = {{QStringLiteral("icon.webp"), QSize(100, 100), ImageFormat::WebP,
                     TELEGRAM_ICON_BYTES, ExtraSource::Main}},
         .clear_corners = false},
        {.name = QStringLiteral("whatsapp"),
         .title = QStringLiteral("WhatsApp"),
         .canvas = SQUARE_512,
         .margin = 16,
         .formats = {ImageFormat::WebP},
         .max_sticker_bytes = WHATSAPP_STICKER_BYTES,
         .min_count = 3,
         .max_count = 30,
         .pack_size = 30,
         .extras = {{QStringLiteral("tray.png"), QSize(96, 96), ImageFormat::Png,
                     WHATSAPP_TRAY_BYTES, ExtraSource::Tab}},
         .clear_corners = true},
        {.name = QStringLiteral("signal"),
         .title = QStringLiteral("Signal"),
         .canvas = SQUARE_512,
         .formats = {ImageFormat::WebP, ImageFormat::Png},
         .max_sticker_bytes = SIGNAL_STICKER_BYTES,
         .max_count = 200,
         .clear_corners = false},
        {.name = QStringLiteral("discord"),
         .title = QStringLiteral("Discord"),
         .canvas = QSize(320, 320),
         .formats = {ImageFormat::Png},
         .max_sticker_bytes = DISCORD_STICKER_BYTES,
         .clear_corners = false},
    };
}

} // namespace

const QList<StoreProfile>& store_profiles() {
    static const QList<StoreProfile> PROFILES = make_profiles();
    return PROFILES;
}

const StoreProfile* find_store(const QString& name) {
    for (const StoreProfile& store : store_profiles()) {
        if (store.name == name)
            return &store;
    }
    return nullptr;
}

const StoreProfile& line_store() {
    return store_profiles().front();
}

QString store_names_text() {
    QStringList names;
    for (const StoreProfile& store : store_profiles())
        names.append(store.name);
    return names.join(QStringLiteral(", "));
}

QString format_extension(ImageFormat format) {
    return format == ImageFormat::WebP ? QStringLiteral(".webp") : QStringLiteral(".png");
}

ImageFormat sticker_format(const StoreProfile& store, std::optional<ImageFormat> wanted) {
    return wanted && store.formats.contains(*wanted) ? *wanted : store.formats.front();
}

namespace {

// `prefix`, the number with at least the store's digits, the extension.
QString numbered_name(const StoreProfile& store, const QString& prefix, int number,
                      ImageFormat format) {
    return prefix + QStringLiteral("%1").arg(number, store.digits, 10, QLatin1Char('0')) +
           format_extension(format);
}

// The number for which `name` is exactly numbered_name's, in one of the
// store's formats; 0 when there is none.
int number_in_name(const StoreProfile& store, const QString& prefix, const QString& name) {
    for (const ImageFormat format : store.formats) {
        const QString extension = format_extension(format);
        if (!name.startsWith(prefix) || !name.endsWith(extension))
            continue;
        bool ok = false;
        const int number =
            name.mid(prefix.size(), name.size() - prefix.size() - extension.size()).toInt(&ok);
        if (ok && number > 0 && numbered_name(store, prefix, number, format) == name)
            return number;
    }
    return 0;
}

} // namespace

QString store_sticker_name(const StoreProfile& store, int number, ImageFormat format) {
    return numbered_name(store, store.folder_prefix, number, format);
}

int store_sticker_number(const StoreProfile& store, const QString& name) {
    return number_in_name(store, store.folder_prefix, name);
}

bool store_file_name(const StoreProfile& store, const QString& name) {
    if (store_sticker_number(store, name) > 0)
        return true;
    for (const ExtraImage& extra : store.extras) {
        if (extra.file_name == name)
            return true;
    }
    return false;
}

QString store_upload_name(const StoreProfile& store, int number, ImageFormat format) {
    return numbered_name(store, QString(), number, format);
}

int store_upload_number(const StoreProfile& store, const QString& name) {
    return number_in_name(store, QString(), name);
}

QString pack_folder(const QString& package_folder, int pack) {
    return pack <= 1 ? package_folder
                     : join_path(package_folder, QStringLiteral("pack_%1").arg(pack));
}

int pack_of(const StoreProfile& store, int number) {
    return store.pack_size > 0 ? (number - 1) / store.pack_size + 1 : 1;
}

int number_in_pack(const StoreProfile& store, int number) {
    return store.pack_size > 0 ? (number - 1) % store.pack_size + 1 : number;
}

QString store_package_folder(const QString& package_folder, qsizetype stores,
                             const StoreProfile& store) {
    return stores > 1 ? join_path(package_folder, store.name) : package_folder;
}
