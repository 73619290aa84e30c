#pragma once

// The window speaks Japanese whatever the system's language: its own texts
// are written in Japanese, and the processor's messages, written in English
// for the CLI, are translated by our catalogue. Qt's own catalogue, where it
// is installed, puts the colour dialog, the file dialog and the message
// boxes' buttons into Japanese as well.

// Where our Japanese catalogue is kept among the window's Qt resources.
inline constexpr char WINDOW_CATALOGUE[] = ":/i18n/panelquill_ja.qm";

// Which catalogues install_window_translations installed.
struct InstalledTranslations {
    bool ours = false; // our catalogue: built into the window, always there
    bool qt = false;   // Qt's own, found only where Qt's translations are installed
};

// Installs both catalogues in the running application; they live as long as
// it does. Call once, after the QApplication is made.
InstalledTranslations install_window_translations();
