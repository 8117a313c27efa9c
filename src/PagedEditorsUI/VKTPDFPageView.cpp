#include "PagedEditorsUI/VKTPDFPageView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/PDF/PDFDocument.h"

#include <QCoreApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// A print page is drawn at the printer's resolution, at most this many pixels.
constexpr double pdfPrintPageMaximumPixels = 4096.0 * 4096.0;

QImage pdfPageImage(const std::shared_ptr<const Platform::PDFPage> &page, const QSize &size,
                    bool annotations)
{
    if (!page || size.isEmpty())
        return QImage();
    return page->renderedImageWithAnnotations(size,
                                              annotations
                                                  ? Platform::PDFAnnotationDrawing::AllButPopup
                                                  : Platform::PDFAnnotationDrawing::None);
}

} // namespace

// --- Queue ---

namespace {

// The threads every document's queue runs on; a queue has one of them at a time. An idle thread
// stays (a pool's threads otherwise end after half a minute without work, and the next opening
// would wait for a new one again).
QThreadPool &pdfRenderThreads()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("PDF page drawing"));
        made->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

} // namespace

struct VKTPDFRenderQueue::State
{
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> pending;
    bool running = false;

    // Runs the work handed in, in order, until none is left.
    static void drain(const std::shared_ptr<State> &state)
    {
        std::unique_lock lock(state->mutex);
        while (!state->pending.empty()) {
            std::function<void()> work = std::move(state->pending.front());
            state->pending.pop_front();
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
        }
        state->running = false;
        state->idle.notify_all();
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return !running; });
    }
};

VKTPDFRenderQueue::VKTPDFRenderQueue()
    : m_state(std::make_shared<State>())
{ }

VKTPDFRenderQueue::~VKTPDFRenderQueue()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->pending.clear();
    }
    m_state->waitUntilIdle();
}

void VKTPDFRenderQueue::perform(std::function<void()> work)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->pending.push_back(std::move(work));
    if (m_state->running)
        return;
    m_state->running = true;
    pdfRenderThreads().start([state = m_state] { State::drain(state); });
}

void VKTPDFRenderQueue::waitUntilDone()
{
    m_state->waitUntilIdle();
}

// --- Page view ---

VKTPDFPageView::VKTPDFPageView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    // A page covers its whole view: what lies beneath is not drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent, m_showPageBackground);
}

void VKTPDFPageView::setShowPageBackground(bool show)
{
    m_showPageBackground = show;
    setAttribute(Qt::WA_OpaquePaintEvent, show);
}

VKTPDFPageView::~VKTPDFPageView() = default;

void VKTPDFPageView::setPage(std::shared_ptr<const Platform::PDFPage> page)
{
    if (m_page == page)
        return;
    m_page = std::move(page);
    invalidateCache();
    update();
}

void VKTPDFPageView::setRotation(qint64 rotation)
{
    if (m_rotation == rotation)
        return;
    m_rotation = rotation;
    invalidateCache();
    update();
}

void VKTPDFPageView::setShowAnnotations(bool show)
{
    if (m_showAnnotations == show)
        return;
    m_showAnnotations = show;
    invalidateCache();
    update();
}

void VKTPDFPageView::invalidateCache()
{
    flushCache();
    m_cacheSize = QSize();
}

void VKTPDFPageView::flushCache()
{
    // A drawing still running is for a bitmap that is gone: its result is dropped.
    m_hasCacheImage = false;
    ++m_cacheGeneration;
    m_lastValidCacheImage = QImage();
    flushSlice();
}

void VKTPDFPageView::flushSlice()
{
    ++m_sliceGeneration;
    m_sliceImage = QImage();
    m_sliceRect = QRect();
    m_sliceWhole = QSize();
}

Platform::Rect VKTPDFPageView::rotatedBox(const Platform::Rect &cropBox, qint64 rotation)
{
    return Platform::Rect(QTransform().rotate(-double(rotation)).mapRect(cropBox.toQRectF()));
}

QTransform VKTPDFPageView::transformFromPage() const
{
    if (!m_page)
        return QTransform();
    return transformFromPage(m_page->cropBox(), m_rotation, bounds());
}

QTransform VKTPDFPageView::transformFromPage(const Platform::Rect &cropBox, qint64 rotation,
                                             const Platform::Rect &box)
{
    const Platform::Rect rotated = rotatedBox(cropBox, rotation);
    if (!(rotated.width() > 0) || !(rotated.height() > 0))
        return QTransform();
    // Each call puts its operation before the earlier ones: a page point is turned first, then
    // moved by the bounds' origin, scaled, and moved by the turned box's origin.
    QTransform transform;
    transform.translate(-rotated.minX(), -rotated.minY());
    transform.scale(box.width() / rotated.width(), box.height() / rotated.height());
    transform.translate(box.minX(), box.minY());
    transform.rotate(-double(rotation));
    return transform;
}

Platform::Point VKTPDFPageView::convertPointFromPage(const Platform::Point &point) const
{
    return Platform::Point(transformFromPage().map(point.toQPointF()));
}

