#include "app_constants.h"
#include "gui_app_final_v4.h"
#include "processing/base/file_size_limit.h"
#include "processing/base/memory_reuse.h"
#include "translations.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char* argv[]) {
    keep_freed_memory_for_reuse();
    report_writes_past_the_file_size_limit();
    QApplication app(argc, argv);
    // Where QSettings keeps the window's settings: under these names in the
    // user's configuration (the registry on Windows).
    QApplication::setOrganizationName(PROJECT_NAME);
    QApplication::setApplicationName(APP_NAME);
    // Before any widget is made, so that every text is looked up translated.
    install_window_translations();
    // The icon of every window, in the sizes rendered for the icon theme; the
    // desktop entry's name lets a Wayland desktop match the window to it.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/panelquill-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vorlindek.Panelquill"));
    LineStampApp window;
    window.show();
    // `panelquill SHEET`, as the desktop entry opens a file: the sheet is
    // chosen once the window is up, so that a refusal shows over it.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString sheet = arguments.at(1);
        QTimer::singleShot(0, &window, [&window, sheet] { window.load_sheet(sheet); });
    }
    return app.exec();
}
