// The history file: its exact bytes, what loading accepts and refuses without
// touching the file, saves that fail without losing the old file, and the
// rule that keeps the newest ten.

#include "history.h"
#include "support/file_size_limit.h"
#include "support/temporary_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#endif

// Checks how the history list is turned into JSON, saved, loaded and merged. Most tests work on a
// path of their own in a temporary folder, so they share no file and need no order among
// themselves. Expected lists come from small builders whose time is the last component of the
// output path, as merging is expected to derive it. The failure tests put an obstacle in the way
// of a save, or a size limit that cuts it short, then compare the old file's bytes and the folder
// listing with those from before. The metatype declaration lets entries travel through test data
// columns.
Q_DECLARE_METATYPE(HistoryEntry)

char* toString(const HistoryEntry& entry) {
    // QCOMPARE finds this overload through the argument's type and prints all three fields on a
    // mismatch. QTest::toString allocates the text, and the test framework frees it.
    return QTest::toString(
        QStringLiteral("{%1 | %2 | %3}").arg(entry.source, entry.output, entry.time));
}

namespace {

// The source has non-ASCII letters and the output a backslash, so one entry exercises both kinds
// of escape.
const HistoryEntry EXAMPLE{QStringLiteral("C:/Users/user/シート.png"),
                           QStringLiteral("C:/Users/user/out\\LINE_STAMP_20250101_120000"),
                           QStringLiteral("LINE_STAMP_20250101_120000")};
const QByteArray EXAMPLE_JSON = R"([{"source": "C:/Users/user/\u30b7\u30fc\u30c8.png", )"
                                R"("output": "C:/Users/user/out\\LINE_STAMP_20250101_120000", )"
                                R"("time": "LINE_STAMP_20250101_120000"}])";

// Counts from 1: entry 2 is sheet2.png, out/LINE_STAMP_2, LINE_STAMP_2. The entries are all
// distinct, so merging has no repeats to drop among them.
QList<HistoryEntry> numbered_entries(int count) {
    QList<HistoryEntry> entries;
    for (int i = 1; i <= count; ++i) {
        const QString time = QStringLiteral("LINE_STAMP_%1").arg(i);
        entries.append({QStringLiteral("sheet%1.png").arg(i), QStringLiteral("out/") + time, time});
    }
    return entries;
}

// Gives empty bytes for a missing file or a folder as well, which lets loader_refuses() compare
// every kind of row in the same way.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here returns from this helper only; the calling test is marked as failed but runs
// on.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden names are included because the history file itself starts with a dot, and a temporary or
// lock file left beside it may do so too.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The description of the HistoryError that the save throws, or nothing.
QString save_failure(const QString& path, const QList<HistoryEntry>& entries) {
    try {
        save_history_to(path, entries);
    } catch (const HistoryError& error) {
        // what() must carry the same text, in UTF-8, for the run's message box.
        return QString::fromUtf8(error.what()) == error.description()
                   ? error.description()
                   : QStringLiteral("bad what()");
    }
    return {};
}

} // namespace

// Qt Test calls each slot whose name ends in _data first, then the slot of the same name once for
// every row it added.
class HistoryFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void file_lives_in_home_folder();
    void written_form_data();
    void written_form();
    void string_escapes_data();
    void string_escapes();
    void save_then_load_round_trips();
    void loader_refuses_data();
    void loader_refuses();
    void loader_accepts_data();
    void loader_accepts();
    void path_component_data();
    void path_component();
    void adding_keeps_newest_ten();
    void merging_keeps_other_windows_runs_data();
    void merging_keeps_other_windows_runs();
    void recording_adds_to_the_file_as_it_is_now();
    void a_fifo_does_not_block();
    void save_writes_in_place_in_a_read_only_folder();
    void failed_save_throws_data();
    void failed_save_throws();
    void failure_midway_keeps_old_file();
    void crash_midway_keeps_old_file();

private:
    TemporaryHome home;
};

