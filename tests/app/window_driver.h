#pragma once

// Drives the main window as a user would: sheets to choose, clicks whose
// dialogs are answered, and the folders a run leaves behind.

#include "gui_app_final_v4.h"
#include "modal_answer.h"
#include "support/test_images.h"

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

// A sheet of rows x cols cells of 40 pixels: a red square on the key colour,
// or on another background.
inline QString save_grid_sheet(const QString& path, int rows, int cols,
                               const QColor& background = QColor(0, 255, 0)) {
    QImage sheet(cols * 40, rows * 40, QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            painter.fillRect(c * 40 + 10, r * 40 + 10, 20, 20, Qt::red);
    }
    painter.end();
    return sheet.save(path, "PNG") ? path : QString();
}

// The files of a complete package of `stamps` stamps, sorted by name.
inline QStringList package_files(int stamps) {
    QStringList names{QStringLiteral("main.png"), QStringLiteral("tab.png")};
    for (int i = 1; i <= stamps; ++i)
        names.append(QStringLiteral("stamp_%1.png").arg(i, 2, 10, QLatin1Char('0')));
    names.sort();
    return names;
}

// Stands in for the desktop's file manager, so that no test opens one: the
// folders the window would show are recorded in `opened`.
inline void record_opened_folders(LineStampApp& app, QStringList* opened) {
    app.open_folder = [opened](const QString& folder) { opened->append(folder); };
}

// A new window, its folders recorded in `opened` (cleared first), shown;
// null when it never appeared on the screen.
inline std::unique_ptr<LineStampApp> shown_window(QStringList* opened) {
    opened->clear();
    auto app = std::make_unique<LineStampApp>();
    record_opened_folders(*app, opened);
    app->show();
    if (!QTest::qWaitForWindowExposed(app.get()))
        return nullptr;
    return app;
}

inline QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs `action`, which is to open one modal dialog, and answers that dialog.
// False when none opened or more than one had to be closed.
inline bool answering(const std::function<void()>& action, ModalAnswer::Answer answer,
                      SeenDialog* seen = nullptr) {
    ModalAnswer modal(std::move(answer));
    action();
    for (const SeenDialog& extra : modal.stuck)
        qWarning("dialog left open: %s %s", qPrintable(extra.title), qPrintable(extra.text));
    if (!modal.seen || !modal.stuck.isEmpty())
        return false;
    if (seen != nullptr)
        *seen = *modal.seen;
    return true;
}

inline bool click(QAbstractButton* button, ModalAnswer::Answer answer, SeenDialog* seen = nullptr) {
    return answering([button] { QTest::mouseClick(button, Qt::LeftButton); }, std::move(answer),
                     seen);
}

// A dialog where none is expected is closed and reported, so that the click
// cannot block the test.
inline bool click_without_dialog(QAbstractButton* button) {
    ModalAnswer modal(confirm());
    QTest::mouseClick(button, Qt::LeftButton);
    if (modal.seen)
        qWarning("unexpected dialog: %s", qPrintable(modal.seen->text));
    return !modal.seen;
}

// Opens the bar's menu that holds `entry` and clicks the entry, as a user
// would; false when no menu holds it or the menu does not open and close.
inline bool click_menu_entry(QMenuBar* bar, QAction* entry) {
    for (QAction* menu_action : bar->actions()) {
        QMenu* menu = menu_action->menu();
        if (menu == nullptr || !menu->actions().contains(entry))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu_action).center());
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(entry).center());
        return QTest::qWaitFor([menu] { return !menu->isVisible(); });
    }
    return false;
}

inline bool choose_image(LineStampApp& app, const QString& path) {
    return click(app.btn_select_file, choose_file(path)) && app.selected_image_path == path;
}

inline bool choose_output_dir(LineStampApp& app, const QString& path) {
    return click(app.btn_output_dir, choose_folder(path)) && app.output_dir == path;
}
