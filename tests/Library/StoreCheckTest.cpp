// The store check, the repair of both copies from their backups and the version readers. The
// corruption table damages one copy at a time; a repair must never roll a stale journal into a
// restored store, and a copy it cannot repair is kept aside, never deleted.

#include "Library/IndexDamage.h"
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
#include <QTemporaryDir>

#include <functional>

#include <sqlite3.h>

using namespace LibraryTest;
using Platform::Error;
namespace FileSystem = Platform::FileSystem;

namespace {

// Joins the test framework's base with the helpers that build saved and crashed projects, so each
// test begins with known copies and then damages one of them.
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
        // The store is written on the first call alone. A later call with other options finds the
        // file and answers a manager for the same store, which lets a test compare two managers on
        // one file.
        if (!QFile::exists(path)) {
            // Opening the store does not replace this step: the folder has to exist before SQLite
            // can create a file in it.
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
    // Used as the test's name suffix, so it holds letters and digits without spaces.
    const char *name;
    QByteArray bytes; // written over a sound store file; empty: the file is cut to zero
    bool removeFile;
    // The error code expected from the check.
    qint64 code;
};

class StoreFileCheckTest : public StoreCheckTest,
                           public ::testing::WithParamInterface<StoreFileCase>
{
};

TEST_P(StoreFileCheckTest, FailsWithItsCode)
{
    const StoreFileCase &c = GetParam();
    // Starts from a sound saved project, so the damage made next is the one thing that can fail
    // the check.
    makeSavedProject(1);
    // Removal goes before the bytes: the Missing case has empty bytes too, and without this flag
    // it would be the same as the Empty case.
    if (c.removeFile)
        QFile::remove(persistentStorePath());
    else
        writeAll(persistentStorePath(), c.bytes);
    Error error;
    EXPECT_FALSE(manager()->checkStoreAtURL(QUrl::fromLocalFile(persistentStorePath()), &error));
    EXPECT_EQ(error.code(), c.code) << error.debugDescription().toStdString();
}

// Three failures that must stay distinct: a file of length zero gives 151, 4096 letters that are
// no SQLite database give 259, and an absent file gives 260.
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
    // The text holds the URL in its string form, so the expected sentence is built from the same
    // URL that was checked.
    EXPECT_EQ(
        error.localizedDescription(),
        QStringLiteral("Unexpected empty project found %1. (Error code: 151)").arg(url.toString()));
    // The URL is also kept as a value in the error, so a caller can get the file without taking
    // the text apart.
    EXPECT_EQ(error.userInfoValue(Platform::URLErrorKey).toUrl(), url);
}

TEST_F(StoreCheckTest, AProjectStoreWithoutItsProjectFailsWithAnError)
{
    QDir().mkpath(persistentPath());
    Error error;
    // The file is a valid store with the current model's tables but no project object in it. Such
    // a store passes as a database, so the check has to look at the contents as well.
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
    // Created after the old library was written, so the single event expected below comes from the
    // check and not from the preparation.
    Platform::CapturingDiagnosticsSink sink;
    Error error;
    EXPECT_FALSE(current->checkStoreAtURL(storeURL, &error));
    EXPECT_EQ(error.code(), 134100);
    // Asserted, not just expected, because first() on an empty list would be invalid.
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_EQ(sink.events().first().name, QStringLiteral("DebugAssert"));
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(QStringLiteral("AssertMessage"))
                    .toString()
                    .contains(QStringLiteral("incompatible model version")));

    // The file exists by now, so this call opens nothing new; it answers a manager for the same
    // store that accepts the older models.
    auto all = oldLibrary(VKTRestorableStoreManagerOptionAllModelVersions);
    EXPECT_EQ(
        all->versionIdentifierIfExists(),
        *VKTLocalLibraryModel::allManagedObjectModels().first().versionIdentifiers().cbegin());
    // Cleared so that a message printed by the next check cannot show the 134100 from the first
    // one.
    error = Error();
    EXPECT_TRUE(all->checkStoreAtURL(storeURL, &error)) << error.debugDescription().toStdString();
}

