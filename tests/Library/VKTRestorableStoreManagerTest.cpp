// The restorable store manager: every start-up case (with working copies that lost their store
// file or cannot be opened, which must never pass for a new empty store), autosave backups, a
// save that fails at each step of the persistent-copy replacement, and shutdown (also of a working
// copy that will not be removed, or whose removal stops part-way).

#include "StoreManagerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>

#include <functional>

using namespace LibraryTest;
using Platform::Error;
namespace FileSystem = Platform::FileSystem;

namespace {

class StoreManagerTest : public ::testing::Test, public StoreManagerFixture
{
};

struct StartupCase
{
    const char *name;
    std::function<void(StoreManagerFixture &)> prepare;
    unsigned options;
    bool starts;
    bool created;
    bool restored;
    qint64 tags; // seen by the started context
    bool setAside; // an unusable working copy was moved aside
};

class StoreManagerStartupTest : public StoreManagerTest,
                                public ::testing::WithParamInterface<StartupCase>
{
};

TEST_P(StoreManagerStartupTest, OpensTheRightCopy)
{
    const StartupCase &c = GetParam();
    c.prepare(*this);
    const QByteArray persistentBefore = readAll(persistentStorePath());

    auto manager = this->manager(c.options);
    Error error;
    ASSERT_EQ(manager->startup(&error), c.starts) << error.debugDescription().toStdString();
    EXPECT_EQ(readAll(persistentStorePath()), persistentBefore)
        << "start-up never changes the persistent copy";
    EXPECT_EQ(setAsideFolders().size(), c.setAside ? 1 : 0);
    if (!c.starts) {
        EXPECT_FALSE(error.isNull());
        EXPECT_FALSE(manager->isStarted());
        EXPECT_FALSE(QFile::exists(workingCopyStorePath())) << "no empty store was made";
        return;
    }
    EXPECT_TRUE(manager->isStarted());
    EXPECT_EQ(manager->isCreated(), c.created);
    EXPECT_EQ(manager->isRestoredFromWorkingCopy(), c.restored);
    EXPECT_EQ(tagsInContext(*manager), c.tags);
    EXPECT_EQ(manager->managedObjectContext()->undoManager(), nullptr);
}

const StartupCase startupCases[] = {
    { "Neither", [](StoreManagerFixture &) {}, 0, true, true, false, 0, false },
    { "PersistentOnly", [](StoreManagerFixture &f) { f.makeSavedProject(2); }, 0, true, false,
      false, 2, false },
    { "WorkingAndPersistent", [](StoreManagerFixture &f) { f.makeCrashedProject(2, 3); }, 0, true,
      false, true, 5, false },
    { "WorkingOnly", [](StoreManagerFixture &f) { f.makeCrashedProject(0, 3); }, 0, true, false,
      true, 3, false },
    { "DiscardChanges", [](StoreManagerFixture &f) { f.makeCrashedProject(2, 3); },
      VKTRestorableStoreManagerOptionDiscardChanges, true, false, false, 2, false },
    { "UnopenableWorkingCopy",
      [](StoreManagerFixture &f) {
          f.makeCrashedProject(2, 3);
          writeAll(f.workingCopyStorePath(), QByteArray(8192, 'x'));
      },
      0, true, false, false, 2, true },
    { "WorkingCopyWithoutStoreFileBesidePersistent",
      [](StoreManagerFixture &f) {
          f.makeCrashedProject(2, 3);
          QFile::remove(f.workingCopyStorePath());
      },
      0, true, false, false, 2, true },
    { "WorkingCopyWithoutStoreFileAlone",
      [](StoreManagerFixture &f) {
          f.makeCrashedProject(0, 3);
          QFile::remove(f.workingCopyStorePath());
      },
      0, false, false, false, 0, false },
    { "PersistentCopyWithoutStoreFile",
      [](StoreManagerFixture &f) {
          f.makeSavedProject(2);
          QFile::remove(f.persistentStorePath());
      },
      0, false, false, false, 0, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreManagerStartupTest, ::testing::ValuesIn(startupCases),
                         [](const ::testing::TestParamInfo<StartupCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(StoreManagerTest, AnUnopenableWorkingCopyIsKeptAsideWithItsBytes)
{
    makeCrashedProject(2, 3);
    const QByteArray damaged(8192, 'x');
    writeAll(workingCopyStorePath(), damaged);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    const QStringList aside = setAsideFolders();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside.first().startsWith(projectUUID().toString(QUuid::WithoutBraces).toUpper()
                                         + QStringLiteral(" Working Copy - Unopenable ")));
    EXPECT_EQ(readAll(projectsPath() + u'/' + aside.first() + QStringLiteral("/Project.sqlite")),
              damaged);
}

TEST_F(StoreManagerTest, StartupRecoversAPersistentCopyLeftAsideByAnInterruptedSave)
{
    makeSavedProject(2);
    // A replacement without exchange moves the original to its backup name first.
    ASSERT_TRUE(FileSystem::moveItem(persistentPath(),
                                     projectsPath() + QStringLiteral("/.")
                                         + QFileInfo(persistentPath()).fileName()
                                         + QStringLiteral(".replace-backup")));
    auto manager = this->manager();
    Error error;
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(manager->isCreated());
    EXPECT_EQ(tagsInContext(*manager), 2);
}

TEST_F(StoreManagerTest, ProgrammingErrorsRaise)
{
    auto manager = this->manager();
    EXPECT_EQ(TavrelTest::reasonOf([&] { (void)manager->managedObjectContext(); }),
              QStringLiteral("Access is not permitted if the manager is not started"));
    EXPECT_EQ(TavrelTest::reasonOf([&] { manager->autosave(); }),
              QStringLiteral("Manager has to be started"));
    ASSERT_TRUE(manager->startup());
    EXPECT_EQ(TavrelTest::reasonOf([&] { manager->startup(); }),
              QStringLiteral("Manager already started"));
}

TEST_F(StoreManagerTest, AutosaveWithoutChangesTouchesNothing)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    const auto folderBefore = FileSystem::attributes(workingCopyPath());
    const auto storeBefore = FileSystem::attributes(workingCopyStorePath());
    const QStringList namesBefore
        = QDir(workingCopyPath()).entryList(QDir::AllEntries | QDir::Hidden);
    ASSERT_TRUE(folderBefore && storeBefore);
    ASSERT_TRUE(manager->autosave());
    EXPECT_EQ(FileSystem::attributes(workingCopyPath())->modificationTimeNs,
              folderBefore->modificationTimeNs);
    EXPECT_EQ(FileSystem::attributes(workingCopyStorePath())->modificationTimeNs,
              storeBefore->modificationTimeNs);
    EXPECT_EQ(QDir(workingCopyPath()).entryList(QDir::AllEntries | QDir::Hidden), namesBefore);
}

// Autosave writes only the store; the backup keeps the state of its last refresh, which the
// owner runs off the action path, and a refresh copies only a store that changed since.
TEST_F(StoreManagerTest, BackupsKeepTheStateOfTheirLastRefresh)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    const QString backup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    manager->refreshBackups();
    EXPECT_EQ(tagsInStore(backup), 2);
    EXPECT_FALSE(manager->areBackupsDue());

    insertObjects(*manager, 3, false);
    Error error;
    ASSERT_TRUE(manager->autosave(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(backup), 2) << "autosave leaves the backup";
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 5);
    EXPECT_TRUE(manager->areBackupsDue());

    manager->refreshBackups();
    EXPECT_EQ(tagsInStore(backup), 5) << "the store changed after its backup";
    EXPECT_FALSE(manager->areBackupsDue());
    const auto refreshed = FileSystem::attributes(backup);
    manager->refreshBackups();
    EXPECT_EQ(FileSystem::attributes(backup)->modificationTimeNs, refreshed->modificationTimeNs)
        << "an unchanged store is not copied again";

    insertObjects(*manager, 1, false);
    ASSERT_TRUE(manager->autosave(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(backup), 5);
    EXPECT_EQ(tagsInStore(persistentStorePath()), 2)
        << "autosave never touches the persistent copy";
}

// A kill during a refresh leaves the backup's half-made copy and the store's hidden copy of it
// beside the working copy: the next refresh leaves neither.
TEST_F(StoreManagerTest, TheNextRefreshRemovesWhatAKilledRefreshLeft)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    const QString half = workingCopyPath() + QStringLiteral("/.")
        + QFileInfo(workingCopyStorePath()).fileName() + QStringLiteral(".vrqbak.new");
    const QString copy = QFileInfo(half).absolutePath() + QStringLiteral("/.")
        + QFileInfo(half).fileName() + QStringLiteral(".copy-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const QString &leftover : { half, copy }) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(readAll(workingCopyStorePath()));
    }

    manager->refreshBackups();
    EXPECT_EQ(tagsInStore(workingCopyStorePath() + QStringLiteral(".vrqbak")), 2);
    EXPECT_FALSE(QFile::exists(half));
    EXPECT_FALSE(QFile::exists(copy));
}

// A refresh handed to a background queue does nothing once the manager's store is closed.
TEST_F(StoreManagerTest, ABackupRefreshThatOutlivesItsStoreDoesNothing)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    insertObjects(*manager, 1, false);
    ASSERT_TRUE(manager->autosave());
    const VKTRestorableStoreManager::BackupRefresh refresh = manager->backupRefresh();
    ASSERT_TRUE(refresh);
    const QString backup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    const QByteArray before = readAll(backup);
    manager.reset(); // as the immediate close leaves it: the working copy stays
    refresh();
    EXPECT_EQ(readAll(backup), before);
}

