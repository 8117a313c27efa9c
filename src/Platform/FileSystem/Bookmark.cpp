/*
 * Records a file's path and identity as a checksummed byte string and uses that record to find the
 * file again later. Creating and resolving both read identities through identityOf(), so stored
 * and found values can be compared directly. data() appends with put() in exactly the order and
 * widths that fromData() reads back with get(), so the two must change together. Resolving looks
 * at the stored path first and then in its folder, and settles for an unrelated file at the path
 * only at the end.
 */
#include "Platform/FileSystem/Bookmark.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/FileSystemPrivate.h"

#include <QtEndian>

#include <cerrno>

namespace Platform {

namespace {

constexpr char Magic[8] = { 'T', 'V', 'R', 'L', 'B', 'K', 'M', 'K' };
// fromData() accepts this number alone, so raising it makes records already stored unreadable
// unless the reader also learns the old layout.
constexpr quint16 Version = 1;
// A path longer than this is not a path this system can have made (PATH_MAX is 4096).
constexpr quint32 MaxPathBytes = 65536;
// magic, version, flags, path length | path | device, inode, size, time, birth time | checksum
constexpr qsizetype HeaderBytes = 8 + 2 + 2 + 4;
// Five values of eight bytes. A record for the path "/tmp/a" is thus 16 + 6 + 40 + 2 = 64 bytes
// long.
constexpr qsizetype FieldBytes = 5 * 8;
constexpr qsizetype ChecksumBytes = 2;

Error corruptError()
{
    return Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                       QStringLiteral("The link to the file can’t be resolved because its data is "
                                      "damaged or was not made by Tavrel."));
}

// Callers spell out T because it fixes how many bytes the record gets.
template<typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(T)));
}

// The fields follow a path of any length, so the address may be unaligned, which
// qFromLittleEndian() allows. The caller must have checked that sizeof(T) bytes are there.
template<typename T> T get(const char *at)
{
    return qFromLittleEndian<T>(at);
}

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    quint64 size = 0;
    qint64 modificationTimeNs = 0;
    qint64 birthTimeNs = 0; // 0 where the file system does not record it
};

// With followLinks the result describes a link's target, without it the link itself.
std::optional<Identity> identityOf(const QString &path, bool followLinks, Error *error = nullptr)
{
    const std::optional<FileSystem::FileAttributes> attrs
        = FileSystem::attributes(followLinks ? FileSystem::resolvingSymlinks(path) : path, error);
    if (!attrs)
        return std::nullopt;
    return Identity { attrs->device, attrs->inode, attrs->size, attrs->modificationTimeNs,
                      attrs->creationTimeNs };
}

// The same file: device and inode equal, and, where both birth times are known, the same birth
// time (inode numbers are reused once a file is deleted).
bool sameFile(const Identity &found, quint64 device, quint64 inode, qint64 birthTimeNs)
{
    // A stored birth time of 0 against a found 5 still matches on device and inode alone; 7
    // against 5 does not.
    return found.device == device && found.inode == inode
        && (found.birthTimeNs == 0 || birthTimeNs == 0 || found.birthTimeNs == birthTimeNs);
}

} // namespace

std::optional<Bookmark> Bookmark::create(const QString &path, Error *error)
{
    const std::optional<Identity> identity = identityOf(path, true, error);
    if (!identity)
        return std::nullopt;
    Bookmark bookmark;
    // The path is kept as given while the identity is that of the link's target, so resolve()
    // follows the link anew.
    bookmark.m_path = path;
    bookmark.m_device = identity->device;
    bookmark.m_inode = identity->inode;
    bookmark.m_size = identity->size;
    bookmark.m_modificationTimeNs = identity->modificationTimeNs;
    bookmark.m_birthTimeNs = identity->birthTimeNs;
    return bookmark;
}

QByteArray Bookmark::data() const
{
    const QByteArray path = m_path.toUtf8();
    QByteArray out;
    out.reserve(HeaderBytes + path.size() + FieldBytes + ChecksumBytes);
    out.append(Magic, sizeof Magic);
    put<quint16>(out, Version);
    // Flags: the reader refuses any value but 0.
    put<quint16>(out, 0);
    put<quint32>(out, quint32(path.size()));
    out.append(path);
    put<quint64>(out, m_device);
    put<quint64>(out, m_inode);
    put<quint64>(out, m_size);
    put<qint64>(out, m_modificationTimeNs);
    put<qint64>(out, m_birthTimeNs);
    // Covers everything appended so far, so it has to stay the last field.
    put<quint16>(out, qChecksum(QByteArrayView(out)));
    return out;
}

