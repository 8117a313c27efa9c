/*
 * Looks up the account of the effective user in the password database afresh on each request, with
 * nothing cached. The raw comment field and host name then pass through two pure helpers that
 * supply the fallbacks.
 */
#include "Platform/System/SystemUser.h"

#include <QDir>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Platform::SystemUser {

namespace {

struct SystemUserAccount
{
    QString login;
    QString gecos;
};

SystemUserAccount systemUserAccount()
{
    // sysconf() gives -1 when the system sets no limit, hence the fixed size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry {};
    passwd *found = nullptr;
    // A missing entry is reported as success with a null result, so both are tested. The entry's
    // strings point into the buffer and are copied before it goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return { qEnvironmentVariable("USER"), {} };
    return { QString::fromLocal8Bit(found->pw_name),
             found->pw_gecos ? QString::fromLocal8Bit(found->pw_gecos) : QString() };
}

} // namespace

QString loginName()
{
    return systemUserAccount().login;
}

QString fullName()
{
    const SystemUserAccount account = systemUserAccount();
    return fullNameFromGecos(account.gecos, account.login);
}

QString homeDirectory()
{
    return QDir::homePath();
}

uid_t effectiveUserID()
{
    return geteuid();
}

bool isSuperUser()
{
    return geteuid() == 0;
}

QString hostName()
{
    return hostNameOrUnknown(QSysInfo::machineHostName());
}

QString fullNameFromGecos(const QString &gecos, const QString &loginName)
{
    // "Test User,Room 4" gives "Test User"; ",Room 4" gives the login name.
    const QString name = gecos.section(u',', 0, 0).trimmed();
    return name.isEmpty() ? loginName : name;
}

QString hostNameOrUnknown(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

} // namespace Platform::SystemUser
