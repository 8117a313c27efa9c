/*
 * Copies the leader's vertical position whenever the leader's clip view reports a bounds change. A
 * single observer token and a guarded leader pointer hold the link, and stopSynchronizing() clears
 * both, so it may be called at any time, also twice.
 */
#include "InterfaceUI/Views/VKTSynchroScrollView.h"

#include "Platform/AppKit/ClipView.h"

VKTSynchroScrollView::VKTSynchroScrollView(QWidget *parent)
    : Platform::ScrollView(parent)
{ }

VKTSynchroScrollView::~VKTSynchroScrollView()
{
    stopSynchronizing();
}

void VKTSynchroScrollView::setSynchronizedScrollView(Platform::ScrollView *leader)
{
    stopSynchronizing();
    if (!leader)
        return;
    m_leader = leader;
    Platform::ClipView *clip = leader->contentView();
    // Following starts with the leader's next bounds change; the current position is not taken
    // over here.
    clip->setPostsBoundsChangedNotifications(true);
    m_token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSViewBoundsDidChangeNotification, clip,
        [this](const Platform::Notification &notification) {
            synchronizedViewContentBoundsDidChange(notification);
        },
        QStringLiteral("VKTSynchroScrollView"));
}

void VKTSynchroScrollView::stopSynchronizing()
{
    if (m_token)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_token);
    m_token = 0;
    m_leader = nullptr;
}

void VKTSynchroScrollView::synchronizedViewContentBoundsDidChange(
    const Platform::Notification &notification)
{
    const auto *leaderClip = static_cast<const Platform::ClipView *>(notification.object);
    // Ignores notifications after the leader is gone (the QPointer is null) or from a clip view
    // that is no longer its content view.
    if (!leaderClip || !m_leader || leaderClip != m_leader->contentView())
        return;
    const Platform::Point leaderOrigin = leaderClip->documentVisibleRect().origin;
    const Platform::Point own = contentView()->bounds().origin;
    // Equal heights end the exchange when two views follow each other: A moves to 50, B follows to
    // 50, and B's notification finds A already there.
    if (own == leaderOrigin || own.y == leaderOrigin.y)
        return;
    contentView()->scrollToPoint(Platform::Point(own.x, leaderOrigin.y));
    reflectScrolledClipView(contentView());
}
