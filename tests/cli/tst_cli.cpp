// End-to-end tests of panelquill-cli: each runs the real binary on sheets
// painted here and checks its exit status, its output and the files written.

#include "cli_run.h"
#include "processing/base/package_paths.h"
#include "processing/image_processor.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Sheets are painted as a grid of CELL x CELL cells on the green key colour,
// with a red BLOCK x BLOCK square in the middle of each cell. A cell that
// small lands on the stamp canvas unscaled, centred.
constexpr int CELL = 40;
constexpr int BLOCK = 20;
const QColor KEY_GREEN(0, 255, 0);
const QColor BLOCK_RED(255, 0, 0);

// Paints a sheet of rows x cols cells and saves it as PNG; returns its path.
QString paint_sheet(const QString& path, int rows = 3, int cols = 3) {
    QImage sheet(cols * CELL, rows * CELL, QImage::Format_RGB32);
    sheet.fill(KEY_GREEN);
    QPainter painter(&sheet);
    const int inset = (CELL - BLOCK) / 2;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            painter.fillRect(c * CELL + inset, r * CELL + inset, BLOCK, BLOCK, BLOCK_RED);
    }
    painter.end();
    if (!sheet.save(path, "PNG"))
        qFatal("cannot save the test sheet %s", qPrintable(path));
    return path;
}

