#include "app_menu.h"
#include "app_texts.h"
#include "help_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <memory>

using ShowDialog = void (*)(QWidget*);
Q_DECLARE_METATYPE(ShowDialog)

namespace {

// Answers each modal widget that opens while it lives by handing it to
// `answer`, which is expected to close it. One left open is rejected after a
// few seconds, so that a dialog that will not close fails the test instead of
// hanging it.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer(std::move(answer)) {
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(10);
    }

    int answered = 0;
    bool stuck = false;

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        if (modal != current) {
            current = modal;
            ticks = 0;
            ++answered;
            answer(modal);
        } else if (++ticks > 300) {
            stuck = true;
            qobject_cast<QDialog*>(modal)->reject();
        }
    }

    std::function<void(QWidget*)> answer;
    QTimer timer;
    QPointer<QWidget> current;
    int ticks = 0;
};

QString line_list(std::initializer_list<const char16_t*> lines) {
    QStringList list;
    for (const char16_t* line : lines) {
        list << QString::fromUtf16(line);
    }
    return list.join(u'\n');
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT

private slots:
    void prompt_text();
    void fixed_texts_data();
    void fixed_texts();
    void environment_text_lines();
    void copy_prompt();
    void help_dialog();
    void help_entries_data();
    void help_entries();
    void menu_bar();
    void settings_menu_data();
    void settings_menu();
    void keep_colour_shown_data();
    void keep_colour_shown();
};

void TestMenu::prompt_text() {
    QCOMPARE(STAMP_PROMPT.size(), 1456);
    QCOMPARE(STAMP_PROMPT.count(u'\n'), 23);
    QVERIFY(!STAMP_PROMPT.endsWith(u'\n'));
    QVERIFY(STAMP_PROMPT.contains(u"choker collar,  black horns"));
    QVERIFY(STAMP_PROMPT.contains(u"image's action") && STAMP_PROMPT.contains(u"background's"));

    const QStringList lines = STAMP_PROMPT.split(u'\n');
    QList<qsizetype> empty;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            empty << i + 1;
        }
    }
    QCOMPARE(empty, (QList<qsizetype>{4, 6, 9, 11, 14, 16, 19, 22}));

    QString non_ascii;
    for (QChar c : STAMP_PROMPT) {
        if (c.unicode() > 0x7f) {
            non_ascii += c;
        }
    }
    QCOMPARE(non_ascii, QStringLiteral("、"));
    // Any changed character of the agreed text changes this digest.
    QCOMPARE(QCryptographicHash::hash(STAMP_PROMPT.toUtf8(), QCryptographicHash::Sha256).toHex(),
             QByteArray("c36d68c418729d7eabaa7034adb1fa525f5942228248a29c3a69afe704d0281a"));
}

void TestMenu::fixed_texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("about") << about_text()
                           << line_list({u"【ソフトウェア情報】", u"アプリ名: Panelquill",
                                         u"バージョン: 1.1.1", u"プロジェクト: VORLINDEK",
                                         u"製作者: Tessvane", u"", u"【概要】",
                                         u"LINEスタンプ申請用の画像分割・透過・リサイズを一括で行"
                                         u"うための支援ツールです。"});
    QTest::newRow("disclaimer")
        << disclaimer_text()
        << line_list({u"【免責事項】",
                      u"1. 本ソフトウェアの使用によって生じた損害について、製作者およびプロジェク"
                      u"ト関係者は一切の責任を負いません。",
                      u"2. 本ソフトウェアは現状有姿で提供され、動作の完全性を保証するものではあり"
                      u"ません。",
                      u"3. LINEスタンプの申請ルールは変更される可能性があるため、最終的な規定につ"
                      u"いてはLINE公式のガイドラインを必ずご確認ください。"});
}

