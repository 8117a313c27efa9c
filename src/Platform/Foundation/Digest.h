#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

class Error;

/*!
    \brief MD5 and SHA-1 digests, their text form, and the sampled content digest.

    The sampled content digest names content files: data of at most SampledDigestWholeLimit bytes
    is digested whole; longer data only through its first SampledDigestPartLength bytes followed
    by its last SampledDigestPartLength bytes. Two inputs that differ only in the middle therefore
    share a digest; callers that reuse content must compare the bytes as well.

    All functions are reentrant and may run on any thread.
*/
class Digest
{
public:
    static constexpr qint64 SampledDigestWholeLimit = 2'411'724;
    static constexpr qint64 SampledDigestPartLength = 1'048'576;

    // The raw 16-byte MD5 and 20-byte SHA-1 digests.
    [[nodiscard]] static QByteArray md5(const QByteArray &data);
    [[nodiscard]] static QByteArray sha1(const QByteArray &data);

    // Two upper-case hexadecimal digits per byte ("%02X").
    [[nodiscard]] static QString hexString(const QByteArray &digest);

    // The raw MD5 of the sampled content (see above).
    [[nodiscard]] static QByteArray sampledContentMD5(const QByteArray &data);
    // The same digest of the file at \a path, read from disk: the whole file when small, else only
    // its head and tail, so that a large file is never read whole. Answers an empty QByteArray and
    // sets \a error (CocoaErrorDomain, FileReadNoSuchFileError / FileReadNoPermissionError /
    // FileReadUnknownError, with the path) when the file cannot be opened or read in full, e.g.
    // when it shrinks while being read.
    [[nodiscard]] static QByteArray sampledContentMD5OfFile(const QString &path, Error *error);

    // The upper-case hexadecimal MD5 of \a text's UTF-16 code units in little-endian byte order,
    // without a byte-order mark.
    [[nodiscard]] static QString md5HexOfUTF16LE(const QString &text);
};

} // namespace Platform
