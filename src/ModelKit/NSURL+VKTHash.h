#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {
class Error;
}

/*!
    The content hash of a file: the upper-case hexadecimal MD5 of its bytes, or for a file longer
    than 2,411,724 bytes of its first and last 1,048,576 bytes. Only those parts are read, never
    the whole of a large file. Any thread.
*/
namespace VKTHash {

// The 32 hexadecimal digits; nothing, with the error when \a error is given, when the file
// cannot be read.
std::optional<QString> MD5Hash(const QUrl &url, Platform::Error *error = nullptr);
// The same digits as 32 ASCII bytes, the form stored as a content's current hash.
std::optional<QByteArray> MD5HashData(const QUrl &url, Platform::Error *error = nullptr);

} // namespace VKTHash
