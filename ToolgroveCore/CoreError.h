#pragma once

#include <QString>

#include <exception>
#include <new>
#include <stdexcept>

// A failure the core reports to its caller. what() is the user-facing description in Simplified
// Chinese (UTF-8); the store shows it after its own fixed prefix.
class CoreError : public std::runtime_error {
public:
    explicit CoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }

    // The user-facing text of any failure: the core's own errors carry Chinese; anything else from a
    // library is English and is not shown as it stands.
    static QString describe(const std::exception& failure) {
        if (dynamic_cast<const CoreError*>(&failure))
            return QString::fromUtf8(failure.what());
        if (dynamic_cast<const std::bad_alloc*>(&failure))
            return QStringLiteral("内存不足。");
        return QStringLiteral("未知错误。");
    }
};
