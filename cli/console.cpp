/*
 * Sends both output streams through one helper, which puts the user's own file names back in place
 * of made paths, encodes the text for the locale and flushes after every line.
 */
#include "console.h"

#include "raw_arguments.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

void print_line(std::FILE* stream, const QString& text) {
    const QByteArray line = (with_names_shown(text) + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fflush(stream);
}

} // namespace

void print_out(const QString& text) {
    print_line(stdout, text);
}

void print_err(const QString& text) {
    print_line(stderr, text);
}

bool stderr_is_terminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}
