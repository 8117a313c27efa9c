/*
 * Tracks a tab dragged over a tree of areas, highlights the place where it would land and reports
 * the drop to the delegate. A drag comes in through draggingEntered(), which finds the dragged
 * area from the source bar; later moves run updateDragTargetForPoint(), which walks down from
 * m_area and keeps its result in m_targetArea and m_targetSide. drawRect() paints from that pair
 * and concludeDragOperation() hands it on. Sides are numbers: 1 and 0 are the minY and maxY edges,
 * 2 and 3 the minX and maxX edges, 4 the whole area or, with a null target, no target.
 */
#include "Areas/VKTAreaDragTargetView.h"

#include "Areas/VKTArea.h"
#include "Areas/VKTCompoundArea.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Areas/VKTTabbedBar.h"
#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Pasteboard.h"

#include <QPainter>

VKTAreaDragTargetViewDelegate::~VKTAreaDragTargetViewDelegate() = default;

VKTAreaDragTargetView::VKTAreaDragTargetView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setOpaque(false);
    registerForDraggedTypes({ VKTTabbedBarPboardType });
    new Platform::DropTarget(this, this);
}

VKTAreaDragTargetView::~VKTAreaDragTargetView() = default;

VKTArea *VKTAreaDragTargetView::area() const
{
    return m_area;
}

VKTArea *VKTAreaDragTargetView::sourceArea() const
{
    return m_sourceArea;
}

VKTArea *VKTAreaDragTargetView::targetArea() const
{
    return m_targetArea;
}

void VKTAreaDragTargetView::setArea(VKTArea *area)
{
    m_area = area;
}

double VKTAreaDragTargetView::bandThickness(const VKTArea *area)
{
    const std::optional<VKTIndexPath> path = area ? area->indexPathForArea() : std::nullopt;
    // Bands grow by 8 with each level: 8 for the root, which has no index path, 16 for its
    // children, 24 for theirs. Where parent and child share an edge the parent is tested first,
    // and the child's wider band still leaves it a strip 8 deep of its own.
    return 8.0 * double((path ? path->length() : 0) + 1);
}

VKTArea *VKTAreaDragTargetView::draggedAreaForSource(QObject *source, const QByteArray &data)
{
    // The pasteboard data gives only an index, so the area has to come from the bar the drag
    // started in, whose delegate must be a tab area. A source that is null or another kind of
    // object gives null, as does an index beyond the children: with 3 areas, 0 to 2 are accepted.
    auto *bar = qobject_cast<VKTTabbedBar *>(source);
    if (!bar)
        return nullptr;
    auto *tabArea = dynamic_cast<VKTTabArea *>(bar->delegate());
    if (!tabArea)
        return nullptr;
    const std::optional<quint64> index = VKTTabbedBar::indexFromPasteboardData(data);
    const QList<VKTArea *> children = tabArea->areas();
    if (!index || *index >= quint64(children.size()))
        return nullptr;
    return children.at(qsizetype(*index));
}

Platform::Point VKTAreaDragTargetView::locationOf(const Platform::DraggingInfo &info) const
{
    return convertPointFromView(info.draggingLocation(), nullptr);
}

Platform::DragOperation VKTAreaDragTargetView::enterWithSource(QObject *source,
                                                               const QByteArray &data,
                                                               const Platform::Point &point)
{
    // Nothing of an earlier drag carries over to one that names no area of ours.
    m_sourceArea = nullptr;
    m_targetArea = nullptr;
    m_targetSide = 4;
    VKTArea *dragged = draggedAreaForSource(source, data);
    if (!dragged)
        return Platform::DragOperationNone;
    // Set before the target search, because testSide() passes m_sourceArea to the delegate.
    m_sourceArea = dragged;
    m_targetActive = true;
    updateDragTargetForPoint(point);
    update();
    return m_targetArea ? Platform::DragOperationMove : Platform::DragOperationNone;
}