// The stamp paths a package folder of `count` stamps is expected to list.
QStringList stamp_paths(const QString& folder, int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(
            join_path(folder, QStringLiteral("stamp_%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    return paths;
}

// Whether every path (relative ones taken from `base`) is a stamp-sized image.
bool all_stamps_written(const QStringList& paths, const QString& base) {
    const LineStampProcessor processor;
    for (const QString& path : paths) {
        const QImage stamp(QDir(base).absoluteFilePath(path));
        if (stamp.size() != QSize(processor.STAMP_WIDTH, processor.STAMP_HEIGHT))
            return false;
    }
    return true;
}

// A whole package: the stamps plus main.png and tab.png.
bool package_complete(const QString& folder, int count) {
    return all_stamps_written(stamp_paths(folder, count), QString()) &&
           QFile::exists(join_path(folder, QStringLiteral("main.png"))) &&
           QFile::exists(join_path(folder, QStringLiteral("tab.png")));
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void help_and_version();
    void bad_usage_data();
    void bad_usage();
    void grid_and_count_data();
    void grid_and_count();
    void key_colour_data();
    void key_colour();
    void dated_folder_data();
    void dated_folder();
    void dated_folder_is_never_someone_elses();
    void failed_run_leaves_no_folder_it_made_data();
    void failed_run_leaves_no_folder_it_made();
    void a_path_too_long_is_named();
    void links_at_file_names_are_replaced_not_followed();
    void a_package_folder_that_is_a_link_is_refused();
    void stale_stamps_of_an_earlier_package_are_named();
    void zip_may_not_replace_its_own_inputs_data();
    void zip_may_not_replace_its_own_inputs();
    void package_may_not_replace_a_sheet_data();
    void package_may_not_replace_a_sheet();
    void a_file_size_limit_is_reported();
    void into_names_each_package_after_its_sheet();
    void names_in_other_encodings_open();
    void failure_data();
    void failure();
    void batch_goes_on_after_a_failing_sheet();
};

void CliTest::help_and_version() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const CliRun help = run_cli({QStringLiteral("--help")}, dir.path());
    QCOMPARE(help.exit_code, 0);
    QVERIFY(!help.out_lines.isEmpty());
    QVERIFY(help.out_lines.first().startsWith(QStringLiteral("Usage: ")));
    QVERIFY(help.out_lines.first().endsWith(QStringLiteral(" [options] SHEET...")));
    QVERIFY(help.out_lines.join(u'\n').contains(QStringLiteral("--no-key")));
    QCOMPARE(help.err, QString());

    const CliRun version = run_cli({QStringLiteral("--version")}, dir.path());
    QCOMPARE(version.exit_code, 0);
    QCOMPARE(version.out_lines, QStringList{QStringLiteral("panelquill-cli " PANELQUILL_VERSION)});
    QCOMPARE(version.err, QString());

    QVERIFY(QDir(dir.path()).isEmpty());
}

void CliTest::bad_usage_data() {
    QTest::addColumn<QStringList>("arguments");
    // "good.png" and "other.png" are valid sheets, so only the usage can fail.
    const QString good = QStringLiteral("good.png");
    const QString other = QStringLiteral("other.png");
    const auto with_good = [&](QStringList arguments) { return arguments << good; };

    QTest::newRow("no sheet") << QStringList{};
    QTest::newRow("only options") << QStringList{QStringLiteral("-g"), QStringLiteral("2x2")};
    QTest::newRow("unknown option") << with_good({QStringLiteral("--frobnicate")});
    QTest::newRow("missing value") << QStringList{good, QStringLiteral("-o")};
    QTest::newRow("grid without columns") << with_good({QStringLiteral("-g"), QStringLiteral("3")});
    QTest::newRow("grid of 0 rows") << with_good({QStringLiteral("-g"), QStringLiteral("0x3")});
    QTest::newRow("grid of 0 cols") << with_good({QStringLiteral("-g"), QStringLiteral("3x0")});
    QTest::newRow("grid negative") << with_good({QStringLiteral("--grid=-1x2")});
    QTest::newRow("grid of words") << with_good({QStringLiteral("-g"), QStringLiteral("axb")});
    QTest::newRow("grid of three") << with_good({QStringLiteral("-g"), QStringLiteral("2x2x2")});
    QTest::newRow("count negative") << with_good({QStringLiteral("--count=-1")});
    QTest::newRow("count 0") << with_good({QStringLiteral("-n"), QStringLiteral("0")});
    // One sheet, its grid given: 8 stamps of 3x3 by default, 4 of 2x2.
    QTest::newRow("--main past the count")
        << with_good({QStringLiteral("--main"), QStringLiteral("9")});
    QTest::newRow("--tab past the cells")
        << with_good({QStringLiteral("-g"), QStringLiteral("2x2"), QStringLiteral("-n"),
                      QStringLiteral("8"), QStringLiteral("--tab"), QStringLiteral("5")});
    QTest::newRow("count fraction") << with_good({QStringLiteral("-n"), QStringLiteral("1.5")});
    QTest::newRow("count word") << with_good({QStringLiteral("-n"), QStringLiteral("many")});
    QTest::newRow("count too large")
        << with_good({QStringLiteral("-n"), QStringLiteral("99999999999")});
    QTest::newRow("key over 255") << with_good({QStringLiteral("-k"), QStringLiteral("256,0,0")});
    QTest::newRow("key negative") << with_good({QStringLiteral("-k"), QStringLiteral("-1,0,0")});
    QTest::newRow("key of two") << with_good({QStringLiteral("-k"), QStringLiteral("0,255")});
    QTest::newRow("key of four") << with_good({QStringLiteral("-k"), QStringLiteral("0,255,0,0")});
    QTest::newRow("hex too short") << with_good({QStringLiteral("-k"), QStringLiteral("#00ff0")});
    QTest::newRow("hex not hex") << with_good({QStringLiteral("-k"), QStringLiteral("#00gg00")});
    QTest::newRow("hex without #") << with_good({QStringLiteral("-k"), QStringLiteral("00ff00")});
    QTest::newRow("keep without clean edges")
        << with_good({QStringLiteral("--keep"), QStringLiteral("0,255,0")});
    QTest::newRow("keep of two") << with_good(
        {QStringLiteral("--clean-edges"), QStringLiteral("--keep"), QStringLiteral("0,255")});
    QTest::newRow("no-key with key")
        << with_good({QStringLiteral("--no-key"), QStringLiteral("-k"), QStringLiteral("0,0,0")});
    QTest::newRow("-o with two sheets")
        << QStringList{QStringLiteral("-o"), QStringLiteral("pkg"), good, other};
    QTest::newRow("-o with --into") << with_good({QStringLiteral("-o"), QStringLiteral("pkg"),
                                                  QStringLiteral("--into"), QStringLiteral("all")});
    QTest::newRow("-o empty") << with_good({QStringLiteral("-o"), QString()});
    QTest::newRow("same sheet twice")
        << QStringList{QStringLiteral("--into"), QStringLiteral("all"), good, good};
    QTest::newRow("names differing in case") << QStringList{
        QStringLiteral("--into"), QStringLiteral("all"), good, QStringLiteral("sub/GOOD.png")};
}

void CliTest::bad_usage() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    paint_sheet(dir.filePath(QStringLiteral("good.png")));
    paint_sheet(dir.filePath(QStringLiteral("other.png")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    paint_sheet(dir.filePath(QStringLiteral("sub/GOOD.png")));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const CliRun run = run_cli(arguments, dir.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out_lines, QStringList());
    QVERIFY(!run.err.startsWith(QStringLiteral("Usage:")));
    QVERIFY2(run.err.endsWith(QStringLiteral("\nTry 'panelquill-cli --help'.\n")),
             qPrintable(run.err));
    QCOMPARE(run.err.count(u'\n'), 2); // the reason and the hint, not the whole help
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void CliTest::grid_and_count_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("stamps");
    QTest::addColumn<QString>("err"); // a count above the cells is named
    QTest::addColumn<QSize>("sheet"); // rows and columns painted, as the grid cuts
    QTest::newRow("defaults: 3x3, 8") << QStringList{} << 8 << QString() << QSize(3, 3);
    QTest::newRow("2x2 stops at 4 cells")
        << QStringList{QStringLiteral("-g"), QStringLiteral("2x2"), QStringLiteral("-n"),
                       QStringLiteral("8")}
        << 4
        << QStringLiteral("warning: \"sheet.png\" has 4 cells in a 2x2 grid: 4 stamps written, "
                          "not the 8 asked for\n")
        << QSize(2, 2);
    QTest::newRow("4x4 all 16") << QStringList{QStringLiteral("--grid=4x4"),
                                               QStringLiteral("--count=16")}
                                << 16 << QString() << QSize(4, 4);
    QTest::newRow("2x5 first 3") << QStringList{QStringLiteral("-g"), QStringLiteral("2X5"),
                                                QStringLiteral("-n"), QStringLiteral("3")}
                                 << 3 << QString() << QSize(2, 5);
    QTest::newRow("1x1") << QStringList{QStringLiteral("-g"), QStringLiteral("1x1")} << 1
                         << QStringLiteral("warning: \"sheet.png\" has 1 cell in a 1x1 grid: 1 "
                                           "stamp written, not the 8 asked for\n")
                         << QSize(1, 1);
}

void CliTest::grid_and_count() {
    QFETCH(QStringList, options);
    QFETCH(int, stamps);
    QFETCH(QString, err);
    QFETCH(QSize, sheet);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    paint_sheet(dir.filePath(QStringLiteral("sheet.png")), sheet.width(), sheet.height());

    const CliRun run = run_cli(options << QStringLiteral("-o") << QStringLiteral("pkg")
                                       << QStringLiteral("sheet.png"),
                               dir.path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), stamps));
    QVERIFY(all_stamps_written(run.out_lines, dir.path()));
    // Nothing beyond the stamps listed, main.png and tab.png.
    const QStringList written = QDir(dir.filePath(QStringLiteral("pkg"))).entryList(QDir::Files);
    QCOMPARE(written.size(), stamps + 2);
}

void CliTest::key_colour_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QColor>("background"); // the sheet's green in the stamp
    QTest::addColumn<QColor>("block");      // the sheet's red in the stamp
    const QColor clear(255, 255, 255, 0);
    QTest::newRow("default key") << QStringList{} << clear << BLOCK_RED;
    QTest::newRow("green as R,G,B")
        << QStringList{QStringLiteral("-k"), QStringLiteral("0,255,0")} << clear << BLOCK_RED;
    QTest::newRow("red as R,G,B with spaces")
        << QStringList{QStringLiteral("--key"), QStringLiteral("255, 0, 0")} << KEY_GREEN << clear;
    QTest::newRow("red as #RRGGBB")
        << QStringList{QStringLiteral("--key=#FF0000")} << KEY_GREEN << clear;
    QTest::newRow("red as #rrggbb")
        << QStringList{QStringLiteral("-k"), QStringLiteral("#ff0000")} << KEY_GREEN << clear;
    QTest::newRow("no key") << QStringList{QStringLiteral("--no-key")} << KEY_GREEN << BLOCK_RED;
}

