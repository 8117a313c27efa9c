#pragma once

#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Rect.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>

class VKTHudLayer;

// Makes \a window an overlay: frameless and translucent over a clear background, ignoring the
// mouse, never key or main, shown without activation and out of the Windows menu (the HUD
// window, the preview window of media assets).
void VKTMakeOverlayWindow(Platform::Window &window);

/*!
    \brief The transparent, click-through window laid over a window to show HUD notices.

    Made over a parent window (as large as the parent, frameless, translucent, never key or
    main, ignoring the mouse, out of the Windows menu); the HUD manager attaches it as a child
    window of its parent. The notices live on one scroller, "hudscroller", as the design's
    layers do, y up: its frame is the parent's size, the height of its contents rectangle is the
    stacked height of the notices, and scrolling moves its visible origin. Notices are painted;
    only their opacity and the scroll of a later notice animate (Platform::AnimationContext).

    \note Main thread only.
*/
class VKTHudWindow : public Platform::Window
{
    Q_OBJECT
    Q_PROPERTY(double scrollY READ scrollY WRITE setScrollY)

public:
    static inline const QString scrollLayerName = QStringLiteral("hudscroller");

    explicit VKTHudWindow(Platform::Window *parentWindow);
    ~VKTHudWindow() override;

    Platform::Rect scrollLayerFrame() const { return m_scrollFrame; }
    Platform::Rect contentsRect() const { return m_contentsRect; }
    Platform::Point scrollPosition() const { return Platform::Point(0, m_scrollY); }

    // Places the first notice after a reset, at once.
    void addFirstHud(VKTHudLayer *hud);
    // Places a further notice below the earlier ones; the scroll animates.
    void addHud(VKTHudLayer *hud);
    // Contents rectangle back to the unit rectangle, scroll position (0, 0).
    void resetContentview();

    // The notices shown, in the order they were added.
    QList<VKTHudLayer *> huds() const;
    // Takes \a hud out (it is not deleted).
    void removeHud(VKTHudLayer *hud);

    // Where \a hud is painted, in widget coordinates.
    QRectF widgetRectOfHud(const VKTHudLayer *hud) const;

    double scrollY() const { return m_scrollY; }
    void setScrollY(double y);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place(VKTHudLayer *hud);
    void adopt(VKTHudLayer *hud);
    // Repaints where \a hud was last painted and where it is now.
    void hudChanged(VKTHudLayer *hud);
    // The window is only where a notice shows: without a compositing manager the clear rest of a
    // window as large as its parent would be drawn black over the parent. Hidden while no notice
    // shows; shown again with the next one while its parent is visible.
    void updateVisibleRegion();

    Platform::Rect m_scrollFrame;
    Platform::Rect m_contentsRect { 0, 0, 1, 1 };
    double m_scrollY = 0;
    QList<QPointer<VKTHudLayer>> m_huds;
    // Where each notice was last asked to be painted (empty while it is fully faded).
    QHash<const VKTHudLayer *, QRect> m_paintedRects;
};
