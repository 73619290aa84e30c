#include "app_constants.h"
#include "gui_app_final_v4.h"
#include "memory_reuse.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    keep_freed_memory_for_reuse();
    QApplication app(argc, argv);
    // Where QSettings keeps the window's settings: under these names in the
    // user's configuration (the registry on Windows).
    QApplication::setOrganizationName(PROJECT_NAME);
    QApplication::setApplicationName(APP_NAME);
    LineStampApp window;
    window.show();
    return app.exec();
}