TEST_F(StoreCheckTest, CheckOfBothCopies)
{
    // With neither copy on disk the check passes: absence is the normal state before a first start
    // and not damage.
    EXPECT_TRUE(manager()->check()) << "nothing to check";
    // A plain file now stands where the persistent copy's folder belongs.
    writeAll(persistentPath(), QByteArrayLiteral("a file"));
    Error error;
    EXPECT_FALSE(manager()->check(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeInvalidStoreFolder);
    // Only the beginning is compared, as the path that follows differs from run to run.
    EXPECT_TRUE(
        error.localizedDescription().startsWith(QStringLiteral("Could not create directory at ")));
}

TEST_F(StoreCheckTest, RepairRestoresTheWorkingCopyFromItsBackupAndKeepsIt)
{
    makeSavedProject(2);
    {
        // The qualifier is needed: the new variable's name already hides the helper inside its own
        // initialiser, so a plain manager() would refer to the variable.
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup());
        // Taken before the insertion, so the backup holds the 2 saved tags. The autosave below
        // then brings the store to 5 while the backup stays behind. The block ends without a
        // shutdown, which leaves the working copy on disk for the repair.
        manager->refreshBackups();
        insertObjects(*manager, 3, false);
        ASSERT_TRUE(manager->autosave()); // backup: 2 tags, store: 5
    }
    const QString backup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    // Read before the repair, so the comparison below can show that the backup itself was not
    // altered.
    const QByteArray backupBytes = readAll(backup);
    writeAll(workingCopyStorePath(), QByteArray(8192, 'g'));

    auto manager = this->manager();
    // Confirms that the damage is seen at all; otherwise a repair that did nothing would pass the
    // test.
    EXPECT_FALSE(manager->check());
    Error error;
    ASSERT_TRUE(manager->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(readAll(backup), backupBytes);
    // The store equals the backup byte for byte, so the backup was copied and not moved. The 3
    // tags added after it are lost, which is the price of this repair.
    EXPECT_EQ(readAll(workingCopyStorePath()), backupBytes);
    EXPECT_TRUE(manager->check(&error)) << error.debugDescription().toStdString();
    // A copy that could be restored is not set aside as well.
    EXPECT_TRUE(setAsideFolders().isEmpty());
}

TEST_F(StoreCheckTest, AnUnrepairableWorkingCopyIsSetAsideAndStartupUsesThePersistentCopy)
{
    // The persistent copy has 2 tags and the working copy 3 more, so the number of tags found
    // later tells which copy was used.
    makeCrashedProject(2, 3);
    const QByteArray garbage(8192, 'g');
    writeAll(workingCopyStorePath(), garbage);
    // With store and backup both damaged, nothing is left in this folder to restore from.
    writeAll(workingCopyStorePath() + QStringLiteral(".vrqbak"), garbage);

    Error error;
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    // repair() still answers true: the working copy's place is free again, and the persistent copy
    // can be used.
    EXPECT_FALSE(FileSystem::exists(workingCopyPath()));
    const QStringList aside = setAsideFolders();
    ASSERT_EQ(aside.size(), 1);
    // The damaged store is kept unchanged in the folder set aside, so its contents are still there
    // for a later rescue.
    EXPECT_EQ(readAll(projectsPath() + u'/' + aside.first() + QStringLiteral("/Project.sqlite")),
              garbage);

    auto manager = this->manager();
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(manager->isRestoredFromWorkingCopy());
    // 2 and not 5: the project was started from the persistent copy.
    EXPECT_EQ(tagsInContext(*manager), 2);
}

TEST_F(StoreCheckTest, RepairNeverRestoresAJournalOfAnOlderGeneration)
{
    makeSavedProject(2);
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup());
        manager->refreshBackups();
        insertObjects(*manager, 3, false);
        ASSERT_TRUE(manager->autosave());
    }
    const QString storeBackup = workingCopyStorePath() + QStringLiteral(".vrqbak");
    // SQLite plays back a journal it finds beside a store when it opens it. Pages from another
    // generation would then be written into the restored file, so the journal has to belong to the
    // store's backup.
    const QString journalBackup = workingCopyStorePath() + QStringLiteral("-journal.vrqbak");
    // A journal backup older than the store's, and a stale journal beside the damaged store.
    writeAll(journalBackup, QByteArray(4096, 'j'));
    const auto storeBackupTime = FileSystem::attributes(storeBackup)->modificationTimeNs;
    // The difference is 1000000000 nanoseconds, one second, which makes the journal's backup
    // clearly the older of the two.
    ASSERT_TRUE(FileSystem::setModificationTime(journalBackup, storeBackupTime - 1000000000));
    writeAll(workingCopyStorePath() + QStringLiteral("-journal"), QByteArray(4096, 'j'));
    writeAll(workingCopyStorePath(), QByteArray(8192, 'g'));

    Error error;
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(readAll(workingCopyStorePath()), readAll(storeBackup));
    // Neither journal may remain under the live name: the stale one belongs to the damaged store,
    // and the backed-up one is older than the store's backup.
    EXPECT_FALSE(QFile::exists(workingCopyStorePath() + QStringLiteral("-journal")));
    EXPECT_TRUE(QFile::exists(journalBackup)) << "backups stay";
    // Opening the store and counting shows it is usable; 2 is the number of tags at the time of
    // the backup.
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);
}