Platform::DragOperation VKTAreaDragTargetView::draggingEntered(Platform::DraggingInfo &info)
{
    Platform::Pasteboard *pasteboard = info.draggingPasteboard();
    if (!pasteboard
        || !pasteboard->canReadItemWithDataConformingToTypes({ VKTTabbedBarPboardType }))
        return Platform::DragOperationNone;
    return enterWithSource(info.draggingSource(), pasteboard->dataForType(VKTTabbedBarPboardType),
                           locationOf(info));
}

Platform::DragOperation VKTAreaDragTargetView::draggingUpdated(Platform::DraggingInfo &info)
{
    if (!m_sourceArea)
        return Platform::DragOperationNone;
    updateDragTargetForPoint(locationOf(info));
    return m_targetArea ? Platform::DragOperationMove : Platform::DragOperationNone;
}

void VKTAreaDragTargetView::draggingExited(Platform::DraggingInfo &)
{
    m_targetArea = nullptr;
    m_targetSide = 4;
    m_targetActive = false;
    update();
}

bool VKTAreaDragTargetView::prepareForDragOperation(Platform::DraggingInfo &)
{
    m_targetActive = false;
    update();
    return m_sourceArea && m_targetArea;
}

bool VKTAreaDragTargetView::performDragOperation(Platform::DraggingInfo &)
{
    // Nothing is moved yet: the delegate is told in concludeDragOperation(), for which source and
    // target are still kept.
    return true;
}

void VKTAreaDragTargetView::concludeDragOperation(Platform::DraggingInfo &)
{
    // The members are copied and cleared before the delegate is called, so a delegate that
    // rearranges the tree finds no drag target left in this view.
    VKTArea *source = m_sourceArea;
    VKTArea *target = m_targetArea;
    const quint64 side = m_targetSide;
    m_sourceArea = nullptr;
    m_targetArea = nullptr;
    m_targetSide = 4;
    if (m_delegate && source && target)
        m_delegate->areaDragTargetViewDidDragArea(this, source, target, side);
}

bool VKTAreaDragTargetView::testSide(VKTArea *area, quint64 side, const Platform::Rect &band,
                                     const Platform::Point &point)
{
    // The geometry test comes first, so the delegate is asked only about a band that holds the
    // point. Without a delegate nothing is a target.
    return band.contains(point) && m_delegate
        && m_delegate->areaDragTargetViewShouldDragArea(this, m_sourceArea, area, side);
}

namespace {

// The view of \a area when it shows in the same window as \a overlay, else null.
Platform::View *shownViewOf(VKTArea *area, const QWidget *overlay)
{
    // Tested before view(), which would load the view: passing over an area during a drag must not
    // build it.
    if (!area || !area->isViewLoaded())
        return nullptr;
    Platform::View *view = area->view();
    if (!view->isVisible() || view->window() != overlay->window())
        return nullptr;
    return view;
}

} // namespace

