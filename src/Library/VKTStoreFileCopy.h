#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

/*!
    \brief Copies of store files that may be open and written meanwhile.

    A store file is copied through SQLite's online backup from a read-only connection of its own:
    what was last committed, whatever other connections of this process do meanwhile, without
    taking the store's write lock, and without opening the file beside SQLite (closing such a
    descriptor would drop the process's POSIX locks on it, SQLite's locks). The copy is built
    under a temporary name beside \a destination (which must not exist), synced and renamed into
    place, then the folder is synced.

    A store that SQLite cannot read (damaged, or with a hot journal that a read-only connection
    cannot roll back; nobody has such a store open) fails with an NSSQLiteErrorDomain error
    naming \a source: callers decide whether to copy its bytes instead.

    \note Any thread.
*/
namespace VKTStoreFileCopy {

bool copyStoreFile(const QString &source, const QString &destination,
                   Platform::Error *error = nullptr);

// Whether \a error of copyStoreFile() means that the store is in use: a writer held its lock for
// the whole wait. Its bytes are then no consistent store and must not be read beside SQLite.
bool isStoreInUseError(const Platform::Error &error);

// Flushes a file, or a folder's entries (\a folder), to the disk; a POSIX error with the path.
bool syncPath(const QString &path, bool folder, Platform::Error *error = nullptr);

// "-journal", "-wal" and "-shm": the side files of a store, which a consistent copy leaves out.
const QStringList &storeSideFileSuffixes();

} // namespace VKTStoreFileCopy
