#pragma once

#include <QString>

#include <sys/types.h>

namespace Platform {

/*!
    \brief Who runs the process and on which host.

    The account is the one of the effective user id (the password database entry of
    geteuid()). The full name is the account's comment (GECOS) field up to its first comma, or
    the login name when that is empty. The home folder is the one Qt reports (the HOME variable
    first), so that a sandboxed HOME is honoured. The host name is QSysInfo::machineHostName(),
    "Unknown" when it is empty. Any thread.
*/
namespace SystemUser {

QString loginName();
QString fullName();
QString homeDirectory();
uid_t effectiveUserID();
// Whether the process runs with the superuser's effective id (geteuid() == 0).
bool isSuperUser();
QString hostName();

// The full name that a comment field gives: the text up to the first comma, trimmed; the login
// name when that is empty.
QString fullNameFromGecos(const QString &gecos, const QString &loginName);
// \a name, or "Unknown" when it is empty.
QString hostNameOrUnknown(const QString &name);

} // namespace SystemUser

} // namespace Platform
