// Change tracking, autosave and save of an open project in a temporary library: what each
// write leaves in the working copy, the persistent copy and the library record, the
// will-save notification, the autosave switch, undo and redo, the editors' commit that opens
// every autosave, and the recovery of a failed autosave that closes the project and reopens it
// from its working copy.

#include "ProjectControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Project/NSUndoManager+VKTAdditions.h"
#include "Project/VKTUndoManager.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <vector>

using namespace ProjectControllerTest;
using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

class ProjectSavingTest : public ::testing::Test, public ProjectControllerFixture
{
protected:
    void SetUp() override
    {
        makeSavedProject(1);
        controller = open();
        ASSERT_TRUE(controller);
        m_token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTManagedObjectWillSaveNotification, controller.get(),
            [this](const Platform::Notification &) { ++willSave; });
    }
    void TearDown() override
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_token);
        if (controller && !controller->isClosed())
            controller->closeImmediately();
    }

    std::shared_ptr<VKTProjectController> controller;
    int willSave = 0;

private:
    Platform::NotificationCenter::ObserverToken m_token = 0;
};

TEST_F(ProjectSavingTest, AnOutermostGroupCountsOneChangeANestedOneNone)
{
    VKTUndoManager *undo = controller->undoManager();
    undo->beginUndoGrouping();
    addTag(*controller, u"Inner"_s);
    EXPECT_EQ(controller->changeCount(), 0);
    EXPECT_EQ(controller->lastCheckpointGroupingLevel(), 1U);
    undo->endUndoGrouping();
    EXPECT_EQ(controller->changeCount(), 1);
    EXPECT_EQ(controller->lastCheckpointGroupingLevel(), 0U);
    EXPECT_TRUE(controller->isEdited());
}

// An outermost group that received nothing leaves no undo step: it counts no change, whether
// it closes plainly or as a failed block that undoes it.
TEST_F(ProjectSavingTest, AnEmptyOutermostGroupCountsNoChange)
{
    VKTUndoManager *undo = controller->undoManager();
    undo->beginUndoGrouping();
    undo->endUndoGrouping();
    EXPECT_EQ(controller->changeCount(), 0);
    VKTAdditions::performFailsafeBlock(
        *undo, [] { return false; }, controller.get());
    EXPECT_EQ(controller->changeCount(), 0);
    EXPECT_FALSE(controller->isEdited());

    addTag(*controller, u"New"_s);
    EXPECT_EQ(controller->changeCount(), 1);
}

TEST_F(ProjectSavingTest, AutosaveWritesTheWorkingCopyAndTheRecordButNotThePersistentCopy)
{
    addTag(*controller, u"New"_s);
    Error error;
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();

    EXPECT_EQ(willSave, 1);
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);
    EXPECT_EQ(tagsInStore(persistentStorePath()), 1);
    EXPECT_EQ(proxy()->numberOfTagsValue(), 2U);
    EXPECT_EQ(proxy()->name(), u"Interviews"_s);
    EXPECT_TRUE(proxy()->lastSaved().isValid());
    EXPECT_FALSE(library->managedObjectContext()->hasChanges());
    EXPECT_TRUE(controller->isAutosaveEnabled());
    EXPECT_EQ(controller->changeCount(), 1); // autosave is not save
}

TEST_F(ProjectSavingTest, AutosaveWithoutChangesWritesNothing)
{
    addTag(*controller, u"New"_s);
    ASSERT_TRUE(controller->autosave(nullptr));
    const auto before = Platform::FileSystem::attributes(workingCopyStorePath());
    const QByteArray bytes = readAll(workingCopyStorePath());
    const QDateTime lastSaved = proxy()->lastSaved();
    controller->setAutosaveEnabled(false);

    EXPECT_TRUE(controller->autosave(nullptr));

    EXPECT_EQ(willSave, 1);
    EXPECT_FALSE(controller->isAutosaveEnabled()); // untouched
    EXPECT_EQ(readAll(workingCopyStorePath()), bytes);
    const auto after = Platform::FileSystem::attributes(workingCopyStorePath());
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->modificationTimeNs, before->modificationTimeNs);
    EXPECT_EQ(proxy()->lastSaved(), lastSaved);
}