TEST_F(StoreManagerTest, ABackupRefreshCopiesSideFilesAndNothingElse)
{
    makeSavedProject(1);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    // A side file SQLite leaves alone in this journal mode, and a file of another name.
    writeAll(workingCopyStorePath() + QStringLiteral("-shm"), QByteArray(512, 's'));
    writeAll(workingCopyPath() + QStringLiteral("/Notes.txt"), QByteArrayLiteral("notes"));
    insertObjects(*manager, 1, false);
    ASSERT_TRUE(manager->autosave());
    manager->refreshBackups();
    EXPECT_EQ(readAll(workingCopyStorePath() + QStringLiteral("-shm.vrqbak")),
              QByteArray(512, 's'));
    EXPECT_FALSE(QFile::exists(workingCopyPath() + QStringLiteral("/Notes.txt.vrqbak")));
    EXPECT_TRUE(QDir(workingCopyPath())
                    .entryList({ QStringLiteral(".*copy-*"), QStringLiteral(".*replace*") },
                               QDir::AllEntries | QDir::Hidden)
                    .isEmpty())
        << "no temporary file of a backup is left";
}

TEST_F(StoreManagerTest, SaveReplacesThePersistentCopyAndShutdownRemovesTheWorkingCopy)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    insertObjects(*manager, 3, false);
    Error error;
    ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(persistentStorePath()), 5);
    EXPECT_TRUE(QFile::exists(persistentStorePath() + QStringLiteral(".vrqbak")))
        << "the persistent copy carries the backups";
    EXPECT_EQ(readAll(persistentStorePath() + QStringLiteral(".vrqbak")),
              readAll(workingCopyStorePath() + QStringLiteral(".vrqbak")));
    ASSERT_TRUE(manager->shutdown(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(manager->isStarted());
    EXPECT_FALSE(FileSystem::exists(workingCopyPath()));
    EXPECT_FALSE(TavrelTest::reasonOf([&] { (void)manager->managedObjectContext(); }).isEmpty());
    // The same manager starts again, from the persistent copy.
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInContext(*manager), 5);
}

