/*
 * Keeps the run-time state of the project library: the store manager, the list of open projects,
 * the editors with uncommitted input and the way errors reach the user. Changes to the project
 * list pass through one assignment that tells the observers and marks the window state invalid.
 * Editors enter and leave a weakly held registry, and a commit or discard walks it from the newest
 * to the oldest, with one flag keeping such walks from overlapping. The controller is itself an
 * editor and reports to a registrar above it while its own registry is in use. That reporting and
 * the asynchronous commit need it to be owned by a shared_ptr, as make() arranges.
 */
#include "Library/VKTProjectLibraryController.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Library/LibraryLogging.h"
#include "Library/VKTProjectControlling.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QUrl>

#include <algorithm>

using Platform::Error;

namespace {

// The function-local static is built on first use, so the slot does not depend on the
// initialization order of other globals. It is returned by reference so that getter and setter
// work on the same pointer.
std::shared_ptr<VKTProjectLibraryController> &sharedLibraryControllerSlot()
{
    static std::shared_ptr<VKTProjectLibraryController> shared;
    return shared;
}

} // namespace

VKTProjectLibraryEditor::~VKTProjectLibraryEditor() = default;

// The default answers before it returns, so a caller must be ready for its callback to run inside
// this call. No error is collected: the callback learns only whether the commit succeeded.
void VKTProjectLibraryEditor::commitEditingWithDelegate(const DidCommit &didCommit)
{
    const bool committed = commitEditing(nullptr);
    if (didCommit)
        didCommit(this, committed);
}

VKTEditorRegistrar::~VKTEditorRegistrar() = default;

std::shared_ptr<VKTProjectLibraryController> VKTProjectLibraryController::make(unsigned options)
{
    return std::make_shared<VKTProjectLibraryController>(options);
}

// Only the headless bit is kept here. Options 5 (headless 1 plus repair 4) give m_headless true,
// and the repair bit leaves no trace in the object.
VKTProjectLibraryController::VKTProjectLibraryController(unsigned options)
    : m_headless(options & VKTProjectLibraryControllerOptionHeadless)
{ }

VKTProjectLibraryController::~VKTProjectLibraryController()
{
    // Both are ended in the destructor body, while the members are still alive; members are
    // destroyed only after it.
    stopAutosaveTimer();
    stopObservingRestorableState();
}

std::shared_ptr<VKTProjectLibraryController>
VKTProjectLibraryController::sharedProjectLibraryController()
{
    return sharedLibraryControllerSlot();
}

void VKTProjectLibraryController::setSharedProjectLibraryController(
    const std::shared_ptr<VKTProjectLibraryController> &shared)
{
    // The slot is a strong reference: a shared controller lives at least until another pointer, or
    // null, is set here.
    sharedLibraryControllerSlot() = shared;
}

void VKTProjectLibraryController::setStoreManager(
    std::unique_ptr<VKTRestorableStoreManager> storeManager)
{
    m_storeManager = std::move(storeManager);
}

std::unique_ptr<VKTRestorableStoreManager> VKTProjectLibraryController::takeStoreManager()
{
    // Moving out leaves m_storeManager null, so from here on managedObjectContext() answers null
    // and save() fails, while managedObjectModel() asserts.
    return std::move(m_storeManager);
}

std::shared_ptr<VKTManagedObjectContext> VKTProjectLibraryController::managedObjectContext() const
{
    // A store manager that is set but not started counts the same as none, so callers have a
    // single null case to handle.
    if (!m_storeManager || !m_storeManager->isStarted())
        return nullptr;
    return m_storeManager->managedObjectContext();
}

const Platform::ObjectModel &VKTProjectLibraryController::managedObjectModel() const
{
    TAVREL_ASSERT(m_storeManager, Platform::invalidParameterMessage("storeManager"));
    return m_storeManager->managedObjectModel();
}

bool VKTProjectLibraryController::save(Error *error)
{
    if (!m_storeManager || !m_storeManager->isStarted()) {
        return Platform::setError(error,
                                  Error::make(VKTErrorDomain, VKTErrorCodeInvalidStoreFolder,
                                              QStringLiteral("The library store is not open.")));
    }
    // The library store is small: its backups are refreshed at every save that follows a
    // write, and by the periodic autosave check.
    if (m_storeManager->areBackupsDue())
        m_storeManager->refreshBackups();
    // The answer is that of the store manager's save alone; the backup step above does not change
    // it.
    return m_storeManager->save(error);
}

