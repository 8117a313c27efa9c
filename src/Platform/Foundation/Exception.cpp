/*
 * Builds the exception's message once, in the constructor.
 */
#include "Platform/Foundation/Exception.h"

namespace Platform {

Exception::Exception(const QString &name, const QString &reason, const QVariantMap &userInfo)
    : m_name(name)
    , m_reason(reason)
    , m_userInfo(userInfo)
    , m_what(QString(name + QLatin1String(": ") + reason).toUtf8())
{ }

QString Exception::genericName()
{
    return QStringLiteral("NSGenericException");
}

const char *Exception::what() const noexcept
{
    // The pointer refers to m_what, so it is valid only while this exception object lives.
    return m_what.constData();
}

} // namespace Platform
