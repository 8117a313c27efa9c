#pragma once

#include <QByteArray>
#include <QString>

/*!
    The content hash of bytes: MD5 as 32 upper-case hexadecimal digits, of all bytes, or for data
    longer than 2,411,724 bytes of its first 1,048,576 bytes followed by its last 1,048,576
    bytes. Two inputs that differ only in the middle therefore share a hash. Never fails; any
    thread.
*/
namespace VKTHash {

[[nodiscard]] QString MD5Hash(const QByteArray &data);
// The same 32 digits as ASCII bytes (not the 16 raw digest bytes): the stored form.
[[nodiscard]] QByteArray MD5HashData(const QByteArray &data);

} // namespace VKTHash