QString VKTProjectLibraryController::description() const
{
    return QStringLiteral("<VKTProjectLibraryController: 0x%1>").arg(quintptr(this), 0, 16);
}

// --- Project-controller registry ---

void VKTProjectLibraryController::assignProjectControllers(ProjectControllers controllers)
{
    // The old list is kept before the assignment because observers receive both values. QList
    // shares its data implicitly, so this copy is cheap.
    const ProjectControllers old = m_projectControllers;
    m_projectControllers = std::move(controllers);
    // A copy: an observer may add or remove observers.
    const auto observers = m_projectControllersObservers;
    // Observers run after the member is assigned, so one that asks the controller for its projects
    // already sees the new list. One removed during this loop is still called this time, because
    // the loop runs over the copy.
    for (const auto &[token, observer] : observers)
        observer(old, m_projectControllers);
    // Comes last, so the state is marked invalid when the list and its observers are up to date.
    // It also runs when the new list equals the old one.
    markRestorableStateInvalid();
}

void VKTProjectLibraryController::setProjectControllers(const ProjectControllers &controllers)
{
    assignProjectControllers(controllers);
}

int VKTProjectLibraryController::addProjectControllersObserver(ProjectControllersObserver observer)
{
    // Tokens count up from 1 and are not reused after a removal, which leaves 0 free to mean "no
    // observer".
    const int token = m_nextObserverToken++;
    m_projectControllersObservers.emplace_back(token, std::move(observer));
    return token;
}

void VKTProjectLibraryController::removeProjectControllersObserver(int token)
{
    std::erase_if(m_projectControllersObservers,
                  [token](const auto &entry) { return entry.first == token; });
}

void VKTProjectLibraryController::addProjectController(
    const ProjectControllerPtr &projectController)
{
    // Null is refused here, but setProjectControllers() and the array variant take their lists
    // unchecked, which is why the lookups in this file test each entry before using it.
    TAVREL_ASSERT(projectController, Platform::invalidParameterMessage("projectController"));
    ProjectControllers controllers = m_projectControllers;
    controllers.append(projectController);
    assignProjectControllers(std::move(controllers));
}

void VKTProjectLibraryController::removeProjectController(
    const ProjectControllerPtr &projectController)
{
    if (!projectController || m_projectControllers.isEmpty())
        return;
    ProjectControllers controllers = m_projectControllers;
    // Takes out every occurrence of the controller. The list is assigned, and the observers told,
    // even when the controller was not in it.
    controllers.removeAll(projectController);
    assignProjectControllers(std::move(controllers));
}

void VKTProjectLibraryController::addProjectControllersFromArray(
    const std::optional<ProjectControllers> &projectControllers)
{
    TAVREL_ASSERT(projectControllers.has_value(),
                  Platform::invalidParameterMessage("projectControllers"));
    // The whole array goes in with one assignment, so adding three projects gives one notification
    // instead of three. Order is kept and duplicates are not filtered.
    ProjectControllers controllers = m_projectControllers;
    controllers.append(*projectControllers);
    assignProjectControllers(std::move(controllers));
}

void VKTProjectLibraryController::removeProjectControllersInArray(
    const ProjectControllers &projectControllers)
{
    if (projectControllers.isEmpty() || m_projectControllers.isEmpty())
        return;
    ProjectControllers controllers = m_projectControllers;
    // Filters a copy in one pass, so observers see a single change however many controllers leave.
    controllers.removeIf([&](const ProjectControllerPtr &controller) {
        return projectControllers.contains(controller);
    });
    assignProjectControllers(std::move(controllers));
}

bool VKTProjectLibraryController::hasEditedProjectControllers() const
{
    return std::any_of(m_projectControllers.cbegin(), m_projectControllers.cend(),
                       [](const ProjectControllerPtr &controller) {
                           return controller && controller->isEdited();
                       });
}

VKTProjectLibraryController::ProjectControllerPtr
VKTProjectLibraryController::currentProjectController() const
{
    QObject *window = m_windowHooks.mainWindow ? m_windowHooks.mainWindow() : nullptr;
    return window ? projectControllerForWindow(window) : nullptr;
}

