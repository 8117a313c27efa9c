/*
 * Sets the delegate up, takes it down, and runs the part of the launch that comes before the
 * launcher exists. The constructor registers the command handlers and installs the object as the
 * font-cache task holder; the destructor withdraws both links to the outside and controls the
 * order in which the members go. willFinishLaunching() logs and handles the command line first,
 * and fills in the update switch, the pending files and the error handler only if the process is
 * to go on. Ending the process passes through one replaceable function, so callers of
 * exitProcess() must cope with its returning.
 */
#include "ShellUI/VKTAppDelegate.h"

#include "Conversion/VKTConverter.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/System/HostInfo.h"
#include "Platform/System/SystemUser.h"
#include "Platform/Text/StringFormat.h"
#include "Shell/Launch/VKTApplicationLauncher.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTTelemetryManager.h"
#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTAboutWindowController.h"
#include "ShellUI/VKTAppLaunchPresenter.h"
#include "ShellUI/VKTOutputToConsole.h"
#include "ShellUI/VKTPreferencesWindowController.h"
#include "ShellUI/VKTTelemetryAlertPresenter.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
std::function<void(int)> &appDelegateExitFunction()
{
    // Created on first use, so a replacement can be set at any time, even before other statics
    // exist. It starts empty, which exitProcess() takes as a request for the real exit.
    static std::function<void(int)> function;
    return function;
}
} // namespace

VKTAppDelegate::VKTAppDelegate()
    : m_launchPresenter(std::make_unique<VKTAppLaunchPresenter>())
    , m_telemetryPresenter(std::make_unique<VKTTelemetryAlertPresenter>())
{
    installCommands();
    VKTFontCacheTaskHolding::install(this);
}

VKTAppDelegate::~VKTAppDelegate()
{
    // Another holder may have been installed since the constructor ran, and that one must stay.
    if (VKTFontCacheTaskHolding::installed() == this)
        VKTFontCacheTaskHolding::install(nullptr);
    // Zero means that no observer was registered. A registered one must go now, or a later window
    // closing would call into a destroyed delegate.
    if (m_windowClosingObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_windowClosingObserver);
    // The launcher asks its application delegate while it goes (the single-instance lock).
    m_applicationLauncher.reset();
    // The about and preferences windows may still show when the process ends (they are
    // reached from the main menu at any time): they go out of sight before their controllers.
    if (m_aboutWindowController && m_aboutWindowController->isWindowLoaded())
        m_aboutWindowController->window()->orderOut();
    if (m_preferencesWindowController && m_preferencesWindowController->isWindowLoaded())
        m_preferencesWindowController->window()->orderOut();
    // The test of qApp comes first because the shared application is not to be asked for once the
    // Qt application object is gone. A delegate set by someone else in the meantime is left in
    // place.
    if (qApp && Platform::Application::shared().delegate() == this)
        Platform::Application::shared().setDelegate(nullptr);
}

VKTAppDelegate *VKTAppDelegate::sharedDelegate()
{
    if (!qApp)
        return nullptr;
    // The cast gives null both when no delegate is set and when it is of another class, so callers
    // need one test for all cases.
    return dynamic_cast<VKTAppDelegate *>(Platform::Application::shared().delegate());
}

void VKTAppDelegate::setExitFunction(std::function<void(int status)> exitFunction)
{
    appDelegateExitFunction() = std::move(exitFunction);
}

void VKTAppDelegate::exitProcess(int status)
{
    // A replacement may return, and then this function returns too. That is why the callers here
    // still return false after calling it.
    if (const auto &function = appDelegateExitFunction()) {
        function(status);
        return;
    }
    // Every log line is already written (the logger writes before its call returns); only the
    // console's buffer needs flushing. No destructors run: the event loop never started.
    std::fflush(nullptr);
    std::_Exit(status);
}

namespace {
// A list as the platform describes an array of strings: "(\n    a,\n    b\n)".
QString appDelegateListDescription(const QStringList &items)
{
    // Joining an empty list would leave a line holding only the indentation, so it gets its own
    // form.
    if (items.isEmpty())
        return u"(\n)"_s;
    return u"(\n    "_s + items.join(u",\n    "_s) + u"\n)"_s;
}
} // namespace

