#pragma once

#include "ModelKit/Model/Generated/_VKTProjectProxy.h"

#include <QUuid>

/*!
    \brief The library's record of one project: its name, where its store lives, the counters
    the project library shows, the owner's name, when it was last opened and saved, and the
    verifier of the project password.

    The password verifier in passwordHash is versioned: version 1 is one byte 1, the iteration
    count (4 bytes, big-endian), a random 16-byte salt and 32 bytes of PBKDF2-HMAC-SHA-256 over
    the UTF-8 password, salted with the salt followed by the 16 bytes of the project's UUID (so a
    verifier copied to another project does not open it). A 20-byte digest of the older form
    (SHA-1 of a 20-byte prefix, the project UUID in GUID byte order and the UTF-8 password) is
    still accepted when checking, so that records carried over from exchange files keep working,
    but it is never written. Comparisons take the same time whatever bytes differ. "No password"
    is the verifier of the empty password; a record without a verifier has a password that no
    string opens.

    The password gates the user interface only: the project store is plain SQLite. Passwords and
    verifiers are never logged.

    \note Thread: the library context's queue; the class functions on any thread.
*/
class VKTProjectProxy : public _VKTProjectProxy
{
    TAVREL_OBJECT(VKTProjectProxy, _VKTProjectProxy)
public:
    using _VKTProjectProxy::_VKTProjectProxy;

    // Iterations of a new verifier.
    static constexpr quint32 DefaultIterationCount = 210'000;
    // A stored verifier asking for more is refused (its check would stall the program).
    static constexpr quint32 MaximumIterationCount = 10'000'000;
    // The setting holding the 20-byte prefix of the older digest; unset or not 20 bytes, the
    // built-in prefix applies.
    static QString legacyHashPrefixDefaultsKey();

    void awakeFromInsert() override;

    QUuid UUID() const { return UUIDFromData(uuidData()); }
    void setUUID(const QUuid &uuid) { setUuidData(dataFromUUID(uuid)); }
    QUuid projectUUID() const { return UUIDFromData(projectUUIDData()); }
    void setProjectUUID(const QUuid &uuid) { setProjectUUIDData(dataFromUUID(uuid)); }

    // Stores a new verifier of \a password unless the stored one already verifies it in the
    // current form (then nothing changes). Without a project UUID nothing is stored and a Warning
    // line is logged.
    void resetPassword(const QString &password);
    bool checkPassword(const QString &password) const;
    // False exactly when the stored verifier is one of the empty password.
    bool hasPassword() const;

    // A new verifier (random salt) of \a password for the project \a projectUUID (required).
    static QByteArray projectPasswordHashForProjectUUID(const QUuid &projectUUID,
                                                        const QString &password,
                                                        quint32 iterations = DefaultIterationCount);
    // The 20-byte digest of the older form; only for checking what other sources carry.
    static QByteArray legacyProjectPasswordHashForProjectUUID(const QUuid &projectUUID,
                                                              const QString &password);
    // True when \a hash (either form) verifies \a password for \a projectUUID (required); false
    // for no hash and for bytes of neither form.
    static bool isValidProjectPasswordHash(const QByteArray &hash, const QUuid &projectUUID,
                                           const QString &password);
    static bool isEmptyPassword(const QByteArray &hash, const QUuid &projectUUID);
    // True for a verifier of the current form (version 1, iterations 1 to the maximum).
    static bool isCurrentProjectPasswordHash(const QByteArray &hash);
};
