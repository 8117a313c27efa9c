// The launch chain of the application launcher.

#include "Shell/Launch/VKTApplicationLauncher.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTPreConversionCopies.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTBackupAction.h"
#include "Library/VKTProjectLibraryCheck.h"
#include "Library/VKTProjectLibraryController.h"
#include "Migration/VKTFixMissingSynchroListDocumentRelationshipsAction.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTMigrateDirectoryStructureAction.h"
#include "Migration/VKTMigrationManager.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/System/SingleInstance.h"
#include "Shell/Launch/ShellLaunchLogging.h"
#include "Shell/Launch/VKTLaunchLock.h"
#include "Shell/Launch/VKTLaunchPresenter.h"
#include "Shell/Launch/VKTLauncherApplicationDelegate.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTApplicationVersion.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTTelemetryManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <utility>

using namespace Qt::StringLiterals;
using Platform::Error;
namespace FS = Platform::FileSystem;

namespace {

// The chain's steps, numbered as the design numbers them.
constexpr int FirstLaunchStep = 1;
// The numbers are the case labels of runStep(), and the telemetry completion in step 2 resumes at
// the literal 3. A step that is added or removed has to keep the labels without gaps and change
// this bound, because a number without a case falls into the default branch and stops the launch.
constexpr int LastLaunchStep = 17;

// Migration number below which data predate the conversion (the pre-conversion backup).
constexpr quint64 ConversionMigrationNumber = 431;

// The English text serves both as the lookup key and as the fallback, so rewording it here also
// changes the key that is looked up.
QString launchText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// For texts whose key is not the English text itself. Rewording the English argument leaves the
// key as it is.
QString launchKeyedText(const char *key, const char *english)
{
    return VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(english));
}

QString withError(const QString &text, const Error &error)
{
    return VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(text, error, true);
}

// Removes the trailing slashes which the local path of a folder URL can carry.
// QFileInfo::fileName() would otherwise return an empty name for such a path, and
// prepareApplicationFilesFolder() shows that name to the user. "/a/b//" becomes "/a/b", while the
// size test keeps the root "/" as it is.
QString launchFolderPath(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The alerts' button answers, by position.
constexpr qint64 FirstButton = VKTLaunchAlertFirstButtonReturn;
// A position has no fixed meaning across the alerts: the second button is "Continue" for the lock,
// "Try Again" for the directory structure and "Skip" for a backup. Reordering a button list
// therefore means changing the tests on its answer too.
constexpr qint64 SecondButton = VKTLaunchAlertFirstButtonReturn + 1;
constexpr qint64 ThirdButton = VKTLaunchAlertFirstButtonReturn + 2;

} // namespace

VKTApplicationLauncherDelegate::~VKTApplicationLauncherDelegate() = default;
VKTLaunchPresenter::~VKTLaunchPresenter() = default;
VKTLauncherApplicationDelegate::~VKTLauncherApplicationDelegate() = default;

// Does nothing by itself. Step 15 calls it through the application delegate in graphical launches
// and takes no result from it, so it cannot stop the chain.
void VKTLauncherApplicationDelegate::warmUpConverter() { }

// The hook goes in at construction, so it is in place before a step of the chain asks for the
// migration number of a library.
VKTApplicationLauncher::VKTApplicationLauncher(bool headless)
    : m_headless(headless)
{
    installMigrationTableHook();
}

void VKTApplicationLauncher::installMigrationTableHook()
{
    // The data reader maps the model version of stores without a record through the table.
    TAVREL_ASSERT(VKTMigrationManager::defaultManager().currentModelVersion()
                          == VKTApplicationVersion::currentProjectModelVersion
                      && VKTApplicationVersion::currentLibraryModelVersion
                          == VKTApplicationVersion::currentProjectModelVersion,
                  u"The migration table's model version is not the data reader's"_s);
    // The lambda captures nothing and asks the shared migration manager on each call, so it stays
    // valid after this launcher is destroyed, and a second launcher merely installs the same
    // behaviour again.
    VKTApplicationVersion::setMigrationNumberForModelVersionHook([](quint64 modelVersion) {
        return VKTMigrationManager::defaultManager().migrationNumberForModelVersion(modelVersion);
    });
}

VKTApplicationLauncher::~VKTApplicationLauncher() = default;

// --- Supporting operations ---

bool VKTApplicationLauncher::existsApplicationData() const
{
    // A plain file at this path counts as no data, since both the existence and the folder flag
    // must hold. The answer is not cached: step 14 may create the folder, so the same question can
    // get another answer later in the chain.
    bool isDirectory = false;
    return FS::exists(
               launchFolderPath(VKTResourceManager::sharedResourceManager().applicationDataURL()),
               &isDirectory)
        && isDirectory;
}

// Returns false in every case, so that a step can end with "return terminateAndReturn();" and
// runStep() turns that into Stop. A headless launcher, or one without an application delegate,
// ends only its chain; the process goes on and the host learns the outcome through report().
bool VKTApplicationLauncher::terminateAndReturn()
{
    if (!m_headless && m_appDelegate)
        m_appDelegate->terminate();
    return false;
}

// Each map made here holds a single entry, either the success key with a message or the error key
// with an Error, so a receiver can tell the outcomes apart by the key present. Without a delegate
// the result is dropped, though the callers have logged it already.
void VKTApplicationLauncher::report(const QVariantMap &result)
{
    if (m_delegate)
        m_delegate->launcherResultDidOccur(result);
}

// The steps also call this in graphical launches, for instance after a successful lock, so a
// delegate gets the success messages in both modes. The negative counterpart is reached in
// headless runs only, where no alert can tell the user.
void VKTApplicationLauncher::positiveHeadlessResult(const QString &message)
{
    TAVREL_LOG(lcShellLaunch, Info).noquote() << message;
    report({ { VKTApplicationLauncherSuccessKey, message } });
}

// The log line carries the message alone; the code travels only in the Error, which is what a host
// should test to tell the failures apart.
void VKTApplicationLauncher::negativeHeadlessResult(const QString &message, qint64 code)
{
    TAVREL_LOG(lcShellLaunch, Info).noquote() << message;
    report({ { VKTApplicationLauncherErrorKey,
               QVariant::fromValue(Error::make(VKTErrorDomain, code, message)) } });
}

