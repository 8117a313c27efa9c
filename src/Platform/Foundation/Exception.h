#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <exception>

namespace Platform {

/*!
    \brief A raised exception that carries a name, a reason and user info, for the documented
    raises that are neither a failed hard assertion (Platform::InternalInconsistency) nor a bad
    range (Platform::RangeException).

        throw Platform::Exception(Platform::Exception::genericName(), reason);

    \note Like the other exceptions of the platform layer, it is thrown only where the caller's
    contract documents it.
*/
class Exception : public std::exception
{
public:
    Exception(const QString &name, const QString &reason, const QVariantMap &userInfo = {});

    // "NSGenericException": the name of raises that no more specific name describes.
    static QString genericName();

    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }
    const QVariantMap &userInfo() const { return m_userInfo; }
    // "<name>: <reason>" in UTF-8.
    const char *what() const noexcept override;

private:
    QString m_name;
    QString m_reason;
    QVariantMap m_userInfo;
    QByteArray m_what;
};

} // namespace Platform