TEST_F(ProjectSavingTest, SaveWritesThePersistentCopyAndTheLibrary)
{
    addTag(*controller, u"New"_s);
    Error error;
    ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();

    EXPECT_EQ(tagsInStore(persistentStorePath()), 2);
    EXPECT_EQ(controller->changeCount(), 0);
    EXPECT_FALSE(controller->isEdited());
    EXPECT_FALSE(controller->isAutosaveEnabled());
    EXPECT_FALSE(controller->autosave()); // the periodic form waits for the next change
    const auto stored = storedRecord();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->numberOfTags, 2U);
    EXPECT_TRUE(stored->hasLastSaved);
}

TEST_F(ProjectSavingTest, AFailedCopyOverThePersistentCopyChangesNothingSaved)
{
    addTag(*controller, u"New"_s);
    const QByteArray saved = readAll(persistentStorePath());
    Error error;
    {
        const Platform::FileSystem::ScopedFaultHook hook(
            [](Platform::FileSystem::FaultStep step, const QString &) {
                return step == Platform::FileSystem::FaultStep::ExchangeItems ? EIO : 0;
            });
        EXPECT_FALSE(controller->save(&error));
    }
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(readAll(persistentStorePath()), saved);
    EXPECT_EQ(controller->changeCount(), 1); // still edited
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);

    ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(persistentStorePath()), 2);
}

TEST_F(ProjectSavingTest, UndoCountsBackAndAutosavesRedoCountsAgain)
{
    addTag(*controller, u"New"_s);
    ASSERT_TRUE(controller->save(nullptr));
    controller->undoManager()->undo();
    EXPECT_EQ(controller->changeCount(), -1);
    EXPECT_TRUE(controller->isEdited());
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 1);
    EXPECT_EQ(proxy()->numberOfTagsValue(), 1U);

    controller->undoManager()->redo();
    EXPECT_EQ(controller->changeCount(), 0);
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);
    EXPECT_EQ(proxy()->numberOfTagsValue(), 2U);
}

// Runs that end with nothing stored: none of them may mark the project as edited, and the step
// made before them stays the one to undo.
TEST_F(ProjectSavingTest, ARunThatLeavesNoUndoStepCountsNoChange)
{
    struct Case
    {
        const char *name;
        std::function<void(VKTProjectController &)> run;
    };
    const std::vector<Case> cases {
        { "an empty top-level group",
          [](VKTProjectController &c) {
              c.undoManager()->beginUndoGrouping();
              c.undoManager()->endUndoGrouping();
          } },
        { "a cancelled run that changed nothing",
          [](VKTProjectController &c) {
              VKTAdditions::performFailsafeBlock(
                  *c.undoManager(), [] { return false; }, &c);
          } },
        { "a failed run whose change is taken back",
          [](VKTProjectController &c) {
              VKTAdditions::performFailsafeBlock(
                  *c.undoManager(),
                  [&c] {
                      addTag(c, u"Dropped"_s);
                      return false;
                  },
                  &c);
          } },
        { "a run that succeeded without a change",
          [](VKTProjectController &c) {
              VKTAdditions::performFailsafeBlock(
                  *c.undoManager(), [] { return true; }, &c);
          } },
    };
    addTag(*controller, u"Kept"_s);
    controller->undoManager()->setActionName(u"Add Kept"_s);
    ASSERT_TRUE(controller->save(nullptr));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*controller);
        EXPECT_EQ(controller->changeCount(), 0);
        EXPECT_FALSE(controller->isEdited());
        EXPECT_EQ(controller->undoManager()->undoActionName(), u"Add Kept"_s);
        EXPECT_EQ(tagsInContext(*controller), 2);
    }
}

