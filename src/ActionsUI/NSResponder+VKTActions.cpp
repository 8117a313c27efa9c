/*
 * Answers an action's questions about its surroundings by following the next responders from the
 * one that asks and testing the links with dynamic_cast for the interface needed. The links are
 * first collected into a list, so a lookup ends even when they form a loop. The lookups of project
 * controller, undo manager and window stop at the application, while those of the active context
 * and the selections go on past it. Nothing is cached here, so each call follows the chain as it
 * is at that moment.
 */
#include "ActionsUI/NSResponder+VKTActions.h"

#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectController/VKTProjectController.h"

#include <QSet>

#include <optional>

namespace VKTActions {

namespace {

// The links from \a responder on, ending at a responder without a next one, before a responder
// seen already and, when \a toApplication, after the application.
QList<Platform::Responder *> responderWalk(Platform::Responder *responder, bool toApplication)
{
    QList<Platform::Responder *> chain;
    chain.reserve(10);
    QSet<const Platform::Responder *> seen;
    // For links A, B, C and back to B the list is A, B, C. Callers can therefore iterate without a
    // loop check of their own, and a null responder gives an empty list.
    for (Platform::Responder *link = responder; link != nullptr && !seen.contains(link);
         link = link->nextResponder()) {
        seen.insert(link);
        chain.append(link);
        if (toApplication && dynamic_cast<Platform::Application *>(link) != nullptr)
            break;
    }
    return chain;
}

} // namespace

QList<Platform::Responder *> currentResponderChain(Platform::Responder *responder)
{
    return responderWalk(responder, true);
}

std::shared_ptr<VKTProjectController> projectControllerForAction(Platform::Responder *responder)
{
    for (Platform::Responder *link : currentResponderChain(responder)) {
        if (const auto *provider = dynamic_cast<const VKTProjectControllerProviding *>(link)) {
            // A provider without a controller is passed over, so one further along can still
            // answer.
            if (std::shared_ptr<VKTProjectController> controller = provider->projectController())
                return controller;
        }
    }
    return nullptr;
}

std::shared_ptr<VKTManagedObjectContext>
projectManagedObjectContextForAction(Platform::Responder *responder)
{
    const std::shared_ptr<VKTProjectController> controller = projectControllerForAction(responder);
    return controller ? controller->managedObjectContext() : nullptr;
}

std::shared_ptr<Platform::ManagedObjectContext>
libraryManagedObjectContextForAction(Platform::Responder *responder)
{
    if (const std::shared_ptr<VKTManagedObjectContext> project
        = projectManagedObjectContextForAction(responder)) {
        // A project context without a library context does not end the lookup; it falls through to
        // the shared library controller, just as a missing project does.
        if (std::shared_ptr<Platform::ManagedObjectContext> library
            = VKTModel::libraryManagedObjectContext(project.get()))
            return library;
    }
    const std::shared_ptr<VKTProjectLibraryController> libraryController
        = VKTProjectLibraryController::sharedProjectLibraryController();
    return libraryController ? libraryController->managedObjectContext() : nullptr;
}

// The caller gets a plain pointer, which keeps neither the undo manager nor its project controller
// alive.
VKTUndoManager *undoManagerForAction(Platform::Responder *responder)
{
    const std::shared_ptr<VKTProjectController> controller = projectControllerForAction(responder);
    return controller ? controller->undoManager() : nullptr;
}

namespace {

// Follows sheets attached to sheets down to the last one, so that a new sheet goes on top of those
// already open. The seen set ends a loop: if A has sheet B and B has sheet A, the answer is B.
Platform::Window *innermostSheet(Platform::Window *window)
{
    QSet<const Platform::Window *> seen;
    while (Platform::Window *sheet = window->attachedSheet()) {
        if (seen.contains(sheet))
            break;
        seen.insert(window);
        window = sheet;
    }
    return window;
}

} // namespace

Platform::Window *windowForAction(Platform::Responder *responder)
{
    for (Platform::Responder *link : currentResponderChain(responder)) {
        Platform::Window *window = dynamic_cast<Platform::Window *>(link);
        if (window == nullptr) {
            if (auto *controller = dynamic_cast<Platform::WindowController *>(link)) {
                // A controller whose window is not loaded is passed over without asking for the
                // window, and the walk goes on.
                if (controller->isWindowLoaded())
                    window = controller->window();
            }
        }
        // The panel test applies to the window found on the chain, not to the sheet that is then
        // returned. A panel lets the walk go on to a window behind it.
        if (window != nullptr && !window->isPanel())
            return innermostSheet(window);
    }
    return nullptr;
}

namespace {

// The two kinds of nothing differ. An empty optional means that the object provides no context and
// the search may go on; an optional holding a null pointer means that it does provide one but has
// none now, and that is a final answer.
std::optional<std::shared_ptr<Platform::ManagedObjectContext>> contextOf(QObject *object)
{
    if (const auto *provider = dynamic_cast<const VKTManagedObjectContextProviding *>(object))
        return provider->managedObjectContext();
    return std::nullopt;
}

std::optional<std::shared_ptr<Platform::ManagedObjectContext>>
contextOfControllerOf(const Platform::Window *window)
{
    // A window without a controller ends as an empty optional too, because dynamic_cast of a null
    // pointer gives null.
    return window != nullptr ? contextOf(window->windowController()) : std::nullopt;
}

// Tries the link itself before the controllers around it, so a view or window that provides a
// context overrides its controller.
std::optional<std::shared_ptr<Platform::ManagedObjectContext>> ownContext(Platform::Responder *link)
{
    if (const auto *provider = dynamic_cast<const VKTManagedObjectContextProviding *>(link))
        return provider->managedObjectContext();
    if (const auto *window = dynamic_cast<const Platform::Window *>(link))
        return contextOfControllerOf(window);
    if (auto *view = dynamic_cast<Platform::View *>(link)) {
        auto *controller = dynamic_cast<Platform::ViewController *>(view->nextResponder());
        // The next responder counts as this view's controller only if this is its root view; a
        // subview whose next responder is some other controller goes straight to its window.
        // Whether the view is loaded is tested before view() is called.
        if (controller != nullptr && controller->isViewLoaded() && controller->view() == view) {
            if (auto context = contextOf(controller))
                return context;
        }
        // Reached also when the view's controller provides no context. An empty answer sends the
        // caller on to the next responder.
        return contextOfControllerOf(view->platformWindow());
    }
    if (auto *controller = dynamic_cast<Platform::ViewController *>(link)) {
        if (controller->isViewLoaded())
            return contextOfControllerOf(controller->view()->platformWindow());
    }
    return std::nullopt;
}

// The first holder of \a kind from \a responder on: one that answers it or, for a setter
// (\a toSet), one that takes it.
VKTActiveEntitiesHolding *holderOf(Platform::Responder *responder,
                                   VKTActiveEntitiesHolding::Kind kind, bool toSet = false)
{
    for (Platform::Responder *link : responderWalk(responder, false)) {
        auto *holder = dynamic_cast<VKTActiveEntitiesHolding *>(link);
        if (holder != nullptr && (toSet ? holder->takesActive(kind) : holder->holdsActive(kind)))
            return holder;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<Platform::ManagedObjectContext>
activeManagedObjectContext(Platform::Responder *responder)
{
    for (Platform::Responder *link : responderWalk(responder, false)) {
        // Tests the optional, not the pointer in it: a provider that answers null ends the walk
        // with null. This differs from projectControllerForAction(), which goes on after a null
        // answer.
        if (auto context = ownContext(link))
            return *context;
    }
    return nullptr;
}

using Kind = VKTActiveEntitiesHolding::Kind;

VKTProject *activeProject(Platform::Responder *responder)
{
    const VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Project);
    return holder != nullptr ? holder->activeProject() : nullptr;
}

QList<VKTDocument *> activeDocuments(Platform::Responder *responder)
{
    // The first holder of the kind is final. If its list is empty, the result is empty, even when
    // a holder further along has documents selected.
    const VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Documents);
    return holder != nullptr ? holder->activeDocuments() : QList<VKTDocument *>();
}

QList<VKTQuotation *> activeQuotations(Platform::Responder *responder)
{
    const VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Quotations);
    return holder != nullptr ? holder->activeQuotations() : QList<VKTQuotation *>();
}

QList<VKTTag *> activeTags(Platform::Responder *responder)
{
    const VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Tags);
    return holder != nullptr ? holder->activeTags() : QList<VKTTag *>();
}