void HistoryFileTest::initTestCase() {
    QVERIFY(home.isValid());
}

void HistoryFileTest::file_lives_in_home_folder() {
    // Only the path is compared here; the tests that write do so in temporary folders, not at this
    // place.
    QCOMPARE(history_file_path(), home.path() + QStringLiteral("/.line_stamp_history.json"));
}

void HistoryFileTest::written_form_data() {
    QTest::addColumn<QList<HistoryEntry>>("entries");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("the documented example") << QList<HistoryEntry>{EXAMPLE} << EXAMPLE_JSON;
    QTest::newRow("two entries, in list order")
        << numbered_entries(2)
        << QByteArray(R"([{"source": "sheet1.png", "output": "out/LINE_STAMP_1", )"
                      R"("time": "LINE_STAMP_1"}, {"source": "sheet2.png", )"
                      R"("output": "out/LINE_STAMP_2", "time": "LINE_STAMP_2"}])");
    QTest::newRow("no entries") << QList<HistoryEntry>{} << QByteArray("[]");
}

void HistoryFileTest::written_form() {
    QFETCH(QList<HistoryEntry>, entries);
    QFETCH(QByteArray, json);
    QCOMPARE(history_json(entries), json);
}

void HistoryFileTest::string_escapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");

    // Holds 0x20 to 0x7e without the quotation mark and the backslash, 93 characters that must
    // reach the file unchanged.
    QString printable;
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        if (c != u'"' && c != u'\\')
            printable += QChar(c);
    }

    QTest::newRow("quotation mark") << QStringLiteral("a\"b") << QByteArray(R"(a\"b)");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QByteArray(R"(a\\b)");
    QTest::newRow("short escapes") << QStringLiteral("\b\f\n\r\t") << QByteArray(R"(\b\f\n\r\t)");
    // A string of one NUL character, not an empty one; code that stopped at a terminator would
    // write nothing.
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray(R"(\u0000)");
    QTest::newRow("other control characters")
        << QStringLiteral("\x01\x0b\x1b\x1f") << QByteArray(R"(\u0001\u000b\u001b\u001f)");
    // JSON allows DEL unescaped in a string, but the written form keeps to printable ASCII and so
    // escapes it.
    QTest::newRow("DEL") << QStringLiteral("\x7f") << QByteArray(R"(\u007f)");
    QTest::newRow("Latin-1, lowercase hex")
        << QStringLiteral("\u0080éÿ") << QByteArray(R"(\u0080\u00e9\u00ff)");
    QTest::newRow("Japanese") << QStringLiteral("シート") << QByteArray(R"(\u30b7\u30fc\u30c8)");
    QTest::newRow("last of the BMP") << QString(QChar(0xffff)) << QByteArray(R"(\uffff)");
    // U+1F600 lies above the BMP and is held as two UTF-16 units, d83d and de00, each of which
    // gets its own escape.
    QTest::newRow("emoji as surrogate pair")
        << QStringLiteral("😀") << QByteArray(R"(\ud83d\ude00)");
    QTest::newRow("solidus unescaped") << QStringLiteral("a/b/") << QByteArray("a/b/");
    QTest::newRow("other printable ASCII as is") << printable << printable.toLatin1();
    QTest::newRow("empty") << QString() << QByteArray();
}

void HistoryFileTest::string_escapes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    const QByteArray value = '"' + escaped + '"';
    // The same text goes into all three members, so a member that skipped the escaping would show.
    QCOMPARE(history_json({{text, text, text}}),
             "[{\"source\": " + value + ", \"output\": " + value + ", \"time\": " + value + "}]");
}