TEST_F(ProjectSavingTest, AFailedSynchronisationDisablesAutosaveAndKeepsTheRecord)
{
    addTag(*controller, u"New"_s);
    // The record the project points to is gone from the library.
    library->managedObjectContext()->deleteObject(proxy());
    library->managedObjectContext()->processPendingChanges();

    Error error;
    EXPECT_FALSE(controller->autosave(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectLibraryNotSynchronized);
    EXPECT_EQ(error.localizedDescription(),
              u"Unable to synchronize project data with project library."_s);
    EXPECT_EQ(error.localizedRecoveryOptions(), QStringList { u"Close & Reopen"_s });
    EXPECT_EQ(error.underlyingError().code(), 132);
    EXPECT_FALSE(controller->isAutosaveEnabled());
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), std::optional<qint64>(1));
}

TEST_F(ProjectSavingTest, CloseAndReopenKeepsTheWorkingCopyAndReopensLater)
{
    addTag(*controller, u"New"_s);
    ASSERT_TRUE(controller->autosave(nullptr));
    VKTProjectProxy *reopened = nullptr;
    VKTProjectController::setReopener([&](VKTProjectProxy *record) { reopened = record; });

    const Error error = controller->autosaveErrorWithError(Error());
    EXPECT_EQ(error.code(), VKTErrorCodeProjectNotSaved);
    EXPECT_EQ(error.localizedDescription(),
              u"Unable to save project \"Interviews\". (Error code: 265)"_s);
    ASSERT_TRUE(error.recoveryAttempter());
    EXPECT_FALSE(error.recoveryAttempter()->attemptRecovery(error, 0));

    EXPECT_TRUE(controller->isClosed());
    EXPECT_TRUE(library->projectControllers().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(workingCopyStorePath()));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return reopened != nullptr; }));
    EXPECT_EQ(reopened, proxy());
    VKTProjectController::setReopener({});

    const auto again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->changeCount(), 1);
    EXPECT_EQ(tagsInContext(*again), 2);
    again->closeImmediately();
}

TEST_F(ProjectSavingTest, TheAutosaveErrorNamesTheProjectAsItIsSpelled)
{
    // A name that looks like a placeholder is not filled with the code.
    const auto context = controller->managedObjectContext();
    context->performAndWait([&] { controller->project()->setName(u"Budget 100%1"_s); });
    EXPECT_EQ(controller->autosaveErrorWithError(Error()).localizedDescription(),
              u"Unable to save project \"Budget 100%1\". (Error code: 265)"_s);
}

TEST_F(ProjectSavingTest, SaveOfAClosedControllerIsAProgrammingError)
{
    controller->closeImmediately();
    EXPECT_EQ(TavrelTest::reasonOf([&] { controller->save(nullptr); }),
              u"Project is already closed"_s);
    EXPECT_TRUE(controller->autosave(nullptr)); // a closed controller has nothing to write
}

TEST_F(ProjectSavingTest, AnExceptionDuringAutosaveBecomesError265AndStopsAutosave)
{
    addTag(*controller, u"New"_s);
    // A project context without its library context breaks an invariant of autosave.
    const auto context = controller->managedObjectContext();
    const auto libraryContext = VKTModel::libraryManagedObjectContext(context.get());
    VKTModel::setLibraryManagedObjectContext(context.get(), nullptr);

    Error error;
    EXPECT_FALSE(controller->autosave(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectNotSaved);
    EXPECT_EQ(error.localizedRecoveryOptions(), QStringList { u"Close"_s });
    EXPECT_EQ(error.underlyingError().code(), VKTErrorCodeProjectException);
    EXPECT_EQ(error.underlyingError().localizedDescription(),
              u"Exception occurred: Missing library context"_s);
    EXPECT_FALSE(controller->isAutosaveEnabled());
    EXPECT_FALSE(controller->autosave()); // the periodic form waits for a recovery
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), std::optional<qint64>(1));
    VKTModel::setLibraryManagedObjectContext(context.get(), libraryContext);
}