// The save answers once the new persistent copy is in place; the old one waits in its
// replacement folder for the refresh that follows every save, off the save's path.
TEST_F(StoreManagerTest, TheReplacedPersistentCopyGoesWithTheRefreshAfterTheSave)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    insertObjects(*manager, 3, false);
    Error error;
    ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(persistentStorePath()), 5);
    const auto leftovers = [&] {
        return QDir(projectsPath())
            .entryList({ QStringLiteral(".*replace*") }, QDir::AllEntries | QDir::Hidden);
    };
    ASSERT_EQ(leftovers().size(), 1);
    EXPECT_EQ(tagsInStore(projectsPath() + u'/' + leftovers().first() + u'/'
                          + QFileInfo(persistentPath()).fileName() + u"/Project.sqlite"_s),
              2);
    manager->refreshBackups();
    EXPECT_TRUE(leftovers().isEmpty());

    insertObjects(*manager, 1, false);
    ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(manager->shutdown(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << "shutdown removes what no refresh did";
    EXPECT_EQ(tagsInStore(persistentStorePath()), 6);
}

// A project's save shares the store backup with the new persistent copy (one file under two
// names). That is sound only while nothing writes a backup through its name, and only until the
// refresh after the save, which gives the persistent copy a backup of its own (also when nothing
// changed since the last refresh): a working copy lost as a whole, backups included, must leave
// the persistent copy its repair source. The opening copies the backups. A third name of each
// shared file keeps it to compare: no refresh, save, shutdown, repair or opening changes its
// bytes, mode or time.
TEST_F(StoreManagerTest, ABackupSharedBySaveIsNeverWrittenAndSharedOnlyUntilTheRefresh)
{
    QTemporaryDir pins(TavrelTest::sandboxPath() + QStringLiteral("/pins-XXXXXX"));
    ASSERT_TRUE(pins.isValid());
    struct Pin
    {
        QString path;
        QByteArray bytes;
        struct stat status;
    };
    std::vector<Pin> pinned;
    const auto statusOf = [](const QString &path) {
        struct stat status
        {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return status;
    };
    const auto sameFile = [&](const QString &a, const QString &b) {
        const struct stat first = statusOf(a);
        const struct stat second = statusOf(b);
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    };
    const auto pin = [&](const QString &backup) {
        const QString name = pins.path() + u'/' + QString::number(pinned.size());
        ASSERT_EQ(
            ::link(QFile::encodeName(backup).constData(), QFile::encodeName(name).constData()), 0);
        pinned.push_back({ name, readAll(name), statusOf(name) });
    };
    const auto expectPinsKept = [&](const char *after) {
        SCOPED_TRACE(after);
        for (const Pin &p : pinned) {
            const struct stat now = statusOf(p.path);
            EXPECT_EQ(readAll(p.path), p.bytes) << "a shared backup was written through a name";
            EXPECT_EQ(now.st_mode, p.status.st_mode);
            EXPECT_EQ(now.st_mtim.tv_sec, p.status.st_mtim.tv_sec);
            EXPECT_EQ(now.st_mtim.tv_nsec, p.status.st_mtim.tv_nsec);
        }
    };
    const QString workingBackup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    const QString persistentBackup = persistentStorePath() + QStringLiteral(".vrqbak");

    makeSavedProject(2);
    Error error;
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
        EXPECT_FALSE(sameFile(workingBackup, persistentBackup)) << "the opening shares backups";
        insertObjects(*manager, 3, false);
        ASSERT_TRUE(manager->autosave(&error)) << error.debugDescription().toStdString();
        manager->refreshBackups();
        ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(sameFile(workingBackup, persistentBackup)) << "the save copied the backup";
        pin(persistentBackup);
        // Nothing changed since the last refresh: the working copy's backup stays, the
        // persistent copy's becomes a file of its own.
        manager->refreshBackups();
        EXPECT_FALSE(sameFile(workingBackup, persistentBackup));
        EXPECT_EQ(tagsInStore(persistentBackup), 5);
        expectPinsKept("the refresh after a save without changes");

        insertObjects(*manager, 1, false);
        ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(sameFile(workingBackup, persistentBackup));
        pin(persistentBackup);
        manager->refreshBackups();
        EXPECT_FALSE(sameFile(workingBackup, persistentBackup));
        expectPinsKept("the refresh after a save with a change");

        insertObjects(*manager, 1, false);
        ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
        pin(persistentBackup);
        ASSERT_TRUE(manager->shutdown(&error)) << error.debugDescription().toStdString();
        expectPinsKept("shutdown");
    }
    // The persistent copy restored from the backup it still shares with the pin only.
    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(persistentStorePath()), 6);
    expectPinsKept("the repair of the persistent copy");
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
        EXPECT_EQ(tagsInContext(*manager), 6);
        ASSERT_TRUE(manager->shutdown(&error)) << error.debugDescription().toStdString();
    }
    expectPinsKept("an opening");
}

