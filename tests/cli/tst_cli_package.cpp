// End-to-end tests of what panelquill-cli does for the upload: --zip, the
// check command on folders and ZIPs (with what the keying left), --key auto,
// the warning when the key colour misses the background, and --clean-edges on
// backgrounds that the default keying misses. Each runs the real binary.

#include "cli_run.h"
#include "processing/key/sheet_border.h"
#include "processing/store/upload_zip.h"
#include "support/noisy_sheet.h"
#include "support/package_images.h"
#include "support/zip_entries.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

const QColor PURE_GREEN(0, 255, 0);
const QColor GENERATED_GREEN(8, 162, 24); // pure green as a generator painted it
constexpr int NOISE = 3;
// Uneven light across a generated sheet: before noise, its green spans
// (0, 132, 0) to (38, 192, 54), beyond the key colour's tolerance either way.
constexpr int DRIFT = 30;
// Cells for the clean-edges runs: they land unscaled, and the key field has
// room to be measured along their borders.
const QSize KEYED_CELL(80, 80);
// Small cells land on the stamp canvas unscaled, their drawing far from its edges.
const QSize SMALL_CELL(40, 40);
// Cells for packages that are checked: small enough to land unscaled, large
// enough that tab.png still shows the drawing's shape.
const QSize CHECKED_CELL(100, 100);
// Cells a quarter larger than the stamp canvas: the CLI makes them smaller.
const QSize LARGE_CELL(462, 400);
const QSize CANVAS(370, 320);

QString stamp_name(int number) {
    return QStringLiteral("stamp_%1.png").arg(number, 2, 10, QLatin1Char('0'));
}

QStringList stamp_paths(const QString& folder, int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(folder + u'/' + stamp_name(i));
    return paths;
}

QStringList upload_names(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    return names << QStringLiteral("main.png") << QStringLiteral("tab.png");
}

QString save(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG"))
        qFatal("cannot save %s", qPrintable(path));
    return path;
}

bool copy_folder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    }
    return true;
}

std::optional<QColor> colour_in(const QRegularExpressionMatch& match, int first) {
    if (!match.hasMatch())
        return std::nullopt;
    return QColor(match.captured(first).toInt(), match.captured(first + 1).toInt(),
                  match.captured(first + 2).toInt());
}

bool near(const QColor& c, const QColor& expected, int distance) {
    return std::abs(c.red() - expected.red()) <= distance &&
           std::abs(c.green() - expected.green()) <= distance &&
           std::abs(c.blue() - expected.blue()) <= distance;
}

// The first pixel of the outermost rows and columns of `image` that is not
// fully transparent, as text; empty when there is none.
QString opaque_border_pixel(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        for (int x = 0; x < rgba.width(); ++x) {
            const bool border = x == 0 || y == 0 || x == rgba.width() - 1 || y == rgba.height() - 1;
            if (border && qAlpha(rgba.pixel(x, y)) != 0)
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
        }
    }
    return {};
}

// The findings of one line of the check's output, "NAME: FAIL ...; WARN ...",
// when it names `name`.
QStringList line_findings(const QString& line, const QString& name) {
    const QString prefix = name + QStringLiteral(": ");
    if (!line.startsWith(prefix))
        return {QStringLiteral("(another file) ") + line};
    const QString rest = line.mid(prefix.size());
    if (rest == QStringLiteral("OK"))
        return {};
    static const QRegularExpression SEPARATOR(QStringLiteral("; (?=(WARN|FAIL) )"));
    return rest.split(SEPARATOR);
}

// Where a cell of `cell` pixels lands on the stamp canvas: unscaled, centred.
QRect cell_on_canvas(QSize cell) {
    return QRect(QPoint((CANVAS.width() - cell.width()) / 2, (CANVAS.height() - cell.height()) / 2),
                 cell);
}

// Where the DRAWING_RED block of a noisy_sheet or drifting_sheet cell lands.
QRect block_on_canvas(QSize cell) {
    const QRect area = cell_on_canvas(cell);
    return QRect(area.topLeft() + QPoint(cell.width() / 4, cell.height() / 4), cell / 2);
}

// The first pixel of `image` that `counted` takes in and whose colour `right`
// rejects, with that colour, as text; empty when there is none.
template <typename Counted, typename Right>
QString first_wrong_pixel(const QImage& image, Counted counted, Right right) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        for (int x = 0; x < rgba.width(); ++x) {
            const QColor c = rgba.pixelColor(x, y);
            if (counted(QPoint(x, y)) && !right(c))
                return QStringLiteral("(%1, %2) is (%3, %4, %5, %6)")
                    .arg(x)
                    .arg(y)
                    .arg(c.red())
                    .arg(c.green())
                    .arg(c.blue())
                    .arg(c.alpha());
        }
    }
    return {};
}

} // namespace

class CliPackageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void help_names_zip_check_and_auto();
    void zip_data();
    void zip();
    void zip_bad_usage_data();
    void zip_bad_usage();
    void zip_that_cannot_be_written();
    void check_folder_data();
    void check_folder();
    void check_zip_data();
    void check_zip();
    void check_bad_usage_data();
    void check_bad_usage();
    void check_what_keying_left_data();
    void check_what_keying_left();
    void check_passes_clean_edges_of_outlined_drawings();
    void key_auto_keys_a_generated_background();
    void keying_warning_data();
    void keying_warning();
    void clean_edges_needs_a_key_data();
    void clean_edges_needs_a_key();
    void keep_and_inside_warning_data();
    void keep_and_inside_warning();
    void drifting_background_data();
    void drifting_background();
    void key_auto_past_outlines_on_the_border_data();
    void key_auto_past_outlines_on_the_border();

private:
    QTemporaryDir shared;
    QString good_package; // 8 stamps made by the CLI from a clean green sheet
    QString good_zip;     // its upload ZIP, made by the CLI too
};

void CliPackageTest::initTestCase() {
    QVERIFY(shared.isValid());
    // Round drawings: a square one in one colour is what a background left
    // in looks like.
    save(disc_sheet(CHECKED_CELL, 3, 3, PURE_GREEN, DRAWING_RED, false),
         shared.filePath(QStringLiteral("sheet.png")));
    const CliRun run =
        run_cli({QStringLiteral("-o"), QStringLiteral("good"), QStringLiteral("--zip"),
                 QStringLiteral("good.zip"), QStringLiteral("sheet.png")},
                shared.path());
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    good_package = shared.filePath(QStringLiteral("good"));
    good_zip = shared.filePath(QStringLiteral("good.zip"));
}

void CliPackageTest::help_names_zip_check_and_auto() {
    const CliRun help = run_cli({QStringLiteral("--help")}, shared.path());
    QCOMPARE(help.exit_code, 0);
    const QString text = help.out_lines.join(u'\n');
    for (const QString& word : {QStringLiteral("--zip <FILE>"), QStringLiteral("auto"),
                                QStringLiteral("panelquill-cli check PATH")})
        QVERIFY2(text.contains(word), qPrintable(word));

    const CliRun check_help =
        run_cli({QStringLiteral("check"), QStringLiteral("--help")}, shared.path());
    QCOMPARE(check_help.exit_code, 0);
    QCOMPARE(check_help.err, QString());
    QVERIFY(!check_help.out_lines.isEmpty());
    QVERIFY2(check_help.out_lines.first().endsWith(QStringLiteral(" [options] check PATH")),
             qPrintable(check_help.out_lines.first()));
    // The rules on what the keying left, with the way out of a fringe.
    const QString check_text = check_help.out_lines.join(u'\n');
    for (const QString& words :
         {QStringLiteral("the background removed"), QStringLiteral("no rim of the key colour"),
          QStringLiteral("(try --clean-edges)"),
          QStringLiteral("no inside of a drawing made transparent")})
        QVERIFY2(check_text.contains(words), qPrintable(words));
}

void CliPackageTest::zip_data() {
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stickers");
    const QString warning = QStringLiteral(
        "warning: the package has %1 stickers; the store takes sets of 8, 16, 24, 32 or 40\n");
    QTest::addColumn<QString>("err");
    QTest::newRow("3x3, 8") << 3 << 8 << 8 << QString();
    const QString short_count = QStringLiteral(
        "warning: \"s.png\" has %1 cells in a %2x%2 grid: %1 stamps written, not the %3 asked "
        "for\n");
    QTest::newRow("3x3 asked for 12: 9")
        << 3 << 12 << 9 << short_count.arg(9).arg(3).arg(12) + warning.arg(9);
    QTest::newRow("4x4, 16") << 4 << 16 << 16 << QString();
    QTest::newRow("2x2 asked for 8: 4")
        << 2 << 8 << 4 << short_count.arg(4).arg(2).arg(8) + warning.arg(4);
}

// The ZIP holds the package's files, renamed, at its root and in stamp order;
// its path is printed after the stamps'.
void CliPackageTest::zip() {
    QFETCH(int, grid);
    QFETCH(int, count);
    QFETCH(int, stickers);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(noisy_sheet(SMALL_CELL, grid, grid, PURE_GREEN, 0), dir.filePath(QStringLiteral("s.png")));

    const CliRun run =
        run_cli({QStringLiteral("-g"), QStringLiteral("%1x%1").arg(grid), QStringLiteral("-n"),
                 QString::number(count), QStringLiteral("-o"), QStringLiteral("pkg"),
                 QStringLiteral("--zip"), QStringLiteral("out/up.zip"), QStringLiteral("s.png")},
                dir.path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), stickers) << "out/up.zip");

    const auto entries = zip_entries(dir.filePath(QStringLiteral("out/up.zip")));
    QVERIFY(entries);
    QCOMPARE(zip_entry_names(*entries), upload_names(stickers));
    const QStringList sources = QStringList(run.out_lines.mid(0, stickers))
                                << QStringLiteral("pkg/main.png") << QStringLiteral("pkg/tab.png");
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QByteArray original = read_file(dir.filePath(sources[i]));
        QVERIFY(!original.isEmpty());
        QVERIFY2(entries->at(i).data == original, qPrintable(sources[i]));
    }
}

