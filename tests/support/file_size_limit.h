#pragma once

// Lowers this process's file size limit for the length of a test, with the
// signal that crossing it raises ignored, so that a write cut off halfway
// fails with "File too large" as on a full disk. The limit binds root too.

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

#define PANELQUILL_HAS_FILE_SIZE_LIMIT 1

class FileSizeLimit {
public:
    FileSizeLimit() = default;
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        if (lowered_) {
            setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, previous_handler_);
        }
    }

    // False when the limit is already this low, or cannot be lowered.
    bool lower_to(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0 ||
            (saved_.rlim_cur != RLIM_INFINITY && saved_.rlim_cur <= bytes))
            return false;
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        lowered_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        if (!lowered_)
            std::signal(SIGXFSZ, previous_handler_);
        return lowered_;
    }

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = SIG_DFL;
    bool lowered_ = false;
};
#endif