void CliTest::key_colour() {
    QFETCH(QStringList, options);
    QFETCH(QColor, background);
    QFETCH(QColor, block);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    paint_sheet(dir.filePath(QStringLiteral("sheet.png")));

    const CliRun run =
        run_cli(options << QStringLiteral("-n") << QStringLiteral("1") << QStringLiteral("-o")
                        << QStringLiteral("pkg") << QStringLiteral("sheet.png"),
                dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines.size(), 1);
    const QImage stamp(QDir(dir.path()).absoluteFilePath(run.out_lines.first()));
    QVERIFY(!stamp.isNull());
    // The unscaled cell sits centred on the canvas.
    const QPoint cell_corner((stamp.width() - CELL) / 2, (stamp.height() - CELL) / 2);
    const QPoint block_centre = cell_corner + QPoint(CELL / 2, CELL / 2);
    QCOMPARE(stamp.pixelColor(cell_corner), background);
    QCOMPARE(stamp.pixelColor(block_centre), block);
}

void CliTest::dated_folder_data() {
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QStringList>("packages"); // within the dated folder
    QTest::newRow("one sheet: the package itself")
        << QStringList{QStringLiteral("a.png")} << QStringList{QString()};
    QTest::newRow("two sheets: a package each")
        << QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")}
        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
}

