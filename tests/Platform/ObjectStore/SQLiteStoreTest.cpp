// The SQLite store: creating and opening, metadata, read-only use, damaged and foreign files,
// saves that land whole or not at all, delete rules, ordered relationships and raw values.
//
// Hostile files are made from a real store (truncated, a page overwritten, a column dropped, a
// newer model's hash) and from scratch (empty, garbage, an unrelated SQLite database); each
// must fail with its error in both open modes and leave the file byte for byte as it was. The
// all-or-nothing cases each put one bad row behind good ones, so a save that wrote row by row
// without a transaction would leave the good rows behind.

#include "StoreFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SQLiteStore_p.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <set>
#include <thread>

using namespace Platform;
using namespace StoreTest;
using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void rawExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

qint64 count(SQLiteStore &store, const QString &entity,
             const QString &format = QStringLiteral("TRUEPREDICATE"),
             const QVariantList &arguments = {})
{
    Error error;
    const std::optional<qint64> n = store.countForFetchRequest(
        FetchRequest(entity, *Predicate::parse(format, arguments)), &error);
    EXPECT_TRUE(n) << error.debugDescription().toStdString();
    return n.value_or(-1);
}

// A file-system layer over SQLite's default one that fails on request, as a full disk or a
// failing device would. Installed as the default for the life of a FaultFileSystem; files
// opened meanwhile pass every call through until a fault is set.
class FaultFileSystem
{
public:
    enum class Fault {
        None,
        DiskFull, // a write that makes a file larger fails with SQLITE_FULL
        StoreSyncFails, // a sync of the store file fails (the commit's last step)
        JournalSyncFails, // a sync of the journal fails (the commit's first step)
    };

    FaultFileSystem()
    {
        s_base = sqlite3_vfs_find(nullptr);
        s_methods = sqlite3_io_methods {
            3,
            [](sqlite3_file *f) {
                sqlite3_file *r = real(f);
                return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
            },
            [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
                return real(f)->pMethods->xRead(real(f), b, n, o);
            },
            write,
            [](sqlite3_file *f, sqlite3_int64 size) {
                return real(f)->pMethods->xTruncate(real(f), size);
            },
            sync,
            [](sqlite3_file *f, sqlite3_int64 *size) {
                return real(f)->pMethods->xFileSize(real(f), size);
            },
            [](sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); },
            [](sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); },
            [](sqlite3_file *f, int *result) {
                return real(f)->pMethods->xCheckReservedLock(real(f), result);
            },
            [](sqlite3_file *f, int op, void *argument) {
                return real(f)->pMethods->xFileControl(real(f), op, argument);
            },
            [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); },
            [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
            [](sqlite3_file *f, int page, int size, int extend, void volatile **mapped) {
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, mapped);
            },
            [](sqlite3_file *f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            },
            [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); },
            [](sqlite3_file *f, int deleteFlag) {
                return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
            },
            [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
                return real(f)->pMethods->xFetch(real(f), o, n, p);
            },
            [](sqlite3_file *f, sqlite3_int64 o, void *p) {
                return real(f)->pMethods->xUnfetch(real(f), o, p);
            }
        };
        s_vfs = *s_base;
        s_vfs.zName = "tavrel-test-faults";
        s_vfs.szOsFile = int(sizeof(File)) + s_base->szOsFile;
        s_vfs.xOpen = open;
        s_vfs.pNext = nullptr;
        s_fault = Fault::None;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    FaultFileSystem(const FaultFileSystem &) = delete;
    FaultFileSystem &operator=(const FaultFileSystem &) = delete;
    ~FaultFileSystem()
    {
        sqlite3_vfs_unregister(&s_vfs);
        sqlite3_vfs_register(s_base, 1);
    }

    static void setFault(Fault fault)
    {
        s_failures = 0;
        s_fault = fault;
    }
    // How many calls failed since the fault was set.
    static int failures() { return s_failures; }

private:
    struct File
    {
        sqlite3_file base;
        sqlite3_file *real; // follows this struct in the same allocation
        int flags;
    };
    static sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real; }
    static int flags(sqlite3_file *file) { return reinterpret_cast<File *>(file)->flags; }

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags,
                    int *outFlags)
    {
        auto *wrapper = reinterpret_cast<File *>(file);
        wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
        wrapper->flags = flags;
        wrapper->base.pMethods = nullptr;
        const int rc = s_base->xOpen(s_base, name, wrapper->real, flags, outFlags);
        if (wrapper->real->pMethods) {
            s_methods.iVersion = wrapper->real->pMethods->iVersion;
            wrapper->base.pMethods = &s_methods;
        }
        return rc;
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        if (s_fault == Fault::DiskFull) {
            sqlite3_int64 size = 0;
            real(f)->pMethods->xFileSize(real(f), &size);
            if (offset + amount > size) {
                ++s_failures;
                return SQLITE_FULL;
            }
        }
        return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
    }
    static int sync(sqlite3_file *f, int syncFlags)
    {
        if ((s_fault == Fault::StoreSyncFails && (flags(f) & SQLITE_OPEN_MAIN_DB))
            || (s_fault == Fault::JournalSyncFails && (flags(f) & SQLITE_OPEN_MAIN_JOURNAL))) {
            ++s_failures;
            return SQLITE_IOERR_FSYNC;
        }
        return real(f)->pMethods->xSync(real(f), syncFlags);
    }

    static inline sqlite3_vfs *s_base = nullptr;
    static inline sqlite3_vfs s_vfs;
    static inline sqlite3_io_methods s_methods;
    static inline std::atomic<Fault> s_fault = Fault::None;
    static inline std::atomic<int> s_failures = 0;
};

class SQLiteStoreTest : public ::testing::Test, public StoreFixture
{
protected:
    // A store with one document, two layers, a quotation and a colour, closed again.
    void makeSmallStore()
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        StoreChangeSet changes;
        const ObjectID color
            = insert(*store, changes, QStringLiteral("Color"), { { QStringLiteral("red"), 1 } });
        const ObjectID document = insert(*store, changes, QStringLiteral("Document"),
                                         { { QStringLiteral("name"), QStringLiteral("doc") },
                                           { QStringLiteral("color"), id(color) } });
        const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                      { { QStringLiteral("name"), QStringLiteral("l") },
                                        { QStringLiteral("document"), id(document) } });
        insert(*store, changes, QStringLiteral("Quotation"),
               { { QStringLiteral("name"), QStringLiteral("q") },
                 { QStringLiteral("layer"), id(layer) } });
        Error error;
        ASSERT_TRUE(store->save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
    }
};

TEST_F(SQLiteStoreTest, CreatesAStoreWithMetadataReadableWithoutOpening)
{
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->storeUUID().isNull());
        Error error;
        ASSERT_TRUE(store->setMetadata({ { QStringLiteral("Custom"), QStringLiteral("value") },
                                         { StoreUUIDKey, QStringLiteral("ignored") } },
                                       &error))
            << error.debugDescription().toStdString();
    }
    const QByteArray before = readAll(storePath());
    Error error;
    const std::optional<QVariantMap> metadata
        = SQLiteStore::metadataForStoreAtPath(storePath(), &error);
    ASSERT_TRUE(metadata) << error.debugDescription().toStdString();
    EXPECT_EQ(metadata->value(StoreTypeKey), SQLiteStoreType);
    EXPECT_EQ(metadata->value(StoreModelVersionIdentifiersKey).toStringList(),
              QStringList { QStringLiteral("1") });
    EXPECT_EQ(metadata->value(StoreModelVersionHashKey).toByteArray(), model().versionHash());
    EXPECT_EQ(metadata->value(QStringLiteral("Custom")), QStringLiteral("value"));
    EXPECT_FALSE(QUuid::fromString(metadata->value(StoreUUIDKey).toString()).isNull());
    EXPECT_EQ(readAll(storePath()), before);
    EXPECT_FALSE(QFileInfo::exists(storePath() + QStringLiteral("-journal")));
    // Only the store is left in the folder: the temporary file it was built in is gone.
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("Test.store") });
}

TEST_F(SQLiteStoreTest, LinkedSQLiteSyncsFolders)
{
    EXPECT_FALSE(sqlite3_compileoption_used("DISABLE_DIRSYNC"));
}

