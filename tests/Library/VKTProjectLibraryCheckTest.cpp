// The library check and repair over a data folder: the folder structure, the library store and
// every project folder named by a UUID; other names are left alone.

#include "StoreManagerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTProjectLibraryCheck.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include <QDir>
#include <QFile>

using namespace LibraryTest;
using Platform::Error;
namespace FileSystem = Platform::FileSystem;

namespace {

class LibraryCheckTest : public ::testing::Test, public StoreManagerFixture
{
protected:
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
    EXPECT_FALSE(FileSystem::exists(dataPath()));
}

TEST_F(LibraryCheckTest, CheckMakesMissingFoldersAndPassesASoundLibrary)
{
    makeSavedProject(2);
    QDir().mkpath(projectsPath() + QStringLiteral("/not a project"));
    writeAll(projectsPath() + QStringLiteral("/not a project/Project.sqlite"),
             QByteArray(100, 'g'));
    Error error;
    EXPECT_TRUE(libraryCheck().checkWithError(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(FileSystem::isDirectory(contentsPath()));
}

TEST_F(LibraryCheckTest, AFileNamedProjectsFailsTheCheckAndTheRepairReplacesIt)
{
    QDir(projectsPath()).removeRecursively();
    writeAll(projectsPath(), QByteArrayLiteral("a file"));
    Error error;
    EXPECT_FALSE(libraryCheck().checkWithError(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeInvalidStoreFolder);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Projects directory doesn't exist."));
    error = Error();
    EXPECT_TRUE(libraryCheck().repairWithError(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(FileSystem::isDirectory(projectsPath()));
    EXPECT_TRUE(libraryCheck().checkWithError());
}

TEST_F(LibraryCheckTest, ADamagedProjectFailsTheCheckWithItsErrorAndTheRepairSetsItAside)
{
    makeSavedProject(2);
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
    EXPECT_FALSE(FileSystem::exists(persistentPath()));
    EXPECT_TRUE(libraryCheck().checkWithError());
}

TEST_F(LibraryCheckTest, ADataFolderThatIsAFile)
{
    QDir(dataPath()).removeRecursively();
    writeAll(dataPath(), QByteArrayLiteral("a file"));
    Error error;
    EXPECT_FALSE(libraryCheck().checkWithError(&error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(libraryCheck().repairWithError(&error));
    EXPECT_FALSE(FileSystem::exists(dataPath()));
}

} // namespace
