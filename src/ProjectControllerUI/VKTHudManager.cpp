#include "ProjectControllerUI/VKTHudManager.h"

#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTHudLayer.h"
#include "ProjectControllerUI/VKTHudWindow.h"
#include "ProjectControllerUI/VKTWindow.h"

VKTHudManager::VKTHudManager(QObject *parent)
    : QObject(parent)
{
    QPointer<VKTHudManager> guard(this);
    m_resizeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::WindowWillStartLiveResizeNotification, nullptr,
        [guard](const Platform::Notification &notification) {
            if (guard)
                guard->windowWillStartLiveResize(notification);
        },
        QStringLiteral("VKTHudManager"));
}

VKTHudManager::~VKTHudManager()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_resizeObservation);
}

QList<VKTHudLayer *> VKTHudManager::container() const
{
    QList<VKTHudLayer *> list;
    for (const QPointer<VKTHudLayer> &hud : m_container) {
        if (hud)
            list.append(hud);
    }
    return list;
}

void VKTHudManager::showHudWithText(const QString &text, VKTWindow *parentWindow)
{
    if (m_muted || !parentWindow)
        return;
    m_currentParentWindow = parentWindow;
    VKTHudWindow *hudWindow = parentWindow->hudWindow();
    if (!hudWindow) {
        hudWindow = new VKTHudWindow(parentWindow);
        parentWindow->setHudWindow(hudWindow);
        parentWindow->addChildWindow(hudWindow);
        m_hudParents.removeAll(nullptr);
        if (!m_hudParents.contains(parentWindow))
            m_hudParents.append(parentWindow);
    }

    // The eight newest stay unless they have faded away; the others go.
    const QList<VKTHudLayer *> shown = container();
    QList<QPointer<VKTHudLayer>> kept;
    for (qsizetype index = 0; index < shown.size(); ++index) {
        VKTHudLayer *hud = shown.at(index);
        if (index >= shown.size() - (maximumHuds - 1) && hud->opacity() > 0) {
            kept.append(hud);
        } else {
            hud->fadeOut();
            hud->removeFromSuperlayer();
        }
    }
    m_container = kept;

    auto *hud = new VKTHudLayer(text, hudWindow->devicePixelRatioF(), hudWindow);
    if (m_container.isEmpty()) {
        hudWindow->resetContentview();
        hudWindow->addFirstHud(hud);
    } else {
        hudWindow->addHud(hud);
    }
    m_container.append(hud);
    hud->fadeIn();
}

void VKTHudManager::windowWillStartLiveResize(const Platform::Notification &notification)
{
    // Only the window that resizes loses its HUD; its sender is one of the windows given one.
    m_hudParents.removeAll(nullptr);
    VKTWindow *resizing = nullptr;
    for (const QPointer<VKTWindow> &window : std::as_const(m_hudParents)) {
        if (static_cast<const Platform::Window *>(window.data()) == notification.object) {
            resizing = window;
            break;
        }
    }
    if (!resizing || !resizing->hudWindow())
        return;
    VKTHudWindow *hudWindow = resizing->hudWindow();
    QList<QPointer<VKTHudLayer>> kept;
    for (VKTHudLayer *hud : container()) {
        if (hud->superlayer() == hudWindow)
            hud->removeFromSuperlayer();
        else
            kept.append(hud);
    }
    m_container = kept;
    resizing->removeChildWindow(hudWindow);
    hudWindow->hide();
    resizing->setHudWindow(nullptr);
    m_hudParents.removeAll(resizing);
    if (m_currentParentWindow == resizing)
        m_currentParentWindow = nullptr;
}