VKTProjectLibraryController::ProjectControllerPtr
VKTProjectLibraryController::projectControllerForWindow(QObject *window) const
{
    // Sheets and child windows are short chains; the bound only guards against a cycle.
    for (int step = 0; window && step < 1000; ++step) {
        // The window itself is asked before its ancestors, so the nearest project wins.
        if (m_windowHooks.projectControllerOfWindow) {
            if (ProjectControllerPtr controller = m_windowHooks.projectControllerOfWindow(window))
                return controller;
        }
        // A sheet parent takes precedence; the ordinary parent window is tried only when there is
        // none. With neither, the walk ends and the answer is null.
        QObject *next = m_windowHooks.sheetParent ? m_windowHooks.sheetParent(window) : nullptr;
        if (!next && m_windowHooks.parentWindow)
            next = m_windowHooks.parentWindow(window);
        window = next;
    }
    return nullptr;
}

VKTProjectLibraryController::ProjectControllerPtr
VKTProjectLibraryController::projectControllerForProjectProxy(const VKTProjectProxy *proxy) const
{
    for (const ProjectControllerPtr &controller : m_projectControllers) {
        if (controller && controller->projectProxy() == proxy)
            return controller;
    }
    return nullptr;
}

// --- Editor registry ---

void VKTProjectLibraryController::compactEditors()
{
    // Nothing tells the registry when an editor is destroyed; its weak entry merely expires.
    // Callers run this before they rely on the size or emptiness of m_editors.
    std::erase_if(m_editors, [](const std::weak_ptr<VKTProjectLibraryEditor> &editor) {
        return editor.expired();
    });
}

std::shared_ptr<VKTProjectLibraryEditor> VKTProjectLibraryController::newestEditor() const
{
    // New editors are appended, so walking backwards meets the newest first. Expired entries are
    // skipped, not erased, which lets the method stay const.
    for (auto it = m_editors.crbegin(); it != m_editors.crend(); ++it) {
        if (std::shared_ptr<VKTProjectLibraryEditor> editor = it->lock())
            return editor;
    }
    return nullptr;
}

void VKTProjectLibraryController::editingWillOrDidChange(bool editing)
{
    if (m_editingObserver)
        m_editingObserver(editing);
}

void VKTProjectLibraryController::objectDidBeginEditing(
    const std::shared_ptr<VKTProjectLibraryEditor> &editor)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (!editor)
        return;
    // An editor is held at most once, so beginning twice needs only one end and sends no second
    // notification.
    const bool registered = std::any_of(m_editors.cbegin(), m_editors.cend(),
                                        [&](const std::weak_ptr<VKTProjectLibraryEditor> &entry) {
                                            return entry.lock() == editor;
                                        });
    if (registered)
        return;
    // Released editors left without ending their edit: they do not count as editing.
    compactEditors();
    // Taken after compaction: a registry that held only expired entries counts as empty, and this
    // editor starts a new editing period.
    const bool first = m_editors.empty();
    // The observer gets the value still in force before the change (false) and the new one after
    // it (true). Ending the last edit mirrors this with true, then false.
    if (first)
        editingWillOrDidChange(false);
    m_editors.push_back(editor);
    if (first) {
        editingWillOrDidChange(true);
        registerAsEditor();
    }
}

void VKTProjectLibraryController::objectDidEndEditing(
    const std::shared_ptr<VKTProjectLibraryEditor> &editor)
{
    TAVREL_ASSERT_MAIN_THREAD();
    // Released editors do not count, so the last live editor that ends is the last one.
    compactEditors();
    const auto found = std::find_if(m_editors.begin(), m_editors.end(),
                                    [&](const std::weak_ptr<VKTProjectLibraryEditor> &entry) {
                                        // The expiry test keeps a null editor from matching a dead
                                        // entry, since lock() on one gives null as well.
                                        return !entry.expired() && entry.lock() == editor;
                                    });
    if (!editor || found == m_editors.end())
        return;
    // With two entries of which one has expired, compaction leaves one, so ending the live editor
    // is recognised as the end of editing.
    const bool last = m_editors.size() == 1;
    if (last)
        editingWillOrDidChange(true);
    m_editors.erase(found);
    if (last) {
        editingWillOrDidChange(false);
        deregisterAsEditor();
    }
}