void VKTAreaDragTargetView::updateDragTargetForPoint(const Platform::Point &p)
{
    VKTArea *found = nullptr;
    quint64 foundSide = 4;
    VKTArea *x = m_area;
    Platform::View *xv = shownViewOf(x, this);
    if (xv && xv->bounds().contains(xv->convertPointFromView(p, this))) {
        // Every step goes one level down, so the walk ends with the tree's depth.
        while (x && xv) {
            const Platform::Point q = xv->convertPointFromView(p, this);
            const Platform::Rect b = xv->bounds();
            const double t = bandThickness(x);
            auto *split = dynamic_cast<VKTSplitArea *>(x);
            bool done = false;
            // A vertical split, whose children stand side by side, is tested on sides 1 and 0
            // only; a split that is not vertical is tested on 2 and 3 only. Other areas get all
            // four.
            if (!split || split->isVertical()) {
                // In bounds from 0 to 200 with t at 16, side 1 reaches from -1 to 16 and side 0
                // from 184 to 201. In a corner these two come before 2 and 3, which get their turn
                // when the delegate refuses.
                if (testSide(x, 1, Platform::Rect(b.minX(), b.minY() - 1, b.width(), t + 1), q)) {
                    found = x, foundSide = 1, done = true;
                } else if (testSide(x, 0, Platform::Rect(b.minX(), b.maxY() - t, b.width(), t + 1),
                                    q)) {
                    found = x, foundSide = 0, done = true;
                }
            }
            if (!done && (!split || !split->isVertical())) {
                if (testSide(x, 2, Platform::Rect(b.minX() - 1, b.minY(), t + 1, b.height()), q)) {
                    found = x, foundSide = 2, done = true;
                } else if (testSide(x, 3, Platform::Rect(b.maxX() - t, b.minY(), t + 1, b.height()),
                                    q)) {
                    found = x, foundSide = 3, done = true;
                }
            }
            if (done)
                break;
            auto *compound = dynamic_cast<VKTCompoundArea *>(x);
            if (!compound)
                break; // the inside of a leaf is no target
            VKTArea *next = nullptr;
            Platform::View *nextView = nullptr;
            bool onDivider = false;
            const QList<VKTArea *> children = compound->areas();
            for (qsizetype i = 0; i < children.size(); ++i) {
                VKTArea *child = children.at(i);
                // Leaf children are passed over, so a point above one ends at the compound itself,
                // with side 4 if the delegate agrees.
                if (!dynamic_cast<VKTCompoundArea *>(child))
                    continue;
                Platform::View *cv = shownViewOf(child, this);
                if (!cv)
                    continue;
                const Platform::Point pc = cv->convertPointFromView(p, this);
                const Platform::Rect c = cv->bounds();
                // The divider is a strip 1 wide in front of the child, written in that child's own
                // coordinates; the first child has none. A point on it ends the walk without a
                // target.
                if (i > 0 && split) {
                    const Platform::Rect divider = split->isVertical()
                        ? Platform::Rect(c.minX() - 1, c.minY(), 1, c.height())
                        : Platform::Rect(c.minX(), c.maxY(), c.width(), 1);
                    if (divider.contains(pc)) {
                        onDivider = true;
                        break;
                    }
                }
                if (c.contains(pc)) {
                    next = child;
                    nextView = cv;
                    break;
                }
            }
            if (onDivider)
                break;
            if (next) {
                x = next;
                xv = nextView;
                continue;
            }
            // Reached when no band was accepted and no compound child holds the point; the whole
            // of x is then offered.
            if (testSide(x, 4, b, q))
                found = x, foundSide = 4;
            break;
        }
    }
    // Repaints only when the pair changes, as this runs for each update of a drag.
    if (found != m_targetArea || foundSide != m_targetSide) {
        m_targetArea = found;
        m_targetSide = foundSide;
        update();
    }
}

void VKTAreaDragTargetView::drawRect(QPainter &painter, const Platform::Rect &)
{
    if (!m_targetActive || !m_targetArea || !m_targetArea->isViewLoaded())
        return;
    Platform::View *view = m_targetArea->view();
    if (view->window() != window())
        return;
    const Platform::Rect b = view->bounds();
    const double t = bandThickness(m_targetArea);
    // The drawn band is t deep, without the extra 1 that the hit test adds outside the edge; side
    // 4 keeps the full bounds.
    Platform::Rect band = b;
    switch (m_targetSide) {
    case 0:
        band = Platform::Rect(b.minX(), b.maxY() - t, b.width(), t);
        break;
    case 1:
        band = Platform::Rect(b.minX(), b.minY(), b.width(), t);
        break;
    case 2:
        band = Platform::Rect(b.minX(), b.minY(), t, b.height());
        break;
    case 3:
        band = Platform::Rect(b.maxX() - t, b.minY(), t, b.height());
        break;
    default:
        break;
    }
    const Platform::Rect r = convertRectFromView(band, view);
    const QRectF rect(r.minX(), r.minY(), r.width(), r.height());
    painter.fillRect(rect, VKTInterfaceColor::calibratedRed_0_0_green_0_0_blue_1_0_alpha_0_2());
    QPen pen(VKTInterfaceColor::calibratedRed_0_2_green_0_2_blue_1_0_alpha_1_0());
    pen.setWidthF(1);
    painter.setPen(pen);
    // A pen 1 wide straddles its path, so moving the path in by 0.5 keeps the outline inside the
    // filled band: for 0 to 100 the path runs from 0.5 to 99.5.
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}
