#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace Platform {

/*!
    \brief The exception of a request for a position or range outside a value ("NSRangeException").

    Thrown only where the caller's contract documents it; everything else clamps or answers
    "not found".
*/
class RangeException : public std::exception
{
public:
    explicit RangeException(const QString &reason);

    // The documented exception name, "NSRangeException".
    static QString name();

    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override;

private:
    QString m_reason;
    QByteArray m_what;
};

} // namespace Platform