void HistoryFileTest::save_then_load_round_trips() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    // The entries mix backslashes, quotation marks, an emoji, control characters, a lone NUL and
    // an empty time, so the loader has to undo each kind of escape.
    const QList<HistoryEntry> entries{
        EXAMPLE,
        {QStringLiteral("D:\\絵\\😀 \"q\".png"), QStringLiteral("/tmp/a/b"), QStringLiteral("b")},
        {QStringLiteral("\x01\t\n\x7f é"), QString(QChar(0)), QString()},
    };

    save_history_to(path, numbered_entries(10));
    // The second save replaces the longer first file completely.
    save_history_to(path, entries);
    QCOMPARE(file_bytes(path), history_json(entries));
    QCOMPARE(load_history_from(path), entries);
    // The folder holds the history file alone, so a finished save leaves no temporary file behind.
    QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("history.json")});
}

void HistoryFileTest::loader_refuses_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");

    const QString file = QStringLiteral("file");
    QTest::newRow("missing") << QStringLiteral("missing") << QByteArray();
    QTest::newRow("a folder of that name") << QStringLiteral("folder") << QByteArray();
    QTest::newRow("empty") << file << QByteArray();
    QTest::newRow("white space") << file << QByteArray(" \n");
    QTest::newRow("not JSON") << file << QByteArray("history");
    QTest::newRow("cut short") << file << QByteArray(R"([{"source": "a", "output": "b")");
    QTest::newRow("trailing garbage") << file << QByteArray("[] x");
    QTest::newRow("an object") << file
                               << QByteArray(R"({"source": "a", "output": "b", "time": "c"})");
    QTest::newRow("a string") << file << QByteArray(R"("a")");
    QTest::newRow("an element that is an array") << file << QByteArray(R"([["a", "b", "c"]])");
    QTest::newRow("element without time")
        << file << QByteArray(R"([{"source": "a", "output": "b"}])");
    QTest::newRow("number as time")
        << file << QByteArray(R"([{"source": "a", "output": "b", "time": 1}])");
    QTest::newRow("null as source")
        << file << QByteArray(R"([{"source": null, "output": "b", "time": "c"}])");
    // Removes the time member from the second entry only. The first is still well formed, yet the
    // whole list is refused rather than loaded in part.
    QTest::newRow("one bad element among good ones")
        << file << history_json(numbered_entries(2)).replace(R"(, "time": "LINE_STAMP_2")", "");
    // The bytes ff and fe occur nowhere in valid UTF-8, so a decoder that put replacement
    // characters in their place would let the row through.
    QTest::newRow("not UTF-8")
        << file << QByteArray("[{\"source\": \"\xff\xfe\", \"output\": \"b\", \"time\": \"c\"}]");
    // JSON allows neither raw control characters in a string nor a byte order
    // mark, though a lenient parser lets both through.
    QTest::newRow("raw tab in a string")
        << file << QByteArray("[{\"source\": \"a\tb\", \"output\": \"b\", \"time\": \"c\"}]");
    QTest::newRow("raw newline in a string")
        << file << QByteArray("[{\"source\": \"a\nb\", \"output\": \"b\", \"time\": \"c\"}]");
    QTest::newRow("byte order mark") << file << QByteArray("\xef\xbb\xbf[]");
    // Far more than ten entries take; never read whole.
    QTest::newRow("more than a megabyte")
        << file << QByteArray("[") + QByteArray(int(MAX_HISTORY_FILE_BYTES), ' ') + "]";
}