void CliTest::dated_folder() {
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, packages);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& sheet : sheets)
        paint_sheet(dir.filePath(sheet));
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
    const CliRun run = run_cli(sheets, dir.path());
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);

    const QStringList made = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    const QRegularExpression pattern(QStringLiteral("^LINE_STAMP_(\\d{8}_\\d{6})$"));
    const QRegularExpressionMatch match = pattern.match(made.first());
    QVERIFY2(match.hasMatch(), qPrintable(made.first()));
    // The name is the local time of the run.
    const QDateTime stamped = QDateTime::fromString(match.captured(1), u"yyyyMMdd_HHmmss");
    QVERIFY2(stamped >= before && stamped <= after, qPrintable(made.first()));

    QStringList expected;
    for (const QString& package : packages)
        expected << stamp_paths(join_path(made.first(), package), 8);
    QCOMPARE(run.out_lines, expected);
    QVERIFY(all_stamps_written(run.out_lines, dir.path()));
}

// Folders named for the next seconds, put there by someone else (with a file
// in each, or as a link elsewhere), are left alone: the run makes its own.
void CliTest::dated_folder_is_never_someone_elses() {
    QTemporaryDir dir, elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const QString sheet = paint_sheet(dir.filePath(QStringLiteral("s.png")));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 4; ++s) {
        const QString name =
            QStringLiteral("LINE_STAMP_") + now.addSecs(s).toString(u"yyyyMMdd_HHmmss");
        taken << name;
        if (s % 2 == 0) {
            QVERIFY(QDir(dir.path()).mkdir(name));
            QFile foreign(dir.filePath(name + QStringLiteral("/foreign.txt")));
            QVERIFY(foreign.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QFile::link(elsewhere.path(), dir.filePath(name)));
        }
    }
    const CliRun run = run_cli({sheet}, dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines.size(), 8);
    const QString made = run.out_lines.first().section(u'/', 0, 0);
    QVERIFY2(!taken.contains(made), qPrintable(made));
    QVERIFY2(made.startsWith(QStringLiteral("LINE_STAMP_")), qPrintable(made));
    for (int s = 0; s < 4; s += 2) {
        QCOMPARE(QDir(dir.filePath(taken[s])).entryList(QDir::Files),
                 QStringList{QStringLiteral("foreign.txt")});
    }
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// Links planted at the names of the package's files and of the ZIP, leading
// out of the folder: the links are replaced by the files, their targets stay.
void CliTest::links_at_file_names_are_replaced_not_followed() {
    QTemporaryDir dir, elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const QString sheet = paint_sheet(dir.filePath(QStringLiteral("s.png")));
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x\n");
    file.close();
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    const QStringList names{QStringLiteral("out/stamp_01.png"), QStringLiteral("out/main.png"),
                            QStringLiteral("out/tab.png"), QStringLiteral("up.zip")};
    for (const QString& name : names)
        QVERIFY(QFile::link(victim, dir.filePath(name)));

    const CliRun run = run_cli({QStringLiteral("-o"), QStringLiteral("out"),
                                QStringLiteral("--zip"), QStringLiteral("up.zip"), sheet},
                               dir.path());
    QCOMPARE(run.exit_code, 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("x\n"));
    for (const QString& name : names) {
        const QFileInfo made(dir.filePath(name));
        QVERIFY2(made.isFile() && !made.isSymLink(), qPrintable(name));
    }
    // No temporary file is left beside them.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 10);
}

