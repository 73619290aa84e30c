// -g auto and what the CLI says of a grid that does not fit the sheet, end to
// end: the grid found on composed sheets of uneven cells, a 3x3 sheet cut
// 4x4, and a drawing over its cell's border.

#include "cli_run.h"
#include "composed_sheet.h"

#include <QDir>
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
// 5's block reaching `over` pixels past its right border.
QImage even_sheet(int over) {
    QImage sheet(300, 300, QImage::Format_RGB32);
    sheet.fill(GENERATED_GREEN);
    QPainter painter(&sheet);
    for (int i = 0; i < 9; ++i)
        painter.fillRect((i % 3) * 100 + 25, (i / 3) * 100 + 25, 50, 50, QColor(200, 40, 40));
    if (over > 0)
        painter.fillRect(QRect(QPoint(150, 140), QPoint(199 + over, 160)), QColor(30, 30, 160));
    painter.end();
    return sheet;
}

} // namespace

class CliGridTest : public QObject {
    Q_OBJECT

private slots:
    void auto_grid_data();
    void auto_grid();
    void grid_warnings_data();
    void grid_warnings();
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

void CliGridTest::grid_warnings_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("over");
    QTest::addColumn<QString>("warning");
    QTest::newRow("3x3 cut 3x3") << "3x3" << 0 << QString();
    QTest::newRow("3x3 cut 4x4") << "4x4" << 0
                                 << "warning: \"s.png\" looks like a 3x3 sheet from the gutters "
                                    "between its drawings, not 4x4 as it is cut; try -g 3x3 or "
                                    "-g auto\n";
    QTest::newRow("a drawing 3% over its border")
        << "3x3" << 3
        << "warning: \"s.png\": drawings cross the borders between cells 5 and 6; the part over "
           "a border is cut off and goes to the neighbouring stamp\n";
}

// A right grid passes in silence; a wrong one, or a drawing over a border,
// is named, and the stamps are written all the same.
void CliGridTest::grid_warnings() {
    QFETCH(QString, grid);
    QFETCH(int, over);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(even_sheet(over).save(dir.filePath(QStringLiteral("s.png"))));
    const CliRun run =
        run_cli({"-g", grid, "-k", "8,162,24", "-n", "8", "-o", "pkg", "s.png"}, dir.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, warning);
    QCOMPARE(run.out_lines, stamp_paths(8));
}

QTEST_MAIN(CliGridTest)
#include "test_cli_grid.moc"
