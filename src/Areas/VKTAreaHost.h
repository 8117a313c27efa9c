#pragma once

#include "Areas/VKTAreaDragTargetView.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Interface/VKTRestorable.h"
#include "Platform/AppKit/TrackingArea.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Rect.h"

#include <QPointer>

#include <functional>
#include <memory>

class VKTArea;
class VKTAreaContainerView;
class VKTAreaHost;
class VKTGradientView;
class WZDelayedInvocation;
class WZSeparator;

// Side codes of dropping and duplicating: above and below the target in a stacked split, left
// and right of it in a side-by-side split, or into its tabs.
using VKTAreaSide = quint64;

/*!
    \brief What an area host asks and tells its owner, the window controller: every question and
    report is optional. A question the delegate does not answer is answered YES.
*/
class VKTAreaHostDelegate
{
public:
    virtual ~VKTAreaHostDelegate();

    virtual void didMakeAreaActive(VKTAreaHost *host, VKTArea *area) { }
    virtual void didSelectArea(VKTAreaHost *host, VKTArea *area) { }
    virtual bool shouldPruneArea(VKTAreaHost *host, VKTArea *area) { return true; }
    virtual bool shouldMaximizeArea(VKTAreaHost *host, VKTArea *area) { return true; }
    virtual void didCollapseArea(VKTAreaHost *host, VKTArea *area) { }
    virtual void didUncollapseArea(VKTAreaHost *host, VKTArea *area) { }
    virtual bool shouldCloseArea(VKTAreaHost *host, VKTArea *area) { return true; }
    virtual void willCloseArea(VKTAreaHost *host, VKTArea *area) { }
    virtual void didCloseArea(VKTAreaHost *host, VKTArea *area) { }
    virtual void addSplitArea(VKTAreaHost *host, VKTArea *tabArea) { }
    virtual void removeSplitArea(VKTAreaHost *host, VKTArea *tabArea) { }
    virtual bool shouldDragAreaToLeaveTabArea(VKTAreaHost *host, VKTArea *area, VKTArea *tabArea)
    {
        return true;
    }
    virtual bool shouldDragAreaAtArea(VKTAreaHost *host, VKTArea *area, VKTArea *target,
                                      VKTAreaSide side)
    {
        return true;
    }
    virtual void didDragAreaAtArea(VKTAreaHost *host, VKTArea *area, VKTArea *target,
                                   VKTAreaSide side)
    { }
    virtual bool shouldDragAreaToLeaveAtRect(VKTAreaHost *host, VKTArea *area,
                                             const Platform::Rect &screenRect)
    {
        return true;
    }
    virtual void didDragAreaToLeaveAtRect(VKTAreaHost *host, VKTArea *area,
                                          const Platform::Rect &screenRect)
    { }
    virtual void areaHostDidShowHoverArea(VKTAreaHost *host, bool left) { }
    virtual void areaHostDidHideHoverArea(VKTAreaHost *host, bool left) { }
    virtual bool shouldDuplicateArea(VKTAreaHost *host, VKTArea *area, VKTAreaSide side)
    {
        return true;
    }
    virtual void duplicateArea(VKTAreaHost *host, VKTArea *area, VKTAreaSide side) { }
};

/*!
    \brief The view at the root of an area tree: it shows the root area's view in a container
    filling itself, keeps the active area (which follows the keyboard focus), shows one area
    maximised or a side area hovering over the content, saves and restores the tree's state with
    the active area, and passes every question of policy to its delegate.

    setArea() replaces the root: the old root's tree loses its host, the new one's gets this
    host; an area shown by another host leaves that host first. The host adopts a root that has
    no QObject parent (and lets it go again as compound areas let their children go); a root
    that has an owner stays with it (the preferences window keeps its panes and swaps them).
    Containers and hosts never delete an area's view.

    The host follows VKTWindowDidMakeFirstResponderNotification of its own window: the first
    activatable area of this host on the new first responder's chain becomes active. The hover
    area hides 1.0 s after the mouse left it (the delayed invocation "VKTAreaHost
    hideHoverInvocation"), unless the focus is inside it or a sheet is up.

    Saved state: "Area" (the root's state) and, with an active area, "ActiveArea", its index path
    as "0,2,1" ("" for the root). Restoring ignores an "ActiveArea" whose pieces are not all
    non-negative integers.

    While a tab of any tab area of the program is dragged (between
    VKTAreaWillStartDraggingNotification and VKTAreaDidEndDraggingNotification of any sender),
    the host shows its drop overlay (VKTAreaDragTargetView) above its tree; the overlay's
    questions go to the delegate's shouldDragAreaAtArea() and its drops to didDragAreaAtArea().

    Key-value observable: "area", "activeArea", "maximizedArea", "hoverArea".

    \note Main thread.
*/
class VKTAreaHost : public WZView, public VKTRestorable, public VKTAreaDragTargetViewDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTAreaHost, WZView)

