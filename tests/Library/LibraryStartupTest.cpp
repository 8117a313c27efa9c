// The library controller's start-up and shutdown: what a headless and an ordinary start do (the
// clean-up, the data folder attached to the main context, menus, restoration, the library window,
// autosave), the examination of the data folder before start-up, the restoration flag left set by
// a restoration that never finished, closing every project with one that refuses, and the library
// window shown 0.2 s after the last project closed.

#include "Library/VKTProjectLibraryController.h"

#include "StoreManagerFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Library/VKTProjectControlling.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Shell/VKTApplicationState.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Stands in for an open project, without a window or a store. It has no record, edits or unsaved
// work, so the tests see only how the controller closes it and keeps it in its list.
class ClosingProject : public VKTProjectControlling
{
public:
    explicit ClosingProject(bool refuses = false)
        : m_refuses(refuses)
    { }
    VKTProjectProxy *projectProxy() const override { return nullptr; }
    bool isEdited() const override { return false; }
    bool autosave() override { return true; }
    // Counts the call before answering, so a project that was asked and refused (closes is 1)
    // differs from one that was never asked (closes is 0). Returning false is the refusal.
    bool close(bool forced) override
    {
        lastForced = forced;
        ++closes;
        return !m_refuses;
    }
    int closes = 0;
    bool lastForced = false;

private:
    bool m_refuses;
};

// Runs the real controller on a temporary folder and replaces the lifecycle hooks with counters,
// so that a test can tell which steps of a start or shutdown took place.
class LibraryStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown(), which therefore has to cope
        // with a controller that was never made.
        ASSERT_TRUE(folder.isValid());
        // Has to be set before a controller is made, since the data folder and the state file are
        // expected below this folder.
        Platform::UserDefaults::standardUserDefaults().setObject(
            folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
        // The flag lives in a shared object and outlasts a test. Left set, it would make the next
        // ordinary start treat its restoration as unfinished.
        VKTApplicationState::sharedInstance().setInStateRestoration(false);
        // The hooks are set on the class and not on a controller, because makeStarted() already
        // calls them. They capture this fixture, so TearDown() has to replace them before it is
        // destroyed.
        VKTProjectLibraryController::LifecycleHooks hooks;
        hooks.performCleanUp = [this](VKTProjectLibraryController &) { ++cleanUps; };
        hooks.installRecentProjectsMenu = [this] { ++menus; };
        // Reads keysHeld when it is called, so a test can still change it after SetUp().
        hooks.restorationSuppressedByKeys = [this] { return keysHeld; };
        hooks.showLibraryWindow = [this] { ++windowsShown; };
        hooks.releaseLibraryWindow = [this] { ++windowsReleased; };
        VKTProjectLibraryController::setLifecycleHooks(std::move(hooks));
    }
    void TearDown() override
    {
        // Reached with a running controller when a test ends without a shutdown or fails midway.
        // The projects are removed first, because one that refuses to close would stop the
        // shutdown.
        if (controller && controller->isStarted()) {
            controller->setProjectControllers({});
            controller->shutdown();
        }
        // Both references have to go, the fixture's and the shared one: a controller that is still
        // shared makes the next makeStarted() fail its assertion.
        controller.reset();
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
        VKTProjectLibraryController::setLifecycleHooks({});
        VKTApplicationState::sharedInstance().setInStateRestoration(false);
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }
    // Leaves the controller null when the start fails. The reason is then in the fixture's error,
    // which the tests read.
    bool start(unsigned options)
    {
        controller = VKTProjectLibraryController::makeStarted(options, &error);
        return bool(controller);
    }
    QString dataPath() const { return folder.path() + u"/Data"_s; }
    QString statePath() const { return folder.path() + u"/State.plist"_s; }

    // Declared before the controller, so it is destroyed after it. Members go in reverse order,
    // and the folder must not vanish under a controller that still uses it.
    QTemporaryDir folder;
    std::shared_ptr<VKTProjectLibraryController> controller;
    Platform::Error error;
    int cleanUps = 0;
    int menus = 0;
    int windowsShown = 0;
    int windowsReleased = 0;
    bool keysHeld = false;
};

