#pragma once

#include <QString>

// Writes `text` and a newline to standard output, flushed at once so that a
// script reading the stamp paths sees each package as soon as it is made.
void print_out(const QString& text);

// Writes `text` and a newline to standard error.
void print_err(const QString& text);

// Whether standard error is a terminal, that is whether someone is watching.
bool stderr_is_terminal();
