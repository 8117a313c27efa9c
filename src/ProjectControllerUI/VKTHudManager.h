#pragma once

#include "Platform/Foundation/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QPointer>

class VKTHudLayer;
class VKTWindow;

/*!
    \brief Shows short messages as HUD notices over a window: at most nine at once (the eight
    newest kept plus the new one), on a HUD window made for the window on its first message and
    kept as its hudWindow.

    A window that starts a live resize loses its HUD window and the notices shown on it; the next
    message there makes a new one. Other windows keep theirs.

    \note Main thread only.
*/
class VKTHudManager : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maximumHuds = 9;

    explicit VKTHudManager(QObject *parent = nullptr);
    ~VKTHudManager() override;

    bool isMuted() const { return m_muted; }
    void setMute(bool muted) { m_muted = muted; }

    void showHudWithText(const QString &text, VKTWindow *parentWindow);

    // The messages shown, oldest first.
    QList<VKTHudLayer *> container() const;
    VKTWindow *currentParentWindow() const { return m_currentParentWindow; }

private:
    void windowWillStartLiveResize(const Platform::Notification &notification);

    bool m_muted = false;
    QList<QPointer<VKTHudLayer>> m_container;
    QPointer<VKTWindow> m_currentParentWindow;
    // The windows given a HUD window, to know a notice's sender without reading through it.
    QList<QPointer<VKTWindow>> m_hudParents;
    Platform::NotificationCenter::ObserverToken m_resizeObservation = 0;
};
