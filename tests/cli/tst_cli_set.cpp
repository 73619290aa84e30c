// --set, --main and --tab end to end: several sheets made into one package
// numbered on across them, each with its grid, and the stamps main.png and
// tab.png are made from. Every cell's disc has a colour of its own, so a
// stamp tells which sheet and cell it came from.

#include "cli_run.h"
#include "support/zip_entries.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Cells fit the canvas unscaled; their discs stay whole pixels wide even in
// tab.png.
constexpr int CELL = 100;
constexpr int MARGIN = 10;

// The colour of the disc in cell `cell` of sheet `sheet` (both from 0);
// far from the green key, and distinct for up to 40 cells per sheet.
QColor disc_colour(int sheet, int cell) {
    return QColor(10 + 6 * cell, 40 + 60 * sheet, 200);
}

// A sheet of rows x cols cells of CELL pixels: each a disc on pure green.
QString save_sheet(const QString& path, int sheet, int rows, int cols) {
    QImage image(cols * CELL, rows * CELL, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    QPainter painter(&image);
    // Round and outlined, as drawings are: check takes an opaque rectangle
    // for background left in place.
    painter.setPen(QPen(QColor(30, 30, 30), 3));
    for (int i = 0; i < rows * cols; ++i) {
        painter.setBrush(disc_colour(sheet, i));
        painter.drawEllipse((i % cols) * CELL + MARGIN, (i / cols) * CELL + MARGIN,
                            CELL - 2 * MARGIN, CELL - 2 * MARGIN);
    }
    painter.end();
    return image.save(path, "PNG") ? path : QString();
}

// s0.png and s1.png, 3x3 each.
bool save_two_sheets(const QTemporaryDir& dir) {
    for (int sheet = 0; sheet < 2; ++sheet) {
        if (save_sheet(dir.filePath(QStringLiteral("s%1.png").arg(sheet)), sheet, 3, 3).isEmpty())
            return false;
    }
    return true;
}

// The colour at the middle of a package image: the disc's colour.
QColor middle_of(const QString& path) {
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3 && a.alpha() == 255;
}

QStringList stamp_paths(const QString& folder, int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(folder + QStringLiteral("/stamp_%1.png").arg(i, 2, 10, QLatin1Char('0')));
    return paths;
}

} // namespace

class CliSetTest : public QObject {
    Q_OBJECT

private slots:
    void set_of_sheets_data();
    void set_of_sheets();
    void main_and_tab_data();
    void main_and_tab();
    void bad_usage_data();
    void bad_usage();
    void failures_data();
    void failures();
};

void CliSetTest::set_of_sheets_data() {
    QTest::addColumn<QStringList>("arguments"); // after --set -o pkg
    QTest::addColumn<QList<QPoint>>("sources"); // each stamp's (sheet, cell)
    QTest::addColumn<QString>("err");

    QList<QPoint> eights;
    for (int sheet = 0; sheet < 3; ++sheet)
        for (int cell = 0; cell < 8; ++cell)
            eights.append({sheet, cell});
    QTest::newRow("three 3x3 sheets, 8 each, zipped")
        << QStringList{"-n", "8", "--zip", "up.zip", "s0.png", "s1.png", "s2.png"} << eights
        << QString();

    // Without -n every cell; a sheet's own grid after its name.
    QList<QPoint> all_cells;
    for (int cell = 0; cell < 4; ++cell)
        all_cells.append({0, cell});
    for (int cell = 0; cell < 6; ++cell)
        all_cells.append({1, cell});
    QTest::newRow("own grids, all cells")
        << QStringList{"-g", "3x2", "s0.png:2x2", "s1.png"} << all_cells
        << QStringLiteral("warning: the package has 10 stickers; the store takes sets of 8, 16, "
                          "24, 32 or 40\n");
}

// One package: stamps numbered on from sheet to sheet in the order given,
// one main.png and tab.png (from stamp 1), and with --zip one ZIP that check
// passes.
void CliSetTest::set_of_sheets() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<QPoint>, sources);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int grids[3][2] = {{2, 2}, {3, 2}, {3, 3}};
    for (int sheet = 0; sheet < 3; ++sheet) {
        const bool own = arguments.contains(QStringLiteral("s0.png:2x2"));
        const int rows = own ? grids[sheet][0] : 3, cols = own ? grids[sheet][1] : 3;
        QVERIFY(!save_sheet(dir.filePath(QStringLiteral("s%1.png").arg(sheet)), sheet, rows, cols)
                     .isEmpty());
    }

    const CliRun run = run_cli(QStringList{"--set", "-o", "pkg"} + arguments, dir.path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.exit_code, 0);
    const bool zipped = arguments.contains(QStringLiteral("--zip"));
    QStringList expected = stamp_paths(QStringLiteral("pkg"), int(sources.size()));
    if (zipped)
        expected << QStringLiteral("up.zip");
    QCOMPARE(run.out_lines, expected);

    QDir package(dir.filePath(QStringLiteral("pkg")));
    QCOMPARE(package.entryList(QDir::Files).size(), sources.size() + 2);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QColor shown = middle_of(dir.filePath(expected[i]));
        QVERIFY2(near(shown, disc_colour(sources[i].x(), sources[i].y())), qPrintable(expected[i]));
    }
    QVERIFY(near(middle_of(package.filePath(QStringLiteral("main.png"))), disc_colour(0, 0)));
    QVERIFY(near(middle_of(package.filePath(QStringLiteral("tab.png"))), disc_colour(0, 0)));

    if (zipped) {
        const auto entries = zip_entries(dir.filePath(QStringLiteral("up.zip")));
        QVERIFY(entries);
        QCOMPARE(entries->size(), sources.size() + 2);
        const CliRun check =
            run_cli({QStringLiteral("check"), QStringLiteral("up.zip")}, dir.path());
        QVERIFY2(check.exit_code == 0, qPrintable(check.out_lines.join(u"\n"_qs)));
    }
}