void CliPackageTest::zip_bad_usage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("two sheets") << QStringList{"--zip", "up.zip", "--into",
                                               "all",   "a.png",  "b.png"};
    QTest::newRow("no file name") << QStringList{"--zip=", "a.png"};
    QTest::newRow("count 0") << QStringList{"--zip", "up.zip", "-n", "0", "a.png"};
    QTest::newRow("auto and no key") << QStringList{"--key", "auto", "--no-key", "a.png"};
}

void CliPackageTest::zip_bad_usage() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(noisy_sheet(SMALL_CELL, 3, 3, PURE_GREEN, 0), dir.filePath(QStringLiteral("a.png")));
    save(noisy_sheet(SMALL_CELL, 3, 3, PURE_GREEN, 0), dir.filePath(QStringLiteral("b.png")));

    const CliRun run = run_cli(arguments, dir.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out_lines, QStringList());
    QVERIFY2(run.err.endsWith(QStringLiteral("\nTry 'panelquill-cli --help'.\n")),
             qPrintable(run.err));
    QCOMPARE(folder_entries(dir.path()), (QStringList{"a.png", "b.png"}));
}

// The package is made and listed; only the ZIP fails, and the run with it.
void CliPackageTest::zip_that_cannot_be_written() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(noisy_sheet(SMALL_CELL, 3, 3, PURE_GREEN, 0), dir.filePath(QStringLiteral("s.png")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.zip")));

    const CliRun run =
        run_cli({QStringLiteral("-o"), QStringLiteral("pkg"), QStringLiteral("--zip"),
                 QStringLiteral("taken.zip"), QStringLiteral("s.png")},
                dir.path());
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), 8));
    QVERIFY2(run.err.startsWith(QStringLiteral("error: Cannot write the upload ZIP \"taken.zip\"")),
             qPrintable(run.err));
    QCOMPARE(run.err.count(u'\n'), 1);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken.zip"))).isDir());
}

void CliPackageTest::check_folder_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("line"); // the start of the one line that is not OK

    QTest::newRow("good") << "none" << 0 << QString();
    QTest::newRow("wrong size") << "wrong size" << 1
                                << "main.png: FAIL 200 x 200 pixels, must be 240 x 240";
    QTest::newRow("odd dimensions")
        << "odd dimensions" << 1
        << "stamp_02.png: FAIL 369 x 320 pixels, width and height must be even";
    QTest::newRow("opaque corner")
        << "opaque corner" << 1 << "stamp_03.png: FAIL not transparent at the corner (0, 0)";
    QTest::newRow("drawing touching the edge")
        << "touching" << 0 << "stamp_04.png: WARN the drawing touches the edge";
    QTest::newRow("file over 1 MB")
        << "over 1 MB" << 1 << "stamp_05.png: FAIL 1100000 bytes, more than 1000000 (1 MB)";
    QTest::newRow("greyscale") << "greyscale" << 1
                               << "stamp_06.png: FAIL greyscale, must be RGB colour";
    QTest::newRow("not a PNG") << "not a PNG" << 1 << "stamp_07.png: FAIL not a PNG file";
    QTest::newRow("set of 9")
        << "set of 9" << 1 << "pkg: FAIL 9 stickers, the store takes sets of 8, 16, 24, 32 or 40";
    QTest::newRow("no tab") << "no tab" << 1 << "pkg: FAIL tab.png is missing";
}

// One fault at a time in a package the CLI made: the line of the file at fault
// says what is wrong and every other line stays OK.
void CliPackageTest::check_folder() {
    QFETCH(QString, fault);
    QFETCH(int, exit_code);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pkg = dir.filePath(QStringLiteral("pkg"));
    QVERIFY(copy_folder(good_package, pkg));
    const auto file = [&pkg](const QString& name) { return pkg + u'/' + name; };
    const auto stamp = [&file](int number) { return QImage(file(stamp_name(number))); };

    if (fault == "wrong size")
        QVERIFY(write_file(file("main.png"), png(drawing({200, 200}, 20))));
    else if (fault == "odd dimensions")
        QVERIFY(write_file(file(stamp_name(2)), png(drawing({369, 320}, 40))));
    else if (fault == "opaque corner")
        QVERIFY(write_file(file(stamp_name(3)), png(with_pixel(stamp(3), {0, 0}, INK))));
    else if (fault == "touching")
        QVERIFY(write_file(file(stamp_name(4)), png(with_pixel(stamp(4), {369, 150}, INK))));
    else if (fault == "over 1 MB")
        QVERIFY(
            write_file(file(stamp_name(5)), padded_png(read_file(file(stamp_name(5))), 1100000)));
    else if (fault == "greyscale")
        QVERIFY(write_file(file(stamp_name(6)),
                           png(stamp(6).convertToFormat(QImage::Format_Grayscale8))));
    else if (fault == "not a PNG")
        QVERIFY(write_file(file(stamp_name(7)), encode_with_qt(stamp(7), "bmp")));
    else if (fault == "set of 9")
        QVERIFY(QFile::copy(file(stamp_name(8)), file(stamp_name(9))));
    else if (fault == "no tab")
        QVERIFY(QFile::remove(file("tab.png")));

    const CliRun run = run_cli({QStringLiteral("check"), QStringLiteral("pkg")}, dir.path());
    QCOMPARE(run.exit_code, exit_code);
    QCOMPARE(run.err, QString());
    QVERIFY(!run.out_lines.isEmpty());
    QVERIFY2(run.out_lines.last().startsWith(QStringLiteral("summary: ")),
             qPrintable(run.out_lines.last()));
    int faulty = 0;
    for (const QString& out : run.out_lines.mid(0, run.out_lines.size() - 1)) {
        if (!line.isEmpty() && out.startsWith(line))
            ++faulty;
        else
            QVERIFY2(out.endsWith(QStringLiteral(": OK")), qPrintable(out));
    }
    QCOMPARE(faulty, line.isEmpty() ? 0 : 1);
}

