/*
 * Keeps a clip view's bounds origin and Qt's scroll bars in step, in both directions.
 * reflectScrolledClipView() turns the bounds into bar ranges and values, and scrollContentsBy()
 * turns bar values back into an origin. Both set m_reflecting while they work, so a change made in
 * one direction does not come back through the other. Wheel events bypass the bars: they move the
 * clip view directly or pass to an enclosing scroll view. A ruler, when shown, takes its room from
 * the viewport's left margin.
 */
#include "Platform/AppKit/ScrollView.h"

#include "Platform/AppKit/ClipView.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace Platform {

namespace {
// Points scrolled per wheel step (120 eighths of a degree) when the event has no pixel delta.
constexpr double scrollViewLineStep = 20;
} // namespace

ScrollView::ScrollView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_clipView(new ClipView)
{
    setViewport(m_clipView);
    m_clipView->m_scrollView = this;
    setFrameShape(QFrame::NoFrame);
}

ScrollView::~ScrollView() = default;

Responder *ScrollView::naturalNextResponder() const
{
    // Plain widgets between this view and the nearest responder ancestor are skipped, so layout
    // containers do not break the chain.
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *responder = dynamic_cast<Responder *>(widget))
            return responder;
    }
    return nullptr;
}

void ScrollView::setContentView(ClipView *clipView)
{
    if (!clipView || clipView == m_clipView)
        return;
    View *document = m_clipView->documentView();
    // The document leaves the old clip view before setViewport() deletes that view. m_clipView is
    // switched before that call too, so code running during it finds the new view.
    m_clipView->setDocumentView(nullptr);
    clipView->m_scrollView = this;
    m_clipView = clipView;
    setViewport(clipView); // deletes the old clip view
    clipView->setDocumentView(document);
    reflectScrolledClipView(clipView);
}

View *ScrollView::documentView() const
{
    return m_clipView->documentView();
}

void ScrollView::setDocumentView(View *view)
{
    m_clipView->setDocumentView(view);
    reflectScrolledClipView(m_clipView);
}

Rect ScrollView::documentVisibleRect() const
{
    return m_clipView->documentVisibleRect();
}

void ScrollView::reflectScrolledClipView(ClipView *clipView)
{
    // Only the current clip view may drive the bars. The flag matters because setValue() calls
    // scrollContentsBy(), which would otherwise write the rounded bar value back as the origin.
    if (clipView != m_clipView || m_reflecting)
        return;
    m_reflecting = true;
    const Rect document = clipView->documentRect();
    const Rect visible = clipView->bounds();
    const auto reflect
        = [](QScrollBar *bar, double low, double length, double visibleLength, double position) {
              // Rounding up keeps a last fraction of a point reachable: length 1000.5 with 300
              // visible gives a maximum of 701. A document smaller than the visible area gives 0,
              // never a negative maximum.
              bar->setRange(0, std::max(0, int(std::ceil(length - visibleLength))));
              bar->setPageStep(std::max(1, int(visibleLength)));
              bar->setSingleStep(int(scrollViewLineStep));
              bar->setValue(int(std::lround(position - low)));
          };
    reflect(horizontalScrollBar(), document.minX(), document.width(), visible.width(),
            visible.origin.x);
    // The bar's top is the document's top: in an unflipped clip view that is its maximum y.
    const double y = clipView->isFlipped()
        ? visible.origin.y - document.minY()
        : document.maxY() - (visible.origin.y + visible.height());
    // The low end is 0 because y is already a distance from the top. Unflipped, with a document
    // from 0 to 1000 and 300 visible at origin 600, y is 1000 - 900 = 100.
    reflect(verticalScrollBar(), 0, document.height(), visible.height(), y);
    m_reflecting = false;
}

