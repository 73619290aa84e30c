#pragma once

#include <QString>

// A rule a file breaks (a failure: the store would refuse it) or only bends
// (a warning: worth a look, but accepted).
enum class Severity { Warning, Failure };

struct Finding {
    Severity severity = Severity::Failure;
    QString text;

    friend bool operator==(const Finding&, const Finding&) = default;
};
