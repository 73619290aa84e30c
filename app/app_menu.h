#pragma once

#include "processing/base/rgb_triple.h"

#include <QString>
#include <functional>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;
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

// What the Settings menu's entries call; the main window passes its own slots.
struct SettingsHandlers {
    // With the entry's new state, each time it changes.
    std::function<void(bool)> set_clean_edges;
    // With true when the user arms the eyedropper for a keep colour, false
    // when the user chooses the entry again to cancel.
    std::function<void(bool)> pick_keep_colour;
    std::function<void()> clear_keep_colour;
};

// The Settings menu's entries, which the window holds to show its state on
// them.
struct SettingsEntries {
    QAction* clean_edges = nullptr;
    // Checked while the eyedropper picks a keep colour.
    QAction* pick_keep_colour = nullptr;
    // Shows the keep colour and does nothing: always disabled.
    QAction* keep_colour = nullptr;
    QAction* clear_keep_colour = nullptr;
    // The menu itself, for the window's further entries.
    QMenu* menu = nullptr;
};

// Appends the Settings menu to `menu_bar`, at its right end: the checkable
// clean-edges entry, checked as `clean_edges` says, then the entries of the
// colour kept as drawing under clean edges. The entries belong to `window`;
// they are returned so that the window can hold them, and show its state on
// the keep-colour ones with show_keep_colour.
SettingsEntries add_settings_menu(QMenuBar* menu_bar, QMainWindow* window, bool clean_edges,
                                  const SettingsHandlers& handlers);

// Shows `keep` (none when empty) on the keep-colour entries, the pick entry
// checked as `picking` says. They are enabled only with clean edges on,
// which alone uses the colour; the clear entry only when there is a colour.
void show_keep_colour(const SettingsEntries& entries, std::optional<RgbTriple> keep,
                      bool clean_edges, bool picking);

// Puts the generation prompt on the clipboard and confirms it in a message
// box, every time, even when the clipboard already held the prompt.
void copy_prompt_to_clipboard(QWidget* parent);

// Runs a new modal HelpDialog and discards it when it closes.
void show_help(QWidget* parent, const QString& title, const QString& text);

void show_about_dialog(QWidget* parent);
void show_disclaimer_dialog(QWidget* parent);
void show_environment_dialog(QWidget* parent);