// Both alert forms end here. The return value is the position of the pressed button counted from
// VKTLaunchAlertFirstButtonReturn, so callers compare it with the button constants and not with
// titles.
qint64 VKTApplicationLauncher::runAlert(const QString &message, const QString &informative,
                                        const QStringList &buttons)
{
    TAVREL_LOG(lcShellLaunch, Info).noquote() << u"Alert: %1 %2"_s.arg(message, informative);
    if (!m_presenter) {
        // Nobody to ask: the first button, the one that ends the launch.
        TAVREL_LOG(lcShellLaunch, Warning).noquote() << u"No launch presenter for the alert"_s;
        return FirstButton;
    }
    return m_presenter->runCriticalAlert({ message, informative, buttons });
}

// An empty second title gives an alert with one button. Callers that pass just one title ignore
// the answer, as there is nothing to choose.
qint64 VKTApplicationLauncher::critAlertWithMessage(const QString &message,
                                                    const QString &informative,
                                                    const QString &firstButtonTitle,
                                                    const QString &secondButtonTitle)
{
    QStringList buttons { firstButtonTitle };
    if (!secondButtonTitle.isEmpty())
        buttons.append(secondButtonTitle);
    return runAlert(message, informative, buttons);
}

// Callers create the mail before they call terminateAndReturn(), while the application delegate is
// still running normally. Without a delegate nothing happens.
void VKTApplicationLauncher::createFeedbackMail()
{
    if (m_appDelegate)
        m_appDelegate->createFeedbackMail();
}

// Runs an action to its end and returns its result. With a presenter in a graphical launch the
// progress window does the work; otherwise the action runs here in a context of its own, under a
// local progress monitor.
VKTActionResultPtr VKTApplicationLauncher::runAction(const VKTActionPtr &action)
{
    if (!m_headless && m_presenter)
        return m_presenter->performActionWithProgressWindow(action);
    VKTActionContext context;
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.performBlock([&] { result = context.performAction(action); });
    // The context has to be closed for failures as well, with false as the argument. A null result
    // counts as a failure here, and the pointer test must come first because the right side
    // dereferences it.
    context.finishSuccessfully(result && result->hasCompleted());
    return result;
}

// --- The library folder before the chain ---

bool VKTApplicationLauncher::prepareApplicationFilesFolder()
{
    // Returns false only when the user cancels one of the two questions. A folder that cannot be
    // created is logged and still gives true, so a true result does not prove that the folder
    // exists.
    VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString path = launchFolderPath(resources.applicationFilesURL());
    if (FS::exists(path))
        return true;
    // A stored path means that the missing folder had been set explicitly, for example on a volume
    // that is not mounted now. Creating it silently would put an empty library in its place, so in
    // a graphical launch the user is asked first.
    const QString chosen = Platform::UserDefaults::standardUserDefaults().stringForKey(
        VKTResourceManager::applicationFilesPathDefaultsKey());
    if (chosen.isEmpty() || m_headless || !m_presenter) {
        // The default folder (or a headless run's): made silently.
        Error error;
        if (!FS::ensureDirectory(path, &error))
            TAVREL_LOG(lcShellLaunch, Warning).noquote()
                << u"Unable to create directory: %1"_s.arg(error.debugDescription());
        return true;
    }

    // The path was read before the reset, so the question names the folder that is missing and not
    // the one the resource manager points to afterwards. The reset happens before the answer is
    // known and therefore also stays in effect when the user cancels.
    const QString name = QFileInfo(path).fileName();
    resources.resetApplicationFilesLocation();
    QUrl taken;
    switch (m_presenter->missingLibraryChoice(name)) {
    case VKTLaunchPresenter::MissingLibraryChoice::UseDefaultLocation:
        taken = resources.defaultApplicationFilesURL();
        break;
    case VKTLaunchPresenter::MissingLibraryChoice::ChooseLibrary: {
        // An empty optional means that no library was picked; it ends the preparation in the same
        // way as Cancel, before a new path is stored.
        const std::optional<QUrl> library = m_presenter->chooseLibrary();
        if (!library)
            return false;
        taken = *library;
        break;
    }
    case VKTLaunchPresenter::MissingLibraryChoice::Cancel:
        return false;
    }
    // The choice is stored before the folder is made, so it is kept even if the creation below
    // fails. A library that exists already passes through ensureDirectory() unchanged.
    VKTApplicationState::sharedInstance().setApplicationFilesPath(launchFolderPath(taken));
    Error error;
    if (!FS::ensureDirectory(launchFolderPath(taken), &error))
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"Unable to create directory: %1"_s.arg(error.debugDescription());
    return true;
}

// --- The chain ---

void VKTApplicationLauncher::launchApplication()
{
    // The flag is set by completeLaunch() alone, so the assertion rejects a new start after a
    // completed chain but not after one that a step stopped.
    TAVREL_ASSERT(!m_finishedLaunching, u"Application already launched"_s);
    TAVREL_LOG(lcShellLaunch, Info).noquote()
        << u"Performing application launch logic in %1, tests %2 repair (if run)."_s.arg(
               m_headless ? u"headless mode"_s : u"graphical mode"_s,
               m_testsShouldRepair ? u"should"_s : u"shouldn't"_s);
    if (m_earlyExitForTest)
        return;
    // Set after the early exit for tests, so that a launch which ran no step never counts as
    // launching.
    m_launching = true;
    runStepsFrom(FirstLaunchStep);
}

// Runs the steps from the given one until one stops or suspends the chain. The launch begins with
// step 1, and the telemetry completion enters a second time with step 3.
void VKTApplicationLauncher::runStepsFrom(int step)
{
    for (int current = step; current <= LastLaunchStep; ++current) {
        // The first step of a run is exempt because both callers have tested the flag just before
        // the call. For later steps the test comes between two steps, so a step that has begun is
        // always left to return.
        if (current > step && m_earlyExitForTest) {
            m_launching = false;
            return;
        }
        switch (runStep(current)) {
        case StepOutcome::GoOn:
            break;
        case StepOutcome::Stop:
            m_launching = false;
            return;
        // The launching flag stays set, since the chain is only paused. The run that the
        // completion starts clears it. This also works if the completion is called before step 2
        // has returned: the inner run then does the remaining steps, and this outer one leaves
        // without touching the flag.
        case StepOutcome::Suspended:
            return;
        }
    }
    m_launching = false;
}

