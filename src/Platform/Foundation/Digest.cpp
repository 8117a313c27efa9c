/*
 * Computes MD5 and SHA-1 digests of bytes, text and files through QCryptographicHash. The sampled
 * digest exists for memory and for files, and both forms feed the hash the same byte ranges, so
 * equal content gives equal digests. File failures are turned into an Error by readError() and an
 * empty result.
 */
#include "Platform/Foundation/Digest.h"

#include "Platform/Foundation/Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <cerrno>

namespace Platform {

namespace {

// Chunk size of the streamed reads: the whole-file case reads at most
// SampledDigestWholeLimit bytes, but never holds more than this at once.
constexpr qint64 ReadChunk = 256 * 1024;

Error readError(const QString &path, qint64 code, const QString &reason)
{
    return Error(
        CocoaErrorDomain, code,
        { { FilePathErrorKey, path },
          { LocalizedDescriptionKey, QStringLiteral("The file “%1” couldn’t be read.").arg(path) },
          { LocalizedFailureReasonErrorKey, reason } });
}

// Adds exactly \a length bytes from the file's current position to \a hash.
bool addBytes(QFile &file, qint64 length, QCryptographicHash &hash)
{
    QByteArray buffer;
    while (length > 0) {
        const qint64 wanted = std::min(length, ReadChunk);
        buffer.resize(wanted);
        // A read may deliver less than was asked for. Only the bytes received are hashed and
        // counted, and the loop asks for the rest; zero or a negative result before the length is
        // reached is a failure.
        const qint64 got = file.read(buffer.data(), wanted);
        if (got <= 0)
            return false;
        hash.addData(QByteArrayView(buffer.constData(), got));
        length -= got;
    }
    return true;
}

} // namespace

QByteArray Digest::md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QByteArray Digest::sha1(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QString Digest::hexString(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex()).toUpper();
}

QByteArray Digest::sampledContentMD5(const QByteArray &data)
{
    if (data.size() <= SampledDigestWholeLimit)
        return md5(data);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The whole-file limit of 2,411,724 bytes exceeds two parts (2,097,152), so head and tail do
    // not overlap.
    hash.addData(QByteArrayView(data).first(SampledDigestPartLength));
    hash.addData(QByteArrayView(data).last(SampledDigestPartLength));
    return hash.result();
}

QByteArray Digest::sampledContentMD5OfFile(const QString &path, Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileDevice::FileError failure = file.error();
        // Existence is tested first, so a missing file gets its own code whatever error open()
        // reported.
        const qint64 code = !file.exists()             ? FileReadNoSuchFileError
            : failure == QFileDevice::PermissionsError ? FileReadNoPermissionError
                                                       : FileReadUnknownError;
        setError(error, readError(path, code, file.errorString()));
        return {};
    }
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Md5);
    bool complete = false;
    if (size <= SampledDigestWholeLimit) {
        complete = addBytes(file, size, hash);
        // A file that grew since size() was read would digest differently from its bytes.
        complete = complete && file.read(1).isEmpty();
    } else {
        // For a file of 3,000,000 bytes this hashes the first 1,048,576, seeks to 1,951,424 and
        // hashes the rest. The first step that fails skips the others and leaves complete false.
        complete = addBytes(file, SampledDigestPartLength, hash)
            && file.seek(size - SampledDigestPartLength)
            && addBytes(file, SampledDigestPartLength, hash);
    }
    if (!complete) {
        // Without a device error, the reads simply met more or fewer bytes than size() promised,
        // hence the separate reason text.
        setError(error,
                 readError(path, FileReadUnknownError,
                           file.error() != QFileDevice::NoError
                               ? file.errorString()
                               : QStringLiteral("The file changed size while being read.")));
        return {};
    }
    return hash.result();
}

QString Digest::md5HexOfUTF16LE(const QString &text)
{
    // Two bytes per UTF-16 code unit, so a character outside the basic plane takes four. The
    // conversion fixes the byte order on every host: "A" is hashed as 41 00.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return hexString(md5(bytes));
}

} // namespace Platform
