// The generation history as the window keeps and shows it: the file in the
// home folder, the cards in the right panel, and what a run does to both.
// Every test points HOME at a fresh temporary folder before the window starts.

#include "gui_app_final_v4.h"
#include "window_driver.h"

#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString HISTORY_NAME = u".line_stamp_history.json"_s;
const QString RUN_CAPTION = u"LINEスタンプ用パッケージ生成"_s;
const QString DONE_CAPTION = u"生成完了！フォルダを開く"_s;

// Paths that go into the expected file text unescaped.
bool plain_ascii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
            return false;
    }
    return true;
}

// One entry in the written form; the arguments are already escaped.
QByteArray entry_json(const QByteArray& source, const QByteArray& output, const QByteArray& time) {
    return "{\"source\": \"" + source + "\", \"output\": \"" + output + "\", \"time\": \"" + time +
           "\"}";
}

// The file read back as JSON by the test itself.
QList<HistoryEntry> file_entries(const QString& path) {
    QList<HistoryEntry> list;
    for (const QJsonValue& value : QJsonDocument::fromJson(read_file(path)).array()) {
        const QJsonObject object = value.toObject();
        list.append({object[u"source"_s].toString(), object[u"output"_s].toString(),
                     object[u"time"_s].toString()});
    }
    return list;
}

QStringList sources_of(const QList<HistoryEntry>& list) {
    QStringList sources;
    for (const HistoryEntry& entry : list)
        sources.append(entry.source);
    return sources;
}

QList<QFrame*> cards(const LineStampApp& app) {
    QList<QFrame*> list;
    for (int i = 0; i < app.history_layout->count(); ++i)
        list.append(qobject_cast<QFrame*>(app.history_layout->itemAt(i)->widget()));
    return list;
}

QStringList card_names(const LineStampApp& app) {
    QStringList names;
    for (QFrame* card : cards(app)) {
        const auto* label = card ? card->findChild<QLabel*>() : nullptr;
        names.append(label ? label->text() : u"(no card label)"_s);
    }
    return names;
}

QStringList numbered(const QString& pattern, int from, int to) {
    QStringList list;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        list.append(pattern.arg(i, 2, 10, QLatin1Char('0')));
    return list;
}

} // namespace

// Readable entries in failure messages.
char* toString(const HistoryEntry& entry) {
    return QTest::toString(u"{%1, %2, %3}"_s.arg(entry.source, entry.output, entry.time));
}

class TestWindowHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void first_run_on_empty_history();
    void eleven_runs_keep_ten();
    void long_file_cut_by_next_run();
    void failed_save_keeps_package_data();
    void failed_save_keeps_package();
    void second_start_shows_earlier_runs();

private:
    bool start();
    QString make_sheet(const QString& name) const;
    bool run_on(const QString& sheet);
    QString history_path() const { return QDir::home().filePath(HISTORY_NAME); }

    QByteArray real_home;
    // The file dialog keeps its settings below the first test's home for the
    // whole run; the homes all live in here, which outlasts them.
    QTemporaryDir homes;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QTemporaryDir> scratch;
    QString out;
    std::unique_ptr<LineStampApp> app;
    QStringList opened; // the folders the window would have shown
};

void TestWindowHistory::initTestCase() {
    QVERIFY(homes.isValid());
    real_home = qgetenv("HOME");
}

void TestWindowHistory::cleanupTestCase() {
    qputenv("HOME", real_home);
}

void TestWindowHistory::init() {
    home = std::make_unique<QTemporaryDir>(homes.filePath(u"home-XXXXXX"_s));
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid() && scratch->isValid());
    qputenv("HOME", QFile::encodeName(home->path()));
    out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    opened.clear();
}

void TestWindowHistory::cleanup() {
    app.reset();
    scratch.reset();
    home.reset();
}

