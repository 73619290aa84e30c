// What the window's buttons and the eyedropper do: choosing the sheet image,
// the output folder and the key colour, and the run itself.

#include "busy_cursor.h"
#include "gui_app_final_v4.h"
#include "package_paths.h"
#include "preview_fitter.h"
#include "run_captions.h"
#include "stamp_error.h"
#include "swatch_style.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#ifdef Q_OS_WIN
#include <QDesktopServices>
#include <QUrl>
#endif

#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString ERROR_TITLE = u"エラー"_s;

// Named after the local time to the second, so each run gets a folder of its
// own unless two runs fall within the same second.
QString package_folder_path(const QString& output_dir) {
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmss"_s);
    return join_path(output_dir, u"LINE_STAMP_"_s + stamp);
}

#ifdef Q_OS_WIN
void open_folder(const QString& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw StampError(u"Cannot open the folder \"%1\"."_s.arg(path));
}
#endif

} // namespace

void LineStampApp::select_image() {
    const QString path = QFileDialog::getOpenFileName(this, u"画像を選択"_s, QString(),
                                                      u"Images (*.png *.jpg *.jpeg *.bmp)"_s);
    if (path.isEmpty())
        return;
    selected_image_path = path;
    preview_fitter->show_picture(QPixmap(path));
    btn_run->setText(RUN_CAPTION);
}

void LineStampApp::select_output_dir() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, u"出力先フォルダを選択"_s, output_dir);
    if (dir.isEmpty())
        return;
    output_dir = dir;
    lbl_output_path->setText(output_dir);
}

void LineStampApp::run_process() {
    if (!selected_image_path || selected_image_path->isEmpty()) {
        QMessageBox::warning(this, ERROR_TITLE, u"元画像を選択してください。"_s);
        return;
    }
    // Read from the texts rather than the positions, so that the numbers
    // follow whatever the items say.
    const int grid = combo_split->currentText().contains(u"3x3"_s) ? 3 : 4;
    const int total_count = combo_count->currentText().remove(u"個"_s).toInt();

    // Unwinding restores the cursor before a failure is shown.
    try {
        BusyCursor busy;
        const QString package_folder = package_folder_path(output_dir);
        processor->split_image(*selected_image_path, grid, grid, target_color, package_folder,
                               total_count);
        add_to_history(*selected_image_path, package_folder);
        update_history_display();
        btn_run->setText(DONE_CAPTION);
#ifdef Q_OS_WIN
        open_folder(package_folder);
#endif
    } catch (const StampError& error) {
        show_run_failure(error.description());
    } catch (const std::exception& error) {
        show_run_failure(QString::fromUtf8(error.what()));
    }
}

void LineStampApp::show_run_failure(const QString& description) {
    QMessageBox::critical(this, ERROR_TITLE, u"処理中にエラーが発生しました:\n"_s + description);
}

void LineStampApp::on_color_picked(const QColor& color) {
    target_color = {color.red(), color.green(), color.blue()};
    color_preview->setStyleSheet(swatch_style(target_color));
}

void LineStampApp::select_color_dialog() {
    const QColor color = QColorDialog::getColor();
    if (color.isValid())
        on_color_picked(color);
}
