#pragma once

#include <QString>

#include <stdexcept>

// A failure of a console command: the Chinese message for standard error and the exit status.
class ConsoleError : public std::runtime_error {
public:
    ConsoleError(int status, const QString& message) : std::runtime_error(message.toStdString()), m_status(status) {}

    int status() const { return m_status; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_status;
};
