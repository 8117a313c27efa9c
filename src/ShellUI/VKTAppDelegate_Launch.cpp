#include "ShellUI/VKTAppDelegate.h"

#include "Common/NSString+VKTLocalization.h"
#include "Conversion/VKTConverter.h"
#include "Library/VKTCreateFeedbackMailAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/System/SingleInstance.h"
#include "Platform/Text/StringFormat.h"
#include "Shell/Launch/VKTApplicationLauncher.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTTelemetryManager.h"
#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTAppLaunchPresenter.h"
#include "ShellUI/VKTTelemetryAlertPresenter.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString appDelegateText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// One informational alert; answers the index of the chosen button.
int appDelegateInformationalAlert(const QString &message, const QString &informative,
                                  const QStringList &buttons)
{
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Informational);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    for (const QString &button : buttons)
        alert.addButton(button);
    return int(alert.runModal() - Platform::ModalResponseFirstButton);
}

QString appDelegateCleanFolderPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool appDelegateIsLibraryInUse(const QString &path)
{
    const QString inUse
        = VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile();
    return appDelegateCleanFolderPath(inUse) == appDelegateCleanFolderPath(path);
}

QUrl appDelegateFolderURL(const QString &path)
{
    const QString clean = appDelegateCleanFolderPath(path);
    return QUrl::fromLocalFile(clean.endsWith(u'/') ? clean : clean + u'/');
}

} // namespace

void VKTAppDelegate::reportException(const char *where, const std::exception *exception)
{
    const QString reason = exception ? QString::fromUtf8(exception->what()) : u"unknown"_s;
    TAVREL_LOG(lcShellUI, Error).noquote()
        << u"Exception in %1: %2"_s.arg(QString::fromLatin1(where), reason);
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Critical);
    alert.setMessageText(appDelegateText("Unable to perform action."));
    alert.setInformativeText(reason);
    alert.addButton(appDelegateText("OK"));
    alert.runModal();
}

void VKTAppDelegate::didFinishLaunching()
{
    try {
        if (m_applicationLauncher)
            return;
        auto launcher = std::make_unique<VKTApplicationLauncher>(false);
        launcher->setAppDelegate(this);
        launcher->setPresenter(m_launchPresenter.get());
        launcher->setOpenFilesHandler(
            [](const QStringList &paths) { Platform::Application::shared().openFiles(paths); });
        launcher->setReopenHandler([] { Platform::Application::shared().reopen(); });
        m_applicationLauncher = std::move(launcher);
        // The main menu is in place before the chain shows the library window, which shows it.
        Platform::MainMenu::setMenu(mainMenu());
        if (!m_applicationLauncher->prepareApplicationFilesFolder()) {
            // "Cancel", or a cancelled open panel: the process ends without a library. The
            // stored location was reset to the default before asking; it is written now, as the
            // process ends without the application's own synchronisation.
            Platform::UserDefaults::standardUserDefaults().synchronize();
            exitProcess(0);
            return;
        }
        // Files handed over before the launcher existed: the chain's first step forwards them
        // to an instance that runs already, or, holding the single-instance lock, hands them
        // back through openFiles(), which asks about each at once (imports wait until the chain
        // has completed).
        QStringList pending;
        for (const QString &path : std::exchange(m_pendingFiles, {}))
            pending.append(QDir::cleanPath(path));
        m_applicationLauncher->setFilesToOpen(pending);
        m_applicationLauncher->launchApplication();
        watchLastWindowClosing();
        injectDebugMenu();
    } catch (const std::exception &exception) {
        reportException("the launch", &exception);
        terminate();
    } catch (...) {
        reportException("the launch", nullptr);
        terminate();
    }
}

Platform::TerminateReply VKTAppDelegate::shouldTerminate()
{
    try {
        if (!m_applicationLauncher || m_applicationLauncher->terminateApplication())
            return Platform::TerminateReply::TerminateNow;
        return Platform::TerminateReply::TerminateCancel;
    } catch (const std::exception &exception) {
        reportException("the termination", &exception);
    } catch (...) {
        reportException("the termination", nullptr);
    }
    return Platform::TerminateReply::TerminateCancel;
}

bool VKTAppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    Platform::Application &application = Platform::Application::shared();
    if (!m_applicationLauncher || !m_applicationLauncher->finishedLaunching()
        || application.isTerminationApproved() || application.isModalWindowShowing())
        return false;
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (library && !library->projectControllers().isEmpty())
        return false;
    // The last project has just closed and the library window is about to show (its timer is
    // pending): the application goes on with it, as it does when the library window showed
    // already.
    if (library && library->openProjectLibraryTimer()
        && library->openProjectLibraryTimer()->isValid())
        return false;
    for (const Platform::Window *window : application.orderedWindows()) {
        if (window && window->isVisible() && !window->isSheet() && !window->isPanel()
            && !window->isExcludedFromWindowsMenu())
            return false;
    }
    return true;
}

void VKTAppDelegate::watchLastWindowClosing()
{
    if (m_windowClosingObserver)
        return;
    m_windowClosingObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::WindowWillCloseNotification, nullptr,
        [this](const Platform::Notification &) {
            // The closing window is still up now: look once it has gone, in the default mode
            // only, so never inside an action's loop (a project opening, an import, a save),
            // where Qt's own timers would fire and no window or project might show yet.
            Platform::RunLoop::main().perform(
                [self = QPointer<VKTAppDelegate>(this)] {
                    if (!self || !self->shouldTerminateAfterLastWindowClosed())
                        return;
                    TAVREL_LOG(lcShellUI, Info).noquote()
                        << u"The last window closed with no project open: quitting"_s;
                    Platform::Application::shared().terminate(self.data());
                },
                Platform::RunLoopMode::Default);
        },
        u"VKTAppDelegate last window"_s);
}

