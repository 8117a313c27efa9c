#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUuid>

class VKTUser;

/*!
    \brief The presentation of users: display name, icon, a fresh user name, and the check of a
    user's password.

    A user's passwordHash holds no value for a user without password. Stored projects hold the
    16-byte MD5 digest of the password's UTF-16 little-endian code units (no byte-order mark);
    newly set passwords are stored as a verifier of the form the project password uses
    (VKTProjectProxy): version byte 1, the iteration count (4 bytes, big-endian), a random
    16-byte salt and 32 bytes of PBKDF2-HMAC-SHA-256 over the UTF-8 password, salted with the salt
    followed by the 16 bytes of the user's UUID. Every comparison takes the same time whatever
    bytes differ; passwords and stored values are never logged or shown.

    \note Thread: the user's context's queue; newPasswordHash() on any thread.
*/
namespace VKTUserView {

// The user's name.
QString displayName(const VKTUser &user);
// "VKTNewIcon_User_Commented" with at least one comment, else "VKTNewIcon_User", 16 × 16.
QImage iconImage(const VKTUser &user);
QString iconName(const VKTUser &user);

// The localised "User %li" with the first number from the count of the context's users on that
// no user of the context bears; "User 0" without a context.
QString newUniqueName(const VKTUser &user);

// Without a stored value only the empty candidate passes; a stored 16-byte value passes the
// candidate whose UTF-16LE MD5 digest it is; a stored verifier passes the candidate it was made
// from. Any other stored bytes (an unknown version, a truncated verifier, a user without a valid
// UUID for a verifier) pass nothing.
bool checkPassword(const VKTUser &user, const QString &candidate);
// The same check of stored bytes \a stored (a null or empty value is none) for the user whose
// UUID is \a userUUID (a null UUID passes no verifier).
bool checkPasswordHash(const QByteArray &stored, const QUuid &userUUID, const QString &candidate);

// The verifier a new password of the user \a userUUID (not null) is stored as; no value for the
// empty password, since a user without password stores none.
QByteArray newPasswordHash(const QUuid &userUUID, const QString &password);
QByteArray newPasswordHash(const QUuid &userUUID, const QString &password, quint32 iterations);
// The 16-byte form that stored projects hold: MD5 of the UTF-16LE code units.
QByteArray storedMD5PasswordHash(const QString &password);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTUserView
