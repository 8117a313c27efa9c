// The create, duplicate and delete project actions performed through an action context over a
// library store. The cases are the ways a project could be lost, duplicated wrongly or left half
// made: default and cleaned names, the links between record and store, the word lists, a
// cancelled creation (no folder left), a copy's UUIDs, counts and owner, a source that is open
// (working copy) or has no store, a password-protected source without a prompt, and deletions
// of both folders, of folders already gone, of records already gone, of a record whose folders
// another record names (they stay), one that fails midway (everything stays as it was), and a
// creation over a library store that cannot give keys (the action fails, nothing crashes).

#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTDeleteProjectsAction.h"
#include "Library/VKTDuplicateProjectAction.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Sets or clears FS_IMMUTABLE_FL; false where that is not possible.
bool projectActionsSetImmutable(const QString &path, bool on)
{
    // Inode flags are read and set through a descriptor of the file itself. A read-only opening is
    // enough and also works for a folder, which is what the deletion test passes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read first and one bit is changed, so the other flags of the inode keep
        // their values.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // Zero is a valid descriptor, so the test is for a negative one. This runs after a failed
    // ioctl too, and the descriptor does not leak.
    if (fd >= 0)
        ::close(fd);
    return done;
}

// Base of the tests here. Actions go through perform() when a test must look at the state before
// the finish, and through run() when the end result is enough.
class ProjectActions : public ::testing::Test
{
protected:
    std::shared_ptr<Platform::ManagedObjectContext> library() const
    {
        // The aliasing constructor with an empty owner makes a shared pointer that owns nothing.
        // The library stays the property of the fixture's stores, so a context given this pointer
        // must not be used after the fixture is gone.
        return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(),
                                                               stores.library());
    }
    // Stops after the action and neither saves nor finishes. The caller keeps the context and must
    // call finishSuccessfully() on it.
    VKTActionResultPtr perform(const VKTActionPtr &action, VKTActionContext &context,
                               bool cancelled = false)
    {
        context.setLibraryContext(library());
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        // The flag is set before the block starts, so a cancelled run meets the cancellation at
        // the action's first look at the monitor.
        monitor.setCancelled(cancelled);
        monitor.performBlock([&] { result = context.performAction(action); });
        return result;
    }
    // Performs and finishes as the pipeline does (the library saved in between).
    VKTActionResultPtr run(const VKTActionPtr &action, bool cancelled = false)
    {
        VKTActionContext context;
        const VKTActionResultPtr result = perform(action, context, cancelled);
        // One flag decides both steps below: a failed or cancelled action leaves the library
        // unsaved and is finished with false. Undoing pending library changes is then left to the
        // test.
        const bool completed = result->hasCompleted();
        if (completed) {
            Platform::Error error;
            EXPECT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        }
        context.finishSuccessfully(completed);
        return result;
    }
    VKTProjectProxy *create(const QString &name)
    {
        // The expectation below does not end the test, so null can come back after a failed
        // creation. Tests that depend on the record assert it.
        const auto action = std::make_shared<VKTCreateProjectAction>(name);
        EXPECT_TRUE(run(action)->isSuccess());
        return action->projectProxy();
    }
    QString persistentFolder(const VKTProjectProxy *proxy) const
    {
        // The folder is found by the record's UUID and not by the project's. This is what gives a
        // copy with the same project UUID a folder of its own.
        return VKTResourceManager::sharedResourceManager()
            .projectPersistentURLForUUID(proxy->UUID(), stores.dataURL())
            .toLocalFile();
    }
    QString workingCopyFolder(const VKTProjectProxy *proxy) const
    {
        // The same key as the persistent folder, so two records with one UUID share both folders.
        return VKTResourceManager::sharedResourceManager()
            .projectWorkingCopyURLForUUID(proxy->UUID(), stores.dataURL())
            .toLocalFile();
    }
    QStringList projectFolders() const
    {
        // Entries are sorted by name, so lists taken at different moments can be compared
        // directly. The negative lookahead ends in $, so it drops the exact fixture name alone:
        // with a fixture folder "ab", "ab" is left out and "abc" stays. The name is escaped since
        // it may hold characters with a meaning in a pattern.
        return QDir(VKTResourceManager::sharedResourceManager()
                        .projectsURLWithDataURL(stores.dataURL())
                        .toLocalFile())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)
            .filter(QRegularExpression(u"^(?!"_s + QRegularExpression::escape(fixtureFolder())
                                       + u"$)"_s));
    }
    // The fixture's own project store lives in a working-copy folder.
    QString fixtureFolder() const
    {
        // Takes the folder of the store file and then the last part of that path: for
        // ".../X/Project.sqlite" the answer is "X".
        return QFileInfo(QFileInfo(stores.projectStorePath()).absolutePath()).fileName();
    }
    // The persistent copy of \a proxy, opened on a context of its own.
    std::shared_ptr<VKTManagedObjectContext> openStore(const VKTProjectProxy *proxy)
    {
        // A separate coordinator reads the file from disk, so the checks see what was really
        // written and not objects an action still holds.
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        // No read-only option is given, so a test can change the store through this context and
        // save it. A failed opening is reported here, but the context is still returned, so
        // callers assert that the project is found.
        EXPECT_TRUE(coordinator->addPersistentStore(
            Platform::SQLiteStoreType,
            VKTResourceManager::sharedResourceManager()
                .projectPersistentStoreURLForUUID(proxy->UUID(), stores.dataURL())
                .toLocalFile(),
            {}, &error))
            << error.debugDescription().toStdString();
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        VKTModel::setLibraryManagedObjectContext(context.get(), library());
        return context;
    }
    static VKTProject *projectOf(Platform::ManagedObjectContext &context)
    {
        // Answers null both when the store has no project and when the object is of another class,
        // because dynamic_cast passes null through.
        return dynamic_cast<VKTProject *>(Store::findFirst(context, VKTProject::entityName()));
    }

    // Holds the library and the data folder for the length of one test. The paths and the library
    // pointer used above come from it.
    ModelKitTest::ModelStores stores;
};

