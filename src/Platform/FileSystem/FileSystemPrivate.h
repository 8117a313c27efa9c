#pragma once

// Helpers shared by the files of the file-system layer; not part of its interface.

#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"

#include <QFile>

#include <functional>

namespace Platform::FileSystem::Detail {

inline QByteArray encode(const QString &path)
{
    return QFile::encodeName(path);
}

// Fills \a error with fileError(errnoValue, ...) and returns false.
bool fail(int errnoValue, const QString &path, Access access, Error *error);

// The folder part and the last component of \a path ("/a/b" -> "/a", "b"; "/a" -> "/", "a").
QString parentPath(const QString &path);
QString lastComponent(const QString &path);

// fsync of the file or folder at \a path, through the fault hook (SyncFile or SyncFolder).
bool syncPath(const QString &path, bool isFolder, Error *error);

// What a tree copy is for. A copy makes new items of this user: regular files get 0644 and
// folders 0755, both masked by the umask and never readable by more than the source is (a
// read-only source gives a writable copy, a private one a private copy), and symbolic links are
// never reproduced (one at the top is an error, one inside the tree is left out). A move keeps
// the items as they are: permissions and links as links.
enum class CopyPurpose { Copy, Move };

// Copies the tree at \a source to \a destination (which must not exist): files with their bytes
// (data extents only, so holes stay holes; a clone where the file system offers one) and
// modification time, folders with their modification time (set after their contents),
// permissions and links as \a purpose says. With \a synchronize every file and folder written is
// fsynced. Asks the fault hook at CopyItem for every item. Leaves a partial copy behind on
// failure: callers remove it.
bool copyTree(const QString &source, const QString &destination, bool synchronize,
              CopyPurpose purpose, Error *error);
// The same, with the regular files for which \a share answers true (given the source path)
// hard-linked into the copy instead of copied where the file system allows it and the link
// gives the copy the mode and owner a copy would have; every other file is copied.
bool copyTree(const QString &source, const QString &destination, bool synchronize,
              CopyPurpose purpose, const std::function<bool(const QString &)> &share, Error *error);

// Whether \a inner is \a outer or lies inside it (symlinks resolved): copying a tree there would
// never end.
bool isSameOrInside(const QString &inner, const QString &outer);

// renameat2 with RENAME_NOREPLACE; where the file system refuses the flag, a check and rename().
bool renameNoReplace(const QString &from, const QString &to, Error *error);

// rename(2) with the fault hook asked at \a step first.
bool renameAt(FaultStep step, const QString &from, const QString &to, Error *error);

} // namespace Platform::FileSystem::Detail
