// The backup and the library switch performed through the real pipeline on the library
// controller, with the library store and a project open: the backup's consistent copies of the
// live stores, which keep working afterwards; the switch that records a ready folder and refuses
// to copy the library out from under its open store.

#include "PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Library/VKTBackupAction.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Library/VKTSwitchLibraryAction.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>

using namespace PipelineTest;
using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

class LibraryBackupSwitchPipeline : public ::testing::Test, public PipelineFixture
{
protected:
    void TearDown() override
    {
        // The switch records another folder; the fixture's own is restored.
        Platform::UserDefaults::standardUserDefaults().setObject(
            current, VKTResourceManager::applicationFilesPathDefaultsKey());
    }
    QString applicationFiles() const
    {
        return QDir::cleanPath(
            VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile());
    }
    const QString current = applicationFiles();
};

TEST_F(LibraryBackupSwitchPipeline, BackupCopiesTheLiveStoresAndLeavesThemWorking)
{
    addTag(u"Before the backup"_s);
    Platform::Error error;
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
    const QString backup = current + u"/Data Repair Backup 1"_s;

    const VKTActionResultPtr result = VKTActions::performAction(
        *library, std::make_shared<VKTBackupAction>(QUrl::fromLocalFile(backup)));

    ASSERT_TRUE(result->isUnchanged()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(events->events(), QStringList { u"VKTBackupAction unchanged"_s });
    const QString libraryStore = backup + u"/Library Working Copy/Library.sqlite"_s;
    EXPECT_TRUE(Platform::SQLiteStore::metadataForStoreAtPath(libraryStore, &error).has_value())
        << error.debugDescription().toStdString();
    QDir projects(backup + u"/Projects"_s);
    EXPECT_FALSE(projects.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Both stores keep working: the copies took and dropped none of their locks.
    addTag(u"After the backup"_s);
    EXPECT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
}

TEST_F(LibraryBackupSwitchPipeline, SwitchOpensAReadyFolderAndRefusesToCopyAnOpenLibrary)
{
    const QString other = current + u"-other"_s;
    const VKTActionResultPtr refused
        = VKTActions::performAction(*library,
                                    std::make_shared<VKTSwitchLibraryAction>(
                                        QUrl::fromLocalFile(other), VKTSwitchLibraryModeMove));
    ASSERT_TRUE(refused->isFailure());
    EXPECT_EQ(refused->error().code(), VKTErrorCodeUnableToSwitchLibrary);
    EXPECT_FALSE(FS::exists(other));
    EXPECT_TRUE(FS::exists(current + u"/Data/Library Working Copy"_s));
    EXPECT_EQ(applicationFiles(), current);

    const VKTActionResultPtr opened
        = VKTActions::performAction(*library,
                                    std::make_shared<VKTSwitchLibraryAction>(
                                        QUrl::fromLocalFile(other), VKTSwitchLibraryModeOpen));
    ASSERT_TRUE(opened->isSuccess()) << opened->error().debugDescription().toStdString();
    EXPECT_EQ(applicationFiles(), other);
    EXPECT_TRUE(FS::isDirectory(other));
    EXPECT_EQ(
        events->events(),
        (QStringList { u"VKTSwitchLibraryAction failure"_s, u"VKTSwitchLibraryAction success"_s }));
    FS::removeItem(other);
}

} // namespace