void CliPackageTest::check_zip_data() {
    QTest::addColumn<QString>("extra"); // an entry added to the good ZIP's; empty: the ZIP itself
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("line");
    QTest::newRow("good ZIP from --zip") << QString() << 0 << QString();
    QTest::newRow("stray entry") << "notes.txt" << 1
                                 << "notes.txt: FAIL not allowed in the upload ZIP";
    QTest::newRow("entry in a subfolder")
        << "stickers/09.png" << 1 << "stickers/09.png: FAIL in a subfolder";
    // Names that could forge a line of the output are quoted, escaped.
    QTest::newRow("name with a line break")
        << "x.png\nsummary: 8 stickers, 10 files checked; 0 failures, 0 warnings" << 1
        << "\"x.png\\nsummary: 8 stickers, 10 files checked; 0 failures, 0 warnings\": FAIL ";
    QTest::newRow("name with a tab, a quote and a backslash")
        << "a\tb\"c\\d.png" << 1 << "\"a\\tb\\\"c\\\\d.png\": FAIL ";
    QTest::newRow("name like the summary line")
        << "summary: 8 stickers" << 1 << "\"summary: 8 stickers\": FAIL ";
    QTest::newRow("name like the ZIP's own line") << "whole" << 1 << "\"whole\": FAIL ";
}

void CliPackageTest::check_zip() {
    QFETCH(QString, extra);
    QFETCH(int, exit_code);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zip_path = dir.filePath(QStringLiteral("upload.zip"));
    if (extra.isEmpty()) {
        QVERIFY(QFile::copy(good_zip, zip_path));
    } else {
        QList<UploadEntry> entries = upload_entries(stamp_paths(good_package, 8), good_package);
        entries.append({extra, good_package + QStringLiteral("/stamp_01.png")});
        QVERIFY(write_file(zip_path, build_zip(entries)));
    }

    const CliRun run = run_cli({QStringLiteral("check"), QStringLiteral("upload.zip")}, dir.path());
    QCOMPARE(run.exit_code, exit_code);
    QCOMPARE(run.err, QString());
    QStringList expected;
    for (const QString& name : upload_names(8))
        expected.append(name + QStringLiteral(": OK"));
    if (!line.isEmpty()) {
        QCOMPARE(run.out_lines.size(), expected.size() + 3);
        QVERIFY2(run.out_lines[expected.size()].startsWith(line),
                 qPrintable(run.out_lines[expected.size()]));
        expected.append(run.out_lines[expected.size()]);
    }
    const qsizetype files = expected.size();
    expected << QStringLiteral("upload.zip: OK")
             << QStringLiteral("summary: 8 stickers, %1 files checked; %2 failure%3, 0 warnings")
                    .arg(files)
                    .arg(line.isEmpty() ? 0 : 1)
                    .arg(line.isEmpty() ? "s" : "");
    QCOMPARE(run.out_lines, expected);
}

void CliPackageTest::check_bad_usage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usage"); // whether the usage is printed, or an error alone
    QTest::newRow("no path") << QStringList{"check"} << true;
    QTest::newRow("two paths") << QStringList{"check", "pkg", "pkg"} << true;
    QTest::newRow("unknown option") << QStringList{"check", "--frobnicate", "pkg"} << true;
    QTest::newRow("missing path") << QStringList{"check", "missing"} << false;
    QTest::newRow("text file") << QStringList{"check", "notes.txt"} << false;
    QTest::newRow("ZIP cut short") << QStringList{"check", "cut.zip"} << false;
}

void CliPackageTest::check_bad_usage() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, usage);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(copy_folder(good_package, dir.filePath(QStringLiteral("pkg"))));
    QVERIFY(write_file(dir.filePath(QStringLiteral("notes.txt")), "not a package\n"));
    const QByteArray zip = read_file(good_zip);
    QVERIFY(write_file(dir.filePath(QStringLiteral("cut.zip")), zip.left(zip.size() / 2)));

    const CliRun run = run_cli(arguments, dir.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out_lines, QStringList());
    QCOMPARE(run.err.endsWith(QStringLiteral("\nTry 'panelquill-cli check --help'.\n")), usage);
    QVERIFY(!run.err.contains(QStringLiteral("Usage: ")));
    if (!usage)
        QVERIFY2(run.err.startsWith(QStringLiteral("error: ")), qPrintable(run.err));
}

