/*
 * Presents a user and handles the user's password in its stored forms. A check first tells the
 * forms apart by the stored bytes: none, a 16-byte digest, or a verifier tied to the user's UUID,
 * and then applies the matching comparison. New passwords are turned into verifiers only; the
 * digest is computed to compare with values already stored. Name generation is separate and asks
 * the user's context which names are taken.
 */
#include "Presentation/VKTUser+VKTView.h"

#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTUser.h"
#include "Presentation/VKTEntityIcons.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QtEndian>

#include <algorithm>
#include <functional>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype userViewMD5Length = 16;

// Overwrites the bytes of a password before they are released.
struct UserViewErasedBytes
{
    QByteArray bytes;
    ~UserViewErasedBytes() { bytes.fill('\0'); }
};

// Every byte is looked at whatever differs, so the time taken tells nothing of the bytes.
bool userViewConstantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // The sizes must be compared first, since the reduction reads as many bytes from b as a has.
    // Differences are ORed together: 0x41 against 0x43 leaves 0x02, and no later equal byte can
    // clear it.
    return a.size() == b.size()
        && std::transform_reduce(a.cbegin(), a.cend(), b.cbegin(), 0u, std::bit_or<>(),
                                 [](char x, char y) { return unsigned(uchar(x ^ y)); })
        == 0u;
}

QByteArray userViewUTF16LE(const QString &text)
{
    // Two bytes per code unit, low byte first on every host: "A" becomes 41 00, and a character
    // outside the BMP takes four bytes.
    QByteArray bytes(text.size() * 2, '\0');
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

} // namespace

namespace VKTUserView {

QString displayName(const VKTUser &user)
{
    return user.name();
}

QString iconName(const VKTUser &user)
{
    return VKTEntityIcons::iconName(u"User"_s, false, !user.comments().isEmpty(), false);
}

QImage iconImage(const VKTUser &user)
{
    return VKTEntityIcons::namedIcon(iconName(user));
}

QString newUniqueName(const VKTUser &user)
{
    const QString format = VKTLocalization::VKTLocalizedString("User %li", u"User %li"_s);
    const auto candidateName = [&format](qint64 number) {
        // Replaces in a copy, because replace() changes the string in place and the placeholder is
        // needed again for the next number.
        return QString(format).replace(u"%li"_s, QString::number(number));
    };
    Platform::ManagedObjectContext *context = user.managedObjectContext();
    if (!context)
        return candidateName(0);
    // Starting at the count usually avoids trying the low numbers. With three users the first try
    // is "User 3", then "User 4" if that is taken; a failed count of -1 starts at 0.
    const qint64 count = Platform::ObjectStoreConvenience::countOf(*context, VKTUser::entityName());
    // Each taken candidate is one user, so the search ends; a failed fetch (reported by the
    // store's error handler, answering -1) ends it too, rather than never.
    for (qint64 number = std::max<qint64>(count, 0);; ++number) {
        const QString candidate = candidateName(number);
        if (Platform::ObjectStoreConvenience::countOf(
                *context, VKTUser::entityName(),
                Platform::Predicate::equal(VKTUserAttributes::name(), candidate))
            <= 0)
            return candidate;
    }
}

QByteArray storedMD5PasswordHash(const QString &password)
{
    // The struct overwrites this buffer when the function is left, after the digest has been
    // taken.
    const UserViewErasedBytes bytes { userViewUTF16LE(password) };
    return Platform::Digest::md5(bytes.bytes);
}

bool checkPassword(const VKTUser &user, const QString &candidate)
{
    return checkPasswordHash(user.passwordHash(), VKTUser::UUIDFromData(user.uuidData()),
                             candidate);
}

bool checkPasswordHash(const QByteArray &stored, const QUuid &userUUID, const QString &candidate)
{
    // Must come first: an empty value means that no password is set, and the empty candidate alone
    // matches it.
    if (stored.isEmpty())
        return candidate.isEmpty();
    // The length alone identifies this form. A verifier has 1 + 4 + 16 + 32 = 53 bytes, so the two
    // cannot be confused.
    if (stored.size() == userViewMD5Length)
        return userViewConstantTimeEquals(stored, storedMD5PasswordHash(candidate));
    if (!VKTProjectProxy::isCurrentProjectPasswordHash(stored))
        return false;
    // The UUID is part of the salt, so a verifier copied to another user does not match there.
    return !userUUID.isNull()
        && VKTProjectProxy::isValidProjectPasswordHash(stored, userUUID, candidate);
}

QByteArray newPasswordHash(const QUuid &userUUID, const QString &password)
{
    return newPasswordHash(userUUID, password, VKTProjectProxy::DefaultIterationCount);
}

QByteArray newPasswordHash(const QUuid &userUUID, const QString &password, quint32 iterations)
{
    // Keeps in step with checkPasswordHash(), which reads an empty stored value as "no password";
    // a verifier made from the empty text would be treated as a set password.
    if (password.isEmpty())
        return {};
    return VKTProjectProxy::projectPasswordHashForProjectUUID(userUUID, password, iterations);
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"displayName"_s)
        return { u"name"_s };
    if (key == u"iconImage"_s)
        return { u"comments"_s };
    return {};
}

} // namespace VKTUserView
