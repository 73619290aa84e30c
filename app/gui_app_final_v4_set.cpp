// A set from several sheets: each sheet added from the result view goes into
// the package it shows, its stamps numbered on.

#include "busy_cursor.h"
#include "gui_app_final_v4.h"
#include "history.h"
#include "processing/base/package_facts.h"
#include "processing/base/stamp_error.h"
#include "result_actions.h"
#include "result_view.h"
#include "sheet_files.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The number after the package's last stamp.
int next_stamp_number(const QString& folder) {
    const QStringList stamps = package_stamps(folder);
    return stamps.isEmpty() ? 1 : stamp_file_number(last_path_component(stamps.last())) + 1;
}

} // namespace

// With the grid, the count and the keying selected now, as a set made by the
// CLI takes one set of options for all its sheets.
void LineStampApp::add_sheet_to_set(ResultView* view) {
    // One run at a time: the window takes input while one works.
    if (running)
        return;
    // The view may be closed while the sheet is cut, the window taking input.
    const QPointer<ResultView> shown = view;
    const QString path = QFileDialog::getOpenFileName(view, u"セットに追加する画像を選択"_s,
                                                      QString(), SHEET_FILE_FILTERS);
    if (path.isEmpty() || !shown)
        return;
    const auto failed = [&shown, this](const QString& description) {
        QMessageBox::critical(shown ? static_cast<QWidget*>(shown) : this, u"エラー"_s,
                              u"セットに追加できませんでした:\n"_s + description);
    };
    try {
        processor->check_sheet(path);
        BusyCursor busy;
        StampJob job = run_job(path, view->package_folder, selected_grid(), selected_count());
        job.place = {next_stamp_number(view->package_folder), false};
        KeyingReport report;
        RunNotes notes = view->run_notes;
        merge_notes(notes, cut_sheet(job, report));
        if (shown)
            shown->show_run_notes(notes);
    } catch (const StampError& error) {
        failed(error.description());
    } catch (const std::exception& error) {
        failed(QString::fromUtf8(error.what()));
    }
    if (shown)
        shown->reload();
}