// --- Create ---

struct NameCase
{
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char *name;
    // Names of records that are in the library before the action runs.
    QStringList existing;
    // A null string means that no name was given, which is not the same as a name of blanks: the
    // first gets a default, the second is refused.
    QString given;
    QString stored;
};

class CreateProjectName : public ProjectActions, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(CreateProjectName, StoresTheNameInTheRecordAndTheProject)
{
    // These records are inserted but not saved before the action runs, so the search for a free
    // name has to count pending records as well.
    for (const QString &name : GetParam().existing)
        VKTProjectProxy::insertInManagedObjectContext(stores.library())->setName(name);
    VKTProjectProxy *proxy = create(GetParam().given);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->name(), GetParam().stored);
    // The name is kept twice, in the library's record and in the project's own store, and both
    // must hold the cleaned form.
    const auto store = openStore(proxy);
    ASSERT_TRUE(projectOf(*store));
    EXPECT_EQ(projectOf(*store)->name(), GetParam().stored);
}

// Numbering starts at 2 and takes the first free number: with "Project" and "Project (2)" taken,
// the answer is "Project (3)". Cleaning drops blanks at both ends and turns the tab into a space,
// so "  Field\tNotes " is stored as "Field Notes".
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateProjectName,
    ::testing::Values(
        NameCase { "NoNameIsTheBaseName", {}, QString(), u"Project"_s },
        NameCase { "NoNameWithTheBaseTaken", { u"Project"_s }, QString(), u"Project (2)"_s },
        NameCase {
            "NoNameWithTwoTaken", { u"Project"_s, u"Project (2)"_s }, QString(), u"Project (3)"_s },
        NameCase { "CleanedName", {}, u"  Field\tNotes "_s, u"Field Notes"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProjectActions, ANewProjectAndItsRecordNameEachOther)
{
    // Declared in the test and not hidden in run(), because the state between the action and the
    // finish is examined and the same context must finish it.
    VKTActionContext context;
    const auto action = std::make_shared<VKTCreateProjectAction>(u"Study"_s);
    ASSERT_TRUE(perform(action, context)->isSuccess());
    EXPECT_EQ(context.undoActionName(), u"Create Project"_s);
    VKTProjectProxy *proxy = action->projectProxy();
    ASSERT_TRUE(proxy);
    // Until the record is saved the store lies in a hidden folder beside its place, which no
    // check takes for a project.
    const QString building = VKTCreateProjectAction::buildingPathForFolder(persistentFolder(proxy));
    EXPECT_EQ(action->buildingURL().toLocalFile(), building);
    EXPECT_TRUE(FS::exists(building + u"/Project.sqlite"_s));
    EXPECT_FALSE(FS::exists(persistentFolder(proxy)));
    // The building folder's name can be turned back into the record's UUID, so a folder found on
    // disk can be matched to its record.
    EXPECT_EQ(
        VKTCreateProjectAction::projectUUIDOfBuildingFolderName(QFileInfo(building).fileName()),
        proxy->UUID());
    // The finish saves the record, then moves the store into place.
    EXPECT_TRUE(context.finishSuccessfully(true)->hasCompleted());
    // The test has not saved the library itself, so a context without changes shows that the
    // finish did.
    EXPECT_FALSE(stores.library()->hasChanges());
    // The record is asked for again after the save, so the checks below do not lean on the pointer
    // taken before it.
    proxy = action->projectProxy();
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(FS::exists(persistentFolder(proxy) + u"/Project.sqlite"_s));
    EXPECT_FALSE(FS::exists(building));
    // A working-copy folder marks a project as open, so a creation that left one would make the
    // new project refuse to be duplicated.
    EXPECT_FALSE(FS::exists(workingCopyFolder(proxy)));

    const auto store = openStore(proxy);
    VKTProject *project = projectOf(*store);
    ASSERT_TRUE(project);
    // Record and project have a UUID each, and each stores the other's. The two lines check the
    // link in both directions; mixing up the two UUIDs would break one of them.
    EXPECT_EQ(proxy->projectUUID(), project->UUID());
    EXPECT_EQ(project->projectProxyUUID(), proxy->UUID());
    // Without a password the empty one is accepted, and the record still reports that it has none.
    EXPECT_TRUE(proxy->checkPassword(QString()));
    EXPECT_FALSE(proxy->hasPassword());
    ASSERT_TRUE(project->owner());
    EXPECT_EQ(proxy->ownerName(), project->owner()->name());
    // The creating user and the owner are one object in the store, and the super user found there
    // belongs to this same project.
    EXPECT_EQ(project->creatingUser(), project->owner());
    EXPECT_EQ(VKTUser::superUserForManagedObjectContext(store.get())->project(), project);
    EXPECT_EQ(proxy->lastOpened(), proxy->lastSaved());
    // The action was made without its second argument, so no word lists are expected. The next
    // test passes true and expects four.
    EXPECT_EQ(Store::countOf(*store, VKTWordList::entityName()), 0);
    // The preset colours of the bundle's list, which coders and new codes are drawn in.
    for (qint64 preset = 0; preset < VKTColor::PresetCount; ++preset)
        EXPECT_TRUE(VKTColor::colorForPreset(preset, store.get())) << "preset " << preset;
}

TEST_F(ProjectActions, DefaultWordListsAreTheBundlesLists)
{
    const auto action = std::make_shared<VKTCreateProjectAction>(u"Lists"_s, true);
    ASSERT_TRUE(run(action)->isSuccess());
    const auto store = openStore(action->projectProxy());
    EXPECT_EQ(Store::countOf(*store, VKTWordList::entityName()), 4);
}

TEST_F(ProjectActions, RefusedNamesFailValidation)
{
    // This project is created and saved completely, so the second validation below meets a name
    // that is truly in use.
    create(u"Taken"_s);
    VKTActionContext context;
    // validateAction() is called directly and not through perform(), so the library has to be set
    // by hand.
    context.setLibraryContext(library());
    const VKTActionResultPtr empty
        = context.validateAction(std::make_shared<VKTCreateProjectAction>(u" \t"_s));
    // " \t" is a given name that cleans to nothing, and it is refused. The null name in the cases
    // above gets the default instead.
    EXPECT_TRUE(empty->error().hasDomainAndCode(u"VKTErrorDomain"_s, 515));
    const VKTActionResultPtr taken
        = context.validateAction(std::make_shared<VKTCreateProjectAction>(u"Taken"_s));
    // A given name that is taken is refused, not numbered; a number is added to the default name
    // alone.
    EXPECT_TRUE(taken->error().hasDomainAndCode(u"VKTErrorDomain"_s, 514))
        << taken->description().toStdString();
}

TEST_F(ProjectActions, CancelledCreationLeavesNoFolder)
{
    // Word lists are asked for too, so the cancelled creation is the larger of the two kinds.
    const auto action = std::make_shared<VKTCreateProjectAction>(u"Gone"_s, true);
    // run() sees a result that has not completed, skips the save and finishes with false. The
    // checks below therefore cover the clean-up after a finish without success.
    EXPECT_TRUE(run(action, true)->isCancelled());
    EXPECT_FALSE(action->projectProxy());
    EXPECT_TRUE(projectFolders().isEmpty()) << projectFolders().join(u' ').toStdString();
}

// A library store that cannot give keys (opened read-only here, as a store the process may not
// write is) makes the creation answer the store's error: no record, no folder, no crash.
TEST_F(ProjectActions, ALibraryStoreWithoutKeysFailsTheCreation)
{
    // Saved first so that the library file on disk is complete before a second coordinator opens
    // it.
    ASSERT_TRUE(stores.library()->save());
    // A coordinator of its own keeps the fixture's library writable; the read-only option applies
    // to this opening.
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
        VKTLocalLibraryModel::currentManagedObjectModel());
    Platform::SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    Platform::Error error;
    ASSERT_TRUE(coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                                stores.libraryStorePath(), readOnly, &error))
        << error.debugDescription().toStdString();
    auto readOnlyLibrary
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    readOnlyLibrary->setPersistentStoreCoordinator(coordinator);
    // Points the new context at the fixture's data folder, so anything the creation left behind
    // would be where projectFolders() looks.
    VKTModel::setDataURL(readOnlyLibrary.get(), stores.dataURL());

    const auto action = std::make_shared<VKTCreateProjectAction>(u"Study"_s);
    // Written out instead of calling perform(), which would put the fixture's writable library
    // into the context.
    VKTActionContext context;
    context.setLibraryContext(readOnlyLibrary);
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.performBlock([&] { result = context.performAction(action); });
    // Asserted before use: the failure has to arrive as a result object with an error, not as a
    // missing result.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isFailure());
    EXPECT_FALSE(result->error().isNull());
    context.finishSuccessfully(false);
    EXPECT_FALSE(action->projectProxy());
    EXPECT_TRUE(projectFolders().isEmpty()) << projectFolders().join(u' ').toStdString();
}

