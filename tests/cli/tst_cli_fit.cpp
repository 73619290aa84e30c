// --fit end to end: with content, every stamp, main.png and tab.png holds its
// drawing trimmed and fitted within the margin, alone and with --clean-edges,
// --no-key, --set, --main and --tab, and check finds the margins right; the
// default and --fit cell write the very same bytes.

#include "cli_run.h"
#include "support/placement.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Cells of CELL, 2 x 2 a sheet: a small disc that is enlarged, a tall and a
// wide one that are shrunk, and an empty cell, each with a speck of noise
// in its corner. Discs, not rectangles: check takes a straight-edged block
// for background left in place.
const QSize CELL(500, 400);
const QList<QRect> DISCS{QRect(40, 300, 60, 40), QRect(200, 10, 80, 380), QRect(10, 120, 480, 150),
                         QRect()};
const QColor GREEN(0, 255, 0);
const QPoint SPECK_AT(CELL.width() - 4, 2);

QString save_sheet(const QString& path, int shade) {
    QImage sheet(CELL.width() * 2, CELL.height() * 2, QImage::Format_RGB32);
    sheet.fill(GREEN);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 30, 30), 3));
    painter.setBrush(QColor(shade, 60, 200));
    for (int i = 0; i < DISCS.size(); ++i) {
        const QPoint at((i % 2) * CELL.width(), (i / 2) * CELL.height());
        if (!DISCS[i].isEmpty())
            painter.drawEllipse(DISCS[i].translated(at));
        painter.fillRect(QRect(at + SPECK_AT, QSize(2, 2)), Qt::black);
    }
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// The size of cell i's drawing as painted: every pixel that the default key
// leaves (off the key by more than 30 in some channel), the speck left out.
QSize drawn_size(const QString& sheet_path, int i) {
    const QImage sheet = QImage(sheet_path).convertToFormat(QImage::Format_RGB32);
    const QRect cell(QPoint((i % 2) * CELL.width(), (i / 2) * CELL.height()), CELL);
    const QRect speck(cell.topLeft() + SPECK_AT, QSize(2, 2));
    QRect bounds;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (!speck.contains(x, y) && (c.red() > 30 || c.green() < 225 || c.blue() > 30))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds.size();
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class CliFitTest : public QObject {
    Q_OBJECT

private slots:
    void content_fits_every_file_data();
    void content_fits_every_file();
    void cell_is_the_default();
    void bad_mode_data();
    void bad_mode();
};

void CliFitTest::content_fits_every_file_data() {
    QTest::addColumn<QStringList>("arguments"); // besides -g 2x2 --fit content -o pkg
    QTest::addColumn<int>("sheets");
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<int>("main_stamp");
    QTest::addColumn<int>("tab_stamp");

    QTest::newRow("exact key") << QStringList{} << 1 << true << 1 << 1;
    QTest::newRow("clean edges") << QStringList{QStringLiteral("--clean-edges")} << 1 << true << 1
                                 << 1;
    QTest::newRow("no key: whole cells")
        << QStringList{QStringLiteral("--no-key")} << 1 << false << 1 << 1;
    QTest::newRow("set, main and tab from other stamps")
        << QStringList{QStringLiteral("--set"),  QStringLiteral("-n"), QStringLiteral("3"),
                       QStringLiteral("--main"), QStringLiteral("2"),  QStringLiteral("--tab"),
                       QStringLiteral("6")}
        << 2 << true << 2 << 6;
}

void CliFitTest::content_fits_every_file() {
    QFETCH(QStringList, arguments);
    QFETCH(int, sheets);
    QFETCH(bool, keyed);
    QFETCH(int, main_stamp);
    QFETCH(int, tab_stamp);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList sheet_paths;
    for (int i = 0; i < sheets; ++i) {
        sheet_paths.append(save_sheet(dir.filePath(QStringLiteral("s%1.png").arg(i)), 40 + 90 * i));
        QVERIFY(!sheet_paths.last().isEmpty());
    }

    const CliRun run = run_cli(arguments +
                                   QStringList{QStringLiteral("-g"), QStringLiteral("2x2"),
                                               QStringLiteral("--fit"), QStringLiteral("content"),
                                               QStringLiteral("-o"), QStringLiteral("pkg")} +
                                   sheet_paths,
                               dir.path());
    QCOMPARE(run.exit_code, 0);
    const int per_sheet = arguments.contains(QStringLiteral("-n")) ? 3 : 4;
    QCOMPARE(run.out_lines.size(), sheets * per_sheet);

    // What stamp n (from 1) was made of: its sheet's cell's drawing, or the
    // whole cell without a key.
    const auto drawn = [&](int n) {
        const int sheet = (n - 1) / per_sheet;
        return keyed ? drawn_size(sheet_paths[sheet], (n - 1) % per_sheet) : CELL;
    };
    for (int n = 1; n <= run.out_lines.size(); ++n) {
        const QImage stamp(QDir(dir.path()).filePath(run.out_lines[n - 1]));
        QCOMPARE(stamp.size(), QSize(370, 320));
        const QSize size = drawn(n);
        if (size.isEmpty()) {
            QVERIFY(visible_bounds(stamp).isNull());
            continue;
        }
        const QString fault = placement_fault(stamp, size, 10);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("stamp %1: ").arg(n) + fault));
    }
    const QString package = dir.filePath(QStringLiteral("pkg"));
    for (const auto& [name, margin, n] : {std::tuple{QStringLiteral("main.png"), 8, main_stamp},
                                          std::tuple{QStringLiteral("tab.png"), 2, tab_stamp}}) {
        const QString fault = placement_fault(QImage(package + u'/' + name), drawn(n), margin);
        QVERIFY2(fault.isEmpty(), qPrintable(name + QStringLiteral(": ") + fault));
    }

    // check passes every file of a keyed package without a word about
    // margins (the set's size is not this test's business).
    if (keyed) {
        const CliRun check = run_cli({QStringLiteral("check"), package}, dir.path());
        const QStringList files = check.out_lines.filter(QStringLiteral(".png: "));
        QCOMPARE(files.size(), run.out_lines.size() + 2);
        for (const QString& line : files) {
            QVERIFY2(!line.contains(QStringLiteral("margin")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("FAIL")), qPrintable(line));
        }
    }
}

