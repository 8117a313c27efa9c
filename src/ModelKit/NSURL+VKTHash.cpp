/*
 * Hashes a file's content with the platform digest and offers the digits as text or bytes; the
 * byte form is built from the text form, so both fail alike.
 */
#include "ModelKit/NSURL+VKTHash.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Error.h"

namespace VKTHash {

std::optional<QString> MD5Hash(const QUrl &url, Platform::Error *error)
{
    if (!url.isLocalFile()) {
        Platform::setError(error,
                           Platform::Error(Platform::CocoaErrorDomain,
                                           Platform::FileReadUnknownError,
                                           { { Platform::URLErrorKey, url } }));
        return std::nullopt;
    }
    // Empty stands for failure here: MD5 yields 16 bytes even for empty input.
    const QByteArray digest = Platform::Digest::sampledContentMD5OfFile(url.toLocalFile(), error);
    if (digest.isEmpty())
        return std::nullopt;
    return Platform::Digest::hexString(digest);
}

std::optional<QByteArray> MD5HashData(const QUrl &url, Platform::Error *error)
{
    const std::optional<QString> hash = MD5Hash(url, error);
    if (!hash)
        return std::nullopt;
    return hash->toLatin1();
}

} // namespace VKTHash