void HistoryFileTest::loader_refuses() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".line_stamp_history.json"));
    // The kind "missing" matches neither branch, so nothing is created at the path.
    if (kind == QStringLiteral("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".line_stamp_history.json")));
    else if (kind == QStringLiteral("file"))
        write_file(path, content);

    // A refusal is an empty list, not an exception, so the caller sees the same result as for an
    // empty history.
    QCOMPARE(load_history_from(path), QList<HistoryEntry>{});
    QCOMPARE(QFileInfo(path).isDir(), kind == QStringLiteral("folder"));
    QCOMPARE(QFileInfo::exists(path), kind != QStringLiteral("missing"));
    // Rows without a file have empty content, and file_bytes() gives empty bytes for them, so this
    // holds for every kind.
    QCOMPARE(file_bytes(path), content);
}

void HistoryFileTest::loader_accepts_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<HistoryEntry>>("entries");

    QTest::newRow("an empty array") << QByteArray("[]") << QList<HistoryEntry>{};
    // Two brackets around MAX_HISTORY_FILE_BYTES - 2 spaces make exactly the limit, which is still
    // accepted. The row in the refused list puts the full count of spaces between the brackets and
    // is two bytes over.
    QTest::newRow("a megabyte exactly")
        << QByteArray("[") + QByteArray(int(MAX_HISTORY_FILE_BYTES) - 2, ' ') + "]"
        << QList<HistoryEntry>{};
    // Loading does not cut the list to ten; that is left to merged_history().
    QTest::newRow("twelve entries, all kept")
        << history_json(numbered_entries(12)) << numbered_entries(12);
    // The bytes e3 82 b7 are シ unescaped, and the four backslashes in the C++ literal are two in
    // the file and one in the loaded path.
    QTest::newRow("hand-written layout, other order, raw UTF-8")
        << QByteArray("[\n  {\"time\": \"t\",\n   \"output\": \"o\\\\x\", "
                      "\"source\": \"\xe3\x82\xb7.png\"}\n]\n")
        << QList<HistoryEntry>{
               {QStringLiteral("シ.png"), QStringLiteral("o\\x"), QStringLiteral("t")}};
    QTest::newRow("unknown members ignored")
        << QByteArray(R"([{"source": "a", "output": "b", "time": "c", "note": [1]}])")
        << QList<HistoryEntry>{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
}

void HistoryFileTest::loader_accepts() {
    QFETCH(QByteArray, content);
    QFETCH(QList<HistoryEntry>, entries);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    write_file(path, content);
    QCOMPARE(load_history_from(path), entries);
    QCOMPARE(file_bytes(path), content);
}

void HistoryFileTest::path_component_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("component");

    QTest::newRow("slashes") << QStringLiteral("C:/Users/user/シート.png")
                             << QStringLiteral("シート.png");
    QTest::newRow("no separator") << QStringLiteral("sheet.png") << QStringLiteral("sheet.png");
    // Nothing follows the last separator, so the component is empty rather than "out".
    QTest::newRow("trailing slash") << QStringLiteral("out/") << QString();
    QTest::newRow("slash after backslash") << QStringLiteral("a\\b/c") << QStringLiteral("c");
#ifdef Q_OS_WIN
    QTest::newRow("backslash separates")
        << QStringLiteral("C:/out\\LINE_STAMP_1") << QStringLiteral("LINE_STAMP_1");
#else
    // Outside Windows a backslash may be part of a file name, so splitting there would cut the
    // name short.
    QTest::newRow("backslash is a plain character")
        << QStringLiteral("/out/a\\LINE_STAMP_1") << QStringLiteral("a\\LINE_STAMP_1");
#endif
}

void HistoryFileTest::path_component() {
    QFETCH(QString, path);
    QFETCH(QString, component);
    QCOMPARE(last_path_component(path), component);
}

void HistoryFileTest::adding_keeps_newest_ten() {
    // Eleven runs on the same sheet: no merging, the first run drops out.
    QList<HistoryEntry> history;
    // Each result is passed back as the window's list with an empty file list, as if no save had
    // ever reached the file. The time is not passed in; it has to come from the output path.
    for (const HistoryEntry& run : numbered_entries(11))
        history = merged_history({}, history, QStringLiteral("same.png"), run.output);
    QCOMPARE(history.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // Newest first: index 0 is run 11 and index 9 is run 2, so run 1 is the one that dropped
        // out.
        const QString time = QStringLiteral("LINE_STAMP_%1").arg(11 - i);
        QCOMPARE(history[i], (HistoryEntry{QStringLiteral("same.png"), "out/" + time, time}));
    }

    // A longer list from the file: the new entry, then the file's first nine.
    const QList<HistoryEntry> twelve = numbered_entries(12);
    QList<HistoryEntry> expected{{QStringLiteral("new.png"), QStringLiteral("out/LINE_STAMP_new"),
                                  QStringLiteral("LINE_STAMP_new")}};
    // Entries 1 to 9 follow the new one, which makes ten; entries 10 to 12 of the file are left
    // out.
    expected += twelve.first(9);
    QCOMPARE(
        merged_history(twelve, {}, QStringLiteral("new.png"), QStringLiteral("out/LINE_STAMP_new")),
        expected);
}

