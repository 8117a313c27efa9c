/*
 * Scales a content view by giving this view a frame of the magnified size and bounds of the
 * unmagnified size, so that the ratio of the two is the zoom. Geometry setters end in
 * updateContentFrame(), which also runs when the parent is resized; it fits the factor if asked,
 * sets frame and bounds, and posts a notification. Zoom steps, pinches and Shift-scrolling go
 * through magnifyVisibleRectWithFactor(), which applies the limits, changes the factor and then
 * scrolls to keep the chosen point in place. That order matters, because the scrolling works with
 * the new bounds.
 */
#include "Externals/WZFoundation/Views/WZMagnificationView.h"

#include "Externals/WZFoundation/Views/KitUILogging.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// Zooming in and then out returns to the start, 1 to 1.25 to 1, unless a limit cuts in.
constexpr double zoomStep = 1.25;

bool isValidFactor(double factor)
{
    // NaN fails the first comparison and infinity the second test; both can come out of a fit to
    // an empty size.
    return factor > 0 && std::isfinite(factor);
}

} // namespace

const Platform::ObjectClass &WZMagnificationView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<WZMagnificationView>(QStringLiteral("WZMagnificationView"))
              .build();
    return info;
}

WZMagnificationView::WZMagnificationView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setFlipped(true);
    watchSuperview();
}

WZMagnificationView::~WZMagnificationView() = default;

template<class T> void WZMagnificationView::change(T &member, const T &value)
{
    // Only an actual change runs the frame update.
    if (member == value)
        return;
    member = value;
    updateContentFrame();
}

void WZMagnificationView::setMagnificationFactor(double factor)
{
    // Takes the factor as it is: the limits are applied in magnifyVisibleRectWithFactor(), not
    // here. While a fit is switched on, the update replaces this factor with the fitted one if
    // that is valid.
    change(m_magnificationFactor, factor);
}

void WZMagnificationView::setMinMagnification(double factor)
{
    change(m_minMagnification, factor);
}

void WZMagnificationView::setMaxMagnification(double factor)
{
    change(m_maxMagnification, factor);
}

void WZMagnificationView::setFitToSize(bool fit)
{
    change(m_fitToSize, fit);
}

void WZMagnificationView::setFitToWidth(bool fit)
{
    change(m_fitToWidth, fit);
}

void WZMagnificationView::setContentSize(const Platform::Size &size)
{
    change(m_contentSize, size);
}

void WZMagnificationView::setUserInteractionEnabled(bool enabled)
{
    m_userInteractionEnabled = enabled;
    // The view and everything in it let the mouse through to what lies behind.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

Platform::View *WZMagnificationView::contentView() const
{
    const QList<Platform::View *> views = subviews();
    return views.isEmpty() ? nullptr : views.first();
}

QAbstractScrollArea *WZMagnificationView::enclosingScrollView() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *scrollArea = qobject_cast<QAbstractScrollArea *>(widget))
            return scrollArea;
    }
    return nullptr;
}

Platform::Size WZMagnificationView::superviewBoundsSize() const
{
    if (const Platform::View *view = superview())
        return view->bounds().size;
    if (const QWidget *widget = parentWidget())
        return Platform::Size(widget->width(), widget->height());
    return Platform::Size();
}

