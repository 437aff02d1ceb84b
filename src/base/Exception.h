#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace zam {

// The exception that operations raise with a user-facing text (mostly Chinese); callers near the user show message().
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace zam
