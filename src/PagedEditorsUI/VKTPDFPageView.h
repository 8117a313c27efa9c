#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QImage>
#include <QTransform>

#include <memory>

namespace Platform {
class PDFPage;
}

/*!
    \brief The drawing queue of one PDF document: its work runs one piece after the other, never
    two at once, so that the pages of a document are drawn one after the other (the PDF library
    is used by one thread at a time). The page views of an editor share it; it waits for a
    running drawing when it goes, and drops those not started yet. The threads the queues run on
    are the process's, kept between documents: opening a document starts no thread.
*/
class VKTPDFRenderQueue
{
public:
    VKTPDFRenderQueue();
    ~VKTPDFRenderQueue();
    VKTPDFRenderQueue(const VKTPDFRenderQueue &) = delete;
    VKTPDFRenderQueue &operator=(const VKTPDFRenderQueue &) = delete;

    // Runs \a work on the queue's thread, after the work handed in before it.
    void perform(std::function<void()> work);
    // Waits until every drawing handed in so far has run (for tests and teardown).
    void waitUntilDone();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

/*!
    \brief One page of a PDF document: an optional white page with a hairline border, and the
    page drawn turned by its rotation to fill the bounds. Unflipped: its coordinates are the turned
    page's points, y upwards, origin at the lower left.

    On screen the page is drawn into a bitmap at the backing size on the document's drawing queue
    and the last finished bitmap is shown (stretched while one for a new size is drawn); a
    display of a view that shows nothing of itself starts nothing. A page whose bitmap would
    exceed FullBitmapPixels or MaximumBitmapSide (a large page zoomed far in, a very long one) is
   kept as a bitmap of at most ReducedBitmapPixels drawn stretched, under a sharp slice: the visible
   part widened by its own size each way. At most one drawing of a view runs; its result is taken on
   the main thread, and only while it is still the one asked for. Print page views draw directly
   (useContentCache() off).

    \note Main thread only (the drawing itself runs on the queue).
*/
class VKTPDFPageView : public WZView
{
    Q_OBJECT

public:
    static constexpr qint64 FullBitmapPixels = 16000000;
    static constexpr qint64 ReducedBitmapPixels = qint64(4) << 20;
    static constexpr int MaximumBitmapSide = 16384;

    explicit VKTPDFPageView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTPDFPageView() override;

    bool isFlipped() const override { return false; }

    std::shared_ptr<const Platform::PDFPage> page() const { return m_page; }
    // Each of these drops the bitmaps and redraws when the value changes.
    void setPage(std::shared_ptr<const Platform::PDFPage> page);
    qint64 rotation() const { return m_rotation; }
    void setRotation(qint64 rotation);
    bool showAnnotations() const { return m_showAnnotations; }
    void setShowAnnotations(bool show);
    bool showPageBackground() const { return m_showPageBackground; }
    void setShowPageBackground(bool show);
    bool useContentCache() const { return m_useContentCache; }
    void setUseContentCache(bool use) { m_useContentCache = use; }
    // The queue the bitmaps are drawn on; without one a view draws them on the main thread.
    void setRenderQueue(std::shared_ptr<VKTPDFRenderQueue> queue) { m_queue = std::move(queue); }

    // A display drew the page or its bitmap since the view last showed nothing of itself.
    bool isContentRendered() const { return m_contentRendered; }
    bool isRenderingStarted() const { return m_renderingStarted; }
    // The bitmap shown (the newest finished drawing), and the pixel size asked for last.
    QImage lastValidCacheImage() const { return m_lastValidCacheImage; }
    QSize cacheSize() const { return m_cacheSize; }
    bool hasCacheImage() const { return m_hasCacheImage; }
    // How many drawings of the page were started.
    int renderCount() const { return m_renderCount; }
    // The sharp slice over the stretched bitmap, in backing pixels of the whole page; none while
    // the whole page has a bitmap of its own.
    QImage sliceImage() const { return m_sliceImage; }
    QRect sliceRect() const { return m_sliceRect; }
    // Drops the slice (the view is out of sight).
    void flushSlice();
    // Starts drawing the bitmap a display at the view's present size needs, unless it has it or
    // is drawing it: the editor asks for the pages it is about to show while their window is
    // still being set up, so that the first display finds the bitmap drawn or nearly so.
    void prepareContent();

    // Page space to the view's bounds and back.
    QTransform transformFromPage() const;
    QTransform transformToPage() const { return transformFromPage().inverted(); }
    Platform::Point convertPointFromPage(const Platform::Point &point) const;
    Platform::Point convertPointToPage(const Platform::Point &point) const;
    Platform::Rect convertRectFromPage(const Platform::Rect &rect) const;
    Platform::Rect convertRectToPage(const Platform::Rect &rect) const;

    // Drops both bitmaps and the size asked for.
    void invalidateCache();
    // Drops both bitmaps, keeping the size.
    void flushCache();

    // The crop box of \a page turned by -rotation degrees: its bounding rectangle.
    static Platform::Rect rotatedBox(const Platform::Rect &cropBox, qint64 rotation);
    // Page space to \a bounds for a page of \a cropBox turned by \a rotation degrees: what a
    // page view of those bounds converts with (the identity for a box without area).
    static QTransform transformFromPage(const Platform::Rect &cropBox, qint64 rotation,
                                        const Platform::Rect &bounds);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    Platform::Rect visibleRect() const;
    // The pixel size of the view's backing and of the bitmap drawn for it (smaller when sliced).
    QSize backingSize() const;
    QSize cacheTarget(const QSize &whole, bool *sliced) const;
    void startRendering(const QSize &target);
    void startSliceRendering(const QSize &whole, const QRect &slice);
    QRect visibleBackingRect() const;
    void drawBackground(QPainter &painter) const;
    void drawBorder(QPainter &painter) const;

    std::shared_ptr<const Platform::PDFPage> m_page;
    qint64 m_rotation = 0;
    bool m_showAnnotations = false;
    bool m_showPageBackground = true;
    bool m_useContentCache = true;
    bool m_contentRendered = false;
    bool m_hasCacheImage = false;
    quint64 m_cacheGeneration = 0;
    QImage m_lastValidCacheImage;
    QSize m_cacheSize;
    bool m_renderingStarted = false;
    int m_renderCount = 0;
    QImage m_sliceImage;
    QRect m_sliceRect;
    QSize m_sliceWhole;
    quint64 m_sliceGeneration = 0;
    std::shared_ptr<VKTPDFRenderQueue> m_queue;
};
