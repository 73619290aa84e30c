// The result view of the sample sheet's package on the program's screen
// (run once on a 1366 x 768 laptop screen and once on 1920 x 1080): it fits
// the screen, its buttons and main.png and tab.png are on it, and the
// stickers stand side by side without overlapping. With PANELQUILL_SHOTS
// naming a folder, it also saves a picture of the view over each backdrop
// there, to be looked at (run under Xvfb for the desktop's real rendering).

#include "gui_app_final_v4.h"
#include "result_view.h"
#include "sticker_tile.h"
#include "support/temporary_home.h"
#include "translations.h"
#include "window_driver.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

class TestResultViewScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fits_the_screen();
    void stickers_side_by_side();
    void with_chosen_sticker_and_zip();
    void pictures_data();
    void pictures();

private:
    TemporaryHome home;
    QTemporaryDir scratch;
    std::unique_ptr<LineStampApp> app;
    QStringList opened;
    ResultView* view = nullptr;
};

void TestResultViewScreens::initTestCase() {
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
    QSettings().clear();
    // As main() does: the check's findings in Japanese.
    QVERIFY(install_window_translations().ours);
    QVERIFY(scratch.isValid());
    app = shown_window(&opened);
    QVERIFY(app);
    QVERIFY(choose_image(*app, QStringLiteral(PANELQUILL_SOURCE_DIR "/examples/sample_sheet.png")));
    QVERIFY(choose_output_dir(*app, scratch.path()));
    QVERIFY(click_without_dialog(app->btn_run));
    view = app->result_view;
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void TestResultViewScreens::cleanupTestCase() {
    app.reset();
}

void TestResultViewScreens::fits_the_screen() {
    const QRect screen = view->screen()->availableGeometry();
    QVERIFY2(
        screen.contains(view->frameGeometry()),
        qPrintable(
            u"%1x%2"_s.arg(view->frameGeometry().width()).arg(view->frameGeometry().height())));
    QList<QWidget*> shown{view->btn_make_main,   view->btn_make_tab, view->btn_make_zip,
                          view->btn_open_folder, view->btn_close,    view->combo_backdrop,
                          view->main_tile,       view->tab_tile,     view->lbl_summary};
    for (QWidget* widget : shown) {
        QVERIFY(widget->isVisible());
        const QRect on_screen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        QVERIFY2(screen.contains(on_screen), qPrintable(widget->metaObject()->className()));
        QVERIFY(view->rect().contains(QRect(widget->mapTo(view, QPoint(0, 0)), widget->size())));
    }
    // Each button shows its whole caption.
    for (QPushButton* button : view->findChildren<QPushButton*>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
}

// As many in a row as the view holds, the first row whole in sight.
void TestResultViewScreens::stickers_side_by_side() {
    QCOMPARE(view->sticker_tiles.size(), 8);
    const StickerTile* first = view->sticker_tiles[0];
    const StickerTile* second = view->sticker_tiles[1];
    QCOMPARE(second->y(), first->y());
    QVERIFY(second->x() >= first->geometry().right());
    for (int i = 0; i < view->sticker_tiles.size(); ++i) {
        for (int j = i + 1; j < view->sticker_tiles.size(); ++j)
            QVERIFY(
                !view->sticker_tiles[i]->geometry().intersects(view->sticker_tiles[j]->geometry()));
    }
    const QRect viewport(QPoint(0, 0), view->sticker_scroll->viewport()->size());
    const QRect seen(first->mapTo(view->sticker_scroll->viewport(), QPoint(0, 0)), first->size());
    QVERIFY(viewport.contains(seen));
    // As many columns as the viewport holds: the last one in it, one more not.
    const int step = second->x() - first->x();
    const int columns =
        int(std::count_if(view->sticker_tiles.cbegin(), view->sticker_tiles.cend(),
                          [first](const StickerTile* t) { return t->y() == first->y(); }));
    QVERIFY(first->x() + (columns - 1) * step + first->width() <= viewport.width());
    if (columns < view->sticker_tiles.size())
        QVERIFY(first->x() + columns * step + first->width() > viewport.width());
    // Nothing wider than the view: no sideways scrolling.
    QVERIFY(!view->sticker_scroll->horizontalScrollBar()->isVisible());
}

// A sticker chosen and the ZIP made: the ZIP's lines take room from the
// stickers, not from the screen.
void TestResultViewScreens::with_chosen_sticker_and_zip() {
    QTest::mouseClick(view->sticker_tiles[2], Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(view->btn_make_main->isEnabled());
    QVERIFY(click_without_dialog(view->btn_make_zip));
    QVERIFY(view->lbl_zip->text().startsWith(u"アップロード用ZIPを作成しました: "_s));
    QVERIFY(view->lbl_zip->isVisible());
    // Every line of it shown, once the layout has taken it in.
    QLabel* said = view->lbl_zip;
    QTRY_VERIFY(said->height() >= said->heightForWidth(said->width()));
    // The path and the verdict; the files' findings on hovering.
    QCOMPARE(said->text().count(u'\n'), 1);
    QCOMPARE(said->toolTip().count(u'\n'), 8);
    const QRect screen = view->screen()->availableGeometry();
    QVERIFY(screen.contains(view->frameGeometry()));
    for (QWidget* widget : QList<QWidget*>{view->lbl_zip, view->btn_close, view->tab_tile}) {
        const QRect on_screen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        QVERIFY(screen.contains(on_screen));
    }
}

void TestResultViewScreens::pictures_data() {
    QTest::addColumn<int>("backdrop");
    QTest::newRow("checkerboard") << 0;
    QTest::newRow("white") << 1;
    QTest::newRow("dark grey") << 2;
}

void TestResultViewScreens::pictures() {
    QFETCH(int, backdrop);
    view->combo_backdrop->setCurrentIndex(backdrop);
    const QImage shot = view->grab().toImage();
    QCOMPARE(shot.size(), view->size() * view->devicePixelRatio());
    const QString folder = qEnvironmentVariable("PANELQUILL_SHOTS");
    if (folder.isEmpty())
        return;
    const QSize screen = view->screen()->size();
    const QString name = u"result_view_%1x%2_%3.png"_s.arg(screen.width())
                             .arg(screen.height())
                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(shot.save(QDir(folder).filePath(name)));
}

QTEST_MAIN(TestResultViewScreens)
#include "tst_result_view_screens.moc"
