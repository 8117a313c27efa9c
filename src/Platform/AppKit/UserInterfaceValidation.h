#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;

namespace Platform {

class Timer;
class UserInterfaceItem;

/*!
    \brief Validation of menu items, toolbar items and buttons through the responder chain.

    validate() applies the rules: while a modal window is up every item is off; an item without
    an action is off; otherwise the target for its action is found (its explicit target, or the
    chains of Application::targetForAction()); no target: off; else the target's
    validateUserInterfaceItem() decides, and may also hide, check or retitle the item.

    The scheduler validates the items it knows (actions made with ActionItem::configure() and
    added here, and the actions of watched menus) before a watched menu opens, before a key
    equivalent fires (on the shortcut-override event, ahead of Qt's shortcut dispatch, so an
    action disabled by a stale validation can still fire once it is valid again), and once,
    coalesced, on the next pass after major events (mouse and key presses, window activation,
    focus changes).

    \note Main thread only. Items are held weakly.
*/
class UserInterfaceValidation : public QObject
{
    Q_OBJECT

public:
    static UserInterfaceValidation &shared();

    // Applies the rules to \a item (sets its enabled state) and returns the answer.
    static bool validate(UserInterfaceItem &item);
    static bool validateAction(QAction *action);

    void addAction(QAction *action);
    // Forgets \a action at once. An item being destroyed calls this first: its weak reference
    // reads non-null until the QObject part goes, and a validation run by the event loop
    // meanwhile (a save during the destruction of a menu) would reach a half-destroyed item.
    static void forgetAction(QAction *action);
    void watchMenu(QMenu *menu);
    // Validates every known item now.
    void validateAll();
    // Validates every known item once on a later pass of the run loop.
    void scheduleValidation();
    bool isValidationScheduled() const { return m_scheduled != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UserInterfaceValidation();
    ~UserInterfaceValidation() override;

    QList<QPointer<QAction>> m_actions;
    std::shared_ptr<Timer> m_scheduled;
};

} // namespace Platform