void CliPackageTest::check_what_keying_left_data() {
    QTest::addColumn<QImage>("sheet");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exit_code");
    // The beginnings of every stamp's findings, in order; none: OK.
    QTest::addColumn<QStringList>("stamp_findings");
    QTest::addColumn<QStringList>("main_findings"); // the same for main.png
    QTest::addColumn<QStringList>("tab_findings");  // and for tab.png
    QTest::addColumn<QString>("summary");

    const QImage hard = disc_sheet(CHECKED_CELL, 3, 3, PURE_GREEN, DRAWING_RED, false);
    const QImage soft = disc_sheet(CHECKED_CELL, 3, 3, PURE_GREEN, DRAWING_RED, true);
    // Cells larger than a sticker, made smaller as most sheets' are.
    const QImage large = disc_sheet(LARGE_CELL, 3, 3, PURE_GREEN, DRAWING_RED, true);
    // Discs whose fill is within the key's tolerance of it, in a dark outline.
    const QImage green_fill = disc_sheet(LARGE_CELL, 3, 3, PURE_GREEN, QColor(15, 235, 25), true,
                                         QPen(QColor(30, 20, 20), 4));
    const QStringList left_in{QStringLiteral("FAIL the background was not removed: opaque (0, 255, "
                                             "0) runs along the drawing's edges (")};
    const QStringList rim{QStringLiteral("WARN a green fringe along the drawing's edge (")};
    const QStringList inside{QStringLiteral("WARN the inside of the drawing is transparent (")};
    const QStringList ok;

    QTest::newRow("no key: the background stays")
        << hard << QStringList{"--no-key"} << 1 << left_in << left_in << left_in
        << "summary: 8 stickers, 10 files checked; 10 failures, 0 warnings";
    QTest::newRow("default key: clean")
        << hard << QStringList{} << 0 << ok << ok << ok
        << "summary: 8 stickers, 10 files checked; 0 failures, 0 warnings";
    // The rim where the drawings were anti-aliased into the green is outside
    // the key's tolerance. main.png still shows it; tab.png shrinks it into
    // the drawing.
    QTest::newRow("default key: a green rim stays")
        << soft << QStringList{} << 0 << rim << rim << ok
        << "summary: 8 stickers, 10 files checked; 0 failures, 9 warnings";
    // Clean edges unmixes the green from the rim.
    QTest::newRow("clean edges: no green rim")
        << soft << QStringList{"--clean-edges"} << 0 << ok << ok << ok
        << "summary: 8 stickers, 10 files checked; 0 failures, 0 warnings";
    // Made smaller, the rim is softer and the drawing's alpha dips just below
    // 255 here and there; the rim still shows all round.
    QTest::newRow("larger cells, default key: a green rim stays")
        << large << QStringList{} << 0 << rim << rim << ok
        << "summary: 8 stickers, 10 files checked; 0 failures, 9 warnings";
    QTest::newRow("larger cells, clean edges: no green rim")
        << large << QStringList{"--clean-edges"} << 0 << ok << ok << ok
        << "summary: 8 stickers, 10 files checked; 0 failures, 0 warnings";
    // The key takes the fill and leaves the outline, with a rim on both sides.
    QTest::newRow("default key: the fill goes with the key")
        << green_fill << QStringList{} << 0 << rim + inside << inside << inside
        << "summary: 8 stickers, 10 files checked; 0 failures, 18 warnings";
    // Flat red cards with square corners, cut cleanly: they may be a
    // background left in, but nothing says so for certain.
    QImage cards(CHECKED_CELL.width() * 3, CHECKED_CELL.height() * 3, QImage::Format_RGB32);
    cards.fill(PURE_GREEN);
    QPainter painter(&cards);
    for (int cell = 0; cell < 9; ++cell)
        painter.fillRect(QRect(cell % 3 * CHECKED_CELL.width() + 20,
                               cell / 3 * CHECKED_CELL.height() + 25, 60, 50),
                         DRAWING_RED);
    painter.end();
    const QStringList card{
        QStringLiteral("WARN the background may not have been removed: opaque (")};
    QTest::newRow("default key: flat cards")
        << cards << QStringList{} << 0 << card << card << card
        << "summary: 8 stickers, 10 files checked; 0 failures, 10 warnings";
}

// A package the CLI made from a green sheet, held against the rules on what
// the keying left: every stamp's line says the same, and so does each of
// main.png's and tab.png's.
void CliPackageTest::check_what_keying_left() {
    QFETCH(QImage, sheet);
    QFETCH(QStringList, options);
    QFETCH(int, exit_code);
    QFETCH(QStringList, stamp_findings);
    QFETCH(QStringList, main_findings);
    QFETCH(QStringList, tab_findings);
    QFETCH(QString, summary);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(sheet, dir.filePath(QStringLiteral("s.png")));
    const CliRun make =
        run_cli(options << QStringLiteral("-o") << QStringLiteral("pkg") << QStringLiteral("s.png"),
                dir.path());
    QCOMPARE(make.exit_code, 0);

    const CliRun run = run_cli({QStringLiteral("check"), QStringLiteral("pkg")}, dir.path());
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, exit_code);
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        names.append(stamp_name(i));
    names << QStringLiteral("main.png") << QStringLiteral("tab.png") << QStringLiteral("pkg");
    QCOMPARE(run.out_lines.size(), names.size() + 1);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QStringList expected = i < 8    ? stamp_findings
                                     : i == 8 ? main_findings
                                     : i == 9 ? tab_findings
                                              : QStringList();
        const QStringList findings = line_findings(run.out_lines[i], names[i]);
        QVERIFY2(findings.size() == expected.size(), qPrintable(run.out_lines[i]));
        for (qsizetype f = 0; f < findings.size(); ++f)
            QVERIFY2(findings[f].startsWith(expected[f]), qPrintable(run.out_lines[i]));
    }
    QCOMPARE(run.out_lines.last(), summary);
}