bool VKTProjectLibraryController::isEditing()
{
    TAVREL_ASSERT_MAIN_THREAD();
    compactEditors();
    return !m_editors.empty();
}

bool VKTProjectLibraryController::commitEditing(Error *error)
{
    TAVREL_ASSERT_MAIN_THREAD();
    // An editor may call back into the controller while it commits. The nested call answers true
    // without asking anyone; the outer walk still decides the real result.
    if (m_committingOrDiscardingEditors) {
        TAVREL_LOG(lcLibrary, Info) << "Skip commit editing, because already committing or "
                                       "discarding";
        return true;
    }
    m_committingOrDiscardingEditors = true;
    compactEditors();
    // A copy: an editor that commits ends its edit and leaves the registry.
    const auto editors = m_editors;
    bool committed = true;
    for (auto it = editors.crbegin(); it != editors.crend(); ++it) {
        const std::shared_ptr<VKTProjectLibraryEditor> editor = it->lock();
        // The first refusal ends the walk: older editors are not asked and keep their input, while
        // newer ones have already committed. An editor destroyed during the walk fails to lock and
        // is skipped.
        if (editor && !editor->commitEditing(error)) {
            committed = false;
            break;
        }
    }
    m_committingOrDiscardingEditors = false;
    return committed;
}

void VKTProjectLibraryController::discardEditing()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscardingEditors) {
        TAVREL_LOG(lcLibrary, Info) << "Skip discard editing, because already committing or "
                                       "discarding";
        return;
    }
    m_committingOrDiscardingEditors = true;
    compactEditors();
    const auto editors = m_editors;
    // Unlike a commit, a discard cannot be refused, so every editor still alive is reached.
    for (auto it = editors.crbegin(); it != editors.crend(); ++it) {
        if (const std::shared_ptr<VKTProjectLibraryEditor> editor = it->lock())
            editor->discardEditing();
    }
    m_committingOrDiscardingEditors = false;
}

void VKTProjectLibraryController::commitEditingWithDelegate(const DidCommit &didCommit)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscardingEditors) {
        TAVREL_LOG(lcLibrary, Info) << "Skip commit editing, because already committing or "
                                       "discarding";
        if (didCommit)
            didCommit(this, true);
        return;
    }
    compactEditors();
    if (m_editors.empty()) {
        if (didCommit)
            didCommit(this, true);
        return;
    }
    // Stays set until the final answer, which may come long after this method has returned. Until
    // then other commits and discards are skipped.
    m_committingOrDiscardingEditors = true;
    // Held weakly so that an editor waiting for its user does not keep the controller alive.
    const std::weak_ptr<VKTProjectLibraryController> weak = weak_from_this();
    auto deliver
        = std::make_shared<DidCommit>([weak, didCommit](VKTProjectLibraryEditor *, bool committed) {
              // The flag is cleared before the callback runs, so the callback may itself start a
              // new commit or discard. If the controller is gone, the callback still gets its
              // answer, with a null editor.
              const auto strong = weak.lock();
              if (strong)
                  strong->m_committingOrDiscardingEditors = false;
              if (didCommit)
                  didCommit(strong.get(), committed);
          });
    askNewestEditor(deliver);
}

// Asks the newest editor to commit; on its answer goes on with the next newest, or delivers.
void VKTProjectLibraryController::askNewestEditor(const std::shared_ptr<DidCommit> &deliver)
{
    // The registry is read anew at each step, not copied as in commitEditing(), so an editor that
    // began during the wait is asked too. With A and then B registered, B is asked first; once B
    // has committed and left, A is asked; once A has left, true is delivered.
    const std::shared_ptr<VKTProjectLibraryEditor> asked = newestEditor();
    if (!asked) {
        (*deliver)(this, true);
        return;
    }
    const std::weak_ptr<VKTProjectLibraryController> weak = weak_from_this();
    const std::weak_ptr<VKTProjectLibraryEditor> weakAsked = asked;
    asked->commitEditingWithDelegate(
        [weak, weakAsked, deliver](VKTProjectLibraryEditor *editor, bool committed) {
            const auto self = weak.lock();
            if (!self) {
                (*deliver)(editor, committed);
                return;
            }
            self->compactEditors();
            // A refusal stops the chain at once, and an empty registry means that everybody has
            // finished; either way the editor's own answer is passed on.
            if (!committed || self->m_editors.empty()) {
                (*deliver)(editor, committed);
                return;
            }
            const std::shared_ptr<VKTProjectLibraryEditor> newest = self->newestEditor();
            // An editor that reports success but stays registered would be asked again without
            // end, so the chain stops and the commit counts as failed.
            if (newest && newest == weakAsked.lock()) {
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << QStringLiteral("Editor did commit, but doesn't end editing: %1")
                           .arg(quintptr(newest.get()), 0, 16);
                (*deliver)(editor, false);
                return;
            }
            self->askNewestEditor(deliver);
        });
}

