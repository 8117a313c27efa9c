// Opening a project headless in a temporary library: the main context as the controller
// prepares it, a left-over working copy (edited) and the discard option (not), the failures of
// opening (no store, a damaged store; the repair option restoring it from its backup), and the
// repair backup's location.

#include "Library/IndexDamage.h"
#include "ProjectControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Project/VKTUndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <tuple>

using namespace ProjectControllerTest;
using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

// Opens projects through VKTProjectController::make or the fixture's open and checks what comes of
// the files found on disk: a persistent copy, a working copy left by an earlier session, backups,
// or nothing. The tests arrange or damage these files first, then compare the edited state, tag
// counts, errors and files that remain. ProjectPasswordTest reuses the fixture for the password
// prompt, which, like the performer of the repair backup, is set on the class and not on one
// controller, so it has to be reset after use. The tests near the end wait for the background
// queue, because the full check of the persistent copy runs after the opening has returned.
class ProjectOpeningTest : public ::testing::Test, public ProjectControllerFixture
{
};

TEST_F(ProjectOpeningTest, OpensASavedProjectWithItsMainContext)
{
    makeSavedProject(2);
    const auto controller = open();
    ASSERT_TRUE(controller);

    EXPECT_FALSE(controller->isClosed());
    EXPECT_FALSE(controller->isClosing());
    EXPECT_TRUE(controller->isHeadless());
    EXPECT_TRUE(controller->isAutosaveEnabled());
    EXPECT_EQ(controller->changeCount(), 0);
    EXPECT_FALSE(controller->isEdited());
    EXPECT_EQ(controller->projectProxy(), proxy());
    ASSERT_TRUE(controller->project());
    EXPECT_EQ(controller->project()->name(), u"Interviews"_s);
    EXPECT_EQ(tagsInContext(*controller), 2);

    const auto context = controller->managedObjectContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->name(), u"MAIN PROJECT CONTEXT"_s);
    EXPECT_TRUE(VKTModel::useExtendedValidations(context.get()));
    EXPECT_TRUE(VKTModel::updateModifyingUserAndDate(context.get()));
    EXPECT_EQ(VKTModel::libraryManagedObjectContext(context.get()),
              library->managedObjectContext());
    EXPECT_EQ(context->undoManager(), controller->undoManager());
    // One operation at a time: background work such as the check and the backup refreshes runs in
    // sequence, not in parallel.
    EXPECT_EQ(controller->backgroundOperationQueue().maxConcurrentOperationCount(), 1);
    controller->closeImmediately();
}

TEST_F(ProjectOpeningTest, ALeftOverWorkingCopyOpensEdited)
{
    // One tag is in the last save and two more only in the working copy, so opening from the
    // working copy gives 1 + 2 = 3.
    makeCrashedProject(1, 2);
    const auto controller = open();
    ASSERT_TRUE(controller);
    // Two unsaved tags still give a change count of 1: the count marks the project as edited and
    // does not mirror the number of restored objects.
    EXPECT_EQ(controller->changeCount(), 1);
    EXPECT_TRUE(controller->isEdited());
    EXPECT_EQ(tagsInContext(*controller), 3);
    controller->closeImmediately();
}

TEST_F(ProjectOpeningTest, TheDiscardOptionStartsFromTheLastSave)
{
    makeCrashedProject(1, 2);
    const auto controller
        = open(VKTProjectControllerOptionHeadless | VKTProjectControllerOptionDiscardChanges);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->changeCount(), 0);
    EXPECT_FALSE(controller->isEdited());
    // Only the saved tag is left; the two of the working copy are dropped, where the plain opening
    // above finds 3.
    EXPECT_EQ(tagsInContext(*controller), 1);
    controller->closeImmediately();
}

TEST_F(ProjectOpeningTest, ARecordWithoutStoreIsRefusedAndNothingIsCreated)
{
    // No project is made on disk first, so the fixture's record points to a store that does not
    // exist.
    Error error;
    const auto controller
        = VKTProjectController::make(proxy(), VKTProjectControllerOptionHeadless, &error);
    EXPECT_FALSE(controller);
    EXPECT_EQ(error.domain(), u"VKTErrorDomain"_s);
    EXPECT_EQ(error.code(), VKTErrorCodeProjectInvalid);
    EXPECT_EQ(error.localizedDescription(), u"Project \"Interviews\" is not valid."_s);
    // The outer error is the same for different causes; the missing file can be told only from the
    // underlying error.
    EXPECT_EQ(error.underlyingError().code(), Platform::FileReadNoSuchFileError);
    EXPECT_FALSE(QFileInfo::exists(persistentStorePath()));
    EXPECT_FALSE(QFileInfo::exists(workingCopyPath()));
}

