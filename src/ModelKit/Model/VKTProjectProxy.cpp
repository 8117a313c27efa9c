#include "ModelKit/Model/VKTProjectProxy.h"

#include "ModelKit/ModelLogging.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Log.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

constexpr char verifierVersion = 1;
constexpr qsizetype saltLength = 16;
constexpr qsizetype keyLength = 32;
constexpr qsizetype headerLength = 1 + 4;
constexpr qsizetype verifierLength = headerLength + saltLength + keyLength;
constexpr qsizetype legacyDigestLength = 20;
constexpr qsizetype legacyPrefixLength = 20;

// Overwrites the bytes of a secret before they are released.
struct ErasedBytes
{
    QByteArray bytes;
    ~ErasedBytes() { bytes.fill('\0'); }
};

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// PBKDF2 (RFC 8018) with HMAC-SHA-256, one block: the key is as long as the digest.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, quint32 iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData("\0\0\0\1", 4);
    QByteArray block = mac.result();
    QByteArray key = block;
    for (quint32 i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(block);
        block = mac.result();
        for (qsizetype j = 0; j < key.size(); ++j)
            key[j] = char(key[j] ^ block[j]);
    }
    block.fill('\0');
    return key;
}

QByteArray builtInLegacyPrefix()
{
    // Made of pieces, so the whole never stands in the binary as one string.
    QByteArray prefix = QByteArray("Tavrel") + QByteArray("-Project") + QByteArray("-Key");
    prefix.append(char(0x5a)).append(char(0xa5));
    return prefix;
}

QByteArray legacyPrefix()
{
    const QByteArray configured = Platform::UserDefaults::standardUserDefaults().dataForKey(
        VKTProjectProxy::legacyHashPrefixDefaultsKey());
    return configured.size() == legacyPrefixLength ? configured : builtInLegacyPrefix();
}

// The UUID's bytes with the first three fields little-endian (GUID order).
QByteArray guidBytes(const QUuid &uuid)
{
    QByteArray bytes = uuid.toRfc4122();
    std::reverse(bytes.begin(), bytes.begin() + 4);
    std::reverse(bytes.begin() + 4, bytes.begin() + 6);
    std::reverse(bytes.begin() + 6, bytes.begin() + 8);
    return bytes;
}

QByteArray verifierSalt(const QByteArray &salt, const QUuid &projectUUID)
{
    return salt + projectUUID.toRfc4122();
}

} // namespace

const Platform::ObjectClass &VKTProjectProxy::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTProjectProxy>(u"VKTProjectProxy"_s)
              .affecting(u"UUID"_s, { VKTProjectProxyAttributes::uuidData() })
              .affecting(u"projectUUID"_s, { VKTProjectProxyAttributes::projectUUIDData() })
              .build();
    return info;
}

QString VKTProjectProxy::legacyHashPrefixDefaultsKey()
{
    return u"VKTProjectPasswordLegacyHashPrefix"_s;
}

void VKTProjectProxy::awakeFromInsert()
{
    _VKTProjectProxy::awakeFromInsert();
    setUUID(QUuid::createUuid());
}

QByteArray VKTProjectProxy::projectPasswordHashForProjectUUID(const QUuid &projectUUID,
                                                              const QString &password,
                                                              quint32 iterations)
{
    TAVREL_PARAMETER_ASSERT(!projectUUID.isNull());
    TAVREL_PARAMETER_ASSERT(iterations > 0 && iterations <= MaximumIterationCount);
    quint32 words[saltLength / sizeof(quint32)];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    const QByteArray salt(reinterpret_cast<const char *>(words), saltLength);
    const ErasedBytes utf8 { password.toUtf8() };
    QByteArray verifier(headerLength, '\0');
    verifier[0] = verifierVersion;
    qToBigEndian(iterations, verifier.data() + 1);
    verifier += salt;
    verifier += pbkdf2(utf8.bytes, verifierSalt(salt, projectUUID), iterations);
    return verifier;
}

QByteArray VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(const QUuid &projectUUID,
                                                                    const QString &password)
{
    TAVREL_PARAMETER_ASSERT(!projectUUID.isNull());
    const ErasedBytes utf8 { password.toUtf8() };
    ErasedBytes input { legacyPrefix() + guidBytes(projectUUID) };
    input.bytes += utf8.bytes;
    return Platform::Digest::sha1(input.bytes);
}

bool VKTProjectProxy::isCurrentProjectPasswordHash(const QByteArray &hash)
{
    if (hash.size() != verifierLength || hash[0] != verifierVersion)
        return false;
    const quint32 iterations = qFromBigEndian<quint32>(hash.constData() + 1);
    return iterations > 0 && iterations <= MaximumIterationCount;
}

bool VKTProjectProxy::isValidProjectPasswordHash(const QByteArray &hash, const QUuid &projectUUID,
                                                 const QString &password)
{
    TAVREL_PARAMETER_ASSERT(!projectUUID.isNull());
    if (hash.size() == legacyDigestLength)
        return constantTimeEquals(hash,
                                  legacyProjectPasswordHashForProjectUUID(projectUUID, password));
    if (!isCurrentProjectPasswordHash(hash))
        return false;
    const quint32 iterations = qFromBigEndian<quint32>(hash.constData() + 1);
    const QByteArray salt = hash.mid(headerLength, saltLength);
    const ErasedBytes utf8 { password.toUtf8() };
    return constantTimeEquals(hash.mid(headerLength + saltLength),
                              pbkdf2(utf8.bytes, verifierSalt(salt, projectUUID), iterations));
}

bool VKTProjectProxy::isEmptyPassword(const QByteArray &hash, const QUuid &projectUUID)
{
    return isValidProjectPasswordHash(hash, projectUUID, QString());
}

void VKTProjectProxy::resetPassword(const QString &password)
{
    const QUuid project = projectUUID();
    if (project.isNull()) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"The password of a project record without project UUID was not set"_s;
        return;
    }
    const QByteArray stored = passwordHash();
    if (isCurrentProjectPasswordHash(stored)
        && isValidProjectPasswordHash(stored, project, password))
        return;
    setPasswordHash(projectPasswordHashForProjectUUID(project, password));
}

bool VKTProjectProxy::checkPassword(const QString &password) const
{
    const QUuid project = projectUUID();
    return !project.isNull() && isValidProjectPasswordHash(passwordHash(), project, password);
}

bool VKTProjectProxy::hasPassword() const
{
    return !checkPassword(QString());
}