// --- Duplicate ---

TEST_F(ProjectActions, ACopyKeepsTheProjectUUIDCountsAndOwnerUnderANewRecord)
{
    VKTProjectProxy *source = create(u"Source"_s);
    {
        // The inner block closes this context before the copy is made, so the source is not held
        // open by the test. The document is written straight to the source's store, without
        // touching the record's counts here.
        const auto store = openStore(source);
        VKTDocument::insertInManagedObjectContext(store.get())->setName(u"Doc"_s);
        ASSERT_TRUE(store->save());
    }
    const auto action = std::make_shared<VKTDuplicateProjectAction>(source, u"Copy"_s);
    ASSERT_TRUE(run(action)->hasCompleted());
    VKTProjectProxy *copy = action->projectProxy();
    ASSERT_TRUE(copy);
    // The record's UUID is new and the project's is kept: the copy is the same project in a
    // different folder.
    EXPECT_NE(copy->UUID(), source->UUID());
    EXPECT_EQ(copy->projectUUID(), source->projectUUID());
    EXPECT_EQ(copy->name(), u"Copy"_s);
    // One document was added to the store above, so the copy's record must show 1.
    EXPECT_EQ(copy->numberOfDocumentsValue(), 1u);
    EXPECT_EQ(copy->ownerName(), source->ownerName());
    EXPECT_FALSE(copy->hasPassword());

    const auto copied = openStore(copy);
    ASSERT_TRUE(projectOf(*copied));
    // Name and back link are changed inside the copied store. The same two values are then read
    // from the source, which would show it if the action had edited the wrong file.
    EXPECT_EQ(projectOf(*copied)->name(), u"Copy"_s);
    EXPECT_EQ(projectOf(*copied)->projectProxyUUID(), copy->UUID());
    const auto original = openStore(source);
    EXPECT_EQ(projectOf(*original)->name(), u"Source"_s) << "the source is left alone";
    EXPECT_EQ(projectOf(*original)->projectProxyUUID(), source->UUID());
}