// A change made after a save without passing through an autosave of its own (an editor's
// commit, say) is written by the periodic autosave the library runs, not skipped while the
// library reports its autosave done.
TEST_F(ProjectSavingTest, APeriodicAutosavePausedByASaveStillWritesLaterChanges)
{
    Error error;
    ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(controller->autosave()) << "nothing to write yet";
    const auto context = controller->managedObjectContext();
    context->performAndWait([&] { context->insertNewObject(u"Tag"_s); });
    EXPECT_TRUE(library->autosave(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);
    context->performAndWait([&] { EXPECT_FALSE(context->hasChanges()); });
    EXPECT_TRUE(controller->isAutosaveEnabled());
}

// A project with stand-ins for its editors: each commit of an autosave is counted and may store
// input as an editor does (a code added in an undo group of its own, or an autosave of its own as
// an editor's action ends with).
class EditorsProject : public VKTProjectController
{
public:
    EditorsProject(VKTProjectProxy *proxy, VKTProjectControllerOptions options)
        : VKTProjectController(proxy, options)
    { }

    int commits = 0;
    bool uncommitted = false;
    std::function<void(EditorsProject &)> onCommit;

protected:
    void commitEditorsBeforeAutosave() override
    {
        ++commits;
        if (onCommit)
            onCommit(*this);
    }
    bool hasUncommittedEdits() const override { return uncommitted; }
};

class AutosaveCommitTest : public ::testing::Test, public ProjectControllerFixture
{
protected:
    void SetUp() override
    {
        makeSavedProject(1);
        VKTProjectController::setMaker(
            [](VKTProjectProxy *proxy, VKTProjectControllerOptions options) {
                return new EditorsProject(proxy, options);
            });
        controller = std::dynamic_pointer_cast<EditorsProject>(
            open(VKTProjectControllerOptionSkipPassword));
        ASSERT_TRUE(controller);
    }
    void TearDown() override
    {
        VKTProjectController::setMaker({});
        if (controller && !controller->isClosed())
            controller->closeImmediately();
    }

    // The commit stores a code, as an editor stores what was typed into it.
    void commitStoresACode(bool autosavesItself = false)
    {
        controller->onCommit = [autosavesItself](EditorsProject &project) {
            if (!project.uncommitted)
                return;
            project.uncommitted = false;
            addTag(project, u"Typed"_s);
            if (autosavesItself) {
                EXPECT_TRUE(project.autosave(nullptr));
            }
        };
    }

    std::shared_ptr<EditorsProject> controller;
};

// The editors commit before the autosave looks for changes, so that an autosave with nothing
// else to write still writes what they store; the autosaves nested in it (the editor's own, the
// library's pass over the open projects) do not commit again.
TEST_F(AutosaveCommitTest, TheEditorsCommitFirstAndWhatTheyStoreIsWritten)
{
    for (const bool autosavesItself : { false, true }) {
        SCOPED_TRACE(autosavesItself ? "the commit autosaves itself" : "plain commit");
        const qint64 before = tagsInContext(*controller);
        const int commitsBefore = controller->commits;
        controller->uncommitted = true;
        commitStoresACode(autosavesItself);
        Error error;
        ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
        EXPECT_EQ(controller->commits, commitsBefore + 1);
        EXPECT_EQ(tagsInStore(workingCopyStorePath()), before + 1);
        EXPECT_EQ(tagsInStore(persistentStorePath()), 1);
    }
}

// Every way into autosave commits: the periodic one, also when a save paused it and only an
// editor holds input, and the autosave after an undo and a redo.
TEST_F(AutosaveCommitTest, EveryAutosaveCommitsTheEditors)
{
    Error error;
    ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
    const int afterSave = controller->commits;
    EXPECT_FALSE(controller->autosave()) << "paused by the save, nothing to write";
    EXPECT_EQ(controller->commits, afterSave);

    controller->uncommitted = true;
    commitStoresACode();
    EXPECT_TRUE(controller->autosave());
    EXPECT_EQ(controller->commits, afterSave + 1);
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2) << "the input reached the working copy";
    EXPECT_TRUE(controller->isAutosaveEnabled());

    controller->onCommit = {};
    controller->undoManager()->undo();
    EXPECT_EQ(controller->commits, afterSave + 2);
    controller->undoManager()->redo();
    EXPECT_EQ(controller->commits, afterSave + 3);
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);
}