// Before the exchange puts the new persistent copy in place, every file of it has been synced, and
// its folder; after the exchange, the folder that holds both copies. All before save answers.
TEST_F(StoreManagerTest, SaveSyncsTheNewPersistentCopyBeforeItTakesThePlaceOfTheOld)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    insertObjects(*manager, 3, false);
    ASSERT_TRUE(manager->autosave()); // the tree then holds a backup beside the store
    insertObjects(*manager, 1, false);

    QList<std::pair<FileSystem::FaultStep, QString>> steps;
    Error error;
    {
        FileSystem::ScopedFaultHook hook([&](FileSystem::FaultStep step, const QString &path) {
            steps.append({ step, QDir::cleanPath(path) });
            return 0;
        });
        ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
    }
    const QString workingCopy = workingCopyPath() + u'/';
    const auto first
        = [&](FileSystem::FaultStep step, const std::function<bool(const QString &)> &matches,
              qsizetype from = 0) -> qsizetype {
        for (qsizetype i = from; i < steps.size(); ++i)
            if (steps[i].first == step && matches(steps[i].second))
                return i;
        return -1;
    };
    const qsizetype exchange = first(FileSystem::FaultStep::ExchangeItems,
                                     [&](const QString &path) { return path == persistentPath(); });
    ASSERT_GE(exchange, 0);

    const QStringList files = QDir(persistentPath()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_TRUE(files.contains(QStringLiteral("Project.sqlite.vrqbak")));
    const auto inode = [](const QString &path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    for (const QString &name : files) {
        // A backup is shared with the working copy, not copied: its bytes were synced when the
        // refresh wrote them, and the folder's sync before the exchange holds the new name.
        if (inode(persistentPath() + u'/' + name) == inode(workingCopy + name)) {
            EXPECT_TRUE(name.endsWith(QStringLiteral(".vrqbak"))) << name.toStdString();
            continue;
        }
        const qsizetype synced = first(FileSystem::FaultStep::SyncFile, [&](const QString &path) {
            return path.endsWith(u'/' + name) && !path.startsWith(workingCopy);
        });
        EXPECT_GE(synced, 0) << name.toStdString() << " was never synced";
        EXPECT_LT(synced, exchange) << name.toStdString() << " was synced after the exchange";
    }
    // The new copy's own folder (in a replacement folder beside the old one) holds its entries.
    const qsizetype folderSynced
        = first(FileSystem::FaultStep::SyncFolder, [&](const QString &path) {
              return QFileInfo(QFileInfo(path).absolutePath()).absolutePath() == projectsPath()
                  && !path.startsWith(workingCopy) && !path.startsWith(persistentPath() + u'/');
          });
    EXPECT_GE(folderSynced, 0) << "the folder of the new copy was never synced";
    EXPECT_LT(folderSynced, exchange);
    EXPECT_GE(first(
                  FileSystem::FaultStep::SyncFolder,
                  [&](const QString &path) { return path == projectsPath(); }, exchange + 1),
              0)
        << "the folder of the exchanged copies was not synced after the exchange";
}

TEST_F(StoreManagerTest, SaveOfAStoreThatFailsItsCheckLeavesThePersistentCopy)
{
    makeSavedProject(2);
    const QByteArray before = readAll(persistentStorePath());
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    auto context = manager->managedObjectContext();
    context->performAndWait([&] {
        const auto projects = context->fetch(Platform::FetchRequest(QStringLiteral("Project")));
        ASSERT_TRUE(projects && projects->size() == 1);
        context->deleteObject(projects->first());
    });
    Error error;
    EXPECT_FALSE(manager->save(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeInvalidStoreFolder);
    EXPECT_EQ(readAll(persistentStorePath()), before);
}

// Start-up trusts the opening's check only for the very file it checked: a persistent copy that
// changed since is proved again, so a damaged one never becomes the working copy.
TEST_F(StoreManagerTest, StartupProvesAPersistentCopyThatChangedSinceItsCheck)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->check());
    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    EXPECT_FALSE(manager->startup());
    EXPECT_FALSE(FileSystem::exists(workingCopyStorePath()));
}

