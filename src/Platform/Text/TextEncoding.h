#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Platform {

/*!
    Conversions between UTF-16 text and bytes that never fail: every ill-formed piece becomes
    U+FFFD REPLACEMENT CHARACTER, so nothing malformed reaches the text and no input is refused.
    The functions are pure and thread-safe. A byte-order mark is neither expected nor added; one
    that is present is kept as U+FEFF.
*/

// UTF-8 to text. Each maximal subpart of an ill-formed sequence becomes one U+FFFD (the Unicode
// and WHATWG rule): "F1 80 80" followed by "E1 80" gives two replacements, an overlong "C0 AF"
// gives two, an encoded surrogate "ED A0 80" gives three. \a replacements, when given, receives
// the number of U+FFFD inserted.
QString decodeUtf8(QByteArrayView bytes, qsizetype *replacements = nullptr);

// Text to UTF-8. An unpaired surrogate becomes U+FFFD (EF BF BD); \a replacements, when given,
// receives how many there were.
QByteArray encodeUtf8(QStringView text, qsizetype *replacements = nullptr);

// True when \a text holds no unpaired surrogate, so that it converts to UTF-8 without loss.
bool isValidUtf16(QStringView text);

// The UTF-16 code units as little-endian bytes, without a byte-order mark (two bytes per unit,
// unpaired surrogates included as they are).
QByteArray utf16LittleEndianBytes(QStringView text);

// Little-endian UTF-16 bytes to text; an odd last byte becomes U+FFFD.
QString decodeUtf16LittleEndian(QByteArrayView bytes);

} // namespace Platform
