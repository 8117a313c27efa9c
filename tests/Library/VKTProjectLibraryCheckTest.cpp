// The library check and repair over a data folder: the folder structure, the library store and
// every project folder named by a UUID; other names are left alone.

#include "StoreManagerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTProjectLibraryCheck.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QDir>
#include <QFile>

using namespace LibraryTest;
using Platform::Error;
namespace FileSystem = Platform::FileSystem;

namespace {

// Each test puts a data folder on disk into a given state, then runs the check, the repair or both
// and compares the result and the error code. Every call builds a new check object, so nothing
// carries over between two calls except what is on disk. The folder and store paths and the
// helpers that make saved or crashed projects come from the store manager fixture. The
// parameterised tests at the end first write a library store with records, then one project
// folder, and run the check alone.
class LibraryCheckTest : public ::testing::Test, public StoreManagerFixture
{
protected:
    // Cuts the last character, the slash that ends a directory URL: "/tmp/data/" becomes
    // "/tmp/data". A URL without that slash would lose a letter of the folder name here.
    QString dataPath() const { return dataURL().toLocalFile().chopped(1); }
    QString contentsPath() const { return dataPath() + QStringLiteral("/Contents"); }
    VKTProjectLibraryCheck libraryCheck(bool allVersions = false) const
    {
        return VKTProjectLibraryCheck(allVersions, dataURL());
    }
};

TEST_F(LibraryCheckTest, AMissingDataFolderPassesAndStaysMissing)
{
    QDir(dataPath()).removeRecursively();
    EXPECT_TRUE(libraryCheck().checkWithError());
    EXPECT_TRUE(libraryCheck().repairWithError());
    // Neither call may create the folder on its way, so this stands after both of them.
    EXPECT_FALSE(FileSystem::exists(dataPath()));
}

TEST_F(LibraryCheckTest, CheckMakesMissingFoldersAndPassesASoundLibrary)
{
    makeSavedProject(2);
    // The name is no UUID, so the garbage store written into it must not be opened; if it were,
    // the check below would fail.
    QDir().mkpath(projectsPath() + QStringLiteral("/not a project"));
    writeAll(projectsPath() + QStringLiteral("/not a project/Project.sqlite"),
             QByteArray(100, 'g'));
    Error error;
    EXPECT_TRUE(libraryCheck().checkWithError(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(FileSystem::isDirectory(contentsPath()));
}

TEST_F(LibraryCheckTest, AFileNamedProjectsFailsTheCheckAndTheRepairReplacesIt)
{
    // The directory has to go first, since a file cannot be written at a path that a directory
    // holds.
    QDir(projectsPath()).removeRecursively();
    writeAll(projectsPath(), QByteArrayLiteral("a file"));
    Error error;
    EXPECT_FALSE(libraryCheck().checkWithError(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeInvalidStoreFolder);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Projects directory doesn't exist."));
    // Clears the error of the failed check, so that a failing repair prints its own error and not
    // the old one.
    error = Error();
    EXPECT_TRUE(libraryCheck().repairWithError(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(FileSystem::isDirectory(projectsPath()));
    EXPECT_TRUE(libraryCheck().checkWithError());
}

TEST_F(LibraryCheckTest, ADamagedProjectFailsTheCheckWithItsErrorAndTheRepairSetsItAside)
{
    makeSavedProject(2);
    // Cuts the saved store to zero bytes. That has an error code of its own, apart from the 259
    // expected for a store of garbage bytes.
    writeAll(persistentStorePath(), {});
    Error error;
    EXPECT_FALSE(libraryCheck().checkWithError(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeEmptyStore);
    error = Error();
    EXPECT_TRUE(libraryCheck().repairWithError(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(setAsideFolders().size(), 1);
    EXPECT_TRUE(libraryCheck().checkWithError(&error))
        << "the copy set aside is not taken for a project: "
        << error.debugDescription().toStdString();
}

TEST_F(LibraryCheckTest, AProjectWithOnlyAWorkingCopyIsCheckedOnIt)
{
    makeCrashedProject(0, 2);
    Error error;
    EXPECT_TRUE(libraryCheck().checkWithError(&error)) << error.debugDescription().toStdString();
    // Damages the same file the first check passed on. The failure that follows proves that the
    // working copy is really read and that a missing saved store is not simply skipped.
    writeAll(workingCopyStorePath(), QByteArray(4096, 'g'));
    EXPECT_FALSE(libraryCheck().checkWithError(&error));
    EXPECT_EQ(error.code(), 259);
}

TEST_F(LibraryCheckTest, AProjectLocationThatIsAFileFailsWithAnError)
{
    makeCrashedProject(0, 1);
    writeAll(persistentPath(), QByteArrayLiteral("a file"));
    Error error;
    EXPECT_FALSE(libraryCheck().checkWithError(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeInvalidStoreFolder);
    error = Error();
    EXPECT_TRUE(libraryCheck().repairWithError(&error)) << error.debugDescription().toStdString();
    // The repair leaves nothing at this path, unlike a file named Projects, which it replaces with
    // a directory.
    EXPECT_FALSE(FileSystem::exists(persistentPath()));
    EXPECT_TRUE(libraryCheck().checkWithError());
}

TEST_F(LibraryCheckTest, ADataFolderThatIsAFile)
{
    QDir(dataPath()).removeRecursively();
    writeAll(dataPath(), QByteArrayLiteral("a file"));
    Error error;
    EXPECT_FALSE(libraryCheck().checkWithError(&error));
    // Pins only that some error is reported, not which one.
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(libraryCheck().repairWithError(&error));
    // The file is removed and no folder takes its place, which leaves the missing data folder that
    // the first test accepts.
    EXPECT_FALSE(FileSystem::exists(dataPath()));
}

// Folders a creation or copy killed midway leaves: no record names them. Without a project
// object they are passed over, whatever state their store is in; a folder that holds a project,
// or that a record names, is checked and its damage still fails the check.
struct UnrecordedCase
{
    // Becomes the end of the test's name, so it must be unique among the cases and hold only
    // letters and digits.
    const char *name;
    bool recorded;
    // A null array means that no store file is written at all, while an empty but non-null one
    // gives a file of zero bytes.
    QByteArray
        storeBytes; // "<schema>": a store without objects; "<project>": a sound saved project
    bool passes;
};

class UnrecordedFolders : public LibraryCheckTest,
                          public ::testing::WithParamInterface<UnrecordedCase>
{
protected:
    // The library store with a record of \a uuid (and of an unrelated project).
    void makeLibrary(const QList<QUuid> &uuids)
    {
        auto library
            = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL(), 0);
        Error error;
        ASSERT_TRUE(library->startup(&error)) << error.debugDescription().toStdString();
        const auto context = library->managedObjectContext();
        context->performAndWait([&] {
            for (const QUuid &uuid : uuids)
                VKTProjectProxy::insertInManagedObjectContext(context.get())->setUUID(uuid);
        });
        ASSERT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
        // Closes the library store before the check opens it from the same folder.
        ASSERT_TRUE(library->shutdown(&error)) << error.debugDescription().toStdString();
    }
};

TEST_P(UnrecordedFolders, OnlyFoldersOfTheLibrarysProjectsAreChecked)
{
    const UnrecordedCase &c = GetParam();
    // This UUID has no folder on disk. The library thus holds a record in every case, and a record
    // without a folder does not fail the check by itself.
    QList<QUuid> recorded { QUuid::createUuid() };
    if (c.recorded)
        recorded.append(projectUUID());
    makeLibrary(recorded);
    if (c.storeBytes == "<project>") {
        makeSavedProject(1);
    } else if (c.storeBytes == "<schema>") {
        // The store as its creation makes it, before any object is saved.
        QDir().mkpath(persistentPath());
        // Lives only in this branch, so the coordinator is gone before the check looks at the
        // file.
        Platform::PersistentStoreCoordinator coordinator(
            VKTProjectModel::currentManagedObjectModel());
        Platform::SQLiteStoreOptions options;
        options.createIfMissing = true;
        Error error;
        ASSERT_TRUE(coordinator.addPersistentStore(Platform::SQLiteStoreType, persistentStorePath(),
                                                   options, &error))
            << error.debugDescription().toStdString();
    } else {
        QDir().mkpath(persistentPath());
        // Has to test for null and not for empty, or the cases with an empty store file would be
        // the same as a folder without one.
        if (!c.storeBytes.isNull())
            writeAll(persistentStorePath(), c.storeBytes);
    }
    Error error;
    EXPECT_EQ(libraryCheck().checkWithError(&error), c.passes)
        << error.debugDescription().toStdString();
}

// HalfWrittenStore and RecordedAndDamaged hold the same bytes, as do EmptyStoreFile and
// RecordedAndEmpty. Only the record differs within each pair, so it alone turns a pass into a
// failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnrecordedFolders,
    ::testing::Values(UnrecordedCase { "EmptyFolder", false, QByteArray(), true },
                      UnrecordedCase { "EmptyStoreFile", false, QByteArray(""), true },
                      UnrecordedCase { "HalfWrittenStore", false, QByteArray(4096, 'g'), true },
                      UnrecordedCase { "StoreWithoutProject", false, "<schema>", true },
                      UnrecordedCase { "StoreWithProject", false, "<project>", true },
                      UnrecordedCase { "RecordedAndDamaged", true, QByteArray(4096, 'g'), false },
                      UnrecordedCase { "RecordedAndEmpty", true, QByteArray(""), false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