void VKTProjectLibraryController::registerAsEditor()
{
    // A registration that is still alive is not repeated. If that registrar has been destroyed,
    // the lock gives null and a new registration can be made.
    if (m_editingRegistration.lock())
        return;
    const std::shared_ptr<VKTEditorRegistrar> registrar = m_registrar.lock();
    // The controller is the top of the chain: with nobody above it, it tells nobody.
    if (!registrar || registrar.get() == static_cast<VKTEditorRegistrar *>(this))
        return;
    registrar->objectDidBeginEditing(shared_from_this());
    // Remembers who was told, so that the end of editing reaches the same registrar even if
    // setEditorRegistrar() has installed another one since.
    m_editingRegistration = registrar;
}

void VKTProjectLibraryController::deregisterAsEditor()
{
    const std::shared_ptr<VKTEditorRegistrar> registrar = m_editingRegistration.lock();
    // Cleared before the call, so a registrar that looks at editingRegistration() from within it
    // already finds none.
    m_editingRegistration.reset();
    if (registrar)
        registrar->objectDidEndEditing(shared_from_this());
}

// --- Error presentation ---

bool VKTProjectLibraryController::presentError(const Error &error, QObject *window)
{
    // The conversion comes before the presenter is looked for, so the log line written without one
    // also shows the readable form.
    const Error presented = willPresentError(error);
    if (!m_errorPresenter) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("No presenter for the error: %1").arg(presented.debugDescription());
        return false;
    }
    return m_errorPresenter(presented, window);
}

Error VKTProjectLibraryController::willPresentError(const Error &error) const
{
    if (error.domain() != Platform::CocoaErrorDomain
        || error.code() != Platform::ValidationMultipleErrorsError)
        return error;
    const QList<Error> detailed = error.detailedErrors();
    const qsizetype count = detailed.size();
    QString suggestion = VKTLocalization::VKTLocalizedString(
        "VKTProjectLibraryController.willPresentError.validationError.recoverySuggestion",
        QStringLiteral("Unable to save project because of an invalid state.\n\nErrors:"));
    // At most ten errors are spelled out to keep the message readable. With 12 errors the text
    // lists ten lines and then "[…]", while the description still gives the full count of 12.
    for (qsizetype i = 0; i < std::min<qsizetype>(count, 10); ++i) {
        const Error &detailedError = detailed.at(i);
        const QVariant objectValue
            = detailedError.userInfoValue(Platform::ValidationObjectErrorKey);
        TAVREL_LOG(lcLibrary, Info).noquote()
            << QStringLiteral("detailedError=%1").arg(detailedError.debugDescription());
        suggestion += u'\n';
        // The entity name is put in front only when the error carries a managed object; otherwise
        // the line holds the description alone.
        if (const auto *object = Platform::objectCast<Platform::ManagedObject>(objectValue)) {
            TAVREL_LOG(lcLibrary, Info).noquote()
                << QStringLiteral("validationObject=%1").arg(object->entityName());
            suggestion += object->entityName() + QStringLiteral(": ");
        }
        suggestion += detailedError.localizedDescription();
    }
    if (count > 10)
        suggestion += QStringLiteral("\n[…]");
    const QString description
        = VKTLocalization::VKTLocalizedString("There are %lu validation errors",
                                              QStringLiteral("There are %1 validation errors"))
              .arg(count);
    // The single "OK" button only dismisses the message: its handler answers false, meaning that
    // nothing was recovered and the failed operation is not to be taken as repaired.
    return WZRecovery::errorWithDomain(
        VKTErrorDomain, VKTErrorCodeValidationErrors, error, description, suggestion,
        { VKTLocalization::VKTLocalizedString("OK", QStringLiteral("OK")) },
        [](const Error &, quint64) { return false; });
}
