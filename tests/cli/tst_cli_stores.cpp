// --store end to end on the sample sheet: each store's package holds the
// names, sizes and formats of its profile; several stores in one run give
// what separate runs give; check --store fails each of a store's rules once.

#include "cli_run.h"
#include "processing/encode/webp_codec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString SAMPLE = QStringLiteral(PANELQUILL_SOURCE_DIR "/examples/sample_sheet.png");

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The format and size of an image file, as "webp 512x512".
QString kind_of(const QString& path) {
    const QByteArray bytes = read_all(path);
    if (looks_like_webp(bytes)) {
        const std::optional<QSize> size = webp_size(bytes);
        return size ? QStringLiteral("webp %1x%2").arg(size->width()).arg(size->height())
                    : QStringLiteral("bad webp");
    }
    const QImage image = QImage::fromData(bytes, "PNG");
    return image.isNull() ? QStringLiteral("unreadable")
                          : QStringLiteral("png %1x%2").arg(image.width()).arg(image.height());
}

QStringList numbered(const QString& pattern, int count, int digits) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(pattern.arg(i, digits, 10, QLatin1Char('0')));
    return names;
}

// A lossless WebP of a transparent canvas with a square of noise in it,
// inside the margin (noise no coder shrinks much), or nothing.
QByteArray webp_of(QSize size, bool noise) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(QColor(255, 255, 255, 0));
    QRandomGenerator random(7);
    for (int y = 20; noise && y < size.height() - 20; ++y) {
        for (int x = 20 * 4; x < (size.width() - 20) * 4; ++x)
            image.scanLine(y)[x] = x % 4 == 3 ? 255 : uchar(random.bounded(256));
    }
    return encode_webp(image, {});
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class CliStoresTest : public QObject {
    Q_OBJECT

private slots:
    void each_store_package_data();
    void each_store_package();
    void several_stores_cut_once();
    void a_large_set_goes_into_packs();
    void check_fails_each_rule_once_data();
    void check_fails_each_rule_once();
};

void CliStoresTest::each_store_package_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("stickers");
    QTest::addColumn<QString>("sticker_kind");
    QTest::addColumn<QStringList>("extras"); // name and kind, in turn
    const QStringList webp = numbered(QStringLiteral("%1.webp"), 8, 2);
    QTest::newRow("line") << QStringList{} << numbered(QStringLiteral("stamp_%1.png"), 8, 2)
                          << "png 370x320"
                          << QStringList{"main.png", "png 240x240", "tab.png", "png 96x74"};
    QTest::newRow("line-emoji") << QStringList{"--store", "line-emoji"}
                                << numbered(QStringLiteral("%1.png"), 8, 3) << "png 180x180"
                                << QStringList{"tab.png", "png 96x74"};
    // The sample's cells are square: one side 512, so both.
    QTest::newRow("telegram") << QStringList{"--store", "telegram"} << webp << "webp 512x512"
                              << QStringList{"icon.webp", "webp 100x100"};
    QTest::newRow("telegram png") << QStringList{"--store", "telegram", "--format", "png"}
                                  << numbered(QStringLiteral("%1.png"), 8, 2) << "png 512x512"
                                  << QStringList{"icon.webp", "webp 100x100"};
    QTest::newRow("whatsapp") << QStringList{"--store", "whatsapp"} << webp << "webp 512x512"
                              << QStringList{"tray.png", "png 96x96"};
    QTest::newRow("signal") << QStringList{"--store", "signal"} << webp << "webp 512x512"
                            << QStringList{};
    QTest::newRow("discord") << QStringList{"--store", "discord", "--outline", "6"}
                             << numbered(QStringLiteral("%1.png"), 8, 2) << "png 320x320"
                             << QStringList{};
}

void CliStoresTest::each_store_package() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, stickers);
    QFETCH(QString, sticker_kind);
    QFETCH(QStringList, extras);
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("out"));
    const QString zip = scratch.filePath(QStringLiteral("up.zip"));
    const CliRun run =
        run_cli(options + QStringList{"-o", out, "--zip", zip, SAMPLE}, scratch.path());
    QCOMPARE(run.exit_code, 0);
    QStringList expected = stickers;
    for (qsizetype i = 0; i < extras.size(); i += 2)
        expected.append(extras[i]);
    expected.sort();
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), expected);
    for (const QString& name : stickers)
        QCOMPARE(kind_of(QDir(out).filePath(name)), sticker_kind);
    for (qsizetype i = 0; i < extras.size(); i += 2)
        QCOMPARE(kind_of(QDir(out).filePath(extras[i])), extras[i + 1]);
    // The store's own check passes the package and its ZIP.
    const qsizetype at = options.indexOf(QStringLiteral("--store"));
    const QStringList store = at < 0 ? QStringList{} : QStringList{"--store", options[at + 1]};
    for (const QString& path : {out, zip}) {
        const CliRun check =
            run_cli(QStringList{"check"} + store + QStringList{path}, scratch.path());
        QVERIFY2(check.exit_code == 0, qPrintable(check.out_lines.join(u'\n')));
    }
    // Every file of another store than LINE has its quality said.
    if (at >= 0)
        QCOMPARE(run.err.count(QStringLiteral("note: ")), expected.size());
}

