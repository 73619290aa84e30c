// -g auto, --cells and what the CLI says of a grid that does not fit the
// sheet, end to end: the grid found on composed sheets of uneven cells, a 3x3
// sheet cut 4x4, drawings over their cells' borders cut or moved whole.

#include "cli_run.h"
#include "support/composed_sheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList stamp_paths(int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(QStringLiteral("pkg/stamp_%1.png").arg(i, 2, 10, QLatin1Char('0')));
    return paths;
}

// An even 3x3 sheet of 100-pixel cells, a block in the middle of each; cell
// 5's block reaching `over` pixels past its right border; and up to two
// small drawings half in one cell and half in the next: cells 2 and 3, then
// 7 and 8.
QImage even_sheet(int over, int straddles = 0) {
    QImage sheet(300, 300, QImage::Format_RGB32);
    sheet.fill(GENERATED_GREEN);
    QPainter painter(&sheet);
    for (int i = 0; i < 9; ++i)
        painter.fillRect((i % 3) * 100 + 25, (i / 3) * 100 + 25, 50, 50, QColor(200, 40, 40));
    if (over > 0)
        painter.fillRect(QRect(QPoint(150, 140), QPoint(199 + over, 160)), QColor(30, 30, 160));
    if (straddles >= 1)
        painter.fillRect(185, 5, 30, 10, QColor(30, 30, 160));
    if (straddles >= 2)
        painter.fillRect(85, 205, 30, 10, QColor(30, 30, 160));
    painter.end();
    return sheet;
}

} // namespace

class CliGridTest : public QObject {
    Q_OBJECT

private slots:
    void auto_grid_data();
    void auto_grid();
    void auto_grid_names_the_cells_left();
    void grid_warnings_data();
    void grid_warnings();
    void drawings_against_true_layers_data();
    void drawings_against_true_layers();
    void objects_without_crossings_data();
    void objects_without_crossings();
    void long_warnings_name_ten_places_data();
    void long_warnings_name_ten_places();
    void layout_read_while_arriving_data();
    void layout_read_while_arriving();
};

void CliGridTest::auto_grid_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::newRow("3x3") << 3 << 3;
    QTest::newRow("4x4") << 4 << 4;
    QTest::newRow("2x4") << 2 << 4;
}

// The grid found is said first, and every cell of it becomes a stamp.
void CliGridTest::auto_grid() {
    QFETCH(int, rows);
    QFETCH(int, cols);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(compose_sheet(rows, cols, 11).image.save(dir.filePath(QStringLiteral("s.png"))));
    const int cells = rows * cols;
    const CliRun run =
        run_cli({"-g", "auto", "-k", "auto", "-n", QString::number(cells), "-o", "pkg", "s.png"},
                dir.path());
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.err.startsWith(
                 QStringLiteral("grid of \"s.png\" from the gutters between its drawings: %1x%2\n")
                     .arg(rows)
                     .arg(cols)),
             qPrintable(run.err));
    QCOMPARE(run.out_lines, stamp_paths(cells));
}

// A grid found with more cells than the default count: the stamps the count
// takes are written, and the user hears how to take the rest. Asked for a
// count, they hear nothing of it.
void CliGridTest::auto_grid_names_the_cells_left() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(compose_sheet(4, 4, 11).image.save(dir.filePath(QStringLiteral("s.png"))));
    const QString note = QStringLiteral(
        "\"s.png\" has 16 cells; 8 stamps written, the default count: -n 16 takes them all\n");
    const CliRun by_default =
        run_cli({"-g", "auto", "-k", "auto", "-o", "pkg", "s.png"}, dir.path());
    QCOMPARE(by_default.exit_code, 0);
    QCOMPARE(by_default.out_lines, stamp_paths(8));
    QVERIFY2(by_default.err.contains(note), qPrintable(by_default.err));
    const CliRun asked =
        run_cli({"-g", "auto", "-k", "auto", "-n", "8", "-o", "pkg2", "s.png"}, dir.path());
    QCOMPARE(asked.exit_code, 0);
    QVERIFY2(!asked.err.contains(QStringLiteral("cells;")), qPrintable(asked.err));
}