void CliTest::a_package_folder_that_is_a_link_is_refused() {
    QTemporaryDir dir, elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const QString sheet = paint_sheet(dir.filePath(QStringLiteral("s.png")));
    QVERIFY(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("out"))));
    const CliRun run = run_cli({QStringLiteral("-o"), QStringLiteral("out"), sheet}, dir.path());
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("is a link")), qPrintable(run.err));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// A 4x4 run then a 3x3 run into the same folder: the earlier package's last
// stamps stay (nothing is deleted) and are named.
void CliTest::stale_stamps_of_an_earlier_package_are_named() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString big = paint_sheet(dir.filePath(QStringLiteral("big.png")), 4, 4);
    const QString small = paint_sheet(dir.filePath(QStringLiteral("small.png")));
    const QStringList out{QStringLiteral("-o"), QStringLiteral("out")};
    QCOMPARE(run_cli(out + QStringList{QStringLiteral("-g"), QStringLiteral("4x4"),
                                       QStringLiteral("-n"), QStringLiteral("16"), big},
                     dir.path())
                 .exit_code,
             0);
    const CliRun run = run_cli(out + QStringList{small}, dir.path());
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.err.contains(QStringLiteral("stamp_09.png, stamp_10.png")) &&
                 run.err.contains(QStringLiteral("stamp_16.png from an earlier package")),
             qPrintable(run.err));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("out/stamp_16.png"))));
    // A run that fills the folder's numbers says nothing.
    const CliRun again = run_cli(out + QStringList{QStringLiteral("-g"), QStringLiteral("4x4"),
                                                   QStringLiteral("-n"), QStringLiteral("16"), big},
                                 dir.path());
    QCOMPARE(again.err, QString());
}

// A sheet that cannot be read leaves no empty dated folder behind.
void CliTest::failed_run_leaves_no_folder_it_made_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("the dated folder") << QStringList{};
    QTest::newRow("-o with missing parents")
        << QStringList{QStringLiteral("-o"), QStringLiteral("a/b/out")};
    QTest::newRow("--into with missing parents")
        << QStringList{QStringLiteral("--into"), QStringLiteral("a/b")};
    QTest::newRow("--set -o") << QStringList{QStringLiteral("--set"), QStringLiteral("-o"),
                                             QStringLiteral("a/out")};
}

void CliTest::failed_run_leaves_no_folder_it_made() {
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CliRun run = run_cli(options << QStringLiteral("missing.png"), dir.path());
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A package folder whose path leaves no room for the names written into it:
// the system's reason ("File name too long", not that no such file exists),
// and the folder the run made goes again.
void CliTest::a_path_too_long_is_named() {
#if defined(Q_OS_UNIX) && defined(PATH_MAX)
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheet = paint_sheet(dir.filePath(QStringLiteral("s.png")));
    QString deep = QDir(dir.path()).absolutePath();
    while (deep.size() < PATH_MAX - 400)
        deep += u'/' + QString(200, u'd');
    QVERIFY(QDir().mkpath(deep));
    // The folder itself fits; the names in it do not.
    const QString out = deep + u'/' + QString(PATH_MAX - 1 - deep.size() - 1 - 10, u'p');
    const CliRun run = run_cli({QStringLiteral("-o"), out, sheet}, dir.path());
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.endsWith(QStringLiteral("/stamp_01.png\": File name too long\n")),
             qPrintable(run.err.right(200)));
    QCOMPARE(QDir(deep).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
#else
    QSKIP("the path limit checked here is a POSIX one");
#endif
}

void CliTest::zip_may_not_replace_its_own_inputs_data() {
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("problem");
    QTest::newRow("the sheet itself") << QStringLiteral("s.png") << QStringLiteral("the sheet");
    QTest::newRow("the sheet by another path")
        << QStringLiteral("./sub/../s.png") << QStringLiteral("the sheet");
    QTest::newRow("inside the package folder")
        << QStringLiteral("out/upload.zip") << QStringLiteral("inside the package folder");
}

void CliTest::zip_may_not_replace_its_own_inputs() {
    QFETCH(QString, zip);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString sheet = paint_sheet(dir.filePath(QStringLiteral("s.png")));
    QFile original(sheet);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    const CliRun run = run_cli({QStringLiteral("-o"), QStringLiteral("out"),
                                QStringLiteral("--zip"), zip, QStringLiteral("s.png")},
                               dir.path());
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains(problem), qPrintable(run.err));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), bytes);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
}