// The order carries the guarantees. The lock comes before the steps that change the library, the
// version check before the migrations, and the backup before repair and migration. The second
// check then looks at the migrated data before the version is recorded and the library controller
// starts.
VKTApplicationLauncher::StepOutcome VKTApplicationLauncher::runStep(int step)
{
    const auto outcome = [](bool goOn) { return goOn ? StepOutcome::GoOn : StepOutcome::Stop; };
    switch (step) {
    case 1:
        return outcome(checkForRunningApplication());
    case 2: {
        if (m_headless || !m_appDelegate)
            return StepOutcome::GoOn;
        auto manager = std::make_shared<VKTTelemetryManager>(
            Platform::UserDefaults::standardUserDefaults(), m_appDelegate->telemetryPresenter());
        m_appDelegate->setTelemetryManager(manager);
        // The completion may run after the launcher has been destroyed. It therefore keeps a weak
        // token and tests it before it touches a member; testing m_earlyExitForTest first would
        // already read through a dangling pointer.
        const std::weak_ptr<int> alive = m_alive;
        manager->startWithCompletion([this, alive] {
            if (!alive.expired() && !m_earlyExitForTest)
                runStepsFrom(3);
            else if (!alive.expired())
                m_launching = false;
        });
        return StepOutcome::Suspended;
    }
    case 3:
        if (!m_headless && m_appDelegate && m_appDelegate->updatesEnabled())
            m_appDelegate->startUpdater();
        return StepOutcome::GoOn;
    case 4:
        return outcome(lockLibrary());
    case 5:
        return outcome(checkForNewVersions());
    case 6:
        return outcome(migrateDirectoryStructure());
    case 7:
        return outcome(migrateProjectLibraryBeforeBackup());
    case 8:
        return outcome(backupApplicationDataForNewVersions());
    case 9:
        // Before the migration the data may still have an older model, so the check covers all
        // model versions and may offer a repair. Step 11 repeats it with both arguments false,
        // when the data should have the current model.
        return outcome(checkApplicationDataWithAllModelVersions(true, true));
    case 10:
        return outcome(migrateProjectLibrary());
    case 11:
        return outcome(checkApplicationDataWithAllModelVersions(false, false));
    case 12:
        // With false, a first launch without a data folder writes nothing here. Step 14 calls the
        // same method with true, after the library controller has started, and then the folder is
        // created and gets its version record.
        return outcome(updateVersionOfApplicationData(false));
    case 13:
        return outcome(startProjectLibraryController());
    case 14:
        return outcome(updateVersionOfApplicationData(true));
    case 15:
        if (!m_headless && m_appDelegate)
            m_appDelegate->warmUpConverter();
        return StepOutcome::GoOn;
    case 16:
        writeBuildRecord();
        return StepOutcome::GoOn;
    case 17:
        completeLaunch();
        return StepOutcome::GoOn;
    default:
        return StepOutcome::Stop;
    }
}

// True lets this process go on as the running instance; false ends it, after its files or a reopen
// request went to the other instance or an alert was shown. A headless run takes no lock at all
// and so can run beside a graphical one.
bool VKTApplicationLauncher::checkForRunningApplication()
{
    if (m_headless) {
        positiveHeadlessResult(
            u"Check for running application completed successfully, continuing."_s);
        return true;
    }
    // Held in a member because the lock and the listener are needed after this step. An instance
    // that exists already is used again when the chain is started once more.
    if (!m_singleInstance)
        m_singleInstance = std::make_unique<Platform::SingleInstance>(
            VKTResourceManager::bundleInfo().identifier);
    if (m_singleInstance->tryLock()) {
        // The only instance: copies of unconverted files that an earlier run kept for its issue
        // report have no report left to go into.
        VKTPreConversionCopies::removeLeftoverCopies();
        // The holder takes the files and reopen requests of later starts (a failure to listen
        // is logged; they then see the alert below).
        if (m_openFilesHandler || m_reopenHandler) {
            // A handler that is not set is passed on as an empty function. Both lambdas go through
            // the receive methods, which hold requests back until the chain is complete, so
            // listening can begin this early.
            Platform::SingleInstance::FilesHandler files;
            if (m_openFilesHandler)
                files = [this](const QStringList &paths) { receiveForwardedFiles(paths); };
            Platform::SingleInstance::ReopenHandler reopen;
            if (m_reopenHandler)
                reopen = [this] { receiveReopen(); };
            m_singleInstance->startListening(std::move(files), std::move(reopen));
        }
        handOverFilesToOpen();
        return true;
    }
    // Reached when the lock was not obtained. If no other process holds it, the lock itself could
    // not be made, for example in a folder without write access. Refusing to start would then shut
    // the user out although nothing else is running.
    if (!m_singleInstance->heldByAnotherProcess()) {
        // No other instance is known: the launch goes on (the library's own lock still guards
        // its data).
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"Unable to make the single-instance lock %1, continuing"_s.arg(
                   m_singleInstance->lockFilePath());
        handOverFilesToOpen();
        return true;
    }
    // With files only the file handover is tried, and without files only the reopen request. If
    // the one that applies fails, the alert at the end explains why this start cannot continue.
    const QStringList files = std::exchange(m_filesToOpen, {});
    if (!files.isEmpty() && m_singleInstance->forwardFiles(files)) {
        TAVREL_LOG(lcShellLaunch, Info).noquote()
            << u"Handed %1 file(s) over to the running instance (process %2); this one ends"_s
                   .arg(files.size())
                   .arg(m_singleInstance->otherProcessID());
        return terminateAndReturn();
    }
    // A start without files brings the running instance back, as starting a running
    // application does.
    if (files.isEmpty() && m_singleInstance->forwardReopen()) {
        TAVREL_LOG(lcShellLaunch, Info).noquote()
            << u"Asked the running instance (process %1) to come back; this one ends"_s.arg(
                   m_singleInstance->otherProcessID());
        return terminateAndReturn();
    }
    TAVREL_LOG(lcShellLaunch, Info).noquote()
        << u"Another instance (process %1) holds %2"_s.arg(m_singleInstance->otherProcessID())
               .arg(m_singleInstance->lockFilePath());
    critAlertWithMessage(
        launchText("Application is already running."),
        launchText("Tavrel cannot be launched if there is already a running instance. Please quit "
                   "the other instance first."),
        launchText("Quit"));
    return terminateAndReturn();
}

