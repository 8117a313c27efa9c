/*
 * Lays subviews out along one axis and paints the dividers between them. A real size change goes
 * from resizeEvent() to the delegate, then to adjustSubviews() if the delegate declines. Painting
 * works from the subviews' current frames, so dividers follow whichever of the two did the layout.
 */
#include "Platform/AppKit/SplitView.h"

#include <QPainter>
#include <QResizeEvent>

namespace Platform {

SplitViewDelegate::~SplitViewDelegate() = default;

SplitView::SplitView(const Rect &frame, QWidget *parent)
    : View(frame, parent)
    , m_lastSize(frame.size)
{
    setFlipped(true);
}

SplitView::~SplitView() = default;

SplitViewDelegate *SplitView::delegate() const
{
    // A destroyed QObject delegate reads as null here. Any other delegate cannot be watched, so it
    // must be unset with setDelegate(nullptr) before it is destroyed.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void SplitView::setDelegate(SplitViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

bool SplitView::isSubviewCollapsed(const View *subview) const
{
    // isHidden() is also true for a child that was never shown; the attribute narrows this to an
    // explicit hide.
    return subview && subview->parentWidget() == this && subview->isHidden()
        && subview->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void SplitView::setSubviewCollapsed(View *subview, bool collapsed)
{
    if (subview && subview->parentWidget() == this)
        subview->setVisible(!collapsed);
}

void SplitView::adjustSubviews()
{
    const QList<View *> views = subviews();
    QList<View *> open;
    double total = 0;
    for (View *view : views) {
        if (isSubviewCollapsed(view))
            continue;
        open.append(view);
        total += m_vertical ? view->frame().width() : view->frame().height();
    }
    const Rect b = bounds();
    const double length = m_vertical ? b.width() : b.height();
    const double available = std::max(0.0, length - m_dividerThickness * double(open.size() - 1));
    double p = m_vertical ? b.origin.x : b.origin.y;
    for (qsizetype k = 0; k < open.size(); ++k) {
        View *view = open.at(k);
        const double current = m_vertical ? view->frame().width() : view->frame().height();
        // Sizes scale by available / total, or are equal when all are 0. Two subviews 100 wide in
        // a width of 202 with a divider of 1 share 201: the first gets 100.5, rounded to 101, and
        // the last starts at 102 and gets 100.
        double share = total > 0 ? current * available / total : available / double(open.size());
        if (k + 1 == open.size()) // the last one takes what rounding left
            share = std::max(0.0, (m_vertical ? b.maxX() : b.maxY()) - p);
        share = std::round(share);
        view->setFrame(m_vertical ? Rect(p, b.origin.y, share, b.height())
                                  : Rect(b.origin.x, p, b.width(), share));
        p += share + m_dividerThickness;
    }
    update();
}

void SplitView::resizeSubviewsWithOldSize(const Size &oldSize)
{
    SplitViewDelegate *target = delegate();
    if (!target || !target->resizeSubviewsWithOldSize(this, oldSize))
        adjustSubviews();
    // Asked for again because the delegate may have been replaced or destroyed during its own
    // layout call.
    if ((target = delegate()))
        target->splitViewDidResizeSubviews(this);
    update();
}

QColor SplitView::dividerColor() const
{
    return QColor(0xb0, 0xb0, 0xb0);
}

void SplitView::drawRect(QPainter &painter, const Rect &)
{
    const QColor color = dividerColor();
    if (!color.isValid())
        return;
    // A divider follows every uncollapsed subview but the last.
    QList<View *> open;
    for (View *view : subviews()) {
        if (!isSubviewCollapsed(view))
            open.append(view);
    }
    const Rect b = bounds();
    for (qsizetype k = 0; k + 1 < open.size(); ++k) {
        const Rect f = open.at(k)->frame();
        const Rect divider = m_vertical ? Rect(f.maxX(), b.origin.y, m_dividerThickness, b.height())
                                        : Rect(b.origin.x, f.maxY(), b.width(), m_dividerThickness);
        painter.fillRect(divider.toQRectF(), color);
    }
}

void SplitView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    const Size old = m_lastSize;
    // Stored before the layout runs, so a nested resize compares against the current size.
    m_lastSize = frame().size;
    if (!(old == m_lastSize))
        resizeSubviewsWithOldSize(old);
}

} // namespace Platform
