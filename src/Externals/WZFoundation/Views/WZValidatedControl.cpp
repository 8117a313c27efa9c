#include "Externals/WZFoundation/Views/WZValidatedControl.h"

#include "Externals/WZFoundation/Views/WZValidatedControl_p.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"
#include "Externals/WZFoundation/Observations/WZNotificationObservation.h"
#include "Externals/WZFoundation/Views/NSToolbar+WZValidation.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/Window.h"

#include <QEvent>
#include <QWidget>

WZValidatedControlState::WZValidatedControlState(QWidget *control,
                                                 Platform::UserInterfaceItem *item,
                                                 const QString &invocationName)
    : QObject(control)
    , m_control(control)
    , m_item(item)
{
    QPointer<WZValidatedControlState> weakSelf(this);
    m_delayedInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weakSelf] {
            if (weakSelf)
                weakSelf->validate();
        },
        WZDelayedInvocation::OptionNotPausable, invocationName);
    m_delayedInvocation->setDelay(0.1);
    control->installEventFilter(this);
    watchAncestors();
    syncInstalled();
}

WZValidatedControlState::~WZValidatedControlState()
{
    if (m_majorEvents)
        m_majorEvents->cancel();
    if (m_validateItems)
        m_validateItems->cancel();
    m_delayedInvocation->cancel();
}

Platform::Responder *WZValidatedControlState::weakTarget() const
{
    return m_targetObject ? m_target : nullptr;
}

void WZValidatedControlState::setTarget(Platform::Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
    m_delayedInvocation->schedule();
}

void WZValidatedControlState::setAction(const QString &action)
{
    m_action = action;
    m_delayedInvocation->schedule();
}

void WZValidatedControlState::validate()
{
    if (!m_autovalidates)
        return;
    auto *window = qobject_cast<Platform::Window *>(m_control->window());
    if (!window || !window->isVisible() || window->attachedSheet()
        || !m_control->isVisibleTo(window))
        return;
    if (m_action.isEmpty()) {
        m_control->setEnabled(false);
        return;
    }
    Platform::Responder *target
        = Platform::Application::shared().targetForAction(m_action, weakTarget(), m_control);
    if (!target) {
        m_control->setEnabled(false);
        return;
    }
    m_control->setEnabled(target->validateUserInterfaceItem(*m_item));
}

void WZValidatedControlState::sendAction()
{
    if (!m_action.isEmpty())
        Platform::Application::shared().sendActionFromEvent(m_action, weakTarget(), m_control);
}

void WZValidatedControlState::viewDidInstall()
{
    QPointer<WZValidatedControlState> weakSelf(this);
    m_majorEvents = WZMajorEventObservation::observationWithBlock([weakSelf](auto &, const auto &) {
        if (weakSelf)
            weakSelf->m_delayedInvocation->schedule();
    });
    m_validateItems = WZNotificationObservation::observationWithCenter(
        nullptr, WZValidateItemsNotification, nullptr, [weakSelf](auto &, const auto &) {
            if (weakSelf)
                weakSelf->m_delayedInvocation->invoke();
        });
    m_delayedInvocation->schedule();
    m_installed = true;
}

void WZValidatedControlState::viewWillUninstall()
{
    if (m_majorEvents)
        m_majorEvents->cancel();
    if (m_validateItems)
        m_validateItems->cancel();
    m_majorEvents.reset();
    m_validateItems.reset();
    m_delayedInvocation->cancel();
    m_installed = false;
}

void WZValidatedControlState::syncInstalled()
{
    const bool inWindow = qobject_cast<Platform::Window *>(m_control->window()) != nullptr;
    if (m_installed && !inWindow)
        viewWillUninstall();
    else if (!m_installed && inWindow)
        viewDidInstall();
}

void WZValidatedControlState::watchAncestors()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *widget = m_control->parentWidget(); widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
}

bool WZValidatedControlState::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchAncestors();
        syncInstalled();
    } else if (watched == m_control && event->type() == QEvent::Show) {
        // A control made inside a window is placed there before any parent change reaches it.
        if (m_watched.isEmpty())
            watchAncestors();
        syncInstalled();
    }
    return QObject::eventFilter(watched, event);
}

WZValidatedControl::~WZValidatedControl()
{
    // Runs before the control's widget part goes: no observation outlives the item it validates.
    delete m_state;
}

void WZValidatedControl::setUpValidation(QWidget *control, const QString &invocationName)
{
    m_state = new WZValidatedControlState(control, this, invocationName);
}

Platform::Responder *WZValidatedControl::weakTarget() const
{
    return m_state->weakTarget();
}
void WZValidatedControl::setTarget(Platform::Responder *target)
{
    m_state->setTarget(target);
}
void WZValidatedControl::setAction(const QString &action)
{
    m_state->setAction(action);
}
void WZValidatedControl::setTag(qint64 tag)
{
    m_state->setTag(tag);
}
bool WZValidatedControl::autovalidates() const
{
    return m_state->autovalidates();
}
void WZValidatedControl::setAutovalidates(bool on)
{
    m_state->setAutovalidates(on);
}
bool WZValidatedControl::isInstalled() const
{
    return m_state->isInstalled();
}
WZDelayedInvocation &WZValidatedControl::delayedInvocation() const
{
    return m_state->delayedInvocation();
}
void WZValidatedControl::validateButton()
{
    m_state->validate();
}
void WZValidatedControl::sendAction()
{
    m_state->sendAction();
}
QString WZValidatedControl::action() const
{
    return m_state->action();
}
qint64 WZValidatedControl::tag() const
{
    return m_state->tag();
}
