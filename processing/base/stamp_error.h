#pragma once

#include <QString>

#include <stdexcept>

// The one kind of failure the processor raises. The description names the
// file concerned and what went wrong, in words fit to show to the user.
class StampError : public std::runtime_error {
public:
    explicit StampError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}

    QString description() const { return description_; }

private:
    QString description_;
};