// Without --fit, and with --fit cell, the package is byte for byte the same.
void CliFitTest::cell_is_the_default() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheet = save_sheet(dir.filePath(QStringLiteral("s.png")), 40);
    QVERIFY(!sheet.isEmpty());
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("-o"), QStringLiteral("plain")},
          QStringList{QStringLiteral("--fit"), QStringLiteral("cell"), QStringLiteral("-o"),
                      QStringLiteral("cell")},
          QStringList{QStringLiteral("--fit"), QStringLiteral("content"), QStringLiteral("-o"),
                      QStringLiteral("content")}})
        QCOMPARE(
            run_cli(arguments + QStringList{QStringLiteral("-g"), QStringLiteral("2x2"), sheet},
                    dir.path())
                .exit_code,
            0);
    const QStringList names = QDir(dir.filePath(QStringLiteral("plain"))).entryList(QDir::Files);
    QCOMPARE(names.size(), 6);
    for (const QString& name : names) {
        const QByteArray plain = file_bytes(dir.filePath(QStringLiteral("plain/") + name));
        QVERIFY(!plain.isEmpty());
        QVERIFY2(plain == file_bytes(dir.filePath(QStringLiteral("cell/") + name)),
                 qPrintable(name));
    }
    // The content package differs, or --fit would not have been read at all.
    QVERIFY(file_bytes(dir.filePath(QStringLiteral("plain/stamp_01.png"))) !=
            file_bytes(dir.filePath(QStringLiteral("content/stamp_01.png"))));
}

void CliFitTest::bad_mode_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("problem");
    const QString fit = QStringLiteral("--fit must be cell or content.");
    const QString cells = QStringLiteral("--cells must be grid or objects.");
    QTest::newRow("--fit, another word") << "--fit"
                                         << "wide" << fit;
    QTest::newRow("--fit, empty") << "--fit" << QString() << fit;
    QTest::newRow("--fit, both") << "--fit"
                                 << "cell,content" << fit;
    QTest::newRow("--cells, another word") << "--cells"
                                           << "drawings" << cells;
    QTest::newRow("--cells, empty") << "--cells" << QString() << cells;
    QTest::newRow("--cells, the other option's word") << "--cells"
                                                      << "content" << cells;
}

// Any other --fit or --cells is bad usage, said in one sentence, and nothing
// is written.
void CliFitTest::bad_mode() {
    QFETCH(QString, option);
    QFETCH(QString, mode);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheet = save_sheet(dir.filePath(QStringLiteral("s.png")), 40);
    QVERIFY(!sheet.isEmpty());
    const CliRun run = run_cli({option, mode, sheet}, dir.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out_lines, QStringList());
    QCOMPARE(run.err, problem + QStringLiteral("\nTry 'panelquill-cli --help'.\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("s.png")});
}

QTEST_GUILESS_MAIN(CliFitTest)
#include "tst_cli_fit.moc"