// Waiting files of several starts are joined into one list: ["a"] followed by ["b", "c"] reaches
// the handler as a single call with all three, in the order of arrival.
void VKTApplicationLauncher::receiveForwardedFiles(const QStringList &paths)
{
    // Files of later starts wait while the chain runs (its actions turn the event loop): a
    // library switch asked for now would change the folder under the running steps.
    if (!m_finishedLaunching) {
        TAVREL_LOG(lcShellLaunch, Info).noquote()
            << u"%1 file(s) handed over while launching wait for the launch to complete"_s.arg(
                   paths.size());
        m_forwardedFiles.append(paths);
        return;
    }
    if (m_openFilesHandler)
        m_openFilesHandler(paths);
}

void VKTApplicationLauncher::receiveReopen()
{
    // While the chain runs its own windows come up; the request is answered at its end.
    if (!m_finishedLaunching) {
        // A flag and not a counter, so several requests during the launch lead to one call of the
        // handler in completeLaunch().
        m_reopenPending = true;
        return;
    }
    if (m_reopenHandler)
        m_reopenHandler();
}

// Unlike files forwarded by later starts, this start's own files go to the handler during step 1,
// before the library has been checked or migrated. The handler must not expect a usable library
// yet. The list is emptied as it is handed over, so a second call passes nothing on.
void VKTApplicationLauncher::handOverFilesToOpen()
{
    if (m_filesToOpen.isEmpty() || !m_openFilesHandler)
        return;
    m_openFilesHandler(std::exchange(m_filesToOpen, {}));
}

bool VKTApplicationLauncher::writeLockRecord(Error *error)
{
    // The library controller's renewal writes the record (atomically, as XML); it refuses a
    // foreign lock, which the caller has removed when the user chose to overwrite it.
    const std::shared_ptr<VKTProjectLibraryController> writer
        = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
    Error lockError;
    // The caller receives the underlying error if there is one. Its alert then shows the actual
    // cause, and its test for VKTLaunchErrorCouldNotLock applies to that inner error, not to the
    // controller's outer one.
    if (!writer->lock(&lockError))
        return Platform::setError(
            error, lockError.underlyingError().isNull() ? lockError : lockError.underlyingError());
    // Read back: another installation may have written between the check and the write.
    const VKTProjectLibraryControllerDetail::LockRecord record = VKTLaunchLock::readLockRecord(
        VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile());
    // A record that cannot be read, or that has no user ID, fails this test too and is reported as
    // replaced by another user. Success thus means that our own ID was really found in the file.
    if (record.userID && *record.userID == VKTConstants::localUserUUID())
        return true;
    return Platform::setError(
        error,
        Error::make(VKTErrorDomain, VKTLaunchErrorCouldNotLock,
                    launchText("The lock file was replaced by another user while it was "
                               "written.")));
}

// The outer loop decides whether the lock may be taken, and the inner loop writes it. A lost race
// returns to the decision, while other write errors stay in the inner loop and offer their own
// choice. Without a data folder there is nothing to guard, and the step succeeds without a lock
// file.
bool VKTApplicationLauncher::lockLibrary()
{
    const QString successMessage = u"Lock of library was successful, continuing."_s;
    if (!existsApplicationData()) {
        positiveHeadlessResult(successMessage);
        return true;
    }
    const QString lockPath
        = VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile();
    const QUuid localUser = VKTConstants::localUserUUID();
    const QStringList buttons
        = { launchText("Quit"), launchText("Continue"), launchText("Try Again") };
    // Used in headless runs only; the graphical branches tell the user through an alert before
    // they terminate.
    const auto couldNotLock = [this] {
        negativeHeadlessResult(u"Could not lock library."_s, VKTLaunchErrorCouldNotLock);
        return terminateAndReturn();
    };
    for (;;) {
        // 2. An existing lock: ours, or the user decides. A lock that cannot be read, or whose
        // "UserID" is not a UUID, is another user's.
        bool overwrite = false;
        // "Try Again" goes round this loop and reads the file afresh. If the other user has
        // released the lock by then, the loop ends with overwrite still false and the record is
        // written without removing anything. Overwrite starts as false in each outer round, so
        // permission to replace one foreign lock does not extend to a later one.
        while (FS::exists(lockPath)) {
            const VKTProjectLibraryControllerDetail::LockRecord record
                = VKTLaunchLock::readLockRecord(lockPath);
            if (record.userID && *record.userID == localUser) {
                TAVREL_LOG(lcShellLaunch, Info).noquote()
                    << u"Lock file was created by local user."_s;
                overwrite = true; // a new record: both of its dates are the time of writing
                break;
            }
            // A headless run never breaks a foreign lock, because that decision is left to a
            // person.
            if (m_headless)
                return couldNotLock();
            const QString unknown = launchText("Unknown");
            const QString modified = record.modificationDate
                ? QLocale().toString(record.modificationDate->toLocalTime(), QLocale::ShortFormat)
                : unknown;
            // The three texts are filled in by one arg() call, which replaces all markers in a
            // single pass. With chained calls, a computer name that contains "%2" would be altered
            // by the next replacement.
            const qint64 answer = runAlert(
                VKTLocalization::VKTLocalizedString(
                    "The library is marked as used on %@ by %@ since %@.",
                    u"The library is marked as used on %1 by %2 since %3."_s)
                    .arg(record.computer.value_or(unknown), record.user.value_or(unknown),
                         modified),
                launchText("If you are sure this library is not in use, click continue to force "
                           "unlock."),
                buttons);
            if (answer == SecondButton) {
                overwrite = true; // the foreign lock is replaced
                break;
            }
            if (answer != ThirdButton)
                return terminateAndReturn();
        }

        // 3. Our record, written atomically and read back.
        for (;;) {
            Error error;
            // Only a file (or a link) is removed to make room: anything else at the lock's place
            // stays, and the write then fails.
            const bool cleared = !overwrite || !FS::exists(lockPath) || FS::isDirectory(lockPath)
                || FS::removeItem(lockPath, &error);
            // A failed removal leaves its error in place and goes to the same alert as a failed
            // write. If an earlier round removed the old lock but could not write the new one, the
            // file no longer exists, which counts as cleared, so "Try Again" simply writes.
            if (cleared && writeLockRecord(&error)) {
                positiveHeadlessResult(successMessage);
                return true;
            }
            if (error.hasDomainAndCode(VKTErrorDomain, VKTLaunchErrorCouldNotLock))
                break; // another user's record took the place: decide again
            TAVREL_LOG(lcShellLaunch, Warning).noquote()
                << u"Unable to write lock file: %1"_s.arg(error.debugDescription());
            if (m_headless)
                return couldNotLock();
            const qint64 answer = runAlert(
                launchText("Unable to write to library."),
                withError(launchText("Tavrel is not able to write to library. Maybe the volume is "
                                     "write-protected"),
                          error),
                buttons);
            if (answer == SecondButton) {
                // On without a lock.
                positiveHeadlessResult(successMessage);
                return true;
            }
            if (answer != ThirdButton)
                return terminateAndReturn();
        }
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"The lock file was replaced by another user while it was written."_s;
        // This bounds a headless run to one round of the outer loop, so two processes that keep
        // replacing each other's record cannot hold it here forever. A graphical launch goes back
        // and shows the user the new owner.
        if (m_headless)
            return couldNotLock();
    }
}

