#pragma once

#include <QString>

// Every fixed text of the menu bar and its dialogs, kept in app_texts.cpp.

// The image-generator prompt that the Prompt menu copies to the clipboard.
extern const QString STAMP_PROMPT;

extern const QString PROMPT_MENU_TITLE;
extern const QString COPY_ACTION_TEXT;
extern const QString HELP_MENU_TITLE;
// The Help entries and the dialogs they open share these titles.
extern const QString ABOUT_TITLE;
extern const QString DISCLAIMER_TITLE;
extern const QString ENVIRONMENT_TITLE;

extern const QString COPY_DONE_TITLE;
extern const QString COPY_DONE_TEXT;
extern const QString HELP_CLOSE_TEXT;

QString about_text();
QString disclaimer_text();
QString environment_text();