// A new window on the current HOME, its output folder set to `out`.
bool TestWindowHistory::start() {
    app = std::make_unique<LineStampApp>();
    record_opened_folders(*app, &opened);
    app->show();
    return QTest::qWaitForWindowExposed(app.get()) && choose_output_dir(*app, out);
}

QString TestWindowHistory::make_sheet(const QString& name) const {
    return save_grid_sheet(scratch->filePath(name), 3, 3);
}

// A successful run on `sheet`, 3x3 and 8 stamps, chosen as the user would.
bool TestWindowHistory::run_on(const QString& sheet) {
    return !sheet.isEmpty() && choose_image(*app, sheet) && click_without_dialog(app->btn_run) &&
           app->btn_run->text() == DONE_CAPTION;
}

void TestWindowHistory::first_run_on_empty_history() {
    QVERIFY(start());
    QCOMPARE(app->lbl_history->text(), u"生成履歴 (最近10件)"_s);
    QCOMPARE(app->history_layout->count(), 0);
    QVERIFY(app->history.isEmpty());
    QVERIFY(!QFileInfo::exists(history_path()));

    QVERIFY2(plain_ascii(scratch->path()), qPrintable(scratch->path()));
    QVERIFY(run_on(make_sheet(u"シート.png"_s)));
    const QStringList packages = entries(out);
    QCOMPARE(packages.size(), 1);
    const QString package = out + u'/' + packages.first();
    QCOMPARE(read_file(history_path()),
             "[" +
                 entry_json(scratch->path().toLatin1() + "/\\u30b7\\u30fc\\u30c8.png",
                            package.toLatin1(), packages.first().toLatin1()) +
                 "]");

    QCOMPARE(card_names(*app), QStringList{u"シート.png"_s});
    auto* button = cards(*app).first()->findChild<QPushButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), u"フォルダを開く"_s);
    // The run showed its package, and the card's button shows it again.
    QCOMPARE(opened, QStringList{package});
    opened.clear();
    QVERIFY(click_without_dialog(button));
    QCOMPARE(opened, QStringList{package});
}

void TestWindowHistory::eleven_runs_keep_ten() {
    QVERIFY(start());
    // Fast runs share a package folder when they fall in the same second; the
    // sheets tell the runs apart.
    for (const QString& name : numbered(u"sheet_%1.png"_s, 1, 11))
        QVERIFY2(run_on(make_sheet(name)), qPrintable(name));

    QStringList newest_ten;
    for (const QString& name : numbered(u"sheet_%1.png"_s, 11, 2))
        newest_ten.append(scratch->filePath(name));
    const QList<HistoryEntry> saved = file_entries(history_path());
    QCOMPARE(sources_of(saved), newest_ten);
    for (const HistoryEntry& entry : saved) {
        QCOMPARE(entry.output, out + u'/' + entry.time);
        QCOMPARE(entries(entry.output), package_files(8));
    }
    QCOMPARE(app->history, saved);
    QCOMPARE(card_names(*app), numbered(u"sheet_%1.png"_s, 11, 2));
}

void TestWindowHistory::long_file_cut_by_next_run() {
    // Twelve entries, as another copy of the program might have left them.
    QList<QByteArray> written;
    for (const QString& n : numbered(u"%1"_s, 1, 12)) {
        const QByteArray time = "LINE_STAMP_20250101_1200" + n.toLatin1();
        written.append(entry_json("/sheets/s" + n.toLatin1() + ".png", "/old/" + time, time));
    }
    QVERIFY(write_file(history_path(), '[' + written.join(", ") + ']'));

    QVERIFY(start());
    QCOMPARE(card_names(*app), numbered(u"s%1.png"_s, 1, 12));

    QVERIFY2(plain_ascii(scratch->path()), qPrintable(scratch->path()));
    const QString sheet = make_sheet(u"new.png"_s);
    QVERIFY(run_on(sheet));
    const QStringList packages = entries(out);
    QCOMPARE(packages.size(), 1);
    const QByteArray newest = entry_json(
        sheet.toLatin1(), (out + u'/' + packages.first()).toLatin1(), packages.first().toLatin1());
    QCOMPARE(read_file(history_path()), '[' + newest + ", " + written.first(9).join(", ") + ']');
    QCOMPARE(card_names(*app), QStringList{u"new.png"_s} + numbered(u"s%1.png"_s, 1, 9));
}

