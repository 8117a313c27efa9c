#pragma once

#include "Conversion/VKTFontCacheTaskHolding.h"
#include "InterfaceUI/Conversion/VKTConversionIssueReporting.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/Error.h"
#include "Shell/Launch/VKTLauncherApplicationDelegate.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class VKTAboutWindowController;
class VKTCompoundAction;
struct VKTConversionResult;
class VKTCreateMailWithAttachmentsAction;
class VKTLogger;
namespace Platform {
class Menu;
class MenuItem;
} // namespace Platform
class VKTPreferencesWindowController;
class VKTAppLaunchPresenter;
class VKTApplicationLauncher;
class VKTTelemetryAlertPresenter;

/*!
    \brief The application's delegate: prepares the launch (launch log line, command-line
    options, refusal of the superuser, the object-store layer's error handler), asks for a
    library folder when the chosen one is missing, and carries the application-wide commands.

    The command line (dispatchArguments()): "-h"/"--help", "--version", "--disable-updates" and
    "--enable-updates", in the order given, each as often as given; any other argument is
    ignored. After the last argument the process exits with 0 when every option succeeded, 1
    when one failed; without an option the launch goes on.

    The no-updates marker is VKTConstants::URLForNoUpdates() ("/usr/local/share/.<bundle
    identifier>.no-updates"); the environment variable VKT_NO_UPDATES_DIRECTORY names another
    folder for it (the command-line tests, which cannot write the machine's folder).

    \note Main thread.
*/
class VKTAppDelegate : public QObject,
                       public Platform::ApplicationDelegate,
                       public Platform::Responder,
                       public VKTLauncherApplicationDelegate,
                       public VKTConversionIssueReporting,
                       public VKTFontCacheTaskHolding
{
    Q_OBJECT

public:
    VKTAppDelegate();
    ~VKTAppDelegate() override;

    // The application's delegate when it is one of these, else null.
    static VKTAppDelegate *sharedDelegate();

    QObject *responderObject() override { return this; }

    // --- Launch ---

    // The launch log line, the command-line options and the superuser test, then the update
    // switch, the files handed over and the object-store layer's error handler.
    void willFinishLaunching() override;
    // The first part of willFinishLaunching(): logs the launch line, handles the options and
    // refuses the superuser (both end the process); true when the launch goes on.
    bool announceLaunchAndHandleCommandLine();
    // Whether \a arguments (the first, the program, skipped) hold a command-line option.
    static bool argumentsHoldOption(const QStringList &arguments);

    // Handles the command-line options of the process (exits the process when one was given);
    // true otherwise.
    bool dispatchArguments();
    // Handles the options among \a arguments (the first, the program, is skipped), writing
    // their messages with VKTOutputToConsole(): none when no option was given, else the exit
    // status (0 when every option succeeded).
    static std::optional<int> handleArguments(const QStringList &arguments,
                                              const QUrl &noUpdatesURL);
    // "Usage: Tavrel [options] arguments ..." and the options, as "--help" prints it.
    static QString helpText();
    // "Tavrel Version 0.1.0 (1)".
    static QString versionText();
    // Writes the empty marker (group "staff", mode 0644) unless it exists.
    static bool disableUpdates(const QUrl &noUpdatesURL, Platform::Error *error = nullptr);
    // Removes the marker when it exists.
    static bool enableUpdates(const QUrl &noUpdatesURL, Platform::Error *error = nullptr);
    // The marker in use (see above).
    static QUrl noUpdatesURL();

    // The arguments after the program that name existing files (absolute): what the desktop's
    // file manager hands over ("Exec=Tavrel %F"). Options and other arguments are left out.
    static QStringList filesInArguments(const QStringList &arguments);
    // The files handed over that wait for the launcher (in arrival order).
    QStringList pendingFiles() const { return m_pendingFiles; }

    // The launch log line: "Launched release build from <path> with arguments (...)" and the
    // preferred languages.
    static QString launchLogLine(const QString &bundlePath, const QStringList &arguments,
                                 bool zombiesEnabled, const QStringList &languages);

    // --- Launch chain, termination and files (VKTAppDelegate_Launch) ---

    // Creates the graphical launcher, asks for a missing library folder the user chose, hands
    // the files that arrived before it on, and runs the chain.
    void didFinishLaunching() override;
    // The launcher's terminateApplication(): TerminateNow when it answers YES.
    Platform::TerminateReply shouldTerminate() override;
    // A termination approved while the chain still runs (a quit or SIGTERM during one of its
    // alerts) stops the chain after the running step, so it does not go on to lock and start
    // the library of a process that is ending.
    void willTerminate() override;
    // Each file as application:openFile: takes it (files given on the command line or by the
    // desktop's file manager); held until the launcher exists.
    void openFiles(const QStringList &paths) override;
    // application:openFile:. True when the file was taken (imported, queued or switched to).
    bool openFile(const QString &path);
    // application:openFileWithoutUI: (nothing is asked; always false).
    bool openFileWithoutUI(const QString &path);
    // applicationShouldHandleReopen:hasVisibleWindows:: without visible windows, the library
    // window.
    bool shouldHandleReopen(bool hasVisibleWindows) override;

    VKTApplicationLauncher *applicationLauncher() const { return m_applicationLauncher.get(); }
    // The presenter of the launch chain's alerts and progress windows (and, until the consent
    // dialog exists, of the telemetry alerts).
    VKTAppLaunchPresenter &launchPresenter() { return *m_launchPresenter; }

    // VKTLauncherApplicationDelegate
    void createFeedbackMail() override;
    bool updatesEnabled() const override { return m_updatesEnabled; }
    // There is no update framework on this system: one Info line, no updater.
    void startUpdater() override;
    VKTTelemetryPresenter &telemetryPresenter() override;
    std::shared_ptr<VKTTelemetryManager> telemetryManager() const override
    {
        return m_telemetryManager;
    }
    void setTelemetryManager(std::shared_ptr<VKTTelemetryManager> manager) override
    {
        m_telemetryManager = std::move(manager);
    }
    void terminate() override;
    void resetLaunchState() override;
    // The converter program's version request, then its font-cache build (held here).
    void warmUpConverter() override;

    // VKTFontCacheTaskHolding (installed while the delegate lives): the running or ended
    // font-cache build. Any thread.
    std::shared_ptr<VKTFontCacheTask> fontCacheTask() const override;
    void setFontCacheTask(std::shared_ptr<VKTFontCacheTask> task) override;

    // Linux desktop applications end with their last window: whether the application should
    // quit now that a window closed, which it should once the launch has finished, no project
    // is open, nothing modal runs and no ordinary window (no sheet, panel or window left out of
    // the Window menu) shows.
    bool shouldTerminateAfterLastWindowClosed() const;
    // Watches windows closing: after each, on a later pass, quits through the usual termination
    // (which unlocks the library) when shouldTerminateAfterLastWindowClosed() answers YES.
    void watchLastWindowClosing();

    // --- Application-wide commands (VKTAppDelegate_Commands) ---
    // Each is also the action of the same selector text on the delegate (the last link of the
    // responder chain): "showAbout:", "showPreferences:", "showTelemetryOptInDialog:",
    // "checkForUpdates:", "showTAVRELHelp:", "showFeedbackWindow:",
    // "exportTechSupportInformation:", and the empty fallbacks "newTextDocument:",
    // "toggleJumpBar:", "toggleNavigator:", "toggleFilter:", "toggleMargin:", "toggleInspector:",
    // "pinWindow:". Each catches, logs and presents what escapes it.
    VKTAboutWindowController *createAboutWindowController();
    void showAbout(QObject *sender);
    VKTPreferencesWindowController *createPreferencesWindowController();
    void showPreferences(QObject *sender);
    void showTelemetryOptInDialog(QObject *sender);
    void checkForUpdates(QObject *sender);
    void showTAVRELHelp(QObject *sender);
    void showFeedbackWindow(QObject *sender);
    void exportTechSupportInformation(QObject *sender);
    // Writes "Projects.vrqinfo" and "General.vrqinfo" into a folder the user chooses (asking
    // before overwriting), then reveals them.
    void exportSupportData(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // The issue report of the conversion report window (VKTConversionIssueReporting): the
    // records' files from before their conversion and the general information are packed
    // ("Generating Report", under a progress window, no error presented), then a mail to the
    // migration-issues address (VKTConstants::migrationIssuesEmailAddress()) takes both archives.
    // Nothing happens when no record keeps a file; a report or mail that fails is logged.
    void createQHTML2ConverterFeedbackMailWithConversionResults(
        const QVariantList &conversionResults,
        const QList<Platform::Error> &detailedErrors) override;
    // The report's action: the general information archive "General.vrqinfo"
    // (VKTSupportDataAction), then the failure report "Failure-Report.vrqinfo" of the files of
    // \a results, those whose isQHTML is set apart from the others (no detailed errors: no
    // "DetailedErrors.txt"); none when no result has a preConversionURL.
    static std::shared_ptr<VKTCompoundAction>
    converterFeedbackReportAction(const QList<VKTConversionResult> &results,
                                  const QList<Platform::Error> &detailedErrors);
    // The mail of a completed report action: subject "Library migration issues report Tavrel
    // v<version>", the body that names both archives, and the information archive and the
    // failure report attached in that order.
    static std::shared_ptr<VKTCreateMailWithAttachmentsAction>
    converterFeedbackMailAction(const VKTCompoundAction &report);

    // The online help: the user default "VKTHelpURL" when it holds an http or https address,
    // else the help site.
    static QString helpURLDefaultsKey();
    static QUrl helpURL();

    // Logs \a exception (none: not a standard one) caught at \a where and presents "Unable to
    // perform action." with its reason: no exception crosses an event handler.
    static void reportException(const char *where, const std::exception *exception);

    // Ends the process with \a status (standard output flushed first); tests replace it. An
    // empty function restores the default.
    static void setExitFunction(std::function<void(int status)> exitFunction);
    static void exitProcess(int status);

    // --- Debug menu (VKTAppDelegate_Debug) ---
    // The menu "🐞" at the end of mainMenu() when the user default "VKTShowDebugMenu" is YES.
    // Its commands are actions of the delegate: "logNotificationCenterObservers:",
    // "testCrash:", "checkUndoManager:", "traceResponderChain:", "changeLogLevel:",
    // "changeLogFormat:", "changeSourceFileFilter:", "showMigrations:"; "showReleaseNotes:"
    // stays hidden: there is no update feed on this system. The test
    // commands "testLongRunningAction:", "newTestQuotations:" and "modifyTestQuotations:" are
    // answered further along the responder chain (the project controller, the document editor).
    // Every command but "showMigrations:" reports only through the log.
    static QString showDebugMenuDefaultsKey();
    static QString recreateMissingTextLookupTablesDefaultsKey();
    // The application's main menu (VKTMainMenu's menus, the debug menu at the end); made on
    // first use, owned by the delegate, and the application's main menu from the launch on.
    Platform::Menu *mainMenu();
    // Adds the debug menu once (when the default asks for it); its menu bar item, or null.
    Platform::MenuItem *injectDebugMenu();
    // The logger whose settings the menu changes; none is the shared logger. Not owned.
    void setDebugLogger(VKTLogger *logger) { m_debugLogger = logger; }
    VKTLogger &debugLogger() const;
    void logNotificationCenterObservers(QObject *sender);
    void testCrash(QObject *sender);
    // The migration table as a page ("migrations.html" in the temporary folder), opened with
    // the desktop's default application; a page that cannot be written is not shown.
    void showMigrations(QObject *sender);
    // The page: a full-width table under \a headings, one row per row of \a rows, the first
    // three cells of each right-aligned; every cell's text escaped.
    static QString migrationsPage(const QStringList &headings, const QList<QStringList> &rows);
    void checkUndoManager(QObject *sender);
    // Logs the chain from \a responder on, numbering the links from *\a chainIndex.
    static void traceChain(Platform::Responder *responder, long *chainIndex);
    void traceResponderChain(QObject *sender);
    Platform::Menu *createLogLevelMenu();
    // The level's symbol, a blank and its title ("🐞 Debug"); back from the last word.
    static QString titleForLogLevel(unsigned level);
    static unsigned logLevelForTitle(const QString &title);
    void changeLogLevel(QObject *sender);
    void changeLogFormat(QObject *sender);
    // The sender is the filter field (a QLineEdit): its text is the new filter, empty clears.
    void changeSourceFileFilter(QObject *sender);
    // Ticks the level item of the logger's minimum level in \a menu, unticks the others.
    void updateLogLevelMenuItemsForMenu(Platform::Menu *menu);

private:
    bool validateDebugMenuItem(Platform::UserInterfaceItem &item, bool *handled);
    void installDebugCommands();
    void installCommands();
    void addCommandHandler(const QString &selector, void (VKTAppDelegate::*command)(QObject *));
    void guardedCommand(const QString &name, const std::function<void()> &command);

    bool m_updatesEnabled = true;
    std::unique_ptr<VKTAboutWindowController> m_aboutWindowController;
    std::unique_ptr<VKTPreferencesWindowController> m_preferencesWindowController;
    QStringList m_pendingFiles;
    std::unique_ptr<VKTAppLaunchPresenter> m_launchPresenter;
    std::unique_ptr<VKTTelemetryAlertPresenter> m_telemetryPresenter;
    std::unique_ptr<VKTApplicationLauncher> m_applicationLauncher;
    std::shared_ptr<VKTTelemetryManager> m_telemetryManager;
    mutable QMutex m_fontCacheMutex;
    std::shared_ptr<VKTFontCacheTask> m_fontCacheTask;
    std::unique_ptr<Platform::Menu> m_mainMenu;
    quint64 m_windowClosingObserver = 0;
    Platform::MenuItem *m_debugMenuItem = nullptr;
    VKTLogger *m_debugLogger = nullptr;
};
