#pragma once

#include <QString>

#include <stdexcept>

// A failure the core reports to its caller. what() is the user-facing description in Simplified
// Chinese (UTF-8); the store shows it after its own fixed prefix.
class CoreError : public std::runtime_error {
public:
    explicit CoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};
