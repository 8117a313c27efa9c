// Termination, import and library switch of the launcher over temporary libraries. Headless:
// termination before the launch finished, after it (the library shut down, our lock removed, a
// foreign one left), a project that refuses to close (nothing shut down, the lock kept), project
// files queued while launching and the clear failure of an import afterwards, and the switch
// before and after a launch (the chain runs again on the new folder only after one). Graphical,
// with a scripted presenter: the switch resets the launch state, a failed switch is presented
// after the chain ran again, Force Quit during a switch quits without relaunch; and the library
// folder before the chain (the default made silently, a chosen one that is gone asks).

#include "Shell/Launch/VKTApplicationLauncher.h"

#include "LaunchFixture.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/ObjectStore/FetchRequest.h"

#include "Library/VKTProjectControlling.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTSwitchLibraryAction.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace ShellLaunchTest;

namespace {

// A project whose only obstacle is close(): it has no unsaved edits and its autosave succeeds, so
// a refused termination can be put down to the refusal alone. A test lifts the refusal by clearing
// the flag.
class RefusingProject : public VKTProjectControlling
{
public:
    VKTProjectProxy *projectProxy() const override { return nullptr; }
    bool isEdited() const override { return false; }
    bool autosave() override { return true; }
    bool close(bool) override
    {
        // Counted before the answer, so refused attempts are included and a test can see how often
        // the project was asked.
        ++closes;
        return !refuses;
    }
    bool refuses = true;
    int closes = 0;
};

// Adds the two things these tests share: a launcher that holds the lock, and the library path as
// the resource manager currently sees it.
class LauncherTermination : public LaunchFixture
{
protected:
    // A second launch, so that the library is locked.
    std::unique_ptr<VKTApplicationLauncher> launchLocked()
    {
        // A launch into an empty folder finds no Data folder and writes no lock. The library has
        // to exist first for the next launch to take one.
        makeLibrary();
        auto launcher = launchHeadless();
        EXPECT_TRUE(recorder.completed());
        EXPECT_TRUE(exists(lockPath()));
        return launcher;
    }
    // Asks the resource manager rather than the fixture, whose libraryPath() stays the same after
    // a switch. Cleaning the path drops a trailing slash, so it can be compared with plain
    // strings.
    static QString applicationFilesPath()
    {
        return QDir::cleanPath(
            VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile());
    }
};

TEST_F(LauncherTermination, BeforeTheLaunchFinishedItIsGrantedAndTouchesNothing)
{
    makeLibrary();
    // The lock carries our own user ID on purpose. A foreign one would be left alone anyway, and
    // its survival would say nothing about a launcher that never launched.
    writeLock(VKTConstants::localUserUUID().toString(QUuid::WithoutBraces));
    VKTApplicationLauncher launcher(true);

    EXPECT_TRUE(launcher.terminateApplication());
    EXPECT_TRUE(exists(lockPath()));
}

TEST_F(LauncherTermination, ShutsTheLibraryDownAndRemovesOurLock)
{
    const auto launcher = launchLocked();

    EXPECT_TRUE(launcher->terminateApplication());

    // A granted termination also takes back the finished state, which is why GraphicalSwitch's
    // TearDown can use that state to decide whether there is anything left to terminate.
    EXPECT_FALSE(launcher->finishedLaunching());
    EXPECT_FALSE(VKTProjectLibraryController::sharedProjectLibraryController());
    EXPECT_FALSE(exists(lockPath()));
}

TEST_F(LauncherTermination, AForeignLockIsNeverRemoved)
{
    const auto launcher = launchLocked();
    writeLock(); // another user took the library meanwhile
    // The bytes are compared, not just the file's presence, so a lock that was rewritten would
    // fail the test as well.
    const QByteArray bytes = readFile(lockPath());

    EXPECT_TRUE(launcher->terminateApplication());
    EXPECT_EQ(readFile(lockPath()), bytes);

    // Unlocking is also asked for directly, to show that the owner is respected outside the
    // termination path too.
    launcher->unlockLibrary();
    EXPECT_EQ(readFile(lockPath()), bytes);
}

TEST_F(LauncherTermination, AProjectThatRefusesToCloseKeepsTheLibraryRunning)
{
    const auto launcher = launchLocked();
    // Fetched while the library runs, so the test can check after the refusal that this same
    // controller is still started.
    const auto controller = VKTProjectLibraryController::sharedProjectLibraryController();
    ASSERT_TRUE(controller);
    const auto project = std::make_shared<RefusingProject>();
    controller->addProjectController(project);

    EXPECT_FALSE(launcher->terminateApplication());

    EXPECT_EQ(project->closes, 1);
    EXPECT_TRUE(launcher->finishedLaunching());
    EXPECT_TRUE(controller->isStarted());
    EXPECT_TRUE(exists(lockPath()));

    // The refusal must leave the launcher usable: once the project agrees, the same launcher
    // terminates normally and removes the lock.
    project->refuses = false;
    EXPECT_TRUE(launcher->terminateApplication());
    EXPECT_FALSE(exists(lockPath()));
}

TEST_F(LauncherTermination, ProjectFilesAreQueuedWhileLaunching)
{
    // This launcher is never launched, so it still counts as launching and takes imports into its
    // queue.
    auto launcher = headlessLauncher();
    const QUrl first = QUrl::fromLocalFile(root() + u"/One.qdpx"_s);
    const QUrl second = QUrl::fromLocalFile(root() + u"/Two.qdpx"_s);

    // Neither file exists on disk, so being accepted here means queued, not imported. The queue
    // keeps the order of the calls, whichever flag was passed.
    EXPECT_TRUE(launcher->importProjectFromURL(first, false));
    EXPECT_TRUE(launcher->importProjectFromURL(second, true));

    EXPECT_EQ(launcher->importProjectURLs(), (QList<QUrl> { first, second }));
}

TEST_F(LauncherTermination, AnImportAfterTheLaunchFailsClearly)
{
    const auto launcher = launchHeadless();
    ASSERT_TRUE(launcher->finishedLaunching());

    EXPECT_FALSE(
        launcher->importProjectFromURL(QUrl::fromLocalFile(root() + u"/One.qdpx"_s), true));
    // The refused file must not stay in the queue, where it would look like an import still to
    // come.
    EXPECT_TRUE(launcher->importProjectURLs().isEmpty());
}

TEST_F(LauncherTermination, AHeadlessImportAfterTheLaunchAddsTheProject)
{
    const auto launcher = launchHeadless();
    ASSERT_TRUE(launcher->finishedLaunching());
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    ASSERT_TRUE(library);
    // Counts the project records in the open library. A failed count gives -1, which cannot pass
    // unnoticed: if both counts failed, the test would expect -1 + 1 = 0 and get -1.
    const auto records = [&] {
        return library->managedObjectContext()
            ->count(Platform::FetchRequest(VKTProjectProxy::entityName()))
            .value_or(-1);
    };
    // Taken after the launch, so the checks depend only on the difference and not on what a new
    // library already holds.
    const qint64 before = records();
    const QString file = root() + u"/Exchanged.hprx"_s;
    writeFile(file,
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
              "creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n"
              // The empty password's verifier for the project's GUID.
              "<dovaZode name=\"Exchanged\" guid=\"5A6B7C8D-1E2F-4A3B-8C4D-665544332211\" "
              "pass=\"0100000001000102030405060708090A0B0C0D0E0F4CEDEB23F3EB0B1716E70E59569"
              "18B5F7EB8976356525D249445C2E894762B30\"/>\n</ziziziRU>");

    EXPECT_TRUE(launcher->importProjectFromURL(QUrl::fromLocalFile(file), true));
    EXPECT_EQ(records(), before + 1);
    // A damaged file is refused and adds nothing.
    writeFile(file, "<?xml version=\"1.0\"?>\n<ziziziRU version=\"2.2\"");
    EXPECT_FALSE(launcher->importProjectFromURL(QUrl::fromLocalFile(file), true));
    // Still one more than at the start: the record of the first import stays, and the damaged file
    // at the same path neither adds to it nor removes it.
    EXPECT_EQ(records(), before + 1);
    EXPECT_TRUE(launcher->terminateApplication());
}

TEST_F(LauncherTermination, GraphicalImportsQueuedWhileLaunchingComeAfterTheChain)
{
    // The launcher is given plain pointers to the presenter and the delegate, and the delegate
    // holds a reference to the presenter. Declared in this order, they are destroyed in reverse,
    // so none outlives what it points to.
    ScriptedPresenter presenter;
    ScriptedApplicationDelegate appDelegate(presenter);
    appDelegate.updates = false;
    VKTApplicationLauncher launcher(false);
    launcher.setPresenter(&presenter);
    launcher.setAppDelegate(&appDelegate);
    // Queued before the launch. The file is never created, so its import is bound to fail, and
    // that error serves as the sign that the queue was worked through.
    launcher.importProjectFromURL(QUrl::fromLocalFile(root() + u"/One.qdpx"_s), false);

    launcher.launchApplication();

    ASSERT_TRUE(launcher.finishedLaunching());
    EXPECT_TRUE(launcher.importProjectURLs().isEmpty());
    ASSERT_EQ(presenter.presented.size(), 1);
    // The file is not there: its import's error is presented once the chain has run.
    EXPECT_TRUE(presenter.presented.first().localizedDescription().startsWith(
        u"File does not exist at "_s));
    EXPECT_TRUE(launcher.terminateApplication());
}

TEST_F(LauncherTermination, ASwitchAfterTheLaunchRunsTheChainOnTheNewLibrary)
{
    const auto launcher = launchLocked();
    // Drops the results of the launches made so far, so that completed() below can only be true
    // because the chain ran again.
    recorder.results.clear();
    const QString other = root() + u"/Other"_s;

    launcher->switchApplicationFilesURL(QUrl::fromLocalFile(other), VKTSwitchLibraryModeCreate);

    // lockPath() still names the old library, so this shows that the switch released the folder it
    // left.
    EXPECT_FALSE(exists(lockPath()));
    EXPECT_EQ(applicationFilesPath(), other);
    EXPECT_TRUE(recorder.completed());
    EXPECT_TRUE(launcher->finishedLaunching());
    EXPECT_EQ(readFile(other + u"/Data/Version.txt"_s), "1005");
}

TEST_F(LauncherTermination, ASwitchBeforeTheLaunchOnlySwitches)
{
    // The current library exists, but this new launcher has not launched on it. Since makeLibrary
    // leaves the recorder empty, any result found below would mean that the switch had started the
    // chain.
    makeLibrary();
    auto launcher = headlessLauncher();
    const QString other = root() + u"/Other"_s;

    launcher->switchApplicationFilesURL(QUrl::fromLocalFile(other), VKTSwitchLibraryModeCreate);

    EXPECT_EQ(applicationFilesPath(), other);
    EXPECT_TRUE(recorder.results.isEmpty());
    EXPECT_FALSE(launcher->finishedLaunching());
}

TEST_F(LauncherTermination, ASwitchCancelledByAProjectChangesNothing)
{
    const auto launcher = launchLocked();
    const auto project = std::make_shared<RefusingProject>();
    VKTProjectLibraryController::sharedProjectLibraryController()->addProjectController(project);
    // Noted before the attempt and compared afterwards. Together with the check that the new
    // folder was not made, it shows that the refusal comes before any step of the switch takes
    // effect.
    const QString before = applicationFilesPath();

    launcher->switchApplicationFilesURL(QUrl::fromLocalFile(root() + u"/Other"_s),
                                        VKTSwitchLibraryModeCreate);

    EXPECT_EQ(applicationFilesPath(), before);
    EXPECT_FALSE(exists(root() + u"/Other"_s));
    // Lets the project close from here on, so that it does not stand in the way of the clean-up.
    project->refuses = false;
}

} // namespace