// Outlined shapes on a generator's green, among them a rounded square with
// straight dark sides and an outlined yellow triangle: clean edges leaves
// neither a background nor a coloured rim for the check to find.
void CliPackageTest::check_passes_clean_edges_of_outlined_drawings() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheet =
        QStringLiteral(PANELQUILL_SOURCE_DIR "/tests/cli/fixtures/antialiased_sheet.png");
    const CliRun make = run_cli(
        {QStringLiteral("--clean-edges"), QStringLiteral("-o"), QStringLiteral("pkg"), sheet},
        dir.path());
    QCOMPARE(make.exit_code, 0);
    QCOMPARE(make.err, QString());
    const CliRun run = run_cli({QStringLiteral("check"), QStringLiteral("pkg")}, dir.path());
    QCOMPARE(run.exit_code, 0);
    QVERIFY(!run.out_lines.isEmpty());
    QCOMPARE(run.out_lines.last(),
             QStringLiteral("summary: 8 stickers, 10 files checked; 0 failures, 0 warnings"));
}

// A background that came out as (8, 162, 24) with noise is keyed away
// entirely when the key is taken from the sheet's border, and the drawing
// stays.
void CliPackageTest::key_auto_keys_a_generated_background() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Cells of the canvas size land unscaled and fill it: the stamp's border
    // is the cell's.
    save(noisy_sheet(CANVAS, 2, 2, GENERATED_GREEN, NOISE), dir.filePath(QStringLiteral("s.png")));

    const CliRun run =
        run_cli({QStringLiteral("--key"), QStringLiteral("auto"), QStringLiteral("-g"),
                 QStringLiteral("2x2"), QStringLiteral("-n"), QStringLiteral("4"),
                 QStringLiteral("-o"), QStringLiteral("pkg"), QStringLiteral("s.png")},
                dir.path());
    QCOMPARE(run.exit_code, 0);
    const QRegularExpression key_line(QStringLiteral(
        "^key colour from the border of \"s\\.png\": \\((\\d+), (\\d+), (\\d+)\\)\\n$"));
    const std::optional<QColor> key = colour_in(key_line.match(run.err), 1);
    QVERIFY2(key, qPrintable(run.err));
    QVERIFY2(near(*key, GENERATED_GREEN, NOISE), qPrintable(run.err));
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), 4));
    for (const QString& path : run.out_lines) {
        const QImage stamp(dir.filePath(path));
        QCOMPARE(stamp.size(), CANVAS);
        QCOMPARE(opaque_border_pixel(stamp), QString());
        QCOMPARE(stamp.pixelColor(CANVAS.width() / 2, CANVAS.height() / 2), DRAWING_RED);
    }
}

void CliPackageTest::keying_warning_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("warning"); // a pattern for the warning; empty: no warning

    const QString missed_colour = QStringLiteral(
        "^warning: the background of \"s\\.png\" looks like \\((\\d+), (\\d+), (\\d+)\\), which "
        "is outside the key colour's tolerance \\(only 0% of the cell borders became "
        "transparent\\); try --key (\\d+),(\\d+),(\\d+) or --key auto\\n$");
    // Of the first 8 cells of 40 x 40, 397 of 1248 border pixels lie on the
    // sheet's edge.
    const QString missed_cells = QStringLiteral(
        "^warning: only 31% of the cell borders of \"s\\.png\" became transparent; the background "
        "may not be one flat colour, or the drawings may fill their cells\\n$");
    QTest::newRow("generated green, default key") << "generated" << QStringList{} << missed_colour;
    QTest::newRow("generated green, key as found")
        << "generated" << QStringList{"-k", "8,162,24"} << QString();
    QTest::newRow("clean green, default key") << "clean" << QStringList{} << QString();
    QTest::newRow("clean green, no key") << "clean" << QStringList{"--no-key"} << QString();
    QTest::newRow("drawings filling their cells") << "filled" << QStringList{} << missed_cells;
}

