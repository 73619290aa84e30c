#pragma once

#include "processing/base/rgb_triple.h"

#include <QList>
#include <QString>

#include <optional>

// Every fixed text of the menu bar and its dialogs, and the window's notes
// after a run, kept in app_texts.cpp.

// The image-generator prompt that the Prompt menu copies to the clipboard.
extern const QString STAMP_PROMPT;

extern const QString PROMPT_MENU_TITLE;
extern const QString COPY_ACTION_TEXT;
extern const QString HELP_MENU_TITLE;
// The Help entries and the dialogs they open share these titles.
extern const QString ABOUT_TITLE;
extern const QString DISCLAIMER_TITLE;
extern const QString ENVIRONMENT_TITLE;
extern const QString SETTINGS_MENU_TITLE;
extern const QString CLEAN_EDGES_ACTION_TEXT;
// How a run places the drawings and cuts the cells, and whether the result
// view opens after a run: the Settings entries.
extern const QString FILL_CANVAS_ACTION_TEXT;
extern const QString FOLLOW_DRAWINGS_ACTION_TEXT;
extern const QString SHOW_RESULT_ACTION_TEXT;
// The colour kept as drawing under clean edges: the Settings entries, what
// they say on hovering, and the hint while a click on the preview picks it.
extern const QString PICK_KEEP_COLOUR_ACTION_TEXT;
extern const QString CLEAR_KEEP_COLOUR_ACTION_TEXT;
extern const QString KEEP_COLOUR_TIP;
// The hint beside the key colour's swatch, and what stands in its place
// while a click picks the keep colour.
extern const QString KEY_COLOUR_HINT;
extern const QString PICK_KEEP_COLOUR_HINT;
extern const QString PICK_KEEP_COLOUR_HINT_TIP;
// The entry that shows the colour, or that there is none.
QString keep_colour_text(std::optional<RgbTriple> keep);

extern const QString COPY_DONE_TITLE;
extern const QString COPY_DONE_TEXT;
extern const QString HELP_CLOSE_TEXT;

QString about_text();
QString disclaimer_text();
QString environment_text();

// After a run whose cells kept an opaque border: the background colour found
// around the sheet, and what to do about it. `suggest_clean_edges` adds the
// clean-edges setting as a remedy, for when it is off and would key that
// colour.
extern const QString BACKGROUND_MISSED_TITLE;
QString background_missed_text(RgbTriple background, bool suggest_clean_edges);

// After a clean-edges run that made transparent a part inside a drawing which
// the exact key keeps: the stamps (numbered as written), and what to do.
extern const QString INSIDE_CLEARED_TITLE;
QString inside_cleared_text(const QList<int>& stamps);