std::optional<Bookmark> Bookmark::fromData(const QByteArray &data, Error *error)
{
    auto corrupt = [&]() -> std::optional<Bookmark> {
        setError(error, corruptError());
        return std::nullopt;
    };
    // The minimum size makes the fixed header offsets below readable.
    if (data.size() < HeaderBytes + FieldBytes + ChecksumBytes
        || !data.startsWith(QByteArrayView(Magic, sizeof Magic)))
        return corrupt();
    const char *bytes = data.constData();
    if (get<quint16>(bytes + 8) != Version || get<quint16>(bytes + 10) != 0)
        return corrupt();
    const quint32 pathBytes = get<quint32>(bytes + 12);
    // The length is bounded before it enters the sum, and the exact comparison refuses surplus
    // bytes as well as missing ones: a 64-byte record claiming a 7-byte path would need 65.
    if (pathBytes == 0 || pathBytes > MaxPathBytes
        || data.size() != HeaderBytes + qsizetype(pathBytes) + FieldBytes + ChecksumBytes)
        return corrupt();
    const qsizetype checked = data.size() - ChecksumBytes;
    if (get<quint16>(bytes + checked) != qChecksum(QByteArrayView(bytes, checked)))
        return corrupt();
    const QByteArrayView pathView(bytes + HeaderBytes, qsizetype(pathBytes));
    const QString path = QString::fromUtf8(pathView);
    // Reject bytes that are not UTF-8 (they would decode to U+FFFD and name another path), NUL
    // bytes and relative paths.
    if (path.toUtf8() != pathView || pathView.contains('\0') || !path.startsWith(u'/'))
        return corrupt();
    Bookmark bookmark;
    // For a 6-byte path the fields start at offset 22 and end at 62, where the checksum begins.
    const char *fields = bytes + HeaderBytes + pathBytes;
    bookmark.m_path = path;
    bookmark.m_device = get<quint64>(fields);
    bookmark.m_inode = get<quint64>(fields + 8);
    bookmark.m_size = get<quint64>(fields + 16);
    bookmark.m_modificationTimeNs = get<qint64>(fields + 24);
    bookmark.m_birthTimeNs = get<qint64>(fields + 32);
    return bookmark;
}

QString Bookmark::storedPath(const QByteArray &data)
{
    const std::optional<Bookmark> bookmark = fromData(data);
    return bookmark ? bookmark->m_path : QString();
}

std::optional<Bookmark::Resolution> Bookmark::resolveData(const QByteArray &data, Error *error)
{
    const std::optional<Bookmark> bookmark = fromData(data, error);
    if (!bookmark)
        return std::nullopt;
    return bookmark->resolve(error);
}

std::optional<Bookmark::Resolution> Bookmark::resolve(Error *error) const
{
    // No error is passed on here, because a missing file at the path may still turn up in the
    // folder.
    const std::optional<Identity> atPath = identityOf(m_path, true);
    if (atPath) {
        if (sameFile(*atPath, m_device, m_inode, m_birthTimeNs))
            return Resolution { m_path, false };
        // Tested before the folder search, so a matching copy at the path wins even if the
        // original still exists beside it under another name.
        if (atPath->size == m_size && atPath->modificationTimeNs == m_modificationTimeNs)
            return Resolution { m_path, true };
    }
    // Renamed within its folder?
    const QString folder = FileSystem::Detail::parentPath(m_path);
    if (const std::optional<QStringList> names = FileSystem::contentsOfDirectory(folder, true)) {
        for (const QString &name : *names) {
            const QString candidate = folder + u'/' + name;
            // Links are not followed, otherwise a link to the file could be returned in place of
            // the file's own new name.
            const std::optional<Identity> found = identityOf(candidate, false);
            if (found && sameFile(*found, m_device, m_inode, m_birthTimeNs))
                return Resolution { candidate, true };
        }
    }
    if (atPath)
        return Resolution { m_path, true };
    FileSystem::Detail::fail(ENOENT, m_path, FileSystem::Access::Read, error);
    return std::nullopt;
}

} // namespace Platform
