// The application delegate over a real launch chain, offscreen, with scripted alerts: a first
// launch over an empty temporary library completes; quitting afterwards removes the lock only
// when its "UserID" is this user's (a lock of another user, or one whose "UserID" does not
// read, stays); SIGTERM takes the same road as the Quit command; a chosen library folder that
// is missing is asked about and "Cancel" ends the process with status 0; a file handed over
// before the launcher exists is asked about once the launch begins, not lost; a quit while the
// chain waits for the consent question stops the chain there (nothing locked or made); the
// main menu's Quit item quits through the launcher like the others.

#include "TestSupport/TavrelTest.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTFontCacheTaskHolding.h"
#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RunLoop.h"
#include "ProjectController/VKTProjectOpening.h"
#include "Shell/Launch/VKTApplicationLauncher.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTMetricsEvent.h"
#include "ShellUI/VKTAppDelegate.h"
#include "ShellUI/VKTApplication.h"
#include "ShellUI/VKTProjectLibraryButtonTableView.h"
#include "ShellUI/VKTProjectLibraryWindowController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class AppDelegateLaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_library = QDir(m_folder.path()).canonicalPath() + u"/Library"_s;
        ASSERT_TRUE(QDir().mkpath(m_library));
        useLibrary(m_library);
        VKTInstallApplicationHooks();
        VKTInstallLibraryHooks();
        Platform::Application::shared().resetLaunchState();
        m_delegate = std::make_unique<VKTAppDelegate>();
        Platform::Application::shared().setDelegate(m_delegate.get());
        VKTAppDelegate::setExitFunction([this](int status) { m_exitStatuses.append(status); });
    }

    void TearDown() override
    {
        if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController()) {
            library->setProjectControllers({});
            if (library->isStarted())
                library->shutdown();
        }
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
        Platform::Application::shared().setDelegate(nullptr);
        m_delegate.reset();
        VKTAppDelegate::setExitFunction({});
        Platform::Application::shared().resetLaunchState();
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }

    static void useLibrary(const QString &path)
    {
        Platform::UserDefaults::standardUserDefaults().setObject(
            path, VKTResourceManager::applicationFilesPathDefaultsKey());
    }

    QString lockPath() const { return m_library + u"/Lock.plist"_s; }

    void writeLock(const QString &userID) const
    {
        const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        const QVariantMap lock = { { u"CreationDate"_s, date },
                                   { u"ModificationDate"_s, date },
                                   { u"Computer"_s, u"elsewhere"_s },
                                   { u"User"_s, u"Someone"_s },
                                   { u"UserID"_s, userID } };
        ASSERT_TRUE(Platform::PropertyList::writeToFile(lock, lockPath(),
                                                        Platform::PropertyList::Format::XML));
    }

    // Runs the delegate's launch as the application does and waits for the chain's end.
    bool launch()
    {
        m_delegate->didFinishLaunching();
        return TavrelTest::processEventsUntil(
            [this] {
                return m_delegate->applicationLauncher()
                    && m_delegate->applicationLauncher()->finishedLaunching();
            },
            std::chrono::seconds(30));
    }

    // A new project of the library, made as the library window's New command makes it; null
    // when the action failed.
    static std::shared_ptr<VKTCreateProjectAction>
    createProject(VKTProjectLibraryController &library, const QString &name)
    {
        const auto create = std::make_shared<VKTCreateProjectAction>(name);
        const VKTActionResultPtr result = VKTActions::performAction(library, create);
        return result && result->isSuccess() ? create : nullptr;
    }

    bool logged(const QString &message) const
    {
        for (const auto &line : m_log.lines()) {
            if (line.message.contains(message))
                return true;
        }
        return false;
    }

    QTemporaryDir m_folder;
    QString m_library;
    Platform::CapturingDiagnosticsSink m_log { Platform::LogLevel::Info };
    KitUITest::ScriptedAlertPresenter m_alerts;
    std::unique_ptr<VKTAppDelegate> m_delegate;
    QList<int> m_exitStatuses;
};