namespace {

// --- Graphical: the switch asks the application to reset its launch state; Force Quit quits ---

class GraphicalSwitch : public LauncherTermination
{
protected:
    void SetUp() override
    {
        // The base comes first because it points the defaults at the temporary library, which must
        // be in place before a test launches.
        LauncherTermination::SetUp();
        appDelegate.updates = false;
        launcher.setPresenter(&presenter);
        launcher.setAppDelegate(&appDelegate);
        // Without this, the delegate's terminate() would only count the request; with it, the
        // launcher is asked and can approve.
        appDelegate.launcher = &launcher;
    }
    void TearDown() override
    {
        // The launcher terminates while the shared library controller is still there, since the
        // base TearDown clears it. Tests that never finished a launch, or already ended it, skip
        // this step.
        if (launcher.finishedLaunching())
            launcher.terminateApplication();
        LauncherTermination::TearDown();
    }

    // The order matters: the delegate is built from the presenter, and the launcher, which points
    // to both, is destroyed first.
    ScriptedPresenter presenter;
    ScriptedApplicationDelegate appDelegate { presenter };
    VKTApplicationLauncher launcher { false };
};

TEST_F(GraphicalSwitch, RunsTheChainAgainAfterResettingTheLaunchState)
{
    launcher.launchApplication();
    ASSERT_TRUE(launcher.finishedLaunching());
    const QString other = root() + u"/Other"_s;

    launcher.switchApplicationFilesURL(QUrl::fromLocalFile(other), VKTSwitchLibraryModeCreate);

    // Exactly one reset, from the switch; the first launch must not ask for one, or the count
    // would be 2.
    EXPECT_EQ(appDelegate.launchStateResets, 1);
    EXPECT_TRUE(launcher.finishedLaunching());
    EXPECT_EQ(applicationFilesPath(), other);
    EXPECT_TRUE(presenter.presented.isEmpty());
}

TEST_F(GraphicalSwitch, AFailedSwitchIsPresentedAfterTheChainStartedAgain)
{
    launcher.launchApplication();
    ASSERT_TRUE(launcher.finishedLaunching());
    // A target inside the current library is what makes this switch fail.
    const QString inside = libraryPath() + u"/Inner"_s;

    launcher.switchApplicationFilesURL(QUrl::fromLocalFile(inside), VKTSwitchLibraryModeCreate);

    ASSERT_EQ(presenter.presented.size(), 1);
    EXPECT_EQ(presenter.presented.first().code(), VKTErrorCodeUnableToSwitchLibrary);
    // The failure does not leave the application without a library: the chain has run again, on
    // the folder it had before.
    EXPECT_TRUE(launcher.finishedLaunching());
    EXPECT_EQ(applicationFilesPath(), libraryPath());
}

TEST_F(GraphicalSwitch, ForceQuitDuringASwitchQuitsWithoutRelaunch)
{
    // With the library already made, the graphical launch below takes a lock, which the last check
    // of this test needs.
    makeLibrary();
    launcher.launchApplication();
    ASSERT_TRUE(launcher.finishedLaunching());
    presenter.answers = { 0 }; // Force Quit
    {
        // Makes each copy step fail with an input/output error and lets the other steps pass, as 0
        // means no fault. The inner block confines the fault to the switch, so the checks and
        // TearDown run without it.
        const Platform::FileSystem::ScopedFaultHook hook(
            [](Platform::FileSystem::FaultStep step, const QString &) {
                return step == Platform::FileSystem::FaultStep::CopyItem ? EIO : 0;
            });
        launcher.switchApplicationFilesURL(QUrl::fromLocalFile(root() + u"/Other"_s),
                                           VKTSwitchLibraryModeCreate);
    }

    ASSERT_EQ(presenter.alerts.size(), 1);
    EXPECT_EQ(presenter.alerts.first().messageText, u"Could not terminate application."_s);
    EXPECT_EQ(presenter.alerts.first().buttons, (QStringList { u"Force Quit"_s, u"Try Again"_s }));
    // One request, and the launcher approves it although the ordinary termination had just failed.
    // No reset of the launch state follows, as that would belong to a relaunch.
    EXPECT_EQ(appDelegate.terminations, 1);
    EXPECT_EQ(appDelegate.approvedTerminations, 1);
    EXPECT_EQ(appDelegate.launchStateResets, 0);
    EXPECT_EQ(applicationFilesPath(), libraryPath());
    EXPECT_FALSE(exists(root() + u"/Other"_s));
    // The lock stays for the next launch.
    EXPECT_TRUE(exists(lockPath()));
}

// --- The library folder before the chain ---

TEST_F(GraphicalSwitch, AMissingDefaultFolderIsMadeSilently)
{
    // SetUp stored a path of its own. Removing it leaves no chosen folder, so the default location
    // applies, and that is the case in which nobody is asked.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        VKTResourceManager::applicationFilesPathDefaultsKey());
    const QString defaultPath = QDir::cleanPath(
        VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL().toLocalFile());
    Platform::FileSystem::removeItem(defaultPath);

    EXPECT_TRUE(launcher.prepareApplicationFilesFolder());

    EXPECT_TRUE(presenter.missingLibraries.isEmpty());
    EXPECT_TRUE(QFileInfo(defaultPath).isDir());
}

// One answer to the question about a missing library, with the outcome expected from it. Whether a
// folder is chosen matters only when the answer is to choose one.
struct MissingLibraryCase
{
    const char *name;
    VKTLaunchPresenter::MissingLibraryChoice choice;
    bool chooses; // the open panel answers a folder
    bool goesOn;
};

class MissingChosenLibrary : public GraphicalSwitch,
                             public ::testing::WithParamInterface<MissingLibraryCase>
{
};

TEST_P(MissingChosenLibrary, AsksAndRecordsTheFolderTaken)
{
    const QString chosen = root() + u"/Chosen"_s;
    // Made in all cases, so that in the cancelled ones the outcome follows from the answer and not
    // from a lack of folders to take.
    ASSERT_TRUE(QDir().mkpath(chosen));
    presenter.missingLibraryAnswer = GetParam().choice;
    // Left unset, the presenter's open panel returns no URL, which stands for a panel that was
    // cancelled.
    if (GetParam().chooses)
        presenter.chosenLibrary = QUrl::fromLocalFile(chosen);
    // Replaces the path stored by SetUp with a folder that was never created: a chosen library
    // that is gone.
    useLibrary(root() + u"/Gone"_s);

    EXPECT_EQ(launcher.prepareApplicationFilesFolder(), GetParam().goesOn);

    // The question names the library by its folder alone, "Gone", without the path, and is asked
    // once.
    EXPECT_EQ(presenter.missingLibraries, QStringList { u"Gone"_s });
    const QString defaultPath = QDir::cleanPath(
        VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL().toLocalFile());
    // The recorded folder is checked only when the launch may go on. "Choose" then expects the
    // chosen folder and "UseDefault" the default one, while "ChooseCancelled" and "Cancel" end
    // with the false result above.
    if (GetParam().goesOn) {
        EXPECT_EQ(applicationFilesPath(), GetParam().chooses ? chosen : defaultPath);
    }
    // Holds for each answer: the missing folder is never quietly made again as an empty library.
    EXPECT_FALSE(exists(root() + u"/Gone"_s));
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingChosenLibrary,
    ::testing::Values(
        MissingLibraryCase { "UseDefault",
                             VKTLaunchPresenter::MissingLibraryChoice::UseDefaultLocation, false,
                             true },
        MissingLibraryCase { "Choose", VKTLaunchPresenter::MissingLibraryChoice::ChooseLibrary,
                             true, true },
        MissingLibraryCase { "ChooseCancelled",
                             VKTLaunchPresenter::MissingLibraryChoice::ChooseLibrary, false,
                             false },
        MissingLibraryCase { "Cancel", VKTLaunchPresenter::MissingLibraryChoice::Cancel, false,
                             false }),
    [](const ::testing::TestParamInfo<MissingLibraryCase> &info) { return info.param.name; });

} // namespace