void VKTAppDelegate::willTerminate()
{
    if (m_applicationLauncher && !m_applicationLauncher->finishedLaunching())
        m_applicationLauncher->setEarlyExitFlag();
    // A process that ends takes no more files from other instances.
    if (m_applicationLauncher && m_applicationLauncher->singleInstance())
        m_applicationLauncher->singleInstance()->stopListening();
    // The office the converter keeps warm between documents ends with the application.
    VKTConverter().endWarmOffice();
}

void VKTAppDelegate::openFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        try {
            openFile(path);
        } catch (const std::exception &exception) {
            reportException("opening a file", &exception);
        } catch (...) {
            reportException("opening a file", nullptr);
        }
    }
}

bool VKTAppDelegate::openFile(const QString &handedPath)
{
    TAVREL_LOG(lcShellUI, Info).noquote() << u"Open file: %1"_s.arg(handedPath);
    // A folder handed over with a trailing slash (as a shell completes it) is the same bundle.
    const QString path = QDir::cleanPath(handedPath);
    Platform::Application &app = Platform::Application::shared();
    if (app.isModalWindowShowing()) {
        if (Platform::Window *modal = app.modalWindow())
            modal->orderFrontRegardless();
        app.beep();
        return false;
    }
    if (!m_applicationLauncher) {
        m_pendingFiles.append(path);
        return true;
    }
    const std::optional<Platform::UniformType> type = Platform::UniformType::fromFile(path);
    if (!type)
        return false;
    const QString name = QFileInfo(path).fileName();
    if (type->conformsTo(VKTProjectUTI)) {
        const int answer = appDelegateInformationalAlert(
            appDelegateText("Import project?"),
            appDelegateText("Import the project \"%@\"?").replace(u"%@"_s, name),
            { appDelegateText("OK"), appDelegateText("Cancel") });
        if (answer != 0)
            return false;
        m_applicationLauncher->importProjectFromURL(QUrl::fromLocalFile(path), false);
        return true;
    }
    if (type->conformsTo(VKTLibraryUTI)) {
        if (appDelegateIsLibraryInUse(path)) {
            appDelegateInformationalAlert(
                appDelegateText("Library already in use."),
                appDelegateText("The application already uses the library \"%@\".")
                    .replace(u"%@"_s, name),
                { appDelegateText("OK") });
            return false;
        }
        const int answer = appDelegateInformationalAlert(
            appDelegateText("Switch to library?"),
            appDelegateText("Switch to the library \"%@\"?").replace(u"%@"_s, name),
            { appDelegateText("OK"), appDelegateText("Cancel") });
        if (answer != 0)
            return false;
        m_applicationLauncher->switchApplicationFilesURL(appDelegateFolderURL(path), 0);
        return true;
    }
    return false;
}

bool VKTAppDelegate::openFileWithoutUI(const QString &handedPath)
{
    TAVREL_LOG(lcShellUI, Info).noquote() << u"Open file: %1"_s.arg(handedPath);
    const QString path = QDir::cleanPath(handedPath);
    Platform::Application &app = Platform::Application::shared();
    if (app.isModalWindowShowing()) {
        if (Platform::Window *modal = app.modalWindow())
            modal->orderFrontRegardless();
        app.beep();
        return false;
    }
    if (!m_applicationLauncher)
        return false;
    const std::optional<Platform::UniformType> type = Platform::UniformType::fromFile(path);
    if (!type)
        return false;
    if (type->conformsTo(VKTProjectUTI))
        m_applicationLauncher->importProjectFromURL(QUrl::fromLocalFile(path), true);
    else if (type->conformsTo(VKTLibraryUTI) && !appDelegateIsLibraryInUse(path))
        m_applicationLauncher->switchApplicationFilesURL(appDelegateFolderURL(path), 0);
    return false;
}

bool VKTAppDelegate::shouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
        library->openProject();
    return true;
}

void VKTAppDelegate::createFeedbackMail()
{
    const VKTActionResultPtr result = m_launchPresenter->performActionWithProgressWindow(
        std::make_shared<VKTCreateFeedbackMailAction>());
    if (!result || !result->isFailure())
        return;
    const QString informative = VKTLocalization::VKTLocalizedString(
        "createFeedbackMail.alert.unableToCreateMail.informativeText",
        u"Tavrel was unable to create a feedback mail with the relevant information. Please "
        "contact our support directly via <%1>."_s.arg(VKTConstants::supportEmailAddress()));
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Critical);
    alert.setMessageText(appDelegateText("Unable to create feedback mail."));
    alert.setInformativeText(VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
        informative, result->error(), true));
    alert.addButton(appDelegateText("OK"));
    alert.runModal();
}

void VKTAppDelegate::startUpdater()
{
    TAVREL_LOG(lcShellUI, Info).noquote()
        << u"Automatic updates are not available on this system; no update check is started."_s;
}

VKTTelemetryPresenter &VKTAppDelegate::telemetryPresenter()
{
    return *m_telemetryPresenter;
}

void VKTAppDelegate::terminate()
{
    Platform::Application::shared().terminate(nullptr);
}

void VKTAppDelegate::resetLaunchState()
{
    // The launcher's own termination (a library switch) leaves the application's state alone
    // while the event loop runs; only a process without a running loop (tests) has one to forget.
    Platform::Application &app = Platform::Application::shared();
    if (!app.isRunning())
        app.resetLaunchState();
}