TEST_F(StoreCheckTest, RepairOfThePersistentCopy)
{
    makeSavedProject(2);
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->startup());
        // Made in the working copy with 2 tags in it. The save below carries this backup into the
        // persistent copy along with a store of 3 tags.
        manager->refreshBackups();
        insertObjects(*manager, 1, false);
        ASSERT_TRUE(manager->save()); // the persistent copy carries a sound backup now
        // A proper shutdown leaves no working copy behind, so the repairs below concern the
        // persistent copy alone.
        ASSERT_TRUE(manager->shutdown());
    }
    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    Error error;
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    // 2 and not 3, since the backup is older than the last inserted tag.
    EXPECT_EQ(tagsInStore(persistentStorePath()), 2);

    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    // Now the backup is damaged too, so this second repair has to clear the folder away instead of
    // restoring it.
    writeAll(persistentStorePath() + QStringLiteral(".vrqbak"), QByteArray(8192, 'g'));
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(FileSystem::exists(persistentPath()));
    // Exactly one folder after two repairs also shows that the first repair set nothing aside.
    EXPECT_EQ(setAsideFolders().size(), 1);
}

TEST_F(StoreCheckTest, RepairOfAFileWhereTheFolderBelongs)
{
    writeAll(persistentPath(), QByteArrayLiteral("a file"));
    Error error;
    // There is no store and no backup to restore, so repairing means freeing the place. The check
    // then passes as it does for a project without copies.
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(FileSystem::exists(persistentPath()));
    EXPECT_TRUE(manager()->check());
}

// A started manager has its store open, and a repair exchanges store files. Calling it then is a
// mistake in the calling code, so it raises instead of answering false with an error.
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
    // Without a store there is no version to read. The plain reader falls back to the current
    // model's version, while the other one answers nothing.
    EXPECT_FALSE(manager()->versionIdentifierIfExists());
    EXPECT_EQ(manager()->versionIdentifier(), current);
    Error error;
    EXPECT_FALSE(VKTPersistentStoreHelper::versionIdentifierForProjectPersistentStoreURL(
        QUrl::fromLocalFile(persistentStorePath()), &error));
    // A missing store is not a failure for this reader: it answers nothing and leaves the error
    // null, so callers must check both.
    EXPECT_TRUE(error.isNull());

    makeSavedProject(1);
    EXPECT_EQ(manager()->versionIdentifierIfExists(), current);
    EXPECT_EQ(VKTPersistentStoreHelper::versionIdentifierForProjectPersistentStoreURL(
                  QUrl::fromLocalFile(persistentStorePath())),
              current);

    // A store recording no single version.
    sqlite3 *db = nullptr;
    // The metadata is changed through SQLite directly, as the damage has to be in the recorded
    // versions while the rest of the store stays sound.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(persistentStorePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE tavrel_metadata SET value = '[]' WHERE key = "
                           "'VersionIdentifiers'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the readers run, so they open the file without this connection on it.
    sqlite3_close(db);
    EXPECT_FALSE(manager()->versionIdentifierIfExists());
    EXPECT_FALSE(VKTPersistentStoreHelper::versionIdentifierForProjectPersistentStoreURL(
        QUrl::fromLocalFile(persistentStorePath()), &error));
    // Unlike the missing store, a store that exists but names no single version is reported as an
    // error.
    EXPECT_EQ(error.code(), VKTErrorCodeProjectLibraryCorrupt);

    writeAll(persistentStorePath(), {});
    // A file of length zero answers nothing as well, although a file exists.
    EXPECT_FALSE(manager()->versionIdentifierIfExists());
}