// The save checks the working copy quickly, and the quick check still finds a page that was
// overwritten between the autosave and the save: the damaged copy never replaces the persistent
// copy.
TEST_F(StoreManagerTest, AWorkingCopyWithAnOverwrittenPageNeverReplacesThePersistentCopy)
{
    makeSavedProject(2);
    const QByteArray before = readAll(persistentStorePath());
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    insertObjects(*manager, 300, false);
    ASSERT_TRUE(manager->autosave());
    {
        QFile store(workingCopyStorePath());
        ASSERT_TRUE(store.open(QIODevice::ReadWrite));
        ASSERT_GT(store.size(), 3 * 4096);
        ASSERT_TRUE(store.seek(2 * 4096));
        ASSERT_EQ(store.write(QByteArray(4096, '\xa5')), 4096);
    }
    Error error;
    EXPECT_FALSE(manager->save(&error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(readAll(persistentStorePath()), before);
}

// A refresh never replaces a sound backup by a copy of a working copy that was damaged since:
// the repair after a crash then restores the state of the last sound refresh.
TEST_F(StoreManagerTest, AWorkingCopyWithAnOverwrittenPageNeverReplacesItsSoundBackup)
{
    makeSavedProject(2);
    const QString backup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup());
        insertObjects(*manager, 300, false);
        ASSERT_TRUE(manager->autosave());
        manager->refreshBackups();
        ASSERT_EQ(tagsInStore(backup), 302);
        insertObjects(*manager, 300, false);
        ASSERT_TRUE(manager->autosave());
        {
            QFile store(workingCopyStorePath());
            ASSERT_TRUE(store.open(QIODevice::ReadWrite));
            ASSERT_GT(store.size(), 3 * 4096);
            ASSERT_TRUE(store.seek(2 * 4096));
            ASSERT_EQ(store.write(QByteArray(4096, '\xa5')), 4096);
            // A new file change counter, as another writer leaves it: the store's connection
            // reads the pages from the file again instead of its cache.
            ASSERT_TRUE(store.seek(24));
            QByteArray counter = store.read(4);
            ASSERT_EQ(counter.size(), 4);
            counter[3] = char(counter.at(3) + 1);
            ASSERT_TRUE(store.seek(24));
            ASSERT_EQ(store.write(counter), 4);
        }
        manager->refreshBackups();
    } // forgotten without a shutdown, as by a crash
    EXPECT_EQ(tagsInStore(backup), 302) << "the sound backup stays";

    auto manager = this->manager();
    EXPECT_FALSE(manager->check());
    Error error;
    ASSERT_TRUE(manager->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 302);
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(manager->isRestoredFromWorkingCopy());
}