bool VKTApplicationLauncher::checkForNewVersions()
{
    // A replacement of "Data" that a kill interrupted (a migrated number taking its place) is
    // finished or undone before anything reads the data; so are those of the backups and of the
    // older layout's record, whose half-made copies would otherwise stay beside them for good.
    {
        const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
        const QString data = launchFolderPath(resources.applicationDataURL());
        Error error;
        // A false return without an error is taken to mean that there was nothing to recover, and
        // it is not logged. A real failure is logged, but the launch goes on with the data as they
        // are found.
        if (!FS::recoverInterruptedReplacement(data, {}, &error) && !error.isNull())
            TAVREL_LOG(lcShellLaunch, Warning).noquote()
                << u"Unable to recover the data folder: %1"_s.arg(error.debugDescription());
        for (const QUrl &url :
             { resources.backupFilesURL(), resources.backupURLWithSuffix(u"PreConversion"_s),
               resources.legacyVersionDataURL() }) {
            Error itemError;
            FS::recoverInterruptedReplacement(launchFolderPath(url), {}, &itemError);
            if (!itemError.isNull())
                TAVREL_LOG(lcShellLaunch, Warning).noquote() << u"Unable to recover %1: %2"_s.arg(
                    launchFolderPath(url), itemError.debugDescription());
        }
    }
    // Asked only after the recovery, because an interrupted replacement can leave the folder
    // missing under its own name. An earlier test could take an existing library for a first
    // launch and skip the version check.
    if (!existsApplicationData()) {
        positiveHeadlessResult(
            u"No project library exists, new version check successful, continuing."_s);
        return true;
    }
    const quint64 data = VKTApplicationVersion::migrationNumberOfApplicationData();
    const quint64 current = VKTApplicationVersion::currentMigrationNumber;
    // Only newer data stop the launch: with a current number of 500, data at 501 end it, while
    // data at 500 or below go on. Older data are left to the backup and migration steps.
    if (data > current) {
        const QString detail
            = VKTLocalization::VKTLocalizedString(
                  "Project library was written with a newer version (%li) than the current "
                  "version (%li).",
                  u"Project library was written with a newer version (%1) than the current "
                  "version (%2)."_s)
                  .arg(data)
                  .arg(current);
        // The headless error has a fixed text, so the two version numbers are found only in the
        // log line written before it.
        if (m_headless) {
            TAVREL_LOG(lcShellLaunch, Info).noquote() << detail;
            negativeHeadlessResult(u"Project library was written with a newer version than the "
                                   "current version, please see logs for details, exiting."_s,
                                   VKTLaunchErrorNewerVersion);
        } else {
            critAlertWithMessage(launchText("Tavrel needs to be updated."), detail,
                                 launchText("Quit"));
        }
        return terminateAndReturn();
    }
    positiveHeadlessResult(u"New version check successful, continuing."_s);
    return true;
}

bool VKTApplicationLauncher::migrateDirectoryStructure()
{
    // A graphical launch can try as often as the user wants, each time with a new action object,
    // so that no state of the failed attempt is carried over. A headless run gives up after the
    // first failure.
    for (;;) {
        const VKTActionResultPtr result
            = runAction(std::make_shared<VKTMigrateDirectoryStructureAction>());
        if (result->hasCompleted()) {
            positiveHeadlessResult(
                u"Migration of directory structure was successful, continuing."_s);
            return true;
        }
        if (m_headless) {
            negativeHeadlessResult(u"Reorganization of project library not successful, exiting."_s,
                                   VKTLaunchErrorReorganizationFailed);
            return terminateAndReturn();
        }
        const qint64 answer = critAlertWithMessage(
            launchText("Reorganization of project library failed."),
            withError(launchKeyedText("VKTApplicationLauncher.migrateDirectoryStructure.alert."
                                      "contactSupport",
                                      "Please contact our customer support."),
                      result->error()),
            launchText("Feedback & Quit"), launchText("Try Again"));
        if (answer != SecondButton) {
            createFeedbackMail();
            return terminateAndReturn();
        }
    }
}

bool VKTApplicationLauncher::migrateProjectLibraryBeforeBackup()
{
    // Only data at exactly this migration number need the step; all others go straight to the
    // success message. It runs ahead of step 8, while the backups on disk are still those of
    // earlier launches.
    if (VKTApplicationVersion::migrationNumberOfApplicationData()
        == VKTFixMissingSynchroListDocumentRelationshipsAction::AffectedMigrationNumber) {
        const VKTActionResultPtr result
            = VKTFixMissingSynchroListDocumentRelationshipsAction::readPreviousMappings();
        if (result->hasNotCompleted()) {
            TAVREL_LOG(lcShellLaunch, Info).noquote()
                << u"Error occured: %1"_s.arg(result->error().debugDescription());
            if (m_headless) {
                negativeHeadlessResult(u"Project library could not be migrated, exiting."_s,
                                       VKTLaunchErrorReorganizationFailed);
            } else {
                critAlertWithMessage(
                    launchText("Project library could not be migrated."),
                    withError(
                        launchKeyedText(
                            "VKTApplicationLauncher.migrateProjectLibrary.alert.contactSupport",
                            "Project library could not be migrated to the current version. Please "
                            "click the “Feedback & Quit” button to contact support."),
                        result->error()),
                    launchText("Feedback & Quit"));
                createFeedbackMail();
            }
            return terminateAndReturn();
        }
    }
    positiveHeadlessResult(
        u"migrateProjectLibraryBeforeBackup finished successfully, continuing."_s);
    return true;
}

