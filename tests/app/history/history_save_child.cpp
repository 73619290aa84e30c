// Saves a history of ten long entries to the file named on the command line,
// under a file size limit (in bytes, 0 for none) whose signal is left at its
// default: crossing the limit kills this process in the middle of the write,
// as a crash or a power cut would stop the program.

#include "history.h"

#include <QString>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char* argv[]) {
    if (argc != 3)
        return 2;
    const rlim_t limit = std::strtoull(argv[2], nullptr, 10);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGXFSZ, SIG_DFL);
    if (limit > 0) {
        rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            return 3;
    }
    QList<HistoryEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.append(
            {QString(1000, QChar(u'a' + i)), QStringLiteral("out/%1").arg(i), QString::number(i)});
    save_history_to(QString::fromLocal8Bit(argv[1]), entries);
    return 0;
}