TEST_F(LibraryStartup, HeadlessStartCleansUpAndDoesNothingOfTheInterface)
{
    ASSERT_TRUE(start(VKTProjectLibraryControllerOptionHeadless))
        << error.debugDescription().toStdString();
    EXPECT_TRUE(controller->isStarted());
    EXPECT_EQ(VKTProjectLibraryController::sharedProjectLibraryController(), controller);
    EXPECT_EQ(cleanUps, 1);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(windowsShown, 0);
    // A headless start runs without autosave, whereas an ordinary one has the timer as soon as it
    // returns.
    EXPECT_FALSE(controller->autosaveTimer());
    EXPECT_TRUE(FS::isDirectory(dataPath() + u"/Contents"_s));
    EXPECT_TRUE(FS::isDirectory(dataPath() + u"/Projects"_s));
    const auto context = controller->managedObjectContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->name(), u"MAIN LIBRARY CONTEXT"_s);
    // cleanPath() removes a trailing slash that a folder URL may carry and that would make the
    // comparison with dataPath() fail.
    EXPECT_EQ(QDir::cleanPath(VKTModel::dataURL(context.get()).toLocalFile()), dataPath());

    ASSERT_TRUE(controller->shutdown(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(controller->isStarted());
    EXPECT_FALSE(VKTProjectLibraryController::sharedProjectLibraryController());
    // Only a shutdown with the interface leaves a state file. The ordinary start below checks the
    // opposite.
    EXPECT_FALSE(FS::exists(statePath()));
    EXPECT_TRUE(FS::exists(dataPath() + u"/Library/Library.sqlite"_s));
    // An orderly shutdown leaves the store itself and removes the working copy beside it.
    EXPECT_FALSE(FS::exists(dataPath() + u"/Library Working Copy"_s));
}

TEST_F(LibraryStartup, ASecondControllerWhileOneIsSharedFailsTheAssertion)
{
    ASSERT_TRUE(start(VKTProjectLibraryControllerOptionHeadless));
    // The fixture still holds the first controller, so it is shared when the second is requested.
    // The assertion's text is compared, as no controller or error comes back.
    EXPECT_EQ(TavrelTest::reasonOf([] { (void)VKTProjectLibraryController::makeStarted(1); }),
              u"Shared project library controller already created."_s);
}

TEST_F(LibraryStartup, OrdinaryStartRestoresShowsTheLibraryWindowAndStartsAutosave)
{
    // No option bits: neither headless nor with the examination of the data folder.
    ASSERT_TRUE(start(0)) << error.debugDescription().toStdString();
    EXPECT_EQ(cleanUps, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(windowsShown, 1);
    EXPECT_TRUE(controller->autosaveTimer());
    // The flag has to be down again once the start is over. Otherwise the next start would take
    // this restoration for one that never finished and delete the state file.
    EXPECT_FALSE(VKTApplicationState::sharedInstance().inStateRestoration());

    ASSERT_TRUE(controller->shutdown(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(windowsReleased, 1);
    EXPECT_TRUE(FS::exists(statePath()));
    // No project was open: no second clean-up at shutdown.
    EXPECT_EQ(cleanUps, 1);
    EXPECT_FALSE(controller->autosaveTimer());
}

TEST_F(LibraryStartup, AnUnfinishedRestorationDeletesTheStateFile)
{
    LibraryTest::writeAll(statePath(), "not a property list");
    // Set after SetUp() has cleared it. This is the state in which a process that ended during the
    // restoration leaves the flag.
    VKTApplicationState::sharedInstance().setInStateRestoration(true);
    ASSERT_TRUE(start(0)) << error.debugDescription().toStdString();
    EXPECT_FALSE(FS::exists(statePath()));
    EXPECT_FALSE(VKTApplicationState::sharedInstance().inStateRestoration());
}

TEST_F(LibraryStartup, OptionAndCommandHeldKeepTheStateFileAndTheFlag)
{
    // The contents are unreadable on purpose. A restoration that was attempted would fail and
    // delete the file, as the next test shows, so its survival proves that none was attempted.
    LibraryTest::writeAll(statePath(), "not a property list");
    keysHeld = true;
    ASSERT_TRUE(start(0)) << error.debugDescription().toStdString();
    EXPECT_EQ(LibraryTest::readAll(statePath()), "not a property list");
    EXPECT_FALSE(VKTApplicationState::sharedInstance().inStateRestoration());
}

TEST_F(LibraryStartup, AnUnreadableStateFileIsDeletedAfterTheRestorationFails)
{
    LibraryTest::writeAll(statePath(), "not a property list");
    // A failed restoration does not fail the start; it only costs the state file.
    ASSERT_TRUE(start(0)) << error.debugDescription().toStdString();
    EXPECT_FALSE(FS::exists(statePath()));
    EXPECT_FALSE(VKTApplicationState::sharedInstance().inStateRestoration());
}

TEST_F(LibraryStartup, ADamagedLibraryStoreFailsTheCheckAsCorruptAndIsLeftAsItWas)
{
    // 8192 bytes that cannot pass for a database, because an SQLite file begins with the text
    // "SQLite format 3".
    const QByteArray garbage(8192, 'g');
    // No start has run yet, so the folder for the planted store has to be created here.
    ASSERT_TRUE(FS::ensureDirectory(dataPath() + u"/Library"_s));
    LibraryTest::writeAll(dataPath() + u"/Library/Library.sqlite"_s, garbage);
    // The option bits are combined. The examination comes before the rest of the start, which is
    // why a failure leaves no shared controller, no clean-up run (cleanUps stays 0) and an
    // unchanged file.
    EXPECT_FALSE(
        start(VKTProjectLibraryControllerOptionCheck | VKTProjectLibraryControllerOptionHeadless));
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), VKTErrorCodeValidationErrors);
    // Only the beginning is fixed, as the text of the underlying error follows it.
    EXPECT_TRUE(error.localizedDescription().startsWith(u"Project library is corrupt. Error: "_s));
    EXPECT_FALSE(error.underlyingError().isNull());
    EXPECT_FALSE(VKTProjectLibraryController::sharedProjectLibraryController());
    EXPECT_EQ(cleanUps, 0);
    EXPECT_EQ(LibraryTest::readAll(dataPath() + u"/Library/Library.sqlite"_s), garbage);
}

TEST_F(LibraryStartup, ShutdownStopsAtAProjectThatRefusesAndKeepsTheLibraryRunning)
{
    ASSERT_TRUE(start(VKTProjectLibraryControllerOptionHeadless));
    auto first = std::make_shared<ClosingProject>();
    auto second = std::make_shared<ClosingProject>(true);
    auto third = std::make_shared<ClosingProject>();
    controller->setProjectControllers({ first, second, third });

    // Projects are closed in list order and leave the list as they close. The first closes, the
    // second refuses and the third is never asked, so { first, second, third } becomes { second,
    // third }.
    EXPECT_FALSE(controller->shutdown(&error));
    EXPECT_EQ(error.code(), VKTErrorCodeTerminationAborted);
    EXPECT_EQ(first->closes, 1);
    EXPECT_TRUE(first->lastForced); // headless: closed without asking
    EXPECT_EQ(second->closes, 1);
    EXPECT_EQ(third->closes, 0);
    EXPECT_EQ(controller->projectControllers(),
              (VKTProjectLibraryController::ProjectControllers { second, third }));
    EXPECT_TRUE(controller->isStarted());
    // An aborted shutdown must not take the store away, since the remaining projects go on working
    // with the library.
    EXPECT_TRUE(controller->storeManager()->isStarted());
    EXPECT_EQ(VKTProjectLibraryController::sharedProjectLibraryController(), controller);

    // Takes the refusing project out of the list, so that this second shutdown can complete.
    controller->setProjectControllers({ first });
    ASSERT_TRUE(controller->shutdown(&error)) << error.debugDescription().toStdString();
    // Projects were open: the clean-up runs once more after they closed.
    EXPECT_EQ(cleanUps, 2);
}

TEST_F(LibraryStartup, TheLibraryWindowFollowsTheLastProjectAfterACleanUp)
{
    ASSERT_TRUE(start(0));
    // The start has already shown the window once, so the checks count from here.
    const int shown = windowsShown;
    auto project = std::make_shared<ClosingProject>();
    controller->addProjectController(project);
    // Removing the last project only arms the timer. The window appears when the event loop
    // delivers it, hence the wait that processes events.
    controller->removeProjectController(project);
    ASSERT_TRUE(controller->openProjectLibraryTimer());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return windowsShown > shown; }));
    // One clean-up from the start and one just before the window was shown.
    EXPECT_EQ(cleanUps, 2);

    // A project opened before the timer fires: neither the clean-up nor the window.
    controller->addProjectController(project);
    controller->removeProjectController(project);
    controller->addProjectController(project);
    // Called directly instead of waiting for the timer. The project is open again, so the handler
    // has to notice that by itself and do nothing: windowsShown stays at shown + 1 and cleanUps at
    // 2.
    controller->timedOpenProjectLibrary();
    EXPECT_EQ(windowsShown, shown + 1);
    EXPECT_EQ(cleanUps, 2);
}