void CliPackageTest::keying_warning() {
    QFETCH(QString, sheet);
    QFETCH(QStringList, options);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image;
    if (sheet == "generated") {
        image = noisy_sheet(SMALL_CELL, 3, 3, GENERATED_GREEN, NOISE);
    } else if (sheet == "clean") {
        image = noisy_sheet(SMALL_CELL, 3, 3, PURE_GREEN, 0);
    } else {
        // Red up to a green frame round the sheet: only the sheet's edge is
        // keyed, about a third of the cells' borders.
        image = QImage(SMALL_CELL.width() * 3, SMALL_CELL.height() * 3, QImage::Format_RGB32);
        image.fill(PURE_GREEN);
        QPainter(&image).fillRect(image.rect().adjusted(1, 1, -1, -1), DRAWING_RED);
    }
    save(image, dir.filePath(QStringLiteral("s.png")));

    const CliRun run =
        run_cli(options << QStringLiteral("-o") << QStringLiteral("pkg") << QStringLiteral("s.png"),
                dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), 8));
    if (warning.isEmpty()) {
        QCOMPARE(run.err, QString());
        return;
    }
    const QRegularExpressionMatch match = QRegularExpression(warning).match(run.err);
    QVERIFY2(match.hasMatch(), qPrintable(run.err));
    if (sheet == "generated") {
        // The colour named is the background's, and the advice is to key it.
        const std::optional<QColor> named = colour_in(match, 1);
        QVERIFY(named);
        QVERIFY2(near(*named, GENERATED_GREEN, NOISE), qPrintable(run.err));
        QCOMPARE(colour_in(match, 4), named);
    }
}

void CliPackageTest::clean_edges_needs_a_key_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("clean edges, then no key") << QStringList{"--clean-edges", "--no-key", "s.png"};
    QTest::newRow("no key, then clean edges") << QStringList{"--no-key", "--clean-edges", "s.png"};
}

// Clean edges is a way of keying; without a key colour there is nothing for
// it to do, and the run stops before writing anything.
void CliPackageTest::clean_edges_needs_a_key() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(noisy_sheet(SMALL_CELL, 3, 3, PURE_GREEN, 0), dir.filePath(QStringLiteral("s.png")));

    const CliRun run = run_cli(arguments, dir.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out_lines, QStringList());
    QVERIFY2(run.err.startsWith(QStringLiteral("--clean-edges needs a key colour; it cannot be "
                                               "used with --no-key.\n")),
             qPrintable(run.err));
    QVERIFY2(run.err.endsWith(QStringLiteral("\nTry 'panelquill-cli --help'.\n")),
             qPrintable(run.err));
    QCOMPARE(folder_entries(dir.path()), QStringList{"s.png"});
}

namespace {

// What fills the rings of ring_sheet.
enum class RingInside { Key, Fade };

// Cells of 100 x 100 px over pure green, each a dark ring of radius 40 and
// width 6; inside it the key itself, or, with the ring open at the top, the
// key in the middle and a light green fading in from there towards the ring.
QImage ring_sheet(RingInside inside) {
    constexpr int CELL = 100;
    QImage sheet(CELL * 3, CELL * 3, QImage::Format_RGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const double d = std::hypot(x % CELL + 0.5 - CELL / 2.0, y % CELL + 0.5 - CELL / 2.0);
            // The fading ring is open at the top, the key running in.
            const bool opening = inside == RingInside::Fade && std::abs(x % CELL - CELL / 2) < 6 &&
                                 y % CELL < CELL / 2;
            const double ring =
                opening ? 0.0 : std::clamp(40.5 - d, 0.0, 1.0) * std::clamp(d - 33.5, 0.0, 1.0);
            double a = 0.0;
            if (inside == RingInside::Fade && d < 34 && !opening)
                a = std::clamp((d - 8.0) / 26.0, 0.0, 1.0);
            const auto mix = [&](int art, int key) {
                return int(std::lround(a * art + (1 - a) * key));
            };
            const int r = mix(140, 0), g = mix(230, 255), b = mix(140, 0);
            const auto over = [&](int c) { return int(std::lround(ring * 20 + (1 - ring) * c)); };
            sheet.setPixel(x, y, qRgb(over(r), over(g), over(b)));
        }
    }
    return sheet;
}

} // namespace

void CliPackageTest::keep_and_inside_warning_data() {
    QTest::addColumn<int>("inside");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("centre_alpha");
    QTest::addColumn<bool>("warned");
    QTest::newRow("a ring round the background")
        << int(RingInside::Key) << QStringList{"--clean-edges"} << 0 << false;
    QTest::newRow("the key kept inside the ring")
        << int(RingInside::Key) << QStringList{"--clean-edges", "--keep", "#00ff00"} << 255
        << false;
    QTest::newRow("a fade inside the ring cleared")
        << int(RingInside::Fade) << QStringList{"--clean-edges"} << 0 << true;
    QTest::newRow("the default keying says nothing")
        << int(RingInside::Fade) << QStringList{} << 0 << false;
}

