// The slots behind the menu bar: the prompt and the information dialogs.

#include "app_menu.h"
#include "gui_app_final_v4.h"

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