// run_entry("a1") is a1.png, out/LINE_STAMP_a1, LINE_STAMP_a1. The name must be Latin-1, as it is
// read through QLatin1String.
static HistoryEntry run_entry(const char* name) {
    const QString time = QStringLiteral("LINE_STAMP_") + QLatin1String(name);
    return {QLatin1String(name) + QStringLiteral(".png"), QStringLiteral("out/") + time, time};
}

void HistoryFileTest::merging_keeps_other_windows_runs_data() {
    using Entries = QList<HistoryEntry>;
    QTest::addColumn<Entries>("in_file");
    QTest::addColumn<Entries>("in_window");
    QTest::addColumn<Entries>("merged");
    const HistoryEntry a1 = run_entry("a1"), b1 = run_entry("b1"), added = run_entry("new");
    const HistoryEntry first = run_entry("first"), second = run_entry("second");
    // Both lists have a1, which appears once in the result, and the order is the file's.
    QTest::newRow("another window saved meanwhile")
        << Entries{b1, a1} << Entries{a1} << Entries{added, b1, a1};
    // Only the window knows the second run, and it is newer than what the file holds, so it goes
    // between the new run and the file's entries.
    QTest::newRow("a run whose save failed comes before the file")
        << Entries{first} << Entries{second, first} << Entries{added, second, first};
    QTest::newRow("the file is gone")
        << Entries{} << Entries{second, first} << Entries{added, second, first};
    // The doubled b1 collapses to one, and the window's opposite order of a1 and b1 does not
    // change the order taken from the file.
    QTest::newRow("repeats left out")
        << Entries{b1, b1, a1} << Entries{a1, b1} << Entries{added, b1, a1};
    // The file already has the entry that is being added; it moves into first place instead of
    // appearing twice.
    QTest::newRow("the run itself is not repeated")
        << Entries{added, a1} << Entries{} << Entries{added, a1};
    // The file list has twelve entries. Its first nine fill the places after the new run, so b1,
    // which only the window holds, does not appear.
    Entries ten = numbered_entries(12);
    QTest::newRow("ten kept, the file's first")
        << ten << Entries{b1} << Entries{added} + ten.first(9);
}

void HistoryFileTest::merging_keeps_other_windows_runs() {
    QFETCH(QList<HistoryEntry>, in_file);
    QFETCH(QList<HistoryEntry>, in_window);
    QFETCH(QList<HistoryEntry>, merged);
    const HistoryEntry added = run_entry("new");
    // The file's list is the first argument and the window's the second. Swapping them would
    // change the order in the rows where the two differ.
    QCOMPARE(merged_history(in_file, in_window, added.source, added.output), merged);
}

// Window A read [a1] at start; window B has since saved [b1, a1]. A's next run
// keeps B's entry, and both the file and A's list say so.
void HistoryFileTest::recording_adds_to_the_file_as_it_is_now() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".line_stamp_history.json"));
    const HistoryEntry a1 = run_entry("a1"), b1 = run_entry("b1"), a2 = run_entry("a2");
    save_history_to(path, {b1, a1});
    QList<HistoryEntry> window_a{a1};
    // The window's list is passed by reference and updated as well as returned, so it goes in as
    // [a1] and comes out as [a2, b1, a1].
    const QList<HistoryEntry> result = record_run(path, a2.source, a2.output, window_a);
    const QList<HistoryEntry> expected{a2, b1, a1};
    QCOMPARE(result, expected);
    QCOMPARE(window_a, expected);
    QCOMPARE(load_history_from(path), expected);
    // The lock beside the file is gone again.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral(".line_stamp_history.json")});
}

