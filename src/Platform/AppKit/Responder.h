#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace Platform {

class UserInterfaceItem;

/*!
    \brief A link of the responder chain: something that may answer action messages.

    Action messages are named by their selector text ("newProject:", "insertNewline:"). A
    responder answers an action when it registered a handler for it with addActionHandler(), or when
   a subclass overrides respondsToAction() and performAction(). The sender is the object that sent
    the action (a QAction, a control, or null).

        MyController::MyController()
        {
            addActionHandler(u"newProject:"_s, [this](QObject *sender) { newProject(sender); });
        }

    The chain is formed by nextResponder(): an explicit one set with setNextResponder(), or the
    subclass's natural one (the superview of a view, the window controller of a window).

    \note Responders are not QObjects themselves, but every concrete responder is one
    (responderObject()); links to other responders are held weakly through it, so a responder
    that goes away drops out of the chain. Main thread only.
*/
class Responder
{
public:
    using ActionHandler = std::function<void(QObject *sender)>;

    Responder() = default;
    virtual ~Responder();
    Responder(const Responder &) = delete;
    Responder &operator=(const Responder &) = delete;

    // The QObject this responder is (the view, window or controller itself).
    virtual QObject *responderObject() = 0;

    // The next link: the explicit one when set and still alive, else naturalNextResponder().
    virtual Responder *nextResponder() const;
    // Sets (or with null clears) the explicit next responder.
    virtual void setNextResponder(Responder *responder);
    // The link used while no explicit one is set; none by default.
    virtual Responder *naturalNextResponder() const { return nullptr; }

    // Registers \a handler for \a selector, replacing an earlier one.
    void addActionHandler(const QString &selector, ActionHandler handler);
    void removeActionHandler(const QString &selector);

    // Whether this responder itself answers \a selector.
    virtual bool respondsToAction(const QString &selector) const;
    // Performs \a selector with \a sender; false when it does not answer it.
    virtual bool performAction(const QString &selector, QObject *sender);

    // Performs \a selector on the first responder from this one along the chain that answers
    // it; false when none did. Stops at a responder seen before (no loops).
    bool tryToPerform(const QString &selector, QObject *sender);
    // A key command: like tryToPerform, and beeps when nobody answered.
    virtual void doCommandBySelector(const QString &selector);

    // Another object that handles \a selector on this responder's behalf (the active editor of
    // a window controller). None by default.
    virtual Responder *supplementalTargetForAction(const QString &selector, QObject *sender);

    // Whether \a item (whose action this responder answers) is available now. Enabled by default.
    // A validator may also hide, check or retitle the item.
    virtual bool validateUserInterfaceItem(UserInterfaceItem &item);

    // First-responder status: whether the responder takes it, and whether it gives it up
    // (a field editor whose text does not validate refuses).
    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // The first responder from \a start along its chain that answers \a selector, or null.
    static Responder *searchForAction(const QString &selector, Responder *start);
    // Sends \a selector from the next responder on (tryToPerform); beeps when nobody answered.
    void forwardAction(const QString &selector, QObject *sender);
    // Asks the first responder above this one that answers the item's action; none -> false.
    bool validateUserInterfaceItemByNextResponder(UserInterfaceItem &item);
    // Whether \a responder is this one or lies on its chain of next responders.
    bool isDescendantOfResponder(const Responder *responder) const;

    // The responder a QObject is (a view, a window, a controller), or null.
    static Responder *fromObject(QObject *object);

private:
    QHash<QString, ActionHandler> m_actions;
    Responder *m_nextResponder = nullptr;
    QPointer<QObject> m_nextResponderObject;
};

} // namespace Platform
