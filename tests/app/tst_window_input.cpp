// The window without the mouse on its buttons: sheet files dropped on it,
// its keyboard shortcuts, and the ring that shows which button has the focus.
// HOME and the current folder point into a temporary folder throughout.

#include "clickable_label.h"
#include "custom_title_bar.h"
#include "gui_app_final_v4.h"
#include "help_dialog.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QColorSpace>
#include <QComboBox>
#include <QDropEvent>
#include <QFocusFrame>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Sends a drag carrying `data` over the preview and, when the window takes
// it, drops it there; whether the window took the drag.
bool drag_and_drop(LineStampApp& window, QMimeData* data) {
    const QPoint at = window.preview_label->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

} // namespace

class TestWindowInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropped_sheet_is_chosen();
    void photo_previewed_as_a_viewer_shows_it();
    void other_drags_refused_data();
    void other_drags_refused();
    void dropped_unreadable_file_named();
    void shortcuts_data();
    void shortcuts();
    void help_dialog_keys_data();
    void help_dialog_keys();
    void focus_ring_follows_buttons();

private:
    TemporaryHome home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
};

void TestWindowInput::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(home.isValid());
}

void TestWindowInput::init() {
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    opened.clear();
    app = std::make_unique<LineStampApp>();
    record_opened_folders(*app, &opened);
    app->output_dir = scratch->filePath(u"out"_s);
    app->show();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
}

void TestWindowInput::cleanup() {
    app.reset();
    scratch.reset();
}

void TestWindowInput::dropped_sheet_is_chosen() {
    const QString sheet = save_grid_sheet(scratch->filePath(u"落とした シート.png"_s), 3, 3);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sheet)});
    QVERIFY(drag_and_drop(*app, &data));
    QCOMPARE(app->selected_image_path, sheet);
    QCOMPARE(app->preview_label->pixmap().toImage().pixelColor(0, 0), QColor(0, 255, 0));
}

// A phone's portrait photo, stored on its side with an orientation tag and
// in Adobe RGB: the preview (where the eyedropper picks) is upright and in
// sRGB, as the run reads the sheet.
void TestWindowInput::photo_previewed_as_a_viewer_shows_it() {
    // Stored 64 wide: red on the left, blue on the right; upright, red on top.
    QImage stored(64, 32, QImage::Format_RGB32);
    stored.fill(QColor(20, 40, 230));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            stored.setPixelColor(x, y, QColor(230, 40, 20));
    stored.setColorSpace(QColorSpace::AdobeRgb);
    const QString sheet = scratch->filePath(u"photo.jpg"_s);
    QVERIFY(write_file(sheet, with_orientation(encode_with_qt(stored, "jpg", 100), 6)));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sheet)});
    QVERIFY(drag_and_drop(*app, &data));
    const QImage shown = app->preview_label->pixmap().toImage();
    QVERIFY2(shown.height() > shown.width(),
             qPrintable(u"%1 x %2"_s.arg(shown.width()).arg(shown.height())));
    const QColor top = shown.pixelColor(shown.width() / 2, shown.height() / 4);
    const QColor bottom = shown.pixelColor(shown.width() / 2, shown.height() * 3 / 4);
    QVERIFY2(top.red() > 200 && bottom.blue() > 200, qPrintable(top.name() + u' ' + bottom.name()));
    // Adobe RGB's red is redder than sRGB's can be: converted, it clips.
    const QColor srgb_red =
        QImage(stored.copy(0, 0, 1, 1)).convertedToColorSpace(QColorSpace::SRgb).pixelColor(0, 0);
    QVERIFY2(std::abs(top.red() - srgb_red.red()) <= 3 &&
                 std::abs(top.green() - srgb_red.green()) <= 3,
             qPrintable(top.name() + u" against "_s + srgb_red.name()));
}

void TestWindowInput::other_drags_refused_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");

    const QUrl sheet = QUrl::fromLocalFile(u"/tmp/a.png"_s);
    QTest::newRow("two files") << QList<QUrl>{sheet, QUrl::fromLocalFile(u"/tmp/b.png"_s)}
                               << QString();
    QTest::newRow("web address") << QList<QUrl>{QUrl(u"https://example.com/a.png"_s)} << QString();
    QTest::newRow("text") << QList<QUrl>{} << u"/tmp/a.png"_s;
}