// The delegate holds the font-cache build its converter warm-up starts, so that the file
// requests of the converter wait for it; it stops holding when it goes.
TEST(AppDelegateFontCache, TheWarmUpsBuildIsHeldByTheDelegateWhileItLives)
{
    const QByteArray oldProgram = qgetenv(VKTConverterPathEnvironmentVariable);
    qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
    {
        VKTAppDelegate delegate;
        EXPECT_EQ(VKTFontCacheTaskHolding::installed(), &delegate);
        EXPECT_EQ(delegate.fontCacheTask(), nullptr);
        delegate.warmUpConverter();
        const std::shared_ptr<VKTFontCacheTask> build = delegate.fontCacheTask();
        ASSERT_NE(build, nullptr) << "the build is not held";
        build->waitUntilExit();
        EXPECT_FALSE(build->isRunning());
        // A file request finds the ended build and lets it go, so the next one starts another.
        VKTConverter converter;
        converter.checkFontCache();
        EXPECT_EQ(delegate.fontCacheTask(), build) << "a held build, even ended, is kept";
    }
    EXPECT_EQ(VKTFontCacheTaskHolding::installed(), nullptr);
    if (oldProgram.isNull())
        qunsetenv(VKTConverterPathEnvironmentVariable);
    else
        qputenv(VKTConverterPathEnvironmentVariable, oldProgram);
}

TEST_F(AppDelegateLaunchTest, FirstLaunchOverAnEmptyLibraryCompletes)
{
    ASSERT_TRUE(launch());
    EXPECT_TRUE(logged(u"VKTApplicationLauncher's launch procedure is complete."_s));
    EXPECT_TRUE(QFileInfo::exists(m_library + u"/Data/Version.txt"_s));
    EXPECT_TRUE(QFileInfo::exists(m_library + u"/Data/Build.txt"_s));
    EXPECT_TRUE(m_exitStatuses.isEmpty());
    EXPECT_EQ(m_delegate->shouldTerminate(), Platform::TerminateReply::TerminateNow);
    EXPECT_FALSE(m_delegate->applicationLauncher()->finishedLaunching());
}

struct QuitLockCase
{
    const char *name;
    // The lock's "UserID": empty for this user's own.
    QString userID;
    bool removed;
};

class AppDelegateQuitTest : public AppDelegateLaunchTest,
                            public ::testing::WithParamInterface<QuitLockCase>
{
};

