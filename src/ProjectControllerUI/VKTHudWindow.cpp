#include "ProjectControllerUI/VKTHudWindow.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/AnimationContext.h"
#include "ProjectControllerUI/VKTHudLayer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace {

// The vertical gap below each notice.
constexpr double hudSpacing = 10;

} // namespace

void VKTMakeOverlayWindow(Platform::Window &window)
{
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_TranslucentBackground, true);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.setAttribute(Qt::WA_NoSystemBackground, true);
    window.setCanBecomeKeyWindow(false);
    window.setCanBecomeMainWindow(false);
    window.setExcludedFromWindowsMenu(true);
    window.setIgnoresMouseEvents(true);
    QPalette clear = window.palette();
    clear.setColor(QPalette::Window, VKTInterfaceColor::clear());
    window.setPalette(clear);
}

VKTHudWindow::VKTHudWindow(Platform::Window *parentWindow)
    : Platform::Window(nullptr)
{
    VKTMakeOverlayWindow(*this);
    if (parentWindow)
        setGeometry(parentWindow->geometry());
    m_scrollFrame = Platform::Rect(0, 0, width(), height());
}

VKTHudWindow::~VKTHudWindow() = default;

QList<VKTHudLayer *> VKTHudWindow::huds() const
{
    QList<VKTHudLayer *> list;
    for (const QPointer<VKTHudLayer> &hud : m_huds) {
        if (hud)
            list.append(hud);
    }
    return list;
}

void VKTHudWindow::place(VKTHudLayer *hud)
{
    const double stacked = m_contentsRect.size.height;
    hud->setVerticalPosition(-stacked);
    hud->centerOn(m_scrollFrame.size.width);
    m_contentsRect.size.height = stacked + hud->frame().size.height + hudSpacing;
}

void VKTHudWindow::adopt(VKTHudLayer *hud)
{
    if (VKTHudWindow *previous = hud->superlayer(); previous && previous != this)
        previous->removeHud(hud);
    hud->setParent(this);
    hud->m_superlayer = this;
    m_huds.removeAll(hud);
    m_huds.append(hud);
    disconnect(hud, &VKTHudLayer::changed, this, nullptr);
    connect(hud, &VKTHudLayer::changed, this, [this, hud] { hudChanged(hud); });
    hudChanged(hud);
}

void VKTHudWindow::hudChanged(VKTHudLayer *hud)
{
    // Only where the notice was and where it is now is painted again: a fade step repaints its
    // own plate, not every notice of the stack.
    const QRect now = hud->opacity() > 0 ? widgetRectOfHud(hud).toAlignedRect() : QRect();
    QRect &painted = m_paintedRects[hud];
    const QRegion changed = QRegion(painted) + QRegion(now);
    painted = now;
    if (!changed.isEmpty())
        update(changed);
    updateVisibleRegion();
}

void VKTHudWindow::addFirstHud(VKTHudLayer *hud)
{
    if (!hud)
        return;
    place(hud);
    setScrollY(-m_contentsRect.size.height);
    adopt(hud);
}

void VKTHudWindow::addHud(VKTHudLayer *hud)
{
    if (!hud)
        return;
    place(hud);
    adopt(hud);
    Platform::AnimationContext::animateProperty(this, "scrollY", -m_contentsRect.size.height);
}

void VKTHudWindow::resetContentview()
{
    m_contentsRect = Platform::Rect(0, 0, 1, 1);
    setScrollY(0);
}

void VKTHudWindow::removeHud(VKTHudLayer *hud)
{
    if (!hud)
        return;
    m_huds.removeAll(hud);
    if (hud->m_superlayer == this)
        hud->m_superlayer = nullptr;
    disconnect(hud, nullptr, this, nullptr);
    if (const QRect painted = m_paintedRects.take(hud); !painted.isEmpty())
        update(painted);
    updateVisibleRegion();
}

void VKTHudWindow::setScrollY(double y)
{
    if (y == m_scrollY)
        return;
    m_scrollY = y;
    // Every notice moves.
    for (VKTHudLayer *hud : huds())
        m_paintedRects[hud] = hud->opacity() > 0 ? widgetRectOfHud(hud).toAlignedRect() : QRect();
    update();
    updateVisibleRegion();
}

void VKTHudWindow::updateVisibleRegion()
{
    QRegion region;
    for (VKTHudLayer *hud : huds()) {
        if (hud->opacity() > 0)
            region += widgetRectOfHud(hud).toAlignedRect();
    }
    region &= rect();
    if (region.isEmpty()) {
        // An empty mask would be no mask at all: the whole window.
        clearMask();
        if (isVisible())
            hide();
        return;
    }
    if (mask() != region)
        setMask(region);
    if (!isVisible() && parentWindow() && parentWindow()->isVisible())
        show();
}

QRectF VKTHudWindow::widgetRectOfHud(const VKTHudLayer *hud) const
{
    // The scroller's visible area starts at the scroll position at its bottom edge (y up);
    // widgets count from the top.
    const Platform::Rect frame = hud->frame();
    const double top = m_scrollFrame.size.height - (frame.origin.y - m_scrollY) - frame.size.height;
    return QRectF(frame.origin.x, top, frame.size.width, frame.size.height);
}

void VKTHudWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), VKTInterfaceColor::clear());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (VKTHudLayer *hud : huds()) {
        if (hud->opacity() <= 0)
            continue;
        const QRectF target = widgetRectOfHud(hud);
        if (!event->region().intersects(target.toAlignedRect()))
            continue;
        painter.save();
        painter.translate(target.topLeft());
        hud->paint(painter);
        painter.restore();
    }
}