public:
    using EnumerationBlock = std::function<void(VKTArea *area, bool *stop)>;

    explicit VKTAreaHost(const QRect &frame = {}, QWidget *parent = nullptr);
    ~VKTAreaHost() override;

    VKTArea *area() const;
    void setArea(VKTArea *area);
    VKTAreaContainerView *containerView() const { return m_containerView; }
    VKTAreaDragTargetView *areaDragTargetView() const { return m_areaDragTargetView; }

    VKTArea *activeArea() const;
    // \a area must be null or an activatable area of this host's tree. When the focus lies in
    // the old active area and the window refuses to give it up, nothing changes.
    void makeAreaActive(VKTArea *area);
    void didSelectArea(VKTArea *area);
    // Puts \a area beside \a target (sides 0 to 3) or into its tabs (side 4), making the split
    // and tab areas this needs; the caller prunes afterwards. A side outside 0 to 4, or an area
    // that is the target or one of its ancestors, is refused (soft assertion) and nothing changes.
    void insertArea(VKTArea *area, VKTArea *target, VKTAreaSide side);
    void pruneUnnecessaryAreas();
    // The root first, then the root's walk (a compound root); nothing without a root.
    void enumerateAreaWithOptions(quint64 options, const EnumerationBlock &block);
    bool isMaximizedArea(const VKTArea *area) const;
    VKTArea *maximizedArea() const;
    VKTArea *hoverArea() const;
    bool hoverSideLeft() const { return m_hoverSideLeft; }
    bool isHidingHoverView() const { return m_hidingHoverView; }
    WZSeparator *hoverSeparator() const;
    VKTGradientView *hoverShadowView() const;
    Platform::TrackingArea *hoverTrackingArea() const { return m_hoverTrackingArea.get(); }
    // The pending delayed hide of the hover area, or null.
    WZDelayedInvocation *hideHoverInvocation() const { return m_hideHoverInvocation.get(); }

    // Reports from compound areas, passed on to the delegate.
    bool shouldPruneArea(VKTArea *area);
    bool shouldMaximizeArea(VKTArea *area);
    void didCollapseArea(VKTArea *area);
    void didUncollapseArea(VKTArea *area);
    bool shouldCloseArea(VKTArea *area);
    void willCloseArea(VKTArea *area);
    void didCloseArea(VKTArea *area);
    void didAddSplitArea(VKTArea *tabArea);
    void didRemoveSplitArea(VKTArea *tabArea);
    bool shouldDragAreaToLeaveTabArea(VKTArea *area, VKTArea *tabArea);
    bool shouldDragAreaToLeaveAtRect(VKTArea *area, const Platform::Rect &screenRect);
    void didDragAreaToLeaveAtRect(VKTArea *area, const Platform::Rect &screenRect);
    bool shouldDuplicateArea(VKTArea *area, VKTAreaSide side);
    // The overlay's questions, passed on to the delegate.
    bool areaDragTargetViewShouldDragArea(VKTAreaDragTargetView *view, VKTArea *area,
                                          VKTArea *target, quint64 side) override;
    void areaDragTargetViewDidDragArea(VKTAreaDragTargetView *view, VKTArea *area, VKTArea *target,
                                       quint64 side) override;

    // Commands.
    void didMaximizeArea(VKTArea *area);
    void didMinimizeArea(VKTArea *area);
    void showHoverArea(VKTArea *area, bool left);
    void hideHoverArea(VKTArea *area, bool delayed);
    void moveAreaToNewWindow(VKTArea *area, const Platform::Rect &screenFrame);
    void duplicateArea(VKTArea *area, VKTAreaSide side);

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();

    // Not owned: the owner clears it before going.
    VKTAreaHostDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTAreaHostDelegate *delegate) { m_delegate = delegate; }

    // Called by an area whose host changes from this one to another or none (its subtree follows
    // one by one): a maximised or hover area gives its view back to its parent's layout, or out
    // of the host's view tree when it has no parent, so that no view of an area outside the tree
    // stays in the host.
    void areaWillLeave(VKTArea *area);

    // The seconds after which a scheduled hide of the hover area runs.
    static constexpr double HoverHideDelay = 1.0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class HoverTracking;

    void firstResponderDidChange(const Platform::Notification &notification);
    bool firstResponderLiesIn(const VKTArea *area) const;
    void removeHoverDecorations();
    void hoverMouseMoved(bool entered, const QPointF &location);
    Platform::Rect areaFrameInHost(VKTArea *area);

    QPointer<VKTArea> m_area;
    QPointer<VKTArea> m_activeArea;
    QPointer<VKTArea> m_maximizedArea;
    QPointer<VKTArea> m_hoverArea;
    bool m_hoverSideLeft = false;
    bool m_hidingHoverView = false;
    VKTAreaHostDelegate *m_delegate = nullptr;
    VKTAreaContainerView *m_containerView = nullptr;
    std::shared_ptr<WZDelayedInvocation> m_hideHoverInvocation;
    std::unique_ptr<HoverTracking> m_hoverTracking;
    std::shared_ptr<Platform::TrackingArea> m_hoverTrackingArea;
    QPointer<WZSeparator> m_hoverSeparator;
    QPointer<VKTGradientView> m_hoverShadowView;
    Platform::NotificationCenter::ObserverToken m_firstResponderToken = 0;
    QPointer<VKTAreaDragTargetView> m_areaDragTargetView;
    Platform::NotificationCenter::ObserverToken m_dragStartToken = 0;
    Platform::NotificationCenter::ObserverToken m_dragEndToken = 0;
};