void WZMagnificationView::updateContentFrame()
{
    // Setting the factor below leads back here, and the flag ends that nested call at once.
    if (m_updatingDocumentFrame)
        return;
    m_updatingDocumentFrame = true;

    Platform::Size natural = m_contentSize;
    if (natural == Platform::Size())
        natural = superviewBoundsSize();
    if (Platform::View *content = contentView()) {
        const Platform::Rect contentFrame(0, 0, natural.width, natural.height);
        if (!(content->frame() == contentFrame))
            content->setFrame(contentFrame);
    }

    if (m_fitToSize || m_fitToWidth) {
        const QAbstractScrollArea *scrollView = enclosingScrollView();
        // Without a scroll view the visible size is 0; the fitted factor is then not valid and the
        // present one stays.
        const QSize visible = scrollView ? scrollView->viewport()->size() : QSize(0, 0);
        const double fitWidth = m_sizeForFit.width > 0 ? m_sizeForFit.width : natural.width;
        double fitted = visible.width() / fitWidth;
        // Width wins when both fits are on. For content of 800 × 600 in a visible 600 × 300 the
        // width gives 0.75 and the height 0.5: fit to width takes 0.75, fit to size the smaller
        // 0.5.
        if (!m_fitToWidth) {
            const double fitHeight = m_sizeForFit.height > 0 ? m_sizeForFit.height : natural.height;
            fitted = std::min(fitted, visible.height() / fitHeight);
        }
        // The nested update this change asks for returns at once; this one goes on with it.
        if (isValidFactor(fitted))
            setMagnificationFactor(fitted);
    }

    const double factor = m_magnificationFactor;
    if (!isValidFactor(factor)) {
        TAVREL_LOG(lcKitUI, Warning).noquote()
            << QString::asprintf("Invalid magnification factor: %f", factor);
        // Released here too, or later updates would return at the top. Frame, bounds and
        // notification are skipped for such a factor.
        m_updatingDocumentFrame = false;
        return;
    }

    const double magnifiedWidth = std::round(natural.width * factor);
    const double magnifiedHeight = std::round(natural.height * factor);
    const Platform::Size superviewSize = superviewBoundsSize();
    double frameWidth = magnifiedWidth;
    double frameHeight = magnifiedHeight;
    double x = 0;
    double y = 0;
    // Content 400 wide at factor 1.25 in a superview 800 wide: magnified 500, frame 800, x = -150.
    // Divided by the factor, the bounds start at -120 with width 640, which leaves 120 units on
    // both sides of the 400.
    if (superviewSize.width > magnifiedWidth) {
        frameWidth = superviewSize.width;
        x = -std::floor((superviewSize.width - magnifiedWidth) * 0.5);
    }
    if (superviewSize.height > magnifiedHeight) {
        frameHeight = superviewSize.height;
        y = -std::floor((superviewSize.height - magnifiedHeight) * 0.5);
    }
    // The content's own coordinate space, shifted so that small content sits in the middle.
    const Platform::Rect newBounds(std::round(x / factor), std::round(y / factor),
                                   std::round(frameWidth / factor),
                                   std::round(frameHeight / factor));
    const Platform::Size newFrameSize(frameWidth, frameHeight);
    if (!(frame().size == newFrameSize))
        setFrameSize(newFrameSize);
    if (!(bounds() == newBounds))
        setBounds(newBounds);

    // Cleared before the post, so that an observer that changes this view gets a full update.
    m_updatingDocumentFrame = false;
    Platform::NotificationCenter::defaultCenter().post(WZMagnificationViewUpdateFrameNotification,
                                                       this);
}

Platform::Rect WZMagnificationView::visibleDocumentRect() const
{
    const QAbstractScrollArea *scrollView = enclosingScrollView();
    if (!scrollView)
        return Platform::Rect();
    const QWidget *viewport = scrollView->viewport();
    // The viewport's rectangle in widget pixels; the inverse transform below turns it into the
    // unmagnified units of the bounds.
    const QRectF inWidget(mapFrom(viewport, QPointF(0, 0)), QSizeF(viewport->size()));
    return Platform::Rect(boundsTransform().inverted().mapRect(inWidget));
}

void WZMagnificationView::scrollRectToVisible(const Platform::Rect &rect)
{
    // In the platform's scroll view the clip view scrolls: the least scrolling that shows the
    // rectangle, its origin when it is at least as large as the visible area.
    if (auto *scrollView = qobject_cast<Platform::ScrollView *>(enclosingScrollView())) {
        Platform::ClipView *clip = scrollView->contentView();
        if (!clip)
            return;
        const Platform::Rect target = clip->convertRectFromView(rect, this);
        const Platform::Rect visible = clip->bounds();
        const auto axis
            = [](double start, double length, double visibleStart, double visibleLength) {
                  // With 100 to 300 visible, a rectangle from 280 with length 50 ends at 330, so
                  // the view scrolls to 130. One already in view keeps the position.
                  if (length >= visibleLength || start < visibleStart)
                      return start;
                  if (start + length > visibleStart + visibleLength)
                      return start + length - visibleLength;
                  return visibleStart;
              };
        clip->scrollToPoint(Platform::Point(
            axis(target.minX(), target.width(), visible.minX(), visible.width()),
            axis(target.minY(), target.height(), visible.minY(), visible.height())));
        scrollView->reflectScrolledClipView(clip);
        return;
    }
    auto *scrollArea = qobject_cast<QScrollArea *>(enclosingScrollView());
    if (!scrollArea)
        return;
    const QRectF inWidget = boundsTransform().mapRect(rect.toQRectF());
    // The centre with half the size as margins: the least scrolling that shows the whole
    // rectangle, and exactly its origin when it has the visible size.
    const QPointF centre = inWidget.center();
    scrollArea->ensureVisible(int(std::lround(centre.x())), int(std::lround(centre.y())),
                              int(std::lround(inWidget.width() / 2)),
                              int(std::lround(inWidget.height() / 2)));
}

