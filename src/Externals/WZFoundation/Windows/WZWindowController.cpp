/*
 * Keeps a weak list of actions and threads the responder chain through it. The add and remove
 * methods build a new list and pass it to setActions(), which works out who joined and who left,
 * stores the list inside a key-value change, and hands both groups to
 * updatedActionsWithAddedActions(). That activates, deactivates and finally calls
 * patchResponderChain(), which setNextResponder() also uses after recording a new end of the
 * chain.
 */
#include "Externals/WZFoundation/Windows/WZWindowController.h"

#include "Externals/WZFoundation/Windows/WZAction.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZWindowController::staticObjectClass()
{
    // The actions are QObjects, not key-value objects: the value is a QVariantList of
    // QObject pointers.
    static const auto info
        = Platform::ObjectClass::Builder<WZWindowController>(u"WZWindowController"_s)
              .add(
                  u"actions"_s,
                  [](const Platform::Object &o) {
                      QVariantList list;
                      // The cast makes the variants hold QObject pointers, not WZAction pointers,
                      // so readers of the key need not know the action type.
                      for (WZAction *action : static_cast<const WZWindowController &>(o).actions())
                          list.append(QVariant::fromValue(static_cast<QObject *>(action)));
                      return QVariant(list);
                  },
                  {}, false)
              .build();
    return info;
}

WZWindowController::WZWindowController(Platform::Window *window, QObject *parent)
    : Platform::WindowController(window, parent)
{ }

WZWindowController::WZWindowController(const QString &windowNibName, QObject *parent)
    : Platform::WindowController(windowNibName, parent)
{ }

WZWindowController::~WZWindowController() = default;

// Skips entries whose action has been destroyed, so the result can be shorter than m_actions.
QList<WZAction *> WZWindowController::actions() const
{
    QList<WZAction *> actions;
    for (const QPointer<WZAction> &action : m_actions) {
        if (action)
            actions.append(action);
    }
    return actions;
}

void WZWindowController::setActions(const QList<WZAction *> &newActions)
{
    const QList<WZAction *> oldActions = actions();
    if (newActions == oldActions)
        return;
    QList<WZAction *> added;
    for (WZAction *action : newActions) {
        // An action listed twice is still added once; a second activate() would fail its
        // assertion.
        if (!oldActions.contains(action) && !added.contains(action))
            added.append(action);
    }
    QList<WZAction *> removed;
    for (WZAction *action : oldActions) {
        if (!newActions.contains(action) && !removed.contains(action))
            removed.append(action);
    }
    changeValueForKey(u"actions"_s, [&] {
        m_actions.clear();
        for (WZAction *action : newActions)
            m_actions.append(action);
    });
    // Runs for a mere reordering too: going from [A, B] to [B, A] leaves both groups empty, yet
    // the chain must be spliced again.
    updatedActionsWithAddedActions(added, removed);
}

void WZWindowController::addAction(WZAction *action)
{
    TAVREL_PARAMETER_ASSERT(action);
    setActions(actions() << action);
}

void WZWindowController::removeAction(WZAction *action)
{
    const QList<WZAction *> current = actions();
    if (!action || current.isEmpty())
        return;
    QList<WZAction *> remaining = current;
    remaining.removeAll(action);
    setActions(remaining);
}

void WZWindowController::addActionsFromArray(const QList<WZAction *> &added)
{
    setActions(actions() + added);
}

void WZWindowController::removeActionsInArray(const QList<WZAction *> &removed)
{
    const QList<WZAction *> current = actions();
    if (removed.isEmpty() || current.isEmpty())
        return;
    QList<WZAction *> remaining;
    for (WZAction *action : current) {
        if (!removed.contains(action))
            remaining.append(action);
    }
    setActions(remaining);
}

Platform::Responder *WZWindowController::originalNextResponder() const
{
    // The raw pointer cannot tell when its responder dies, so the QPointer to the responder's
    // QObject decides whether it may still be handed out.
    return m_originalNextResponderObject ? m_originalNextResponder : nullptr;
}

void WZWindowController::setNextResponder(Platform::Responder *responder)
{
    m_originalNextResponder = responder;
    m_originalNextResponderObject = responder ? responder->responderObject() : nullptr;
    patchResponderChain();
}

// Relinks from front to back. With actions [A, B] and original responder R the links become
// controller to A, A to B, B to R; with no actions, controller to R.
void WZWindowController::patchResponderChain()
{
    Platform::Responder *previous = nullptr;
    for (WZAction *action : actions()) {
        // The controller's own link goes through the base class method. The override here would
        // record the action as the original next responder and call this method again without end.
        if (previous)
            previous->setNextResponder(action);
        else
            Platform::Responder::setNextResponder(action);
        previous = action;
    }
    if (previous)
        previous->setNextResponder(originalNextResponder());
    else
        Platform::Responder::setNextResponder(originalNextResponder());
}

void WZWindowController::updatedActionsWithAddedActions(const QList<WZAction *> &added,
                                                        const QList<WZAction *> &removed)
{
    for (WZAction *action : added) {
        // The controller comes first because activate() asserts that there is one.
        action->setWindowController(this);
        action->activate();
    }
    for (WZAction *action : removed) {
        // Deactivation comes first, so an override of deactivate() can still reach
        // windowController().
        action->deactivate();
        action->setWindowController(nullptr);
    }
    patchResponderChain();
}