// --keep keeps a colour of the drawing that the background does not reach;
// when clean edges clears a part inside a drawing that the default keying
// keeps, the stamps are named.
void CliPackageTest::keep_and_inside_warning() {
    QFETCH(int, inside);
    QFETCH(QStringList, options);
    QFETCH(int, centre_alpha);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(ring_sheet(RingInside(inside)), dir.filePath(QStringLiteral("s.png")));

    const CliRun run = run_cli(options << "-n"
                                       << "3"
                                       << "-o"
                                       << "pkg"
                                       << "s.png",
                               dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), 3));
    const QImage stamp(dir.filePath(QStringLiteral("pkg/stamp_02.png")));
    QCOMPARE(qAlpha(stamp.pixel(stamp.width() / 2, stamp.height() / 2)), centre_alpha);
    QCOMPARE(qAlpha(stamp.pixel(2, 2)), 0);
    if (warned) {
        QCOMPARE(run.err, QStringLiteral("warning: clean edges made parts inside the drawings of "
                                         "\"s.png\" transparent (stamps 1, 2, 3), which the "
                                         "default keying keeps; the drawing may have been cut: "
                                         "check them, and keep a colour of the drawing with "
                                         "--keep R,G,B\n"));
    } else {
        QCOMPARE(run.err, QString());
    }
}

void CliPackageTest::drifting_background_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("keyed"); // whether the background becomes transparent, without warning
    QTest::newRow("clean edges, default key") << QStringList{"--clean-edges"} << true;
    QTest::newRow("clean edges, key as painted")
        << QStringList{"--clean-edges", "-k", "8,162,24"} << true;
    QTest::newRow("default keying, default key") << QStringList{} << false;
}

// A generated green under uneven light, far from the default key: clean edges
// finds each cell's own green and follows it across the cell, so every stamp
// holds the drawing alone; the default keying leaves it all and says so.
void CliPackageTest::drifting_background() {
    QFETCH(QStringList, options);
    QFETCH(bool, keyed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(drifting_sheet(KEYED_CELL, 3, 3, GENERATED_GREEN, NOISE, DRIFT),
         dir.filePath(QStringLiteral("s.png")));

    const CliRun run =
        run_cli(options << QStringLiteral("-o") << QStringLiteral("pkg") << QStringLiteral("s.png"),
                dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), 8));
    if (keyed) {
        QCOMPARE(run.err, QString());
    } else {
        const QRegularExpression missed(QStringLiteral(
            "^warning: the background of \"s\\.png\" looks like \\((\\d+), (\\d+), "
            "(\\d+)\\), which is outside the key colour's tolerance \\(only 0% of the cell "
            "borders became transparent\\); try --key (\\d+),(\\d+),(\\d+) or --key auto\\n$"));
        const QRegularExpressionMatch match = missed.match(run.err);
        QVERIFY2(match.hasMatch(), qPrintable(run.err));
        const std::optional<QColor> named = colour_in(match, 1);
        QVERIFY2(near(*named, GENERATED_GREEN, DRIFT + NOISE), qPrintable(run.err));
        QCOMPARE(colour_in(match, 4), named);
    }

    // The block's edges are sharp: every pixel of the cell is background or
    // drawing, and comes out wholly one or the other.
    const QRect cell = cell_on_canvas(KEYED_CELL);
    const QRect block = block_on_canvas(KEYED_CELL);
    for (const QString& path : run.out_lines) {
        const QImage stamp(dir.filePath(path));
        QCOMPARE(stamp.size(), CANVAS);
        const QString background = first_wrong_pixel(
            stamp, [&](QPoint p) { return cell.contains(p) && !block.contains(p); },
            [&](const QColor& c) { return keyed ? c.alpha() == 0 : c.alpha() == 255; });
        QVERIFY2(background.isEmpty(), qPrintable(path + u' ' + background));
        const QString drawing = first_wrong_pixel(
            stamp, [&](QPoint p) { return block.contains(p); },
            [](const QColor& c) { return c == DRAWING_RED; });
        QVERIFY2(drawing.isEmpty(), qPrintable(path + u' ' + drawing));
    }
}

void CliPackageTest::key_auto_past_outlines_on_the_border_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("default keying") << QStringList{};
    QTest::newRow("clean edges") << QStringList{"--clean-edges"};
}

// Drawings with thick black outlines run off a noisy generated green: black
// is the most common exact colour of the sheet's edge, yet --key auto names
// the green, the same in either mode, and keys the background well enough
// that no warning follows.
void CliPackageTest::key_auto_past_outlines_on_the_border() {
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage sheet = outlined_sheet(CHECKED_CELL, 3, 3, GENERATED_GREEN, NOISE, 12, 3);
    const std::optional<RgbTriple> most_common = most_common_border_colour(sheet);
    QVERIFY(most_common);
    QVERIFY(most_common->r == 0 && most_common->g == 0 && most_common->b == 0);
    save(sheet, dir.filePath(QStringLiteral("s.png")));

    const CliRun run =
        run_cli(options << QStringLiteral("--key") << QStringLiteral("auto") << QStringLiteral("-o")
                        << QStringLiteral("pkg") << QStringLiteral("s.png"),
                dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), 8));
    const QRegularExpression key_line(QStringLiteral(
        "^key colour from the border of \"s\\.png\": \\((\\d+), (\\d+), (\\d+)\\)\\n$"));
    const std::optional<QColor> key = colour_in(key_line.match(run.err), 1);
    QVERIFY2(key, qPrintable(run.err));
    QVERIFY2(near(*key, GENERATED_GREEN, 4), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CliPackageTest)
#include "tst_cli_package.moc"