void TestMenu::fixed_texts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestMenu::environment_text_lines() {
    const QString text = environment_text();
    QCOMPARE(text, text.trimmed());
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("【動作環境】"));
    QCOMPARE(lines[1], QStringLiteral("・OS: Windows 10 / 11 (64bit推奨)"));
    QCOMPARE(lines[4], QStringLiteral("・推奨ディスプレイ解像度: 1280x800以上"));

    QVERIFY(lines[2].startsWith(u"・"));
    QVERIFY(lines[2].contains(u"Qt 6.4"));
    QVERIFY(lines[2].contains(QString::fromLatin1(qVersion())));
    QVERIFY(lines[3].startsWith(u"・"));
    for (const char16_t* library : {u"Qt 6", u"Core", u"Gui", u"Widgets", u"libdeflate"}) {
        QVERIFY2(lines[3].contains(QString::fromUtf16(library)), qUtf8Printable(lines[3]));
    }
}

void TestMenu::copy_prompt() {
    struct Box {
        QString title, text, clipboard;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        QWidget* parent;
    };
    QList<Box> boxes;
    ModalAnswerer answerer([&boxes](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        boxes << Box{box->windowTitle(),     box->text(), QApplication::clipboard()->text(),
                     box->standardButtons(), box->icon(), box->parentWidget()};
        box->button(QMessageBox::Ok)->click();
    });

    QMainWindow window;
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    // The second copy finds the prompt already there and still confirms it.
    for (int round = 0; round < 2; ++round) {
        copy_prompt_to_clipboard(&window);
        QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), STAMP_PROMPT);
    }
    QVERIFY(!answerer.stuck);
    QCOMPARE(boxes.size(), 2);
    for (const Box& box : boxes) {
        QCOMPARE(box.title, QStringLiteral("コピー完了"));
        QCOMPARE(box.text, QStringLiteral("生成用プロンプトをクリップボードにコピーしました。"));
        QCOMPARE(box.clipboard, STAMP_PROMPT);
        QCOMPARE(box.buttons, QMessageBox::Ok);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.parent, &window);
    }
}

void TestMenu::help_dialog() {
    // Markup and entities must come out as typed.
    const QString content = QStringLiteral("<b>bold</b> &amp;\nsecond line");
    QWidget parent;
    HelpDialog dialog(QStringLiteral("Title"), content, &parent);
    QVERIFY(!(dialog.windowFlags() & Qt::FramelessWindowHint));

    QString shown;
    bool read_only = false;
    QSize squeezed;
    bool edit_above_button = false;
    QString button_text;
    ModalAnswerer answerer([&](QWidget*) {
        auto* view = dialog.findChild<QTextEdit*>();
        auto* close = dialog.findChild<QPushButton*>();
        QTest::keyClicks(view, QStringLiteral("typed"));
        shown = view->toPlainText();
        read_only = view->isReadOnly();
        dialog.resize(100, 100);
        squeezed = dialog.size();
        edit_above_button = view->geometry().bottom() < close->geometry().top();
        button_text = close->text();
        close->click();
    });

    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(!answerer.stuck);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Title"));
    QCOMPARE(dialog.minimumSize(), QSize(500, 400));
    QCOMPARE(shown, content);
    QVERIFY(read_only);
    QCOMPARE(squeezed, QSize(500, 400));
    QVERIFY(edit_above_button);
    QCOMPARE(button_text, QStringLiteral("閉じる"));
}

void TestMenu::help_entries_data() {
    QTest::addColumn<ShowDialog>("show");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("about") << &show_about_dialog << "バージョン情報" << about_text();
    QTest::newRow("disclaimer") << &show_disclaimer_dialog << "免責事項" << disclaimer_text();
    QTest::newRow("environment") << &show_environment_dialog << "動作環境" << environment_text();
}