// Makes a backup only when a migration lies ahead. True means that the chain may go on, not that a
// backup was made: it is also returned for current data, for an older backup that is kept and
// after the user chose "Skip".
bool VKTApplicationLauncher::backupApplicationDataForNewVersions()
{
    if (!existsApplicationData()) {
        positiveHeadlessResult(u"There is no project library so "
                               "backupApplicationDataForNewVersions is finishing with success, "
                               "continuing."_s);
        return true;
    }
    const QString doneMessage = u"backupApplicationDataForNewVersions exited with success, this "
                                "can occur even if a backup wasn't made successfully, "
                                "continuing."_s;
    const QString headlessFailure = u"Could not create backup of project library, this is a "
                                    "terminal error in headless mode, exiting."_s;
    const quint64 data = VKTApplicationVersion::migrationNumberOfApplicationData();
    const quint64 current = VKTApplicationVersion::currentMigrationNumber;
    if (data >= current) {
        positiveHeadlessResult(doneMessage);
        return true;
    }

    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString backupPath = launchFolderPath(resources.backupFilesURL());
    const QUrl preConversionURL = resources.backupURLWithSuffix(u"PreConversion"_s);
    const QString preConversionPath = launchFolderPath(preConversionURL);

    // The backup alert; answers whether to go on (Skip), retry (Try Again) or quit.
    enum class Answer { Skip, TryAgain, Quit };
    // Both callers handle headless mode before they ask. An answer other than the second or third
    // button counts as quitting, and the feedback mail is created here, so the callers only have
    // to terminate.
    const auto askAfterFailure = [&](const Error &error) {
        const qint64 answer = runAlert(
            launchText("Could not create backup of project library."),
            withError(launchKeyedText("backup.alert.unableToCreateBackup.informativeText",
                                      "This backup is created as a safety net for possible "
                                      "failures in application updates. You can skip the backup, "
                                      "but this may result in future data loss."),
                      error),
            { launchText("Feedback & Quit"), launchText("Skip"), launchText("Try Again") });
        if (answer == SecondButton)
            return Answer::Skip;
        if (answer == ThirdButton)
            return Answer::TryAgain;
        createFeedbackMail();
        return Answer::Quit;
    };

    // 3. A regular backup that still holds data from before the conversion is kept aside.
    if (FS::exists(backupPath) && data >= ConversionMigrationNumber
        && VKTApplicationVersion::migrationNumberOfBackup() < ConversionMigrationNumber
        && !FS::exists(preConversionPath)) {
        // For example, with data at 440, a backup at 400 and no pre-conversion copy yet, the old
        // backup is moved aside, and the regular place is free for a backup of the data at 440.
        for (;;) {
            Error error;
            if (FS::moveItem(backupPath, preConversionPath, &error))
                break;
            if (m_headless) {
                negativeHeadlessResult(headlessFailure, VKTLaunchErrorBackupFailed);
                return terminateAndReturn();
            }
            const Answer answer = askAfterFailure(error);
            // After "Skip" the old backup is still in the regular place. In the example of 400
            // against 440 the comparison below then finds it older than the data and keeps it, so
            // no new backup is made in this launch.
            if (answer == Answer::Skip)
                break;
            if (answer == Answer::Quit)
                return terminateAndReturn();
        }
    }

    // 4. and 5.
    const QUrl destination
        = data < ConversionMigrationNumber ? preConversionURL : resources.backupFilesURL();
    // A backup of older data than these is the one made before an earlier run of the migration
    // that did not finish: the only copy of the data as they were, kept until they are current.
    if (FS::exists(launchFolderPath(destination))) {
        // With data at 440, a backup at 435 is kept and the step ends. A backup at 440 or above
        // does not hold an earlier state, so the action below runs with the same destination
        // again.
        const quint64 backup = VKTApplicationVersion::migrationNumberOfBackupWithURL(destination);
        if (backup < data) {
            TAVREL_LOG(lcShellLaunch, Info).noquote()
                << u"Keeping the backup of data at %1 while the data at %2 are not migrated"_s
                       .arg(backup)
                       .arg(data);
            positiveHeadlessResult(doneMessage);
            return true;
        }
    }
    for (;;) {
        // Each attempt gets a new action for the same destination. Leaving the loop through "Skip"
        // ends in the same success message as a completed backup, which is why that message is
        // worded so cautiously.
        const VKTActionResultPtr result = runAction(std::make_shared<VKTBackupAction>(destination));
        if (result->hasCompleted())
            break;
        if (m_headless) {
            // A failed backup stops a headless run, as the failed move does: the migration that
            // follows would change data that have no backup.
            negativeHeadlessResult(headlessFailure, VKTLaunchErrorBackupFailed);
            return terminateAndReturn();
        }
        const Answer answer = askAfterFailure(result->error());
        if (answer == Answer::Skip)
            break;
        if (answer == Answer::Quit)
            return terminateAndReturn();
    }
    positiveHeadlessResult(doneMessage);
    return true;
}

