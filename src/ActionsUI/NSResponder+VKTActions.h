#pragma once

#include "Actions/VKTAction.h"
#include "Actions/VKTActionResult.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class Error;
class ManagedObjectContext;
class Object;
class Responder;
class Window;
} // namespace Platform
class VKTDocument;
class VKTManagedObjectContext;
class VKTMemo;
class VKTProject;
class VKTProjectController;
class VKTProjectLibraryController;
class VKTQuotation;
class VKTTag;
class VKTUndoManager;

/*!
    \brief A responder that knows the project controller it works for (a project window's
    controller, a view controller inside a project window).

    The project controller is headless and no responder itself, so the responder chain reaches it
    through the responders that provide it. An answer of none does not end a walk.
*/
class VKTProjectControllerProviding
{
public:
    virtual ~VKTProjectControllerProviding() = default;
    virtual std::shared_ptr<VKTProjectController> projectController() const = 0;
};

/*!
    \brief A responder (or the controller of a window or view) that works with an object context.
*/
class VKTManagedObjectContextProviding
{
public:
    virtual ~VKTManagedObjectContextProviding() = default;
    virtual std::shared_ptr<Platform::ManagedObjectContext> managedObjectContext() const = 0;
};

/*!
    \brief A responder that owns a selection: the active project and the selected documents,
    quotations, codes and memos.

    An owner overrides only what it holds; the walk of VKTActions::activeDocuments() and its
    siblings asks each holder in turn. A holder may answer a kind without taking its setter (an
    editor that shows the selected codes but leaves choosing them to its window): the setter of
    that kind then goes on to the next holder that takes it.
*/
class VKTActiveEntitiesHolding
{
public:
    virtual ~VKTActiveEntitiesHolding() = default;
    // Whether this responder holds the kind itself; the walk goes on past one that does not.
    enum class Kind { Project, Documents, Quotations, Tags, Memos };
    virtual bool holdsActive(Kind kind) const = 0;
    // Whether this responder takes the setter of the kind; by default, when it holds the kind.
    virtual bool takesActive(Kind kind) const { return holdsActive(kind); }
    virtual VKTProject *activeProject() const { return nullptr; }
    virtual QList<VKTDocument *> activeDocuments() const { return {}; }
    virtual QList<VKTQuotation *> activeQuotations() const { return {}; }
    virtual QList<VKTTag *> activeTags() const { return {}; }
    virtual QList<VKTMemo *> activeMemos() const { return {}; }
    virtual void setActiveDocuments(const QList<VKTDocument *> &) { }
    virtual void setActiveQuotations(const QList<VKTQuotation *> &) { }
    virtual void setActiveTags(const QList<VKTTag *> &) { }
    virtual void setActiveMemos(const QList<VKTMemo *> &) { }
};

/*!
    \brief A responder that names itself in usage events (the origin of an action's event).
*/
class VKTMetricsNaming
{
public:
    virtual ~VKTMetricsNaming() = default;
    // Empty: the walk goes on to the next responder.
    virtual QString vkt_nameForMetrics() const = 0;
};

// How one action is performed; the defaults are those of a menu command.
struct VKTPerformOptions
{
    // Whether the progress sheet may appear; a controller that is headless decides by its flag
    // instead. Without it, failures are not presented either.
    bool withProgressWindow = true;
    // False mutes the project controller's heads-up messages for the run.
    bool showHUD = true;
    // The parent of the progress and error sheets; unset: windowForAction().
    std::optional<Platform::Window *> windowForSheet;
    // Whether a failure is presented.
    bool presentError = true;
    // Handed to the usage event.
    const Platform::Object *sender = nullptr;
};

