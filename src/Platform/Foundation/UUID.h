#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <compare>
#include <optional>

namespace Platform {

/*!
    \brief A 128-bit universally unique identifier.

    Text is the upper-case hyphenated 8-4-4-4-12 form ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    parsing accepts either case but nothing else (no braces, no missing hyphens). The binary form
    is the 16 bytes in text order.

    The all-zero UUID is the null UUID: it is what a default-constructed UUID holds and it stands
    for "no identifier", so isValid() is false for it. Parsing its text or bytes succeeds and gives
    the null UUID.

    Ordering compares the 16 bytes as unsigned numbers, first byte first (the text order).
*/
class UUID
{
public:
    // The null UUID.
    UUID() = default;
    explicit UUID(const QUuid &uuid)
        : m_uuid(uuid)
    { }

    // A random (version 4, RFC 4122 variant) UUID from the system's secure random source.
    [[nodiscard]] static UUID createRandom();
    // Parses the 36-character form in either case; std::nullopt for anything else.
    [[nodiscard]] static std::optional<UUID> fromString(QStringView text);
    // Exactly 16 bytes; std::nullopt for any other length.
    [[nodiscard]] static std::optional<UUID> fromBytes(const QByteArray &bytes);

    bool isNull() const { return m_uuid.isNull(); }
    bool isValid() const { return !isNull(); }

    // Upper-case hyphenated text, 36 characters.
    QString toString() const;
    // The 16 bytes.
    QByteArray toBytes() const;
    const QUuid &toQUuid() const { return m_uuid; }

    friend bool operator==(const UUID &a, const UUID &b) { return a.m_uuid == b.m_uuid; }
    friend std::strong_ordering operator<=>(const UUID &a, const UUID &b);

private:
    QUuid m_uuid;
};

size_t qHash(const UUID &uuid, size_t seed = 0) noexcept;

} // namespace Platform

Q_DECLARE_METATYPE(Platform::UUID)
