#pragma once

#include "Interface/VKTRestorable.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class VKTApplicationState;
class VKTManagedObjectContext;
class VKTProjectControlling;
class VKTProjectProxy;
class VKTRestorableStoreManager;
class WZMajorEventObservation;

namespace Platform {
class ObjectModel;
class Timer;
} // namespace Platform

// Option bits of the library controller.
enum VKTProjectLibraryControllerOption : unsigned {
    VKTProjectLibraryControllerOptionHeadless = 1,
    // Check the data folder (VKTProjectLibraryCheck) before start-up.
    VKTProjectLibraryControllerOptionCheck = 2,
    // Repair the data folder, then check it, before start-up.
    VKTProjectLibraryControllerOptionRepair = 4,
};

// VKTRestorableStateInvalidNotification (Interface/VKTRestorable.h): the library controller
// writes "State.plist" 5.0 s after the last one.

// Codes of VKTErrorDomain the library controller gives.
enum VKTProjectLibraryControllerErrorCode : qint64 {
    VKTErrorCodeValidationErrors = 132,
    VKTErrorCodeLibraryNotSaved = 137,
    VKTErrorCodeTerminationAborted = 171,
    VKTErrorCodeLibraryNotRepaired = 256,
};

/*!
    \brief An editor with uncommitted input: asked to commit or discard it before the library
    or a project is saved or closed.

    commitEditingWithDelegate() answers through the callback exactly once, now or later (after a
    sheet, for example); by default it answers commitEditing() at once.
*/
class VKTProjectLibraryEditor
{
public:
    using DidCommit = std::function<void(VKTProjectLibraryEditor *editor, bool didCommit)>;

    virtual ~VKTProjectLibraryEditor();
    virtual bool commitEditing(Platform::Error *error) = 0;
    virtual void discardEditing() = 0;
    virtual void commitEditingWithDelegate(const DidCommit &didCommit);
};

// Whoever keeps track of editors with uncommitted input: told when an editor begins and ends
// an edit.
class VKTEditorRegistrar
{
public:
    virtual ~VKTEditorRegistrar();
    virtual void objectDidBeginEditing(const std::shared_ptr<VKTProjectLibraryEditor> &editor) = 0;
    virtual void objectDidEndEditing(const std::shared_ptr<VKTProjectLibraryEditor> &editor) = 0;
};