TEST_F(SQLiteStoreTest, ReadOnlyNeverCreatesOrWritesFiles)
{
    SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    Error error;
    EXPECT_FALSE(SQLiteStore::open(storePath(), model(), readOnly, &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    EXPECT_TRUE(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    makeSmallStore();
    const QByteArray before = readAll(storePath());
    auto store = SQLiteStore::open(storePath(), model(), readOnly, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Document")), 1);
    EXPECT_FALSE(store->save({ {}, {}, { ObjectID() } }, nullptr, &error));
    EXPECT_TRUE(store->allocateObjectIDs(QStringLiteral("Document"), 1, &error).isEmpty());
    EXPECT_FALSE(store->setMetadata({}, &error));
    store.reset();
    EXPECT_EQ(readAll(storePath()), before);
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("Test.store") });
}

TEST_F(SQLiteStoreTest, MissingFileWithoutCreateFails)
{
    SQLiteStoreOptions options;
    options.createIfMissing = false;
    Error error;
    EXPECT_FALSE(SQLiteStore::open(storePath(), model(), options, &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    EXPECT_FALSE(QFileInfo::exists(storePath()));
}

TEST_F(SQLiteStoreTest, HotJournalFailsReadOnlyWith256AndRollsBackReadWrite)
{
    makeSmallStore();
    // Copy the file and its journal while a transaction is open: the copy has a hot journal,
    // as after a crash in the middle of a save.
    const QString crashed = folderPath() + QStringLiteral("/Crashed.store");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN; UPDATE \"T_Document\" SET \"a_name\" = 'changed';"
                     "CREATE TABLE filler(x); INSERT INTO filler VALUES (randomblob(100000));",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    writeAll(crashed, readAll(storePath()));
    writeAll(crashed + QStringLiteral("-journal"),
             readAll(storePath() + QStringLiteral("-journal")));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_GT(QFileInfo(crashed + QStringLiteral("-journal")).size(), 0);

    SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    Error error;
    EXPECT_FALSE(SQLiteStore::open(crashed, model(), readOnly, &error));
    EXPECT_EQ(error.domain(), CocoaErrorDomain);
    EXPECT_EQ(error.code(), FileReadUnknownError) << error.debugDescription().toStdString();
    EXPECT_FALSE(SQLiteStore::metadataForStoreAtPath(crashed, &error));
    EXPECT_EQ(error.code(), FileReadUnknownError);

    auto store = SQLiteStore::open(crashed, model(), {}, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Document"), QStringLiteral("name == 'doc'")), 1);
    EXPECT_TRUE(store->checkIntegrity(&error));
}

// The journal SQLite would write for a transaction on the store at \a path that rewrites every
// document, taken while the transaction is open (so it is hot once copied). The store is left
// as it was.
QByteArray hotJournalOf(const QString &path)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size=1; BEGIN; UPDATE \"T_Document\" SET \"a_name\" = "
                           "'changed', \"a_hash\" = randomblob(300);"
                           "CREATE TABLE filler(x); INSERT INTO filler VALUES (randomblob(50000));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QByteArray journal = readAll(path + QStringLiteral("-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_GT(journal.size(), 4096);
    return journal;
}

// A hot journal that, played back, turns any store into the store at \a path as it is now: every
// page of it, in the record format SQLite reads (the header taken from a journal SQLite wrote for
// that store). A journal of a transaction that rewrote a whole store (a migration) looks so.
QByteArray wholeStoreJournalOf(const QString &path)
{
    const QByteArray written = hotJournalOf(path);
    const QByteArray pages = readAll(path);
    const auto field
        = [&](int offset) { return qFromBigEndian<quint32>(written.constData() + offset); };
    const quint32 nonce = field(12), sectorSize = field(20), pageSize = field(24);
    EXPECT_EQ(pages.size() % pageSize, 0);
    const quint32 count = quint32(pages.size()) / pageSize;
    QByteArray journal = written.left(qsizetype(sectorSize));
    qToBigEndian<quint32>(count, journal.data() + 8);
    qToBigEndian<quint32>(count, journal.data() + 16);
    for (quint32 page = 0; page < count; ++page) {
        const QByteArray data = pages.mid(qsizetype(page) * pageSize, pageSize);
        quint32 checksum = nonce;
        for (qsizetype i = qsizetype(pageSize) - 200; i > 0; i -= 200)
            checksum += quint8(data.at(i));
        char number[4], sum[4];
        qToBigEndian<quint32>(page + 1, number);
        qToBigEndian<quint32>(checksum, sum);
        journal += QByteArray(number, 4) + data + QByteArray(sum, 4);
    }
    return journal;
}

struct JournalCase
{
    const char *name;
    // The journal to put beside the store (\a store: its path; \a other: another store's).
    std::function<QByteArray(const QString &store, const QString &other)> journal;
    // Opens: the journal fits the store and is rolled back. Fails: it cannot be played back
    // without damage. Either: it depends on where the damage falls.
    enum Outcome { Opens, Fails, Either } outcome;
};

void PrintTo(const JournalCase &c, std::ostream *os)
{
    *os << c.name;
}

class StrayJournals : public SQLiteStoreTest, public ::testing::WithParamInterface<JournalCase>
{
protected:
    // Saves \a batches batches of documents into the store at \a path.
    void addBatches(const QString &path, int batches, int first)
    {
        Error error;
        auto store = SQLiteStore::open(path, model(), {}, &error);
        ASSERT_TRUE(store) << error.debugDescription().toStdString();
        for (int b = 0; b < batches; ++b) {
            StoreChangeSet changes;
            const QList<ObjectID> ids = store->allocateObjectIDs(QStringLiteral("Document"), 10);
            ASSERT_EQ(ids.size(), 10);
            for (int i = 0; i < 10; ++i)
                changes.insertedRows
                    += StoreRow { ids[i],
                                  { { QStringLiteral("number"), first + b * 10 + i },
                                    { QStringLiteral("hash"), QByteArray(200, char('a' + i)) } } };
            ASSERT_TRUE(store->save(changes, nullptr, &error))
                << error.debugDescription().toStdString();
        }
    }
};

// A sync or backup tool puts back a store file and leaves a journal beside it that does not
// belong to it. Opening may roll back a journal that fits, but must never leave the store worse
// than it was: either it opens sound, or it fails and both files stay as they were (and the
// store without the journal still opens whole).
TEST_P(StrayJournals, OpeningNeverMakesTheStoreWorse)
{
    const QString other = folderPath() + QStringLiteral("/Other.store");
    addBatches(storePath(), 15, 0);
    addBatches(other, 18, 1000);
    const QByteArray journal = GetParam().journal(storePath(), other);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray stored = readAll(storePath());
    writeAll(storePath() + QStringLiteral("-journal"), journal);

    Error error;
    auto store = SQLiteStore::open(storePath(), model(), {}, &error);
    if (GetParam().outcome != JournalCase::Either) {
        EXPECT_EQ(bool(store), GetParam().outcome == JournalCase::Opens)
            << error.debugDescription().toStdString();
    }
    if (store) {
        EXPECT_TRUE(store->checkIntegrity(&error)) << error.debugDescription().toStdString();
        store.reset();
    } else {
        EXPECT_EQ(error.code(), FileReadCorruptFileError) << error.debugDescription().toStdString();
        EXPECT_EQ(readAll(storePath()), stored) << "the store is as it was";
        EXPECT_EQ(readAll(storePath() + QStringLiteral("-journal")), journal);
        QFile::remove(storePath() + QStringLiteral("-journal"));
    }
    store = SQLiteStore::open(storePath(), model(), {}, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Document")), 150);
    EXPECT_EQ(count(*store, QStringLiteral("Document"), QStringLiteral("name == 'changed'")), 0);
    EXPECT_TRUE(store->checkIntegrity(&error)) << error.debugDescription().toStdString();
    store.reset();
    EXPECT_EQ(QDir(folderPath())
                  .entryList({ QStringLiteral(".Test.store*") }, QDir::Files | QDir::Hidden),
              QStringList())
        << "no copy is left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrayJournals,
    ::testing::Values(
        JournalCase { "OwnHotJournal",
                      [](const QString &store, const QString &) { return hotJournalOf(store); },
                      JournalCase::Opens },
        JournalCase { "JournalOfLaterSaves",
                      [](const QString &store, const QString &) {
                          const QByteArray earlier = readAll(store);
                          {
                              Error error;
                              auto later = SQLiteStore::open(store, model(), {}, &error);
                              EXPECT_TRUE(later) << error.debugDescription().toStdString();
                              StoreChangeSet changes;
                              for (int i = 0; i < 30; ++i)
                                  changes.insertedRows += StoreRow {
                                      later->allocateObjectIDs(QStringLiteral("Tag"), 1).first(),
                                      { { QStringLiteral("name"), QString(i * 40, u'x') } }
                                  };
                              EXPECT_TRUE(later->save(changes, nullptr, &error));
                          }
                          const QByteArray journal = hotJournalOf(store);
                          writeAll(store, earlier);
                          return journal;
                      },
                      JournalCase::Fails },
        JournalCase { "JournalOfAnotherStore",
                      [](const QString &, const QString &other) { return hotJournalOf(other); },
                      JournalCase::Fails },
        // Played back, a fresh store's journal puts pages of another layout into the store and
        // cuts it to the fresh one's length; the check of the result sees it.
        JournalCase { "JournalOfAFreshStore",
                      [](const QString &store, const QString &) {
                          const QString fresh = store + QStringLiteral(".fresh");
                          {
                              Error error;
                              EXPECT_TRUE(SQLiteStore::open(fresh, model(), {}, &error))
                                  << error.debugDescription().toStdString();
                          }
                          const QByteArray journal = hotJournalOf(fresh);
                          QFile::remove(fresh);
                          return journal;
                      },
                      JournalCase::Fails },
        // Played back, it gives the other store whole, which reads as a sound store.
        JournalCase {
            "WholeJournalOfAnotherStore",
            [](const QString &, const QString &other) { return wholeStoreJournalOf(other); },
            JournalCase::Fails },
        JournalCase { "JournalCutShort",
                      [](const QString &store, const QString &) {
                          const QByteArray journal = hotJournalOf(store);
                          return journal.left(journal.size() / 3);
                      },
                      JournalCase::Opens },
        JournalCase { "JournalBitFlipped",
                      [](const QString &store, const QString &) {
                          QByteArray journal = hotJournalOf(store);
                          for (qsizetype i = 700; i < journal.size(); i += 61)
                              journal[i] = char(journal[i] ^ 0x10);
                          return journal;
                      },
                      JournalCase::Either }),
    [](const auto &info) { return std::string(info.param.name); });

// A store removed after a crash leaves its hot journal behind; a new store made at the same path
// is whole, and the journal, which cannot belong to it, is gone.
TEST_F(SQLiteStoreTest, NewStoreIgnoresTheJournalOfARemovedOne)
{
    makeSmallStore();
    const QByteArray journal = hotJournalOf(storePath());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QFile::remove(storePath()));
    writeAll(storePath() + QStringLiteral("-journal"), journal);

    Error error;
    auto store = SQLiteStore::open(storePath(), model(), {}, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_TRUE(store->checkIntegrity(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Document")), 0);
    EXPECT_FALSE(QFileInfo::exists(storePath() + QStringLiteral("-journal")));
    StoreChangeSet changes;
    insert(*store, changes, QStringLiteral("Tag"), {});
    EXPECT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
}

// A kill while a store is being created, or while a hot journal is tried on a copy, leaves
// hidden files beside the store; the next read-write opening removes those that no live
// process holds, and nothing else.
TEST_F(SQLiteStoreTest, OpeningClearsLeftoversOfUnfinishedOpenings)
{
    makeSmallStore();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString uuid2 = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString uuid3 = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList leftovers {
        QStringLiteral(".Test.store.new-") + uuid,
        QStringLiteral(".Test.store.new-") + uuid + QStringLiteral("-journal"),
        QStringLiteral(".Test.store.probe-") + uuid2,
        QStringLiteral(".Test.store.new-") + uuid3 + QStringLiteral("-journal")
    };
    const QStringList kept { QStringLiteral(".Test.store.new-unfinished"),
                             QStringLiteral(".Other.store.new-") + uuid,
                             QStringLiteral("Test.store.new-") + uuid };
    for (const QString &name : leftovers + kept)
        writeAll(folderPath() + u'/' + name, readAll(storePath()));
    // One that a live opening still builds: held with a lock.
    const QString busy
        = QStringLiteral(".Test.store.new-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeAll(folderPath() + u'/' + busy, {});
    const int fd = ::open(QFile::encodeName(folderPath() + u'/' + busy).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    const auto present = [&] {
        QStringList names = QDir(folderPath()).entryList(QDir::Files | QDir::Hidden);
        names.removeOne(QStringLiteral("Test.store"));
        names.sort();
        return names;
    };
    QStringList everything = leftovers + kept + QStringList { busy };
    everything.sort();
    SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    EXPECT_TRUE(openStore(readOnly));
    EXPECT_EQ(present(), everything) << "a read-only opening removes nothing";

    EXPECT_TRUE(openStore());
    QStringList remaining = kept + QStringList { busy };
    remaining.sort();
    EXPECT_EQ(present(), remaining);
    ::close(fd);
    EXPECT_TRUE(openStore());
    remaining.removeOne(busy);
    EXPECT_EQ(present(), remaining);
}

// A key counter lowered while the store is open (by another program) hands out no key that a
// stored row holds.
TEST_F(SQLiteStoreTest, KeysStayAboveStoredRowsWhenTheCounterIsLoweredMeanwhile)
{
    auto store = openStore();
    StoreChangeSet changes;
    for (int i = 0; i < 3; ++i)
        insert(*store, changes, QStringLiteral("Tag"), {});
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    rawExec(storePath(), "UPDATE tavrel_keys SET next = 1 WHERE tree = 'Tag'");
    const QList<ObjectID> fresh = store->allocateObjectIDs(QStringLiteral("Tag"), 2, &error);
    ASSERT_EQ(fresh.size(), 2) << error.debugDescription().toStdString();
    EXPECT_EQ(fresh.first().key(), 4);
    ASSERT_TRUE(store->save({ { StoreRow { fresh[0], {} }, StoreRow { fresh[1], {} } }, {}, {} },
                            nullptr, &error))
        << error.debugDescription().toStdString();
    rawExec(storePath(), "DELETE FROM tavrel_keys WHERE tree = 'Tag'");
    const QList<ObjectID> more = store->allocateObjectIDs(QStringLiteral("Tag"), 1, &error);
    ASSERT_EQ(more.size(), 1) << error.debugDescription().toStdString();
    EXPECT_EQ(more.first().key(), 6);
    EXPECT_TRUE(store->save({ { StoreRow { more.first(), {} } }, {}, {} }, nullptr, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Tag")), 6);
}

TEST_F(SQLiteStoreTest, AnotherModelVersionFailsWith134100)
{
    makeSmallStore();
    for (const bool readOnly : { true, false }) {
        SQLiteStoreOptions options;
        options.readOnly = readOnly;
        Error error;
        EXPECT_FALSE(SQLiteStore::open(storePath(), nextModel(), options, &error));
        EXPECT_EQ(error.code(), PersistentStoreIncompatibleVersionHashError);
    }
    EXPECT_TRUE(SQLiteStore::metadataForStoreAtPath(storePath()));
}

// A caller that learns the model from the metadata opens the file once: the model chosen from
// what that opening read, or the store refused; an opening for use by a coordinator is adopted.
TEST_F(SQLiteStoreTest, OpeningWithTheModelItsMetadataName)
{
    Error error;
    const auto byIdentifier = [](const QVariantMap &metadata) {
        return metadata.value(StoreModelVersionIdentifiersKey).toStringList()
                == QStringList { QStringLiteral("1") }
            ? model()
            : ObjectModel();
    };
    EXPECT_FALSE(SQLiteStore::openWithModelForMetadata(storePath(), byIdentifier, {}, &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    EXPECT_FALSE(QFileInfo::exists(storePath()));

    makeSmallStore();
    const QByteArray before = readAll(storePath());
    struct Case
    {
        const char *name;
        SQLiteStore::ModelForMetadata modelFor;
    };
    for (const Case &c :
         { Case { "NoModel", [](const QVariantMap &) { return ObjectModel(); } },
           Case { "AnotherShape", [](const QVariantMap &) { return nextModel(); } } }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SQLiteStore::openWithModelForMetadata(storePath(), c.modelFor, {}, &error));
        EXPECT_EQ(error.code(), PersistentStoreIncompatibleVersionHashError);
        EXPECT_EQ(readAll(storePath()), before);
    }
    std::unique_ptr<SQLiteStore> store
        = SQLiteStore::openWithModelForMetadata(storePath(), byIdentifier, {}, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(store->model().versionHash(), model().versionHash());
    EXPECT_FALSE(store->isReadOnly());
    EXPECT_EQ(count(*store, QStringLiteral("Document")), 1);

    PersistentStoreCoordinator other(nextModel());
    EXPECT_FALSE(other.addOpenedPersistentStore(std::move(store), {}, &error));
    store = SQLiteStore::openWithModelForMetadata(storePath(), byIdentifier, {}, &error);
    ASSERT_TRUE(store);
    PersistentStoreCoordinator coordinator(model());
    PersistentStore *added = coordinator.addOpenedPersistentStore(std::move(store), {}, &error);
    ASSERT_TRUE(added) << error.debugDescription().toStdString();
    EXPECT_EQ(coordinator.persistentStoreForPath(storePath()), added);
    EXPECT_FALSE(coordinator.addPersistentStore(SQLiteStoreType, storePath(), {}, &error));
}

// Only a read-only opening may leave the check of the whole file to the opening of its copy;
// the header, metadata and tables are checked either way.
TEST_F(SQLiteStoreTest, TheWholeFileCheckIsLeftOutOnlyForReadingACopy)
{
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        StoreChangeSet changes;
        for (int i = 0; i < 400; ++i)
            insert(*store, changes, QStringLiteral("Document"),
                   { { QStringLiteral("name"), QString(200, QChar(u'a' + i % 26)) } });
        Error error;
        ASSERT_TRUE(store->save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
    }
    // A page in the middle of the documents' table overwritten: the opening reads neither it
    // nor the table's last page, so only the check of the whole file finds it.
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray header = file.read(100);
        const qint64 pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
        ASSERT_GT(file.size(), 8 * pageSize);
        ASSERT_TRUE(file.seek(file.size() / pageSize / 2 * pageSize));
        file.write(QByteArray(int(pageSize), '\x5a'));
    }
    struct Case
    {
        const char *name;
        bool readOnly;
        bool checkWholeFile;
        bool opens;
    };
    for (const Case &c :
         { Case { "ReadOnly", true, true, false }, Case { "ReadOnlyForACopy", true, false, true },
           Case { "ReadWrite", false, true, false },
           Case { "ReadWriteAskingNoCheck", false, false, false } }) {
        SCOPED_TRACE(c.name);
        SQLiteStoreOptions options;
        options.readOnly = c.readOnly;
        options.createIfMissing = false;
        options.checkWholeFile = c.checkWholeFile;
        Error error;
        const std::unique_ptr<SQLiteStore> store
            = SQLiteStore::open(storePath(), model(), options, &error);
        EXPECT_EQ(bool(store), c.opens) << error.debugDescription().toStdString();
        if (!c.opens) {
            EXPECT_EQ(error.code(), FileReadCorruptFileError);
            continue;
        }
        // Opened unchecked, the store is only copied: its rows are read from the copy, whose
        // opening finds the damage.
        const FetchRequest documents(QStringLiteral("Document"));
        EXPECT_FALSE(store->fetchRows(documents, &error));
        EXPECT_EQ(error.code(), PersistentStoreOperationError);
        EXPECT_FALSE(store->countForFetchRequest(documents));
        EXPECT_FALSE(store->fetchObjectIDs(documents));
        EXPECT_FALSE(store->visitRows(documents, [](const StoreRow &) {}));
        EXPECT_FALSE(store->metadata().isEmpty());
        const QString copy = storePath() + QStringLiteral(".copy");
        ASSERT_TRUE(store->copyToPath(copy, &error)) << error.debugDescription().toStdString();
        SQLiteStoreOptions copyOptions;
        copyOptions.createIfMissing = false;
        EXPECT_FALSE(SQLiteStore::open(copy, model(), copyOptions, &error));
        EXPECT_EQ(error.code(), FileReadCorruptFileError);
        QFile::remove(copy);
    }
}

struct HostileCase
{
    const char *name;
    std::function<void(const QString &path)> damage; // applied to a small valid store
    // The error of opening; 0: the store opens, and a read-write opening repairs it.
    qint64 code;
    // Whether metadataForStoreAtPath() still reads the metadata (else it fails with code).
    bool metadataReadable = false;
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostileStores : public SQLiteStoreTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileStores, FailClearlyOrOpenRepairedAndLeaveNothingWorse)
{
    const HostileCase &c = GetParam();
    makeSmallStore();
    c.damage(storePath());
    QFile::remove(storePath() + QStringLiteral("-journal"));
    const QByteArray damaged = readAll(storePath());
    for (const bool readOnly : { true, false }) {
        if (c.code == 0 && !readOnly)
            continue; // repairs: below
        SQLiteStoreOptions options;
        options.readOnly = readOnly;
        Error error;
        const bool opened = bool(SQLiteStore::open(storePath(), model(), options, &error));
        EXPECT_EQ(opened, c.code == 0) << "read-only " << readOnly;
        if (c.code != 0) {
            EXPECT_EQ(error.domain(), CocoaErrorDomain);
            EXPECT_EQ(error.code(), c.code) << error.debugDescription().toStdString();
            EXPECT_FALSE(error.localizedDescription().isEmpty());
        }
        EXPECT_EQ(readAll(storePath()), damaged) << "read-only " << readOnly;
    }
    // The metadata reader takes the same file without crashing or writing.
    Error error;
    const auto metadata = SQLiteStore::metadataForStoreAtPath(storePath(), &error);
    EXPECT_EQ(metadata.has_value(), c.metadataReadable || c.code == 0);
    if (!metadata) {
        EXPECT_EQ(error.code(), c.code) << error.debugDescription().toStdString();
    }
    EXPECT_EQ(readAll(storePath()), damaged);
    if (c.code != 0)
        return;

    // Repaired: new keys lie above every stored row of each tree, so inserts land.
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    for (const char *entity : { "Document", "Layer", "Quotation", "Color" }) {
        const auto stored = store->fetchObjectIDs(FetchRequest(QString::fromUtf8(entity)));
        ASSERT_TRUE(stored);
        const ObjectID fresh = insert(*store, changes, QString::fromUtf8(entity), {});
        for (const ObjectID &id : *stored)
            EXPECT_GT(fresh.key(), id.key()) << entity;
    }
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Document")), 2);
    store.reset();
    const QByteArray repaired = readAll(storePath());
    openStore();
    EXPECT_EQ(readAll(storePath()), repaired) << "a sound store is opened without writing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileStores,
    ::testing::Values(
        HostileCase { "EmptyFile", [](const QString &path) { writeAll(path, {}); },
                      FileReadCorruptFileError },
        HostileCase { "Garbage",
                      [](const QString &path) { writeAll(path, QByteArray(8192, '\x5a')); },
                      FileReadCorruptFileError },
        HostileCase { "HeaderThenGarbage",
                      [](const QString &path) {
                          writeAll(path,
                                   QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\xff'));
                      },
                      FileReadCorruptFileError },
        HostileCase { "TruncatedToHalf",
                      [](const QString &path) {
                          const QByteArray bytes = readAll(path);
                          writeAll(path, bytes.left(bytes.size() / 2));
                      },
                      FileReadCorruptFileError },
        HostileCase { "LastPageCutOff",
                      [](const QString &path) {
                          const QByteArray bytes = readAll(path);
                          writeAll(path, bytes.left(bytes.size() - 4096));
                      },
                      FileReadCorruptFileError },
        HostileCase { "HeaderOnly",
                      [](const QString &path) { writeAll(path, readAll(path).left(100)); },
                      FileReadCorruptFileError },
        HostileCase { "PageOverwritten",
                      [](const QString &path) {
                          QByteArray bytes = readAll(path);
                          for (qsizetype i = 4096 + 8; i < bytes.size() && i < 4096 * 3; ++i)
                              bytes[i] = char(i * 7);
                          writeAll(path, bytes);
                      },
                      FileReadCorruptFileError },
        HostileCase { "UnrelatedDatabase",
                      [](const QString &path) {
                          QFile::remove(path);
                          rawExec(path, "CREATE TABLE things(x); INSERT INTO things VALUES (1);");
                      },
                      FileReadCorruptFileError },
        HostileCase { "ColumnMissing",
                      [](const QString &path) {
                          rawExec(path, "ALTER TABLE \"T_Quotation\" DROP COLUMN \"a_rating\"");
                      },
                      FileReadCorruptFileError, true },
        HostileCase { "TableMissing",
                      [](const QString &path) { rawExec(path, "DROP TABLE \"J_Document_tags\""); },
                      FileReadCorruptFileError, true },
        HostileCase {
            "NewerModelVersion",
            [](const QString &path) {
                rawExec(path,
                        "UPDATE tavrel_metadata SET value = x'00112233' WHERE key = 'VersionHash'");
            },
            PersistentStoreIncompatibleVersionHashError, true },
        HostileCase {
            "MetadataUnreadable",
            [](const QString &path) {
                rawExec(path,
                        "UPDATE tavrel_metadata SET value = '{' WHERE key = 'VersionIdentifiers'");
            },
            FileReadCorruptFileError },
        HostileCase { "CounterBehind",
                      [](const QString &path) {
                          rawExec(path,
                                  "UPDATE tavrel_keys SET next = 1 WHERE tree = 'Document';"
                                  "UPDATE tavrel_keys SET next = 0 WHERE tree = 'Layer';"
                                  "UPDATE tavrel_keys SET next = 'x' WHERE tree = 'Color'");
                      },
                      0 },
        HostileCase {
            "CounterMissing",
            [](const QString &path) {
                rawExec(path, "DELETE FROM tavrel_keys WHERE tree IN ('Document', 'Quotation')");
            },
            0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SQLiteStoreTest, TwoConnectionsOnOneFileSeeEachOthersSaves)
{
    auto first = openStore();
    auto second = openStore();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->storeUUID(), second->storeUUID());
    for (int i = 0; i < 5; ++i) {
        SQLiteStore &writer = i % 2 ? *first : *second;
        StoreChangeSet changes;
        insert(writer, changes, QStringLiteral("Color"), { { QStringLiteral("red"), i } });
        Error error;
        ASSERT_TRUE(writer.save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
    }
    EXPECT_EQ(count(*first, QStringLiteral("Color")), 5);
    EXPECT_EQ(count(*second, QStringLiteral("Color")), 5);
    const auto ids = first->fetchObjectIDs(FetchRequest(QStringLiteral("Color")));
    ASSERT_TRUE(ids);
    EXPECT_EQ(QSet<ObjectID>(ids->cbegin(), ids->cend()).size(), 5)
        << "keys from both connections are distinct";
}

TEST_F(SQLiteStoreTest, ConcurrentWritersOnOneFileAllLand)
{
    openStore(); // creates the file before the writers race to open it
    constexpr int Writers = 3, Saves = 15;
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int w = 0; w < Writers; ++w) {
        threads.emplace_back([&, w] {
            Error error;
            auto store = SQLiteStore::open(storePath(), model(), {}, &error);
            if (!store) {
                ++failures;
                return;
            }
            for (int i = 0; i < Saves; ++i) {
                const QList<ObjectID> ids
                    = store->allocateObjectIDs(QStringLiteral("Color"), 2, &error);
                if (ids.size() != 2
                    || !store->save({ { StoreRow { ids[0], { { QStringLiteral("red"), w } } },
                                        StoreRow { ids[1], { { QStringLiteral("red"), w } } } },
                                      {},
                                      {} },
                                    nullptr, &error))
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    auto store = openStore();
    EXPECT_EQ(count(*store, QStringLiteral("Color")), Writers * Saves * 2);
    for (int w = 0; w < Writers; ++w)
        EXPECT_EQ(count(*store, QStringLiteral("Color"), QStringLiteral("red == %d"), { w }),
                  Saves * 2);
}

TEST_F(SQLiteStoreTest, KeysArePermanentAndNeverReused)
{
    QList<ObjectID> first;
    {
        auto store = openStore();
        first = store->allocateObjectIDs(QStringLiteral("CodeLink"), 3);
        ASSERT_EQ(first.size(), 3);
        EXPECT_EQ(first[1].key(), first[0].key() + 1);
        EXPECT_FALSE(first[0].isTemporaryID());
        Error error;
        EXPECT_TRUE(store->allocateObjectIDs(QStringLiteral("Link"), 1, &error).isEmpty())
            << "abstract";
        EXPECT_TRUE(store->allocateObjectIDs(QStringLiteral("Nothing"), 1, &error).isEmpty());
    }
    auto store = openStore();
    const QList<ObjectID> again = store->allocateObjectIDs(QStringLiteral("RelationLink"), 1);
    ASSERT_EQ(again.size(), 1);
    EXPECT_GT(again[0].key(), first[2].key()) << "sub-entities share their tree's keys";
}

struct SaveFault
{
    const char *name;
    // Adds the one bad change to a change set that also inserts good rows.
    std::function<void(SQLiteStore &store, StoreChangeSet &changes, const ObjectID &good)> add;
    qint64 code;
    // A fault outside the change set (the disk, a lock), set up just before the save; what it
    // returns ends the fault. Once it has ended, the same save must land.
    std::function<std::function<void()>(const QString &path)> environment = {};
    int sqliteCode = 0; // the primary code of the underlying SQLite error, when one is expected
};

void PrintTo(const SaveFault &c, std::ostream *os)
{
    *os << c.name;
}

class SaveAllOrNothing : public SQLiteStoreTest, public ::testing::WithParamInterface<SaveFault>
{
};

// An insertion whose key the store cannot allocate (the disk is full, the store is open
// read-only) cannot be taken for a success: with an error it answers null and says why, without
// one it is a hard assertion, never a null object that a caller would go on with.
TEST_F(SQLiteStoreTest, AnInsertionWithoutAKeyFailsVisibly)
{
    makeSmallStore();
    const struct
    {
        const char *name;
        bool readOnly;
    } cases[] = { { "disk full", false }, { "read-only store", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FaultFileSystem faults;
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(model());
        SQLiteStoreOptions options;
        options.readOnly = c.readOnly;
        Error error;
        ASSERT_TRUE(coordinator->addPersistentStore(SQLiteStoreType, storePath(), options, &error))
            << error.debugDescription().toStdString();
        auto context
            = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        if (!c.readOnly)
            FaultFileSystem::setFault(FaultFileSystem::Fault::DiskFull);
        context->performAndWait([&] {
            EXPECT_EQ(context->insertNewObject(QStringLiteral("Tag"), &error), nullptr);
            EXPECT_FALSE(error.isNull());
            EXPECT_THROW(context->insertNewObject(QStringLiteral("Tag")),
                         Platform::InternalInconsistency);
            EXPECT_TRUE(context->insertedObjects().isEmpty());
        });
        FaultFileSystem::setFault(FaultFileSystem::Fault::None);
    }
}

TEST_P(SaveAllOrNothing, FailedSaveWritesNothing)
{
    const SaveFault &c = GetParam();
    FaultFileSystem faults;
    makeSmallStore();
    SQLiteStoreOptions options;
    options.busyTimeout = 200;
    auto store = openStore(options);
    StoreChangeSet changes;
    const ObjectID good
        = insert(*store, changes, QStringLiteral("Color"), { { QStringLiteral("red"), 9 } });
    insert(*store, changes, QStringLiteral("Tag"),
           { { QStringLiteral("name"), QStringLiteral("t") } });
    const auto documents = store->fetchObjectIDs(FetchRequest(QStringLiteral("Document")));
    ASSERT_TRUE(documents && documents->size() == 1);
    changes.updatedRows += StoreRow { documents->first(),
                                      { { QStringLiteral("name"), QStringLiteral("renamed") } } };
    c.add(*store, changes, good);
    const std::function<void()> endFault = c.environment ? c.environment(storePath()) : nullptr;
    Error error;
    EXPECT_FALSE(store->save(changes, nullptr, &error));
    EXPECT_EQ(error.code(), c.code) << error.debugDescription().toStdString();
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    if (c.sqliteCode != 0) {
        EXPECT_EQ(error.underlyingError().code() & 0xff, c.sqliteCode)
            << error.debugDescription().toStdString();
    }
    if (endFault)
        endFault();
    const auto expectStored = [&](SQLiteStore &s, bool saved) {
        EXPECT_EQ(count(s, QStringLiteral("Color")), saved ? 2 : 1);
        EXPECT_EQ(count(s, QStringLiteral("Tag")), saved ? 1 : 0);
        EXPECT_EQ(
            count(s, QStringLiteral("Document"),
                  saved ? QStringLiteral("name == 'renamed'") : QStringLiteral("name == 'doc'")),
            1);
        EXPECT_EQ(count(s, QStringLiteral("Quotation")), 1);
    };
    expectStored(*store, false);
    expectStored(*openStore(), false);
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("Test.store") })
        << "no journal or temporary file is left";
    if (endFault) {
        // The fault has gone: the same save lands, whole.
        EXPECT_TRUE(store->save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
        expectStored(*openStore(), true);
        return;
    }
    // The store still takes a good save afterwards.
    StoreChangeSet next;
    insert(*store, next, QStringLiteral("Color"), {});
    EXPECT_TRUE(store->save(next, nullptr, &error)) << error.debugDescription().toStdString();
}

// A commit waits only for the deferred writes of the folder holding its store: a file of another
// folder that cannot be synced holds up nothing here, and one of its own folder that can no
// longer be reached fails one commit with its error, then leaves the list.
struct DeferredElsewhereCase
{
    const char *name;
    bool ownFolder; // the file is deferred for the store's folder, else for another one
    int syncErrno; // what syncing the file answers
    bool firstSaveLands;
    qsizetype listedAfter; // deferred writes left after the first save
};

void PrintTo(const DeferredElsewhereCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeferredWritesOfAFolder : public SQLiteStoreTest,
                                public ::testing::WithParamInterface<DeferredElsewhereCase>
{
};

TEST_P(DeferredWritesOfAFolder, HoldUpOnlyTheCommitsOfItsStores)
{
    const DeferredElsewhereCase &c = GetParam();
    makeSmallStore();
    auto store = openStore();
    // The keys first: reserving them commits too.
    StoreChangeSet changes;
    insert(*store, changes, QStringLiteral("Color"), { { QStringLiteral("red"), 9 } });
    StoreChangeSet next;
    insert(*store, next, QStringLiteral("Color"), {});
    QTemporaryDir other;
    const QString file = other.filePath(QStringLiteral("content.html"));
    std::optional<FileSystem::ScopedFaultHook> hook;
    hook.emplace([&](FileSystem::FaultStep step, const QString &at) {
        return step == FileSystem::FaultStep::SyncFile && at == file ? c.syncErrno : 0;
    });
    ASSERT_TRUE(FileSystem::writeDataAtomicallyDeferringSync(
        "page", file, c.ownFolder ? QFileInfo(storePath()).absolutePath() : other.path()));
    Error error;
    EXPECT_EQ(store->save(changes, nullptr, &error), c.firstSaveLands)
        << error.debugDescription().toStdString();
    if (!c.firstSaveLands) {
        EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), file)
            << error.debugDescription().toStdString();
    }
    EXPECT_EQ(count(*openStore(), QStringLiteral("Color")), c.firstSaveLands ? 2 : 1);
    EXPECT_EQ(FileSystem::deferredWriteCount(), c.listedAfter);
    // The next save of the store lands whatever is left of the file.
    EXPECT_TRUE(store->save(next, nullptr, &error)) << error.debugDescription().toStdString();
    hook.reset();
    EXPECT_TRUE(FileSystem::syncDeferredWrites(other.path()));
    EXPECT_EQ(FileSystem::deferredWriteCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SaveAllOrNothing, DeferredWritesOfAFolder,
    ::testing::Values(DeferredElsewhereCase { "AnotherFolderFileFailsToSync", false, EIO, true, 1 },
                      DeferredElsewhereCase { "AnotherFolderFileOnAFullDisk", false, ENOSPC, true,
                                              1 },
                      DeferredElsewhereCase { "OwnFileNoLongerReachable", true, EACCES, false, 0 },
                      DeferredElsewhereCase { "OwnFileFolderGone", true, ENOTDIR, false, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// A key reservation stores only its counter, which names no file: it neither waits for the
// deferred writes of its folder nor fails on one that cannot be synced; the save that follows
// does both.
TEST_F(SQLiteStoreTest, KeyReservationsLeaveDeferredWritesToTheSave)
{
    makeSmallStore();
    auto store = openStore();
    const qint64 before = count(*store, QStringLiteral("Color"));
    const QString file = QFileInfo(storePath()).absolutePath() + QStringLiteral("/content.html");
    QStringList synced;
    std::optional<FileSystem::ScopedFaultHook> hook;
    hook.emplace([&](FileSystem::FaultStep step, const QString &at) {
        if (step != FileSystem::FaultStep::SyncFile || at != file)
            return 0;
        synced << at;
        return EIO;
    });
    ASSERT_TRUE(FileSystem::writeDataAtomicallyDeferringSync(
        "page", file, QFileInfo(storePath()).absolutePath()));
    Error error;
    const QList<ObjectID> ids = store->allocateObjectIDs(QStringLiteral("Color"), 3, &error);
    EXPECT_EQ(ids.size(), 3) << error.debugDescription().toStdString();
    EXPECT_TRUE(synced.isEmpty());
    EXPECT_EQ(FileSystem::deferredWriteCount(), 1);
    ASSERT_FALSE(ids.isEmpty());
    StoreChangeSet changes;
    changes.insertedRows += StoreRow { ids.first(), { { QStringLiteral("red"), 1 } } };
    EXPECT_FALSE(store->save(changes, nullptr, &error)) << "the file is not durable";
    EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), file);
    EXPECT_EQ(synced.size(), 1);
    EXPECT_EQ(count(*openStore(), QStringLiteral("Color")), before);
    hook.reset();
    EXPECT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    EXPECT_EQ(FileSystem::deferredWriteCount(), 0);
    EXPECT_EQ(count(*openStore(), QStringLiteral("Color")), before + 1);
}

// Sets a fault of the file system until the returned function ends it.
std::function<void()> fileSystemFault(FaultFileSystem::Fault fault)
{
    FaultFileSystem::setFault(fault);
    return [] {
        EXPECT_GT(FaultFileSystem::failures(), 0) << "the fault was met";
        FaultFileSystem::setFault(FaultFileSystem::Fault::None);
    };
}

void addNothing(SQLiteStore &, StoreChangeSet &, const ObjectID &) { }

ObjectModel modelWithRequiredName()
{
    return ObjectModelBuilder(QStringLiteral("Required"))
        .entity(QStringLiteral("Thing"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .required()
        .build();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveAllOrNothing,
    ::testing::Values(
        SaveFault {
            "UnknownKey",
            [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                const auto fresh = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                changes.insertedRows += StoreRow { fresh, { { QStringLiteral("blue"), 1 } } };
            },
            ManagedObjectValidationError },
        SaveFault { "WrongKind",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                        changes.insertedRows
                            += StoreRow { fresh,
                                          { { QStringLiteral("red"), QStringLiteral("x") } } };
                    },
                    ManagedObjectValidationError },
        SaveFault {
            "IntegerOutOfRange",
            [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                const auto fresh = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                changes.insertedRows += StoreRow { fresh, { { QStringLiteral("red"), 1 << 20 } } };
            },
            ValidationNumberTooLargeError },
        SaveFault { "TargetNotStored",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto missing
                            = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Document"), 1).first();
                        changes.insertedRows
                            += StoreRow { fresh, { { QStringLiteral("color"), id(missing) } } };
                    },
                    PersistentStoreSaveError },
        SaveFault { "TargetOfWrongEntity",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &good) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Layer"), 1).first();
                        changes.insertedRows
                            += StoreRow { fresh, { { QStringLiteral("document"), id(good) } } };
                    },
                    ManagedObjectValidationError },
        SaveFault { "UpdateOfMissingRow",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Tag"), 1).first();
                        changes.updatedRows
                            += StoreRow { fresh,
                                          { { QStringLiteral("name"), QStringLiteral("x") } } };
                    },
                    PersistentStoreSaveError },
        // Only a to-many changes: the row is looked up, not written, and must still be there.
        SaveFault { "ToManyUpdateOfMissingRow",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Document"), 1).first();
                        changes.updatedRows
                            += StoreRow { fresh, { { QStringLiteral("tags"), QVariantList() } } };
                    },
                    PersistentStoreSaveError },
        SaveFault { "InsertTwice",
                    [](SQLiteStore &, StoreChangeSet &changes, const ObjectID &good) {
                        changes.insertedRows += StoreRow { good, {} };
                    },
                    PersistentStoreSaveError },
        SaveFault { "ObjectOfAnotherStore",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Tag"), 1).first();
                        changes.insertedRows
                            += StoreRow { ObjectID(store.model().entityNamed(QStringLiteral("Tag")),
                                                   fresh.key(), QUuid::createUuid()),
                                          {} };
                    },
                    ManagedObjectValidationError },
        SaveFault { "DenyRule",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto code
                            = store.allocateObjectIDs(QStringLiteral("Code"), 1).first();
                        const auto link
                            = store.allocateObjectIDs(QStringLiteral("CodeLink"), 1).first();
                        Error error;
                        ASSERT_TRUE(store.save(
                            { { StoreRow { code, {} },
                                StoreRow { link, { { QStringLiteral("code"), id(code) } } } },
                              {},
                              {} },
                            nullptr, &error));
                        changes.deletedObjectIDs += code;
                    },
                    ValidationRelationshipDeniedDeleteError },
        SaveFault { "NilInToManyList",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto list
                            = store.allocateObjectIDs(QStringLiteral("List"), 1).first();
                        changes.insertedRows += StoreRow {
                            list, { { QStringLiteral("documents"), QVariantList { QVariant() } } }
                        };
                    },
                    ManagedObjectValidationError },
        SaveFault { "UpdateOfRowDeletedElsewhere",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        Error error;
                        auto elsewhere = SQLiteStore::open(store.path(), store.model(), {}, &error);
                        ASSERT_TRUE(elsewhere) << error.debugDescription().toStdString();
                        const auto tag
                            = elsewhere->allocateObjectIDs(QStringLiteral("Tag"), 1).first();
                        ASSERT_TRUE(elsewhere->save({ { StoreRow { tag, {} } }, {}, {} }));
                        ASSERT_TRUE(elsewhere->save({ {}, {}, { tag } }));
                        changes.updatedRows
                            += StoreRow { tag,
                                          { { QStringLiteral("name"), QStringLiteral("x") } } };
                    },
                    PersistentStoreSaveError },
        SaveFault {
            "DiskFull", addNothing, PersistentStoreSaveError,
            [](const QString &) { return fileSystemFault(FaultFileSystem::Fault::DiskFull); },
            SQLITE_FULL },
        SaveFault {
            "StoreSyncFailsAtCommit", addNothing, PersistentStoreSaveError,
            [](const QString &) { return fileSystemFault(FaultFileSystem::Fault::StoreSyncFails); },
            SQLITE_IOERR },
        SaveFault { "JournalSyncFailsAtCommit", addNothing, PersistentStoreSaveError,
                    [](const QString &) {
                        return fileSystemFault(FaultFileSystem::Fault::JournalSyncFails);
                    },
                    SQLITE_IOERR },
        // A file written with its sync deferred may be named by the save: until it can be
        // synced, nothing is committed.
        SaveFault { "AFileNotYetDurable", addNothing, FileWriteUnknownError,
                    [](const QString &path) -> std::function<void()> {
                        auto folder = std::make_shared<QTemporaryDir>();
                        const QString file = folder->filePath(QStringLiteral("content.html"));
                        const QString scope = QFileInfo(path).absolutePath();
                        auto hook = std::make_shared<FileSystem::ScopedFaultHook>(
                            [file](FileSystem::FaultStep step, const QString &at) {
                                return step == FileSystem::FaultStep::SyncFile && at == file ? EIO
                                                                                             : 0;
                            });
                        EXPECT_TRUE(
                            FileSystem::writeDataAtomicallyDeferringSync("page", file, scope));
                        return [folder, hook]() mutable {
                            hook.reset();
                            EXPECT_EQ(FileSystem::deferredWriteCount(), 1);
                        };
                    } },
        SaveFault { "WriteLockHeldPastTheBusyTimeout", addNothing, PersistentStoreSaveError,
                    [](const QString &path) -> std::function<void()> {
                        sqlite3 *db = nullptr;
                        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db),
                                  SQLITE_OK);
                        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr),
                                  SQLITE_OK);
                        return [db] {
                            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                            sqlite3_close(db);
                        };
                    },
                    SQLITE_BUSY }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SQLiteStoreTest, RequiredValueMissingIsRefused)
{
    Error error;
    auto store = SQLiteStore::open(storePath(), modelWithRequiredName(), {}, &error);
    ASSERT_TRUE(store);
    const ObjectID thing = store->allocateObjectIDs(QStringLiteral("Thing"), 1).first();
    EXPECT_FALSE(store->save({ { StoreRow { thing, {} } }, {}, {} }, nullptr, &error));
    EXPECT_EQ(error.code(), ValidationMissingMandatoryPropertyError);
    EXPECT_EQ(error.userInfoValue(ValidationKeyErrorKey), QStringLiteral("name"));
}

TEST_F(SQLiteStoreTest, DeleteCascadesAndLeavesNoDanglingReferences)
{
    auto store = openStore();
    StoreChangeSet changes;
    const ObjectID color = insert(*store, changes, QStringLiteral("Color"), {});
    const ObjectID tag = insert(*store, changes, QStringLiteral("Tag"), {});
    const ObjectID document = insert(
        *store, changes, QStringLiteral("Document"),
        { { QStringLiteral("color"), id(color) }, { QStringLiteral("tags"), ids({ tag }) } });
    const ObjectID other = insert(*store, changes, QStringLiteral("Document"),
                                  { { QStringLiteral("color"), id(color) } });
    const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                  { { QStringLiteral("document"), id(document) } });
    const ObjectID quotation = insert(
        *store, changes, QStringLiteral("Quotation"),
        { { QStringLiteral("layer"), id(layer) }, { QStringLiteral("color"), id(color) } });
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    const ObjectID link = insert(
        *store, changes, QStringLiteral("CodeLink"),
        { { QStringLiteral("quotation"), id(quotation) }, { QStringLiteral("code"), id(code) } });
    const ObjectID list = insert(*store, changes, QStringLiteral("List"),
                                 { { QStringLiteral("documents"), ids({ other, document }) } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    // Document -> layers -> quotations -> links cascade; the deny rule of the code is satisfied
    // because its link goes too.
    StoreSaveResult result;
    ASSERT_TRUE(store->save({ {}, {}, { document } }, &result, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(QSet<ObjectID>(result.deletedObjectIDs.cbegin(), result.deletedObjectIDs.cend()),
              (QSet<ObjectID> { document, layer, quotation, link }));
    EXPECT_EQ(result.deletedObjectIDs.first(), document);
    EXPECT_EQ(count(*store, QStringLiteral("Layer")), 0);
    EXPECT_EQ(count(*store, QStringLiteral("Link")), 0);
    EXPECT_EQ(*store->relationshipTargets(list, QStringLiteral("documents")),
              QList<ObjectID> { other });
    EXPECT_TRUE(store->relationshipTargets(tag, QStringLiteral("documents"))->isEmpty());
    EXPECT_TRUE(store->relationshipTargets(code, QStringLiteral("links"))->isEmpty());

    // A colour referenced without inverse: deleting it clears the references.
    ASSERT_TRUE(store->save({ {}, {}, { color } }, &result, &error));
    EXPECT_EQ(result.deletedObjectIDs, QList<ObjectID> { color });
    EXPECT_EQ(count(*store, QStringLiteral("Document"), QStringLiteral("color == nil")), 1);
    EXPECT_TRUE(
        store->rowsForObjectIDs({ other })->first().values.value(QStringLiteral("color")).isNull());

    // Deleting what is already gone is no error.
    EXPECT_TRUE(store->save({ {}, {}, { color } }, &result, &error));
    EXPECT_TRUE(result.deletedObjectIDs.isEmpty());
}

// A deletion of more rows than go into one statement: the cascades, the deny rule and the
// references are followed for every row, also across the statements.
TEST_F(SQLiteStoreTest, ALargeDeletionFollowsEveryRowsRules)
{
    constexpr int Documents = 1234; // more than two statements take
    auto store = openStore();
    StoreChangeSet changes;
    const ObjectID color = insert(*store, changes, QStringLiteral("Color"), {});
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    // Keys reserved a kind at a time (each reservation is a durable commit).
    const auto keys = [&](const char *entity) {
        return store->allocateObjectIDs(QString::fromLatin1(entity), Documents);
    };
    const QList<ObjectID> documents = keys("Document"), layers = keys("Layer"),
                          quotations = keys("Quotation"), links = keys("CodeLink");
    for (int i = 0; i < Documents; ++i) {
        changes.insertedRows += {
            StoreRow { documents[i], { { QStringLiteral("color"), id(color) } } },
            StoreRow { layers[i], { { QStringLiteral("document"), id(documents[i]) } } },
            StoreRow { quotations[i], { { QStringLiteral("layer"), id(layers[i]) } } },
            StoreRow { links[i],
                       { { QStringLiteral("quotation"), id(quotations[i]) },
                         { QStringLiteral("code"), id(code) } } },
        };
    }
    const ObjectID kept = insert(*store, changes, QStringLiteral("Document"), {});
    const ObjectID list
        = insert(*store, changes, QStringLiteral("List"),
                 { { QStringLiteral("documents"), ids(documents + QList { kept }) } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    // The code denies its deletion while any of its links stays.
    QList<ObjectID> allButOne = documents.mid(1);
    std::reverse(allButOne.begin(), allButOne.end());
    EXPECT_FALSE(store->save({ {}, {}, allButOne + QList { code } }, nullptr, &error));
    EXPECT_EQ(error.code(), ValidationRelationshipDeniedDeleteError);
    EXPECT_EQ(count(*store, QStringLiteral("Document")), Documents + 1) << "nothing deleted";
    EXPECT_EQ(count(*store, QStringLiteral("Link")), Documents);

    // Every document (in no order) with the code and the colour: everything they own goes, the
    // list keeps the one document left.
    QList<ObjectID> all = documents;
    std::reverse(all.begin(), all.begin() + Documents / 2);
    StoreSaveResult result;
    ASSERT_TRUE(store->save({ {}, {}, all + QList { code, color } }, &result, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(result.deletedObjectIDs.size(), 4 * Documents + 2);
    QList<ObjectID> expected = documents + layers + quotations + links + QList { code, color };
    EXPECT_EQ(QSet<ObjectID>(result.deletedObjectIDs.cbegin(), result.deletedObjectIDs.cend()),
              QSet<ObjectID>(expected.cbegin(), expected.cend()));
    for (const char *entity : { "Layer", "Quotation", "Link", "Code", "Color" })
        EXPECT_EQ(count(*store, QString::fromLatin1(entity)), 0) << entity;
    EXPECT_EQ(count(*store, QStringLiteral("Document")), 1);
    EXPECT_EQ(*store->relationshipTargets(list, QStringLiteral("documents")),
              QList<ObjectID> { kept });
}

namespace {

// Shelves own boxes; a box owns its items and its lid (and the lid its box), shares cascading
// pals with other boxes, and its keeper refuses to go while any of its boxes stays.
ObjectModel modelOfShelves()
{
    return ObjectModelBuilder(QStringLiteral("Shelves"))
        .entity(QStringLiteral("Shelf"))
        .toMany(QStringLiteral("boxes"), QStringLiteral("Box"), QStringLiteral("shelf"))
        .deleteRule(DeleteRule::Cascade)
        .entity(QStringLiteral("Keeper"))
        .toMany(QStringLiteral("boxes"), QStringLiteral("Box"), QStringLiteral("keeper"))
        .deleteRule(DeleteRule::Deny)
        .entity(QStringLiteral("Box"))
        .toOne(QStringLiteral("shelf"), QStringLiteral("Shelf"), QStringLiteral("boxes"))
        .toOne(QStringLiteral("keeper"), QStringLiteral("Keeper"), QStringLiteral("boxes"))
        .toOne(QStringLiteral("lid"), QStringLiteral("Lid"), QStringLiteral("box"))
        .deleteRule(DeleteRule::Cascade)
        .toMany(QStringLiteral("items"), QStringLiteral("Item"), QStringLiteral("box"))
        .deleteRule(DeleteRule::Cascade)
        .toMany(QStringLiteral("pals"), QStringLiteral("Pal"), QStringLiteral("boxes"))
        .deleteRule(DeleteRule::Cascade)
        .entity(QStringLiteral("Lid"))
        .toOne(QStringLiteral("box"), QStringLiteral("Box"), QStringLiteral("lid"))
        .deleteRule(DeleteRule::Cascade)
        .entity(QStringLiteral("Item"))
        .toOne(QStringLiteral("box"), QStringLiteral("Box"), QStringLiteral("items"))
        .entity(QStringLiteral("Pal"))
        .toMany(QStringLiteral("boxes"), QStringLiteral("Box"), QStringLiteral("pals"))
        .build();
}

} // namespace

// Deletions spanning several statements' worth of keys: a deny rule judged against rows that
// only a later round of cascades reaches, in another statement's keys; cascades through to-one,
// to-many, both-ways and many-to-many relationships; the join rows of what stays.
TEST_F(SQLiteStoreTest, ALargeDeletionJudgesDenyRulesAgainstEveryCascade)
{
    constexpr int Boxes = 1234;
    Error error;
    auto store = SQLiteStore::open(storePath(), modelOfShelves(), {}, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    const auto keys = [&](const char *entity, int n) {
        return store->allocateObjectIDs(QString::fromLatin1(entity), n);
    };
    const ObjectID shelf = keys("Shelf", 1).first(), spare = keys("Shelf", 1).first();
    const QList<ObjectID> keepers = keys("Keeper", Boxes), boxes = keys("Box", Boxes),
                          lids = keys("Lid", Boxes), items = keys("Item", Boxes),
                          pals = keys("Pal", Boxes);
    const ObjectID kept = keys("Box", 1).first();
    StoreChangeSet changes;
    changes.insertedRows += { StoreRow { shelf, {} }, StoreRow { spare, {} } };
    for (int i = 0; i < Boxes; ++i) {
        // Each pal is shared with the next box; the last one with the box that stays.
        const ObjectID other = i + 1 < Boxes ? boxes[i + 1] : kept;
        changes.insertedRows += {
            StoreRow { keepers[i], {} },
            StoreRow { boxes[i],
                       { { QStringLiteral("shelf"), id(shelf) },
                         { QStringLiteral("keeper"), id(keepers[i]) },
                         { QStringLiteral("lid"), id(lids[i]) } } },
            StoreRow { lids[i], { { QStringLiteral("box"), id(boxes[i]) } } },
            StoreRow { items[i], { { QStringLiteral("box"), id(boxes[i]) } } },
            StoreRow { pals[i], { { QStringLiteral("boxes"), ids({ boxes[i], other }) } } },
        };
    }
    changes.insertedRows += StoreRow { kept, { { QStringLiteral("shelf"), id(spare) } } };
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    const auto counts = [&] {
        QList<qint64> n;
        for (const char *entity : { "Shelf", "Keeper", "Box", "Lid", "Item", "Pal" })
            n += count(*store, QString::fromLatin1(entity));
        return n;
    };
    const QList<qint64> before = counts();

    // A keeper whose box is kept only because a late one is missing from what the cascades
    // reach: the deny rule names that keeper, and nothing goes.
    struct Refused
    {
        const char *name;
        int keeper;
    };
    for (const Refused &refused :
         { Refused { "FirstKeeper", 0 }, Refused { "LastKeeper", Boxes - 1 },
           Refused { "ThirdStatement", 1100 } }) {
        SCOPED_TRACE(refused.name);
        QList<ObjectID> requested = keepers;
        std::reverse(requested.begin(), requested.end());
        // The boxes asked for one by one, all but the keeper's.
        for (int i = 0; i < Boxes; ++i)
            if (i != refused.keeper)
                requested += boxes[i];
        EXPECT_FALSE(store->save({ {}, {}, requested }, nullptr, &error));
        EXPECT_EQ(error.code(), ValidationRelationshipDeniedDeleteError);
        EXPECT_EQ(error.userInfoValue(ValidationObjectErrorKey).value<ObjectID>(),
                  keepers[refused.keeper]);
        EXPECT_EQ(error.userInfoValue(ValidationKeyErrorKey), QStringLiteral("boxes"));
        EXPECT_EQ(counts(), before);
    }

    // The keepers with the shelf: the shelf's cascade brings every box (in the next round and
    // statements), and so the keepers may go; boxes take their lids, items and pals, the lids
    // point back at their boxes, and the box that stays loses only its pal.
    StoreSaveResult result;
    ASSERT_TRUE(store->save({ {}, {}, keepers + QList { shelf } }, &result, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(result.deletedObjectIDs.size(), 5 * Boxes + 1);
    EXPECT_EQ(result.deletedObjectIDs.first(), keepers.first());
    EXPECT_EQ(counts(), (QList<qint64> { 1, 0, 1, 0, 0, 0 }));
    EXPECT_TRUE(store->relationshipTargets(kept, QStringLiteral("pals"))->isEmpty());
    EXPECT_EQ(*store->relationshipTargets(spare, QStringLiteral("boxes")),
              QList<ObjectID> { kept });
}

TEST_F(SQLiteStoreTest, OrderedRelationshipsKeepTheirOrder)
{
    auto store = openStore();
    StoreChangeSet changes;
    const ObjectID root = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID a = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID b = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID c = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID d1 = insert(*store, changes, QStringLiteral("Document"), {});
    const ObjectID d2 = insert(*store, changes, QStringLiteral("Document"), {});
    const ObjectID list = insert(*store, changes, QStringLiteral("List"),
                                 { { QStringLiteral("documents"), ids({ d2, d1 }) } });
    changes.insertedRows[0].values.insert(QStringLiteral("subTerms"), ids({ c, a, b }));
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    EXPECT_EQ(*store->relationshipTargets(root, QStringLiteral("subTerms")),
              (QList<ObjectID> { c, a, b }));
    EXPECT_EQ(*store->relationshipTargets(a, QStringLiteral("superTerm")),
              QList<ObjectID> { root });
    EXPECT_EQ(*store->relationshipTargets(list, QStringLiteral("documents")),
              (QList<ObjectID> { d2, d1 }));

    // Reorder and drop a member: the dropped one loses its super-term.
    ASSERT_TRUE(
        store->save({ {},
                      { StoreRow { root, { { QStringLiteral("subTerms"), ids({ b, c }) } } },
                        StoreRow { list, { { QStringLiteral("documents"), ids({ d1, d2 }) } } } },
                      {} },
                    nullptr, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(*store->relationshipTargets(root, QStringLiteral("subTerms")),
              (QList<ObjectID> { b, c }));
    EXPECT_TRUE(store->relationshipTargets(a, QStringLiteral("superTerm"))->isEmpty());
    EXPECT_EQ(*store->relationshipTargets(list, QStringLiteral("documents")),
              (QList<ObjectID> { d1, d2 }));
    EXPECT_EQ(*store->relationshipTargets(d1, QStringLiteral("lists")), QList<ObjectID> { list });
}

// Rows asked for by ID, more than one statement reads at once and of two tables: each comes back
// once per asking, in the order asked, a row that is gone left out.
TEST_F(SQLiteStoreTest, RowsOfManyObjectsComeBackInTheOrderAsked)
{
    auto store = openStore();
    StoreChangeSet changes;
    QList<ObjectID> documents, quotations;
    for (int i = 0; i < 450; ++i)
        documents += insert(*store, changes, QStringLiteral("Document"),
                            { { QStringLiteral("name"), QStringLiteral("D%1").arg(i) } });
    for (int i = 0; i < 30; ++i)
        quotations += insert(*store, changes, QStringLiteral("Quotation"),
                             { { QStringLiteral("number"), i } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    const ObjectID gone = documents[7];
    ASSERT_TRUE(store->save({ {}, {}, { gone } }, nullptr, &error));

    QList<ObjectID> asked;
    QList<ObjectID> expected;
    for (qsizetype i = documents.size() - 1; i >= 0; --i) {
        asked += documents[i];
        if (documents[i] != gone)
            expected += documents[i];
        if (i % 15 == 0) {
            asked += quotations[i / 15];
            expected += quotations[i / 15];
        }
    }
    asked += documents[3];
    expected += documents[3];
    const auto rows = store->rowsForObjectIDs(asked, {}, &error);
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    QList<ObjectID> found;
    for (const StoreRow &row : *rows)
        found += row.objectID;
    EXPECT_EQ(found, expected);
    for (const StoreRow &row : *rows) {
        const qsizetype document = documents.indexOf(row.objectID);
        if (document >= 0)
            EXPECT_EQ(row.values.value(QStringLiteral("name")),
                      QVariant(QStringLiteral("D%1").arg(document)));
        else
            EXPECT_EQ(row.values.value(QStringLiteral("number")).toLongLong(),
                      quotations.indexOf(row.objectID));
    }
    const auto names = store->rowsForObjectIDs(asked, { QStringLiteral("name") }, &error);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), expected.size());
    for (const StoreRow &row : *names) {
        if (documents.contains(row.objectID))
            EXPECT_EQ(row.values.keys(), QStringList { QStringLiteral("name") });
        else
            EXPECT_TRUE(row.values.isEmpty()) << "a quotation has no name";
    }
}

TEST_F(SQLiteStoreTest, ValuesComeBackAsStored)
{
    auto store = openStore();
    StoreChangeSet changes;
    const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QByteArray bytes("\x00\xff\x10", 3);
    const ObjectID document
        = insert(*store, changes, QStringLiteral("Document"),
                 { { QStringLiteral("name"), QString() },
                   { QStringLiteral("size"), std::numeric_limits<qint64>::min() },
                   { QStringLiteral("created"), distantPast },
                   { QStringLiteral("hash"), bytes },
                   { QStringLiteral("latitude"), -0.125 },
                   { QStringLiteral("scratch"), QStringLiteral("transient") } });
    const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                  { { QStringLiteral("document"), id(document) } });
    const ObjectID quotation = insert(*store, changes, QStringLiteral("Quotation"),
                                      { { QStringLiteral("layer"), id(layer) },
                                        { QStringLiteral("locator"), bytes },
                                        { QStringLiteral("number"), 4294967295u } });
    const ObjectID loose = insert(*store, changes, QStringLiteral("Quotation"), {});
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    const auto rows = store->rowsForObjectIDs({ quotation, ObjectID(), document, loose });
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3);
    const StoreRow &q = rows->at(0), &doc = rows->at(1), &l = rows->at(2);
    EXPECT_EQ(q.values.value(QStringLiteral("locator")), QVariant(bytes));
    EXPECT_EQ(q.values.value(QStringLiteral("number")).toLongLong(), 4294967295LL);
    EXPECT_EQ(q.values.value(QStringLiteral("layer")).value<ObjectID>(), layer);
    EXPECT_EQ(doc.values.value(QStringLiteral("name")), QVariant(QString()))
        << "empty string is not nil";
    EXPECT_EQ(doc.values.value(QStringLiteral("size")).toLongLong(),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(doc.values.value(QStringLiteral("created")).toDateTime(), distantPast);
    EXPECT_EQ(doc.values.value(QStringLiteral("latitude")).toDouble(), -0.125);
    EXPECT_EQ(doc.values.value(QStringLiteral("flag")), QVariant(false)) << "default";
    EXPECT_EQ(doc.values.value(QStringLiteral("number")).toLongLong(), 0) << "default";
    EXPECT_FALSE(doc.values.contains(QStringLiteral("scratch"))) << "transient";
    EXPECT_FALSE(l.values.contains(QStringLiteral("layer"))) << "nil to-one is absent";

    FetchRequest request(QStringLiteral("Quotation"), {},
                         { SortDescriptor(QStringLiteral("number")) });
    request.propertiesToFetch
        = { QStringLiteral("locator"), QStringLiteral("layer.document"), QStringLiteral("layer") };
    const auto projected = store->fetchRows(request, &error);
    ASSERT_TRUE(projected) << error.debugDescription().toStdString();
    ASSERT_EQ(projected->size(), 2);
    EXPECT_TRUE(projected->at(0).values.isEmpty()) << "the loose quotation has none of them";
    EXPECT_EQ(projected->at(1).values.value(QStringLiteral("layer.document")).value<ObjectID>(),
              document);
    EXPECT_EQ(projected->at(1).values.value(QStringLiteral("locator")), QVariant(bytes));
    EXPECT_EQ(projected->at(1).values.size(), 3);

    // Plain properties are all SQL reads: only their columns, with the condition and the order
    // on a column not among them.
    FetchRequest plain(QStringLiteral("Quotation"),
                       Predicate::comparison(Expression::keyPath(QStringLiteral("number")),
                                             Predicate::Operator::Greater, Expression::constant(0)),
                       { SortDescriptor(QStringLiteral("number"), false) });
    plain.propertiesToFetch = { QStringLiteral("layer"), QStringLiteral("locator") };
    const auto narrow = store->fetchRows(plain, &error);
    ASSERT_TRUE(narrow) << error.debugDescription().toStdString();
    ASSERT_EQ(narrow->size(), 1);
    EXPECT_EQ(narrow->at(0).objectID, quotation);
    EXPECT_EQ(narrow->at(0).values.size(), 2);
    EXPECT_EQ(narrow->at(0).values.value(QStringLiteral("locator")), QVariant(bytes));
    EXPECT_EQ(narrow->at(0).values.value(QStringLiteral("layer")).value<ObjectID>(), layer);
}

// A fetch of some plain properties answers, row by row, what the whole rows of the same fetch
// hold under those keys: for conditions, orders and limits on columns left unread, nil values,
// to-ones, a table of several entities (the root's columns and a sub-entity's own) and a column
// that an ordered to-many keeps beside a to-one of the same name.
TEST_F(SQLiteStoreTest, RowsOfSomePropertiesHoldWhatWholeRowsHoldUnderThem)
{
    auto store = openStore();
    StoreChangeSet changes;
    const QByteArray bytes("\x00\xff\x10", 3);
    const ObjectID document = insert(*store, changes, QStringLiteral("Document"),
                                     { { QStringLiteral("name"), QStringLiteral("d1") },
                                       { QStringLiteral("number"), 7 },
                                       { QStringLiteral("hash"), bytes } });
    insert(*store, changes, QStringLiteral("Document"), { { QStringLiteral("number"), 3 } });
    insert(*store, changes, QStringLiteral("Document"),
           { { QStringLiteral("name"), QStringLiteral("d3") }, { QStringLiteral("flag"), true } });
    const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                  { { QStringLiteral("document"), id(document) } });
    const ObjectID bare = insert(*store, changes, QStringLiteral("Layer"), {});
    const ObjectID q1 = insert(*store, changes, QStringLiteral("Quotation"),
                               { { QStringLiteral("layer"), id(layer) },
                                 { QStringLiteral("locator"), bytes },
                                 { QStringLiteral("number"), 1 },
                                 { QStringLiteral("rating"), 0.5 } });
    const ObjectID q2 = insert(
        *store, changes, QStringLiteral("Quotation"),
        { { QStringLiteral("number"), 2 }, { QStringLiteral("name"), QStringLiteral("q2") } });
    insert(*store, changes, QStringLiteral("Quotation"),
           { { QStringLiteral("layer"), id(bare) }, { QStringLiteral("number"), 3 } });
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    insert(*store, changes, QStringLiteral("CodeLink"),
           { { QStringLiteral("quotation"), id(q1) },
             { QStringLiteral("code"), id(code) },
             { QStringLiteral("name"), QStringLiteral("k") },
             { QStringLiteral("weight"), 3 } });
    insert(*store, changes, QStringLiteral("RelationLink"),
           { { QStringLiteral("quotation"), id(q2) }, { QStringLiteral("relationType"), 7 } });
    const ObjectID top
        = insert(*store, changes, QStringLiteral("Term"), { { QStringLiteral("name"), u"t"_s } });
    insert(*store, changes, QStringLiteral("Term"),
           { { QStringLiteral("name"), u"s"_s }, { QStringLiteral("superTerm"), id(top) } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    struct Case
    {
        const char *entity;
        const char *predicate; // none when empty
        const char *sortKey; // none when empty
        QStringList properties;
        qint64 limit = 0;
        qint64 offset = 0;
        bool includesSubentities = true;
    };
    const QList<Case> cases = {
        { "Quotation", "number > 1", "number", { u"layer"_s, u"locator"_s } },
        { "Quotation", "", "name", { u"name"_s, u"rating"_s } },
        { "Quotation", "layer.document != nil", "", { u"locator"_s } },
        { "Link", "", "name", { u"quotation"_s, u"name"_s } },
        { "CodeLink", "", "", { u"weight"_s, u"name"_s, u"code"_s } },
        { "RelationLink", "relationType == 7", "", { u"relationType"_s, u"name"_s } },
        { "Document", "", "number", { u"hash"_s, u"flag"_s, u"name"_s }, 1, 1 },
        { "Document", "name != nil", "number", { u"number"_s }, 0, 1 },
        { "Term", "superTerm != nil", "", { u"superTerm"_s } },
        { "Term", "", "name", { u"name"_s } },
        { "Document", "", "", { u"color"_s } },
    };
    // A row as its ID and its values under \a keys ("key=value", nil values left out).
    const auto text = [](const StoreRow &row, const QStringList &keys) {
        QString line = row.objectID.entityName() + u':' + QString::number(row.objectID.key());
        for (const QString &key : keys) {
            if (!row.values.contains(key))
                continue;
            const QVariant value = row.values.value(key);
            line += u' ' + key + u'='
                + (value.typeId() == qMetaTypeId<ObjectID>()
                       ? QString::number(value.value<ObjectID>().key())
                       : value.typeId() == QMetaType::QByteArray
                       ? QString::fromLatin1(value.toByteArray().toHex())
                       : value.toString());
        }
        return line;
    };
    for (const Case &c : cases) {
        FetchRequest request(QString::fromUtf8(c.entity),
                             *c.predicate ? *Predicate::parse(QString::fromUtf8(c.predicate), {})
                                          : Predicate());
        if (*c.sortKey)
            request.sortDescriptors = { SortDescriptor(QString::fromUtf8(c.sortKey)) };
        request.fetchLimit = c.limit;
        request.fetchOffset = c.offset;
        request.includesSubentities = c.includesSubentities;
        const auto whole = store->fetchRows(request, &error);
        ASSERT_TRUE(whole) << c.entity << " " << error.debugDescription().toStdString();
        request.propertiesToFetch = c.properties;
        const auto some = store->fetchRows(request, &error);
        ASSERT_TRUE(some) << c.entity << " " << error.debugDescription().toStdString();
        QStringList expected, got;
        for (const StoreRow &row : *whole)
            expected += text(row, c.properties);
        for (const StoreRow &row : *some) {
            got += text(row, c.properties);
            for (auto value = row.values.cbegin(); value != row.values.cend(); ++value)
                EXPECT_TRUE(c.properties.contains(value.key()))
                    << c.entity << ": " << value.key().toStdString() << " was not asked for";
        }
        EXPECT_EQ(got, expected) << c.entity << " " << c.predicate;
        EXPECT_FALSE(expected.isEmpty()) << c.entity << " " << c.predicate;
    }
}

// The ID rows of an entity name each row's own entity and its to-ones' stored destinations,
// for a tree of one entity, a root with sub-entities and a leaf among them; a row whose entity
// the table cannot hold fails the read as it fails a fetch of the rows.
TEST_F(SQLiteStoreTest, IDRowsNameEachRowsEntityAndRefuseRowsOfEntitiesTheTableCannotHold)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    const auto named = [&](const char *entity, StoreValues values) {
        values.insert(QStringLiteral("name"), QString::fromUtf8(entity));
        return insert(*store, changes, QString::fromUtf8(entity), values);
    };
    const ObjectID document = named("Document", {});
    const ObjectID layer = named("Layer", { { QStringLiteral("document"), id(document) } });
    const ObjectID alone = named("Layer", {});
    const ObjectID quotation = named("Quotation", { { QStringLiteral("layer"), id(layer) } });
    const ObjectID code = named("Code", {});
    const ObjectID coded = named(
        "CodeLink",
        { { QStringLiteral("quotation"), id(quotation) }, { QStringLiteral("code"), id(code) } });
    const ObjectID related
        = named("RelationLink", { { QStringLiteral("quotation"), id(quotation) } });
    const ObjectID uncoded = named("CodeLink", { { QStringLiteral("code"), id(code) } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    // "Entity:key" for an ID ("-" for none), a row as its ID and then its destinations.
    const auto text = [](const ObjectID &id) {
        return id.isNull() ? QStringLiteral("-")
                           : id.entityName() + u':' + QString::number(id.key());
    };
    const auto rowsOf = [&](const QString &entity, const QStringList &toOnes) {
        QStringList got;
        Error failure;
        const std::optional<StoreIDRows> rows = store->fetchToOneIDRows(entity, toOnes, &failure);
        if (!rows)
            return QStringList { failure.debugDescription() };
        for (qsizetype row = 0; row < rows->size(); ++row) {
            QString line = text(rows->objectIDs[std::size_t(row)]);
            for (qsizetype column = 0; column < rows->width; ++column)
                line += u' ' + text(rows->toOne(row, column));
            got += line;
        }
        return got;
    };
    const auto row = [&](const ObjectID &id, const QList<ObjectID> &destinations) {
        QString line = text(id);
        for (const ObjectID &destination : destinations)
            line += u' ' + text(destination);
        return line;
    };
    const struct
    {
        const char *entity;
        QStringList toOnes;
        QStringList expected; // in key order, as the keys were allocated
    } cases[] = {
        { "Layer",
          { QStringLiteral("document") },
          { row(layer, { document }), row(alone, { ObjectID() }) } },
        { "Quotation",
          { QStringLiteral("layer"), QStringLiteral("color") },
          { row(quotation, { layer, ObjectID() }) } },
        { "Link",
          { QStringLiteral("code"), QStringLiteral("quotation") },
          { row(coded, { code, quotation }), row(related, { ObjectID(), quotation }),
            row(uncoded, { code, ObjectID() }) } },
        { "CodeLink",
          { QStringLiteral("quotation") },
          { row(coded, { quotation }), row(uncoded, { ObjectID() }) } },
        { "RelationLink", {}, { row(related, {}) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entity);
        const QStringList got = rowsOf(QString::fromUtf8(c.entity), c.toOnes);
        EXPECT_EQ(got, c.expected);
        // The same IDs, of the same entities, as a fetch of the rows.
        const auto fetched = store->fetchObjectIDs(FetchRequest(QString::fromUtf8(c.entity)));
        ASSERT_TRUE(fetched);
        QStringList ids;
        for (const ObjectID &id : *fetched)
            ids += text(id);
        std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
            return a.section(u':', 1).toLongLong() < b.section(u':', 1).toLongLong();
        });
        QStringList firsts;
        for (const QString &line : got)
            firsts += line.section(u' ', 0, 0);
        EXPECT_EQ(firsts, ids);
    }
    store.reset();

    // A row of the one-entity tree of layers that names another entity: unknown, or of another
    // tree. Neither read takes it for a layer.
    for (const char *foreign : { "Nothing", "Document" }) {
        SCOPED_TRACE(foreign);
        const QByteArray sql = "UPDATE \"T_Layer\" SET \"ent\" = '" + QByteArray(foreign)
            + "' WHERE \"pk\" = " + QByteArray::number(alone.key());
        rawExec(storePath(), sql.constData());
        store = openStore();
        ASSERT_TRUE(store);
        Error fetchError;
        EXPECT_FALSE(store->fetchRows(FetchRequest(QStringLiteral("Layer")), &fetchError));
        EXPECT_EQ(fetchError.code(), FileReadCorruptFileError);
        Error idsError;
        EXPECT_FALSE(store->fetchObjectIDs(FetchRequest(QStringLiteral("Layer")), &idsError));
        EXPECT_EQ(idsError.code(), FileReadCorruptFileError);
        Error rowsError;
        const auto rows = store->fetchToOneIDRows(QStringLiteral("Layer"),
                                                  { QStringLiteral("document") }, &rowsError);
        EXPECT_FALSE(rows) << (rows
                                   ? rowsOf(QStringLiteral("Layer"), { QStringLiteral("document") })
                                         .join(u", ")
                                         .toStdString()
                                   : std::string());
        EXPECT_EQ(rowsError.code(), FileReadCorruptFileError);
        store.reset();
    }
}

// The IDs of a fetch, read from the key and name columns alone where SQL answers the whole
// fetch, are those of a fetch of the rows, in the same order: of each row's own entity across a
// tree, narrowed, sorted and cut as asked, and where the condition is judged in memory.
TEST_F(SQLiteStoreTest, ObjectIDsAreThoseOfTheFetchedRows)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    const QString names[] = { QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c"),
                              QStringLiteral("b"), QStringLiteral("e") };
    for (int n = 0; n < 5; ++n) {
        insert(*store, changes, QStringLiteral("CodeLink"),
               { { QStringLiteral("name"), names[n] } });
        insert(*store, changes, QStringLiteral("RelationLink"),
               { { QStringLiteral("name"), names[4 - n] } });
        insert(*store, changes, QStringLiteral("Code"), { { QStringLiteral("name"), names[n] } });
    }
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    const auto request = [](const char *entity, const char *format = "TRUEPREDICATE") {
        return FetchRequest(QString::fromUtf8(entity),
                            *Predicate::parse(QString::fromUtf8(format), {}));
    };
    struct Case
    {
        const char *name;
        FetchRequest request;
        qsizetype expected;
    };
    std::vector<Case> cases;
    cases.push_back({ "a whole tree", request("Link"), 10 });
    cases.push_back({ "a sub-entity", request("CodeLink"), 5 });
    cases.push_back({ "a root without its sub-entities", request("Link"), 0 });
    cases.back().request.includesSubentities = false;
    cases.push_back({ "a condition", request("Link", "name < 'c'"), 4 });
    cases.push_back({ "sorted by name, descending", request("Link"), 10 });
    cases.back().request.sortDescriptors = { SortDescriptor(QStringLiteral("name"), false) };
    cases.push_back({ "sorted, a page of it", request("Code"), 2 });
    cases.back().request.sortDescriptors = { SortDescriptor(QStringLiteral("name")) };
    cases.back().request.fetchLimit = 2;
    cases.back().request.fetchOffset = 1;
    cases.push_back({ "an offset alone", request("CodeLink"), 2 });
    cases.back().request.fetchOffset = 3;
    cases.push_back({ "judged in memory", request("Link", "name >= 'b'"), 8 });
    cases.back().request.evaluation = FetchRequest::Evaluation::InMemory;
    cases.push_back({ "judged in memory, a page of it", request("Link", "name >= 'b'"), 3 });
    cases.back().request.evaluation = FetchRequest::Evaluation::InMemory;
    cases.back().request.sortDescriptors = { SortDescriptor(QStringLiteral("name")) };
    cases.back().request.fetchLimit = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Error idsError;
        const auto ids = store->fetchObjectIDs(c.request, &idsError);
        ASSERT_TRUE(ids) << idsError.debugDescription().toStdString();
        const auto rows = store->fetchRows(c.request);
        ASSERT_TRUE(rows);
        QList<ObjectID> expected;
        QStringList entities, rowEntities;
        for (const StoreRow &row : *rows) {
            expected.append(row.objectID);
            rowEntities.append(row.objectID.entityName());
        }
        for (const ObjectID &id : *ids)
            entities.append(id.entityName());
        EXPECT_EQ(*ids, expected);
        EXPECT_EQ(entities, rowEntities);
        EXPECT_EQ(ids->size(), c.expected);
    }

    // A request the store cannot answer fails the same way as a fetch of its rows.
    Error unknown;
    EXPECT_FALSE(store->fetchObjectIDs(request("Nothing"), &unknown));
    EXPECT_EQ(unknown.code(), PredicateInvalidError);
}

// The ID rows of an entity whose table holds far more rows of another entity, and of one with
// no rows yet: each read gives its own entity's rows, with their destinations, and nothing else.
TEST_F(SQLiteStoreTest, IDRowsOfAFewRowsAmongManyOfAnotherEntity)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    {
        Error error;
        const auto none = store->fetchToOneIDRows(QStringLiteral("CodeLink"),
                                                  { QStringLiteral("code") }, &error);
        ASSERT_TRUE(none) << error.debugDescription().toStdString();
        EXPECT_EQ(none->size(), 0);
    }
    StoreChangeSet changes;
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    const ObjectID quotation = insert(*store, changes, QStringLiteral("Quotation"), {});
    QList<ObjectID> codeLinks;
    for (int n = 0; n < 3000; ++n)
        codeLinks += insert(*store, changes, QStringLiteral("CodeLink"),
                            { { QStringLiteral("code"), id(code) } });
    const ObjectID related = insert(*store, changes, QStringLiteral("RelationLink"),
                                    { { QStringLiteral("quotation"), id(quotation) } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    const auto few = store->fetchToOneIDRows(QStringLiteral("RelationLink"),
                                             { QStringLiteral("quotation") }, &error);
    ASSERT_TRUE(few) << error.debugDescription().toStdString();
    ASSERT_EQ(few->size(), 1);
    EXPECT_EQ(few->objectIDs.front(), related);
    EXPECT_EQ(few->toOnes, std::vector<ObjectID> { quotation });

    const auto many
        = store->fetchToOneIDRows(QStringLiteral("CodeLink"),
                                  { QStringLiteral("code"), QStringLiteral("quotation") }, &error);
    ASSERT_TRUE(many) << error.debugDescription().toStdString();
    ASSERT_EQ(many->size(), codeLinks.size());
    ASSERT_EQ(many->toOnes.size(), std::size_t(2 * codeLinks.size()));
    for (qsizetype row = 0; row < many->size(); ++row) {
        EXPECT_EQ(many->objectIDs[std::size_t(row)], codeLinks.at(row)) << "row " << row;
        EXPECT_EQ(many->toOne(row, 0), code) << "row " << row;
        EXPECT_TRUE(many->toOne(row, 1).isNull()) << "row " << row;
    }
}

// The ID rows of a table large enough that its rows' memory is made ready beside the read (some
// megabytes): every row comes with its own destinations, in key order.
TEST_F(SQLiteStoreTest, IDRowsOfALargeTable)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    const ObjectID quotation = insert(*store, changes, QStringLiteral("Quotation"), {});
    constexpr int count = 100000;
    Error error;
    const QList<ObjectID> links
        = store->allocateObjectIDs(QStringLiteral("CodeLink"), count, &error);
    ASSERT_EQ(links.size(), count) << error.debugDescription().toStdString();
    for (int n = 0; n < count; ++n) {
        StoreValues values { { QStringLiteral("code"), id(code) } };
        if (n % 3 == 0)
            values.insert(QStringLiteral("quotation"), id(quotation));
        changes.insertedRows += StoreRow { links.at(n), values };
    }
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    const auto rows
        = store->fetchToOneIDRows(QStringLiteral("CodeLink"),
                                  { QStringLiteral("code"), QStringLiteral("quotation") }, &error);
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    ASSERT_EQ(rows->size(), count);
    ASSERT_EQ(rows->toOnes.size(), std::size_t(2 * count));
    int wrong = 0;
    for (qsizetype row = 0; row < rows->size(); ++row) {
        const bool expected = rows->objectIDs[std::size_t(row)] == links.at(row)
            && rows->toOne(row, 0) == code
            && (row % 3 == 0 ? rows->toOne(row, 1) == quotation : rows->toOne(row, 1).isNull());
        if (!expected && ++wrong <= 5)
            ADD_FAILURE() << "row " << row;
    }
    EXPECT_EQ(wrong, 0);
}

// Puts the reading of ID rows in ranges back to its default when a test that set it ends.
struct IDRowRangesRestored
{
    ~IDRowRangesRestored() { setIDRowRanges(-1, 65536); }
};

// A large table's ID rows are read in ranges of keys side by side, on connections of their own
// to the store file: the rows are those of one read on the store's own connection, in the same
// order, for a tree's root and leaves sharing one table with gaps in its keys, a leaf among
// them, a tree of one entity, and ranges that hold no row of the entity at all.
TEST_F(SQLiteStoreTest, IDRowsReadInRangesAreThoseOfOneRead)
{
    const IDRowRangesRestored restore;
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    const ObjectID quotation = insert(*store, changes, QStringLiteral("Quotation"), {});
    const ObjectID document = insert(*store, changes, QStringLiteral("Document"), {});
    QList<ObjectID> gone;
    for (int n = 0; n < 3000; ++n) {
        // Code links and relation links in turn, some without one end or the other; the relation
        // links only in the first and the last tenth of the keys.
        const bool relation = (n < 300 || n >= 2700) && n % 2 == 1;
        StoreValues values;
        if (n % 5 != 0)
            values.insert(QStringLiteral("quotation"), id(quotation));
        if (!relation && n % 7 != 0)
            values.insert(QStringLiteral("code"), id(code));
        const ObjectID link = insert(
            *store, changes, relation ? QStringLiteral("RelationLink") : QStringLiteral("CodeLink"),
            values);
        if (n % 11 == 0 || (n > 1000 && n < 1400))
            gone += link;
        if (n % 3 == 0)
            insert(*store, changes, QStringLiteral("Layer"),
                   n % 2 ? StoreValues {}
                         : StoreValues { { QStringLiteral("document"), id(document) } });
    }
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    StoreChangeSet deletions;
    deletions.deletedObjectIDs = gone;
    ASSERT_TRUE(store->save(deletions, nullptr, &error)) << error.debugDescription().toStdString();

    const struct
    {
        const char *entity;
        QStringList toOnes;
    } cases[] = {
        { "Link", { QStringLiteral("code"), QStringLiteral("quotation") } },
        { "CodeLink", { QStringLiteral("quotation") } },
        { "RelationLink", { QStringLiteral("quotation") } },
        { "Layer", { QStringLiteral("document") } },
        { "Layer", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entity);
        setIDRowRanges(1, 1);
        const auto whole = store->fetchToOneIDRows(QString::fromUtf8(c.entity), c.toOnes, &error);
        ASSERT_TRUE(whole) << error.debugDescription().toStdString();
        ASSERT_GT(whole->size(), 0);
        for (const int ranges : { 2, 3, 7, 64 }) {
            SCOPED_TRACE(ranges);
            setIDRowRanges(ranges, 1);
            const qint64 before = idRowReadsInRanges();
            const auto ranged
                = store->fetchToOneIDRows(QString::fromUtf8(c.entity), c.toOnes, &error);
            ASSERT_TRUE(ranged) << error.debugDescription().toStdString();
            EXPECT_EQ(idRowReadsInRanges(), before + 1) << "read in ranges";
            EXPECT_EQ(ranged->width, whole->width);
            EXPECT_EQ(ranged->objectIDs, whole->objectIDs);
            EXPECT_EQ(ranged->toOnes, whole->toOnes);
            QSet<QString> entities;
            for (const ObjectID &each : ranged->objectIDs)
                entities.insert(each.entityName());
            EXPECT_EQ(entities.contains(QStringLiteral("RelationLink")),
                      qstrcmp(c.entity, "CodeLink") != 0 && qstrcmp(c.entity, "Layer") != 0);
        }
    }
}

// A read in ranges reads the file the store has open, as one read does, and fails as one read
// fails: where another file has been put at the store's path since it was opened, and where a
// row names an entity its table cannot hold.
TEST_F(SQLiteStoreTest, IDRowsReadInRangesReadTheOpenFileAndFailAsOneRead)
{
    const IDRowRangesRestored restore;
    const auto addLayers = [this](SQLiteStore &store, int count) {
        StoreChangeSet changes;
        for (int n = 0; n < count; ++n)
            insert(store, changes, QStringLiteral("Layer"), {});
        Error error;
        return store.save(changes, nullptr, &error);
    };
    const QString other = folderPath() + QStringLiteral("/Other.store");
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        ASSERT_TRUE(addLayers(*store, 30));
    }
    ASSERT_TRUE(QFile::copy(storePath(), other));
    auto store = openStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(addLayers(*store, 20));
    // The copy of 30 layers replaces the file at the path; the store still has its own open.
    ASSERT_EQ(
        ::rename(QFile::encodeName(other).constData(), QFile::encodeName(storePath()).constData()),
        0);
    setIDRowRanges(4, 1);
    Error error;
    const qint64 before = idRowReadsInRanges();
    const auto rows = store->fetchToOneIDRows(QStringLiteral("Layer"), {}, &error);
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    EXPECT_EQ(rows->size(), 50);
    EXPECT_EQ(idRowReadsInRanges(), before) << "the other file is not read";
    store.reset();

    // Now the file at the path is the store's own again, with one row that is no layer.
    rawExec(storePath(),
            "UPDATE \"T_Layer\" SET \"ent\" = 'Nothing' WHERE \"pk\" = "
            "(SELECT max(\"pk\") FROM \"T_Layer\")");
    store = openStore();
    ASSERT_TRUE(store);
    Error corrupt;
    EXPECT_FALSE(store->fetchToOneIDRows(QStringLiteral("Layer"), {}, &corrupt));
    EXPECT_EQ(corrupt.code(), FileReadCorruptFileError);
}

// A table of a few rows whose keys lie far apart, the last a quarter of the way to the largest
// key a row can have: the ranges split a span no count of rows could fill, and give the rows of
// one read without room reserved for the span.
TEST_F(SQLiteStoreTest, IDRowsReadInRangesOverAVastSpanOfKeys)
{
    const IDRowRangesRestored restore;
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    const ObjectID first = insert(*store, changes, QStringLiteral("CodeLink"),
                                  { { QStringLiteral("code"), id(code) } });
    std::vector<ObjectID> expected { first };
    for (const qint64 key : { qint64(1) << 40, (qint64(1) << 62) - 1, (qint64(1) << 62) + 3 }) {
        expected.push_back(first.withKey(key));
        changes.insertedRows
            += StoreRow { expected.back(), { { QStringLiteral("code"), id(code) } } };
    }
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    for (const int ranges : { 1, 2, 3, 4 }) {
        SCOPED_TRACE(ranges);
        setIDRowRanges(ranges, 1);
        const qint64 before = idRowReadsInRanges();
        const auto rows = store->fetchToOneIDRows(QStringLiteral("CodeLink"),
                                                  { QStringLiteral("code") }, &error);
        ASSERT_TRUE(rows) << error.debugDescription().toStdString();
        EXPECT_EQ(idRowReadsInRanges(), before + (ranges > 1 ? 1 : 0)) << "read in ranges";
        EXPECT_EQ(rows->objectIDs, expected);
        EXPECT_EQ(rows->toOnes, std::vector<ObjectID>(expected.size(), code));
    }
}

// A read in ranges reads the file the store has open even where another file put at its path
// begins with the same bytes: a copy of the store file with other rows, its first page set back
// to the store's.
TEST_F(SQLiteStoreTest, IDRowsReadInRangesTellACopyWithTheSameHeader)
{
    const IDRowRangesRestored restore;
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    const ObjectID document = insert(*store, changes, QStringLiteral("Document"), {});
    std::vector<ObjectID> layers;
    for (int n = 0; n < 40; ++n)
        layers.push_back(insert(*store, changes, QStringLiteral("Layer"),
                                { { QStringLiteral("document"), id(document) } }));
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    const QString other = folderPath() + QStringLiteral("/Other.store");
    ASSERT_TRUE(QFile::copy(storePath(), other));
    rawExec(other, "UPDATE \"T_Layer\" SET \"r_document\" = NULL");
    const QByteArray header = readAll(storePath()).left(100);
    {
        QFile copy(other);
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        ASSERT_EQ(copy.write(header), 100);
    }
    ASSERT_EQ(readAll(other).left(100), header);
    ASSERT_NE(readAll(other), readAll(storePath()));
    ASSERT_EQ(
        ::rename(QFile::encodeName(other).constData(), QFile::encodeName(storePath()).constData()),
        0);

    setIDRowRanges(4, 1);
    const qint64 before = idRowReadsInRanges();
    const auto rows
        = store->fetchToOneIDRows(QStringLiteral("Layer"), { QStringLiteral("document") }, &error);
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    EXPECT_EQ(rows->objectIDs, layers);
    ASSERT_EQ(rows->toOnes.size(), layers.size());
    EXPECT_EQ(std::count(rows->toOnes.begin(), rows->toOnes.end(), document),
              qsizetype(layers.size()))
        << "layers with the store's document";
    EXPECT_EQ(idRowReadsInRanges(), before) << "the other file is not read";
}

// Reads in ranges while another store of this process saves to the same file on another
// thread: each save deletes the lowest layers and adds as many, and each read gives the layers
// of one state of the file, never some of two.
TEST_F(SQLiteStoreTest, IDRowsReadInRangesReadOneStateBesideSaves)
{
    const IDRowRangesRestored restore;
    constexpr int layerCount = 20000, turnover = 2000, saves = 40;
    auto store = openStore();
    auto writer = openStore();
    ASSERT_TRUE(store && writer);
    std::deque<ObjectID> live;
    const auto addLayers = [&writer, &live](StoreChangeSet &changes, int count) {
        Error error;
        const QList<ObjectID> added
            = writer->allocateObjectIDs(QStringLiteral("Layer"), count, &error);
        for (const ObjectID &layer : added) {
            changes.insertedRows += StoreRow { layer, {} };
            live.push_back(layer);
        }
        return added.size() == count;
    };
    {
        StoreChangeSet changes;
        ASSERT_TRUE(addLayers(changes, layerCount));
        Error error;
        ASSERT_TRUE(writer->save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
    }
    setIDRowRanges(4, 1);
    std::atomic<bool> done { false };
    std::atomic<int> failedSaves { 0 };
    std::thread saving([&] {
        for (int s = 0; s < saves; ++s) {
            StoreChangeSet changes;
            for (int n = 0; n < turnover; ++n) {
                changes.deletedObjectIDs += live.front();
                live.pop_front();
            }
            Error error;
            if (!addLayers(changes, turnover) || !writer->save(changes, nullptr, &error))
                ++failedSaves;
            // The reads get their turn between saves.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done = true;
    });
    const qint64 before = idRowReadsInRanges();
    int reads = 0, mixed = 0;
    while (!done || reads == 0) {
        Error error;
        const auto rows = store->fetchToOneIDRows(QStringLiteral("Layer"), {}, &error);
        ++reads;
        if (!rows) {
            ADD_FAILURE() << error.debugDescription().toStdString();
            break;
        }
        const bool inOrder = std::adjacent_find(rows->objectIDs.begin(), rows->objectIDs.end(),
                                                [](const ObjectID &a, const ObjectID &b) {
                                                    return a.key() >= b.key();
                                                })
            == rows->objectIDs.end();
        if ((rows->size() != layerCount || !inOrder) && ++mixed <= 3)
            ADD_FAILURE() << rows->size() << " layers" << (inOrder ? "" : ", out of order");
    }
    saving.join();
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    EXPECT_GT(idRowReadsInRanges(), before) << "some were read in ranges";
}

// The ID rows of a table whose keys span far more than its rows (most of its rows deleted): the
// read takes no more memory, nor time, than its few rows need, though room is reserved for the
// span.
TEST_F(SQLiteStoreTest, IDRowsOfAFewRowsOverAWideSpanOfKeys)
{
#if defined(__linux__)
    // The peak of the resident memory is set back to the memory resident now; where the system
    // does not let the process do that, the peak cannot be told apart from the earlier tests'.
    const auto resetPeak = [] {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    };
    const auto residentKiB = [](const char *field) -> qint64 {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field)))
                    .trimmed()
                    .split(' ')
                    .value(0)
                    .toLongLong();
        return -1;
    };
    auto store = openStore();
    ASSERT_TRUE(store);
    StoreChangeSet changes;
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    const ObjectID first = insert(*store, changes, QStringLiteral("CodeLink"),
                                  { { QStringLiteral("code"), id(code) } });
    // Room for four million rows of two to-ones is some 300 MB.
    const ObjectID last = first.withKey(first.key() + 4'000'000);
    changes.insertedRows += StoreRow { last, { { QStringLiteral("code"), id(code) } } };
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    if (!resetPeak())
        GTEST_SKIP() << "the peak of resident memory cannot be set back here";
    const qint64 before = residentKiB("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    const auto rows
        = store->fetchToOneIDRows(QStringLiteral("CodeLink"),
                                  { QStringLiteral("code"), QStringLiteral("quotation") }, &error);
    const qint64 elapsed = timer.elapsed();
    const qint64 peak = residentKiB("VmHWM:");
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(rows->objectIDs, (std::vector<ObjectID> { first, last }));
    EXPECT_EQ(rows->toOne(1, 0), code);
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 64 * 1024) << "KiB more resident at the peak, in " << elapsed << " ms";
#else
    GTEST_SKIP() << "Linux only";
#endif
}

struct URICase
{
    const char *name;
    QString uri;
};

void PrintTo(const URICase &c, std::ostream *os)
{
    *os << c.name;
}

class ObjectIDURIs : public ::testing::TestWithParam<URICase>
{
};

TEST_P(ObjectIDURIs, ForeignFormsGiveNullIDs)
{
    EXPECT_TRUE(ObjectID::fromURIRepresentation(QUrl(GetParam().uri), model()).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectIDURIs,
    ::testing::Values(
        URICase { "OtherScheme",
                  QStringLiteral("http://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/p1") },
        URICase { "NoUUID", QStringLiteral("x-tavrel-store://store/Document/p1") },
        URICase {
            "UnknownEntity",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Nothing/p1") },
        URICase {
            "NoKeyPrefix",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/1") },
        URICase {
            "KeyNotANumber",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/px") },
        URICase {
            "KeyZero",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/p0") },
        URICase { "ExtraPath",
                  QStringLiteral(
                      "x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/p1/x") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ObjectID, RoundTripsItsURIAndMatchesAcrossItsTree)
{
    const QUuid store = QUuid::createUuid();
    const ObjectID link(model().entityNamed(QStringLiteral("CodeLink")), 42, store);
    EXPECT_EQ(link.uriRepresentation().toString(),
              QStringLiteral("x-tavrel-store://") + store.toString(QUuid::WithoutBraces)
                  + QStringLiteral("/CodeLink/p42"));
    const ObjectID parsed = ObjectID::fromURIRepresentation(link.uriRepresentation(), model());
    EXPECT_EQ(parsed, link);
    EXPECT_EQ(parsed.entityName(), QStringLiteral("CodeLink"));
    // A to-one to the abstract Link names the super-entity; it is the same row.
    const ObjectID viaSuper(model().entityNamed(QStringLiteral("Link")), 42, store);
    EXPECT_EQ(viaSuper, link);
    EXPECT_EQ(qHash(viaSuper), qHash(link));
    EXPECT_NE(ObjectID(model().entityNamed(QStringLiteral("Code")), 42, store), link);
    EXPECT_NE(ObjectID(model().entityNamed(QStringLiteral("CodeLink")), 42, QUuid::createUuid()),
              link);
}

} // namespace

// The rows holding one of a set of binary values answer what a fetch with IN answers, whether
// the entity is read whole (fewer rows than values) or each value is looked up in the index:
// every row with the value (two rows sharing one included), an empty value matched as a
// value, rows without a value never.
TEST_F(SQLiteStoreTest, RowsWithBinaryValuesAnswerWhatAFetchWithInAnswers)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    const auto hash = [](int i) { return QByteArray(16, char('a' + i)); };
    StoreChangeSet changes;
    for (int i = 0; i < 8; ++i)
        insert(*store, changes, QStringLiteral("Document"),
               { { QStringLiteral("hash"), hash(i % 6) } }); // 0 and 1 stored twice
    insert(*store, changes, QStringLiteral("Document"),
           { { QStringLiteral("hash"), QByteArray("") } });
    insert(*store, changes, QStringLiteral("Document"), {});
    insert(*store, changes, QStringLiteral("Quotation"), {});
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    const struct
    {
        const char *name;
        QSet<QByteArray> values;
    } cases[] = {
        { "OneValueLookedUp", { hash(0) } },
        { "ValuesNotStored", { hash(7), hash(8) } },
        { "EmptyValueLookedUp", { QByteArray(""), hash(5) } },
        // More values than rows: read whole, and the rows of hash(2) and the empty value
        // left out.
        { "ReadWhole",
          { hash(0), hash(1), hash(3), hash(4), hash(5), hash(6), hash(7), hash(8), hash(9),
            hash(10), hash(11) } },
        // The entity holds ten rows: as many values as rows are read whole, one value fewer
        // are looked up one by one; both answer the same rows, the empty value's included.
        { "AsManyValuesAsRows",
          { QByteArray(""), hash(0), hash(1), hash(3), hash(4), hash(5), hash(6), hash(7), hash(8),
            hash(9) } },
        { "OneValueFewerThanRows",
          { QByteArray(""), hash(0), hash(1), hash(3), hash(4), hash(5), hash(6), hash(7),
            hash(8) } },
        { "OneValueMoreThanRows",
          { QByteArray(""), hash(0), hash(1), hash(2), hash(3), hash(4), hash(5), hash(6), hash(7),
            hash(8), hash(9) } },
    };
    const auto key = [](const StoreRow &row) {
        return std::pair(row.objectID.key(),
                         row.values.value(QStringLiteral("hash")).toByteArray());
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        FetchRequest request(QStringLiteral("Document"));
        request.propertiesToFetch = { QStringLiteral("hash") };
        request.predicate = Predicate::comparison(
            Expression::keyPath(QStringLiteral("hash")), Predicate::Operator::In,
            Expression::constant(QVariantList(each.values.cbegin(), each.values.cend())));
        const auto expected = store->fetchRows(request, &error);
        ASSERT_TRUE(expected) << error.debugDescription().toStdString();
        const auto rows = store->rowsWithBinaryValues({ QStringLiteral("Document") },
                                                      QStringLiteral("hash"), each.values, &error);
        ASSERT_TRUE(rows) << error.debugDescription().toStdString();
        std::set<std::pair<qint64, QByteArray>> wanted, found;
        for (const StoreRow &row : *expected)
            wanted.insert(key(row));
        for (const StoreRow &row : *rows) {
            EXPECT_EQ(row.objectID.entityName(), QStringLiteral("Document"));
            EXPECT_EQ(row.values.size(), 1);
            found.insert(key(row));
        }
        EXPECT_EQ(found, wanted);
        EXPECT_EQ(qsizetype(found.size()), rows->size()) << "each row once";
    }
    // The store is left without an open transaction: a save goes through.
    StoreChangeSet more;
    insert(*store, more, QStringLiteral("Document"), {});
    EXPECT_TRUE(store->save(more, nullptr, &error)) << error.debugDescription().toStdString();
}

// The binary-value lookup beside another connection and across failures: a failed read answers
// an error (never a partial answer taken for the whole) and leaves no transaction behind, so
// the store's next save goes through; another connection's uncommitted rows are not seen, and
// one holding the file locked makes the lookup fail after the busy timeout.
TEST_F(SQLiteStoreTest, RowsWithBinaryValuesFailCleanlyAndReadOnlyCommittedRows)
{
    SQLiteStoreOptions options;
    options.busyTimeout = 50;
    auto store = openStore(options);
    ASSERT_TRUE(store);
    const QByteArray stored(16, 's');
    const QByteArray other(16, 'o');
    StoreChangeSet changes;
    for (int i = 0; i < 3; ++i)
        insert(*store, changes, QStringLiteral("Document"), { { QStringLiteral("hash"), stored } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    const QSet<QByteArray> asked { stored, other };

    const auto saveGoesThrough = [&] {
        StoreChangeSet more;
        insert(*store, more, QStringLiteral("Document"), {});
        Error saveError;
        EXPECT_TRUE(store->save(more, nullptr, &saveError))
            << saveError.debugDescription().toStdString();
    };

    const std::optional<QList<StoreRow>> none = store->rowsWithBinaryValues(
        { QStringLiteral("Document") }, QStringLiteral("hash"), {}, &error);
    ASSERT_TRUE(none) << error.debugDescription().toStdString();
    EXPECT_TRUE(none->isEmpty());

    // A failure after an entity was read: no rows answered.
    for (const auto &[entities, attribute] :
         { std::pair(QStringList { QStringLiteral("Document"), QStringLiteral("NoSuchEntity") },
                     QStringLiteral("hash")),
           std::pair(QStringList { QStringLiteral("Document"), QStringLiteral("Quotation") },
                     QStringLiteral("hash")) }) {
        SCOPED_TRACE(entities.join(u',').toStdString());
        Error failed;
        EXPECT_FALSE(store->rowsWithBinaryValues(entities, attribute, asked, &failed));
        EXPECT_FALSE(failed.isNull());
        saveGoesThrough();
    }

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
    // Written but not committed by the other connection: not seen.
    ASSERT_EQ(sqlite3_exec(db,
                           "BEGIN IMMEDIATE; UPDATE \"T_Document\" SET \"a_hash\" = NULL "
                           "WHERE \"pk\" = (SELECT min(\"pk\") FROM \"T_Document\")",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::optional<QList<StoreRow>> rows = store->rowsWithBinaryValues(
        { QStringLiteral("Document") }, QStringLiteral("hash"), asked, &error);
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    EXPECT_EQ(rows->size(), 3);
    // Locked exclusively: the lookup fails instead of answering nothing found.
    // (A write larger than its cache spills into the file, which takes the exclusive lock.)
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size=1; CREATE TABLE filler(x);"
                           "INSERT INTO filler VALUES (randomblob(100000))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Error busy;
    EXPECT_FALSE(store->rowsWithBinaryValues({ QStringLiteral("Document") }, QStringLiteral("hash"),
                                             asked, &busy));
    EXPECT_FALSE(busy.isNull());
    // Committed: seen, and the store goes on as before.
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    rows = store->rowsWithBinaryValues({ QStringLiteral("Document") }, QStringLiteral("hash"),
                                       asked, &error);
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    EXPECT_EQ(rows->size(), 2);
    saveGoesThrough();
}

// More values than one statement can bind (SQLite's variable limit is 32,766), against more
// rows than values so that each is looked up: every stored one is found.
TEST_F(SQLiteStoreTest, RowsWithBinaryValuesTakeMoreValuesThanAStatementCanBind)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    constexpr int count = 33000;
    const auto value = [](int i) {
        QByteArray bytes(16, '\0');
        qToBigEndian(quint32(i), bytes.data());
        return bytes;
    };
    Error error;
    const QList<ObjectID> keys
        = store->allocateObjectIDs(QStringLiteral("Document"), count + 1, &error);
    ASSERT_EQ(keys.size(), count + 1) << error.debugDescription().toStdString();
    StoreChangeSet changes;
    for (int i = 0; i <= count; ++i)
        changes.insertedRows += StoreRow { keys.at(i), { { QStringLiteral("hash"), value(i) } } };
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    // Every other value stored, and some of another length that cannot match.
    QSet<QByteArray> asked;
    for (int i = 0; i < 2 * count; i += 2)
        asked.insert(value(i));
    asked.insert(QByteArray(15, '\0'));
    asked.insert(QByteArray(17, '\0'));
    const std::optional<QList<StoreRow>> rows = store->rowsWithBinaryValues(
        { QStringLiteral("Document") }, QStringLiteral("hash"), asked, &error);
    ASSERT_TRUE(rows) << error.debugDescription().toStdString();
    QSet<QByteArray> found;
    for (const StoreRow &row : *rows)
        found.insert(row.values.value(QStringLiteral("hash")).toByteArray());
    EXPECT_EQ(rows->size(), count / 2 + 1);
    EXPECT_EQ(found.size(), count / 2 + 1);
    EXPECT_TRUE(found.contains(value(count)));
    EXPECT_FALSE(found.contains(value(1)));
}
