/*
 * Delivers actions, named by selector strings, along a chain of responders. Each responder keeps
 * its own table of handlers, and searchForAction() walks from a start through nextResponder() to
 * the first one that answers. tryToPerform() starts that walk at the responder itself, while
 * forwardAction() and validateUserInterfaceItemByNextResponder() start one link further on. Walks
 * remember the responders they have seen, so a chain that closes on itself still ends.
 */
#include "Platform/AppKit/Responder.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include <QObject>
#include <QSet>

namespace Platform {

Responder::~Responder() = default;

Responder *Responder::nextResponder() const
{
    // The raw pointer may be followed only while the weak object pointer beside it is non-null.
    // Once that object is gone, the natural link takes over without anyone clearing the explicit
    // one.
    if (m_nextResponder && m_nextResponderObject)
        return m_nextResponder;
    return naturalNextResponder();
}

void Responder::setNextResponder(Responder *responder)
{
    m_nextResponder = responder;
    m_nextResponderObject = responder ? responder->responderObject() : nullptr;
}

void Responder::addActionHandler(const QString &selector, ActionHandler handler)
{
    m_actions.insert(selector, std::move(handler));
}

void Responder::removeActionHandler(const QString &selector)
{
    m_actions.remove(selector);
}

bool Responder::respondsToAction(const QString &selector) const
{
    return m_actions.contains(selector);
}

bool Responder::performAction(const QString &selector, QObject *sender)
{
    const auto found = m_actions.constFind(selector);
    if (found == m_actions.constEnd())
        return false;
    // A copy: the handler may replace or remove its own registration.
    const ActionHandler handler = found.value();
    handler(sender);
    // True means that a handler was found and run; what the handler achieved is not reported.
    return true;
}

bool Responder::tryToPerform(const QString &selector, QObject *sender)
{
    Responder *target = searchForAction(selector, this);
    return target && target->performAction(selector, sender);
}

void Responder::doCommandBySelector(const QString &selector)
{
    if (!tryToPerform(selector, nullptr))
        Application::shared().beep();
}

Responder *Responder::supplementalTargetForAction(const QString &, QObject *)
{
    return nullptr;
}

bool Responder::validateUserInterfaceItem(UserInterfaceItem &)
{
    return true;
}

Responder *Responder::searchForAction(const QString &selector, Responder *start)
{
    QSet<const Responder *> seen;
    for (Responder *responder = start; responder && !seen.contains(responder);
         responder = responder->nextResponder()) {
        if (responder->respondsToAction(selector))
            return responder;
        // With links A to B to A, the walk tests both, meets A again and returns null.
        seen.insert(responder);
    }
    return nullptr;
}

void Responder::forwardAction(const QString &selector, QObject *sender)
{
    // Starting past this responder lets a handler forward its own selector without finding itself
    // first.
    Responder *target = searchForAction(selector, nextResponder());
    if (!target || !target->performAction(selector, sender))
        Application::shared().beep();
}

bool Responder::validateUserInterfaceItemByNextResponder(UserInterfaceItem &item)
{
    Responder *target = searchForAction(item.action(), nextResponder());
    return target && target->validateUserInterfaceItem(item);
}

bool Responder::isDescendantOfResponder(const Responder *responder) const
{
    QSet<const Responder *> seen;
    // The walk starts here, so a responder counts as its own descendant; a null argument gives
    // false.
    for (const Responder *link = this; link && !seen.contains(link); link = link->nextResponder()) {
        if (link == responder)
            return true;
        seen.insert(link);
    }
    return false;
}

Responder *Responder::fromObject(QObject *object)
{
    return dynamic_cast<Responder *>(object);
}

} // namespace Platform
