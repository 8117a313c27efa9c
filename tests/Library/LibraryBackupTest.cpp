// The backup of the data folder and the switch to another application files folder, each run
// through an action context. Backup: what is copied (and what not), the live library store copied
// consistently while it is open, the same-version rule, and that a failed or cancelled run never
// costs the older backup. Switch: the folder relations that must be refused, the modes, and that
// the current library is never copied or removed while its store is open.

#include "Library/VKTBackupAction.h"
#include "Library/VKTSwitchLibraryAction.h"

#include "LibraryControllerFixture.h"
#include "StoreManagerFixture.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/NSURL+VKTAdditions.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
using LibraryTest::readAll;
using LibraryTest::writeAll;

namespace {

// Base of the backup and switch fixtures. It gives a test its own temporary folder with the
// application files folder set to "Lib" in it. That setting belongs to the whole process, so
// TearDown() has to reset it or the next test would start in a deleted folder.
class ApplicationFilesFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The canonical path is needed because the tests compare paths as text. If the temporary
        // directory is itself reached through a symbolic link, an unresolved root could differ
        // from a resolved result for the same folder.
        root = QDir(folder.path()).canonicalPath();
        useApplicationFiles(root + u"/Lib"_s);
    }
    void TearDown() override
    {
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }
    static void useApplicationFiles(const QString &path)
    {
        Platform::UserDefaults::standardUserDefaults().setObject(
            path, VKTResourceManager::applicationFilesPathDefaultsKey());
    }
    // The recorded location as the resource manager reports it. cleanPath() drops a trailing
    // slash, so the result can be compared with root + "/Lib".
    static QString applicationFilesPath()
    {
        return QDir::cleanPath(
            VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile());
    }
    QString data() const { return root + u"/Lib/Data"_s; }
    // A failed ASSERT here ends only this helper, not the calling test, although the test is still
    // marked as failed.
    void makeFile(const QString &path, const QByteArray &bytes) const
    {
        ASSERT_TRUE(FS::ensureDirectory(QFileInfo(path).absolutePath()));
        writeAll(path, bytes);
    }
    // Runs the action inside a progress monitor, where it can find the cancelled state. The flag
    // is set before the block starts, so a cancelled run is cancelled from its first step and not
    // halfway through.
    template<typename Action>
    VKTActionResultPtr perform(const std::shared_ptr<Action> &action, bool cancelled = false)
    {
        VKTActionContext context;
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.setCancelled(cancelled);
        monitor.performBlock([&] { result = context.performAction(action); });
        return result;
    }
    // Hidden entries are included so that a temporary item with a leading dot shows up as a
    // leftover. Sorting by name lets the callers compare with a fixed list.
    QStringList entries(const QString &path) const
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name);
    }

    QTemporaryDir folder;
    QString root;
};

// --- Backup ---

class Backup : public ApplicationFilesFolder
{
protected:
    QString backup() const { return root + u"/Lib/Data Repair Backup 1"_s; }
    // A backup that went well reports "unchanged", not "success", because the library itself stays
    // as it was. The tests therefore check isUnchanged().
    VKTActionResultPtr backUp(bool cancelled = false)
    {
        return perform(std::make_shared<VKTBackupAction>(QUrl::fromLocalFile(backup())), cancelled);
    }
    // A data folder of every kind of item, with a version file holding \a version.
    void makeData(const QByteArray &version = "4")
    {
        makeFile(data() + u"/Contents/0123456789ABCDEF0123456789ABCDEF.txt"_s, "content");
        makeFile(data() + u"/Projects/P/Project.sqlite.vrqbak"_s, "backup bytes");
        // Caches, Build.txt and Data.plist are here to be left out: the copy test expects none of
        // them in the backup.
        makeFile(data() + u"/Caches/cache"_s, "cache");
        makeFile(data() + u"/Build.txt"_s, "12");
        makeFile(data() + u"/Data.plist"_s, "plist");
        makeFile(data() + u"/Version.txt"_s, version);
    }
    // "old-item" marks the older backup: while it is there, the backup was not replaced. A null
    // version writes no version file, which is a different case from an empty one.
    void makeOldBackup(const QByteArray &version)
    {
        makeFile(backup() + u"/old-item"_s, "old");
        if (!version.isNull())
            makeFile(backup() + u"/Version.txt"_s, version);
    }
};