/*!
    \brief The one object per process that owns the project library while the application runs:
    the library store (through its store manager and the main library context), the open project
    controllers, the editors with uncommitted input, the library lock and the autosave.

    Shared through sharedProjectLibraryController() between a successful start-up and shutdown.
    Headless, it has no user interface. Windows and error presentation are the widget layer's:
    it installs the window walk (setWindowHooks()) and the error presenter
    (setErrorPresenter()); without them no window belongs to a project and an error is only
    logged.

    Autosave: a repeating 2 s check on the main run loop (default mode) saves 60 s after the
    user's last major input event and at the latest 300 s after the previous autosave. Every
    autosave first renews "Lock.plist" (lock()), then autosaves every open project, then the
    library store. Times are read from Platform::Clock (a test's manual clock moves them).

    \note Main thread.
*/
class VKTProjectLibraryController : public VKTProjectLibraryEditor,
                                    public VKTEditorRegistrar,
                                    public std::enable_shared_from_this<VKTProjectLibraryController>
{
public:
    using ProjectControllerPtr = std::shared_ptr<VKTProjectControlling>;
    using ProjectControllers = QList<ProjectControllerPtr>;
    using ProjectControllersObserver = std::function<void(const ProjectControllers &oldValue,
                                                          const ProjectControllers &newValue)>;
    // Presents \a error (modal for \a window when given, else for the application); true when a
    // recovery attempt succeeded.
    using ErrorPresenter = std::function<bool(const Platform::Error &error, QObject *window)>;

    // What the window walk of projectControllerForWindow() needs of windows, given by the widget
    // layer. Each member may be empty (answers null).
    struct WindowHooks
    {
        // The project controller of the window's controller, when that is a project's window
        // controller with one.
        std::function<ProjectControllerPtr(QObject *window)> projectControllerOfWindow;
        std::function<QObject *(QObject *window)> sheetParent;
        std::function<QObject *(QObject *window)> parentWindow;
        std::function<QObject *()> mainWindow;
    };

    [[nodiscard]] static std::shared_ptr<VKTProjectLibraryController> make(unsigned options = 0);
    explicit VKTProjectLibraryController(unsigned options);
    ~VKTProjectLibraryController() override;
    VKTProjectLibraryController(const VKTProjectLibraryController &) = delete;
    VKTProjectLibraryController &operator=(const VKTProjectLibraryController &) = delete;

    static std::shared_ptr<VKTProjectLibraryController> sharedProjectLibraryController();
    static void
    setSharedProjectLibraryController(const std::shared_ptr<VKTProjectLibraryController> &shared);

    bool isHeadless() const { return m_headless; }
    bool isStarted() const { return m_started; }
    void setStarted(bool started) { m_started = started; }
    bool isCommittingOrDiscardingEditors() const { return m_committingOrDiscardingEditors; }
    bool isAutosaveEnabled() const { return m_autosaveEnabled; }
    void setAutosaveEnabled(bool enabled) { m_autosaveEnabled = enabled; }

    // The library store; set by the start-up, dropped by the shutdown.
    VKTRestorableStoreManager *storeManager() const { return m_storeManager.get(); }
    void setStoreManager(std::unique_ptr<VKTRestorableStoreManager> storeManager);
    std::unique_ptr<VKTRestorableStoreManager> takeStoreManager();
    // The store manager's main-queue context; null without a started store manager.
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const;
    // The store manager's model; hard assertion without a store manager.
    const Platform::ObjectModel &managedObjectModel() const;

    // Saves the library store (the store manager's save); 133 without a started store manager.
    bool save(Platform::Error *error = nullptr);

    // Open projects in the order they were opened. Every change assigns a new list, and the
    // observers are told once with the old and the new list.
    const ProjectControllers &projectControllers() const { return m_projectControllers; }
    void setProjectControllers(const ProjectControllers &controllers);
    int addProjectControllersObserver(ProjectControllersObserver observer);
    void removeProjectControllersObserver(int token);
    // Hard parameter assertion "projectController".
    void addProjectController(const ProjectControllerPtr &projectController);
    void removeProjectController(const ProjectControllerPtr &projectController);
    // Hard parameter assertion "projectControllers".
    void
    addProjectControllersFromArray(const std::optional<ProjectControllers> &projectControllers);
    void removeProjectControllersInArray(const ProjectControllers &projectControllers);
    bool hasEditedProjectControllers() const;
    // The project of the application's main window.
    ProjectControllerPtr currentProjectController() const;
    // The first project controller on the way from \a window up through sheet parents and
    // parent windows.
    ProjectControllerPtr projectControllerForWindow(QObject *window) const;
    // The open project controller whose record is \a proxy itself (identity).
    ProjectControllerPtr projectControllerForProjectProxy(const VKTProjectProxy *proxy) const;
    void setWindowHooks(WindowHooks hooks) { m_windowHooks = std::move(hooks); }

    // The editor registry: editors that began an edit, held weakly, oldest first.
    void objectDidBeginEditing(const std::shared_ptr<VKTProjectLibraryEditor> &editor) override;
    void objectDidEndEditing(const std::shared_ptr<VKTProjectLibraryEditor> &editor) override;
    bool isEditing();
    bool commitEditing(Platform::Error *error) override;
    bool commitEditing() { return commitEditing(nullptr); }
    bool commitEditingAndReturnError(Platform::Error *error) { return commitEditing(error); }
    void discardEditing() override;
    void commitEditingWithDelegate(const DidCommit &didCommit) override;
    // Called when "editing" is about to change and after it changed.
    void setEditingObserver(std::function<void(bool editing)> observer)
    {
        m_editingObserver = std::move(observer);
    }
    // The registrar this controller reports its own editing to (none: nobody is told).
    void setEditorRegistrar(const std::weak_ptr<VKTEditorRegistrar> &registrar)
    {
        m_registrar = registrar;
    }
    std::shared_ptr<VKTEditorRegistrar> editingRegistration() const
    {
        return m_editingRegistration.lock();
    }
    void registerAsEditor();
    void deregisterAsEditor();

    // Error presentation: willPresentError(), then the installed presenter.
    bool presentError(const Platform::Error &error, QObject *window = nullptr);
    // Several validation errors at once (Cocoa 1560) become one readable error (132); every
    // other error is answered unchanged.
    Platform::Error willPresentError(const Platform::Error &error) const;
    void setErrorPresenter(ErrorPresenter presenter) { m_errorPresenter = std::move(presenter); }

    // --- Lock and autosave ---

    // Renews "Lock.plist": NO with 137 when another installation holds it or it cannot be
    // written.
    bool lock(Platform::Error *error = nullptr);
    // Renews the lock, autosaves every open project and then the library store.
    bool autosave(Platform::Error *error);
    // autosave(error); on failure logs and presents the error.
    bool autosave();
    // The error shown when saving failed (137 with "Quit" and "Try Again").
    Platform::Error saveErrorWithError(const Platform::Error &error);

    void startAutosaveTimer();
    void stopAutosaveTimer();
    // The timer's callback: runs autosave() when it is due.
    void checkAutosave();
    const std::shared_ptr<Platform::Timer> &autosaveTimer() const { return m_autosaveTimer; }
    // Seconds on Platform::Clock.
    double lastAutoSaveTime() const;
    double timeOfLastMajorEvent() const;

    // Ends the process at once with status 0 ("Quit" of the lock and save errors); tests
    // replace it. An empty function restores the default.
    static void setQuitFunction(std::function<void()> quit);

    QString description() const;

    // --- Window state ("State.plist") and recent projects (VKTProjectLibraryController_State) ---

    // The library window's own state, which the widget layer provides: its state dictionary
    // (nothing while no library window controller exists) and the restoration of a dictionary
    // (the window controller made when needed, its frame set, not shown).
    struct LibraryWindowStateHooks
    {
        std::function<std::optional<QVariantMap>()> stateData;
        std::function<void(const QVariantMap &state)> restoreState;
    };
    void setLibraryWindowStateHooks(LibraryWindowStateHooks hooks)
    {
        m_libraryWindowStateHooks = std::move(hooks);
    }
    // Opens a project, displayed or not, as the opening of projects does; null when it does not
    // open. Without one installed nothing opens (restoration and recent entries skip).
    using ProjectOpener = std::function<ProjectControllerPtr(VKTProjectProxy *proxy, bool display)>;
    void setProjectOpener(ProjectOpener opener) { m_projectOpener = std::move(opener); }
    // Closes the library window after a recent project opened (the widget layer installs it).
    void setLibraryWindowCloser(std::function<void()> closer)
    {
        m_libraryWindowCloser = std::move(closer);
    }
    // The preferences holding the recent projects and the restoration flag; the shared
    // application state when none is set. Not owned.
    void setApplicationState(VKTApplicationState *state) { m_applicationState = state; }
    VKTApplicationState &applicationState() const;

    // "Window" (when the library window has a state) and "OpenProjects": per open project, in
    // order, "ProjectID" (the record's UUID, 36 upper-case characters) and "ProjectData".
    QVariantMap stateDataForRestoration() const;
    // Applies such a dictionary; entries whose project is missing or does not open are skipped.
    void restoreStateWithData(const QVariantMap &data);
    // Posts VKTRestorableStateInvalidNotification with the controller as sender.
    void markRestorableStateInvalid();
    // Writes "State.plist" now (XML, atomically), after invalidating the pending write.
    bool saveRestorableStateData(Platform::Error *error);
    // The pending write's callback: saveRestorableStateData(error), presenting a failure.
    bool saveRestorableStateData();
    // Reads and applies "State.plist": true when there is none; false when it cannot be read or
    // is no property-list dictionary (a Warning line, the error presented).
    bool restoreStateData();
    void deleteStateData();
    // Not headless: every VKTRestorableStateInvalidNotification (from any sender) schedules the
    // write 5.0 s later, replacing the pending one, so a burst of changes gives one write.
    void startObservingRestorableState();
    void stopObservingRestorableState();
    const std::shared_ptr<Platform::Timer> &saveRestorableStateTimer() const
    {
        return m_saveRestorableStateTimer;
    }

    // The recent projects found in the library, most recent first; records that are gone leave
    // the stored list.
    QList<VKTProjectProxy *> recentProjects();
    // Moves \a proxy to the front (at most 10 kept), stamps its last-opened date and saves the
    // library (a failed save is a Warning line).
    void noteRecentProject(VKTProjectProxy *proxy);
    void clearRecentProjects();
    // Opens the recent project at \a index with display and then closes the library window;
    // nothing when \a index is not in the list.
    ProjectControllerPtr openRecentProject(qint64 index);

    // --- Start-up and shutdown (VKTProjectLibraryController_Startup) ---

    // What start-up and shutdown need of the layers above, installed before the controller is
    // made (the launch chain). Each member may be empty: then that step does nothing.
    struct LifecycleHooks
    {
        // Performs the library clean-up through the perform pipeline on the controller.
        std::function<void(VKTProjectLibraryController &controller)> performCleanUp;
        // Installs the Open Recent menu items.
        std::function<void()> installRecentProjectsMenu;
        // Whether the Option and Command keys are held down now (no window restoration).
        std::function<bool()> restorationSuppressedByKeys;
        // Shows the library window (made on first use).
        std::function<void()> showLibraryWindow;
        // Detaches, closes and releases the library window at shutdown.
        std::function<void()> releaseLibraryWindow;
    };
    static void setLifecycleHooks(LifecycleHooks hooks);

    // The start-up of the process's controller: with VKTProjectLibraryControllerOptionCheck or
    // ...Repair the data folder is examined first (256 when the repair fails, 132 when the check
    // fails), then the library store is made, "Contents" and "Projects" are made sure of, and
    // startup() runs; the "LibraryStartup" and system-information events are posted. Null with
    // \a error on failure. Hard assertion "Shared project library controller already created."
    // while a controller is shared.
    [[nodiscard]] static std::shared_ptr<VKTProjectLibraryController>
    makeStarted(unsigned options, Platform::Error *error = nullptr);
    // Starts the library store, attaches the data folder's URL to the main library context
    // ("MAIN LIBRARY CONTEXT"), becomes the shared controller, performs the clean-up and, unless
    // headless, restores the last run's windows, shows the library window when no project
    // opened, observes the open projects and starts autosave. Hard assertion "Library controller
    // already started".
    bool startup(Platform::Error *error = nullptr);
    // Writes the window state (not headless), closes every project (171 "Termination of
    // application was aborted" when one refuses: the library keeps running), releases the
    // library window, cleans up when projects were open, saves and shuts down the library store
    // and stops being shared. Hard assertion "Library controller not started".
    bool shutdown(Platform::Error *error = nullptr);
    // The clean-up, only while no project is open. Hard assertion "Library controller not
    // started".
    void runGarbageCollection();
    // The one-shot 0.2 s timer's callback after the last project closed.
    void timedOpenProjectLibrary();
    // Closes every open project in order (forced when headless); false at the first refusal,
    // which stays open with the projects after it.
    bool closeAll();
    // Shows the library window (the command "Open…").
    void openProject();
    const std::shared_ptr<Platform::Timer> &openProjectLibraryTimer() const
    {
        return m_openProjectLibraryTimer;
    }
    // "LibraryStartup" with "NumProjects".
    QString metricEventName() const;
    QVariantMap metricMeasurements() const;

private:
    void assignProjectControllers(ProjectControllers controllers);
    void compactEditors();
    std::shared_ptr<VKTProjectLibraryEditor> newestEditor() const;
    void askNewestEditor(const std::shared_ptr<DidCommit> &deliver);
    void editingWillOrDidChange(bool editing);
    Platform::Error lockErrorWithDescription(const QString &description,
                                             const QString &recoverySuggestion,
                                             const Platform::Error &underlying, bool otherUser);

    const bool m_headless;
    bool m_started = false;
    bool m_committingOrDiscardingEditors = false;
    bool m_autosaveEnabled = true;
    std::unique_ptr<VKTRestorableStoreManager> m_storeManager;
    ProjectControllers m_projectControllers;
    std::vector<std::pair<int, ProjectControllersObserver>> m_projectControllersObservers;
    int m_nextObserverToken = 1;
    WindowHooks m_windowHooks;
    std::vector<std::weak_ptr<VKTProjectLibraryEditor>> m_editors;
    std::function<void(bool)> m_editingObserver;
    std::weak_ptr<VKTEditorRegistrar> m_registrar;
    std::weak_ptr<VKTEditorRegistrar> m_editingRegistration;
    ErrorPresenter m_errorPresenter;
    std::shared_ptr<Platform::Timer> m_autosaveTimer;
    std::shared_ptr<WZMajorEventObservation> m_majorEventObservation;
    Platform::Clock::TimePoint m_lastAutoSaveTime {};
    Platform::Clock::TimePoint m_timeOfLastMajorEvent {};
    LibraryWindowStateHooks m_libraryWindowStateHooks;
    ProjectOpener m_projectOpener;
    std::function<void()> m_libraryWindowCloser;
    VKTApplicationState *m_applicationState = nullptr;
    std::shared_ptr<Platform::Timer> m_saveRestorableStateTimer;
    quint64 m_restorableStateObservation = 0; // a NotificationCenter token; 0: none
    std::shared_ptr<Platform::Timer> m_openProjectLibraryTimer;
    int m_projectControllersObservation = 0; // an observer token; 0: none
};

