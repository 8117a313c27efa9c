/*
 * Hex text comes from the platform's sampled digest; the byte form re-encodes that text.
 */
#include "Common/NSData+VKTHash.h"

#include "Platform/Foundation/Digest.h"

namespace VKTHash {

QString MD5Hash(const QByteArray &data)
{
    return Platform::Digest::hexString(Platform::Digest::sampledContentMD5(data));
}

QByteArray MD5HashData(const QByteArray &data)
{
    // Lossless, because hexadecimal digits are ASCII.
    return MD5Hash(data).toLatin1();
}

} // namespace VKTHash