Platform::Point VKTPDFPageView::convertPointToPage(const Platform::Point &point) const
{
    return Platform::Point(transformToPage().map(point.toQPointF()));
}

Platform::Rect VKTPDFPageView::convertRectFromPage(const Platform::Rect &rect) const
{
    return Platform::Rect(transformFromPage().mapRect(rect.toQRectF()));
}

Platform::Rect VKTPDFPageView::convertRectToPage(const Platform::Rect &rect) const
{
    return Platform::Rect(transformToPage().mapRect(rect.toQRectF()));
}

Platform::Rect VKTPDFPageView::visibleRect() const
{
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty() || !isVisible())
        return {};
    return Platform::Rect(boundsTransform().inverted().mapRect(QRectF(visible)))
        .intersected(bounds());
}

QSize VKTPDFPageView::backingSize() const
{
    const double ratio = devicePixelRatioF();
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

QSize VKTPDFPageView::cacheTarget(const QSize &whole, bool *sliced) const
{
    // A page too large for one bitmap: a reduced one, and a slice where the view is seen.
    *sliced = qint64(whole.width()) * whole.height() > FullBitmapPixels
        || whole.width() > MaximumBitmapSide || whole.height() > MaximumBitmapSide;
    if (!*sliced)
        return whole;
    const double scale = std::min(
        { std::sqrt(double(ReducedBitmapPixels) / (double(whole.width()) * double(whole.height()))),
          double(MaximumBitmapSide) / whole.width(), double(MaximumBitmapSide) / whole.height() });
    return QSize(std::max(1, int(std::floor(whole.width() * scale))),
                 std::max(1, int(std::floor(whole.height() * scale))));
}

void VKTPDFPageView::prepareContent()
{
    if (!m_useContentCache || !m_page || m_renderingStarted)
        return;
    bool sliced = false;
    const QSize target = cacheTarget(backingSize(), &sliced);
    if (!target.isEmpty() && !(m_hasCacheImage && m_cacheSize == target))
        startRendering(target);
}

void VKTPDFPageView::startRendering(const QSize &target)
{
    m_hasCacheImage = true;
    m_cacheSize = target;
    m_renderingStarted = true;
    ++m_renderCount;
    const quint64 generation = ++m_cacheGeneration;
    const std::shared_ptr<const Platform::PDFPage> page = m_page;
    const bool annotations = m_showAnnotations;
    const QPointer<VKTPDFPageView> self(this);
    auto publish = [self, generation](QImage image) {
        if (!self)
            return;
        self->m_renderingStarted = false;
        // Only the drawing asked for last is shown; one for a bitmap that went is dropped. The
        // displays while it ran started no other: the view is displayed again, so that a page
        // changed meanwhile is drawn rather than left blank.
        if (!self->m_hasCacheImage || self->m_cacheGeneration != generation) {
            self->update();
            return;
        }
        self->m_lastValidCacheImage = std::move(image);
        self->update();
    };
    if (!m_queue) {
        publish(pdfPageImage(page, target, annotations));
        return;
    }
    m_queue->perform([page, target, annotations, publish] {
        QImage image = pdfPageImage(page, target, annotations);
        // Taken on the main thread, where the view is known to be alive or gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [publish, image = std::move(image)]() mutable { publish(std::move(image)); },
            Qt::QueuedConnection);
    });
}

void VKTPDFPageView::startSliceRendering(const QSize &whole, const QRect &slice)
{
    m_renderingStarted = true;
    ++m_renderCount;
    const quint64 generation = ++m_sliceGeneration;
    const std::shared_ptr<const Platform::PDFPage> page = m_page;
    const Platform::PDFAnnotationDrawing annotations = m_showAnnotations
        ? Platform::PDFAnnotationDrawing::AllButPopup
        : Platform::PDFAnnotationDrawing::None;
    const QPointer<VKTPDFPageView> self(this);
    auto publish = [self, generation, whole, slice](QImage image) {
        if (!self)
            return;
        self->m_renderingStarted = false;
        if (self->m_sliceGeneration != generation) {
            self->update();
            return;
        }
        self->m_sliceImage = std::move(image);
        self->m_sliceRect = slice;
        self->m_sliceWhole = whole;
        self->update();
    };
    auto draw = [page, whole, slice, annotations] {
        return page ? page->renderedSlice(whole, slice, annotations) : QImage();
    };
    if (!m_queue) {
        publish(draw());
        return;
    }
    m_queue->perform([draw, publish] {
        QImage image = draw();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [publish, image = std::move(image)]() mutable { publish(std::move(image)); },
            Qt::QueuedConnection);
    });
}

QRect VKTPDFPageView::visibleBackingRect() const
{
    const QRect visible = visibleRegion().boundingRect();
    const double ratio = devicePixelRatioF();
    return QRectF(visible.x() * ratio, visible.y() * ratio, visible.width() * ratio,
                  visible.height() * ratio)
        .toAlignedRect();
}

