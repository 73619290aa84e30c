#include "file_size_limit.h"

#include <csignal>

void report_writes_past_the_file_size_limit() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