// A commit that raises is an exception of the autosave (265 over 129, autosave disabled); a
// closed project commits nothing.
TEST_F(AutosaveCommitTest, ACommitThatRaisesFailsTheAutosaveAndAClosedProjectCommitsNothing)
{
    controller->onCommit
        = [](EditorsProject &) { throw Platform::InternalInconsistency(u"Editor broke"_s); };
    Error error;
    EXPECT_FALSE(controller->autosave(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectNotSaved);
    EXPECT_EQ(error.underlyingError().localizedDescription(),
              u"Exception occurred: Editor broke"_s);
    EXPECT_FALSE(controller->isAutosaveEnabled());

    controller->onCommit = {};
    const int commits = controller->commits;
    controller->closeImmediately();
    EXPECT_TRUE(controller->autosave(nullptr));
    EXPECT_EQ(controller->commits, commits);
}

// Autosave no longer copies the store into its backup: the copy waits for a quiet period on the
// background queue, and every save refreshes it there.
TEST_F(ProjectSavingTest, BackupsAreRefreshedOffTheActionPath)
{
    const QString backup = workingCopyStorePath() + u".vrqbak"_s;
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    const QByteArray backupBefore = readAll(backup);
    addTag(*controller, u"New"_s);
    Error error;
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(readAll(backup), backupBefore) << "the autosave copied the store";
    EXPECT_TRUE(controller->isBackupRefreshScheduled());
    EXPECT_TRUE(controller->storeManager()->areBackupsDue());

    ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(controller->isBackupRefreshScheduled());
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(tagsInStore(backup), 2);
    EXPECT_FALSE(controller->storeManager()->areBackupsDue());
    EXPECT_EQ(tagsInStore(persistentStorePath() + u".vrqbak"_s), 2)
        << "the persistent copy's backup holds the saved state, its repair source";
}

TEST_F(ProjectSavingTest, AKeptWorkingCopyGetsItsBackupsAtTheClose)
{
    addTag(*controller, u"New"_s);
    Error error;
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
    // The working copy is kept: an edited project closes without saving.
    Platform::Error removeError;
    ASSERT_TRUE(Platform::FileSystem::removeItem(QFileInfo(persistentStorePath()).absolutePath(),
                                                 &removeError));
    ASSERT_TRUE(controller->close(true));
    EXPECT_EQ(tagsInStore(workingCopyStorePath() + u".vrqbak"_s), 2);
}

// When the deferred refresh comes, on a manual clock: a quiet period after the last write, and
// never later than a fixed time after the first write the backups lack, however steadily the
// user goes on working.
struct BackupTimingCase
{
    const char *name;
    int writeEvery; // seconds between autosaves that write; 0: one write at the start
    int refreshedAt; // the second the first refresh runs
};

class BackupTimingTest : public ProjectSavingTest,
                         public ::testing::WithParamInterface<BackupTimingCase>
{
protected:
    void SetUp() override
    {
        Platform::Clock::setCurrent(clock);
        ProjectSavingTest::SetUp();
    }
    void TearDown() override
    {
        ProjectSavingTest::TearDown();
        Platform::Clock::setCurrent(nullptr);
    }
    std::shared_ptr<Platform::ManualClock> clock = std::make_shared<Platform::ManualClock>();
};

TEST_P(BackupTimingTest, RefreshesWhenTheRuleSays)
{
    using namespace std::chrono_literals;
    const BackupTimingCase &c = GetParam();
    const auto write = [&] {
        addTag(*controller, u"New"_s);
        Error error;
        ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(controller->storeManager()->areBackupsDue());
    };
    write();
    int refreshedAt = -1;
    for (int second = 1; second <= 400 && refreshedAt < 0; ++second) {
        clock->advance(1s);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        if (!controller->storeManager()->areBackupsDue())
            refreshedAt = second;
        else if (c.writeEvery > 0 && second % c.writeEvery == 0)
            write();
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(refreshedAt, c.refreshedAt);
}

const BackupTimingCase backupTimingCases[] = {
    { "OneWrite", 0, 10 },
    { "ContinuousWork", 5, 300 },
};

INSTANTIATE_TEST_SUITE_P(Cases, BackupTimingTest, ::testing::ValuesIn(backupTimingCases),
                         [](const ::testing::TestParamInfo<BackupTimingCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