// Temporaries a killed process left beside the source's store are not copied: one such name
// would otherwise spread to every later copy.
TEST_F(ProjectActions, ACopyTakesNoTemporariesOfTheSource)
{
    VKTProjectProxy *source = create(u"Source"_s);
    // A fresh UUID in the name means the file must be recognised by its pattern, since no fixed
    // name could match it.
    const QString temporary = persistentFolder(source) + u"/.Project.sqlite.vrqbak.copy-"_s
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const QString &path : QStringList { temporary, temporary + u"-journal"_s })
        ASSERT_TRUE(FS::writeDataAtomically("left by a kill", path));
    const auto action = std::make_shared<VKTDuplicateProjectAction>(source, u"Copy"_s);
    ASSERT_TRUE(run(action)->hasCompleted());
    ASSERT_TRUE(action->projectProxy());
    // Hidden files have to be listed here. The temporaries start with a dot, and without that flag
    // the check would pass even if they had been copied.
    EXPECT_EQ(QDir(persistentFolder(action->projectProxy()))
                  .entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList { u"Project.sqlite"_s });
    EXPECT_TRUE(FS::exists(temporary)) << "the source is left alone";
}

TEST_F(ProjectActions, ASourceThatIsOpenOrHasNoStoreIsRefused)
{
    VKTProjectProxy *open = create(u"Open"_s);
    // An empty working-copy folder is enough for the project to count as open; no store has to be
    // in it.
    ASSERT_TRUE(FS::ensureDirectory(workingCopyFolder(open)));
    VKTProjectProxy *missing = create(u"Missing"_s);
    // The record stays while its folder goes, so the action meets a source it knows but cannot
    // read.
    ASSERT_TRUE(FS::removeItem(persistentFolder(missing)));

    const VKTActionResultPtr refused
        = run(std::make_shared<VKTDuplicateProjectAction>(open, u"Copy 1"_s));
    EXPECT_TRUE(refused->error().hasDomainAndCode(u"VKTErrorDomain"_s, 267));
    const VKTActionResultPtr corrupt
        = run(std::make_shared<VKTDuplicateProjectAction>(missing, u"Copy 2"_s));
    EXPECT_TRUE(corrupt->error().hasDomainAndCode(u"VKTErrorDomain"_s, 133));
    // Both folders belong to the first project: its persistent copy and the working copy made
    // above. The second project's folder was removed.
    EXPECT_EQ(projectFolders().size(), 2) << "nothing new";
}