void CliTest::package_may_not_replace_a_sheet_data() {
    QTest::addColumn<QStringList>("sheets"); // painted, then given in this order
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exit_code");
    const QString here = QStringLiteral(".");
    QTest::newRow("a sheet saved as main.png")
        << QStringList{QStringLiteral("main.png")} << QStringList{QStringLiteral("-o"), here} << 2;
    QTest::newRow("a sheet saved as a stamp") << QStringList{QStringLiteral("stamp_01.png")}
                                              << QStringList{QStringLiteral("-o"), here} << 2;
    QTest::newRow("the folder by another path")
        << QStringList{QStringLiteral("tab.png")}
        << QStringList{QStringLiteral("-o"), QStringLiteral("sub/..")} << 2;
    QTest::newRow("a later sheet of a set in the set's folder")
        << QStringList{QStringLiteral("first.png"), QStringLiteral("out/stamp_02.png")}
        << QStringList{QStringLiteral("--set"), QStringLiteral("-o"), QStringLiteral("out")} << 2;
    QTest::newRow("a sheet in its own package folder under --into")
        << QStringList{QStringLiteral("first.png"), QStringLiteral("tab/tab.png")}
        << QStringList{QStringLiteral("--into"), here} << 2;
    QTest::newRow("a sheet of another name stays beside its package")
        << QStringList{QStringLiteral("sheet.png")} << QStringList{QStringLiteral("-o"), here} << 0;
    // Other stores' names: a sticker, an image besides them, in a store's own
    // folder among several, in a pack's folder; and the ZIPs named after --zip.
    QTest::newRow("a sheet saved as a Telegram sticker")
        << QStringList{QStringLiteral("01.png")}
        << QStringList{QStringLiteral("--store"),  QStringLiteral("telegram"),
                       QStringLiteral("--format"), QStringLiteral("png"),
                       QStringLiteral("-o"),       here}
        << 2;
    QTest::newRow("a sheet saved as WhatsApp's tray")
        << QStringList{QStringLiteral("tray.png")}
        << QStringList{QStringLiteral("--store"), QStringLiteral("whatsapp"), QStringLiteral("-o"),
                       here}
        << 2;
    QTest::newRow("a sheet in a store's folder among several")
        << QStringList{QStringLiteral("out/discord/03.png")}
        << QStringList{QStringLiteral("--store"), QStringLiteral("line,discord"),
                       QStringLiteral("-o"), QStringLiteral("out")}
        << 2;
    QTest::newRow("a sheet in a pack's folder")
        << QStringList{QStringLiteral("out/pack_2/04.webp")}
        << QStringList{QStringLiteral("--store"), QStringLiteral("whatsapp"), QStringLiteral("-o"),
                       QStringLiteral("out")}
        << 2;
    QTest::newRow("a sheet named as one store's ZIP")
        << QStringList{QStringLiteral("up-discord.zip")}
        << QStringList{QStringLiteral("--store"), QStringLiteral("line,discord"),
                       QStringLiteral("-o"),      QStringLiteral("out"),
                       QStringLiteral("--zip"),   QStringLiteral("up.zip")}
        << 2;
    QTest::newRow("a sheet named as a later pack's ZIP")
        << QStringList{QStringLiteral("up-pack3.zip")}
        << QStringList{QStringLiteral("--store"), QStringLiteral("whatsapp"),
                       QStringLiteral("-o"),      QStringLiteral("out"),
                       QStringLiteral("--zip"),   QStringLiteral("up.zip")}
        << 2;
    QTest::newRow("a sheet of a name no store writes stays beside the packages")
        << QStringList{QStringLiteral("01.png")}
        << QStringList{QStringLiteral("--store"), QStringLiteral("whatsapp"), QStringLiteral("-o"),
                       here}
        << 0;
}

