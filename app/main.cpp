#include "gui_app_final_v4.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    LineStampApp window;
    window.show();
    return app.exec();
}
