#include "Platform/AppKit/ValidatedAction.h"

namespace Platform {

ValidatedAction::ValidatedAction(QObject *parent)
    : QAction(parent)
{
    ActionItem::configure(this, QString());
}

ValidatedAction::~ValidatedAction() = default;

ActionItem ValidatedAction::item() const
{
    // ActionItem only reads through a const action here.
    return ActionItem(const_cast<ValidatedAction *>(this));
}

QString ValidatedAction::selector() const
{
    return item().action();
}

void ValidatedAction::setSelector(const QString &selector)
{
    ActionItem::configure(this, selector, tag());
}

qint64 ValidatedAction::tag() const
{
    return item().tag();
}

void ValidatedAction::setTag(qint64 tag)
{
    ActionItem::configure(this, selector(), tag);
}

QVariant ValidatedAction::representedObject() const
{
    return item().representedObject();
}

void ValidatedAction::setRepresentedObject(const QVariant &object)
{
    ActionItem::setRepresentedObject(this, object);
}

Responder *ValidatedAction::target() const
{
    return item().target();
}

void ValidatedAction::setTarget(Responder *target)
{
    ActionItem::setTarget(this, target);
}

ControlState ValidatedAction::state() const
{
    return ActionItem::state(this);
}

void ValidatedAction::setState(ControlState state)
{
    ActionItem(this).setState(state);
}

} // namespace Platform