void TestMenu::help_entries() {
    QFETCH(ShowDialog, show);
    QFETCH(QString, title);
    QFETCH(QString, text);

    QMainWindow window;
    QStringList titles, texts;
    QList<QWidget*> parents;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<HelpDialog*>(modal);
        titles << dialog->windowTitle();
        texts << dialog->findChild<QTextEdit*>()->toPlainText();
        parents << dialog->parentWidget();
        dialog->findChild<QPushButton*>()->click();
    });
    // Each choice builds its own dialog and lets it go once closed.
    for (int round = 0; round < 2; ++round) {
        show(&window);
        QVERIFY(window.findChildren<HelpDialog*>().isEmpty());
    }
    QVERIFY(!answerer.stuck);
    QCOMPARE(titles, QStringList(2, title));
    QCOMPARE(texts, QStringList(2, text));
    QCOMPARE(parents, (QList<QWidget*>{&window, &window}));
}

void TestMenu::menu_bar() {
    QMainWindow window;
    QStringList called;
    auto record = [&called](const char* name) { return [&called, name] { called << name; }; };
    const std::unique_ptr<QMenuBar> bar(
        build_menu_bar(&window, {record("copy_prompt"), record("show_about"),
                                 record("show_disclaimer"), record("show_environment")}));

    QCOMPARE(bar->parent(), nullptr);
    QCOMPARE(bar->styleSheet(),
             QStringLiteral("background-color: #f8f9fa; border-bottom: 1px solid #dee2e6;"));
    QStringList menus, entries;
    for (QAction* menu_action : bar->actions()) {
        menus << menu_action->text();
        for (QAction* entry : menu_action->menu()->actions()) {
            entries << entry->text();
            QCOMPARE(entry->parent(), &window);
            entry->trigger();
        }
    }
    QCOMPARE(menus, (QStringList{"プロンプト(&P)", "ヘルプ(&H)"}));
    QCOMPARE(entries,
             (QStringList{"生成用プロンプトをコピー", "バージョン情報", "免責事項", "動作環境"}));
    QCOMPARE(called,
             (QStringList{"copy_prompt", "show_about", "show_disclaimer", "show_environment"}));
}

void TestMenu::settings_menu_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored off") << false;
    QTest::newRow("stored on") << true;
}

void TestMenu::settings_menu() {
    QFETCH(bool, stored);

    QMainWindow window;
    const std::unique_ptr<QMenuBar> bar(build_menu_bar(&window, {[] {}, [] {}, [] {}, [] {}}));
    QStringList calls;
    const SettingsEntries entries =
        add_settings_menu(bar.get(), &window, stored,
                          {[&calls](bool on) { calls << QStringLiteral("clean edges %1").arg(on); },
                           [&calls](bool on) { calls << QStringLiteral("pick %1").arg(on); },
                           [&calls] { calls << QStringLiteral("clear"); }});
    QAction* entry = entries.clean_edges;

    // Appended at the right end; the bar keeps its look.
    QStringList menus;
    for (QAction* menu_action : bar->actions()) {
        menus << menu_action->text();
    }
    QCOMPARE(menus, (QStringList{"プロンプト(&P)", "ヘルプ(&H)", "設定(&S)"}));
    QCOMPARE(bar->styleSheet(),
             QStringLiteral("background-color: #f8f9fa; border-bottom: 1px solid #dee2e6;"));
    QMenu* menu = bar->actions().last()->menu();
    QCOMPARE(menu->actions(), (QList<QAction*>{entry, entries.pick_keep_colour, entries.keep_colour,
                                               entries.clear_keep_colour}));
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        QCOMPARE(action->parent(), &window);
    }
    QCOMPARE(texts, (QStringList{"エッジをきれいに切り抜く（影・光彩も半透明に）",
                                 "絵の色として残す色を選ぶ…", "残す色: なし", "残す色を解除"}));
    QVERIFY(entry->isCheckable());
    // Showing the stored state is no change to report.
    QCOMPARE(entry->isChecked(), stored);
    QVERIFY(calls.isEmpty());
    // The keep-colour entries say what they are for, and that clean edges
    // alone uses them, on hovering; only they have a tooltip.
    QVERIFY(menu->toolTipsVisible());
    QVERIFY(entry->toolTip() == entry->text());
    for (QAction* action : menu->actions().mid(1)) {
        QVERIFY2(
            action->toolTip().contains(QStringLiteral("「エッジをきれいに切り抜く」がオンのとき")),
            qPrintable(action->toolTip()));
    }
    QVERIFY(entries.pick_keep_colour->isCheckable());
    QCOMPARE(entries.pick_keep_colour->isEnabled(), stored);
    QVERIFY(!entries.keep_colour->isEnabled());
    QVERIFY(!entries.clear_keep_colour->isEnabled());

    entry->trigger();
    entry->trigger();
    QCOMPARE(calls, (QStringList{QStringLiteral("clean edges %1").arg(!stored),
                                 QStringLiteral("clean edges %1").arg(stored)}));
    QCOMPARE(entry->isChecked(), stored);

    // The pick entry reports the user's choices only, not the state shown.
    calls.clear();
    show_keep_colour(entries, RgbTriple{1, 2, 3}, true, false);
    entries.pick_keep_colour->trigger();
    entries.pick_keep_colour->trigger();
    entries.pick_keep_colour->setChecked(true);
    entries.clear_keep_colour->trigger();
    QCOMPARE(calls, (QStringList{"pick 1", "pick 0", "clear"}));
}

