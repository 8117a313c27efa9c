#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

/*!
    \brief A persistent reference to a file outside the program's own folders.

    The record holds the file's path, device and inode numbers, size, modification and birth time
    (statx; birth time tells a new file that reuses a deleted file's inode number apart); data()
    turns it into bytes for storing ("TVRLBKMK", a version, the fields in little-endian order and a
    CRC-16 of all of it) and fromData() reads them back. The reader accepts only exactly that
    layout: foreign, truncated or damaged bytes give Cocoa error 259, never a crash.

    Resolving finds the file again:
    - At the stored path, the same file (device, inode and, where known, birth time equal): that
      path, not stale.
    - At the stored path, another file of the same size and modification time (the file was
      replaced by a copy, as a safe save or a restore does): that path, stale.
    - Otherwise the stored folder is searched for an entry with the stored device and inode (the
      file was renamed there): its path, stale.
    - Otherwise, when some other file is at the stored path: that path, stale (the user put a new
      version there).
    - Otherwise the bookmark cannot be resolved: Cocoa error 4 (no such file).
    Stale means the caller should make a new bookmark of the resolved path.

    A value type; any thread.
*/
class Bookmark
{
public:
    struct Resolution
    {
        QString path;
        bool isStale = false;
    };

    // The bookmark of the existing file or folder at \a path (symlinks followed), or nothing with
    // the file system's error.
    [[nodiscard]] static std::optional<Bookmark> create(const QString &path,
                                                        Error *error = nullptr);
    [[nodiscard]] static std::optional<Bookmark> fromData(const QByteArray &data,
                                                          Error *error = nullptr);
    // The path stored in \a data, read without resolving; empty when the data can't be read.
    static QString storedPath(const QByteArray &data);
    // fromData() and resolve() in one step.
    static std::optional<Resolution> resolveData(const QByteArray &data, Error *error = nullptr);

    QByteArray data() const;
    std::optional<Resolution> resolve(Error *error = nullptr) const;

    QString path() const { return m_path; }
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }
    quint64 size() const { return m_size; }
    qint64 modificationTimeNs() const { return m_modificationTimeNs; }
    // Nanoseconds since 1970; 0 where the file system does not record birth times.
    qint64 birthTimeNs() const { return m_birthTimeNs; }

    bool operator==(const Bookmark &other) const = default;

private:
    Bookmark() = default;

    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    quint64 m_size = 0;
    qint64 m_modificationTimeNs = 0;
    qint64 m_birthTimeNs = 0;
};

} // namespace Platform
