#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

/*!
    \brief The file-system primitives the rest of the program builds on.

    Free functions over POSIX and Qt Core: the layer keeps no state, so there is no file-manager
    object to pass around. Every function may be called from any thread. Paths are absolute local
    paths (QString, encoded with QFile::encodeName for the system calls).

    Failures are reported as Platform::Error in the Cocoa domain with the file code that fits
    (4, 256, 260, 512, 513, 516, 640, ...) and the POSIX error (errno as code) as underlying error;
    isCrossDeviceError() tells the cross-volume case (POSIX 18) apart.

    \code
    Platform::Error error;
    if (!Platform::FileSystem::ensureDirectory(folder, &error))
        TAVREL_LOG(lcPlatformFileSystem, Warning) << error.debugDescription();
    \endcode
*/
namespace Platform::FileSystem {

// The domain and code of the error that ensureDirectory() reports for a file in the way.
inline const QString ModelErrorDomain = QStringLiteral("VKTModelErrorDomain");
constexpr qint64 ExpectedFolderFoundFileError = 10;

// POSIX 18 (EXDEV): the error rename() reports when source and destination lie on different
// volumes.
constexpr int CrossDeviceErrno = 18;

// Whether a file operation is reading or writing; chooses the Cocoa code for an errno value.
enum class Access { Read, Write, Other };

// The Cocoa file error for \a errnoValue (codes 4/256/257/260/512/513/516/640), with the POSIX
// error as underlying error and \a path as NSFilePath.
[[nodiscard]] Error fileError(int errnoValue, const QString &path, Access access);

// True when \a error, or any error beneath it, is POSIX 18 (cross-device link).
bool isCrossDeviceError(const Error &error);

// The errno value carried by \a error (the POSIX error itself or beneath it), or 0 when none.
int posixCode(const Error &error);

enum class FileType { Regular, Directory, SymbolicLink, Other };

/*!
    \brief What the file system knows about one item (read without following a final symlink).
*/
struct FileAttributes
{
    FileType type = FileType::Other;
    quint64 size = 0; // bytes
    qint64 modificationTimeNs = 0; // nanoseconds since 1970-01-01 UTC
    qint64 creationTimeNs = 0; // birth time, same unit; 0 where the file system has none
    quint32 permissions = 0; // mode bits & 07777
    bool immutable = false; // FS_IMMUTABLE_FL; false where the flag cannot be read
    quint64 device = 0;
    quint64 inode = 0;
    quint64 linkCount = 0;
    quint32 ownerId = 0;