void HistoryFileTest::a_fifo_does_not_block() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".line_stamp_history.json"));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    // Loading runs on another thread because a plain open of a FIFO for reading waits until some
    // writer opens it, which would hang the test itself.
    auto loading = std::async(std::launch::async, [&] { return load_history_from(path); });
    const bool done = loading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The future returned by std::async waits for its task when destroyed, so a reader still
    // blocked would hold up the end of the test. Opening the other end releases it, and closing
    // that end gives it end of file.
    if (!done) {
        // Let the blocked reader go, so that the test can end.
        QFile writer(path);
        (void)writer.open(QIODevice::WriteOnly);
    }
    QVERIFY2(done, "loading the history from a FIFO blocked");
    QCOMPARE(loading.get(), QList<HistoryEntry>{});
#else
    QSKIP("FIFOs are a POSIX matter");
#endif
}

// A home folder that takes no new file, with a history file that may be
// written: the save writes the file in place.
void HistoryFileTest::save_writes_in_place_in_a_read_only_folder() {
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        QSKIP("folder permissions do not bind root");
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));
    const QString path = home + QStringLiteral("/.line_stamp_history.json");
    // The file has to exist before the folder is locked, since afterwards no new name can be
    // created in it.
    save_history_to(path, numbered_entries(1));
    // Read and search permission still let the file be found and opened; without write permission
    // on the folder, nothing can be created there or renamed into place.
    QVERIFY(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Declared after the temporary folder and so run before its destructor, which needs the write
    // permission to remove the contents. It also runs when a check returns early.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    });
    // Two entries replace one, so the comparison below fails if the old content is still there.
    save_history_to(path, numbered_entries(2));
    QCOMPARE(load_history_from(path), numbered_entries(2));
#else
    QSKIP("POSIX permissions");
#endif
}

void HistoryFileTest::failed_save_throws_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("parent is a file") << QStringLiteral("parent is a file");
    QTest::newRow("target is a folder") << QStringLiteral("target is a folder");
    QTest::newRow("read-only file") << QStringLiteral("read-only file");
}

void HistoryFileTest::failed_save_throws() {
    QFETCH(QString, obstacle);
    QTemporaryDir dir;
    // A Japanese name checks that the description survives the trip through what().
    const QString name = QStringLiteral("履歴");
    const QString blocker = dir.filePath(name);
    QString path = blocker;
    if (obstacle == QStringLiteral("parent is a file")) {
        write_file(blocker, "old");
        // The blocker is a regular file, so no path below it can be created or opened.
        path = blocker + QStringLiteral("/.line_stamp_history.json");
    } else if (obstacle == QStringLiteral("target is a folder")) {
        // The inner folder makes the target non-empty and serves as a marker: the listing at the
        // end shows that the save did not clear it away.
        QVERIFY(QDir(dir.path()).mkpath(name + QStringLiteral("/inside")));
    } else {
#ifdef Q_OS_UNIX
        if (geteuid() == 0)
            QSKIP("root may write to a read-only file");
#endif
        write_file(blocker, "old");
        // The folder stays writable here, so replacing the file by a rename would be possible; the
        // save must respect the file's own permission and fail.
        QVERIFY(QFile::setPermissions(blocker, QFile::ReadOwner));
    }
    const QStringList before = listing(dir.path());

    // The result is empty when nothing was thrown, and then the check for the path below fails.
    const QString description = save_failure(path, numbered_entries(1));
    // The message shows the path in the platform's own form, with backslashes on Windows, so the
    // expected path is converted first.
    QVERIFY2(description.contains(QDir::toNativeSeparators(path)), qPrintable(description));
    // An unchanged listing shows that the failed save left no temporary file beside the target.
    QCOMPARE(listing(dir.path()), before);
    if (QFileInfo(blocker).isDir())
        QCOMPARE(listing(blocker), QStringList{QStringLiteral("inside")});
    else
        QCOMPARE(file_bytes(blocker), QByteArray("old"));
}

