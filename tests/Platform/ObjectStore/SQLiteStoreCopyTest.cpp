// Copies of a live store: taken while another connection holds a write transaction (with its
// journal on disk), the copy holds the committed rows only and the writer keeps its lock; opening
// another store on the file, read-only or read-write, keeps that lock too; a copy
// replaces an older file and its stale journal; a failure at any step before the rename leaves
// the destination as it was and no temporary file behind.

#include "StoreFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/FileSystem/FaultInjection.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Platform;
using namespace StoreTest;

namespace {

// The byte SQLite's unix layer locks for a RESERVED lock (a write transaction).
constexpr off_t ReservedLockByte = 0x40000001;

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

// Whether some lock of this process conflicts with writing \a offset of the file open as \a fd.
// Open-file-description locks conflict with the process's own POSIX locks, so this sees
// SQLite's locks of this very process.
bool byteIsLocked(int fd, off_t offset)
{
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = offset;
    probe.l_len = 1;
    probe.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

QStringList leftoverCopies(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral(".*copy-*") },
                                  QDir::Files | QDir::Hidden | QDir::System);
}

class SQLiteStoreCopyTest : public ::testing::Test, public StoreFixture
{
protected:
    // A store with \a colors colours, left open.
    std::unique_ptr<SQLiteStore> storeWithColors(int colors)
    {
        std::unique_ptr<SQLiteStore> store = openStore();
        if (!store)
            return store;
        StoreChangeSet changes;
        for (int i = 0; i < colors; ++i)
            insert(*store, changes, QStringLiteral("Color"), { { QStringLiteral("red"), i } });
        Error error;
        EXPECT_TRUE(store->save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
        return store;
    }

    qint64 colorsInCopy(const QString &path)
    {
        Error error;
        SQLiteStoreOptions options;
        options.readOnly = true;
        std::unique_ptr<SQLiteStore> copy = SQLiteStore::open(path, model(), options, &error);
        EXPECT_TRUE(copy) << error.debugDescription().toStdString();
        if (!copy)
            return -1;
        EXPECT_TRUE(copy->checkIntegrity(&error)) << error.debugDescription().toStdString();
        return copy->countForFetchRequest(FetchRequest(QStringLiteral("Color"))).value_or(-1);
    }

    QString copyPath() const { return folderPath() + QStringLiteral("/Copy.store"); }
};

TEST_F(SQLiteStoreCopyTest, CopyDuringAnotherWriteHoldsTheCommittedRowsAndKeepsTheWritersLock)
{
    std::unique_ptr<SQLiteStore> store = storeWithColors(3);
    ASSERT_TRUE(store);
    const QByteArray committed = readAll(storePath());

    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN IMMEDIATE; INSERT INTO tavrel_metadata (key, value) "
                           "VALUES ('uncommitted', 'yes')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::exists(storePath() + QStringLiteral("-journal")))
        << "the writer's journal is pending";

    const int probe = ::open(QFile::encodeName(storePath()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ASSERT_TRUE(byteIsLocked(probe, ReservedLockByte));

    Error error;
    ASSERT_TRUE(store->copyToPath(copyPath(), &error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(byteIsLocked(probe, ReservedLockByte))
        << "the copy dropped the process's lock of the writer";

    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    store.reset();
    ::close(probe);

    // The copy is the file as last committed, byte for byte.
    EXPECT_EQ(readAll(copyPath()), committed);
    EXPECT_EQ(colorsInCopy(copyPath()), 3);
    EXPECT_FALSE(QFile::exists(copyPath() + QStringLiteral("-journal")));
    const auto metadata = SQLiteStore::metadataForStoreAtPath(copyPath());
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(metadata->contains(QStringLiteral("uncommitted")));
    EXPECT_TRUE(leftoverCopies(folderPath()).isEmpty());
}

// Opening reads the file's header before SQLite does; a second descriptor opened and closed on
// the file for it would drop the writer's lock. Each way of opening the file is a case.
enum class Opening { ReadOnly, ReadWrite, Metadata };

class SQLiteStoreOpenLockTest : public SQLiteStoreCopyTest,
                                public ::testing::WithParamInterface<Opening>
{
};

TEST_P(SQLiteStoreOpenLockTest, OpeningTheFileAgainKeepsTheWritersLock)
{
    std::unique_ptr<SQLiteStore> store = storeWithColors(2);
    ASSERT_TRUE(store);
    store.reset();

    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN IMMEDIATE; INSERT INTO tavrel_metadata (key, value) "
                           "VALUES ('uncommitted', 'yes')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const int probe = ::open(QFile::encodeName(storePath()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ASSERT_TRUE(byteIsLocked(probe, ReservedLockByte));

    Error error;
    if (GetParam() == Opening::Metadata) {
        const auto metadata = SQLiteStore::metadataForStoreAtPath(storePath(), &error);
        ASSERT_TRUE(metadata) << error.debugDescription().toStdString();
        EXPECT_FALSE(metadata->contains(QStringLiteral("uncommitted")));
    } else {
        SQLiteStoreOptions options;
        options.readOnly = GetParam() == Opening::ReadOnly;
        std::unique_ptr<SQLiteStore> other
            = SQLiteStore::open(storePath(), model(), options, &error);
        EXPECT_TRUE(other) << error.debugDescription().toStdString();
        EXPECT_TRUE(byteIsLocked(probe, ReservedLockByte))
            << "opening the store dropped the process's lock of the writer";
    }
    EXPECT_TRUE(byteIsLocked(probe, ReservedLockByte))
        << "the process's lock of the writer is gone";

    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    ::close(probe);
}

INSTANTIATE_TEST_SUITE_P(Openings, SQLiteStoreOpenLockTest,
                         ::testing::Values(Opening::ReadOnly, Opening::ReadWrite,
                                           Opening::Metadata),
                         [](const ::testing::TestParamInfo<Opening> &info) {
                             switch (info.param) {
                             case Opening::ReadOnly:
                                 return std::string("ReadOnly");
                             case Opening::ReadWrite:
                                 return std::string("ReadWrite");
                             case Opening::Metadata:
                                 return std::string("Metadata");
                             }
                             return std::string();
                         });

// A write-ahead log beside a store file whose header names no log is still read with it: the
// copy holds what the log committed, as SQLite reads the store.
TEST_F(SQLiteStoreCopyTest, CopyOfAStoreReadWithALogHoldsWhatTheLogCommitted)
{
    storeWithColors(2).reset();
    const QString scratch = folderPath() + QStringLiteral("/Scratch.store");
    ASSERT_TRUE(QFile::copy(storePath(), scratch));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TEMP TABLE one AS SELECT * FROM "
                           "T_Color LIMIT 1; UPDATE one SET pk = pk + 100; INSERT INTO T_Color "
                           "SELECT * FROM one",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
    ASSERT_TRUE(
        QFile::rename(scratch + QStringLiteral("-wal"), storePath() + QStringLiteral("-wal")));
    ASSERT_EQ(readAll(storePath()).at(18), 1) << "the store's header names no log";

    Error error;
    SQLiteStoreOptions options;
    options.readOnly = true;
    std::unique_ptr<SQLiteStore> store = SQLiteStore::open(storePath(), model(), options, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    ASSERT_TRUE(store->copyToPath(copyPath(), &error)) << error.debugDescription().toStdString();
    store.reset();
    EXPECT_EQ(colorsInCopy(copyPath()), 3);
}

TEST_F(SQLiteStoreCopyTest, CopyReplacesAnOlderFileAndItsStaleJournal)
{
    std::unique_ptr<SQLiteStore> store = storeWithColors(2);
    ASSERT_TRUE(store);
    writeAll(copyPath(), QByteArrayLiteral("an older file"));
    writeAll(copyPath() + QStringLiteral("-journal"), QByteArray(4096, 'j'));

    Error error;
    ASSERT_TRUE(store->copyToPath(copyPath(), &error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(QFile::exists(copyPath() + QStringLiteral("-journal")));
    store.reset();
    EXPECT_EQ(colorsInCopy(copyPath()), 2);
}

// A kill during a copy leaves its hidden copy beside the destination, a name no store is ever
// opened at read-write (a backup's temporary name, say): the next copy to that name removes what
// no live copy holds, and nothing of other names.
TEST_F(SQLiteStoreCopyTest, CopyClearsTheCopiesThatKilledCopiesLeft)
{
    std::unique_ptr<SQLiteStore> store = storeWithColors(2);
    ASSERT_TRUE(store);
    const auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    const QString killed = QStringLiteral(".Copy.store.copy-") + uuid();
    const QStringList leftovers { killed, killed + QStringLiteral("-journal"),
                                  QStringLiteral(".Copy.store.copy-") + uuid() };
    const QString busy = QStringLiteral(".Copy.store.copy-") + uuid();
    const QStringList kept { QStringLiteral(".Other.store.copy-") + uuid(),
                             QStringLiteral(".Copy.store.copy-unfinished"), busy };
    for (const QString &name : leftovers + kept)
        writeAll(folderPath() + u'/' + name, readAll(storePath()));
    // One that a live copy still writes: held with its lock.
    const int fd = ::open(QFile::encodeName(folderPath() + u'/' + busy).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    Error error;
    ASSERT_TRUE(store->copyToPath(copyPath(), &error)) << error.debugDescription().toStdString();
    ::close(fd);
    QStringList remaining = kept, left = leftoverCopies(folderPath());
    remaining.sort();
    left.sort();
    EXPECT_EQ(left, remaining);
    store.reset();
    EXPECT_EQ(colorsInCopy(copyPath()), 2);
}

TEST_F(SQLiteStoreCopyTest, RefusesItselfAndAMissingFolder)
{
    std::unique_ptr<SQLiteStore> store = storeWithColors(1);
    ASSERT_TRUE(store);
    const QByteArray before = readAll(storePath());
    Error error;
    EXPECT_FALSE(store->copyToPath(storePath(), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(readAll(storePath()), before);
    error = Error();
    EXPECT_FALSE(store->copyToPath(folderPath() + QStringLiteral("/missing/Copy.store"), &error));
    EXPECT_EQ(error.code(), 4);
}

class SQLiteStoreCopyFaultTest : public SQLiteStoreCopyTest,
                                 public ::testing::WithParamInterface<FileSystem::FaultStep>
{
};

TEST_P(SQLiteStoreCopyFaultTest, FailureLeavesTheDestinationAsItWas)
{
    std::unique_ptr<SQLiteStore> store = storeWithColors(2);
    ASSERT_TRUE(store);
    const QByteArray before = QByteArrayLiteral("the destination as it was");
    writeAll(copyPath(), before);

    bool asked = false;
    Error error;
    {
        FileSystem::ScopedFaultHook hook([&](FileSystem::FaultStep step, const QString &) {
            if (step != GetParam())
                return 0;
            asked = true;
            return EIO;
        });
        EXPECT_FALSE(store->copyToPath(copyPath(), &error));
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(readAll(copyPath()), before);
    EXPECT_TRUE(leftoverCopies(folderPath()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Steps, SQLiteStoreCopyFaultTest,
                         ::testing::Values(FileSystem::FaultStep::CopyItem,
                                           FileSystem::FaultStep::SyncFile,
                                           FileSystem::FaultStep::RenameIntoPlace),
                         [](const ::testing::TestParamInfo<FileSystem::FaultStep> &info) {
                             return FileSystem::faultStepName(info.param).toStdString();
                         });

} // namespace