TEST_P(AppDelegateQuitTest, QuitRemovesOnlyOurLock)
{
    ASSERT_TRUE(launch());
    const QuitLockCase &c = GetParam();
    writeLock(c.userID.isEmpty()
                  ? VKTConstants::localUserUUID().toString(QUuid::WithoutBraces).toUpper()
                  : c.userID);
    EXPECT_EQ(m_delegate->shouldTerminate(), Platform::TerminateReply::TerminateNow);
    EXPECT_EQ(QFileInfo::exists(lockPath()), !c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppDelegateQuitTest,
    ::testing::Values(QuitLockCase { "Ours", {}, true },
                      QuitLockCase { "Foreign", u"0A1B2C3D-0000-4000-8000-000000000001"_s, false },
                      QuitLockCase { "Unparsable", u"not a uuid"_s, false }),
    [](const ::testing::TestParamInfo<QuitLockCase> &info) {
        return std::string(info.param.name);
    });

// The main menu is the application's once the launch began; its Quit item takes the road
// of every quit: the launcher's termination, which removes our lock.
TEST_F(AppDelegateLaunchTest, QuitFromTheMainMenuQuitsThroughTheLauncher)
{
    ASSERT_TRUE(launch());
    Platform::Menu *mainMenu = m_delegate->mainMenu();
    ASSERT_EQ(Platform::MainMenu::menu(), mainMenu);
    auto *library = VKTProjectLibraryWindowController::sharedController();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(Platform::MainMenu::windowShowsMainMenu(library->window()));
    Platform::MenuItem *quit = mainMenu->items().constFirst()->submenu()->items().constLast();
    ASSERT_EQ(quit->title(), u"Quit Tavrel"_s);
    writeLock(VKTConstants::localUserUUID().toString(QUuid::WithoutBraces).toUpper());

    quit->trigger();

    EXPECT_TRUE(Platform::Application::shared().isTerminationApproved());
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    EXPECT_FALSE(m_delegate->applicationLauncher()->finishedLaunching());
}

// A project opened with display whose window could not be made (this launch installs no
// windowed projects) while no window shows (the library window closed, or a launch that
// restored the last run's projects) brings the library window up, so the application never runs
// with nothing on screen.
TEST_F(AppDelegateLaunchTest, AProjectWithoutWindowOpenedWhileNoWindowShowsBringsTheLibraryWindowUp)
{
    ASSERT_TRUE(launch());
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    ASSERT_TRUE(library);
    const auto create = createProject(*library, u"Alpha"_s);
    ASSERT_TRUE(create);
    auto *window = VKTProjectLibraryWindowController::sharedController();
    ASSERT_NE(window, nullptr);
    window->close();
    ASSERT_FALSE(window->window()->isVisible());

    EXPECT_TRUE(
        VKTProjectOpening::openProjectController(*library, create->projectProxy(), 0, true));
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_TRUE(logged(u"The project's window could not be made: showing the library window"_s));
    EXPECT_TRUE(library->closeAll());
}

// With no project open, closing the last window quits as Linux desktop applications do,
// through the launcher's termination (which removes our lock); while another window shows,
// or a project is open, closing the library window leaves the application running.
TEST_F(AppDelegateLaunchTest, ClosingTheLastWindowWithNoProjectOpenQuits)
{
    ASSERT_TRUE(launch());
    auto *window = VKTProjectLibraryWindowController::sharedController();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->window()->isVisible());
    writeLock(VKTConstants::localUserUUID().toString(QUuid::WithoutBraces).toUpper());

    {
        Platform::Window other;
        other.setWindowTitle(u"Other"_s);
        other.makeKeyAndOrderFront();
        window->close();
        ASSERT_FALSE(window->window()->isVisible());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Platform::Application::shared().isTerminationApproved())
            << "another window shows";
        VKTProjectLibraryWindowController::showLibraryWindow();
        ASSERT_TRUE(window->window()->isVisible());
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(Platform::Application::shared().isTerminationApproved())
        << "the library window shows again";

    // Closed while an action's loop turns (a project opening, an import, a save, before any
    // panel shows): nothing is decided until the loop is over.
    window->close();
    for (int pass = 0; pass < 5; ++pass)
        Platform::RunLoop::main().runOnceFor(Platform::RunLoopMode::ModalPanel,
                                             std::chrono::milliseconds(10));
    EXPECT_FALSE(Platform::Application::shared().isTerminationApproved()) << "inside the loop";
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [] { return Platform::Application::shared().isTerminationApproved(); }));
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(logged(u"The last window closed with no project open: quitting"_s));
    EXPECT_FALSE(m_delegate->applicationLauncher()->finishedLaunching());
}

// The last project closing while the library window is hidden (a launch that restored the last
// run's project window alone) brings the library window up after its short delay: a window that
// closes in between (the project's own window, whose closing ended the project) finds no window
// showing, yet the application goes on and the library window shows.
TEST_F(AppDelegateLaunchTest, TheLastProjectClosingWithTheLibraryHiddenShowsTheLibraryWindow)
{
    ASSERT_TRUE(launch());
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    ASSERT_TRUE(library);
    const auto create = createProject(*library, u"Alpha"_s);
    ASSERT_TRUE(create);
    ASSERT_TRUE(
        VKTProjectOpening::openProjectController(*library, create->projectProxy(), 0, true));
    auto *window = VKTProjectLibraryWindowController::sharedController();
    ASSERT_NE(window, nullptr);
    auto projectWindow = std::make_unique<Platform::Window>();
    projectWindow->setWindowTitle(u"Alpha"_s);
    projectWindow->makeKeyAndOrderFront();
    window->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window->window()->isVisible());
    ASSERT_FALSE(Platform::Application::shared().isTerminationApproved()) << "a project is open";

    ASSERT_TRUE(library->closeAll());
    ASSERT_TRUE(library->projectControllers().isEmpty());
    projectWindow->close();
    projectWindow.reset();

    EXPECT_TRUE(TavrelTest::processEventsUntil([window] { return window->window()->isVisible(); },
                                               std::chrono::seconds(5)));
    EXPECT_FALSE(Platform::Application::shared().isTerminationApproved());
    EXPECT_FALSE(logged(u"The last window closed with no project open: quitting"_s));
}