TEST_F(ProjectActions, APasswordProtectedSourceWithoutAPromptCopiesNothing)
{
    VKTProjectProxy *source = create(u"Secret"_s);
    // run() sets up no way to ask for a password, so the action cannot get past the protection.
    // The expected answer is a cancellation, not an error.
    source->resetPassword(u"s3cret"_s);
    const auto action = std::make_shared<VKTDuplicateProjectAction>(source, u"Copy"_s);
    EXPECT_TRUE(run(action)->isCancelled());
    EXPECT_FALSE(action->projectProxy());
    // The one folder left is the source's, so the action stopped without leaving a visible part of
    // a copy.
    EXPECT_EQ(projectFolders(), QStringList { QDir(persistentFolder(source)).dirName() });
}

// --- Delete ---

TEST_F(ProjectActions, DeletionRemovesBothFoldersAndTheRecord)
{
    VKTProjectProxy *crashed = create(u"Crashed"_s);
    // With a working copy beside the persistent one, this project has two folders to remove, as
    // after a crash.
    ASSERT_TRUE(FS::ensureDirectory(workingCopyFolder(crashed)));
    VKTProjectProxy *bare = create(u"Bare"_s);
    // The opposite case: a record without any folder. Its absence must not make the deletion fail.
    ASSERT_TRUE(FS::removeItem(persistentFolder(bare)));
    VKTProjectProxy *kept = create(u"Kept"_s);

    VKTActionContext context;
    const auto deletion
        = std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { crashed, bare });
    ASSERT_TRUE(perform(deletion, context)->isSuccess());
    EXPECT_EQ(context.undoActionName(), u"Delete Project(s)"_s);
    // Saved before the finish, in the same order as in run(), which is not used here because the
    // undo name is read from the context.
    ASSERT_TRUE(stores.library()->save());
    context.finishSuccessfully(true);
    EXPECT_EQ(projectFolders(), QStringList { QDir(persistentFolder(kept)).dirName() });
    EXPECT_EQ(Store::countOf(*stores.library(), VKTProjectProxy::entityName()), 1);
}