// A backup that became a link while the store is open is replaced by a file of its own: the
// refresh never writes through it, and nothing appears beside its target.
TEST_F(StoreManagerTest, ARefreshNeverWritesThroughABackupThatIsALink)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    const QString backup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    QTemporaryDir outside;
    const QString target = outside.path() + QStringLiteral("/notes.txt");
    writeAll(target, QByteArrayLiteral("the user's notes"));
    FileSystem::removeItem(backup);
    ASSERT_TRUE(FileSystem::createSymbolicLink(backup, target));
    insertObjects(*manager, 3, false);
    ASSERT_TRUE(manager->autosave());
    manager->refreshBackups();
    EXPECT_EQ(readAll(target), QByteArrayLiteral("the user's notes"));
    EXPECT_EQ(
        QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("notes.txt") });
    EXPECT_EQ(FileSystem::attributes(backup)->type, FileSystem::FileType::Regular);
    EXPECT_EQ(tagsInStore(backup), 5);
}

// A save that fails at one step of the persistent-copy replacement: the persistent copy holds
// exactly the old or the new state, and the next start-up continues from the working copy.
class StoreManagerSaveFaultTest : public StoreManagerTest,
                                  public ::testing::WithParamInterface<FileSystem::FaultStep>
{
};

TEST_P(StoreManagerSaveFaultTest, PersistentCopyIsWhollyOldOrNew)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    insertObjects(*manager, 3, false);
    ASSERT_TRUE(manager->autosave());

    bool asked = false;
    bool saved = false;
    {
        FileSystem::ScopedFaultHook hook([&](FileSystem::FaultStep step, const QString &path) {
            if (step != GetParam() || !path.contains(QFileInfo(persistentPath()).fileName()))
                return 0;
            asked = true;
            return EIO;
        });
        insertObjects(*manager, 1, false);
        saved = manager->save();
        // The refresh that follows every save removes the persistent copy it replaced.
        manager->refreshBackups();
    }
    EXPECT_TRUE(asked);
    const std::optional<qint64> persisted = tagsInStore(persistentStorePath());
    ASSERT_TRUE(persisted);
    EXPECT_EQ(*persisted, saved ? 6 : 2);

    manager.reset(); // as a crash leaves it
    auto restarted = this->manager();
    Error error;
    ASSERT_TRUE(restarted->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(restarted->isRestoredFromWorkingCopy());
    EXPECT_EQ(tagsInContext(*restarted), 6);
}

INSTANTIATE_TEST_SUITE_P(Steps, StoreManagerSaveFaultTest,
                         ::testing::Values(FileSystem::FaultStep::CreateReplacementFolder,
                                           FileSystem::FaultStep::CopyItem,
                                           FileSystem::FaultStep::SyncFile,
                                           FileSystem::FaultStep::SyncFolder,
                                           FileSystem::FaultStep::ExchangeItems,
                                           FileSystem::FaultStep::RemoveReplacementFolder),
                         [](const ::testing::TestParamInfo<FileSystem::FaultStep> &info) {
                             return FileSystem::faultStepName(info.param).toStdString();
                         });

// A start-up from the persistent copy that fails while copying it: the persistent copy is
// untouched, no working copy is left half made, and the next start-up succeeds.
class StoreManagerStartupFaultTest : public StoreManagerTest,
                                     public ::testing::WithParamInterface<FileSystem::FaultStep>
{
};