void CliSetTest::main_and_tab_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QPoint>("main_source"); // (sheet, cell)
    QTest::addColumn<QPoint>("tab_source");

    QTest::newRow("one sheet, main 5")
        << QStringList{"--main", "5", "s0.png"} << QPoint(0, 4) << QPoint(0, 0);
    QTest::newRow("one sheet, tab 8")
        << QStringList{"--tab=8", "s0.png"} << QPoint(0, 0) << QPoint(0, 7);
    QTest::newRow("set, main 10 and tab 3")
        << QStringList{"--set", "-n", "8", "--main", "10", "--tab", "3", "s0.png", "s1.png"}
        << QPoint(1, 1) << QPoint(0, 2);
}

// main.png and tab.png are made from the stamps named, counted across a set.
void CliSetTest::main_and_tab() {
    QFETCH(QStringList, arguments);
    QFETCH(QPoint, main_source);
    QFETCH(QPoint, tab_source);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(save_two_sheets(dir));

    const CliRun run = run_cli(QStringList{"-o", "pkg"} + arguments, dir.path());
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    QVERIFY(near(middle_of(dir.filePath(QStringLiteral("pkg/main.png"))),
                 disc_colour(main_source.x(), main_source.y())));
    QVERIFY(near(middle_of(dir.filePath(QStringLiteral("pkg/tab.png"))),
                 disc_colour(tab_source.x(), tab_source.y())));
    QCOMPARE(QImage(dir.filePath(QStringLiteral("pkg/main.png"))).size(), QSize(240, 240));
    QCOMPARE(QImage(dir.filePath(QStringLiteral("pkg/tab.png"))).size(), QSize(96, 74));
}

void CliSetTest::bad_usage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");

    QTest::newRow("--set with --into") << QStringList{"--set", "--into", "d", "a.png", "b.png"}
                                       << "--set makes one package: give its folder with -o, "
                                          "not --into.";
    QTest::newRow("-o with two sheets, no --set")
        << QStringList{"-o", "d", "a.png", "b.png"}
        << "-o takes one sheet only; use --into for several, or --set.";
    QTest::newRow("--main 0") << QStringList{"--main", "0", "a.png"}
                              << "--main must be a stamp number, 1 or more.";
    QTest::newRow("--tab x") << QStringList{"--tab", "x", "a.png"}
                             << "--tab must be a stamp number, 1 or more.";
    // One sheet and its grid: the stamps are known before any is written.
    QTest::newRow("tab beyond the package") << QStringList{"--tab", "9", "-n", "8", "a.png"}
                                            << "--tab 9: the package will have 8 stamps.";
    QTest::newRow("a sheet's grid of 0 rows")
        << QStringList{"--set", "a.png:0x3"}
        << "The grid of a.png:0x3 must be ROWSxCOLUMNS, each 1 or more, e.g. a.png:3x3.";
}

void CliSetTest::bad_usage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CliRun run = run_cli(arguments, dir.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.err, problem + QStringLiteral("\nTry 'panelquill-cli --help'.\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void CliSetTest::failures_data() {
    QTest::addColumn<QStringList>("arguments"); // after -o pkg
    QTest::addColumn<int>("stamps");            // written before the failure
    QTest::addColumn<QString>("error");

    QTest::newRow("main beyond the set") << QStringList{"--set", "--main", "30", "s0.png", "s1.png"}
                                         << 18 << "error: --main 30: the package has 18 stamps\n";
    QTest::newRow("missing sheet ends the set")
        << QStringList{"--set", "s0.png", "gone.png", "s1.png"} << 9
        << "error: Cannot read the sheet image \"gone.png\": ";
}

// A set that cannot be made whole fails: what was written stays, no main.png,
// tab.png or later sheet follows, and the exit status says so.
void CliSetTest::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(int, stamps);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(save_two_sheets(dir));

    const CliRun run = run_cli(QStringList{"-o", "pkg"} + arguments, dir.path());
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.startsWith(error), qPrintable(run.err));
    QCOMPARE(run.out_lines, stamp_paths(QStringLiteral("pkg"), stamps));
    QStringList files = QDir(dir.filePath(QStringLiteral("pkg"))).entryList(QDir::Files);
    QCOMPARE(files.size(), stamps);
    QVERIFY(!files.contains(QStringLiteral("main.png")));
}

QTEST_MAIN(CliSetTest)
#include "tst_cli_set.moc"