/*!
    The lookups an action needs, found by walking the responder chain from the responder that
    asks. They hold no state and look at no action. Main thread only.
*/
namespace VKTActions {

// The responder chain from \a responder: the receiver first, then each next responder, ending
// after the application (whose own next responders are not followed), at a responder without a
// next one, or before a responder seen already.
QList<Platform::Responder *> currentResponderChain(Platform::Responder *responder);

// The first project controller provided along the chain; none when the walk ends.
std::shared_ptr<VKTProjectController> projectControllerForAction(Platform::Responder *responder);
// The found project controller's main project context; none without a project controller.
std::shared_ptr<VKTManagedObjectContext>
projectManagedObjectContextForAction(Platform::Responder *responder);
// The library context attached to the project context; without a project, the shared library
// controller's main context (none without a library controller).
std::shared_ptr<Platform::ManagedObjectContext>
libraryManagedObjectContextForAction(Platform::Responder *responder);
// The found project controller's undo manager; none without a project controller.
VKTUndoManager *undoManagerForAction(Platform::Responder *responder);
// The window for sheets: the first window along the chain that is no panel (of a window itself
// or of a window controller), or rather the innermost sheet attached to it. None when the chain
// has none: the headless project controller has no window of its own.
Platform::Window *windowForAction(Platform::Responder *responder);

// The object context \a responder works with: its own, its window's controller's, its view
// controller's (a view whose next responder is the controller of this view), the controller of
// its window (of a view, or of a view controller's view); else the next responder's. None at
// the end of the chain.
std::shared_ptr<Platform::ManagedObjectContext>
activeManagedObjectContext(Platform::Responder *responder);

// The selection of the first holder of its kind from \a responder on along the chain of next
// responders (the application's included); none at the end or at a loop. The setters hand the
// list to the first holder that takes the kind, and to nobody when there is none.
VKTProject *activeProject(Platform::Responder *responder);
QList<VKTDocument *> activeDocuments(Platform::Responder *responder);
QList<VKTQuotation *> activeQuotations(Platform::Responder *responder);
QList<VKTTag *> activeTags(Platform::Responder *responder);
QList<VKTMemo *> activeMemos(Platform::Responder *responder);
void setActiveDocuments(Platform::Responder *responder, const QList<VKTDocument *> &documents);
void setActiveQuotations(Platform::Responder *responder, const QList<VKTQuotation *> &quotations);
void setActiveTags(Platform::Responder *responder, const QList<VKTTag *> &tags);
void setActiveMemos(Platform::Responder *responder, const QList<VKTMemo *> &memos);

// --- Performing actions (main thread only) ---
//
// Every action the interface starts runs through one of these: the editors commit, a second
// action while one runs is refused (VKTErrorDomain 128), the action is validated and performed in
// private child contexts of the library and project contexts on the project's background queue
// under the progress window, the children are saved into the main contexts (the library child
// first), the action is finished on the main thread, its changes become one undo step named after
// it (a result that is not valid leaves none and rolls the main contexts back), the project (or
// the library) is saved, one usage event with its "Result" is posted and a failure is presented.
// An exception of the action goes on to the caller after the clean-ups; the single-flight slot is
// free again.

// The run for \a responder: the project controller, contexts, undo manager and window are looked
// up along its chain. Hard assertions: no action ("Invalid parameter not satisfying: action"),
// not on the main thread, a required context or undo manager missing, no data URL, a library
// context that already has an undo manager.
VKTActionResultPtr performAction(Platform::Responder *responder, const VKTActionPtr &action,
                                 const VKTPerformOptions &options = {});
// The run for a project controller that is no responder (the headless one): its contexts, undo
// manager and background queue; its headless flag decides whether it is quiet.
VKTActionResultPtr performAction(const std::shared_ptr<VKTProjectController> &projectController,
                                 const VKTActionPtr &action, const VKTPerformOptions &options = {});
// The run for the library controller (no project): its main context; its headless flag decides
// whether it is quiet.
VKTActionResultPtr performAction(VKTProjectLibraryController &libraryController,
                                 const VKTActionPtr &action, const VKTPerformOptions &options = {});
// What menus and buttons call: performAction(), except that an exception does not go on (no
// exception may cross an event handler): it is logged, "Unable to perform action." is presented
// and a Failure with VKTErrorDomain 129 is answered.
VKTActionResultPtr performActionFromInterface(Platform::Responder *responder,
                                              const VKTActionPtr &action,
                                              const VKTPerformOptions &options = {});
// The validation of \a action (required) in the main contexts of \a responder's chain; nothing is
// recorded or saved. To enable commands.
VKTActionResultPtr validateAction(Platform::Responder *responder, const VKTActionPtr &action);
// Logs "<message>: <error>" at Warning level with the thrown exception and the underlying errors
// along the chain; inside \a context's queue when one is given.
void printError(const Platform::Error &error, const QString &message,
                Platform::ManagedObjectContext *context = nullptr);
// The action of the run in progress; null between runs.
VKTAction *executingAction();

} // namespace VKTActions