QList<VKTMemo *> activeMemos(Platform::Responder *responder)
{
    const VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Memos);
    return holder != nullptr ? holder->activeMemos() : QList<VKTMemo *>();
}

// Walks the chain itself instead of using holderOf(), because each link passed on the way is also
// checked. The holder test comes first, so a responder linked to itself still gets the documents
// if it takes them. Only such a self-link trips the assertion; a longer loop merely ends the walk.
void setActiveDocuments(Platform::Responder *responder, const QList<VKTDocument *> &documents)
{
    // A responder that is its own next responder is a broken chain, not merely the end of one.
    for (Platform::Responder *link : responderWalk(responder, false)) {
        auto *holder = dynamic_cast<VKTActiveEntitiesHolding *>(link);
        if (holder != nullptr && holder->takesActive(Kind::Documents)) {
            holder->setActiveDocuments(documents);
            return;
        }
        TAVREL_SOFT_ASSERT_MSG(
            link->nextResponder() != link,
            QStringLiteral("Unexpected next responder of %1")
                .arg(QString::fromLatin1(link->responderObject()->metaObject()->className())),
            return );
    }
}

void setActiveQuotations(Platform::Responder *responder, const QList<VKTQuotation *> &quotations)
{
    // The true makes the walk ask takesActive() instead of holdsActive(), so the list can go to
    // another responder than the one activeQuotations() reads.
    if (VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Quotations, true))
        holder->setActiveQuotations(quotations);
}

void setActiveTags(Platform::Responder *responder, const QList<VKTTag *> &tags)
{
    // Reading back need not give this list: a nearer holder that answers tags without taking them
    // is skipped here but still answers activeTags().
    if (VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Tags, true))
        holder->setActiveTags(tags);
}

void setActiveMemos(Platform::Responder *responder, const QList<VKTMemo *> &memos)
{
    if (VKTActiveEntitiesHolding *holder = holderOf(responder, Kind::Memos, true))
        holder->setActiveMemos(memos);
}

} // namespace VKTActions
