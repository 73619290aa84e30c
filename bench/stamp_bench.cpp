// Benchmark of the whole stamp job and its phases on generated sheets, beside
// the same job done by the Pillow peer script in the same run.
//
//   stamp_bench [--runs N] [--work DIR] [--python PATH] [--peer SCRIPT] [--sizes 1024,2048]
//   stamp_bench --job SHEET ROWS COLS OUTDIR [clean|objects]   (one run in a fresh process)
//
// Beside the default keying, each sheet is also made with clean edges, in a
// fresh process and through the whole command-line program, so that the
// cost of that mode is seen as a ratio measured in the same run.

#include "processing/base/memory_reuse.h"
#include "processing/base/package_paths.h"
#include "processing/codec/image_reader.h"
#include "processing/codec/png_writer.h"
#include "processing/codec/rgba_conversion.h"
#include "processing/image_processor.h"
#include "sheet_painter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Case {
    int size;
    int grid;
};
const Case CASES[] = {{1024, 3}, {2048, 4}, {4096, 4}, {8192, 4}};
constexpr int TOTAL_COUNT = 16;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// This process's peak resident memory. Linux's VmHWM is that of this program
// alone; ru_maxrss would also count what the parent held when it forked.
qint64 peak_rss_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

qint64 folder_bytes(const QString& dir) {
    qint64 total = 0;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

// Child mode: one whole job, timed, with this process's peak memory.
int run_job(const QStringList& args) {
    keep_freed_memory_for_reuse(); // as the programs do
    const LineStampProcessor processor;
    QDir(args[3]).removeRecursively();
    // A fifth argument: "clean" for clean edges, "objects" for --cells objects.
    const QString mode = args.size() > 4 ? args[4] : QString();
    QElapsedTimer timer;
    timer.start();
    if (mode.isEmpty()) {
        processor.split_image(args[0], args[1].toInt(), args[2].toInt(), RgbTriple{0, 255, 0},
                              args[3], TOTAL_COUNT);
    } else {
        ensure_folder(args[3]);
        processor.split_sheet(
            processor.read_sheet(args[0]),
            {.sheet = args[0],
             .package_folder = args[3],
             .grid = {args[1].toInt(), args[2].toInt()},
             .count = TOTAL_COUNT,
             .key = RgbTriple{0, 255, 0},
             .keying = mode == QStringLiteral("clean") ? KeyMode::CleanEdges : KeyMode::Exact,
             .cells = mode == QStringLiteral("objects") ? CellMode::Objects : CellMode::Grid});
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QJsonObject result{{"total", seconds},
                             {"bytes", double(folder_bytes(args[3]))},
                             {"peak_kb", double(peak_rss_kb())}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// Runs a child that prints a JSON line last, and adds to it the wall time of
// the whole process ("process", in seconds), start-up and exit included.
QJsonObject run_child(const QString& program, const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, args);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench: %s failed\n", qPrintable(program));
        return {};
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray out = child.readAllStandardOutput().trimmed();
    QJsonObject result = QJsonDocument::fromJson(out.mid(out.lastIndexOf('\n') + 1)).object();
    result.insert(QStringLiteral("process"), seconds);
    return result;
}

struct Summary {
    double total = 0, decode = 0, key = 0, resample = 0, encode = 0;
    double bytes = 0, peak_mb = 0;
    double process = 0; // the whole process, start-up and exit included
};

Summary summarise(const std::vector<QJsonObject>& runs) {
    const auto med = [&](const char* name) {
        std::vector<double> v;
        for (const QJsonObject& r : runs)
            v.push_back(r.value(QLatin1String(name)).toDouble());
        return median(v);
    };
    Summary s{med("total"), med("decode"), med("key"), med("resample"), med("encode")};
    s.process = med("process");
    s.bytes = runs.empty() ? 0 : runs.front().value("bytes").toDouble();
    for (const QJsonObject& r : runs)
        s.peak_mb = std::max(s.peak_mb, r.value("peak_kb").toDouble() / 1024.0);
    return s;
}

// The phases of our job timed apart, in this process, cell by cell as the
// job goes; medians over the runs.
Summary our_phases(const QString& sheet_path, int grid, const QString& out_dir, int runs) {
    const LineStampProcessor processor;
    std::vector<double> decode, key, resample, encode;
    QElapsedTimer t;
    for (int run = 0; run < runs; ++run) {
        t.start();
        const QImage sheet = read_image(sheet_path, QStringLiteral("sheet image"));
        decode.push_back(t.nsecsElapsed() / 1e9);
        const int cell = sheet.width() / grid;
        double key_s = 0, resample_s = 0, encode_s = 0;
        for (int i = 0; i < std::min(TOTAL_COUNT, grid * grid); ++i) {
            t.start();
            QImage keyed = processor.remove_background(
                cut_rgba8888(sheet, QRect((i % grid) * cell, (i / grid) * cell, cell, cell)),
                {0, 255, 0});
            key_s += t.nsecsElapsed() / 1e9;
            t.start();
            const QImage stamp = processor.fit_to_size(std::move(keyed), 370, 320);
            resample_s += t.nsecsElapsed() / 1e9;
            t.start();
            write_rgba_png(stamp, QStringLiteral("%1/phase_%2.png").arg(out_dir).arg(i));
            encode_s += t.nsecsElapsed() / 1e9;
        }
        key.push_back(key_s);
        resample.push_back(resample_s);
        encode.push_back(encode_s);
    }
    return {0, median(decode), median(key), median(resample), median(encode)};
}

// Wall time of the whole command-line program making the package, in seconds.
// `options` are added to the grid, count and folder.
// What one whole panelquill-cli process took: its wall time, its peak
// resident memory and the page faults it took.
struct CliRun {
    double seconds = 0;
    double peak_mb = 0;
    qint64 page_faults = 0;
};

// The peak resident memory of running process `pid` so far, from Linux's
// VmHWM, which an exec starts afresh (ru_maxrss of a child would count the
// bench's own memory, copied when it forked); 0 where there is none.
qint64 child_peak_kb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The CLI timed: the one built beside the bench, or another (--cli), such as
// an earlier build to compare with.
QString g_cli = QStringLiteral(PANELQUILL_CLI);
// An earlier build timed in the same runs, interleaved (--before-cli), so that
// both meet the same load on a shared machine; empty for none.
QString g_before_cli;

CliRun run_cli(const QString& sheet, int grid, const QString& out_dir,
               const QStringList& options = {}, const QString& program = g_cli) {
    QDir(out_dir).removeRecursively();
    QStringList args{QStringLiteral("-g"), QStringLiteral("%1x%1").arg(grid),
                     QStringLiteral("-n"), QString::number(TOTAL_COUNT),
                     QStringLiteral("-o"), out_dir};
    args << options << sheet;
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer timer;
    timer.start();
    cli.start(program, args);
    // The high-water mark only rises: the last reading before the process
    // ends is its peak, short of what its last milliseconds might add.
    qint64 peak_kb = 0;
    const qint64 pid = cli.processId();
    while (!cli.waitForFinished(2)) {
        if (cli.state() == QProcess::NotRunning)
            break;
        peak_kb = std::max(peak_kb, child_peak_kb(pid));
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "bench: panelquill-cli failed on %s\n", qPrintable(sheet));
        return {};
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    return {seconds, peak_kb / 1024.0, qint64(after.ru_minflt - before.ru_minflt)};
}

double cli_seconds(const QString& sheet, int grid, const QString& out_dir,
                   const QStringList& options = {}) {
    return run_cli(sheet, grid, out_dir, options).seconds;
}

QString sheet_file(const QString& work, const Case& c) {
    const QString path = QStringLiteral("%1/sheet_%2_%3x%3.png").arg(work).arg(c.size).arg(c.grid);
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "bench: generating %s\n", qPrintable(path));
        paint_sheet(c.size, c.grid).save(path);
    }
    return path;
}

// Sheets of the largest size and of the most extreme shape accepted, for
// peak memory against the budget: 1.5 times the decoded sheet plus 48 MB.
struct Shape {
    int width;
    int height;
    int grid;
};
const Shape SHAPES[] = {{500000, 500, 1}, {500, 500000, 1}, {16384, 16384, 1}, {16384, 16384, 4}};

// Green with a band of colour across the long side every so often, written
// with the stamp encoder (Qt's PNG writer takes minutes at this size).
QString shape_file(const QString& work, const Shape& shape) {
    const QString path =
        QStringLiteral("%1/shape_%2x%3.png").arg(work).arg(shape.width).arg(shape.height);
    if (QFileInfo::exists(path))
        return path;
    std::fprintf(stderr, "bench: generating %s\n", qPrintable(path));
    QImage sheet(shape.width, shape.height, QImage::Format_RGBA8888);
    if (sheet.isNull())
        return {};
    const bool wide = shape.width >= shape.height;
    const int along = wide ? shape.width : shape.height;
    for (int y = 0; y < shape.height; ++y) {
        uchar* p = sheet.scanLine(y);
        for (int x = 0; x < shape.width; ++x, p += 4) {
            const int t = wide ? x : y;
            const bool band = t % (along / 7 + 1) > along / 14;
            p[0] = band ? uchar(200 + t % 50) : 0;
            p[1] = band ? uchar(40 + (x + y) % 90) : 255;
            p[2] = band ? uchar(90) : 0;
            p[3] = 255;
        }
    }
    write_rgba_png(sheet, path);
    return path;
}

void print_shapes(QTextStream& out, const QString& work) {
    out << "Peak memory on the largest and the most extreme shapes accepted (one run each; "
           "budget 1.5x the decoded sheet + 48 MB)\n";
    for (const Shape& shape : SHAPES) {
        const QString sheet = shape_file(work, shape);
        if (sheet.isEmpty())
            continue;
        const QString grid = QString::number(shape.grid);
        for (const QString& mode :
             {QString(), QStringLiteral("clean"), QStringLiteral("objects")}) {
            // A one-cell grid has no borders for --cells objects to follow drawings over.
            if (mode == QStringLiteral("objects") && shape.grid == 1)
                continue;
            QStringList args{"--job", sheet, grid, grid, work + "/shape"};
            if (!mode.isEmpty())
                args << mode;
            const QJsonObject run = run_child(QCoreApplication::applicationFilePath(), args);
            const double decoded_mb = double(shape.width) * shape.height * 4 / (1024.0 * 1024.0);
            const double budget = decoded_mb * 1.5 + 48;
            const double peak = run.value("peak_kb").toDouble() / 1024.0;
            out << QStringLiteral("  %1 x %2, grid %3x%3%4: %5 ms, peak %6 MB of a %7 MB budget "
                                  "(%8)\n")
                       .arg(shape.width)
                       .arg(shape.height)
                       .arg(shape.grid)
                       .arg(mode == QStringLiteral("clean") ? QStringLiteral(", clean edges")
                            : mode == QStringLiteral("objects")
                                ? QStringLiteral(", --cells objects")
                                : QString())
                       .arg(run.value("total").toDouble() * 1e3, 0, 'f', 0)
                       .arg(peak, 0, 'f', 1)
                       .arg(budget, 0, 'f', 0)
                       .arg(peak <= budget ? QStringLiteral("within") : QStringLiteral("OVER"));
            out.flush();
        }
    }
    QDir(work + "/shape").removeRecursively();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--job") {
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return args.size() == 4 || args.size() == 5 ? run_job(args) : 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // painting the sheets needs it
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runs_opt("runs", "Runs per case (median).", "N", "5");
    const QCommandLineOption work_opt("work", "Folder for sheets and output.", "DIR",
                                      QDir::tempPath() + "/panelquill-bench");
    const QCommandLineOption python_opt("python", "Python with Pillow.", "PATH",
                                        "/usr/bin/python3");
    const QCommandLineOption cli_opt("cli", "The panelquill-cli timed as a whole process.", "PATH",
                                     QStringLiteral(PANELQUILL_CLI));
    const QCommandLineOption before_opt(
        "before-cli", "An earlier panelquill-cli, timed in the same runs to compare with.", "PATH");
    const QCommandLineOption peer_opt("peer", "The Pillow peer script.", "SCRIPT", PEER_SCRIPT);
    const QCommandLineOption sizes_opt("sizes", "Sheet sizes to run.", "LIST",
                                       "1024,2048,4096,8192");
    const QCommandLineOption no_shapes_opt(
        "no-shapes", "Leave out the peak memory on the largest and most extreme shapes.");
    parser.addOptions(
        {runs_opt, work_opt, python_opt, cli_opt, before_opt, peer_opt, sizes_opt, no_shapes_opt});
    parser.process(app);
    g_cli = parser.value(cli_opt);
    g_before_cli = parser.value(before_opt);
    const int runs = std::max(1, parser.value(runs_opt).toInt());
    const QString work = parser.value(work_opt);
    QDir().mkpath(work);
    const QStringList sizes = parser.value(sizes_opt).split(',');

    QTextStream out(stdout);
    out << "Stamp job, total_count 16, key (0,255,0); medians of " << runs << " runs\n";
    out << qSetFieldWidth(0);
    out << QStringLiteral("%1 %2 | %3 %4 %5 %6 %7 | %8 %9 | %10 %11 %12 | %13 %14 %15\n")
               .arg("sheet", -10)
               .arg("grid", 4)
               .arg("ours ms", 8)
               .arg("decode", 7)
               .arg("key", 6)
               .arg("resamp", 7)
               .arg("encode", 7)
               .arg("peer ms", 8)
               .arg("speedup", 7)
               .arg("ours KB", 8)
               .arg("peer KB", 8)
               .arg("bytes%", 7)
               .arg("peak MB", 8)
               .arg("budget", 7)
               .arg("peer MB", 8);
    for (const Case& c : CASES) {
        if (!sizes.contains(QString::number(c.size)))
            continue;
        const QString sheet = sheet_file(work, c);
        const QString grid = QString::number(c.grid);
        std::vector<QJsonObject> ours, peer, clean;
        std::vector<double> cli_default, cli_clean, cli_objects, cli_peak, cli_faults;
        std::vector<double> before_seconds, before_peak, before_faults;
        for (int i = 0; i < runs; ++i) {
            ours.push_back(run_child(QCoreApplication::applicationFilePath(),
                                     {"--job", sheet, grid, grid, work + "/ours"}));
            clean.push_back(run_child(QCoreApplication::applicationFilePath(),
                                      {"--job", sheet, grid, grid, work + "/clean", "clean"}));
            const CliRun cli = run_cli(sheet, c.grid, work + "/cli");
            cli_default.push_back(cli.seconds);
            cli_peak.push_back(cli.peak_mb);
            cli_faults.push_back(double(cli.page_faults));
            if (!g_before_cli.isEmpty()) {
                const CliRun before =
                    run_cli(sheet, c.grid, work + "/cli-before", {}, g_before_cli);
                before_seconds.push_back(before.seconds);
                before_peak.push_back(before.peak_mb);
                before_faults.push_back(double(before.page_faults));
            }
            cli_clean.push_back(
                cli_seconds(sheet, c.grid, work + "/cli-clean", {QStringLiteral("--clean-edges")}));
            cli_objects.push_back(
                cli_seconds(sheet, c.grid, work + "/cli-objects",
                            {QStringLiteral("--cells"), QStringLiteral("objects")}));
            peer.push_back(run_child(parser.value(python_opt),
                                     {parser.value(peer_opt), sheet, grid, grid,
                                      QString::number(TOTAL_COUNT), work + "/peer"}));
        }
        const Summary o = summarise(ours);
        const Summary p = summarise(peer);
        const Summary cl = summarise(clean);
        QDir().mkpath(work + "/phases");
        const Summary ph = our_phases(sheet, c.grid, work + "/phases", runs);
        const double rgba_mb = double(c.size) * c.size * 4 / (1024.0 * 1024.0);
        out << QStringLiteral("%1 %2 | %3 %4 %5 %6 %7 | %8 %9x | %10 %11 %12% | %13 %14 %15\n")
                   .arg(QStringLiteral("%1x%1").arg(c.size), -10)
                   .arg(QStringLiteral("%1x%1").arg(c.grid), 4)
                   .arg(o.total * 1e3, 8, 'f', 1)
                   .arg(ph.decode * 1e3, 7, 'f', 1)
                   .arg(ph.key * 1e3, 6, 'f', 1)
                   .arg(ph.resample * 1e3, 7, 'f', 1)
                   .arg(ph.encode * 1e3, 7, 'f', 1)
                   .arg(p.total * 1e3, 8, 'f', 1)
                   .arg(p.total / o.total, 6, 'f', 2)
                   .arg(o.bytes / 1024, 8, 'f', 1)
                   .arg(p.bytes / 1024, 8, 'f', 1)
                   .arg(100.0 * o.bytes / p.bytes, 6, 'f', 1)
                   .arg(o.peak_mb, 8, 'f', 1)
                   .arg(rgba_mb * 1.5 + 48, 7, 'f', 0)
                   .arg(p.peak_mb, 8, 'f', 1);
        out << QStringLiteral("%1 peer phases ms: decode %2 key %3 resample %4 encode %5; "
                              "ours %6 ms per megapixel\n")
                   .arg("", 15)
                   .arg(p.decode * 1e3, 0, 'f', 1)
                   .arg(p.key * 1e3, 0, 'f', 1)
                   .arg(p.resample * 1e3, 0, 'f', 1)
                   .arg(p.encode * 1e3, 0, 'f', 1)
                   .arg(o.total * 1e3 / (double(c.size) * c.size / 1e6), 0, 'f', 2);
        out << QStringLiteral("%1 clean edges: %2 ms (%3x the default), %4 KB, peak %5 MB; "
                              "whole CLI: default %6 ms, clean edges %7 ms (%8x); clean edges "
                              "%9x faster than the peer\n")
                   .arg("", 15)
                   .arg(cl.total * 1e3, 0, 'f', 1)
                   .arg(cl.total / o.total, 0, 'f', 2)
                   .arg(cl.bytes / 1024, 0, 'f', 1)
                   .arg(cl.peak_mb, 0, 'f', 1)
                   .arg(median(cli_default) * 1e3, 0, 'f', 1)
                   .arg(median(cli_clean) * 1e3, 0, 'f', 1)
                   .arg(median(cli_clean) / median(cli_default), 0, 'f', 2)
                   .arg(p.total / cl.total, 0, 'f', 2);
        out << QStringLiteral("%1 whole processes: panelquill-cli %2 ms (peak %3 MB, %4 page "
                              "faults), peer %5 ms: the CLI is %6x faster (target 5x)\n")
                   .arg("", 15)
                   .arg(median(cli_default) * 1e3, 0, 'f', 1)
                   .arg(median(cli_peak), 0, 'f', 1)
                   .arg(median(cli_faults), 0, 'f', 0)
                   .arg(p.process * 1e3, 0, 'f', 1)
                   .arg(p.process / median(cli_default), 0, 'f', 2);
        if (!before_seconds.empty()) {
            out << QStringLiteral("%1 the earlier CLI in the same runs: %2 ms (peak %3 MB, %4 page "
                                  "faults), %5x the peer; now %6x its time and %7x its peak\n")
                       .arg("", 15)
                       .arg(median(before_seconds) * 1e3, 0, 'f', 1)
                       .arg(median(before_peak), 0, 'f', 1)
                       .arg(median(before_faults), 0, 'f', 0)
                       .arg(p.process / median(before_seconds), 0, 'f', 2)
                       .arg(median(cli_default) / median(before_seconds), 0, 'f', 2)
                       .arg(median(cli_peak) / median(before_peak), 0, 'f', 2);
        }
        out << QStringLiteral("%1 whole CLI with --cells objects: %2 ms (%3x the default)\n")
                   .arg("", 15)
                   .arg(median(cli_objects) * 1e3, 0, 'f', 1)
                   .arg(median(cli_objects) / median(cli_default), 0, 'f', 2);
        out.flush();
    }
    if (!parser.isSet(no_shapes_opt))
        print_shapes(out, work);
    return 0;
}
