#pragma once

#include "history.h"

#include <functional>

class QBoxLayout;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// What a card's button does with its entry's package folder.
using FolderOpener = std::function<void(const QString& folder)>;

// Shows the folder in the desktop's file manager, quietly doing nothing where
// none answers.
void open_package_folder(const QString& folder);

// The widgets of the right panel that the window keeps.
struct HistoryPanel {
    QLabel* lbl_history = nullptr;
    QScrollArea* history_scroll = nullptr;
    QWidget* history_container = nullptr;
    QVBoxLayout* history_layout = nullptr;
};

// Adds the heading and the scrolling card list to `panel_layout`.
HistoryPanel create_history_panel(QBoxLayout* panel_layout);

// One card: the sheet image's file name and a button that hands the entry's
// package folder to `open_folder`. With `show_result`, the card's context
// menu hands the folder to it as well, while the folder exists. The card has
// no parent yet.
QFrame* make_history_card(const HistoryEntry& entry,
                          const FolderOpener& open_folder = open_package_folder,
                          const FolderOpener& show_result = {});

// Replaces everything in `layout` with one card per entry, in list order.
void rebuild_history_cards(QVBoxLayout* layout, const QList<HistoryEntry>& entries,
                           const FolderOpener& open_folder = open_package_folder,
                           const FolderOpener& show_result = {});
