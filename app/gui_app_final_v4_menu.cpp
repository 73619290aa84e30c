// The slots behind the menu bar: the prompt, the information dialogs and the
// settings, which the user's settings store keeps between starts.

#include "app_menu.h"
#include "gui_app_final_v4.h"

#include <QSettings>

namespace {

const auto CLEAN_EDGES_KEY = QStringLiteral("keying/clean_edges");

} // namespace

void LineStampApp::load_settings() {
    clean_edges = QSettings().value(CLEAN_EDGES_KEY, false).toBool();
}

void LineStampApp::set_clean_edges(bool on) {
    clean_edges = on;
    QSettings().setValue(CLEAN_EDGES_KEY, on);
}

void LineStampApp::copy_prompt() {
    copy_prompt_to_clipboard(this);
}

void LineStampApp::show_about() {
    show_about_dialog(this);
}

void LineStampApp::show_disclaimer() {
    show_disclaimer_dialog(this);
}

void LineStampApp::show_environment() {
    show_environment_dialog(this);
}
