#pragma once

#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;

// What the menu entries call; the main window passes its own slots.
struct MenuHandlers {
    std::function<void()> copy_prompt;
    std::function<void()> show_about;
    std::function<void()> show_disclaimer;
    std::function<void()> show_environment;
};

// Builds the window's menu bar: the Prompt menu with its copy entry and the
// Help menu with its three dialogs. The bar has no parent, since it goes into
// the central container's layout rather than the main window's menu-bar
// place; the actions belong to `window`, and each one's `triggered` calls its
// handler for as long as `window` lives.
QMenuBar* build_menu_bar(QMainWindow* window, const MenuHandlers& handlers);

// Appends the Settings menu to `menu_bar`, at its right end, with the
// checkable clean-edges entry: checked as `clean_edges` says, and calling
// `set_clean_edges` with its new state each time that state changes. The
// entry belongs to `window`; it is returned so that the window can hold it.
QAction* add_settings_menu(QMenuBar* menu_bar, QMainWindow* window, bool clean_edges,
                           const std::function<void(bool)>& set_clean_edges);

// Puts the generation prompt on the clipboard and confirms it in a message
// box, every time, even when the clipboard already held the prompt.
void copy_prompt_to_clipboard(QWidget* parent);

// Runs a new modal HelpDialog and discards it when it closes.
void show_help(QWidget* parent, const QString& title, const QString& text);

void show_about_dialog(QWidget* parent);
void show_disclaimer_dialog(QWidget* parent);
void show_environment_dialog(QWidget* parent);