TEST_F(Backup, WithoutADataFolderNothingIsMade)
{
    EXPECT_TRUE(backUp()->isUnchanged());
    EXPECT_FALSE(FS::exists(backup()));
}

TEST_F(Backup, CopiesTheLibraryItemsAndLeavesTheRestOut)
{
    makeData();
    // The library open and written, as during a repair of a project: its working copy is live.
    auto manager = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
        QUrl::fromLocalFile(data() + u'/'), 0);
    Platform::Error error;
    // Starting and saving put the store file on disk and keep it open, so the backup below meets a
    // live database and not a plain file.
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
    const QString workingCopy = data() + u"/Library Working Copy"_s;
    const QString liveStore = workingCopy + u"/Library.sqlite"_s;
    ASSERT_TRUE(FS::exists(liveStore));
    // A stale log beside the live store (which does not use one) must not travel with its
    // consistent copy: beside the copy it could be taken for the copy's own.
    writeAll(liveStore + u"-wal"_s, "stale log");

    ASSERT_TRUE(backUp()->isUnchanged());

    // The list is exact, so an extra item fails the test as surely as a missing one. The two
    // library folders come from the store manager, the rest from makeData().
    EXPECT_EQ(entries(backup()),
              (QStringList { u"Contents"_s, u"Library"_s, u"Library Working Copy"_s, u"Projects"_s,
                             u"Version.txt"_s }));
    EXPECT_EQ(readAll(backup() + u"/Projects/P/Project.sqlite.vrqbak"_s), "backup bytes");
    EXPECT_EQ(readAll(backup() + u"/Version.txt"_s), "4");
    const QString copiedStore = backup() + u"/Library Working Copy/Library.sqlite"_s;
    // Reading the metadata shows that the copy is a readable store. A check for existence alone
    // would accept a torn or truncated file.
    EXPECT_TRUE(Platform::SQLiteStore::metadataForStoreAtPath(copiedStore, &error).has_value())
        << error.debugDescription().toStdString();
    EXPECT_FALSE(FS::exists(copiedStore + u"-wal"_s));
    EXPECT_TRUE(FS::exists(backup() + u"/Library/Library.sqlite"_s));
    // The store stays usable: the copy took and dropped none of its locks.
    EXPECT_TRUE(manager->autosave(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(manager->shutdown(&error));

    const QString content = u"/Contents/0123456789ABCDEF0123456789ABCDEF.txt"_s;
    EXPECT_EQ(readAll(backup() + content), "content");
    // Where the file system has hard links, a content file is linked and not duplicated, so both
    // names must share one inode. Elsewhere only the equal bytes checked above count.
    if (VKTAdditions::vkt_supportsHardLinks(QUrl::fromLocalFile(root)))
        EXPECT_EQ(FS::attributes(backup() + content)->inode,
                  FS::attributes(data() + content)->inode);
    // Nothing of the run is left beside the backup.
    EXPECT_EQ(entries(root + u"/Lib"_s), (QStringList { u"Data"_s, u"Data Repair Backup 1"_s }));
}

// Both link targets exist, so a link that was copied could not be missed as a dangling one. The
// last check makes sure that leaving a link out does not touch what it points to.
TEST_F(Backup, ASymbolicLinkIsLeftOutNotFollowed)
{
    makeData();
    makeFile(root + u"/outside/secret"_s, "outside");
    ASSERT_TRUE(FS::createSymbolicLink(data() + u"/Projects/link"_s, root + u"/outside"_s));
    ASSERT_TRUE(FS::createSymbolicLink(data() + u"/Contents/passwd"_s, u"/etc/passwd"_s));
    ASSERT_TRUE(backUp()->isUnchanged());
    EXPECT_FALSE(FS::attributes(backup() + u"/Projects/link"_s));
    EXPECT_FALSE(FS::attributes(backup() + u"/Contents/passwd"_s));
    EXPECT_TRUE(FS::exists(backup() + u"/Projects"_s));
    EXPECT_EQ(readAll(root + u"/outside/secret"_s), "outside");
}

// One pair of version files and whether the older backup must give way. Null and empty differ:
// null means that the file does not exist.
struct VersionCase
{
    const char *name;
    QByteArray dataVersion; // null: no version file
    QByteArray backupVersion; // null: no version file
    bool replaced;
};

class BackupVersion : public Backup, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(BackupVersion, ReplacesAnOlderBackupUnlessOfTheSameVersion)
{
    const VersionCase &c = GetParam();
    // makeData() writes a version file in any case, so the case without one writes a placeholder
    // and removes the file afterwards.
    makeData(c.dataVersion.isNull() ? QByteArray("x") : c.dataVersion);
    if (c.dataVersion.isNull())
        ASSERT_TRUE(FS::removeItem(data() + u"/Version.txt"_s));
    makeOldBackup(c.backupVersion);
    ASSERT_TRUE(backUp()->isUnchanged());
    // The two checks move in opposite directions: a replaced backup has lost "old-item" and gained
    // "Contents", a kept one the reverse. A mixture of old and new items fails either way.
    EXPECT_EQ(FS::exists(backup() + u"/old-item"_s), !c.replaced);
    EXPECT_EQ(FS::exists(backup() + u"/Contents"_s), c.replaced);
}

// Versions are compared as numbers: "4\n" and " \t4 trailing" both read as 4, so the backup stays.
// Equal numbers are not enough when they are 0: "0" and "four" both read as 0, which does not
// count as a known version, so the backup is replaced.
const VersionCase versionCases[] = {
    { "SameVersionKeeps", "4", "4", false },
    { "SameVersionAfterWhiteSpaceKeeps", "4\n", " \t4 trailing", false },
    { "OtherVersionReplaces", "5", "4", true },
    { "VersionZeroReplaces", "0", "0", true },
    { "TextWithoutANumberReplaces", "four", "four", true },
    { "BackupWithoutVersionReplaces", "4", QByteArray(), true },
    { "DataWithoutVersionReplaces", QByteArray(), "4", true },
};
// The name becomes part of the test name, so it must be unique within the list and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BackupVersion, ::testing::ValuesIn(versionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// "Lib/Version.txt", beside the data folder, stands in when the data folder has no version file.
// Here it gives 4, equal to the backup's 4, so the backup stays. Without this fallback the missing
// version would differ from 4 and the backup would be replaced, as in DataWithoutVersionReplaces.
TEST_F(Backup, TheOlderVersionFileIsReadWhenTheDataHasNone)
{
    makeData();
    ASSERT_TRUE(FS::removeItem(data() + u"/Version.txt"_s));
    makeFile(root + u"/Lib/Version.txt"_s, "4");
    makeOldBackup("4");
    ASSERT_TRUE(backUp()->isUnchanged());
    EXPECT_TRUE(FS::exists(backup() + u"/old-item"_s));
}

TEST_F(Backup, AFailedCopyKeepsTheOlderBackupAndLeavesNothingBehind)
{
    makeData();
    // Version 3 differs from the data's 4, so the run really gets as far as copying. With equal
    // versions the older backup would be kept without a copy.
    makeOldBackup("3");
    const QString failing = u"Project.sqlite.vrqbak"_s;
    VKTActionResultPtr result;
    {
        // The hook returns 0 to let a step go on and an errno value to make it fail. Only the copy
        // of this one file fails, and the hook is gone before the checks below use the file
        // system.
        FS::ScopedFaultHook hook([&](FS::FaultStep step, const QString &path) {
            return step == FS::FaultStep::CopyItem && path.endsWith(failing) ? EIO : 0;
        });
        result = backUp();
    }
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(readAll(backup() + u"/old-item"_s), "old");
    EXPECT_FALSE(FS::exists(backup() + u"/Contents"_s));
    // A partial copy must be cleared away too: beside the data there may be only the older backup.
    EXPECT_EQ(entries(root + u"/Lib"_s), (QStringList { u"Data"_s, u"Data Repair Backup 1"_s }));
}

TEST_F(Backup, ACancelledRunKeepsTheOlderBackup)
{
    makeData();
    makeOldBackup("3");
    EXPECT_TRUE(backUp(true)->isCancelled());
    EXPECT_EQ(readAll(backup() + u"/old-item"_s), "old");
    EXPECT_EQ(entries(root + u"/Lib"_s), (QStringList { u"Data"_s, u"Data Repair Backup 1"_s }));
}

struct VersionTextCase
{
    const char *name;
    QByteArray text;
    qint64 version;
};

class VersionText : public ::testing::TestWithParam<VersionTextCase>
{
};

TEST_P(VersionText, IsTheLeadingInteger)
{
    EXPECT_EQ(VKTBackupAction::dataVersionFromData(GetParam().text), GetParam().version);
}

// The number ends at the first character that does not belong to it: "3.5 beta" gives 3. Text
// without digits gives 0, even a lone sign, and a number that is too large stops at 2147483647,
// the largest signed 32-bit value.
const VersionTextCase versionTextCases[] = {
    { "Plain", "12", 12 },
    { "LeadingWhiteSpace", "\n  7\n", 7 },
    { "TrailingText", "3.5 beta", 3 },
    { "Negative", "-2", -2 },
    { "Empty", "", 0 },
    { "NoDigits", "x1", 0 },
    { "OnlyASign", "+", 0 },
    { "TooLargeIsClamped", "99999999999999999999999", 2147483647 },
};
INSTANTIATE_TEST_SUITE_P(Cases, VersionText, ::testing::ValuesIn(versionTextCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder in the place of the version file exists but cannot be read as one, so it gives 0, like
// text without a number. Only a path where nothing exists gives -1.
TEST_F(Backup, AVersionFileThatIsNoFileCountsAsZeroAndAMissingOneAsMinusOne)
{
    ASSERT_TRUE(FS::ensureDirectory(root + u"/folder/Version.txt"_s));
    EXPECT_EQ(
        VKTBackupAction::dataVersionAtURL(QUrl::fromLocalFile(root + u"/folder/Version.txt"_s)), 0);
    EXPECT_EQ(VKTBackupAction::dataVersionAtURL(QUrl::fromLocalFile(root + u"/none.txt"_s)), -1);
}

// --- Switch library ---

struct SwitchCase
{
    const char *name;
    const char *destination; // relative to the temporary folder; the current folder is "Lib"
    unsigned mode;
    bool destinationExists; // made as an empty folder first
    char expected; // 'U'nchanged, 'S'uccess, 'F'ailure with 170
};

// The fixture serves both TEST_P and TEST_F. The TEST_F cases have no parameter, so they must not
// call GetParam().
class SwitchLibrary : public ApplicationFilesFolder,
                      public ::testing::WithParamInterface<SwitchCase>
{
protected:
    VKTActionResultPtr switchTo(const QString &destination, unsigned mode, bool cancelled = false)
    {
        return perform(
            std::make_shared<VKTSwitchLibraryAction>(QUrl::fromLocalFile(destination), mode),
            cancelled);
    }
};

TEST_P(SwitchLibrary, RefusesNestedAndExistingFoldersAndRecordsOnlyAReadyOne)
{
    const SwitchCase &c = GetParam();
    makeFile(data() + u"/Version.txt"_s, "4");
    ASSERT_TRUE(FS::createSymbolicLink(root + u"/LinkToLib"_s, root + u"/Lib"_s));
    // An empty destination gives the temporary folder itself, which is the case of a folder around
    // the current one.
    const QString destination = root + u'/' + QString::fromUtf8(c.destination);
    if (c.destinationExists)
        ASSERT_TRUE(FS::ensureDirectory(destination));
    const VKTActionResultPtr result = switchTo(destination, c.mode);
    switch (c.expected) {
    case 'U':
        EXPECT_TRUE(result->isUnchanged());
        EXPECT_EQ(applicationFilesPath(), root + u"/Lib"_s);
        break;
    case 'S':
        // The recorded location must now be the destination. The old data is gone only after a
        // move, and the version file arrives only with a copy or a move; open and create start
        // without it.
        EXPECT_TRUE(result->isSuccess());
        EXPECT_EQ(applicationFilesPath(), QDir::cleanPath(destination));
        EXPECT_EQ(FS::exists(data()), c.mode != VKTSwitchLibraryModeMove);
        EXPECT_EQ(FS::exists(destination + u"/Data/Version.txt"_s),
                  c.mode == VKTSwitchLibraryModeCopy || c.mode == VKTSwitchLibraryModeMove);
        break;
    default:
        // A refusal must leave no trace: the location and the data are as before, and a
        // destination that did not exist, such as "Lib/sub", must not have been created.
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), VKTErrorCodeUnableToSwitchLibrary);
        EXPECT_EQ(applicationFilesPath(), root + u"/Lib"_s);
        EXPECT_TRUE(FS::exists(data() + u"/Version.txt"_s));
        EXPECT_EQ(FS::exists(destination), c.destinationExists);
    }
}

// The same folder is "unchanged" even in the modes that refuse an existing destination, so that
// comparison has to come first. It must see through links and dots: "Lib/./x/.." is "Lib". "Lib2"
// begins with the text "Lib" but is a sibling, so a plain prefix test would wrongly refuse it.
const SwitchCase switchCases[] = {
    { "SameFolderIsUnchanged", "Lib", VKTSwitchLibraryModeCopy, true, 'U' },
    { "SameFolderThroughALinkIsUnchanged", "LinkToLib", VKTSwitchLibraryModeMove, true, 'U' },
    { "SameFolderWithDotsIsUnchanged", "Lib/./x/..", VKTSwitchLibraryModeCreate, true, 'U' },
    { "InsideTheCurrentFolderIsRefused", "Lib/sub", VKTSwitchLibraryModeOpen, false, 'F' },
    { "AroundTheCurrentFolderIsRefused", "", VKTSwitchLibraryModeOpen, true, 'F' },
    { "ASiblingWithALongerNameIsAllowed", "Lib2", VKTSwitchLibraryModeOpen, false, 'S' },
    { "OpenCreatesAMissingFolder", "Other", VKTSwitchLibraryModeOpen, false, 'S' },
    { "OpenUsesAnEmptyFolder", "Other", VKTSwitchLibraryModeOpen, true, 'S' },
    { "CreateMakesAnEmptyFolder", "Other", VKTSwitchLibraryModeCreate, false, 'S' },
    { "CreateOntoAFolderIsRefused", "Other", VKTSwitchLibraryModeCreate, true, 'F' },
    { "CopyKeepsTheOldFolder", "Other", VKTSwitchLibraryModeCopy, false, 'S' },
    { "CopyOntoAFolderIsRefused", "Other", VKTSwitchLibraryModeCopy, true, 'F' },
    { "MoveRemovesTheOldFolder", "Other", VKTSwitchLibraryModeMove, false, 'S' },
    { "MoveOntoAFolderIsRefused", "Other", VKTSwitchLibraryModeMove, true, 'F' },
};
INSTANTIATE_TEST_SUITE_P(Cases, SwitchLibrary, ::testing::ValuesIn(switchCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The destination is missing when the switch starts, so a check made up front passes. Only a final
// step that refuses to replace an existing folder can protect the one that appears during the
// copy.
TEST_F(SwitchLibrary, AFolderMadeAtTheDestinationDuringTheCopyIsNeverReplaced)
{
    makeFile(data() + u"/Version.txt"_s, "4");
    const QString destination = root + u"/Other"_s;
    bool made = false;
    // Someone else makes the destination while the library is being copied.
    const FS::ScopedFaultHook hook([&](FS::FaultStep step, const QString &) {
        if (step == FS::FaultStep::CopyItem && !made) {
            made = true;
            makeFile(destination + u"/letter.txt"_s, "mine");
        }
        return 0;
    });
    for (const unsigned mode : { VKTSwitchLibraryModeCopy, VKTSwitchLibraryModeMove }) {
        const VKTActionResultPtr result = switchTo(destination, mode);
        // Shows that a copy step really ran, in move mode too; otherwise the checks below would
        // prove nothing.
        ASSERT_TRUE(made);
        EXPECT_TRUE(result->isFailure());
        EXPECT_EQ(entries(destination), QStringList { u"letter.txt"_s });
        EXPECT_EQ(applicationFilesPath(), root + u"/Lib"_s);
        EXPECT_TRUE(FS::exists(data() + u"/Version.txt"_s));
        // No half-made copy of the library may remain beside the two folders.
        EXPECT_EQ(entries(root), (QStringList { u"Lib"_s, u"Other"_s }));
        // The second mode needs a missing destination again. Otherwise it would be refused at once
        // and the hook would never run.
        FS::removeItem(destination);
        made = false;
    }
}

// A folder with files but no "Data" is taken for someone else's and left as it is. One that holds
// "Data" is opened as a library.
TEST_F(SwitchLibrary, OpeningAFolderOfOtherFilesIsRefusedAndOneWithDataIsUsed)
{
    makeFile(root + u"/Documents/letter.txt"_s, "mine");
    const VKTActionResultPtr refused = switchTo(root + u"/Documents"_s, VKTSwitchLibraryModeOpen);
    ASSERT_TRUE(refused->isFailure());
    EXPECT_EQ(refused->error().code(), VKTErrorCodeUnableToSwitchLibrary);
    EXPECT_EQ(entries(root + u"/Documents"_s), QStringList { u"letter.txt"_s });

    makeFile(root + u"/Other/Data/Version.txt"_s, "4");
    EXPECT_TRUE(switchTo(root + u"/Other"_s, VKTSwitchLibraryModeOpen)->isSuccess());
    EXPECT_EQ(applicationFilesPath(), root + u"/Other"_s);
}

TEST_F(SwitchLibrary, ACancelledSwitchKeepsTheRecordedLocation)
{
    EXPECT_TRUE(switchTo(root + u"/Other"_s, VKTSwitchLibraryModeCopy, true)->isCancelled());
    EXPECT_EQ(applicationFilesPath(), root + u"/Lib"_s);
    EXPECT_FALSE(FS::exists(root + u"/Other"_s));
}

// Uses the controller fixture in place of SwitchLibrary because it needs a running store, and that
// fixture sets up its own application files folder.
TEST(SwitchLibraryWhileOpen, CopyAndMoveAreRefusedWhileTheLibraryStoreIsOpen)
{
    LibraryTest::LibraryControllerFixture fixture;
    fixture.startLibraryStore();
    // The action receives only a URL and a mode, so the controller with the open store is made the
    // shared one for the run. It is withdrawn again before the fixture goes, so that later tests
    // do not find it.
    VKTProjectLibraryController::setSharedProjectLibraryController(fixture.controller);
    const QString current = QDir::cleanPath(
        VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile());
    // The destination does not exist and lies beside the library, not inside it, so neither of
    // those reasons can explain the refusal.
    const QString destination = current + u"-moved"_s;
    for (unsigned mode : { VKTSwitchLibraryModeCopy, VKTSwitchLibraryModeMove }) {
        VKTActionContext context;
        VKTActionResultPtr result = context.performAction(
            std::make_shared<VKTSwitchLibraryAction>(QUrl::fromLocalFile(destination), mode));
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), VKTErrorCodeUnableToSwitchLibrary);
    }
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    EXPECT_FALSE(FS::exists(destination));
    EXPECT_TRUE(FS::exists(current + u"/Data/Library Working Copy"_s));
}

} // namespace