// Openings and saves run the quick check; the full check runs for a working copy left by an end
// that was not clean and for a store marked for repair. The damage is one the quick check cannot
// see: an index entry for a row that is gone.
struct CheckDepthCase
{
    const char *name;
    bool crashed; // a working copy was left behind, damaged; else the persistent copy is
    bool marked; // the persistent copy carries the repair mark
    // The expected answer of check() when no depth is passed and it has to choose one itself.
    bool checkPasses;
};

class StoreCheckDepthTest : public StoreCheckTest,
                            public ::testing::WithParamInterface<CheckDepthCase>
{
};

TEST_P(StoreCheckDepthTest, TheFullCheckRunsWhereItBuysSafety)
{
    const CheckDepthCase &c = GetParam();
    // One copy is damaged per case. In the crashed case the persistent copy stays sound, so a
    // failing check must come from the working copy.
    if (c.crashed) {
        makeCrashedProject(2, 3);
        ASSERT_TRUE(damageAnIndex(workingCopyStorePath()));
    } else {
        makeSavedProject(3);
        ASSERT_TRUE(damageAnIndex(persistentStorePath()));
    }
    const QString damaged = c.crashed ? workingCopyStorePath() : persistentStorePath();
    auto manager = this->manager();
    Error error;
    // The two explicit depths are tried on the same file first. Quick must pass and full must
    // fail, which proves that the damage is of the kind that tells the depths apart.
    EXPECT_TRUE(
        manager->checkStoreAtURL(QUrl::fromLocalFile(damaged), VKTStoreCheckDepth::Quick, &error))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(
        manager->checkStoreAtURL(QUrl::fromLocalFile(damaged), VKTStoreCheckDepth::Full, &error));
    EXPECT_EQ(error.code(), Platform::FileReadCorruptFileError);
    if (c.marked)
        ASSERT_TRUE(manager->markForRepair());
    // In the two cases without a mark this also shows that the failed full check above did not set
    // one.
    EXPECT_EQ(manager->isMarkedForRepair(), c.marked);
    error = Error();
    // Since quick passes and full fails on this damage, the answer reveals which depth check()
    // chose.
    EXPECT_EQ(manager->check(&error), c.checkPasses) << error.debugDescription().toStdString();
}