void TestMenu::keep_colour_shown_data() {
    QTest::addColumn<bool>("has_colour");
    QTest::addColumn<bool>("clean_edges");
    QTest::addColumn<bool>("picking");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pick_enabled");
    QTest::addColumn<bool>("clear_enabled");

    QTest::newRow("none, clean edges off")
        << false << false << false << "残す色: なし" << false << false;
    QTest::newRow("none, clean edges on")
        << false << true << false << "残す色: なし" << true << false;
    QTest::newRow("none, picking") << false << true << true << "残す色: なし" << true << false;
    QTest::newRow("colour, clean edges off")
        << true << false << false << "残す色: (12, 200, 40)" << false << false;
    QTest::newRow("colour, clean edges on")
        << true << true << false << "残す色: (12, 200, 40)" << true << true;
    QTest::newRow("colour, picking another")
        << true << true << true << "残す色: (12, 200, 40)" << true << true;
}

// The colour's entry shows it in both words and a swatch, which stays in
// colour though the entry is disabled; the others follow clean edges.
void TestMenu::keep_colour_shown() {
    QFETCH(bool, has_colour);
    QFETCH(bool, clean_edges);
    QFETCH(bool, picking);
    QFETCH(QString, text);
    QFETCH(bool, pick_enabled);
    QFETCH(bool, clear_enabled);

    QMainWindow window;
    const std::unique_ptr<QMenuBar> bar(new QMenuBar);
    const SettingsEntries entries =
        add_settings_menu(bar.get(), &window, clean_edges, {[](bool) {}, [](bool) {}, [] {}});
    const QColor colour(12, 200, 40);
    const std::optional<RgbTriple> keep =
        has_colour ? std::optional(RgbTriple{12, 200, 40}) : std::nullopt;
    show_keep_colour(entries, keep, clean_edges, picking);

    QCOMPARE(entries.keep_colour->text(), text);
    QVERIFY(!entries.keep_colour->isEnabled());
    QCOMPARE(entries.pick_keep_colour->isEnabled(), pick_enabled);
    QCOMPARE(entries.pick_keep_colour->isChecked(), picking);
    QCOMPARE(entries.clear_keep_colour->isEnabled(), clear_enabled);
    QCOMPARE(entries.keep_colour->icon().isNull(), !has_colour);
    if (has_colour) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            const QImage swatch = entries.keep_colour->icon().pixmap(16, 16, mode).toImage();
            QCOMPARE(swatch.pixelColor(8, 8), colour);
        }
    }
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
