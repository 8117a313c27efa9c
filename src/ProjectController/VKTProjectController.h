#pragma once

#include "Library/VKTProjectControlling.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"
#include "Project/NSUndoManager+VKTAdditions.h"
#include "ProjectController/VKTProjectControllerOptions.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class VKTManagedObjectContext;
class VKTProjectLibraryController;
class VKTRestorableStoreManager;
class VKTUndoManager;

namespace Platform {
class ManagedObjectContext;
class ObjectModel;
class OperationQueue;
class Timer;
} // namespace Platform

// Codes of VKTErrorDomain the project controller gives.
enum VKTProjectControllerErrorCode : qint64 {
    VKTErrorCodeProjectException = 129,
    VKTErrorCodeProjectInvalid = 133,
    VKTErrorCodeProjectLibraryNotSynchronized = 137,
    VKTErrorCodeProjectNotSaved = 265,
};

// Posted on the main thread when the background check found the project's persistent copy
// damaged (the project is marked for repair at its next opening); the object is the project
// controller, the user info holds the check's error under "error" (a Platform::Error).
inline const QString VKTProjectStoreDamagedNotification
    = QStringLiteral("VKTProjectStoreDamagedNotification");

// The notification posted at the start of every autosave that has changes to write; the
// object is the project controller.
inline const QString VKTManagedObjectWillSaveNotification
    = QStringLiteral("VKTManagedObjectWillSaveNotification");

/*!
    \brief The controller of one open project, from its opening to its closing: the project's
    store manager with the main project context, its undo manager, the serial background queue,
    the change count, autosave, save and the synchronisation of the project's library record.

    This is the headless core: it makes no windows, sheets, editors, HUD messages or menus
    (makeWindowControllers() and showWindows() create nothing) and, without the hooks the widget
    layer installs (the password prompt, the unsaved-changes question), asks no questions: a
    displayed project with a password is then refused, an edited project is not closed unless
    forced. Errors are handed to the shared library controller's presentError().

    Opening (make()) checks (or, with the repair option, repairs and checks) the project's store,
    starts it, prepares the main project context ("MAIN PROJECT CONTEXT", extended validations,
    automatic modifying user and date, the library context of the record attached) with a new
    VKTUndoManager, fetches the project and makes the background queue (one operation at a
    time). A controller must be closed (close() or closeImmediately()) before it is released.

    Writing: autosave(Error *) synchronises the library record (VKTProjectLibrarySynchronization-
    Action in a child of the library context, the record's last-saved date stamped), writes the
    working copy and autosaves the library; save() autosaves, copies the working copy over the
    persistent copy and saves the library. Closing an unedited project saves it; closing an
    edited one discards the changes and recomputes the record from the persistent copy.

    \note Main thread. Held by std::shared_ptr (the library controller keeps open projects).
*/
class VKTEntity;
class VKTEntityFilter;
struct VKTResultType;
using VKTEntityFilterPointer = std::shared_ptr<VKTEntityFilter>;

// Posted by a project controller (object) whenever its global filters changed; the user info
// holds the current filters (QList<VKTEntityFilterPointer>, empty for none) under
// VKTGlobalFiltersKey.
inline const QString VKTGlobalFiltersDidChangeNotification
    = QStringLiteral("VKTGlobalFiltersDidChangeNotification");
inline const QString VKTGlobalFiltersKey = QStringLiteral("VKTGlobalFiltersKey");

