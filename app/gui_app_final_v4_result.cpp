// The window's side of the result view: opened after a run and from the
// history's cards.

#include "gui_app_final_v4.h"
#include "result_view.h"

void LineStampApp::show_result_view(const QString& folder, const RunNotes& notes) {
    if (result_view)
        result_view->close();
    // Not modal: the window stays usable beside it, and closing it ends it.
    result_view = new ResultView(
        *processor, folder, fill_canvas ? FitMode::Content : FitMode::Cell,
        [this](const QString& path) { open_folder(path); }, this,
        [this](ResultView* view) { add_sheet_to_set(view); });
    result_view->setAttribute(Qt::WA_DeleteOnClose);
    result_view->show_run_notes(notes);
    result_view->show();
    result_view->raise();
    result_view->activateWindow();
}
