// The window's side of the generation history: the list in memory, its file
// and the cards in the right panel.

#include "gui_app_final_v4.h"
#include "history_card.h"

void LineStampApp::load_history() {
    history = load_history_from(history_file);
}

void LineStampApp::save_history() {
    save_history_to(history_file, history);
}

// The list changes first, to what the file holds now with this run in front;
// a failed save then leaves it changed and reaches the run's error message,
// and the panel is not rebuilt.
void LineStampApp::add_to_history(const QString& source, const QString& output) {
    record_run(history_file, source, output, history);
}

void LineStampApp::update_history_display() {
    rebuild_history_cards(
        history_layout, history, [this](const QString& folder) { open_folder(folder); },
        [this](const QString& folder) { show_result_view(folder); });
}