// The library controller's presenter is the application's: every error it presents is counted
// and shown, modal without a window and as a sheet on one; a sheet's recovery answer arrives
// once the sheet has gone, long after the presenter returned.
TEST_F(AppDelegateLaunchTest, TheLibraryPresentsErrorsThroughTheApplication)
{
    ASSERT_TRUE(launch());
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    ASSERT_TRUE(library);
    auto *libraryWindow = VKTProjectLibraryWindowController::sharedController();
    ASSERT_NE(libraryWindow, nullptr);

    struct Telemetry : VKTAnalyticsClient
    {
        void trackEvent(const QString &name, const QVariantMap &properties) override
        {
            if (name == u"ErrorOccurred"_s)
                codes.append(properties.value(u"Code"_s).toString());
        }
        QStringList codes;
    };
    struct Attempter : Platform::ErrorRecoveryAttempter
    {
        bool attemptRecovery(const Platform::Error &, int optionIndex) override
        {
            chosen.append(optionIndex);
            return true;
        }
        QList<int> chosen;
    };
    const auto telemetry = std::make_shared<Telemetry>();
    VKTMetricsEvent::setAnalyticsClient(telemetry);
    const qsizetype shownAtLaunch = m_alerts.shown.size();
    const auto attempter = std::make_shared<Attempter>();
    const Platform::Error recoverable(
        u"D"_s, 12,
        { { Platform::LocalizedDescriptionKey, u"Sheet error"_s },
          { Platform::LocalizedRecoveryOptionsErrorKey, QStringList { u"Cancel"_s, u"Retry"_s } },
          { Platform::RecoveryAttempterErrorKey,
            QVariant::fromValue(Platform::ErrorRecoveryAttempterPtr(attempter)) } });

    EXPECT_FALSE(
        library->presentError(Platform::Error::make(u"D"_s, 11, u"Modal error"_s), nullptr));
    EXPECT_FALSE(library->presentError(recoverable, libraryWindow->window()));
    ASSERT_EQ(m_alerts.openSheets(), 1);
    m_alerts.finish(1);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !attempter->chosen.isEmpty(); }));
    // What a failed action or a window without a project presents ends there too.
    WZErrorPresentationAdditions::presentError(&Platform::Application::shared(),
                                               Platform::Error::make(u"D"_s, 13, u"Kit error"_s),
                                               nullptr);
    VKTMetricsEvent::setAnalyticsClient(nullptr);

    const QList<KitUITest::ScriptedAlertPresenter::Shown> shown = m_alerts.shown.mid(shownAtLaunch);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0).message, u"Modal error"_s);
    EXPECT_EQ(shown.at(0).window, nullptr);
    EXPECT_EQ(shown.at(1).message, u"Sheet error"_s);
    EXPECT_EQ(shown.at(1).window, libraryWindow->window());
    EXPECT_EQ(attempter->chosen, QList<int> { 1 });
    EXPECT_EQ(shown.at(2).message, u"Kit error"_s);
    EXPECT_EQ(telemetry->codes, QStringList({ u"11"_s, u"12"_s, u"13"_s }));
}

// A start while Tavrel runs (the desktop's launcher) with the library window closed brings it
// back; with it showing nothing more happens.
TEST_F(AppDelegateLaunchTest, AReopenWithoutWindowsShowsTheLibraryWindow)
{
    ASSERT_TRUE(launch());
    auto *window = VKTProjectLibraryWindowController::sharedController();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->window()->isVisible());
    window->close();
    ASSERT_FALSE(window->window()->isVisible());

    Platform::Application::shared().reopen();
    EXPECT_TRUE(window->window()->isVisible());
    Platform::Application::shared().reopen();
    EXPECT_TRUE(window->window()->isVisible());
}