TEST_F(ProjectActions, DeletionOfRecordsAlreadyGoneIsUnchanged)
{
    VKTProjectProxy *gone = create(u"Gone"_s);
    // The action is made while the record still exists and run after it is gone, so it has to
    // notice the loss when it is performed.
    const auto deletion
        = std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { gone });
    stores.library()->deleteObject(gone);
    // Makes the deletion take effect in the context without writing it to disk.
    stores.library()->processPendingChanges();
    EXPECT_TRUE(run(deletion)->isUnchanged());
    EXPECT_EQ(projectFolders().size(), 1) << "its folder is the clean-up's";
}

TEST_F(ProjectActions, FoldersThatAnotherRecordNamesAreKept)
{
    VKTProjectProxy *kept = create(u"Kept"_s);
    ASSERT_TRUE(FS::ensureDirectory(workingCopyFolder(kept)));
    // A damaged library: a second record names the same folders.
    VKTProjectProxy *twin = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    // The folder paths are derived from the UUID, so giving the twin the same one makes both
    // records name the same two folders.
    twin->setUUID(kept->UUID());
    twin->setName(u"Twin"_s);
    ASSERT_TRUE(stores.library()->save());
    const QStringList before = projectFolders();

    // The record goes but its folders stay, and the action still counts as a success.
    EXPECT_TRUE(run(std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { twin }))
                    ->isSuccess());
    EXPECT_EQ(projectFolders(), before) << "the remaining record still uses them";
    EXPECT_EQ(Store::countOf(*stores.library(), VKTProjectProxy::entityName()), 1);

    // Both records at once: nothing names the folders afterwards.
    VKTProjectProxy *again = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    again->setUUID(kept->UUID());
    ASSERT_TRUE(stores.library()->save());
    // Both records are in one action, so neither may count as a remaining user of the folders
    // while the other is deleted.
    EXPECT_TRUE(
        run(std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { kept, again }))
            ->isSuccess());
    EXPECT_TRUE(projectFolders().isEmpty());
}

TEST_F(ProjectActions, AFailedDeletionLeavesRecordsAndFoldersTogether)
{
    VKTProjectProxy *first = create(u"First"_s);
    VKTProjectProxy *second = create(u"Second"_s);
    const QStringList before = projectFolders();
    // Entries of an immutable folder cannot be removed and the folder cannot be renamed. The flag
    // is on the second project, so the failure comes with another project in the same action that
    // has to be put back.
    if (!projectActionsSetImmutable(persistentFolder(second), true))
        GTEST_SKIP() << "cannot set FS_IMMUTABLE_FL here (needs CAP_LINUX_IMMUTABLE)";
    const auto deletion
        = std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { first, second });
    const VKTActionResultPtr result = run(deletion);
    // Cleared right after the run, before any check, because the test's temporary data could not
    // be removed while the flag is set.
    projectActionsSetImmutable(persistentFolder(second), false);
    EXPECT_TRUE(result->isFailure());
    // run() neither saves nor rolls back after a failure, so the pending record deletions are
    // dropped here before the records are counted.
    stores.library()->rollback();
    EXPECT_EQ(projectFolders(), before) << "the first project's folder is back";
    EXPECT_EQ(Store::countOf(*stores.library(), VKTProjectProxy::entityName()), 2);
}

} // namespace