void TestWindowHistory::failed_save_keeps_package_data() {
    QTest::addColumn<bool>("home_below_file");
    // Both hold against root, who may write where permissions forbid it.
    QTest::newRow("folder at the file's path") << false;
    QTest::newRow("home below a regular file") << true;
}

void TestWindowHistory::failed_save_keeps_package() {
    QFETCH(bool, home_below_file);

    // A home two levels down, so that the folder above it can give way to a file.
    const QString user = home->filePath(u"user"_s);
    const QString user_away = home->filePath(u"user_away"_s);
    QVERIFY(QDir().mkpath(user + u"/home"_s));
    qputenv("HOME", QFile::encodeName(user + u"/home"_s));
    const QString file = history_path();

    QVERIFY(start());
    const QString first = make_sheet(u"first.png"_s);
    QVERIFY(run_on(first));
    QCOMPARE(card_names(*app), QStringList{u"first.png"_s});
    const QPointer<QFrame> shown_card = cards(*app).first();

    if (home_below_file) {
        QVERIFY(QDir().rename(user, user_away));
        QVERIFY(write_file(user, "in the way\n"));
    } else {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
    }

    // A folder of its own, so that this run's package is the only one in it.
    const QString failed_out = scratch->filePath(u"failed"_s);
    QVERIFY(QDir().mkdir(failed_out));
    QVERIFY(choose_output_dir(*app, failed_out));
    const QString second = make_sheet(u"second.png"_s);
    QVERIFY(choose_image(*app, second));
    SeenDialog seen;
    QVERIFY(click(app->btn_run, confirm(), &seen));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.title, u"エラー"_s);
    QCOMPARE(seen.text.section(u'\n', 0, 0), u"処理中にエラーが発生しました:"_s);

    const QStringList packages = entries(failed_out);
    QCOMPARE(packages.size(), 1);
    const QString package = failed_out + u'/' + packages.first();
    QCOMPARE(entries(package), package_files(8));
    QCOMPARE(app->btn_run->text(), RUN_CAPTION);
    QCOMPARE(app->history.size(), 2);
    QCOMPARE(app->history.first(), (HistoryEntry{second, package, packages.first()}));
    QCOMPARE(app->history.last().source, first);
    QCOMPARE(cards(*app), QList<QFrame*>{shown_card.get()});
    QVERIFY(shown_card && shown_card->isVisible());

    if (home_below_file) {
        QVERIFY(QFile::remove(user));
        QVERIFY(QDir().rename(user_away, user));
    } else {
        QVERIFY(QDir().rmdir(file));
    }
    const QString third = make_sheet(u"third.png"_s);
    QVERIFY(run_on(third));
    QCOMPARE(card_names(*app), QStringList({u"third.png"_s, u"second.png"_s, u"first.png"_s}));
    const QList<HistoryEntry> saved = file_entries(file);
    QCOMPARE(sources_of(saved), QStringList({third, second, first}));
    QCOMPARE(saved, app->history);
}

void TestWindowHistory::second_start_shows_earlier_runs() {
    QVERIFY(start());
    QVERIFY(run_on(make_sheet(u"first.png"_s)));
    QVERIFY(run_on(make_sheet(u"second.png"_s)));
    const QList<HistoryEntry> remembered = app->history;
    const QByteArray bytes = read_file(history_path());
    app.reset();

    QVERIFY(start());
    QCOMPARE(app->history, remembered);
    QCOMPARE(card_names(*app), QStringList({u"second.png"_s, u"first.png"_s}));
    QCOMPARE(read_file(history_path()), bytes);
}

QTEST_MAIN(TestWindowHistory)
#include "tst_window_history.moc"