struct CloseQuestionCase
{
    const char *name;
    Platform::ModalResponse response;
    VKTProjectController::CloseAnswer answer;
};

class ProjectCloseQuestionTest : public ::testing::TestWithParam<CloseQuestionCase>
{
};

TEST_P(ProjectCloseQuestionTest, AsksWithTheProjectsNameAndAnswersByButton)
{
    KitUITest::ScriptedAlertPresenter alerts;
    alerts.modalResponse = GetParam().response;
    EXPECT_EQ(VKTAskToSaveProjectChanges(u"Interviews"_s), GetParam().answer);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().message,
              u"Do you want to save the changes to \"Interviews\"?"_s);
    EXPECT_EQ(alerts.shown.first().informative,
              u"If you don't save the changes, they will be lost."_s);
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList { u"Yes"_s, u"No"_s, u"Cancel"_s }));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProjectCloseQuestionTest,
    ::testing::Values(CloseQuestionCase { "Yes", Platform::ModalResponseFirstButton,
                                          VKTProjectController::CloseAnswerSave },
                      CloseQuestionCase { "No", Platform::ModalResponseFirstButton + 1,
                                          VKTProjectController::CloseAnswerDiscard },
                      CloseQuestionCase { "Cancel", Platform::ModalResponseFirstButton + 2,
                                          VKTProjectController::CloseAnswerCancel },
                      CloseQuestionCase { "Aborted", Platform::ModalResponseAbort,
                                          VKTProjectController::CloseAnswerCancel }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateLaunchTest, TerminationSignalQuitsThroughTheLauncher)
{
    ASSERT_TRUE(launch());
    writeLock(VKTConstants::localUserUUID().toString(QUuid::WithoutBraces).toUpper());
    Platform::Application &app = Platform::Application::shared();
    app.installTerminationSignalHandler();
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return app.isTerminationApproved(); }));
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    EXPECT_FALSE(m_delegate->applicationLauncher()->finishedLaunching());
}

TEST_F(AppDelegateLaunchTest, MissingChosenLibraryCancelledEndsWithStatusZero)
{
    useLibrary(m_library + u"/Gone"_s);
    // The location was stored by an earlier run.
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults.synchronize());
    m_alerts.modalResponse = Platform::Alert::responseForButton(2); // "Cancel"
    m_delegate->didFinishLaunching();
    // The process ends at once: the reset location must already be on disk.
    QFile stored(defaults.filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(
        stored.readAll().contains(VKTResourceManager::applicationFilesPathDefaultsKey().toUtf8()));
    ASSERT_FALSE(m_alerts.shown.isEmpty());
    EXPECT_EQ(m_alerts.shown.first().message, u"Missing library"_s);
    EXPECT_EQ(m_alerts.shown.first().informative, u"Could not load library \"Gone\""_s);
    EXPECT_EQ(m_alerts.shown.first().buttons,
              (QStringList { u"Use Default Library Location"_s, u"Choose Library\u2026"_s,
                             u"Cancel"_s }));
    EXPECT_EQ(m_exitStatuses, QList<int> { 0 });
    EXPECT_FALSE(QFileInfo::exists(m_library + u"/Gone"_s));
}

// The missing library's name is shown as it is, in English and under a translation, even when it
// holds a placeholder of its own.
TEST_F(AppDelegateLaunchTest, MissingLibraryNameIsShownVerbatim)
{
    class Translation : public QTranslator
    {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char *, const char *source, const char *, int) const override
        {
            if (QByteArrayView(source) == "Could not load library \"%@\"")
                return u"Bibliothek \u201e%@\u201c fehlt"_s;
            return {};
        }
    };
    for (const bool translated : { false, true }) {
        SCOPED_TRACE(translated ? "translated" : "English");
        Translation translation;
        if (translated)
            QCoreApplication::installTranslator(&translation);
        useLibrary(m_library + u"/Gone %1 %@"_s);
        m_alerts.shown.clear();
        m_alerts.modalResponse = Platform::Alert::responseForButton(2); // "Cancel"
        m_delegate = std::make_unique<VKTAppDelegate>();
        Platform::Application::shared().setDelegate(m_delegate.get());
        m_delegate->didFinishLaunching();
        QCoreApplication::removeTranslator(&translation);
        ASSERT_FALSE(m_alerts.shown.isEmpty());
        EXPECT_EQ(m_alerts.shown.first().informative,
                  translated ? u"Bibliothek \u201eGone %1 %@\u201c fehlt"_s
                             : u"Could not load library \"Gone %1 %@\""_s);
    }
}

