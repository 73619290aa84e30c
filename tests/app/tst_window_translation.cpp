// The window with its translations installed, as main() installs them: the
// processor's reasons in its error boxes come in Japanese after the window's
// own Japanese first line, and Qt's own dialogs speak Japanese where Qt's
// catalogue is installed. HOME and the current folder point into a temporary
// folder throughout.

#include "gui_app_final_v4.h"
#include "history.h"
#include "support/temporary_home.h"
#include "translations.h"
#include "window_driver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString RUN_FAILED_LINE = u"処理中にエラーが発生しました:\n"_s;
const QString SHEET_UNREADABLE_LINE = u"この画像は読み込めません:\n"_s;

// Every text a dialog shows: its title, labels and buttons.
QStringList shown_texts(const QDialog* dialog) {
    QStringList texts{dialog->windowTitle()};
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts.append(label->text());
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        texts.append(button->text());
    return texts;
}

} // namespace

class TestWindowTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void run_failure_detail_in_japanese_data();
    void run_failure_detail_in_japanese();
    void refused_sheet_named_in_japanese();
    void qt_dialogs_in_japanese_data();
    void qt_dialogs_in_japanese();

private:
    TemporaryHome home;
    InstalledTranslations installed;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened; // the folders the window would have shown
};

void TestWindowTranslation::initTestCase() {
    QVERIFY(home.isValid());
    installed = install_window_translations();
    QVERIFY2(installed.ours, WINDOW_CATALOGUE);
}

void TestWindowTranslation::init() {
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    QVERIFY(QDir::setCurrent(scratch->path()));
    app = shown_window(&opened);
    QVERIFY(app);
}

void TestWindowTranslation::cleanup() {
    app.reset();
    const QString history = history_file_path();
    if (QFileInfo(history).isDir())
        QDir(history).removeRecursively();
    else
        QFile::remove(history);
}

void TestWindowTranslation::run_failure_detail_in_japanese_data() {
    QTest::addColumn<QString>("spoil");
    QTest::newRow("sheet no image any more") << u"sheet"_s;
    QTest::newRow("package folder cannot be made") << u"folder"_s;
    QTest::newRow("history cannot be saved") << u"history"_s;
}

void TestWindowTranslation::run_failure_detail_in_japanese() {
    QFETCH(QString, spoil);

    const QString sheet = save_grid_sheet(scratch->filePath(u"sheet.png"_s), 3, 3);
    QVERIFY(!sheet.isEmpty());
    const QString out = scratch->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(out));
    QVERIFY(choose_image(*app, sheet));
    QVERIFY(choose_output_dir(*app, out));
    // The English source texts are on the right; the box is to show the
    // Japanese on the left, every placeholder filled.
    QRegularExpression expected;
    if (spoil == u"sheet"_s) {
        // "Cannot read the sheet image "%1": it is not an image in a format
        // that can be read"
        QVERIFY(write_file(sheet, "not a picture\n"));
        expected.setPattern(u"元画像「"_s + QRegularExpression::escape(sheet) +
                            u"」を読み込めません: 読み込める形式の画像ではありません"_s);
    } else if (spoil == u"folder"_s) {
        // "Cannot create the folder "%1": %2", the system's reason after it
        QVERIFY(QDir().rmdir(out));
        QVERIFY(write_file(out, "in the way\n"));
        expected.setPattern(u"フォルダ「"_s + QRegularExpression::escape(out) +
                            u"[/\\\\]LINE_STAMP_\\d{8}_\\d{6}」を作成できません: \\S.*"_s);
    } else {
        // "Cannot save the generation history to "%1": %2"
        QVERIFY(QDir().mkdir(history_file_path()));
        expected.setPattern(u"生成履歴を「"_s + QRegularExpression::escape(history_file_path()) +
                            u"」に保存できません: \\S.*"_s);
    }
    expected.setPattern(u"\\A"_s + QRegularExpression::escape(RUN_FAILED_LINE) +
                        expected.pattern() + u"\\z"_s);

    SeenDialog seen;
    QVERIFY(click(app->btn_run, confirm(), &seen));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.title, u"エラー"_s);
    QVERIFY2(expected.match(seen.text).hasMatch(), qPrintable(seen.text));
    QVERIFY2(!seen.text.contains(u"Cannot"_s), qPrintable(seen.text));
}

// A chosen file that is no image is refused before any run, with the same
// reason the run would give.
void TestWindowTranslation::refused_sheet_named_in_japanese() {
    const QString text = scratch->filePath(u"notes.png"_s);
    QVERIFY(write_file(text, "not a picture\n"));
    SeenDialog seen;
    QVERIFY(answering([&] { app->load_sheet(text); }, confirm(), &seen));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.text, SHEET_UNREADABLE_LINE + u"元画像「"_s + text +
                            u"」を読み込めません: 読み込める形式の画像ではありません"_s);
}

void TestWindowTranslation::qt_dialogs_in_japanese_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QStringList>("sources");

    QTest::newRow("colour dialog") << u"key colour"_s << u"QColorDialog"_s
                                   << QStringList{u"Select Color"_s, u"Hu&e:"_s, u"&Basic colors"_s,
                                                  u"&Add to Custom Colors"_s};
    QTest::newRow("file dialog") << u"sheet"_s << u"QFileDialog"_s
                                 << QStringList{u"Look in:"_s, u"File &name:"_s,
                                                u"Files of type:"_s};
}

void TestWindowTranslation::qt_dialogs_in_japanese() {
    QFETCH(QString, button);
    QFETCH(QString, context);
    QFETCH(QStringList, sources);
    if (!installed.qt)
        QSKIP("Qt's Japanese catalogue (qtbase_ja.qm) is not installed here");

    QStringList texts;
    const auto note_and_cancel = [&texts](QDialog* dialog) {
        texts = shown_texts(dialog);
        dialog->reject();
    };
    QVERIFY(click(button == u"sheet"_s ? app->btn_select_file : app->btn_select_color,
                  note_and_cancel));
    for (const QString& source : sources) {
        const QString japanese = QCoreApplication::translate(context.toLatin1().constData(),
                                                             source.toLatin1().constData());
        QVERIFY2(japanese != source, qPrintable(source));
        QVERIFY2(texts.contains(japanese), qPrintable(japanese + u" in "_s + texts.join(u" | ")));
        QVERIFY2(!texts.contains(source), qPrintable(source));
    }
}

QTEST_MAIN(TestWindowTranslation)
#include "tst_window_translation.moc"
