/*
 * Keeps the reason also as UTF-8 bytes, so that the pointer from what() stays valid while the
 * exception lives.
 */
#include "Platform/Foundation/RangeException.h"

namespace Platform {

RangeException::RangeException(const QString &reason)
    : m_reason(reason)
    , m_what(reason.toUtf8())
{ }

QString RangeException::name()
{
    return QStringLiteral("NSRangeException");
}

const char *RangeException::what() const noexcept
{
    return m_what.constData();
}

} // namespace Platform