// A kill between a project's autosave and the library's leaves the record behind its working
// copy (0 codes recorded, 2 stored): the next start brings the counts in line, and a record
// whose project ended cleanly is left alone.
TEST_F(LibraryStartup, TheNextStartBringsARecordInLineWithTheWorkingCopyAKillLeft)
{
    ASSERT_TRUE(start(VKTProjectLibraryControllerOptionHeadless));
    const QUuid crashed = QUuid::createUuid();
    const QUuid clean = QUuid::createUuid();
    const auto context = controller->managedObjectContext();
    // Records are touched only inside a block of their context. The call returns after the block
    // has run, so capturing local variables by reference is fine.
    context->performAndWait([&] {
        for (const QUuid &uuid : { crashed, clean }) {
            auto *record = VKTProjectProxy::insertInManagedObjectContext(context.get());
            record->setUUID(uuid);
            record->setName(u"Interviews"_s);
            // The clean project's 7 has no stored codes behind it. A start that recounted every
            // record would overwrite it, so the 7 shows that only the crashed project was looked
            // at.
            record->setNumberOfTagsValue(uuid == clean ? 7 : 0);
        }
    });
    // Without this save the records would not be in the store that the second start reads.
    ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
    const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
    {
        auto project
            = VKTRestorableStoreManager::storeManagerForProjectWithUUID(crashed, dataURL, 0);
        ASSERT_TRUE(project->startup(&error)) << error.debugDescription().toStdString();
        // Two codes reach the project's working copy with the autosave below, while the library's
        // record still says 0.
        LibraryTest::StoreManagerFixture::insertObjects(*project, 2, true);
        ASSERT_TRUE(project->autosave(&error)) << error.debugDescription().toStdString();
        // Dropped without shutdown, as a kill leaves it.
    }
    // The library itself ends in an orderly way. Only the project's working copy is left over, so
    // the correction has to come from that.
    ASSERT_TRUE(controller->shutdown(&error)) << error.debugDescription().toStdString();
    controller.reset();
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);

    ASSERT_TRUE(start(VKTProjectLibraryControllerOptionHeadless))
        << error.debugDescription().toStdString();
    const auto restarted = controller->managedObjectContext();
    restarted->performAndWait([&] {
        const auto records
            = restarted->fetch(Platform::FetchRequest(VKTProjectProxy::entityName()));
        // A failing ASSERT leaves only the lambda, but that is enough to keep the loop from using
        // an empty result.
        ASSERT_TRUE(records);
        ASSERT_EQ(records->size(), 2);
        for (Platform::ManagedObject *object : *records) {
            // The fetch names this entity, so each object it returns is a VKTProjectProxy and the
            // cast needs no check.
            auto *record = static_cast<VKTProjectProxy *>(object);
            EXPECT_EQ(record->numberOfTagsValue(), record->UUID() == clean ? 7U : 2U);
        }
        // Correcting the count in memory is not enough: the start has to save it as well, or the
        // next one would find the old number again.
        EXPECT_FALSE(restarted->hasChanges()) << "the corrected records were not saved";
    });
}

} // namespace
