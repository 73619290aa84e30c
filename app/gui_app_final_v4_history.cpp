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

// The list changes first; a failed save then leaves it changed and reaches the
// run's error message, and the panel is not rebuilt.
void LineStampApp::add_to_history(const QString& source, const QString& output) {
    history = with_new_entry(history, source, output);
    save_history();
}

void LineStampApp::update_history_display() {
    rebuild_history_cards(history_layout, history);
}