// Returns true if the library is valid or was repaired, otherwise the launch ends. The repair
// argument decides in graphical launches only; a headless run goes by m_testsShouldRepair instead,
// in both steps that call this.
bool VKTApplicationLauncher::checkApplicationDataWithAllModelVersions(bool allModelVersions,
                                                                      bool repair)
{
    const VKTProjectLibraryCheck check(allModelVersions);
    Error error;
    if (check.checkWithError(&error)) {
        positiveHeadlessResult(u"Project library check returned with no errors, continuing."_s);
        return true;
    }
    TAVREL_LOG(lcShellLaunch, Warning).noquote()
        << u"Library is not valid: %1"_s.arg(error.debugDescription());
    const QString contactSupport = launchText("Contact Support");
    const QString quit = launchText("Quit");

    // The check after the migration comes this way in a graphical launch. It offers no repair,
    // only quitting or a report, and both end the launch.
    if (!m_headless && !repair) {
        const qint64 answer = critAlertWithMessage(
            launchKeyedText("error.projectLibraryCorrupt.description",
                            "Project library is corrupt."),
            launchText("The application could not load the the project library. Please click the "
                       "\"Contact Support\" button to generate a report."),
            quit, contactSupport);
        if (answer != FirstButton)
            createFeedbackMail();
        return terminateAndReturn();
    }
    if (m_headless && !m_testsShouldRepair) {
        negativeHeadlessResult(u"Project library is corrupt, no repair was requested, application "
                               "could not load the the project library, exiting."_s,
                               VKTLaunchErrorLibraryCorrupt);
        return terminateAndReturn();
    }

    // The first button is "Repair" here and "Quit" in the other two alerts of this method. The
    // same comparison with FirstButton therefore quits at this place, while in the others it
    // creates the feedback mail.
    if (!m_headless) {
        const qint64 answer = critAlertWithMessage(
            launchText("The project library needs to be repaired."),
            launchText("Tavrel has encountered an issue trying to open the project library. Click "
                       "\"Repair\" to attempt to restore and open it."),
            launchText("Repair"), quit);
        if (answer != FirstButton)
            return terminateAndReturn();
    }
    // The backup must come before the repair, which changes the library in place. True is also
    // returned when the user skips the backup, so the repair below can run without one.
    if (!createRepairBackup()) {
        if (m_headless)
            negativeHeadlessResult(u"It wasn't possible to create a repair backup, exiting."_s,
                                   VKTLaunchErrorRepairBackupFailed);
        return terminateAndReturn();
    }
    Error repairError;
    // The same check object does the repair, so it works with the model versions the check was
    // made for. The repaired library is not checked again at this point; when the first check led
    // here, step 11 does so after the migration.
    if (check.repairWithError(&repairError)) {
        positiveHeadlessResult(u"Repair backup check successful, continuing."_s);
        return true;
    }
    TAVREL_LOG(lcShellLaunch, Warning).noquote()
        << u"Could not repair library: %1"_s.arg(repairError.debugDescription());
    if (m_headless) {
        negativeHeadlessResult(u"Tavrel could not repair the the project library, exiting."_s,
                               VKTLaunchErrorLibraryNotRepaired);
    } else {
        const qint64 answer = critAlertWithMessage(
            launchText("Unable to repair project library."),
            launchText("Tavrel could not repair the the project library. Please click the "
                       "\"Contact Support\" button to generate a report."),
            quit, contactSupport);
        if (answer != FirstButton)
            createFeedbackMail();
    }
    return terminateAndReturn();
}

bool VKTApplicationLauncher::createRepairBackup()
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    qint64 index = 0;
    // Takes the first free index, so earlier repair backups are never overwritten: if 0 and 1
    // exist, the new one gets 2. The index is settled before the loop below, and all attempts use
    // the same destination.
    while (FS::exists(launchFolderPath(resources.repairBackupURLWithIndex(index))))
        ++index;
    const QUrl destination = resources.repairBackupURLWithIndex(index);
    for (;;) {
        const VKTActionResultPtr result = runAction(std::make_shared<VKTBackupAction>(destination));
        if (result->hasCompleted())
            return true;
        if (m_headless) {
            TAVREL_LOG(lcShellLaunch, Info).noquote()
                << u"Could not create backup of project library in test mode, exiting."_s;
            return false;
        }
        const qint64 answer = runAlert(
            launchText("Could not create backup of project library."),
            withError(launchKeyedText("backup.alert.unableToCreateBackup.informativeText",
                                      "This backup is created as a safety net for possible "
                                      "failures in application updates. You can skip the backup, "
                                      "but this may result in future data loss."),
                      result->error()),
            { launchText("Feedback & Quit"), launchText("Skip"), launchText("Try Again") });
        // Skipping returns true, like success, because the caller only asks whether it may begin
        // the repair. Quitting creates the feedback mail here and leaves the termination to the
        // caller.
        if (answer == SecondButton)
            return true;
        if (answer != ThirdButton) {
            createFeedbackMail();
            return false;
        }
    }
}

// Three outcomes are possible: completed, mixed and not completed. Only the last ends the launch,
// and unlike the directory step it offers no second attempt within the same launch.
bool VKTApplicationLauncher::migrateProjectLibrary()
{
    const VKTActionResultPtr result = runAction(std::make_shared<VKTLibraryMigrationAction>());
    // Tested before hasNotCompleted(), so a mixed result takes this branch whatever the later test
    // would say about it. The error is shown or reported for information, and the chain goes on to
    // the check in step 11.
    if (result->isMixed()) {
        if (m_headless)
            positiveHeadlessResult(u"Mixed result while migrating project library, please check "
                                   "logs for details, this is considered a pass for testing "
                                   "purposes, continuing."_s);
        else if (m_presenter)
            m_presenter->presentError(result->error());
        return true;
    }
    if (result->hasNotCompleted()) {
        if (m_headless) {
            negativeHeadlessResult(u"Project library could not be migrated to the current "
                                   "version, please see logging for details, exiting."_s,
                                   VKTLaunchErrorMigrationFailed);
        } else {
            critAlertWithMessage(
                launchText("Project library could not be migrated."),
                withError(
                    launchKeyedText(
                        "VKTApplicationLauncher.migrateProjectLibrary.alert.contactSupport",
                        "Project library could not be migrated to the current version. Please "
                        "click the “Feedback & Quit” button to contact support."),
                    result->error()),
                launchText("Feedback & Quit"));
            createFeedbackMail();
        }
        return terminateAndReturn();
    }
    positiveHeadlessResult(u"Project library successfully migrated, continuing."_s);
    return true;
}