void CliTest::package_may_not_replace_a_sheet() {
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, options);
    QFETCH(int, exit_code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& folder :
         {QStringLiteral("sub"), QStringLiteral("out"), QStringLiteral("tab")})
        QVERIFY(QDir(dir.path()).mkdir(folder));
    QList<QByteArray> bytes;
    for (const QString& sheet : sheets) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(sheet)).path()));
        QFile file(paint_sheet(dir.filePath(sheet)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes.append(file.readAll());
    }
    const auto listing = [&] {
        QStringList names;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(it.next());
        names.sort();
        return names;
    };
    const QStringList before = listing();

    const CliRun run = run_cli(options + sheets, dir.path());
    QCOMPARE(run.exit_code, exit_code);
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        QFile file(dir.filePath(sheets[i]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == bytes[i], qPrintable(sheets[i]));
    }
    if (exit_code == 0)
        return;
    QVERIFY2(run.err.contains(QStringLiteral("would replace the sheet")), qPrintable(run.err));
    QCOMPARE(run.out_lines, QStringList());
    QCOMPARE(listing(), before);
}

// Under `ulimit -f`, the write that crosses the limit fails as a full disk
// would, with a message and exit status 1, rather than the signal ending the
// run without a word; no half-written stamp is left.
void CliTest::a_file_size_limit_is_reported() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    paint_sheet(dir.filePath(QStringLiteral("s.png")));
    // One block of 512 bytes: the sheet is read, no stamp fits.
    const QStringList limited{QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("ulimit -f 1; exec \"$0\" \"$@\"")};
    const CliRun run =
        run_cli({QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("s.png")}, dir.path(),
                limited);
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("error: Cannot write \"out/stamp_01.png\": ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("File too large")), qPrintable(run.err));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList());
#else
    QSKIP("a file size limit is a POSIX setting");
#endif
}

void CliTest::into_names_each_package_after_its_sheet() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dotted = paint_sheet(dir.filePath(QStringLiteral("my.sheet.png")));
    const QString plain = paint_sheet(dir.filePath(QStringLiteral("plain.png")));
    const QString into = dir.filePath(QStringLiteral("packages"));

    const CliRun run = run_cli(
        {QStringLiteral("--into"), into, QStringLiteral("-n"), QStringLiteral("3"), dotted, plain},
        dir.path());
    QCOMPARE(run.exit_code, 0);
    // Two sheets, yet no progress line: standard error is not a terminal here.
    QCOMPARE(run.err, QString());
    const QString dotted_package = join_path(into, QStringLiteral("my.sheet"));
    const QString plain_package = join_path(into, QStringLiteral("plain"));
    QCOMPARE(run.out_lines, stamp_paths(dotted_package, 3) + stamp_paths(plain_package, 3));
    QVERIFY(package_complete(dotted_package, 3));
    QVERIFY(package_complete(plain_package, 3));
}