TEST_F(AppDelegateLaunchTest, ProjectFileBeforeTheLaunchIsAskedAboutOnceItBegins)
{
    const QString file = m_folder.path() + u"/Study.hprx"_s;
    QFile project(file);
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write("exchange");
    project.close();
    m_alerts.modalResponse = Platform::Alert::responseForButton(1); // "Cancel" of the question
    m_delegate->openFiles({ file });
    EXPECT_TRUE(m_alerts.shown.isEmpty());
    ASSERT_TRUE(launch());
    bool asked = false;
    for (const auto &alert : m_alerts.shown)
        asked = asked || alert.message == u"Import project?"_s;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(m_delegate->applicationLauncher()->importProjectURLs().isEmpty());
}

// A library bundle handed over once the launch has completed: the one in use is refused with
// its alert, another one is asked about (and "Cancel" keeps the library). A path with a trailing
// slash (as a shell completes a folder) is the same bundle.
TEST_F(AppDelegateLaunchTest, LibraryBundlesHandedOverAreRefusedWhenInUseElseAskedAbout)
{
    const QString inUse = m_folder.path() + u"/Work.tavrellibrary"_s;
    const QString other = m_folder.path() + u"/Other.tavrellibrary"_s;
    ASSERT_TRUE(QDir().mkpath(inUse));
    ASSERT_TRUE(QDir().mkpath(other));
    useLibrary(inUse);
    m_alerts.modalResponse = Platform::Alert::responseForButton(0);
    ASSERT_TRUE(launch());
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        { inUse, u"Library already in use."_s },
        { inUse + u'/', u"Library already in use."_s },
        { other, u"Switch to library?"_s },
        { other + u'/', u"Switch to library?"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_alerts.shown.clear();
        m_alerts.modalResponse = Platform::Alert::responseForButton(1); // "Cancel" of the question
        EXPECT_FALSE(m_delegate->openFile(c.path));
        ASSERT_EQ(m_alerts.shown.size(), 1);
        EXPECT_EQ(m_alerts.shown.first().message, c.message);
    }
    EXPECT_EQ(VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile(),
              inUse + u'/');
}

// Answers every alert with its first button; the consent question also asks the application
// to quit, as SIGTERM or the window system would while it is up.
class QuitDuringConsentPresenter : public Platform::AlertPresenter
{
public:
    QuitDuringConsentPresenter() { Platform::Alert::setPresenter(this); }
    ~QuitDuringConsentPresenter() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        if (alert.messageText() == u"Send Anonymous Usage Data to Tavrel?"_s)
            approved = Platform::Application::shared().terminate(nullptr);
        return Platform::ModalResponseFirstButton;
    }
    void beginSheet(Platform::Alert &, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(Platform::ModalResponseFirstButton);
    }
    QStringList messages;
    bool approved = false;
};

TEST_F(AppDelegateLaunchTest, QuitDuringTheConsentQuestionStopsTheChain)
{
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(u"VKTTelemetryEnabled"_s);
    QuitDuringConsentPresenter presenter;
    m_delegate->didFinishLaunching();
    TavrelTest::processEventsUntil([&] { return presenter.approved; });
    ASSERT_TRUE(presenter.approved) << presenter.messages.join(u", "_s).toStdString();
    // Whatever the telemetry manager does with the answer, no later step runs.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(m_delegate->applicationLauncher()->finishedLaunching());
    EXPECT_FALSE(QFileInfo::exists(m_library + u"/Data"_s));
    EXPECT_FALSE(VKTProjectLibraryController::sharedProjectLibraryController());
}

} // namespace
