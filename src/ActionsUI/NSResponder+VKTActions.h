#pragma once

#include <QList>

#include <memory>

namespace Platform {
class ManagedObjectContext;
class Responder;
class Window;
} // namespace Platform
class VKTDocument;
class VKTManagedObjectContext;
class VKTMemo;
class VKTProject;
class VKTProjectController;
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

} // namespace VKTActions