void CliGridTest::grid_warnings_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("over");
    QTest::addColumn<int>("straddles");
    QTest::addColumn<QString>("warning");
    const QStringList grid{"-g", "3x3", "-k", "8,162,24"};
    const QStringList objects = grid + QStringList{"--cells", "objects"};
    const QStringList four{"-g", "4x4", "-k", "8,162,24"};
    const QString three_by_three =
        "warning: \"s.png\" looks like a 3x3 sheet from the gutters between its drawings, not 4x4 "
        "as it is cut; try -g 3x3 or -g auto\n";
    const QString why = "no cell holds more than half of it, or it reaches more than a quarter of "
                        "a cell over a border (drawings that touch count as one)\n";
    QTest::newRow("3x3 cut 3x3") << grid << 0 << 0 << QString();
    QTest::newRow("3x3 cut 4x4") << four << 0 << 0 << three_by_three;
    // The drawings cut by the wrong grid go unnamed: the grid is the fault.
    QTest::newRow("3x3 cut 4x4, objects")
        << four + QStringList{"--cells", "objects"} << 0 << 0 << three_by_three;
    QTest::newRow("a drawing 3% over its border")
        << grid << 3 << 0
        << "warning: \"s.png\": drawings cross the borders between cells 5 and 6; the part over "
           "a border is cut off and goes to the neighbouring stamp\n";
    QTest::newRow("a drawing 3% over its border, objects") << objects << 3 << 0 << QString();
    QTest::newRow("a drawing half in each cell, objects")
        << objects << 3 << 1
        << "warning: \"s.png\": the drawing across cells 2 and 3 is cut at the borders: " + why;
    QTest::newRow("two drawings half in each cell, objects")
        << objects << 3 << 2
        << "warning: \"s.png\": 2 drawings are cut at the borders, across cells 2 and 3; 7 and 8: "
           "for each, " +
               why;
    // Without a key, an opaque sheet is one drawing: nothing can be followed.
    QTest::newRow("no key, objects")
        << QStringList{"-g", "3x3", "--no-key", "--cells", "objects"} << 3 << 0
        << "warning: \"s.png\": its background stays opaque with --no-key, so --cells objects "
           "cannot tell its drawings apart; it is cut at the borders of its grid\n";
}

// A right grid passes in silence; a wrong one, or a drawing over a border,
// is named, and the stamps are written all the same.
void CliGridTest::grid_warnings() {
    QFETCH(QStringList, options);
    QFETCH(int, over);
    QFETCH(int, straddles);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(even_sheet(over, straddles).save(dir.filePath(QStringLiteral("s.png"))));
    const CliRun run = run_cli(options + QStringList{"-n", "8", "-o", "pkg", "s.png"}, dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, warning);
    QCOMPARE(run.out_lines, stamp_paths(8));
}

void CliGridTest::drawings_against_true_layers_data() {
    QTest::addColumn<QString>("cells");
    QTest::addColumn<bool>("whole");
    QTest::newRow("grid") << "grid" << false;
    QTest::newRow("objects") << "objects" << true;
}

// Stamps held to each drawing's true layer: cut as a grid, the drawings over
// a border lose their limbs and the neighbours get slivers of them; with
// --cells objects every stamp holds its whole drawing and nothing of another.
// Cells of 200 pixels fit the canvas unscaled, centred, so a stamp's pixel
// lies at a fixed offset from the sheet's.
void CliGridTest::drawings_against_true_layers() {
    QFETCH(QString, cells);
    QFETCH(bool, whole);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CrossingSheet sheet = compose_crossing_sheet(3, 3, 3, 200);
    QVERIFY(sheet.crossing.size() >= 2);
    QVERIFY(sheet.image.save(dir.filePath(QStringLiteral("s.png"))));
    const CliRun run =
        run_cli({"--cells", cells, "-k", "8,162,24", "-n", "9", "-o", "pkg", "s.png"}, dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out_lines, stamp_paths(9));

    int lost = 0, received = 0;
    for (int i = 0; i < 9; ++i) {
        const QImage stamp(dir.filePath(run.out_lines[i]));
        QCOMPARE(stamp.size(), QSize(370, 320));
        // Stamp pixel = sheet pixel - cell's top left + the cell's place on
        // the canvas; a widened cell is widened on both sides alike.
        const QPoint shift = QPoint((370 - 200) / 2, (320 - 200) / 2) - QPoint(i % 3, i / 3) * 200;
        for (int j = 0; j < 9; ++j) {
            const QImage& layer = sheet.layers[j];
            for (int y = 0; y < layer.height(); ++y) {
                for (int x = 0; x < layer.width(); ++x) {
                    // Solid pixels only: the key takes the faintest edge.
                    if (qAlpha(layer.pixel(x, y)) < 200)
                        continue;
                    const QPoint at = QPoint(x, y) + shift;
                    const int alpha = stamp.rect().contains(at) ? qAlpha(stamp.pixel(at)) : 0;
                    if (j == i)
                        lost += alpha == 0;
                    else
                        received += alpha != 0;
                }
            }
        }
    }
    QCOMPARE(lost == 0, whole);
    QCOMPARE(received == 0, whole);
    // Cut as a grid, the crossings are named; moved whole, there is nothing to say.
    QCOMPARE(run.err.isEmpty(), whole);
}

