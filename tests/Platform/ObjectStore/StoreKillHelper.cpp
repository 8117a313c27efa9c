// Saves change sets into a store in a loop and reports each save that returned success on
// standard output ("<n>\n", flushed). StoreKillTest kills it with SIGKILL at random moments.
//
// Save n inserts the document numbered n (its 64-byte hash derived from n) with a layer,
// renames the one tag to "save n", and deletes the document n - 3 (its layer goes by cascade).
// The helper continues from the number the tag holds, so each run resumes the sequence.
//
// Options (before the store path):
//   --kill-at-io N   SIGKILL itself at the N-th file operation that changes the disk (a write,
//                    sync, truncation or deletion made through SQLite), so that a kill lands
//                    exactly on each step of a save in turn.
//   --count-io S     make S saves, then print "io <number of such operations>" (counted from
//                    the start, the opening of the store included) and exit.

#include "StoreKillState.h"
#include "StoreTestModel.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Platform;

namespace {

// A file-system layer over SQLite's default one that counts the operations changing the disk.
sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
long long g_operations = 0;
long long g_killAt = 0; // 0: never

struct CountingFile
{
    sqlite3_file base;
    sqlite3_file *real; // follows this struct in the same allocation
};

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<CountingFile *>(file)->real;
}

void count()
{
    ++g_operations;
    if (g_killAt > 0 && g_operations == g_killAt)
        std::raise(SIGKILL);
}

int fileClose(sqlite3_file *f)
{
    sqlite3_file *r = real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int fileRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    count();
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    count();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file *f, int flags)
{
    count();
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int fileUnlock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int fileCheckReservedLock(sqlite3_file *f, int *result)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), result);
}
int fileControl(sqlite3_file *f, int op, void *argument)
{
    return real(f)->pMethods->xFileControl(real(f), op, argument);
}
int fileSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int fileDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fileShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **mapped)
{
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, mapped);
}
int fileShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int fileShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fileFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **pointer)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, pointer);
}
int fileUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *pointer)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, pointer);
}

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *counting = reinterpret_cast<CountingFile *>(file);
    counting->real = reinterpret_cast<sqlite3_file *>(counting + 1);
    counting->base.pMethods = nullptr;
    const int rc = g_base->xOpen(g_base, name, counting->real, flags, outFlags);
    if (counting->real->pMethods) {
        // The same version as the real file's, so that SQLite asks for what it offers.
        g_methods.iVersion = counting->real->pMethods->iVersion;
        counting->base.pMethods = &g_methods;
    }
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncFolder)
{
    count();
    return g_base->xDelete(g_base, name, syncFolder);
}

void installCountingFileSystem()
{
    g_base = sqlite3_vfs_find(nullptr);
    g_methods = sqlite3_io_methods { 3,
                                     fileClose,
                                     fileRead,
                                     fileWrite,
                                     fileTruncate,
                                     fileSync,
                                     fileSize,
                                     fileLock,
                                     fileUnlock,
                                     fileCheckReservedLock,
                                     fileControl,
                                     fileSectorSize,
                                     fileDeviceCharacteristics,
                                     fileShmMap,
                                     fileShmLock,
                                     fileShmBarrier,
                                     fileShmUnmap,
                                     fileFetch,
                                     fileUnfetch };
    g_vfs = *g_base;
    g_vfs.zName = "tavrel-kill-counting";
    g_vfs.szOsFile = int(sizeof(CountingFile)) + g_base->szOsFile;
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.pNext = nullptr;
    sqlite3_vfs_register(&g_vfs, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    long long countSaves = 0;
    int next = 1;
    for (; next + 1 < argc; next += 2) {
        if (std::strcmp(argv[next], "--kill-at-io") == 0)
            g_killAt = std::atoll(argv[next + 1]);
        else if (std::strcmp(argv[next], "--count-io") == 0)
            countSaves = std::atoll(argv[next + 1]);
        else
            break;
    }
    if (next != argc - 1) {
        std::fprintf(stderr, "usage: StoreKillHelper [--kill-at-io N | --count-io S] <store>\n");
        return 2;
    }
    installCountingFileSystem();
    Error error;
    auto store
        = SQLiteStore::open(QString::fromLocal8Bit(argv[next]), StoreTest::model(), {}, &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error.debugDescription()));
        return 1;
    }
    std::optional<qint64> last = StoreTest::savedNumber(*store, &error);
    if (!last) {
        std::fprintf(stderr, "%s\n", qPrintable(error.debugDescription()));
        return 1;
    }
    for (qint64 n = *last + 1;; ++n) {
        if (countSaves > 0 && n > *last + countSaves) {
            std::printf("io %lld\n", g_operations);
            return 0;
        }
        std::optional<StoreChangeSet> changes = StoreTest::changesForSave(*store, n, &error);
        if (!changes || !store->save(*changes, nullptr, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.debugDescription()));
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}
