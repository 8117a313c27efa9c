// The registry of the project's window controllers.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

// Returns a fresh list of the controllers that still exist. QPointer turns null when its object is
// destroyed, so dead entries are left out here rather than removed from the member. As the list is
// a copy, callers can change the registry while looping over it.
QList<VKTWindowController *> VKTWindowedProjectController::windowControllers() const
{
    QList<VKTWindowController *> list;
    for (const QPointer<VKTWindowController> &controller : m_windowControllers) {
        if (controller)
            list.append(controller);
    }
    return list;
}

// Every addition and removal ends here. Nulls and repeats are dropped, keeping the first
// occurrence: A, B, A, null becomes A, B.
void VKTWindowedProjectController::setWindowControllers(
    const QList<VKTWindowController *> &windowControllers)
{
    const QList<VKTWindowController *> old = this->windowControllers();
    QList<VKTWindowController *> next;
    for (VKTWindowController *controller : windowControllers) {
        if (controller && !next.contains(controller))
            next.append(controller);
    }
    // The comparison includes order, so a mere reordering goes on and is announced with both
    // difference lists empty.
    if (next == old)
        return;
    // The member is replaced before the change is announced, so code called from there already
    // sees the new list.
    m_windowControllers.clear();
    for (VKTWindowController *controller : std::as_const(next))
        m_windowControllers.append(controller);
    QList<VKTWindowController *> added;
    for (VKTWindowController *controller : std::as_const(next)) {
        if (!old.contains(controller))
            added.append(controller);
    }
    QList<VKTWindowController *> removed;
    for (VKTWindowController *controller : old) {
        if (!next.contains(controller))
            removed.append(controller);
    }
    windowControllersDidChange(added, removed);
}

void VKTWindowedProjectController::windowControllersDidChange(
    const QList<VKTWindowController *> &added, const QList<VKTWindowController *> &removed)
{
    const std::shared_ptr<VKTProjectController> self = projectController();
    for (VKTWindowController *controller : added) {
        const std::shared_ptr<VKTProjectController> previous = controller->projectController();
        // A controller already tied to this project needs no new links.
        if (previous == self)
            continue;
        // A controller of another project leaves that one first.
        if (VKTWindowedProjectController *other = from(previous.get()))
            other->removeWindowController(controller);
        // These links are set after the other project has let go, because its removal clears both
        // of them.
        controller->setProjectController(self);
        controller->setNextResponder(this);
    }
    for (VKTWindowController *controller : removed) {
        // A controller that meanwhile belongs to another project keeps its links; clearing them
        // would cut it off from its new owner.
        if (controller->projectController() != self)
            continue;
        controller->setProjectController(nullptr);
        controller->setNextResponder(nullptr);
    }
    markRestorableStateInvalid();
    Q_EMIT projectWindowControllersChanged();
}

void VKTWindowedProjectController::addWindowController(VKTWindowController *windowController)
{
    TAVREL_PARAMETER_ASSERT(windowController);
    QList<VKTWindowController *> list = windowControllers();
    if (list.contains(windowController))
        return;
    list.append(windowController);
    setWindowControllers(list);
}

void VKTWindowedProjectController::removeWindowController(VKTWindowController *windowController)
{
    // A null or unregistered controller is ignored, so removing twice does no harm.
    QList<VKTWindowController *> list = windowControllers();
    if (!windowController || !list.contains(windowController))
        return;
    list.removeAll(windowController);
    setWindowControllers(list);
}

void VKTWindowedProjectController::addWindowControllersFromArray(
    const QList<VKTWindowController *> &windowControllers)
{
    // The whole batch is merged first and set once, so observers get one signal, not one per
    // controller.
    QList<VKTWindowController *> list = this->windowControllers();
    for (VKTWindowController *controller : windowControllers) {
        if (controller && !list.contains(controller))
            list.append(controller);
    }
    setWindowControllers(list);
}

void VKTWindowedProjectController::removeWindowControllersInArray(
    const QList<VKTWindowController *> &windowControllers)
{
    QList<VKTWindowController *> list = this->windowControllers();
    if (windowControllers.isEmpty() || list.isEmpty())
        return;
    for (VKTWindowController *controller : windowControllers)
        list.removeAll(controller);
    setWindowControllers(list);
}

void VKTWindowedProjectController::removeWindowControllerForWindow(Platform::Window *window)
{
    for (VKTWindowController *controller : windowControllers()) {
        // isWindowLoaded is asked first, so window() is called only on controllers that have
        // loaded theirs.
        if (!controller->isWindowLoaded() || controller->window() != window)
            continue;
        // Project windows are never let go this way.
        if (!controller->inherits("VKTProjectWindowControlling"))
            removeWindowController(controller);
        // The search ends at the first match, whether or not that controller was removed.
        return;
    }
}

void VKTWindowedProjectController::windowControllerDidClose(QObject *windowController)
{
    // The cast gives null for an object of another class, which removeWindowController ignores.
    removeWindowController(qobject_cast<VKTWindowController *>(windowController));
}

void VKTWindowedProjectController::showWindows()
{
    for (VKTWindowController *controller : windowControllers())
        controller->showWindow(this);
}