// In the first case the check passes although the copy is damaged, because an opening is checked
// quickly. The mark in the second and the leftover working copy in the third bring the full check
// and with it the failure.
const CheckDepthCase checkDepthCases[] = {
    { "PersistentCopyAtAnOpening", false, false, true },
    { "PersistentCopyMarkedForRepair", false, true, false },
    { "WorkingCopyLeftByAnEndThatWasNotClean", true, false, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreCheckDepthTest, ::testing::ValuesIn(checkDepthCases),
                         [](const ::testing::TestParamInfo<CheckDepthCase> &info) {
                             return std::string(info.param.name);
                         });

// The background check of the persistent copy: damage it finds marks the copy for repair, and the
// working copy made from the damaged copy can no longer replace it (the save checks fully); the
// repair at the next opening clears the mark and never deletes a copy.
TEST_F(StoreCheckTest, TheBackgroundCheckMarksADamagedPersistentCopyForRepair)
{
    makeSavedProject(3);
    ASSERT_TRUE(damageAnIndex(persistentStorePath()));
    // Kept to show later that the refused save left the persistent copy exactly as it was.
    const QByteArray damagedBytes = readAll(persistentStorePath());
    {
        auto manager = this->manager();
        ASSERT_TRUE(manager->check()) << "the quick check of an opening passes";
        // The working copy is made from the damaged persistent copy here, and the damaged index
        // comes along.
        ASSERT_TRUE(manager->startup());
        // The check is handed out as a callable, so it can be run apart from the manager's own
        // calls. The test calls it in place, which keeps the order of events fixed.
        const VKTRestorableStoreManager::PersistentCopyCheck check = manager->persistentCopyCheck();
        Error error;
        EXPECT_FALSE(check(&error));
        EXPECT_EQ(error.code(), Platform::FileReadCorruptFileError);
        EXPECT_TRUE(manager->isMarkedForRepair());

        // Gives the save something new to write.
        insertObjects(*manager, 1, false);
        // The refusal comes from the full check of the working copy. A quick one would pass, and
        // the damage would be saved over the persistent copy.
        EXPECT_FALSE(manager->save(&error)) << "the damaged working copy replaced the copy";
        EXPECT_EQ(readAll(persistentStorePath()), damagedBytes);
        // The failed save must not clear the mark, or the next opening would be checked quickly
        // and miss the damage.
        EXPECT_TRUE(manager->isMarkedForRepair());
        ASSERT_TRUE(manager->shutdown());
    }
    auto manager = this->manager();
    // The same damage passed at the first opening above; now the mark makes the check a full one.
    EXPECT_FALSE(manager->check());
    Error error;
    ASSERT_TRUE(manager->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(manager->isMarkedForRepair());
    // Its backup (made before the project object existed) cannot stand in: the copy is set
    // aside, not deleted.
    EXPECT_EQ(setAsideFolders().size(), 1);
    EXPECT_FALSE(FileSystem::exists(persistentPath()));
}

// A save replaces the persistent copy while the background check reads it: a store that went
// missing meanwhile tells nothing of damage and marks nothing.
TEST_F(StoreCheckTest, ABackgroundCheckThatFindsNoStoreMarksNothing)
{
    makeSavedProject(3);
    auto manager = this->manager();
    // The store file goes while its folder stays, as in the moment when a save is exchanging the
    // copy.
    ASSERT_TRUE(FileSystem::removeItem(persistentStorePath()));
    Error error;
    // The answer is true: finding no store is treated as nothing to report, so no needless repair
    // follows at the next opening.
    EXPECT_TRUE(manager->checkPersistentCopy(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(manager->isMarkedForRepair());
}

TEST_F(StoreCheckTest, ASoundPersistentCopyPassesTheBackgroundCheckUnmarked)
{
    makeSavedProject(3);
    auto manager = this->manager();
    ASSERT_TRUE(manager->startup());
    Error error;
    EXPECT_TRUE(manager->persistentCopyCheck()(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(manager->isMarkedForRepair());
    insertObjects(*manager, 1, false);
    // The counterpart to the refused save above: with sound copies the full check lets the save
    // through.
    EXPECT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
}

// Store files, side files, backups and copy folders that are symbolic links lead out of the
// library: the check refuses them, start-up never opens a store read-write through one, and
// repair sets the copy aside as it is. The target outside is never written.
struct LinkedStoreFileCase
{
    // Used as the test's name suffix. The cases are built outside any test, so the fixture is
    // passed to the function below as an argument.
    const char *name;
    // Makes the link in the working copy to a file or folder in \a outside; answers the target.
    std::function<QString(StoreManagerFixture &, const QString &outside)> link;
};

class StoreCheckLinkTest : public StoreCheckTest,
                           public ::testing::WithParamInterface<LinkedStoreFileCase>
{
};

QString linkTo(const QString &path, const QString &target)
{
    // A link cannot be created over an existing name. The removal is tried first, and its failure
    // is accepted when nothing is there, as for a journal that never existed.
    EXPECT_TRUE(FileSystem::removeItem(path) || !FileSystem::exists(path));
    EXPECT_TRUE(FileSystem::createSymbolicLink(path, target));
    return target;
}

TEST_P(StoreCheckLinkTest, IsRefusedAndSetAside)
{
    makeCrashedProject(2, 1);
    QTemporaryDir outside;
    const QString target = GetParam().link(*this, outside.path());
    // Read after the link is made and before the manager runs, so any write through the link would
    // show as a difference.
    const QByteArray targetBytes = readAll(target);
    // A function and not a list, because the folder is read again after each step. Hidden names
    // are included, so side files SQLite might create beside the target are seen.
    const auto listing
        = [&] { return QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden); };
    const QStringList outsideBefore = listing();

    Error error;
    EXPECT_FALSE(manager()->check(&error));
    EXPECT_FALSE(error.isNull());
    {
        auto manager = this->manager();
        error = Error();
        // Both outcomes are allowed: start-up may refuse, or it may use the persistent copy. What
        // it must not do is restore from the linked working copy.
        if (manager->startup(&error)) {
            EXPECT_FALSE(manager->isRestoredFromWorkingCopy())
                << "the working copy was opened through a link";
            EXPECT_TRUE(manager->shutdown());
        }
    }
    EXPECT_EQ(listing(), outsideBefore) << "a file appeared beside the target";
    if (QFileInfo(target).isFile()) {
        EXPECT_EQ(readAll(target), targetBytes);
    }

    // The first half may have moved or removed the working copy, so a new one is made and linked
    // again before the repair is tried.
    makeCrashedProject(0, 0);
    GetParam().link(*this, outside.path());
    // The start-up above may already have set a copy aside, so the repair is measured by the
    // difference and not by the total.
    const int asideBefore = int(setAsideFolders().size());
    ASSERT_TRUE(manager()->repair(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(int(setAsideFolders().size()), asideBefore + 1);
    EXPECT_EQ(listing(), outsideBefore);
}

// In each case the function answers the path of a file outside the library whose bytes the test
// can compare.
const LinkedStoreFileCase linkedStoreFileCases[] = {
    { "StoreFile",
      [](StoreManagerFixture &f, const QString &outside) -> QString {
          const QString target = outside + QStringLiteral("/Project.sqlite");
          // The function runs twice per test with the same outside folder, and QFile::copy() does
          // not overwrite, so the target of the first run has to go.
          QFile::remove(target);
          EXPECT_TRUE(QFile::copy(f.workingCopyStorePath(), target));
          return linkTo(f.workingCopyStorePath(), target);
      } },
    { "Journal",
      [](StoreManagerFixture &f, const QString &outside) -> QString {
          const QString target = outside + QStringLiteral("/passwd");
          writeAll(target, QByteArrayLiteral("root:x:0:0::/root:/bin/sh\n"));
          return linkTo(f.workingCopyStorePath() + QStringLiteral("-journal"), target);
      } },
    { "Backup",
      [](StoreManagerFixture &f, const QString &outside) -> QString {
          const QString target = outside + QStringLiteral("/notes.txt");
          writeAll(target, QByteArrayLiteral("the user's notes"));
          return linkTo(f.workingCopyStorePath() + QStringLiteral(".vrqbak"), target);
      } },
    { "WorkingCopyFolder",
      [](StoreManagerFixture &f, const QString &outside) -> QString {
          const QString target = outside + QStringLiteral("/Copy");
          // Clears the folder from the first run, for the same reason as in the store file's case.
          FileSystem::removeItem(target);
          // Copied out before the original is removed and replaced by the link, so the link leads
          // to a complete and sound working copy.
          EXPECT_TRUE(FileSystem::copyItem(f.workingCopyPath(), target));
          FileSystem::removeItem(f.workingCopyPath());
          EXPECT_TRUE(FileSystem::createSymbolicLink(f.workingCopyPath(), target));
          // Answers the store inside the linked folder, since a folder has no bytes to compare.
          return target + QStringLiteral("/Project.sqlite");
      } },
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreCheckLinkTest, ::testing::ValuesIn(linkedStoreFileCases),
                         [](const ::testing::TestParamInfo<LinkedStoreFileCase> &info) {
                             return std::string(info.param.name);
                         });

// SQLite opens a store it may not write read-only without a word, and every autosave then
// fails: start-up refuses it with an error that names the file and leaves the copy where it is.
TEST_F(StoreCheckTest, AStoreThatCannotBeWrittenIsRefusedAtStartupByName)
{
    makeCrashedProject(2, 1);
    // Read permission is left, so the file can still be opened and read; it is the writing that is
    // ruled out.
    ASSERT_TRUE(FileSystem::setPermissions(workingCopyStorePath(), 0444));
    auto manager = this->manager();
    Error error;
    EXPECT_FALSE(manager->startup(&error));
    EXPECT_EQ(error.code(), Platform::FileWriteNoPermissionError);
    EXPECT_TRUE(error.localizedDescription().contains(workingCopyStorePath()))
        << error.localizedDescription().toStdString();
    // The store is sound and holds unsaved work, so a refusal for missing permission must not be
    // handled like damage.
    EXPECT_TRUE(setAsideFolders().isEmpty());
    EXPECT_TRUE(FileSystem::exists(workingCopyStorePath()));
    ASSERT_TRUE(FileSystem::setPermissions(workingCopyStorePath(), 0644));
    // The same manager starts once the permission is back, so a refused start-up leaves it usable,
    // and the working copy is then restored.
    EXPECT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(manager->isRestoredFromWorkingCopy());
}

} // namespace