void ScrollView::scrollContentsBy(int, int)
{
    if (m_reflecting)
        return;
    // The position is computed afresh from the bars' values, so the deltas Qt passes are not
    // needed. This inverts the reflection: unflipped, value 100 gives 1000 - 100 - 300 = 600.
    const Rect document = m_clipView->documentRect();
    const Rect visible = m_clipView->bounds();
    const double x = document.minX() + horizontalScrollBar()->value();
    const double fromTop = verticalScrollBar()->value();
    const double y = m_clipView->isFlipped() ? document.minY() + fromTop
                                             : document.maxY() - fromTop - visible.height();
    m_reflecting = true;
    m_clipView->scrollToPoint(Point(x, y));
    m_reflecting = false;
}

bool ScrollView::scrollRectToVisible(const Rect &rect)
{
    return m_clipView->scrollRectToVisible(rect);
}

ScrollView *ScrollView::nextScrollView() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *scrollView = qobject_cast<ScrollView *>(widget))
            return scrollView;
    }
    return nullptr;
}

void ScrollView::scrollWheel(QWheelEvent *event)
{
    QPointF delta = event->pixelDelta();
    // An angle delta of 120 becomes 20 points, and a finer one of 60 becomes 10.
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * scrollViewLineStep;
    const Point before = m_clipView->bounds().origin;
    // Wheel deltas are positive upwards: towards the document's top.
    const double dy = m_clipView->isFlipped() ? -delta.y() : delta.y();
    m_clipView->scrollToPoint(Point(before.x - delta.x(), before.y + dy));
    // An unchanged origin means that nothing could scroll, as at the document's edge, and the
    // outer view gets its turn. Any movement at all, even less than was asked for, consumes the
    // event.
    if (m_clipView->bounds().origin == before)
        passScrollWheelToNextScrollView(event);
    else
        event->accept();
}

void ScrollView::passScrollWheelToNextScrollView(QWheelEvent *event)
{
    // Each enclosing view may pass the event on again; with none left it is ignored, so Qt may
    // offer it to a parent widget.
    if (ScrollView *next = nextScrollView())
        next->scrollWheel(event);
    else
        event->ignore();
}

void ScrollView::wheelEvent(QWheelEvent *event)
{
    scrollWheel(event);
}

bool ScrollView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        // To the clip view, then scrollWheel() (through wheelEvent()), not to Qt's scroll bars.
        if (!m_clipView->scrollWheel(static_cast<QWheelEvent *>(event)))
            wheelEvent(static_cast<QWheelEvent *>(event));
        // True keeps the event from also reaching the clip view's own Qt handlers, whoever took it
        // above.
        return true;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Paint:
        // The clip view keeps its frame and bounds, and draws, itself.
        return false;
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void ScrollView::setVerticalRulerView(QWidget *ruler)
{
    if (m_verticalRuler == ruler)
        return;
    if (QWidget *old = m_verticalRuler) {
        old->hide();
        // The replaced ruler is left without a parent, so this view no longer deletes it; whoever
        // holds it must.
        old->setParent(nullptr);
    }
    m_verticalRuler = ruler;
    if (ruler)
        ruler->setParent(this);
    layoutRuler();
}

void ScrollView::setRulersVisible(bool visible)
{
    if (m_rulersVisible == visible)
        return;
    m_rulersVisible = visible;
    layoutRuler();
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutRuler();
}

void ScrollView::layoutRuler()
{
    QWidget *ruler = m_verticalRuler;
    const bool shown = ruler && m_rulersVisible;
    const int width = shown ? std::max(ruler->width(), ruler->sizeHint().width()) : 0;
    // Margins come first because the viewport geometry read below depends on them. A 40-wide ruler
    // moves the viewport's left edge to 40, and the ruler then sits at 0. Running this before the
    // null check also gives the room back once a ruler is removed.
    setViewportMargins(width, 0, 0, 0);
    if (!ruler)
        return;
    ruler->setVisible(shown);
    if (shown) {
        const QRect area = viewport()->geometry();
        ruler->setGeometry(area.left() - width, area.top(), width, area.height());
    }
}

} // namespace Platform