void CliGridTest::objects_without_crossings_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("options");
    const QString sample = QStringLiteral(PANELQUILL_SOURCE_DIR "/examples/sample_sheet.png");
    const QString antialiased =
        QStringLiteral(PANELQUILL_SOURCE_DIR "/tests/cli/fixtures/antialiased_sheet.png");
    QTest::newRow("sample") << sample << QStringList();
    QTest::newRow("sample, clean edges") << sample << QStringList{"--clean-edges"};
    QTest::newRow("sample, content fit") << sample << QStringList{"--fit", "content"};
    QTest::newRow("anti-aliased on generated green")
        << antialiased << QStringList{"-k", "8,162,24"};
}

// Where no drawing crosses a border, --cells objects writes the very bytes
// the grid does.
void CliGridTest::objects_without_crossings() {
    QFETCH(QString, sheet);
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CliRun grid = run_cli(options + QStringList{"-o", "grid", sheet}, dir.path());
    const CliRun objects =
        run_cli(options + QStringList{"--cells", "objects", "-o", "objects", sheet}, dir.path());
    QCOMPARE(grid.exit_code, 0);
    QCOMPARE(objects.exit_code, 0);
    QCOMPARE(objects.err, grid.err);
    const QStringList files = QDir(dir.filePath("grid")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 10);
    QCOMPARE(QDir(dir.filePath("objects")).entryList(QDir::Files, QDir::Name), files);
    for (const QString& name : files) {
        QFile one(dir.filePath("grid/" + name)), other(dir.filePath("objects/" + name));
        QVERIFY(one.open(QIODevice::ReadOnly) && other.open(QIODevice::ReadOnly));
        QVERIFY2(one.readAll() == other.readAll(), qPrintable(name));
    }
}

void CliGridTest::long_warnings_name_ten_places_data() {
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("warning");
    QTest::newRow("grid")
        << "grid"
        << "warning: \"s.png\": drawings cross the borders between cells 1 and 2, "
           "2 and 3, 3 and 4, 4 and 5, 5 and 6, 6 and 7, 7 and 8, 8 and 9, 9 and "
           "10, 10 and 11, and elsewhere; the part over a border is cut off and "
           "goes to the neighbouring stamp\n";
    QTest::newRow("objects")
        << "objects"
        << "warning: \"s.png\": 12 drawings are cut at the borders, across cells 1 and 2; 2 and 3; "
           "3 and 4; 4 and 5; 5 and 6; 6 and 7; 7 and 8; 8 and 9; 9 and 10; 10 and 11, and "
           "elsewhere: for each, no cell holds more than half of it, or it reaches more than a "
           "quarter of a cell over a border (drawings that touch count as one)\n";
}

// Drawings across every border of a long row of cells: ten places named, and
// a word that there are more, rather than a line as long as the grid.
void CliGridTest::long_warnings_name_ten_places() {
    QFETCH(QString, cells);
    QFETCH(QString, warning);
    QImage sheet(1300, 100, QImage::Format_RGB32);
    sheet.fill(GENERATED_GREEN);
    QPainter painter(&sheet);
    for (int i = 0; i < 13; ++i) {
        painter.fillRect(i * 100 + 25, 25, 50, 50, QColor(200, 40, 40));
        if (i > 0)
            painter.fillRect(i * 100 - 15, 5, 30, 10, QColor(30, 30, 160));
    }
    painter.end();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(sheet.save(dir.filePath(QStringLiteral("s.png"))));
    const CliRun run =
        run_cli({"-g", "1x13", "-k", "8,162,24", "--cells", cells, "-n", "8", "-o", "pkg", "s.png"},
                dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, warning);
}

void CliGridTest::layout_read_while_arriving_data() {
    QTest::addColumn<QImage>("sheet");
    QTest::newRow("the background along the edges") << even_sheet(3);
    // The first rows to arrive are not the background: what was kept of the
    // sheet cannot tell its profile, and it is read whole again.
    QImage banner = even_sheet(0);
    QPainter(&banner).fillRect(0, 0, banner.width(), 40, QColor(30, 30, 160));
    QTest::newRow("a banner along the top edge") << banner;
}

// A PNG cut into a given grid with a given key is cut while it decodes, and
// its layout read from what was kept of it as it passed; its warning is the
// one that reading the whole sheet first (as -k auto does) gives.
void CliGridTest::layout_read_while_arriving() {
    QFETCH(QImage, sheet);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(sheet.save(dir.filePath(QStringLiteral("s.png"))));
    const auto warnings = [&](const QString& key, const QString& folder) {
        const CliRun run =
            run_cli({"-g", "4x4", "-k", key, "-n", "8", "-o", folder, "s.png"}, dir.path());
        QStringList lines = run.err.split(u'\n');
        lines.removeIf([](const QString& line) { return !line.startsWith(u"warning:"); });
        return lines;
    };
    const QStringList arriving = warnings(QStringLiteral("8,162,24"), QStringLiteral("a"));
    QVERIFY(!arriving.isEmpty());
    QCOMPARE(arriving, warnings(QStringLiteral("auto"), QStringLiteral("b")));
}

QTEST_MAIN(CliGridTest)
#include "tst_cli_grid.moc"
