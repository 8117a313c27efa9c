// The store check, the repair of both copies from their backups and the version readers. The
// corruption table damages one copy at a time; a repair must never roll a stale journal into a
// restored store, and a copy it cannot repair is kept aside, never deleted.

#include "StoreManagerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace LibraryTest;
using Platform::Error;
namespace FileSystem = Platform::FileSystem;

namespace {

class StoreCheckTest : public ::testing::Test, public StoreManagerFixture
{
protected:
    // The library's persistent store written with the oldest library model, whose tables
    // differ from the current one's.
    std::unique_ptr<VKTRestorableStoreManager> oldLibrary(unsigned options)
    {
        auto library = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
            dataURL(), options);
        const QString path = library->persistentStoreURL().toLocalFile();
        if (!QFile::exists(path)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            Error error;
            EXPECT_TRUE(Platform::SQLiteStore::open(
                path, VKTLocalLibraryModel::allManagedObjectModels().first(), {}, &error))
                << error.debugDescription().toStdString();
            // Chosen again now that the store exists.
            library = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL(),
                                                                                          options);
        }
        return library;
    }
};

struct StoreFileCase
{
    const char *name;
    QByteArray bytes; // written over a sound store file; empty: the file is cut to zero
    bool removeFile;
    qint64 code;
};

class StoreFileCheckTest : public StoreCheckTest,
                           public ::testing::WithParamInterface<StoreFileCase>
{
};

TEST_P(StoreFileCheckTest, FailsWithItsCode)
{
    const StoreFileCase &c = GetParam();
    makeSavedProject(1);
    if (c.removeFile)
        QFile::remove(persistentStorePath());
    else
        writeAll(persistentStorePath(), c.bytes);
    Error error;
    EXPECT_FALSE(manager()->checkStoreAtURL(QUrl::fromLocalFile(persistentStorePath()), &error));
    EXPECT_EQ(error.code(), c.code) << error.debugDescription().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, StoreFileCheckTest,
                         ::testing::Values(StoreFileCase { "Empty", {}, false, 151 },
                                           StoreFileCase { "Garbage", QByteArray(4096, 'g'), false,
                                                           259 },
                                           StoreFileCase { "Missing", {}, true, 260 }),
                         [](const ::testing::TestParamInfo<StoreFileCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(StoreCheckTest, EmptyStoreNamesItsFileInTheText)
{
    makeSavedProject(1);
    writeAll(persistentStorePath(), {});
    const QUrl url = QUrl::fromLocalFile(persistentStorePath());
    Error error;
    ASSERT_FALSE(manager()->checkStoreAtURL(url, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("VKTErrorDomain"));
    EXPECT_EQ(
        error.localizedDescription(),
        QStringLiteral("Unexpected empty project found %1. (Error code: 151)").arg(url.toString()));
    EXPECT_EQ(error.userInfoValue(Platform::URLErrorKey).toUrl(), url);
}

TEST_F(StoreCheckTest, AProjectStoreWithoutItsProjectFailsWithAnError)
{
    QDir().mkpath(persistentPath());
    Error error;
    ASSERT_TRUE(Platform::SQLiteStore::open(
        persistentStorePath(), VKTProjectModel::currentManagedObjectModel(), {}, &error))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(manager()->checkStoreAtURL(QUrl::fromLocalFile(persistentStorePath()), &error));
    EXPECT_EQ(error.code(), VKTErrorCodeInvalidStoreFolder);
}

TEST_F(StoreCheckTest, AnOlderModelPassesOnlyWithAllModelVersions)
{
    auto current = oldLibrary(0);
    const QUrl storeURL = current->persistentStoreURL();
    Platform::CapturingDiagnosticsSink sink;
    Error error;
    EXPECT_FALSE(current->checkStoreAtURL(storeURL, &error));
    EXPECT_EQ(error.code(), 134100);
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_EQ(sink.events().first().name, QStringLiteral("DebugAssert"));
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(QStringLiteral("AssertMessage"))
                    .toString()
                    .contains(QStringLiteral("incompatible model version")));

    auto all = oldLibrary(VKTRestorableStoreManagerOptionAllModelVersions);
    EXPECT_EQ(
        all->versionIdentifierIfExists(),
        *VKTLocalLibraryModel::allManagedObjectModels().first().versionIdentifiers().cbegin());
    error = Error();
    EXPECT_TRUE(all->checkStoreAtURL(storeURL, &error)) << error.debugDescription().toStdString();
}

TEST_F(StoreCheckTest, CheckOfBothCopies)
{
    EXPECT_TRUE(manager()->check()) << "nothing to check";
    writeAll(persistentPath(), QByteArrayLiteral("a file"));
    Error error;
    EXPECT_FALSE(manager()->check(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeInvalidStoreFolder);
    EXPECT_TRUE(
        error.localizedDescription().startsWith(QStringLiteral("Could not create directory at ")));
}

TEST_F(StoreCheckTest, RepairRestoresTheWorkingCopyFromItsBackupAndKeepsIt)
{
    makeSavedProject(2);
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup());
        insertObjects(*manager, 3, false);
        ASSERT_TRUE(manager->autosave()); // backup: 2 tags, store: 5
    }
    const QString backup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    const QByteArray backupBytes = readAll(backup);
    writeAll(workingCopyStorePath(), QByteArray(8192, 'g'));

    auto manager = this->manager();
    EXPECT_FALSE(manager->check());
    Error error;
    ASSERT_TRUE(manager->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(readAll(backup), backupBytes);
    EXPECT_EQ(readAll(workingCopyStorePath()), backupBytes);
    EXPECT_TRUE(manager->check(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(setAsideFolders().isEmpty());
}

TEST_F(StoreCheckTest, AnUnrepairableWorkingCopyIsSetAsideAndStartupUsesThePersistentCopy)
{
    makeCrashedProject(2, 3);
    const QByteArray garbage(8192, 'g');
    writeAll(workingCopyStorePath(), garbage);
    writeAll(workingCopyStorePath() + QStringLiteral(".vrqbak"), garbage);

    Error error;
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(FileSystem::exists(workingCopyPath()));
    const QStringList aside = setAsideFolders();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(projectsPath() + u'/' + aside.first() + QStringLiteral("/Project.sqlite")),
              garbage);

    auto manager = this->manager();
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(manager->isRestoredFromWorkingCopy());
    EXPECT_EQ(tagsInContext(*manager), 2);
}

TEST_F(StoreCheckTest, RepairNeverRestoresAJournalOfAnOlderGeneration)
{
    makeSavedProject(2);
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup());
        insertObjects(*manager, 3, false);
        ASSERT_TRUE(manager->autosave());
    }
    const QString storeBackup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    const QString journalBackup = workingCopyStorePath() + QStringLiteral("-journal.vrqbak");
    // A journal backup older than the store's, and a stale journal beside the damaged store.
    writeAll(journalBackup, QByteArray(4096, 'j'));
    const auto storeBackupTime = FileSystem::attributes(storeBackup)->modificationTimeNs;
    ASSERT_TRUE(FileSystem::setModificationTime(journalBackup, storeBackupTime - 1000000000));
    writeAll(workingCopyStorePath() + QStringLiteral("-journal"), QByteArray(4096, 'j'));
    writeAll(workingCopyStorePath(), QByteArray(8192, 'g'));

    Error error;
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(readAll(workingCopyStorePath()), readAll(storeBackup));
    EXPECT_FALSE(QFile::exists(workingCopyStorePath() + QStringLiteral("-journal")));
    EXPECT_TRUE(QFile::exists(journalBackup)) << "backups stay";
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);
}