// The file size limit binds root as well, and cuts the write off halfway: the
// old file must come through it whole.
void HistoryFileTest::failure_midway_keeps_old_file() {
#ifdef PANELQUILL_HAS_FILE_SIZE_LIMIT
    constexpr rlim_t LIMIT = 4096;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".line_stamp_history.json"));
    save_history_to(path, numbered_entries(3));
    const QByteArray old = file_bytes(path);
    QList<HistoryEntry> large = numbered_entries(10);
    // Ten sources of 1000 characters come to more than 10,000 bytes, so the 4096 byte limit is
    // reached partway through the write.
    for (HistoryEntry& entry : large)
        entry.source = QString(1000, u'x');
    QVERIFY(history_json(large).size() > qsizetype(LIMIT));

    // Declared outside the block so that it outlives the limit guard, whose scope covers only the
    // failing save and not the checks after it.
    QString description;
    {
        FileSizeLimit size_limit;
        if (!size_limit.lower_to(LIMIT))
            QSKIP("the file size limit is already lower than this test needs");
        description = save_failure(path, large);
    }

    // This is part of the system's text for a write beyond the size limit, so it shows that the
    // limit caused the failure and not some other obstacle.
    QVERIFY2(description.contains(QStringLiteral("too large")), qPrintable(description));
    QCOMPARE(file_bytes(path), old);
    QCOMPARE(listing(dir.path()), QStringList{QStringLiteral(".line_stamp_history.json")});
#else
    QSKIP("needs a per-process file size limit");
#endif
}

// A process killed halfway through writing the new file: the old file must
// still be whole and load. The same save without the limit shows that the
// kill, and nothing else, kept the new list out.
void HistoryFileTest::crash_midway_keeps_old_file() {
#ifdef HISTORY_SAVE_CHILD
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".line_stamp_history.json"));
    save_history_to(path, numbered_entries(3));
    const QByteArray old = file_bytes(path);

    // Runs the child program with the path and the limit as its two arguments and reduces the
    // outcome to one word or an exit code. The answer "hung" covers every case in which no
    // finished process was seen within 30 seconds.
    const auto save_in_child = [&path](const QString& size_limit) {
        QProcess child;
        child.start(QStringLiteral(HISTORY_SAVE_CHILD), {path, size_limit});
        if (!child.waitForFinished(30000))
            return QStringLiteral("hung");
        // A process ended by a signal is reported as a crash exit, and its exit code then means
        // nothing, so the status is looked at first.
        return child.exitStatus() == QProcess::CrashExit
                   ? QStringLiteral("killed")
                   : QStringLiteral("exit %1").arg(child.exitCode());
    };
    // The child's ten entries have sources of 1000 characters each, so its write crosses 4096
    // bytes and the signal ends it there.
    QCOMPARE(save_in_child(QStringLiteral("4096")), QStringLiteral("killed"));
    QCOMPARE(file_bytes(path), old);
    QCOMPARE(load_history_from(path), numbered_entries(3));

    QCOMPARE(save_in_child(QStringLiteral("0")), QStringLiteral("exit 0"));
    const QList<HistoryEntry> saved = load_history_from(path);
    QCOMPARE(saved.size(), 10);
    // The child fills its entries with the letters a to j, so the first one loaded is the row of
    // a's; this also shows that the saved order is the list's.
    QCOMPARE(saved.first().source, QString(1000, u'a'));
#else
    QSKIP("needs a per-process file size limit");
#endif
}

// Creates a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(HistoryFileTest)
#include "tst_history_file.moc"