    QDateTime modificationDate() const; // UTC, millisecond precision
    // One line for logs: "{type = Regular; size = 12; modified = 2026-01-02T03:04:05.678Z; ...}".
    QString description() const;
    bool isDirectory() const { return type == FileType::Directory; }
};

// The file-resource identifier of the item at \a path (not following a final symlink): its device
// and inode numbers as 16 little-endian bytes. Two paths name the same file exactly when their
// identifiers are equal.
std::optional<QByteArray> fileResourceIdentifier(const QString &path, Error *error = nullptr);

// Whether anything (a file, folder or symlink, even a dangling one) exists at \a path.
bool exists(const QString &path);
// Whether something exists at \a path (following symlinks) and, in \a isDirectory (may be null),
// whether it is a folder.
bool exists(const QString &path, bool *isDirectory);
// Whether \a path names a folder (following symlinks).
bool isDirectory(const QString &path);

// Makes sure a folder exists at \a path, creating missing intermediate folders (mode 0777 &
// ~umask). A file in the way at \a path gives ModelErrorDomain 10 "Expected a folder, found a file
// (%@)."; a failed creation gives the file system's error.
bool ensureDirectory(const QString &path, Error *error = nullptr);

// The attributes of the item at \a path (lstat), or nothing with the file system's error.
std::optional<FileAttributes> attributes(const QString &path, Error *error = nullptr);

// Sets the modification date (and access date) of the item at \a path, following symlinks.
bool setModificationTime(const QString &path, qint64 modificationTimeNs, Error *error = nullptr);
bool setModificationDate(const QString &path, const QDateTime &date, Error *error = nullptr);

// Sets the permission bits (mode & 07777) of the item at \a path.
bool setPermissions(const QString &path, quint32 permissions, Error *error = nullptr);

// Unlocks the item at \a path: clears FS_IMMUTABLE_FL when it is set (that needs
// CAP_LINUX_IMMUTABLE; without it the error is the file system's EPERM) and gives the owner write
// permission back. Succeeds when the item can be written by its owner afterwards.
bool clearImmutable(const QString &path, Error *error = nullptr);

// The names of the extended attributes of the item at \a path (not following a final symlink),
// e.g. "user.xdg.origin.url"; empty where the file system has none.
std::optional<QStringList> extendedAttributeNames(const QString &path, Error *error = nullptr);

// The names of the direct entries of the folder at \a path, sorted by name (UTF-16 code-unit
// order); "." and ".." never, hidden entries (names starting with ".") only when \a includeHidden.
std::optional<QStringList> contentsOfDirectory(const QString &path, bool includeHidden,
                                               Error *error = nullptr);

// Copies the item at \a source to \a destination, which must not exist (Cocoa 516 otherwise).
// The copy is the user's own: files get 0644 and folders 0755, masked by the umask and without
// the group and other bits the source lacks (a read-only source gives a writable copy, a source
// only its owner may read a copy only its owner may read); files keep their bytes (holes stay
// holes) and modification time; folders are copied with all their contents. No symbolic link is
// reproduced: one inside the tree is left out (logged), and a link as \a source itself is refused
// (Cocoa 256 over POSIX ELOOP, "… because it is a symbolic link."). When the copy fails, what was
// already copied is removed again.
bool copyItem(const QString &source, const QString &destination, Error *error = nullptr);

// Moves the item at \a source to \a destination, which must not exist. On one volume this is a
// rename. Across volumes the item is first copied whole beside the destination under a temporary
// name, synced, renamed into place, and only then is the source removed; the source is never
// touched before the copy is complete.
// The moved items stay as they were: permissions kept, links moved as links.
bool moveItem(const QString &source, const QString &destination, Error *error = nullptr);

// Removes the item at \a path; a folder with everything in it. Symlinks are removed, never
// followed, also inside the tree, so nothing outside it is touched. Goes on past entries it cannot
// remove and reports the first failure. Nothing at \a path is an error (Cocoa 4).
bool removeItem(const QString &path, Error *error = nullptr);

// Makes a hard link at \a destination to the file at \a source.
bool linkItem(const QString &source, const QString &destination, Error *error = nullptr);

// Makes a symbolic link at \a path whose target text is \a target.
bool createSymbolicLink(const QString &path, const QString &target, Error *error = nullptr);

// Reads the whole file at \a path, advising the kernel not to keep it cached. Files that grow or
// shrink while being read are read to their end as it is met.
std::optional<QByteArray> readFile(const QString &path, Error *error = nullptr);

// Writes \a data to \a path so that the path shows either the old content or all of the new one,
// also after a crash: a temporary file beside the target, write, fsync, rename over the target,
// fsync of the folder. An existing target's permission bits are kept; a new file gets
// 0666 & ~umask. A symlink at \a path is replaced by the new file (its target is not written).
// On failure the temporary file is removed and the target is untouched.
bool writeDataAtomically(const QByteArray &data, const QString &path, Error *error = nullptr);

// Writes like writeDataAtomically, except that neither the file nor its folder is synced here:
// the file is listed as a deferred write of \a scope, the folder whose stores name it, which
// syncDeferredWrites() makes durable. Until then a crash may leave the new name missing or empty.
// For files that no committed record names yet: every store commit syncs the deferred writes of
// the scopes holding the store's file first (Platform::SQLiteStore), so a record that names such
// a file is never committed before the file is durable.
bool writeDataAtomicallyDeferringSync(const QByteArray &data, const QString &path,
                                      const QString &scope, Error *error = nullptr);
// Makes durable the deferred writes of every scope that is \a within or holds it: each file is
// synced (one removed since is passed over), then each of their folders once. Writes of other
// scopes are left alone. On failure \a error tells the first one: a file that can no longer be
// reached (its folder gone or closed to this process) leaves the list, the others not synced
// stay listed for the next call. Cheap when nothing is listed. Thread-safe.
bool syncDeferredWrites(const QString &within, Error *error = nullptr);
// How many deferred writes, of every scope, are waiting for syncDeferredWrites().
qsizetype deferredWriteCount();

// \a path with every symlink in its existing part resolved, "." and ".." removed; the part that
// does not exist is appended unchanged. An empty path gives an empty result.
QString resolvingSymlinks(const QString &path);

// resolvingSymlinks(), then, for a result under /tmp, /var or /etc, "/private" put in front when
// "/private/<that folder>" exists on this system (where those folders live under /private). On a
// system without /private the result is the resolved path unchanged.
QString resolvingSymlinksIncludingPrivate(const QString &path);

// The standard per-user folders.
enum class UserFolder {
    Home,
    ApplicationSupport, // $XDG_DATA_HOME, default ~/.local/share
    Caches, // $XDG_CACHE_HOME, default ~/.cache
    Preferences, // $XDG_CONFIG_HOME, default ~/.config
    Logs, // $XDG_STATE_HOME, default ~/.local/state
    Documents, // XDG_DOCUMENTS_DIR, default ~/Documents
    Desktop, // XDG_DESKTOP_DIR, default ~/Desktop
    Temporary, // $TMPDIR when absolute, default /tmp
};

// The path of \a folder for the current user, symlinks resolved; the folder need not exist.
QString userFolder(UserFolder folder);

} // namespace Platform::FileSystem