TEST_F(StoreCheckTest, RepairOfThePersistentCopy)
{
    makeSavedProject(2);
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup());
        insertObjects(*manager, 1, false);
        ASSERT_TRUE(manager->save()); // the persistent copy carries a sound backup now
        ASSERT_TRUE(manager->shutdown());
    }
    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    Error error;
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(persistentStorePath()), 2);

    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    writeAll(persistentStorePath() + QStringLiteral(".vrqbak"), QByteArray(8192, 'g'));
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(FileSystem::exists(persistentPath()));
    EXPECT_EQ(setAsideFolders().size(), 1);
}

TEST_F(StoreCheckTest, RepairOfAFileWhereTheFolderBelongs)
{
    writeAll(persistentPath(), QByteArrayLiteral("a file"));
    Error error;
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(FileSystem::exists(persistentPath()));
    EXPECT_TRUE(manager()->check());
}

TEST_F(StoreCheckTest, RepairOfAStartedManagerRaises)
{
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    EXPECT_EQ(TavrelTest::reasonOf([&] { manager->repair(); }),
              QStringLiteral("Unable to repair while the store is opened"));
}

TEST_F(StoreCheckTest, VersionReaders)
{
    const QString current
        = *VKTProjectModel::currentManagedObjectModel().versionIdentifiers().cbegin();
    EXPECT_FALSE(manager()->versionIdentifierIfExists());
    EXPECT_EQ(manager()->versionIdentifier(), current);
    Error error;
    EXPECT_FALSE(VKTPersistentStoreHelper::versionIdentifierForProjectPersistentStoreURL(
        QUrl::fromLocalFile(persistentStorePath()), &error));
    EXPECT_TRUE(error.isNull());

    makeSavedProject(1);
    EXPECT_EQ(manager()->versionIdentifierIfExists(), current);
    EXPECT_EQ(VKTPersistentStoreHelper::versionIdentifierForProjectPersistentStoreURL(
                  QUrl::fromLocalFile(persistentStorePath())),
              current);

    // A store recording no single version.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(persistentStorePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE tavrel_metadata SET value = '[]' WHERE key = "
                           "'VersionIdentifiers'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(manager()->versionIdentifierIfExists());
    EXPECT_FALSE(VKTPersistentStoreHelper::versionIdentifierForProjectPersistentStoreURL(
        QUrl::fromLocalFile(persistentStorePath()), &error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectLibraryCorrupt);

    writeAll(persistentStorePath(), {});
    EXPECT_FALSE(manager()->versionIdentifierIfExists());
}

} // namespace
