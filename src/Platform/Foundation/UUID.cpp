/*
 * Converts a UUID between its 36-character text, its 16 bytes and the QUuid it wraps, and orders
 * and hashes it. Length and shape are checked here before QUuid parses anything, so a null result
 * from a successful parse can only mean all-zero input.
 */
#include "Platform/Foundation/UUID.h"

#include <cstring>

namespace Platform {

UUID UUID::createRandom()
{
    // QUuid::createUuid() draws version 4 UUIDs from the system's random source on Linux.
    return UUID(QUuid::createUuid());
}

std::optional<UUID> UUID::fromString(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    // QUuid's own parser also takes text in braces, so the shape is checked character by character
    // first.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
                     || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    return UUID(uuid);
}

std::optional<UUID> UUID::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 16)
        return std::nullopt;
    return UUID(QUuid::fromRfc4122(bytes));
}

QString UUID::toString() const
{
    return m_uuid.toString(QUuid::WithoutBraces).toUpper();
}

QByteArray UUID::toBytes() const
{
    return m_uuid.toRfc4122();
}

std::strong_ordering operator<=>(const UUID &a, const UUID &b)
{
    const QByteArray left = a.toBytes();
    const QByteArray right = b.toBytes();
    // memcmp() compares unsigned bytes, so a first byte of 0x80 sorts after 0x7F.
    const int order = std::memcmp(left.constData(), right.constData(), 16);
    return order <=> 0;
}

size_t qHash(const UUID &uuid, size_t seed) noexcept
{
    return qHash(uuid.toQUuid(), seed);
}

} // namespace Platform
