// The window on a 1366 x 768 laptop screen (this program's offscreen screen):
// it fits the screen as opened and maximised, the preview giving up height
// first, and everything below the preview stays on the screen and usable.

#include "clickable_label.h"
#include "custom_title_bar.h"
#include "gui_app_final_v4.h"
#include "support/temporary_home.h"
#include "window_driver.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QRect global_rect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fits_the_screen_data();
    void fits_the_screen();

private:
    TemporaryHome home;
};

void TestSmallScreen::initTestCase() {
    QVERIFY(home.isValid());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1366, 768));
}

void TestSmallScreen::fits_the_screen_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("as opened") << false;
    QTest::newRow("maximised") << true;
}

void TestSmallScreen::fits_the_screen() {
    QFETCH(bool, maximised);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    LineStampApp app;
    QStringList opened;
    record_opened_folders(app, &opened);
    if (maximised)
        app.showMaximized();
    else
        app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));

    const QRect screen = app.screen()->availableGeometry();
    QVERIFY2(screen.contains(app.frameGeometry()),
             qPrintable(u"%1 x %2"_s.arg(app.frameGeometry().width()).arg(app.height())));
    QVERIFY(app.minimumHeight() <= screen.height());
    // Everything a run needs is inside the screen, top to bottom without
    // overlap, and the preview still has room for a sheet.
    const QWidget* settings = app.btn_select_file->parentWidget();
    const QWidget* footer = app.main_layout->itemAt(3)->widget();
    const QList<const QWidget*> column{app.title_bar, settings, app.preview_label, app.btn_run,
                                       footer};
    for (qsizetype i = 0; i < column.size(); ++i) {
        const QRect rect = global_rect(column[i]);
        QVERIFY2(screen.contains(rect), column[i]->metaObject()->className());
        if (i > 0)
            QVERIFY(global_rect(column[i - 1]).bottom() < rect.top());
    }
    QVERIFY(app.preview_label->height() >= 160);
    QVERIFY(app.btn_run->height() == 60 && app.btn_run->isVisible());

    // The run button answers there: without a sheet it asks for one.
    SeenDialog seen;
    QVERIFY(click(app.btn_run, confirm(), &seen));
    QCOMPARE(seen.text, u"元画像を選択してください。"_s);

    // And the preview shows a chosen sheet within its smaller room.
    const QString sheet = save_grid_sheet(scratch.filePath(u"sheet.png"_s), 3, 3);
    QVERIFY(app.load_sheet(sheet));
    const QSize shown = app.preview_label->pixmap().size();
    QVERIFY(shown.height() <= app.preview_label->height() && shown.height() > 100);
}

QTEST_MAIN(TestSmallScreen)
#include "tst_small_screen.moc"