void CliTest::names_in_other_encodings_open() {
#ifdef Q_OS_UNIX
    using namespace Qt::StringLiterals;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile good(paint_sheet(dir.filePath(QStringLiteral("good.png"))));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray sheet = good.readAll();
    // Files named by bytes that are not UTF-8, made the way an unpacked ZIP
    // makes them: "café.png" in Latin-1, "シート.png" in Shift-JIS.
    QList<QByteArray> made;
    // QTemporaryDir cannot name these files to remove them.
    const auto remove_made = qScopeGuard([&] {
        for (const QByteArray& path : std::as_const(made))
            ::unlink(path.constData());
    });
    const auto make = [&](const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        made.append(path);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) ==
                                            ssize_t(bytes.size());
        return fd >= 0 && ::close(fd) == 0 && written;
    };
    QVERIFY(make("caf\xe9.png", sheet));
    QVERIFY(make("\x83\x56\x81\x5b\x83\x67.png", sheet));
    QVERIFY(make("caf\xe9.txt", "not a picture"));
    // The names reach the program as bytes, through the shell's printf.
    const auto run_with = [&](const QString& arguments) {
        return run_cli({}, dir.path(),
                       {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QStringLiteral("exec \"$0\" ") + arguments});
    };
    const QString latin1 = u"caf\uFFFD"_s;
    const QString shift_jis = u"\uFFFDV\uFFFD[\uFFFDg"_s;

    const CliRun one = run_with(QStringLiteral("-o out \"$(printf 'caf\\351.png')\""));
    QCOMPARE(one.exit_code, 0);
    QVERIFY(package_complete(dir.filePath(QStringLiteral("out")), 8));

    // Each package of a batch is named after its sheet as text shows it.
    const CliRun two = run_with(QStringLiteral("--into packages -n 2 \"$(printf 'caf\\351.png')\" "
                                               "\"$(printf '\\203V\\201[\\203g.png')\""));
    QCOMPARE(two.exit_code, 0);
    const QString into = QStringLiteral("packages");
    QCOMPARE(two.out_lines,
             stamp_paths(join_path(into, latin1), 2) + stamp_paths(join_path(into, shift_jis), 2));
    QVERIFY(package_complete(dir.filePath(join_path(into, latin1)), 2));
    QVERIFY(package_complete(dir.filePath(join_path(into, shift_jis)), 2));

    // A message names the file as the user gave it, not by the path it was
    // opened through.
    const CliRun text = run_with(QStringLiteral("-o refused \"$(printf 'caf\\351.txt')\""));
    QCOMPARE(text.exit_code, 1);
    QVERIFY2(text.err.contains(u"\""_s + latin1 + u".txt\": it is not an image"_s),
             qPrintable(text.err));
    QVERIFY2(!text.err.contains(QStringLiteral("/dev/fd/")), qPrintable(text.err));
#else
    QSKIP("file names are text on this system");
#endif
}

void CliTest::failure_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("missing sheet") << QStringList{QStringLiteral("missing.png")};
    QTest::newRow("text named .png") << QStringList{QStringLiteral("text.png")};
    QTest::newRow("folder as sheet") << QStringList{QStringLiteral("folder")};
    QTest::newRow("sheet too small for the grid")
        << QStringList{QStringLiteral("-g"), QStringLiteral("200x200"), QStringLiteral("good.png")};
    QTest::newRow("output is a file") << QStringList{
        QStringLiteral("-o"), QStringLiteral("text.png"), QStringLiteral("good.png")};
}

void CliTest::failure() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    paint_sheet(dir.filePath(QStringLiteral("good.png")));
    QFile text(dir.filePath(QStringLiteral("text.png")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    const CliRun run = run_cli(arguments, dir.path());
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out_lines, QStringList());
    QVERIFY2(run.err.startsWith(QStringLiteral("error: ")), qPrintable(run.err));
    QCOMPARE(run.err.count(u'\n'), 1);
}

void CliTest::batch_goes_on_after_a_failing_sheet() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = paint_sheet(dir.filePath(QStringLiteral("first.png")));
    const QString last = paint_sheet(dir.filePath(QStringLiteral("last.png")));
    const QString into = dir.filePath(QStringLiteral("out"));

    const CliRun run = run_cli(
        {QStringLiteral("--into"), into, first, dir.filePath(QStringLiteral("missing.png")), last},
        dir.path());
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("error: ")), qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("missing.png")));
    QCOMPARE(run.err.count(u'\n'), 1);
    const QString first_package = join_path(into, QStringLiteral("first"));
    const QString last_package = join_path(into, QStringLiteral("last"));
    QCOMPARE(run.out_lines, stamp_paths(first_package, 8) + stamp_paths(last_package, 8));
    QVERIFY(package_complete(first_package, 8));
    QVERIFY(package_complete(last_package, 8));
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