void VKTPDFPageView::drawBackground(QPainter &painter) const
{
    if (m_showPageBackground)
        painter.fillRect(rect(), QColor(Qt::white));
}

void VKTPDFPageView::drawBorder(QPainter &painter) const
{
    if (!m_showPageBackground)
        return;
    // One window point wide, just inside the bounds, at every magnification.
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) {
        painter.setPen(QPen(VKTInterfaceColor::calibratedWhite_0_0_alpha_0_2(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    // On screen the four edges are translucent lines blended as images: a translucent pen or
    // fill of a page's height is blended on Qt's helper threads, whose start costs more than
    // the rest of the page's display.
    const QRect box = rect();
    if (box.width() < 1 || box.height() < 1)
        return;
    const QColor color = VKTInterfaceColor::calibratedWhite_0_0_alpha_0_2();
    constexpr int pieceLength = 2048;
    static QImage row;
    static QImage column;
    static QColor linesColor;
    if (row.isNull() || linesColor != color) {
        row = QImage(pieceLength, 1, QImage::Format_ARGB32_Premultiplied);
        row.fill(color);
        column = QImage(1, pieceLength, QImage::Format_ARGB32_Premultiplied);
        column.fill(color);
        linesColor = color;
    }
    // A line of any length, in pieces of the images' length.
    const auto line = [&](int x, int y, int length, bool across) {
        for (int done = 0; done < length; done += pieceLength) {
            const int piece = std::min(pieceLength, length - done);
            if (across)
                painter.drawImage(QRectF(x + done, y, piece, 1), row, QRectF(0, 0, piece, 1));
            else
                painter.drawImage(QRectF(x, y + done, 1, piece), column, QRectF(0, 0, 1, piece));
        }
    };
    line(box.left(), box.top(), box.width(), true);
    if (box.height() > 1)
        line(box.left(), box.bottom(), box.width(), true);
    // The sides, between the top and bottom lines.
    if (box.height() > 2) {
        line(box.left(), box.top() + 1, box.height() - 2, false);
        if (box.width() > 1)
            line(box.right(), box.top() + 1, box.height() - 2, false);
    }
}

void VKTPDFPageView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    Q_UNUSED(dirtyRect)
    // The bitmaps are upright pixels of the widget: drawn without the bounds transform.
    painter.save();
    painter.resetTransform();
    if (!m_useContentCache) {
        drawBackground(painter);
        const QRectF device = painter.deviceTransform().mapRect(QRectF(rect()));
        double width = std::ceil(device.width());
        double height = std::ceil(device.height());
        if (width * height > pdfPrintPageMaximumPixels) {
            const double scale = std::sqrt(pdfPrintPageMaximumPixels / (width * height));
            width = std::floor(width * scale);
            height = std::floor(height * scale);
        }
        const QImage image
            = pdfPageImage(m_page, QSize(int(width), int(height)), m_showAnnotations);
        if (!image.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(QRectF(rect()), image);
        }
        drawBorder(painter);
        painter.restore();
        m_contentRendered = true;
        return;
    }
    if (visibleRect().isEmpty()) {
        painter.restore();
        m_contentRendered = false;
        return;
    }
    const double ratio = devicePixelRatioF();
    const QSize whole = backingSize();
    bool sliced = false;
    const QSize target = cacheTarget(whole, &sliced);
    if (!sliced && !m_sliceImage.isNull())
        flushSlice();
    if (!m_renderingStarted && !(m_hasCacheImage && m_cacheSize == target) && m_page
        && !target.isEmpty()) {
        startRendering(target);
    } else if (sliced && !m_renderingStarted && m_page && !m_lastValidCacheImage.isNull()) {
        const QRect visible = visibleBackingRect().intersected(QRect(QPoint(), whole));
        if (m_sliceWhole != whole || !m_sliceRect.contains(visible)) {
            QRect slice = visible
                              .adjusted(-visible.width(), -visible.height(), visible.width(),
                                        visible.height())
                              .intersected(QRect(QPoint(), whole));
            // Within what one image may hold; the visible part alone otherwise.
            if (slice.width() > MaximumBitmapSide || slice.height() > MaximumBitmapSide
                || qint64(slice.width()) * slice.height() > (qint64(1) << 26))
                slice = visible;
            if (!slice.isEmpty())
                startSliceRendering(whole, slice);
        }
    }
    // The bitmap, opaque, covers the whole view (stretched while the size changes).
    if (m_lastValidCacheImage.isNull()) {
        drawBackground(painter);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(rect()), m_lastValidCacheImage);
    }
    if (sliced && !m_sliceImage.isNull() && m_sliceWhole == whole) {
        const QRectF at(m_sliceRect.x() / ratio, m_sliceRect.y() / ratio,
                        m_sliceRect.width() / ratio, m_sliceRect.height() / ratio);
        painter.drawImage(at, m_sliceImage);
    }
    drawBorder(painter);
    painter.restore();
    m_contentRendered = true;
}
