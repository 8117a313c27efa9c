/*
 * Stores what an item needs to send its action as dynamic properties on the QAction, and reads it
 * back through short-lived ActionItem wrappers. configure() writes the selector and tag and
 * connects the trigger; when triggered, the action is passed with its current target to the
 * application. Because the data lives on the action, separate wrappers for one action see the same
 * values.
 */
#include "Platform/AppKit/UserInterfaceItem.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/BlockedRequests_p.h"
#include "Platform/AppKit/Responder.h"

#include <QAction>

namespace Platform {

namespace {
const char *const SelectorProperty = "selector";
const char *const TagProperty = "tag";
const char *const RepresentedObjectProperty = "representedObject";
const char *const TargetProperty = "target";
const char *const MixedProperty = "mixed";
const char *const ConnectedProperty = "tavrelActionConnected";
} // namespace

UserInterfaceItem::~UserInterfaceItem() = default;

ActionItem::ActionItem(QAction *action)
    : m_action(action)
{ }

QAction *ActionItem::configure(QAction *action, const QString &selector, qint64 tag)
{
    action->setProperty(SelectorProperty, selector);
    action->setProperty(TagProperty, tag);
    // The marker property keeps the connection single: configuring an action again changes its
    // selector and tag, but one trigger still sends one action.
    if (!action->property(ConnectedProperty).toBool()) {
        action->setProperty(ConnectedProperty, true);
        QObject::connect(action, &QAction::triggered, action, [action] {
            // The wrapper is built at trigger time, so a selector or target set after configure()
            // is the one used.
            ActionItem item(action);
            // Only an action without a live target is put to BlockedRequests; when that returns
            // true, nothing is sent here.
            if (!item.target() && BlockedRequests::waitsForTheTurningLoop(item.action(), action))
                return;
            Application::shared().sendActionFromEvent(item.action(), item.target(), action);
        });
    }
    return action;
}

void ActionItem::setTarget(QAction *action, Responder *target)
{
    // Held weakly: a target that goes away leaves the item on the responder chain.
    const QPointer<QObject> weak(target ? target->responderObject() : nullptr);
    action->setProperty(TargetProperty, QVariant::fromValue(weak));
}

void ActionItem::setRepresentedObject(QAction *action, const QVariant &object)
{
    action->setProperty(RepresentedObjectProperty, object);
}

ControlState ActionItem::state(const QAction *action)
{
    // Tested before isChecked(), because setState() also checks a mixed action and it would
    // otherwise read as On.
    if (action->property(MixedProperty).toBool())
        return ControlState::Mixed;
    return action->isChecked() ? ControlState::On : ControlState::Off;
}

QAction *ActionItem::qAction() const
{
    return m_action;
}

QString ActionItem::action() const
{
    return m_action ? m_action->property(SelectorProperty).toString() : QString();
}

qint64 ActionItem::tag() const
{
    return m_action ? m_action->property(TagProperty).toLongLong() : 0;
}

QVariant ActionItem::representedObject() const
{
    return m_action ? m_action->property(RepresentedObjectProperty) : QVariant();
}

Responder *ActionItem::target() const
{
    if (!m_action)
        return nullptr;
    return Responder::fromObject(
        m_action->property(TargetProperty).value<QPointer<QObject>>().data());
}

QObject *ActionItem::senderObject()
{
    return m_action;
}

void ActionItem::setEnabled(bool enabled)
{
    if (m_action)
        m_action->setEnabled(enabled);
}

void ActionItem::setHidden(bool hidden)
{
    if (m_action)
        m_action->setVisible(!hidden);
}

void ActionItem::setState(ControlState state)
{
    if (!m_action)
        return;
    // QAction shows a check only when it is checkable. Off leaves the checkable flag as it was.
    if (state != ControlState::Off)
        m_action->setCheckable(true);
    // Written for each state, so going from Mixed to On clears the property and state() then reads
    // On.
    m_action->setProperty(MixedProperty, state == ControlState::Mixed);
    m_action->setChecked(state != ControlState::Off);
}

void ActionItem::setTitle(const QString &title)
{
    if (m_action)
        m_action->setText(title);
}

} // namespace Platform
