#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

class QAction;
class QObject;

namespace Platform {

class Responder;

// The state column of a menu item or the value of a check box: off 0, on 1, mixed -1.
enum class ControlState : int { Off = 0, On = 1, Mixed = -1 };

/*!
    \brief An item that sends an action and is validated before it shows or fires: a menu item,
    a toolbar item, a button.

    The item names its action by selector text and may name an explicit target (null: the
    responder chain finds one). Validators read action(), tag() and representedObject(), and may
    change what the item shows through the setters, which do nothing by default.
*/
class UserInterfaceItem
{
public:
    virtual ~UserInterfaceItem();

    virtual QString action() const = 0;
    virtual qint64 tag() const { return 0; }
    virtual QVariant representedObject() const { return {}; }
    // The explicit target, or null for the responder chain.
    virtual Responder *target() const { return nullptr; }
    // The object passed as the sender of the action.
    virtual QObject *senderObject() { return nullptr; }

    virtual void setEnabled(bool) { }
    virtual void setHidden(bool) { }
    virtual void setState(ControlState) { }
    virtual void setTitle(const QString &) { }
};

/*!
    \brief A QAction as a validated item: its selector, tag, represented object and target are
    kept on the action itself (dynamic properties "selector", "tag", "representedObject"), so any
    QAction of a menu or a tool bar can carry them.

    Triggering the action sends its selector through Application::sendAction(). The mixed state,
    which QAction lacks, shows as a checked action with the property "mixed" set.
    \note Does not own the action; an item whose action is gone does nothing.
*/
class ActionItem : public UserInterfaceItem
{
public:
    explicit ActionItem(QAction *action);

    // Gives \a action its selector (and tag) and connects its triggered() signal to the
    // application's sendAction(). Returns the action.
    static QAction *configure(QAction *action, const QString &selector, qint64 tag = 0);
    // The target is held weakly: once it is gone the item goes through the responder chain.
    static void setTarget(QAction *action, Responder *target);
    static void setRepresentedObject(QAction *action, const QVariant &object);
    // The state a validator gave the action.
    static ControlState state(const QAction *action);

    QString action() const override;
    qint64 tag() const override;
    QVariant representedObject() const override;
    Responder *target() const override;
    QObject *senderObject() override;

    void setEnabled(bool enabled) override;
    void setHidden(bool hidden) override;
    void setState(ControlState state) override;
    void setTitle(const QString &title) override;

    QAction *qAction() const;

private:
    QPointer<QAction> m_action;
};

} // namespace Platform
