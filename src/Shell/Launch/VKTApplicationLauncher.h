#pragma once

#include "Actions/VKTAction.h"
#include "Actions/VKTActionResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Error;
class SingleInstance;
} // namespace Platform
class VKTLaunchPresenter;
class VKTLauncherApplicationDelegate;

// The keys of the one entry of a launcher result.
inline const QString VKTApplicationLauncherSuccessKey = QStringLiteral("Success");
inline const QString VKTApplicationLauncherErrorKey = QStringLiteral("Error");

// Codes of VKTErrorDomain the launch chain reports.
enum VKTApplicationLauncherErrorCode : qint64 {
    VKTLaunchErrorSeriousProblem = 128,
    VKTLaunchErrorLibraryCorrupt = 132,
    VKTLaunchErrorMigrationFailed = 138,
    VKTLaunchErrorReorganizationFailed = 164,
    VKTLaunchErrorBackupFailed = 165,
    VKTLaunchErrorRepairBackupFailed = 166,
    VKTLaunchErrorUnableToUpdateLibrary = 167,
    VKTLaunchErrorUnableToStoreVersion = 168,
    VKTLaunchErrorCouldNotLock = 169,
    VKTLaunchErrorTerminationAborted = 171,
    VKTLaunchErrorLibraryNotRepaired = 256,
    VKTLaunchErrorNewerVersion = 258,
};

/*!
    \brief Receives the outcome of every step of a headless launch: one dictionary with either
    "Success" (the step's message, a string) or "Error" (a Platform::Error of VKTErrorDomain with
    the step's code and the message as its description).
*/
class VKTApplicationLauncherDelegate
{
public:
    virtual ~VKTApplicationLauncherDelegate();
    virtual void launcherResultDidOccur(const QVariantMap &result) = 0;
};

/*!
    \brief Takes the application from process start to an open project library and back down:
    the launch chain, the termination, the import of project files handed over while it runs and
    the switch to another library folder.

    The chain runs its steps in order, each going on only when the one before answered YES:
    refuse a second instance, start the telemetry manager (graphical; the chain resumes when it
    calls back), start the update check (graphical), lock the library ("Lock.plist"), refuse data
    written by a newer build, reorganise the folder layout, fix data at migration number 282,
    back up data that a migration will change, check and repair the library, migrate it, check it
    again, update the version records, start the library controller, update the version records
    again (creating the Data folder), warm up the converter (graphical), write "Build.txt" and
    import the queued project files (graphical).

    Headless (initHeadless(true)), no alert, progress window, telemetry, update check or
    converter call is made and every step reports its outcome to the delegate; graphical, the
    alerts and progress windows go through the presenter and the application's services through
    the application delegate, both set before launchApplication().

    \note Main thread.
*/
class VKTApplicationLauncher
{
public:
    // initHeadless:
    explicit VKTApplicationLauncher(bool headless);
    ~VKTApplicationLauncher();
    VKTApplicationLauncher(const VKTApplicationLauncher &) = delete;
    VKTApplicationLauncher &operator=(const VKTApplicationLauncher &) = delete;

    bool isHeadless() const { return m_headless; }
    // Headless only: a failed library check is repaired when true, reported when false.
    bool testsShouldRepair() const { return m_testsShouldRepair; }
    void setTestsShouldRepair(bool repair) { m_testsShouldRepair = repair; }
    // True once the chain completed; false again after a successful terminateApplication().
    bool finishedLaunching() const { return m_finishedLaunching; }
    bool earlyExitForTest() const { return m_earlyExitForTest; }