void CliStoresTest::several_stores_cut_once() {
    QTemporaryDir scratch;
    const QStringList stores{"line", "telegram", "whatsapp"};
    const QString together = scratch.filePath(QStringLiteral("together"));
    const CliRun run = run_cli({"-o", together, "--store", stores.join(u','), "--outline", "4",
                                "--fit", "content", SAMPLE},
                               scratch.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(QDir(together).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"line", "telegram", "whatsapp"}));
    for (const QString& store : stores) {
        const QString apart = scratch.filePath(store);
        QCOMPARE(
            run_cli({"-o", apart, "--store", store, "--outline", "4", "--fit", "content", SAMPLE},
                    scratch.path())
                .exit_code,
            0);
        const QStringList names = QDir(apart).entryList(QDir::Files, QDir::Name);
        QCOMPARE(QDir(QDir(together).filePath(store)).entryList(QDir::Files, QDir::Name), names);
        for (const QString& name : names)
            QVERIFY2(read_all(QDir(apart).filePath(name)) ==
                         read_all(QDir(together).filePath(store + u'/' + name)),
                     qPrintable(store + u'/' + name));
    }
}

// A WhatsApp set of more than 30 stickers goes into packs of at most 30, each
// with its own tray and ZIP, numbered from 01 in each, and each pack passes
// the store's check.
void CliStoresTest::a_large_set_goes_into_packs() {
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("out"));
    const QString zip = scratch.filePath(QStringLiteral("up.zip"));
    // Four sheets of nine cells: 36 stickers.
    const CliRun run = run_cli({"--set", "-g", "3x3", "--store", "whatsapp", "-o", out, "--zip",
                                zip, SAMPLE, SAMPLE, SAMPLE, SAMPLE},
                               scratch.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QStringList first = numbered(QStringLiteral("%1.webp"), 30, 2);
    first << QStringLiteral("tray.png");
    first.sort();
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), first);
    QStringList second = numbered(QStringLiteral("%1.webp"), 6, 2);
    second << QStringLiteral("tray.png");
    second.sort();
    const QString pack_2 = QDir(out).filePath(QStringLiteral("pack_2"));
    QCOMPARE(QDir(pack_2).entryList(QDir::Files, QDir::Name), second);
    // The set's 33rd sticker, the third of the second pack, is the fourth
    // sheet's sixth cell: the same drawing as the first sheet's, the 6th.
    QCOMPARE(read_all(QDir(pack_2).filePath(QStringLiteral("03.webp"))),
             read_all(QDir(out).filePath(QStringLiteral("06.webp"))));
    const QString zip_2 = scratch.filePath(QStringLiteral("up-pack2.zip"));
    for (const QString& path : {out, pack_2, zip, zip_2}) {
        const CliRun check = run_cli({"check", "--store", "whatsapp", path}, scratch.path());
        QVERIFY2(check.exit_code == 0, qPrintable(path + u'\n' + check.out_lines.join(u'\n')));
    }
}

void CliStoresTest::check_fails_each_rule_once_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("file"); // replaced, or removed when the bytes are empty
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure"); // the one FAIL's text
    QTest::newRow("bytes") << "whatsapp"
                           << "01.webp" << webp_of(QSize(512, 512), true)
                           << "more than the 100000 bytes the store takes";
    QTest::newRow("size") << "whatsapp"
                          << "02.webp" << webp_of(QSize(500, 512), false)
                          << "500 x 512 pixels, must be 512 x 512";
    QTest::newRow("one side exact") << "telegram"
                                    << "02.webp" << webp_of(QSize(500, 300), false)
                                    << "one side must be 512 and the other at most 512";
    QImage png(512, 512, QImage::Format_RGBA8888);
    png.fill(Qt::transparent);
    QByteArray png_bytes;
    {
        QBuffer buffer(&png_bytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    QTest::newRow("format") << "whatsapp"
                            << "03.webp" << png_bytes << "not a WebP file";
    QTest::newRow("name gap") << "signal"
                              << "04.webp" << QByteArray() << "04.webp is missing";
    QTest::newRow("tray") << "whatsapp"
                          << "tray.png" << QByteArray() << "tray.png is missing";
    QTest::newRow("emoji tab") << "line-emoji"
                               << "tab.png" << QByteArray() << "tab.png is missing";
}

void CliStoresTest::check_fails_each_rule_once() {
    QFETCH(QString, store);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("out"));
    QCOMPARE(run_cli({"-o", out, "--store", store, SAMPLE}, scratch.path()).exit_code, 0);
    const QString path = QDir(out).filePath(file);
    QVERIFY(bytes.isEmpty() ? QFile::remove(path) : write_bytes(path, bytes));
    const CliRun check = run_cli({"check", "--store", store, out}, scratch.path());
    QCOMPARE(check.exit_code, 1);
    const QString all = check.out_lines.join(u'\n');
    QVERIFY2(all.count(QStringLiteral("FAIL ")) == 1, qPrintable(all));
    QVERIFY2(all.contains(failure), qPrintable(all));
}

QTEST_APPLESS_MAIN(CliStoresTest)
#include "tst_cli_stores.moc"