QString VKTAppDelegate::launchLogLine(const QString &bundlePath, const QStringList &arguments,
                                      bool zombiesEnabled, const QStringList &languages)
{
    // The values fill the placeholders in order. The zombie note follows the argument list without
    // a separator, so it brings its own leading blank.
    return Platform::stringWithFormat(
        u"Launched %@ build from %@ with arguments %@%@\nPreferred languages: %@"_s,
        { u"release"_s, bundlePath, appDelegateListDescription(arguments),
          zombiesEnabled ? u" (Zombies enabled)"_s : QString(),
          appDelegateListDescription(languages) });
}

bool VKTAppDelegate::announceLaunchAndHandleCommandLine()
{
    const QStringList arguments = QCoreApplication::arguments();
    TAVREL_LOG(lcShellUI, Info).noquote()
        << launchLogLine(QCoreApplication::applicationFilePath(), arguments,
                         qEnvironmentVariable("NSZombieEnabled") == u"YES"_s,
                         Platform::HostInfo::preferredLanguages());

    // Options are handled before the superuser test, so root can still run "--disable-updates" or
    // "--version"; only a launch without options is refused.
    if (!dispatchArguments())
        return false;

    if (Platform::SystemUser::isSuperUser()) {
        TAVREL_LOG(lcShellUI, Info).noquote()
            << u"Application will not launch with root privileges."_s;
        exitProcess(1);
        return false;
    }
    return true;
}

void VKTAppDelegate::willFinishLaunching()
{
    // Reached with false only when a replaced exit function came back; the launch state is then
    // left untouched.
    if (!announceLaunchAndHandleCommandLine())
        return;
    const QStringList arguments = QCoreApplication::arguments();

    // Only the marker's presence counts, not its content. The test follows links, so a link whose
    // target is gone counts as no marker and updates stay enabled.
    m_updatesEnabled = !QFileInfo::exists(noUpdatesURL().toLocalFile());
    // Files handed over on the command line wait for the launcher like any other.
    m_pendingFiles.append(filesInArguments(arguments));

    // The handler captures nothing, so it does not depend on this delegate staying alive.
    Platform::ObjectStoreConvenience::setDefaultErrorHandler(
        [](const Platform::Error &error, Platform::ManagedObjectContext *context) {
            if (context) {
                TAVREL_LOG(lcShellUI, Warning).noquote() << Platform::stringWithFormat(
                    u"Core data error occurred in context %@(%@): %@"_s,
                    { QString::asprintf("<ManagedObjectContext: %p>",
                                        static_cast<const void *>(context)),
                      context->name(), error.debugDescription() });
            } else {
                TAVREL_LOG(lcShellUI, Warning).noquote() << Platform::stringWithFormat(
                    u"Core data error occurred: %@"_s, { error.debugDescription() });
            }
        });
}

void VKTAppDelegate::warmUpConverter()
{
    // The converter lives only for these two calls. The font-cache build can outlast it because
    // the task is held by this delegate.
    VKTConverter converter;
    converter.showVersion();
    converter.checkFontCache();
}

std::shared_ptr<VKTFontCacheTask> VKTAppDelegate::fontCacheTask() const
{
    // The pointer is copied under the lock, so the caller shares ownership and the task stays
    // alive even if another thread replaces it right afterwards.
    QMutexLocker locker(&m_fontCacheMutex);
    return m_fontCacheTask;
}

void VKTAppDelegate::setFontCacheTask(std::shared_ptr<VKTFontCacheTask> task)
{
    // Declared before the locker and released after the unlock, so the old task's destructor never
    // runs with the mutex held. Otherwise a build thread asking for fontCacheTask() while it is
    // being joined would wait for the lock, and the join would wait for that thread.
    std::shared_ptr<VKTFontCacheTask> previous;
    QMutexLocker locker(&m_fontCacheMutex);
    previous = std::exchange(m_fontCacheTask, std::move(task));
    locker.unlock();
    // An ended build is let go outside the lock (its thread is joined).
}