// Steps 12 and 14 share this method. It stores the current migration number in two places, the
// version record that belongs to the data folder and the record of the older layout, and the step
// fails if either cannot be written.
bool VKTApplicationLauncher::updateVersionOfApplicationData(bool createDataFolder)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();
    // Shared by both failures below. The message and the code reach headless hosts only; the alert
    // always has the same text and adds the description of the error.
    const auto fail = [this](const QString &headlessMessage, qint64 code, const Error &error) {
        if (m_headless) {
            negativeHeadlessResult(headlessMessage, code);
        } else {
            critAlertWithMessage(
                launchText("Unable to update project library."),
                withError(launchKeyedText("VKTApplicationLauncher.updateVersionOfApplicationData."
                                          "alert.unableToStoreVersion",
                                          "Tavrel is unable to store version information."),
                          error),
                launchText("Quit"));
        }
        return terminateAndReturn();
    };

    if (createDataFolder) {
        Error error;
        if (!VKTAdditions::ensureDirectoryURL(dataURL, &error)) {
            TAVREL_LOG(lcShellLaunch, Warning).noquote()
                << u"Unable to create directory: %1"_s.arg(error.debugDescription());
            return fail(u"Unable to update project library, exiting."_s,
                        VKTLaunchErrorUnableToUpdateLibrary, error);
        }
    }
    if (existsApplicationData()) {
        // The record is the plain decimal number without a line break, for example the three bytes
        // "500". The comparison below is byte for byte, so a file with a trailing line break
        // counts as different and is written again.
        const QByteArray record = QByteArray::number(VKTApplicationVersion::currentMigrationNumber);
        for (const QUrl &url :
             { resources.versionDataURLWithDataURL(dataURL), resources.legacyVersionDataURL() }) {
            const QString path = url.toLocalFile();
            // A record that is already right is left alone. For an existing library step 14 thus
            // normally writes nothing, because step 12 has stored both records.
            if (VKTLaunchLock::readSmallFile(path) == record)
                continue;
            Error error;
            // The folder is made first because the record of the older layout need not lie in the
            // data folder, whose existence alone was tested above. The atomic write keeps a reader
            // from finding half a number.
            if (!FS::ensureDirectory(QFileInfo(path).absolutePath(), &error)
                || !FS::writeDataAtomically(record, path, &error)) {
                TAVREL_LOG(lcShellLaunch, Warning).noquote()
                    << u"Unable to write file: %1"_s.arg(error.debugDescription());
                return fail(u"Tavrel is unable to store version information, please see logging "
                            "for details, exiting."_s,
                            VKTLaunchErrorUnableToStoreVersion, error);
            }
        }
    }
    positiveHeadlessResult(u"Version of project library was successfully updated, continuing."_s);
    return true;
}

bool VKTApplicationLauncher::startProjectLibraryController()
{
    Error error;
    // The pointer is used here only to tell success from failure; the reason for a null pointer is
    // in the error. The option is converted to unsigned so that both branches of the conditional
    // have one type, with 0 for no option.
    const std::shared_ptr<VKTProjectLibraryController> controller
        = VKTProjectLibraryController::makeStarted(
            m_headless ? unsigned(VKTProjectLibraryControllerOptionHeadless) : 0u, &error);
    if (controller) {
        positiveHeadlessResult(
            u"Project library controller was able to start successfully, continuing."_s);
        return true;
    }
    TAVREL_LOG(lcShellLaunch, Warning).noquote()
        << u"Could not initiate project library controller: %1"_s.arg(error.debugDescription());
    // Corruption gets its own message, and its own code for headless hosts; other errors are
    // summed up as a serious problem, with the details in the log. In both cases the launch ends,
    // and the second button only adds the feedback mail.
    const bool corrupt = error.hasDomainAndCode(VKTErrorDomain, VKTLaunchErrorLibraryCorrupt);
    if (m_headless) {
        if (corrupt)
            negativeHeadlessResult(u"Project library is corrupt, exiting."_s,
                                   VKTLaunchErrorLibraryCorrupt);
        else
            negativeHeadlessResult(u"A serious problem occurred during application launch, "
                                   "exiting."_s,
                                   VKTLaunchErrorSeriousProblem);
        return terminateAndReturn();
    }
    const qint64 answer = corrupt
        ? critAlertWithMessage(
            launchKeyedText("error.projectLibraryCorrupt.description",
                            "Project library is corrupt."),
            launchText("The application could not load the the project library. Please click "
                       "the \"Contact Support\" button to generate a report."),
            launchText("Quit"), launchText("Contact Support"))
        : critAlertWithMessage(launchText("Tavrel is unable to start."),
                               launchText("A serious problem occurred during application launch. "
                                          "Please click the \"Contact Support\" button to "
                                          "generate a report."),
                               launchText("Quit"), launchText("Contact Support"));
    if (answer != FirstButton)
        createFeedbackMail();
    return terminateAndReturn();
}

// Writes a line such as "Version: 2.1, Build #345" into the data folder. It depends on step 14,
// which has created that folder, since QFile does not create missing directories. A failure is
// logged and does not stop the launch.
void VKTApplicationLauncher::writeBuildRecord()
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    const QString text
        = u"Version: %1, Build #%2"_s.arg(bundle.shortVersionString(), bundle.bundleVersion());
    QFile file(
        resources.buildVersionDataURLWithDataURL(resources.applicationDataURL()).toLocalFile());
    // The write is tried only if the file could be opened, and errorString() describes whichever
    // of the two failed. An existing record is truncated, so a shorter text leaves no remains of a
    // longer one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        TAVREL_LOG(lcShellLaunch, Info).noquote()
            << u"Unable to write the build record: %1"_s.arg(file.errorString());
}

void VKTApplicationLauncher::completeLaunch()
{
    if (m_headless)
        positiveHeadlessResult(u"Application launch procedure completed."_s);
    else
        TAVREL_LOG(lcShellLaunch, Info).noquote()
            << u"VKTApplicationLauncher's launch procedure is complete."_s;
    // Set before the queues are emptied, so that files or reopen requests which arrive during an
    // import go straight to their handlers and do not join a queue that is not read again. The
    // launching flag is cleared here too, because runStepsFrom() does so only after the imports
    // have returned.
    m_finishedLaunching = true;
    m_launching = false;
    if (m_headless)
        return;
    // The member list is emptied first and a local copy is walked, so an import that turns the
    // event loop cannot change the list under the loop. A headless run has returned before this
    // and leaves its queue untouched.
    const QList<QUrl> queued = std::exchange(m_importProjectURLs, {});
    for (const QUrl &url : queued) {
        TAVREL_LOG(lcShellLaunch, Info).noquote()
            << u"importing projects from URL %1"_s.arg(url.toString());
        importProjectFromURL(url, false);
    }
    // Forwarded files follow the imports, and the reopen request comes last, so the windows are
    // brought back after the waiting work has been handed over.
    const QStringList forwarded = std::exchange(m_forwardedFiles, {});
    if (!forwarded.isEmpty() && m_openFilesHandler)
        m_openFilesHandler(forwarded);
    // The exchange stands on the left so that it always runs, and the pending flag is cleared even
    // if no handler is set.
    if (std::exchange(m_reopenPending, false) && m_reopenHandler)
        m_reopenHandler();
}