    // Not owned; weak in the design: clear it before it goes.
    VKTApplicationLauncherDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTApplicationLauncherDelegate *delegate) { m_delegate = delegate; }
    // Not owned: the application delegate and the presenter of a graphical launcher.
    VKTLauncherApplicationDelegate *appDelegate() const { return m_appDelegate; }
    void setAppDelegate(VKTLauncherApplicationDelegate *appDelegate)
    {
        m_appDelegate = appDelegate;
    }
    VKTLaunchPresenter *presenter() const { return m_presenter; }
    void setPresenter(VKTLaunchPresenter *presenter) { m_presenter = presenter; }

    // The project files handed over while launching, in arrival order (empty: none).
    QList<QUrl> importProjectURLs() const { return m_importProjectURLs; }

    // The files this process was asked to open (the command line, the file manager), in arrival
    // order. Graphical step 1 forwards them to the instance that holds the single-instance lock
    // and, when they were delivered, ends this process without its alert; when this process takes
    // the lock, they go to the open-files handler.
    void setFilesToOpen(const QStringList &paths) { m_filesToOpen = paths; }
    QStringList filesToOpen() const { return m_filesToOpen; }
    // Receives the files to open in this process (graphical, main thread): those of
    // setFilesToOpen() once step 1 holds the lock, and those a second instance forwards while it
    // is held (those forwarded while the chain runs once it has completed). Without a handler
    // nothing listens for other instances.
    void setOpenFilesHandler(std::function<void(const QStringList &paths)> handler)
    {
        m_openFilesHandler = std::move(handler);
    }
    // Brings this process back when a later start without files asks for it (graphical, main
    // thread; one asked for while the chain runs once it has completed), as a start of a running
    // application does. Without a handler such a start gets the "already running" alert.
    void setReopenHandler(std::function<void()> handler) { m_reopenHandler = std::move(handler); }

    // Before the chain (graphical): when nothing exists at the application files folder that the
    // user chose, asks "Missing library" and records the folder taken; the default folder, when
    // it is missing, is made silently. False when the user cancelled (the process should end
    // with status 0).
    bool prepareApplicationFilesFolder();

    // Builds and runs the chain. Hard assertion "Application already launched" once finished.
    void launchApplication();
    // Stops the chain after the running step; launchApplication() then does nothing.
    void setEarlyExitFlag() { m_earlyExitForTest = true; }

    // --- The steps; each answers whether the chain goes on ---
    bool checkForRunningApplication();
    bool lockLibrary();
    bool checkForNewVersions();
    bool migrateDirectoryStructure();
    bool migrateProjectLibraryBeforeBackup();
    bool backupApplicationDataForNewVersions();
    bool checkApplicationDataWithAllModelVersions(bool allModelVersions, bool repair);
    bool createRepairBackup();
    bool migrateProjectLibrary();
    bool updateVersionOfApplicationData(bool createDataFolder);
    bool startProjectLibraryController();
    // "Version: <short version>, Build #<build number>" into "Build.txt"; errors are ignored.
    void writeBuildRecord();

    // --- Supporting operations ---
    bool existsApplicationData() const;
    // Lets the data reader map model versions through the migration table (once per process).
    static void installMigrationTableHook();
    // Graphical: asks the application to terminate. Answers false in both modes.
    bool terminateAndReturn();
    void positiveHeadlessResult(const QString &message);
    void negativeHeadlessResult(const QString &message, qint64 code);
    // A critical alert with two buttons (the second may be empty); 1000 + the chosen index.
    qint64 critAlertWithMessage(const QString &message, const QString &informative,
                                const QString &firstButtonTitle,
                                const QString &secondButtonTitle = {});

    // --- Termination, import and library switch ---
    // Whether the application may terminate now: shuts the library controller down (every
    // project closes; the user may cancel) and removes this user's lock.
    bool terminateApplication();
    // Removes "Lock.plist" when its "UserID" is the local user's; never another user's.
    void unlockLibrary();
    // Queued while launching; otherwise imports the project exchange file (and opens it when
    // graphical). True when it succeeded or was queued.
    bool importProjectFromURL(const QUrl &url, bool headless);
    // Terminates the current library (when launched), performs the switch action and runs the
    // chain again on the library folder then in force. \a mode: 0 open existing, 1 create new,
    // 2 copy, 3 move.
    void switchApplicationFilesURL(const QUrl &url, unsigned mode);

    // The single-instance lock the chain took (graphical); null before.
    Platform::SingleInstance *singleInstance() const { return m_singleInstance.get(); }

private:
    enum class StepOutcome { GoOn, Stop, Suspended };
    void runStepsFrom(int step);
    StepOutcome runStep(int step);
    void completeLaunch();
    VKTActionResultPtr runAction(const VKTActionPtr &action);
    bool writeLockRecord(Platform::Error *error);
    qint64 runAlert(const QString &message, const QString &informative, const QStringList &buttons);
    void createFeedbackMail();
    void report(const QVariantMap &result);
    void handOverFilesToOpen();
    void receiveForwardedFiles(const QStringList &paths);
    void receiveReopen();
    enum class ShutdownOutcome { Terminated, Cancelled, ForceQuit };
    ShutdownOutcome shutDownLibrary();

    const bool m_headless;
    bool m_testsShouldRepair = false;
    bool m_finishedLaunching = false;
    bool m_earlyExitForTest = false;
    bool m_launching = false;
    bool m_forceQuitApproved = false;
    VKTApplicationLauncherDelegate *m_delegate = nullptr;
    VKTLauncherApplicationDelegate *m_appDelegate = nullptr;
    VKTLaunchPresenter *m_presenter = nullptr;
    QList<QUrl> m_importProjectURLs;
    QStringList m_filesToOpen;
    // Files later starts handed over while the chain ran; opened when it has completed.
    QStringList m_forwardedFiles;
    std::function<void(const QStringList &)> m_openFilesHandler;
    // A later start asked to bring this process back while the chain ran.
    bool m_reopenPending = false;
    std::function<void()> m_reopenHandler;
    std::unique_ptr<Platform::SingleInstance> m_singleInstance;
    // Lets a continuation of the telemetry manager go when the launcher has gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
