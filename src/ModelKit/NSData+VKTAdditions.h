#pragma once

#include <QByteArray>
#include <QString>

/*!
    Hexadecimal, reversed and ordered views of byte data. Pure; any thread.
*/
namespace VKTAdditions {

// Two lower-case hexadecimal digits per byte, in byte order.
[[nodiscard]] QString vkt_hexString(const QByteArray &data);
// The bytes in reverse order.
[[nodiscard]] QByteArray vkt_reverse(const QByteArray &data);
// Byte by byte as unsigned values; a prefix orders first. -1, 0 or 1.
int compare(const QByteArray &data, const QByteArray &other);

} // namespace VKTAdditions