void WZMagnificationView::magnifyVisibleRectWithFactor(double factor, const Platform::Point &point)
{
    // The minimum wins when the limits cross.
    const double clamped = std::max(m_minMagnification, std::min(m_maxMagnification, factor));
    // Returns before the fits are switched off, so a zoom stopped by a limit leaves them on.
    if (clamped == m_magnificationFactor)
        return;
    const double ratio = clamped / m_magnificationFactor;
    // Read before the factor changes, since the new bounds would give another visible area.
    const Platform::Rect visible = visibleDocumentRect();
    // The point keeps its relative place. From factor 1 to 2 with 0 to 400 visible and the point
    // at 100, the target starts at 100 + (0 - 100) / 2 = 50 and is 200 wide: the point lies a
    // quarter of the way in before and after.
    Platform::Rect target(point.x + (visible.origin.x - point.x) / ratio,
                          point.y + (visible.origin.y - point.y) / ratio, visible.width() / ratio,
                          visible.height() / ratio);
    // Both fits go off before the factor is set; otherwise the update would put the fitted factor
    // back.
    setFitToSize(false);
    setFitToWidth(false);
    setMagnificationFactor(clamped);
    const Platform::Rect b = bounds();
    // Within the new bounds; the far limit wins when the target is larger than the bounds.
    target.origin.x
        = std::min(std::max(b.origin.x, target.origin.x), b.origin.x + b.width() - target.width());
    target.origin.y = std::min(std::max(b.origin.y, target.origin.y),
                               b.origin.y + b.height() - target.height());
    scrollRectToVisible(target);
}

void WZMagnificationView::magnifyVisibleRectWithFactor(double factor)
{
    const Platform::Rect visible = visibleDocumentRect();
    magnifyVisibleRectWithFactor(factor, Platform::Point(visible.midX(), visible.midY()));
}

void WZMagnificationView::zoomIn()
{
    magnifyVisibleRectWithFactor(m_magnificationFactor * zoomStep);
}

void WZMagnificationView::zoomOut()
{
    magnifyVisibleRectWithFactor(m_magnificationFactor / zoomStep);
}

void WZMagnificationView::zoomToActualSize()
{
    magnifyVisibleRectWithFactor(1.0);
}

void WZMagnificationView::zoomFitInSize()
{
    // If fit to width was on, the first update still follows it, and the second call brings the
    // fit to size.
    setFitToSize(true);
    setFitToWidth(false);
}

void WZMagnificationView::zoomFitInWidth()
{
    setFitToSize(false);
    setFitToWidth(true);
}

void WZMagnificationView::magnifyWithEvent(QNativeGestureEvent *event)
{
    m_magnificationPhase = quint64(event->gestureType());
    const double magnification = event->value();
    // Running product of the pinch steps: two of 0.1 multiply it by 1.1 twice, that is by 1.21.
    m_pinchMagnificationFactor *= magnification + 1;
    const Platform::Point point(boundsTransform().inverted().map(event->position()));
    magnifyVisibleRectWithFactor(m_magnificationFactor * (magnification + 1), point);
}

void WZMagnificationView::magnifyWithScrollEvent(QWheelEvent *event)
{
    double d = 0;
    if (!event->pixelDelta().isNull()) {
        // A pixel delta of 25 gives 0.25, which takes a factor of 2 to 2.5.
        d = event->pixelDelta().y() / 100.0;
    } else {
        // A wheel reports whole steps of 120; a wheel turned with Shift may come as horizontal.
        const QPoint steps = event->angleDelta();
        const double lines = (steps.x() != 0 ? steps.x() : steps.y()) / 120.0;
        // One step of 120 gives -0.02, which takes a factor of 1 to 0.98, or to 1.02 for an
        // inverted event.
        d = lines / -50.0;
    }
    if (event->inverted())
        d = -d;
    const Platform::Point point(boundsTransform().inverted().map(event->position()));
    magnifyVisibleRectWithFactor(m_magnificationFactor + m_magnificationFactor * d, point);
}

void WZMagnificationView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ShiftModifier) {
        magnifyWithScrollEvent(event);
        // Accepted, so that the event does not go on to the parent and scroll as well.
        event->accept();
        return;
    }
    WZView::wheelEvent(event); // ordinary scrolling, by the scroll view
}

bool WZMagnificationView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture
            || gesture->gestureType() == Qt::BeginNativeGesture
            || gesture->gestureType() == Qt::EndNativeGesture) {
            magnifyWithEvent(gesture);
            return true;
        }
    }
    // The filter has to move to the new parent, or its resizes would go unnoticed.
    if (event->type() == QEvent::ParentChange)
        watchSuperview();
    return WZView::event(event);
}

void WZMagnificationView::watchSuperview()
{
    if (m_watchedSuperview == parentWidget())
        return;
    if (m_watchedSuperview)
        m_watchedSuperview->removeEventFilter(this);
    m_watchedSuperview = parentWidget();
    if (m_watchedSuperview)
        m_watchedSuperview->installEventFilter(this);
}

bool WZMagnificationView::eventFilter(QObject *watched, QEvent *event)
{
    // Small content is centred in the superview and an unset content size follows it, so frame and
    // bounds depend on its size.
    if (watched == m_watchedSuperview && event->type() == QEvent::Resize)
        updateContentFrame();
    return WZView::eventFilter(watched, event);
}