class VKTProjectController : public VKTProjectControlling,
                             public VKTUndoHudHost,
                             public std::enable_shared_from_this<VKTProjectController>
{
public:
    // Kinds of updateChangeCount(): done adds 1, undone subtracts 1, cleared sets 0.
    enum ChangeKind { ChangeDone = 0, ChangeUndone = 1, ChangeCleared = 2 };
    // Answers of the unsaved-changes question of close().
    enum CloseAnswer { CloseAnswerSave = 0, CloseAnswerDiscard = 1, CloseAnswerCancel = 2 };
    // Asks whether to save the changes of the project named \a displayName before it closes.
    using CloseQuestion = std::function<CloseAnswer(const QString &displayName)>;
    // Performs the backup of the data folder to \a destination that precedes a repair.
    using RepairBackupPerformer
        = std::function<bool(const QUrl &destination, Platform::Error *error)>;
    // Opens the project of \a proxy again, displayed (the recovery "Close & Reopen").
    using Reopener = std::function<void(VKTProjectProxy *proxy)>;
    // Asks for the password of a project (its verifier and the project's UUID) and answers
    // whether it was accepted; the widget layer's password window.
    using PasswordPrompt
        = std::function<bool(const QByteArray &passwordHash, const QUuid &projectUUID)>;

    // Opens the project of \a projectProxy (hard assertion "Invalid parameter not satisfying:
    // projectProxy" without one). Null, with \a error set, when a step fails: 133 "Project "%@"
    // is not valid." when the store fails its check, 133 "Unable to repair project "%@"" when
    // the repair or the check after it fails, the store manager's error when start-up fails.
    [[nodiscard]] static std::shared_ptr<VKTProjectController>
    make(VKTProjectProxy *projectProxy, VKTProjectControllerOptions options,
         Platform::Error *error = nullptr);
    [[nodiscard]] static std::shared_ptr<VKTProjectController>
    make(VKTProjectProxy *projectProxy, Platform::Error *error = nullptr)
    {
        return make(projectProxy, 0, error);
    }
    ~VKTProjectController() override;
    VKTProjectController(const VKTProjectController &) = delete;
    VKTProjectController &operator=(const VKTProjectController &) = delete;

    // --- VKTProjectControlling ---
    VKTProjectProxy *projectProxy() const override { return m_projectProxy.get(); }
    // The change count is not 0 (no editors exist headless; the widget side adds its editors).
    bool isEdited() const override { return m_changeCount != 0; }
    // The periodic autosave: nothing (false) while autosave is disabled; a failure is logged,
    // presented and disables autosave until the presented error is recovered.
    bool autosave() override;

    // --- VKTUndoHudHost ---
    bool muteHud() const override { return m_muteHud; }
    void setMuteHud(bool muteHud) override { m_muteHud = muteHud; }

    // --- Opening ---
    static Platform::Error checkErrorWithError(VKTProjectProxy *proxy,
                                               const Platform::Error &error);
    static Platform::Error repairErrorWithError(VKTProjectProxy *proxy,
                                                const Platform::Error &error);
    // Backs up the data folder to the first free "Data Repair Backup n" before a repair, with
    // the installed performer. False when it could not be made: without a user to ask, a repair
    // does not go on without its backup.
    static bool createRepairBackup();
    static void setRepairBackupPerformer(RepairBackupPerformer performer);
    // The prompt a displayed project with a password is opened through. Without one such a
    // project is refused with the user-cancelled error: it never opens unasked.
    static void setPasswordPrompt(PasswordPrompt prompt);
    // Makes the controller of a displayed (not headless) opening: the widget layer's subclass
    // with its windows. Without one every opening makes this class, which has none.
    using Maker = std::function<VKTProjectController *(VKTProjectProxy *projectProxy,
                                                       VKTProjectControllerOptions options)>;
    static void setMaker(Maker maker);
    // How a close treats the project's windows: the ordinary close closes the custom sheets and
    // every registered window and reports windows that stay; the immediate close empties the
    // registry and closes what was registered, custom sheets first; the deferred close likewise
    // without the custom sheets. Headless there are none.
    enum class WindowClosing { Ordinary, Immediate, Deferred };
    virtual void closeWindows(WindowClosing closing) { Q_UNUSED(closing); }
    // Headless (this class): both create nothing.
    virtual void makeWindowControllers() { }
    virtual void showWindows() { }
    // A window controller of this project (\a windowController, the widget side's) closed its
    // window; the widget side's registry lets it go. Nothing here.
    virtual void windowControllerDidClose(QObject *windowController) { }

    // --- State ---
    VKTProject *project() const { return m_project.get(); }
    VKTRestorableStoreManager *storeManager() const { return m_storeManager.get(); }
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const;
    const Platform::ObjectModel &managedObjectModel() const;
    VKTUndoManager *undoManager() const { return m_undoManager.get(); }
    Platform::OperationQueue &backgroundOperationQueue() const { return *m_backgroundQueue; }
    bool isHeadless() const { return m_headless; }
    bool isClosing() const { return m_closing; }
    bool isClosed() const { return m_closed; }
    bool isAutosaveEnabled() const { return m_autosaveEnabled; }
    void setAutosaveEnabled(bool enabled) { m_autosaveEnabled = enabled; }
    qint64 changeCount() const { return m_changeCount; }
    // Done adds 1, undone subtracts 1, cleared sets 0; other kinds change nothing.
    void updateChangeCount(ChangeKind kind);
    quint64 lastCheckpointGroupingLevel() const { return m_lastCheckpointGroupingLevel.load(); }
    // The project's name (the record's while no project is open); "Untitled" without one.
    QString displayName() const;
    QString description() const;

    // --- Global filters ---
    // The entity filters that narrow every list of the project, in order. Setting a list whose
    // filters equal the current ones one by one changes nothing; any other list marks the
    // restorable state invalid and posts VKTGlobalFiltersDidChangeNotification. Deleting
    // entities of the main context takes them out of the filters (a filter left without
    // entities goes).
    const QList<VKTEntityFilterPointer> &globalFilters() const { return m_globalFilters; }
    void setGlobalFilters(const QList<VKTEntityFilterPointer> &globalFilters);
    // \a filters without the entities of \a deleted, each changed filter made anew in its place,
    // those left empty dropped; \a changed (optional) tells whether any filter held one of them.
    static QList<VKTEntityFilterPointer>
    globalFiltersWithoutEntities(const QList<VKTEntityFilterPointer> &filters,
                                 const QSet<const void *> &deleted, bool *changed = nullptr);
    // The entities of \a resultType that pass every global filter serving it; nullopt when none
    // serves it (nothing is filtered), an empty set when no entity passes.
    std::optional<QSet<VKTEntity *>>
    globalFilteredEntitiesWithResultType(const VKTResultType &resultType) const;
    // Posts VKTRestorableStateInvalidNotification with the controller as object: the library
    // controller writes its window-state file soon after.
    void markRestorableStateInvalid();

    // --- Errors ---
    // Rewrites the error that bundles several validation errors (Cocoa 1560) into 133 "There
    // are %lu validation errors", listing the first ten, with the options "Close" (closes the
    // project at once) and "Cancel"; every other error unchanged.
    virtual Platform::Error willPresentError(const Platform::Error &error) const;
    // Through willPresentError() to the shared library controller; true when a recovery
    // succeeded.
    bool presentError(const Platform::Error &error) const;

    // --- Saving ---
    // Writes the working copy (a closed controller answers true and does nothing).
    bool autosave(Platform::Error *error);
    Platform::Error autosaveErrorWithError(const Platform::Error &error);
    // Hard assertion "Project is already closed" on a closed controller.
    bool save(Platform::Error *error);
    // The backups of the working copy are refreshed on the background queue, off the action
    // path: BackupQuietPeriod after the last autosave that wrote, at most once per
    // BackupInterval, at the latest BackupLatest after the first write they lack, after every
    // save, and before a close that keeps the working copy.
    static constexpr std::chrono::seconds BackupQuietPeriod { 10 };
    static constexpr std::chrono::seconds BackupInterval { 120 };
    static constexpr std::chrono::seconds BackupLatest { 300 };
    // Queues the refresh of the working copy's backups on the background queue now.
    void refreshBackupsInBackground();
    // Whether a refresh is waiting for its time.
    bool isBackupRefreshScheduled() const;
    // The command form: a failure is logged and presented.
    bool save();
    // Copies the project's name, owner name and counts into \a projectProxy through the
    // synchronisation action, in a child context of \a libraryContext that is saved into it on
    // success; with \a wasSaved the record's last-saved date becomes now. \a project is not
    // consulted (the action reaches the project through \a projectContext).
    bool synchronizeLibraryWithProject(
        VKTProject *project, VKTProjectProxy *projectProxy, bool wasSaved,
        const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
        const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext,
        Platform::Error *error);

    // --- Closing ---
    // Whether the project may close now: unedited, or the question answered "save" (then it is
    // saved first) or "discard". Headless without a question installed the answer is "cancel":
    // nothing is saved or discarded behind the user's back.
    bool canClose();
    // The ordinary close; \a forced asks nothing (and discards unsaved changes).
    bool close(bool forced) override;
    // Forgets the store without shutting it down (its working copy stays for the next opening).
    void closeImmediately();
    // The ordinary close, forced, on the next turn of the run loop.
    void closeWithDeferredShutdown();
    // Recomputes the library record from the persistent copy after changes were discarded.
    bool synchronizeLibraryAfterCloseWithError(Platform::Error *error);
    void setCloseQuestion(CloseQuestion question) { m_closeQuestion = std::move(question); }
    // The question every controller without its own asks (the widget layer's alert "Do you want
    // to save the changes to "%@"?"). Without either an edited project refuses to close.
    static void setDefaultCloseQuestion(CloseQuestion question);
    // The UUIDs of the media an exchange export wrote since the project was opened; the close's
    // media compaction makes those versions permanent.
    const QSet<QUuid> &exportedMediumUUIDs() const { return m_exportedMediumUUIDs; }
    void addExportedMediumUUIDs(const QSet<QUuid> &uuids) { m_exportedMediumUUIDs.unite(uuids); }
    // Folds away the temporary media versions no document shows (VKTCompactMediaAction with the
    // exported UUIDs), in a child context of the main project context that is saved into it only
    // when the result completed; false with the run's error otherwise, the main context as it
    // was. True without an open store.
    bool compactMedia(Platform::Error *error);
    // How "Close & Reopen" and "Close" reopen the project (the library's opening installs it);
    // without one the project stays closed, its working copy kept for the next opening.
    static void setReopener(Reopener reopener);

protected:
    VKTProjectController(VKTProjectProxy *projectProxy, VKTProjectControllerOptions options);
    // After every change of the change count (the widget side retitles its windows).
    virtual void changeCountDidChange() { }
    // Commits the editors before the unsaved-changes question; false keeps the project open.
    virtual bool commitEditorsBeforeClosing() { return true; }
    // Commits the editors before a save writes the store, so that typed text is saved with it;
    // false (the refusing editor's reason in \a error, which may be null) stops the save.
    // Headless there are no editors.
    virtual bool commitEditorsBeforeSaving(Platform::Error *error)
    {
        Q_UNUSED(error);
        return true;
    }
    // Commits the editors as the first step of every autosave (the periodic one, after actions,
    // undo and redo), so that what is typed in an open editor reaches the working copy with the
    // rest. Nothing is asked back: an editor that refuses keeps its input and the autosave writes
    // what there is. Not called again by autosaves nested in one (the editors' own actions, the
    // library's pass over the open projects). Headless there are no editors.
    virtual void commitEditorsBeforeAutosave() { }
    // Whether an editor holds input not yet committed: the periodic autosave a save paused then
    // still runs, so that the input is committed and written. Headless none.
    virtual bool hasUncommittedEdits() const { return false; }
    // The close's wait for the background queue; headless with the main run loop turning.
    virtual void waitForBackgroundWork();
    // Shows \a text as a HUD notice over the project's window; headless nothing.
    virtual void showHud(const QString &text) { Q_UNUSED(text); }
    // The undo notice: \a text for the action \a actionName, shown when the name is not
    // empty, the HUD is not muted and the user wants undo and redo notices ("VKTShowUndoRedo").
    void showUndoHud(const QString &actionName, const QString &text);

private:
    bool open(VKTProjectControllerOptions options, Platform::Error *error);
    void observeUndoManager();
    void observeDeletedEntities();
    void removeObservations();
    std::shared_ptr<VKTProjectLibraryController> libraryController() const;
    void closeAndReopen();
    // \a wrote tells whether there were changes to write.
    bool autosaveSteps(bool *wrote, Platform::Error *error);
    void scheduleBackupRefresh();
    void backupTimerFired();
    void checkPersistentCopyInBackground();

    Platform::WeakRef<VKTProjectProxy> m_projectProxy;
    Platform::WeakRef<VKTProject> m_project;
    // Declared before the store manager, so that the store's context goes first.
    std::unique_ptr<VKTUndoManager> m_undoManager;
    std::unique_ptr<VKTRestorableStoreManager> m_storeManager;
    std::unique_ptr<Platform::OperationQueue> m_backgroundQueue;
    QList<Platform::NotificationCenter::ObserverToken> m_observations;
    CloseQuestion closeQuestion() const;
    CloseQuestion m_closeQuestion;
    QSet<QUuid> m_exportedMediumUUIDs;
    QList<VKTEntityFilterPointer> m_globalFilters;
    // The change observation of each global filter (the saved state follows them).
    QList<std::pair<std::weak_ptr<VKTEntityFilter>, quint64>> m_filterObservations;
    void observeGlobalFilters();
    void stopObservingGlobalFilters();
    bool m_headless = false;
    bool m_closing = false;
    // The ordinary close got past its question and runs to its end.
    bool m_closeUnderWay = false;
    bool m_closed = true;
    bool m_autosaveEnabled = false;
    bool m_muteHud = false;
    qint64 m_changeCount = 0;
    std::atomic<quint64> m_lastCheckpointGroupingLevel { 0 };
    // Autosave was switched off by a save, not by a failure: nothing was left to write.
    bool m_autosavePausedBySave = false;
    // An autosave runs: the autosaves nested in it do not commit the editors again.
    bool m_autosaving = false;
    std::shared_ptr<Platform::Timer> m_backupTimer;
    // Never, until the first refresh.
    std::chrono::nanoseconds m_lastBackupRefresh { std::chrono::nanoseconds::min() };
    std::chrono::nanoseconds m_lastWrite { 0 };
    std::chrono::nanoseconds m_firstUnrefreshedWrite { -1 };
};