TEST_F(ProjectOpeningTest, ARecordWithoutUUIDIsRefused)
{
    // The store exists here, so the refusal comes from the missing UUID and not from a missing
    // file.
    makeSavedProject(1);
    const QUuid uuid = proxy()->UUID();
    proxy()->setUUID(QUuid());
    Error error;
    EXPECT_FALSE(VKTProjectController::make(proxy(), VKTProjectControllerOptionHeadless, &error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectInvalid);
    EXPECT_EQ(error.localizedDescription(), u"Project \"Interviews\" is not valid."_s);
    // Gives the fixture's record its identity back after the check.
    proxy()->setUUID(uuid);
}

TEST_F(ProjectOpeningTest, ADamagedStoreFailsItsCheckAndIsNotStarted)
{
    makeCrashedProject(1, 2);
    // Overwrites the whole store with bytes that are no SQLite database. The persistent copy stays
    // sound, which shows that the opening does not quietly fall back to it.
    writeAll(workingCopyStorePath(), QByteArray(8192, 'g'));
    const QByteArray damaged = readAll(workingCopyStorePath());
    const QByteArray saved = readAll(persistentStorePath());

    Error error;
    EXPECT_FALSE(VKTProjectController::make(proxy(), VKTProjectControllerOptionHeadless, &error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectInvalid);
    EXPECT_EQ(error.localizedDescription(), u"Project \"Interviews\" is not valid."_s);
    EXPECT_TRUE(error.localizedRecoverySuggestion().startsWith(
        u"Tavrel is unable to load the project because of an invalid integrity check.\n\n"_s));
    EXPECT_FALSE(error.underlyingError().isNull());
    // Both files are compared byte for byte: a refused opening must leave them as they were, so
    // that a later repair still finds the same data.
    EXPECT_EQ(readAll(workingCopyStorePath()), damaged);
    EXPECT_EQ(readAll(persistentStorePath()), saved);
}

TEST_F(ProjectOpeningTest, TheRepairOptionRestoresADamagedStoreFromItsBackup)
{
    makeCrashedProject(1, 0);
    {
        // A refresh of the backups keeps the first autosave: 1 code in the backup, 3 in the
        // store.
        auto manager = storeManager();
        ASSERT_TRUE(manager->startup());
        // The backup has to be taken before the two insertions below; taken after the autosave it
        // would hold 3 tags, and the test could not tell backup and store apart.
        manager->refreshBackups();
        const auto context = manager->managedObjectContext();
        context->performAndWait([&] {
            for (int i = 0; i < 2; ++i)
                context->insertNewObject(u"Tag"_s);
        });
        ASSERT_TRUE(manager->autosave());
    }
    // The block above has ended, so its manager is gone before the store is overwritten and opened
    // again by the controller.
    writeAll(workingCopyStorePath(), QByteArray(8192, 'g'));

    const auto controller
        = open(VKTProjectControllerOptionHeadless | VKTProjectControllerOptionRepair);
    ASSERT_TRUE(controller);
    // 1 is the count of the backup; the last state of the store had 3.
    EXPECT_EQ(tagsInContext(*controller), 1);
    EXPECT_TRUE(controller->isEdited()); // restored from the repaired working copy
    controller->closeImmediately();
}

TEST_F(ProjectOpeningTest, AFailedRepairIsReportedAsSuch)
{
    makeSavedProject(1);
    // A file where the working-copy folder belongs, which cannot be removed.
    writeAll(workingCopyPath(), "not a folder");
    // Stands in for both removal operations, whatever their parameters, as long as the last one is
    // the error pointer. std::tie makes a tuple of references to the arguments and std::get takes
    // the last: with three arguments, index 2.
    const auto refuse = [](auto &&...args) {
        Platform::Error *error = std::get<sizeof...(args) - 1>(std::tie(args...));
        return Platform::setError(error, Error::make(u"Test"_s, 1, u"refused"_s));
    };
    // The replacement lasts as long as this object, so it needs a name and has to outlive the call
    // of make below.
    const VKTDebug::Detail::ScopedRemovalOperations failing({ refuse, refuse });
    Error error;
    EXPECT_FALSE(VKTProjectController::make(
        proxy(), VKTProjectControllerOptionHeadless | VKTProjectControllerOptionRepair, &error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectInvalid);
    // The wording differs from the "is not valid" of an ordinary failed opening, which is how the
    // user learns that the repair itself failed.
    EXPECT_EQ(error.localizedDescription(), u"Unable to repair project \"Interviews\""_s);
    EXPECT_TRUE(error.localizedRecoverySuggestion().startsWith(
        u"Tavrel is unable to repair the project.\n\n"_s));
}

TEST_F(ProjectOpeningTest, ARepairThatLeavesNoStoreIsAFailedRepairNotANewProject)
{
    // A damaged persistent copy without backup and no working copy: the repair moves it aside.
    makeSavedProject(1);
    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    // The folder above the one that holds the store, so the listings also see a whole project
    // folder being moved.
    const QDir projects = QFileInfo(QFileInfo(persistentStorePath()).absolutePath()).dir();
    const QStringList before = projects.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Error error;
    EXPECT_FALSE(VKTProjectController::make(
        proxy(), VKTProjectControllerOptionHeadless | VKTProjectControllerOptionRepair, &error));
    EXPECT_EQ(error.code(), VKTErrorCodeProjectInvalid);
    EXPECT_EQ(error.localizedDescription(), u"Unable to repair project \"Interviews\""_s);
    // No empty store was made in place of the project; its damaged copy was kept aside.
    EXPECT_FALSE(QFileInfo::exists(workingCopyPath()));
    EXPECT_FALSE(QFileInfo::exists(persistentStorePath()));
    const QStringList after = projects.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The number of entries is compared and not their names, since moving the copy aside may
    // rename it. An equal number with the store path gone means moved, not deleted.
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(ProjectOpeningTest, TheRepairBackupGoesToTheFirstFreeLocation)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // Indexes 0 and 1 are taken, so the search for a free location has to end at 2.
    QDir().mkpath(resources.repairBackupURLWithIndex(0).toLocalFile());
    QDir().mkpath(resources.repairBackupURLWithIndex(1).toLocalFile());
    QUrl destination;
    // The performer only records its destination and reports success. It captures a local variable
    // by reference, so it must not stay installed after this test.
    VKTProjectController::setRepairBackupPerformer([&](const QUrl &url, Error *) {
        destination = url;
        return true;
    });
    EXPECT_TRUE(VKTProjectController::createRepairBackup());
    EXPECT_EQ(destination, resources.repairBackupURLWithIndex(2));

    // Removes the performer and at the same time sets up the last check: with none installed, no
    // backup is made and the result is false.
    VKTProjectController::setRepairBackupPerformer({});
    EXPECT_FALSE(VKTProjectController::createRepairBackup());
}

// One row of the table below: name labels it, the next four fields set up the opening, and asked
// and opens are the expected outcome. The rows are initialised by position, so a change in the
// order of the fields has to be made in each row too.
struct PasswordCase
{
    // Becomes part of the test's name, for which GoogleTest accepts only letters, digits and
    // underscores, and no duplicates.
    const char *name;
    VKTProjectControllerOptions options;
    bool hasPassword;
    bool promptInstalled;
    bool accepts;
    bool asked;
    bool opens;
};

class ProjectPasswordTest : public ProjectOpeningTest,
                            public ::testing::WithParamInterface<PasswordCase>
{
protected:
    // The prompts installed by the tests capture their local variables by reference; one left
    // behind would be called with dangling references by a later opening.
    void TearDown() override { VKTProjectController::setPasswordPrompt({}); }
};

TEST_P(ProjectPasswordTest, OnlyADisplayedProjectWithAPasswordAsksForIt)
{
    const PasswordCase &c = GetParam();
    makeSavedProject(1);
    const QUuid projectUUID = QUuid::createUuid();
    // The hash is made for this UUID, so the record has to carry the same one for an entry to be
    // checked against it. A row without a password gets the hash of an empty one.
    proxy()->setProjectUUID(projectUUID);
    proxy()->setPasswordHash(VKTProjectProxy::projectPasswordHashForProjectUUID(
        projectUUID, c.hasPassword ? u"secret"_s : QString(), 1000));
    bool asked = false;
    if (c.promptInstalled) {
        VKTProjectController::setPasswordPrompt([&](const QByteArray &hash, const QUuid &uuid) {
            asked = true;
            EXPECT_EQ(hash, proxy()->passwordHash());
            EXPECT_EQ(uuid, projectUUID);
            // Asked before the store is touched.
            EXPECT_FALSE(QFileInfo::exists(workingCopyStorePath()));
            return c.accepts;
        });
    }

    Error error;
    const auto controller = VKTProjectController::make(proxy(), c.options, &error);

    EXPECT_EQ(asked, c.asked);
    // For "RefusedPasswordCancels" the prompt is called and returns false, so there is no
    // controller; for "NoPromptCancels" there is none either, though nobody was asked.
    EXPECT_EQ(bool(controller), c.opens);
    if (controller) {
        controller->closeImmediately();
    } else {
        EXPECT_EQ(error.code(), 3072); // user cancelled
        // A refused or unasked password leaves no working copy: the next opening is an
        // ordinary one, not a restoration from the working copy.
        EXPECT_FALSE(QFileInfo::exists(workingCopyStorePath()));
        // Skipping the password gets past the prompt, which is still installed in some rows and
        // would refuse again.
        const auto next
            = VKTProjectController::make(proxy(), VKTProjectControllerOptionSkipPassword, &error);
        ASSERT_TRUE(next);
        EXPECT_FALSE(next->isEdited());
        next->closeImmediately();
    }
}

// The first three rows install a prompt that would refuse, so they open only if it is not
// consulted. The last row has a password and no prompt: the opening is cancelled rather than let
// through.
INSTANTIATE_TEST_SUITE_P(
    Passwords, ProjectPasswordTest,
    ::testing::Values(PasswordCase { "HeadlessIsNotAsked", VKTProjectControllerOptionHeadless, true,
                                     true, false, false, true },
                      PasswordCase { "SkipPasswordIsNotAsked",
                                     VKTProjectControllerOptionSkipPassword, true, true, false,
                                     false, true },
                      PasswordCase { "NoPasswordIsNotAsked", 0, false, true, false, false, true },
                      PasswordCase { "AcceptedPasswordOpens", 0, true, true, true, true, true },
                      PasswordCase { "RefusedPasswordCancels", 0, true, true, false, true, false },
                      PasswordCase { "NoPromptCancels", 0, true, false, false, false, false }),
    [](const ::testing::TestParamInfo<PasswordCase> &info) { return info.param.name; });

TEST_F(ProjectPasswordTest, ARecordWithoutProjectUUIDIsAskedWithTheStoresProject)
{
    // The record cannot check an entry without the UUID its verifier was made with: the prompt
    // gets the UUID of the store's project once the store has started.
    makeSavedProject(1);
    // The UUID used for the hash is thrown away and the record gets none, so nothing in the record
    // tells which project the hash belongs to.
    proxy()->setPasswordHash(
        VKTProjectProxy::projectPasswordHashForProjectUUID(QUuid::createUuid(), u"secret"_s, 1000));
    ASSERT_TRUE(proxy()->projectUUID().isNull());
    // A counter and not a flag, because the prompt must come exactly once: not first with a null
    // UUID and again after the store has started.
    int asked = 0;
    QUuid askedUUID;
    VKTProjectController::setPasswordPrompt([&](const QByteArray &, const QUuid &uuid) {
        ++asked;
        askedUUID = uuid;
        return true;
    });

    Error error;
    const auto controller = VKTProjectController::make(proxy(), 0, &error);

    ASSERT_TRUE(controller) << error.debugDescription().toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(askedUUID.isNull());
    EXPECT_EQ(askedUUID, controller->project()->UUID());
    // Copied while the project is open, since the next hash is made after the close.
    const QUuid storedProjectUUID = controller->project()->UUID();
    controller->closeImmediately();

    // The empty password's hash for the store's project opens without asking.
    proxy()->setPasswordHash(
        VKTProjectProxy::projectPasswordHashForProjectUUID(storedProjectUUID, QString(), 1000));
    // The accepting prompt is still installed, so a count that stays at 0 shows that it was not
    // needed, not that it was absent.
    asked = 0;
    const auto unprotected = VKTProjectController::make(proxy(), 0, &error);
    ASSERT_TRUE(unprotected) << error.debugDescription().toStdString();
    EXPECT_EQ(asked, 0);
    unprotected->closeImmediately();
}

// The opening runs the quick check; the full one runs on the persistent copy in the background
// once the project is usable. Damage it finds is told (a notification, a Warning) and marks the
// project, whose next opening repairs it.
TEST_F(ProjectOpeningTest, TheBackgroundCheckFindsADamagedPersistentCopy)
{
    makeSavedProject(3);
    // The damage is confined to an index. SQLite's quick check does not compare indexes with their
    // tables, while the full integrity check does, so the opening passes and the background check
    // fails.
    ASSERT_TRUE(LibraryTest::damageAnIndex(persistentStorePath()));
    const auto controller = open();
    ASSERT_TRUE(controller) << "the opening's quick check passes";
    int told = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTProjectStoreDamagedNotification, controller.get(),
        [&](const Platform::Notification &notification) {
            ++told;
            EXPECT_FALSE(notification.userInfo.value(u"error"_s).value<Error>().isNull());
        });
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    QElapsedTimer waited;
    waited.start();
    // A finished queue does not yet mean a delivered notification, which may need the event loop
    // of this thread. Events are processed until it arrives, for 5 seconds at most, so a missing
    // one fails the test instead of hanging it.
    while (told == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The observer captures told by reference and must not outlive it.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(controller->storeManager()->isMarkedForRepair());
    controller->closeImmediately();

    // The next opening repairs: the damaged copies cannot be restored from their backups, so
    // they are set aside, and the opening fails rather than making a new project.
    const auto reopened = VKTProjectController::make(proxy(), VKTProjectControllerOptionHeadless);
    EXPECT_FALSE(reopened);
    // A new manager reads the mark, so it is kept with the project and not in the closed
    // controller. The repair clears it even though the opening failed; otherwise each further
    // opening would repair again.
    EXPECT_FALSE(storeManager()->isMarkedForRepair());
}

// A persistent copy the background check marked keeps its sound backup through the session's
// backup refreshes: the next opening restores the state of the last save from it.
TEST_F(ProjectOpeningTest, AMarkedPersistentCopyIsRepairedFromTheBackupOfItsLastSave)
{
    makeSavedProject(3);
    {
        const auto controller = open();
        ASSERT_TRUE(controller);
        // Brings the project from 3 to 4 tags, so the state of this save can be told from the one
        // the fixture made.
        addTag(*controller, u"Saved"_s);
        Error error;
        ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(controller->close(true));
    }
    // Makes sure that the sound backup holds the last save before the persistent copy is damaged;
    // the rest of the test depends on it.
    ASSERT_EQ(tagsInStore(persistentStorePath() + u".vrqbak"_s), 4);
    ASSERT_TRUE(LibraryTest::damageAnIndex(persistentStorePath()));
    {
        const auto controller = open();
        ASSERT_TRUE(controller) << "the opening's quick check passes";
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        // The mark has to be set before the refresh below, since it is what keeps the refresh from
        // replacing the sound backup.
        ASSERT_TRUE(controller->storeManager()->isMarkedForRepair());
        addTag(*controller, u"Unsaved"_s);
        Error error;
        ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
        controller->refreshBackupsInBackground();
        // The refresh has to be finished before the close, or the unchanged backup could simply
        // mean that it never ran.
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        controller->closeImmediately();
    }
    EXPECT_EQ(tagsInStore(persistentStorePath() + u".vrqbak"_s), 4);
    const auto reopened = open();
    ASSERT_TRUE(reopened);
    // 3 tags from the fixture plus "Saved" make 4; "Unsaved" was autosaved but not saved, and
    // would make 5.
    EXPECT_EQ(tagsInContext(*reopened), 4);
    EXPECT_FALSE(reopened->storeManager()->isMarkedForRepair());
    reopened->closeImmediately();
}

TEST_F(ProjectOpeningTest, ASoundProjectIsNotMarked)
{
    makeSavedProject(3);
    const auto controller = open();
    ASSERT_TRUE(controller);
    // Without this wait the missing mark could just mean that the check had not run yet.
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(controller->storeManager()->isMarkedForRepair());
    controller->closeImmediately();
}

} // namespace
