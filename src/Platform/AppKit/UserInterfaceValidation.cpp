/*
 * Decides whether items are enabled by finding the target of their action and asking it. One
 * shared instance, a child of the application, filters the application's events and revalidates
 * the registered actions, at once or on a later run loop pass. Menus are validated separately, as
 * they are about to show. Registered actions are held weakly, so deleted ones read as null and are
 * skipped.
 */
#include "Platform/AppKit/UserInterfaceValidation.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace Platform {

namespace {
QPointer<UserInterfaceValidation> &sharedInstance()
{
    static QPointer<UserInterfaceValidation> instance;
    return instance;
}
} // namespace

UserInterfaceValidation &UserInterfaceValidation::shared()
{
    QPointer<UserInterfaceValidation> &instance = sharedInstance();
    if (!instance) {
        instance = new UserInterfaceValidation;
        instance->setParent(qApp);
    }
    return *instance;
}

UserInterfaceValidation::UserInterfaceValidation()
{
    qApp->installEventFilter(this);
}

UserInterfaceValidation::~UserInterfaceValidation()
{
    // Cancels the pending pass. qApp can already be null below, since QObject's base destructor
    // deletes the application's children after QCoreApplication has cleared its instance.
    if (m_scheduled)
        m_scheduled->invalidate();
    if (qApp)
        qApp->removeEventFilter(this);
}

bool UserInterfaceValidation::validate(UserInterfaceItem &item)
{
    Application &application = Application::shared();
    bool enabled = false;
    // Enabled starts false, so a showing modal window, an empty selector or the lack of a target
    // each disables the item.
    if (!application.isModalWindowShowing() && !item.action().isEmpty()) {
        if (Responder *target
            = application.targetForAction(item.action(), item.target(), item.senderObject()))
            enabled = target->validateUserInterfaceItem(item);
    }
    item.setEnabled(enabled);
    return enabled;
}

bool UserInterfaceValidation::validateAction(QAction *action)
{
    ActionItem item(action);
    return validate(item);
}

void UserInterfaceValidation::addAction(QAction *action)
{
    if (!action || m_actions.contains(action))
        return;
    // Drops entries whose action has been deleted, so the list does not grow with dead pointers.
    m_actions.removeAll(nullptr);
    m_actions.append(action);
}

void UserInterfaceValidation::forgetAction(QAction *action)
{
    // Reads the pointer directly instead of calling shared(), so that forgetting an action never
    // creates the instance, for example during shutdown.
    if (UserInterfaceValidation *instance = sharedInstance())
        instance->m_actions.removeAll(action);
}

void UserInterfaceValidation::watchMenu(QMenu *menu)
{
    connect(menu, &QMenu::aboutToShow, this, [menu] {
        if (const auto *own = qobject_cast<const Menu *>(menu); own && !own->autoenablesItems())
            return;
        // Held weakly: a validator may remove items of this very menu.
        const QList<QAction *> shown = menu->actions();
        const QList<QPointer<QAction>> actions(shown.cbegin(), shown.cend());
        for (const QPointer<QAction> &action : actions) {
            // Separators, submenu entries and actions that carry no selector property keep the
            // state they have.
            if (action && !action->isSeparator() && !action->menu()
                && action->property("selector").isValid())
                validateAction(action);
        }
    });
}

void UserInterfaceValidation::validateAll()
{
    // A validation may run the event loop (a save), and an item may go meanwhile: each is
    // validated only while it is still known.
    const QList<QPointer<QAction>> actions = m_actions;
    for (const QPointer<QAction> &action : actions) {
        if (action && m_actions.contains(action))
            validateAction(action);
    }
}

void UserInterfaceValidation::scheduleValidation()
{
    // One pending pass is enough: a press and a release before it runs lead to a single
    // validation.
    if (m_scheduled)
        return;
    QPointer<UserInterfaceValidation> guard(this);
    m_scheduled = RunLoop::main().perform([guard] {
        if (!guard)
            return;
        // Cleared before validating, so that events arriving while a validator runs can schedule a
        // further pass.
        guard->m_scheduled.reset();
        guard->validateAll();
    });
}

bool UserInterfaceValidation::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // Validated at once because Qt sends this event before it matches shortcuts; a deferred pass
    // would come too late to decide whether the key's action is enabled.
    case QEvent::ShortcutOverride:
        validateAll();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
        scheduleValidation();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Platform