TEST_P(StoreManagerStartupFaultTest, FailedCopyLeavesBothCopiesUsable)
{
    makeSavedProject(2);
    const QByteArray before = readAll(persistentStorePath());
    bool asked = false;
    {
        FileSystem::ScopedFaultHook hook([&](FileSystem::FaultStep step, const QString &) {
            if (step != GetParam())
                return 0;
            asked = true;
            return EIO;
        });
        EXPECT_FALSE(manager()->startup());
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(readAll(persistentStorePath()), before);
    EXPECT_FALSE(FileSystem::exists(workingCopyPath()));
    auto manager = this->manager();
    Error error;
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInContext(*manager), 2);
}

INSTANTIATE_TEST_SUITE_P(Steps, StoreManagerStartupFaultTest,
                         ::testing::Values(FileSystem::FaultStep::CreateReplacementFolder,
                                           FileSystem::FaultStep::CopyItem,
                                           FileSystem::FaultStep::SyncFile,
                                           FileSystem::FaultStep::SyncFolder),
                         [](const ::testing::TestParamInfo<FileSystem::FaultStep> &info) {
                             return FileSystem::faultStepName(info.param).toStdString();
                         });

// A backup refresh that fails at one step keeps the previous backup whole, and the autosave
// itself still saves.
class StoreManagerBackupFaultTest : public StoreManagerTest,
                                    public ::testing::WithParamInterface<FileSystem::FaultStep>
{
};

TEST_P(StoreManagerBackupFaultTest, FailedRefreshKeepsTheOldBackup)
{
    makeSavedProject(2);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    manager->refreshBackups(); // backup: 2 tags
    const QString backup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    const QByteArray backupBefore = readAll(backup);

    insertObjects(*manager, 2, false);
    ASSERT_TRUE(manager->autosave());
    {
        FileSystem::ScopedFaultHook hook([&](FileSystem::FaultStep step, const QString &) {
            return step == GetParam() ? EIO : 0;
        });
        manager->refreshBackups();
    }
    EXPECT_EQ(readAll(backup), backupBefore);
    EXPECT_EQ(tagsInStore(backup), 2);
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 4);
}

INSTANTIATE_TEST_SUITE_P(Steps, StoreManagerBackupFaultTest,
                         ::testing::Values(FileSystem::FaultStep::CopyItem,
                                           FileSystem::FaultStep::SyncFile,
                                           FileSystem::FaultStep::RenameIntoPlace),
                         [](const ::testing::TestParamInfo<FileSystem::FaultStep> &info) {
                             return FileSystem::faultStepName(info.param).toStdString();
                         });

} // namespace