namespace VKTProjectLibraryControllerDetail {

// The values of a "Lock.plist", each absent when missing or of the wrong type.
struct LockRecord
{
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    std::optional<QString> computer;
    std::optional<QString> user;
    std::optional<QUuid> userID;
};

// The largest lock file read; a larger one counts as unreadable.
inline constexpr qint64 MaximumLockFileSize = 64 * 1024;

// Reads the bytes of a lock file. Bytes that are not a property-list dictionary give an empty
// record, values of the wrong type are left out (each with a Warning line), and "UserID" is
// kept only when it is a UUID in its 36-character form (either case).
LockRecord lockRecordFromData(const QByteArray &data);

// One entry of "OpenProjects" in "State.plist".
struct RestorableStateEntry
{
    QString projectName; // "ProjectName" when a non-empty string, else null
    QUuid projectID; // "ProjectID" when a UUID string, else null
    QVariant projectData; // "ProjectData" as stored (invalid when absent)
};

// The values of a "State.plist": the library window's state and the open projects, in order.
struct RestorableState
{
    std::optional<QVariantMap> window;
    QList<RestorableStateEntry> openProjects;
};

// The largest window-state file read; a larger one counts as unreadable.
inline constexpr qint64 MaximumRestorableStateFileSize = 16 * 1024 * 1024;

// The window state of a dictionary: a "Window" or "OpenProjects" of the wrong type, an entry that
// is no dictionary or names neither a project name nor a UUID is left out (each with a Warning
// line).
RestorableState restorableStateFromDictionary(const QVariantMap &dictionary);
// The window state of the bytes of a "State.plist": nothing, with \a error, when they are no
// property-list dictionary.
std::optional<RestorableState> restorableStateFromData(const QByteArray &data,
                                                       Platform::Error *error = nullptr);

} // namespace VKTProjectLibraryControllerDetail