// Only one local file is a sheet; anything else is not taken, and the choice
// stays as it was.
void TestWindowInput::other_drags_refused() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    QVERIFY(!drag_and_drop(*app, &data));
    QVERIFY(!app->selected_image_path);
}

void TestWindowInput::dropped_unreadable_file_named() {
    const QString good = save_grid_sheet(scratch->filePath(u"good.png"_s), 3, 3);
    QVERIFY(app->load_sheet(good));
    const QString notes = scratch->filePath(u"notes.png"_s);
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("no picture\n") > 0);
    file.close();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(notes)});
    SeenDialog seen;
    QVERIFY(answering([&] { drag_and_drop(*app, &data); }, confirm(), &seen));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QVERIFY2(seen.text.contains(notes), qPrintable(seen.text));
    QCOMPARE(app->selected_image_path, good);
}

void TestWindowInput::shortcuts_data() {
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<bool>("with_sheet");
    QTest::addColumn<QString>("dialog_title"); // empty: none expected

    QTest::newRow("Ctrl+O") << QKeyCombination(Qt::CTRL | Qt::Key_O) << false << u"画像を選択"_s;
    QTest::newRow("Ctrl+Return, no sheet")
        << QKeyCombination(Qt::CTRL | Qt::Key_Return) << false << u"エラー"_s;
    QTest::newRow("Ctrl+Enter, no sheet")
        << QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter) << false
        << u"エラー"_s;
    QTest::newRow("Ctrl+Return runs")
        << QKeyCombination(Qt::CTRL | Qt::Key_Return) << true << QString();
}

// From wherever the focus is in the window, a combo box included.
void TestWindowInput::shortcuts() {
    QFETCH(QKeyCombination, keys);
    QFETCH(bool, with_sheet);
    QFETCH(QString, dialog_title);
    if (with_sheet)
        QVERIFY(app->load_sheet(save_grid_sheet(scratch->filePath(u"sheet.png"_s), 3, 3)));
    app->combo_split->setFocus();
    QTRY_VERIFY(app->combo_split->hasFocus());

    const auto press = [&] {
        QTest::keyClick(app->combo_split, keys.key(), keys.keyboardModifiers());
    };
    if (dialog_title.isEmpty()) {
        ModalAnswer modal(cancel());
        press();
        QVERIFY(!modal.seen);
        QCOMPARE(app->btn_run->text(), u"生成完了！フォルダを開く"_s);
        QCOMPARE(opened.size(), 1);
        return;
    }
    SeenDialog seen;
    QVERIFY(answering(press, cancel(), &seen));
    QCOMPARE(seen.title, dialog_title);
    QVERIFY(!app->selected_image_path);
}

void TestWindowInput::help_dialog_keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

// Either key closes a help dialog, with the focus in its text.
void TestWindowInput::help_dialog_keys() {
    QFETCH(int, key);
    QFETCH(int, result);
    HelpDialog dialog(u"動作環境"_s, u"text"_s, app.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* text = dialog.findChild<QTextEdit*>();
    QVERIFY(text);
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    QTest::keyClick(text, Qt::Key(key));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

// Tab moves the focus through the settings to the run button and the ring
// goes with it, drawn around the button; the title bar's buttons are not
// stops on the way.
void TestWindowInput::focus_ring_follows_buttons() {
    app->btn_select_file->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    for (int i = 0; i < 12; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        stops.append(focus);
        if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
            QTRY_COMPARE(app->focus_ring->widget(), button);
            QVERIFY(app->focus_ring->isVisible());
            const QRect ring(app->focus_ring->mapTo(app.get(), QPoint(0, 0)),
                             app->focus_ring->size());
            const QRect around(button->mapTo(app.get(), QPoint(0, 0)), button->size());
            QVERIFY(ring.contains(around) && ring != around);
        } else {
            QTRY_VERIFY(!app->focus_ring->isVisible());
        }
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const QList<QWidget*> expected{app->btn_select_file, app->btn_run, app->btn_select_color,
                                   app->btn_output_dir, app->combo_split};
    for (QWidget* button : expected)
        QVERIFY(stops.contains(button));
    for (QWidget* stop : stops)
        QVERIFY(!app->title_bar->isAncestorOf(stop));
}

QTEST_MAIN(TestWindowInput)
#include "tst_window_input.moc"