namespace {

// The removal of the working copy at shutdown and at a discarding start-up. The copy first
// leaves its place in one rename, into a hidden replacement folder beside it, and is removed
// there.
struct StubbornWorkingCopyCase
{
    const char *name;
    std::function<bool(StoreManagerFixture &, Error *)> run;
};

class WorkingCopyRemovalTest : public StoreManagerTest
{
protected:
    // Whether \a path is the hidden folder the working copy was taken aside into.
    bool isWorkingCopyAside(const QString &path) const
    {
        const QString name = QFileInfo(path).fileName();
        return QFileInfo(path).absolutePath() == projectsPath()
            && name.startsWith(u'.' + QFileInfo(workingCopyPath()).fileName() + u".replace-"_s);
    }
    QStringList hiddenInProjects() const
    {
        return QDir(projectsPath())
            .entryList({ QStringLiteral(".*") },
                       QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

class StoreManagerStubbornWorkingCopyTest
    : public WorkingCopyRemovalTest,
      public ::testing::WithParamInterface<StubbornWorkingCopyCase>
{
};

// A working copy that will not be removed (held by another process, say) is moved aside under
// the robust removal's "DELETABLE(n)-" name instead of failing the shutdown or the discarding
// start-up; its bytes stay on disk.
TEST_P(StoreManagerStubbornWorkingCopyTest, IsMovedAsideByTheRobustRemoval)
{
    makeCrashedProject(2, 3);
    const QByteArray storeBytes = readAll(workingCopyStorePath());
    int attempts = 0;
    QString stubborn;
    VKTDebug::Detail::RemovalOperations operations;
    operations.remove = [&](const QString &path, Error *error) {
        if (!isWorkingCopyAside(path) || attempts == 3)
            return FileSystem::removeItem(path, error);
        ++attempts;
        stubborn = path;
        return Platform::setError(error,
                                  FileSystem::fileError(EBUSY, path, FileSystem::Access::Write));
    };
    VKTDebug::Detail::ScopedRemovalOperations seam(operations);

    Error error;
    ASSERT_TRUE(GetParam().run(*this, &error)) << error.debugDescription().toStdString();
    EXPECT_EQ(attempts, 3);
    const QString aside
        = projectsPath() + QStringLiteral("/DELETABLE(1)-") + QFileInfo(stubborn).fileName();
    EXPECT_TRUE(FileSystem::isDirectory(aside));
    EXPECT_EQ(readAll(aside + u'/' + QFileInfo(workingCopyPath()).fileName() + u'/'
                      + QFileInfo(workingCopyStorePath()).fileName()),
              storeBytes);
    EXPECT_FALSE(QFileInfo::exists(workingCopyPath()));
}

// A removal that stops part-way (a kill, here a removal that takes the store file and then
// fails) leaves nothing of the working copy in its place: the next start opens the persistent
// copy with every saved object, not the working copy's older backup, and the leftover goes.
TEST_F(WorkingCopyRemovalTest, AShutdownStoppedPartWayLeavesNothingInItsPlace)
{
    makeSavedProject(2);
    auto closing = manager();
    ASSERT_TRUE(closing->startup());
    insertObjects(*closing, 3, false);
    // Saved with three more: the working copy keeps a backup of an older state.
    ASSERT_TRUE(closing->save());
    ASSERT_LT(tagsInStore(workingCopyStorePath() + u".vrqbak"_s).value_or(5), 5);
    ASSERT_EQ(tagsInStore(persistentStorePath()), 5);
    {
        const auto stopPartWay = [](const QString &path, Error *error) {
            QDirIterator it(path, { QStringLiteral("Project.sqlite") }, QDir::Files,
                            QDirIterator::Subdirectories);
            if (it.hasNext())
                QFile::remove(it.next());
            return Platform::setError(error,
                                      FileSystem::fileError(EIO, path, FileSystem::Access::Write));
        };
        const auto refuseMove = [](const QString &, const QString &to, Error *error) {
            return Platform::setError(error,
                                      FileSystem::fileError(EIO, to, FileSystem::Access::Write));
        };
        const VKTDebug::Detail::ScopedRemovalOperations seam({ stopPartWay, refuseMove });
        Error error;
        // The copy's place is free, only its removal unfinished: no failure.
        EXPECT_TRUE(closing->shutdown(&error)) << error.debugDescription().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(workingCopyPath()));
    const QStringList left = hiddenInProjects();
    EXPECT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    for (const QString &name : left)
        EXPECT_TRUE(isWorkingCopyAside(projectsPath() + u'/' + name)) << name.toStdString();

    // The next start, plain and after a repair.
    for (const bool repairFirst : { false, true }) {
        auto next = manager();
        Error error;
        EXPECT_TRUE(next->check(&error)) << error.debugDescription().toStdString();
        if (repairFirst)
            ASSERT_TRUE(next->repair(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(next->startup(&error)) << error.debugDescription().toStdString();
        EXPECT_EQ(tagsInContext(*next), 5) << repairFirst;
        EXPECT_TRUE(hiddenInProjects().isEmpty()) << hiddenInProjects().join(u' ').toStdString();
        ASSERT_TRUE(next->shutdown(&error)) << error.debugDescription().toStdString();
    }
}

const StubbornWorkingCopyCase stubbornWorkingCopyCases[] = {
    { "Shutdown",
      [](StoreManagerFixture &f, Error *error) {
          auto manager = f.manager();
          if (!manager->startup(error))
              return false;
          const bool removed = manager->shutdown(error);
          EXPECT_FALSE(manager->isStarted());
          return removed;
      } },
    { "DiscardingStartup",
      [](StoreManagerFixture &f, Error *error) {
          auto manager = f.manager(VKTRestorableStoreManagerOptionDiscardChanges);
          if (!manager->startup(error))
              return false;
          EXPECT_EQ(StoreManagerFixture::tagsInContext(*manager), 2);
          return manager->shutdown(error);
      } },
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreManagerStubbornWorkingCopyTest,
                         ::testing::ValuesIn(stubbornWorkingCopyCases),
                         [](const ::testing::TestParamInfo<StubbornWorkingCopyCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
