#pragma once

#include "PagedEditorsUI/VKTPagedDocumentEditorArea.h"
#include "Positions/VKTPagedRange.h"

#include <QMap>
#include <QPointer>
#include <QTransform>

#include "Platform/Foundation/Error.h"

#include <future>
#include <memory>
#include <optional>
#include <vector>

class VKTPDFLookupTable;
class VKTPDFPageView;
class VKTPDFRenderQueue;

namespace Platform {
class PDFDocument;
struct Range;
} // namespace Platform

/*!
    \brief The editor of PDF documents: the document's pages in a column (continuous scrolling)
    or one at a time, each drawn by a VKTPDFPageView, with rectangle quotations
    (VKTPDFRectLocator) and text quotations (VKTPDFTextLocator) on them.

    Rectangles are in page space (the page's own points, y upwards, unturned). All text geometry
    — where a text selection may start, the characters under the pointer, ranges, line
    rectangles, find — comes from the document's stored lookup table ("PDFLookupTable"); a
    document without one opens without text selection and finds nothing.

    Loading fails with 259 "Could not load document \"%@\" (Error code: %llu)" for a document
    without a file, a file the PDF library cannot open (an encrypted one with "The document is
    password protected." as the recovery suggestion) and one of no pages; with 136 "Could not
    initialize lookup table for document \"%@\"." for a stored table that cannot be read.

    \note Main thread only; the pages are drawn on the document's own queue.
*/
class VKTPDFDocumentEditorArea : public VKTPagedDocumentEditorArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTPDFDocumentEditorArea, VKTPagedDocumentEditorArea)

public:
    // A page view keeps its bitmap while it is nearer than this many pages to the current one.
    static constexpr quint64 CachedPageDistance = 7;
    // The continuous layout reads this many pages' boxes before the first display; the other
    // pages stand at the size of the last one read until a worker has read theirs (from the
    // file, opened again, once the first pages show), and the column is laid out again where
    // any differs.
    static constexpr quint64 PageSizesReadFirst = 16;

    static VKTPDFDocumentEditorArea *make(VKTDocument *document,
                                          VKTWindowedProjectController *projectController,
                                          Platform::Error *error);

    VKTPDFDocumentEditorArea(VKTDocument *document, VKTWindowedProjectController *projectController,
                             QObject *parent = nullptr);
    ~VKTPDFDocumentEditorArea() override;

    std::shared_ptr<Platform::PDFDocument> pdfDocument() const { return m_pdfDocument; }
    // The document's stored lookup table, read on a worker once the first pages show (see the
    // doc); waits for the reading while it runs, starts it when it has not started. Null for a
    // document without one and for one that could not be read (whose error 136 is presented then).
    std::shared_ptr<const VKTPDFLookupTable> lookupTable() const;
    std::shared_ptr<VKTPDFRenderQueue> renderQueue() const { return m_renderQueue; }
    bool showAnnotations() const { return m_showAnnotations; }
    void toggleShowAnnotations(QObject *sender);
    QCheckBox *showAnnotationsButton() const { return m_showAnnotationsButton; }

    // The page views in page order: in continuous scrolling those of the pages in and near the
    // visible part (see the doc), else the shown page's.
    QList<VKTPDFPageView *> pageViews() const;
    // The view of page \a index, null while the page has none.
    VKTPDFPageView *pageViewForPage(quint64 index) const;
    // The page view at \a index among the container's views, pointed at page \a page; null when
    // there are not that many views.
    VKTPDFPageView *updatePageViewAtIndex(qsizetype index, quint64 page);
    void updatePageView(VKTPDFPageView *view, quint64 page);

    bool loadDocument(Platform::Error *error) override;
    Platform::Rect boundsForPage(quint64 index) const override;
    Platform::Size rotatedSizeForPage(quint64 index) const override;
    void updateDocumentView() override;
    void updatePageViewCaches(bool force) override;
    // Whether every page's box is read and the layout stands at them (see PageSizesReadFirst).
    bool hasReadAllPageSizes() const { return m_pageSizes.size() >= numberOfPages(); }
    // Reads the boxes still unread here and now, and lays the column out again where they
    // differ from the size they stood at.
    void readAllPageSizes();
    Platform::Rect convertRectFromPage(const Platform::Rect &rect, quint64 index) const override;
    Platform::Rect convertRectToPage(const Platform::Rect &rect, quint64 index) const override;
    Platform::Point convertPointFromPage(const Platform::Point &point,
                                         quint64 index) const override;
    Platform::Point convertPointToPage(const Platform::Point &point, quint64 index) const override;
    QVariant rangeForLocator(const VKTLocatorPtr &locator) const override;
    QVariant rectForLocator(const VKTLocatorPtr &locator) const override;
    QList<quint64> pageIndexesForLocator(const VKTLocatorPtr &locator) const override;
    Platform::Rect boundsForLocator(const VKTLocatorPtr &locator) const override;
    Platform::Rect boundsForLocatorForPrinting(const VKTLocatorPtr &locator) const override;
    VKTLocatorPtr locatorForOverlay(const VKTOverlay *overlay) const override;
    bool hasTemporarySelection() const override;
    QList<VKTLocatorPtr> locatorsForText(const QString &text, quint64 options) override;
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Text selection ---
    // \a range widened to whole composed character sequences of page \a page (see the doc).
    Platform::Range validRange(Platform::Range range, quint64 page) const;
    QList<Platform::Rect> lineRectsForPagedRange(VKTPagedRange range, quint64 affinity) const;
    // Page-space rectangles of the part of \a range on the printing view's current page.
    QList<Platform::Rect> lineRectsForPagedRangeForPrinting(VKTPagedRange range) const;

    // --- Overlay view delegate and data source ---
    bool shouldStartRectOverlayAtPoint(VKTOverlayView *view, const Platform::Point &point) override;
    bool shouldStartTextOverlayAtPoint(VKTOverlayView *view, const Platform::Point &point) override;
    VKTTextOverlay *topmostNonCollapsedTextOverlayAtPoint(VKTOverlayView *view,
                                                          const Platform::Point &point) override;
    bool answersTextUnits() const override { return true; }
    QVariant rectOfRectOverlayForPoint(VKTOverlayView *view, const Platform::Point &point) override;
    Platform::Rect overlayRectForRect(VKTOverlayView *view, const QVariant &rect) override;
    QList<Platform::Rect> overlayRectsForRange(VKTOverlayView *view, const QVariant &range,
                                               quint64 affinity) override;
    int comparePositions(VKTOverlayView *view, const QVariant &a, const QVariant &b) override;
    QVariant positionForRangeFromPoint(VKTOverlayView *view, const Platform::Point &point) override;
    QVariant startPositionForRange(VKTOverlayView *view, const QVariant &range) override;
    QVariant endPositionForRange(VKTOverlayView *view, const QVariant &range) override;
    QVariant rangeFromStartPosition(VKTOverlayView *view, const QVariant &start,
                                    const QVariant &end) override;
    QVariant rangeOfTextOverlayForPoint(VKTOverlayView *view, const Platform::Point &point,
                                        quint64 type) override;
    // The range between two paged locations in either order, trimmed and snapped (see the doc).
    VKTPagedRange rangeBetween(VKTPagedLocation a, VKTPagedLocation b) const;

    // --- Outline ---
    // An entry of the outline pop-up: where it goes (page -1: nowhere) and how deep it stands.
    struct OutlineMenuEntry
    {
        QString title;
        qint64 pageIndex = -1;
        std::optional<Platform::Point> point;
        int indentationLevel = 0;
    };
    bool hasOutline() const override;
    void updateOutlineMenu() override;
    void updateSelectedOutlineMenuItem() override;
    // Scrolls to the destination of the pop-up's entry \a index; a beep when it has none.
    void selectOutline(qsizetype index);
    QComboBox *outlineButton() const { return m_outlineButton; }
    const QList<OutlineMenuEntry> &outlineMenuEntries() const { return m_outlineMenuEntries; }
    // Where an entry takes the reader: its point when it lies in the page's crop box, else the
    // crop box's top left corner; none without a page.
    std::optional<Platform::Point> outlineTargetPoint(const OutlineMenuEntry &entry) const;

    // --- Printing ---
    const std::vector<std::unique_ptr<VKTPDFPageView>> &printPageViews() const
    {
        return m_printPageViews;
    }
    void loadPrintingView() override;
    void loadDocumentViewForPrint() override;

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void placePageViews() override;
    void visibleAreaDidChange() override;

private:
    struct LookupTableReading
    {
        std::shared_ptr<const VKTPDFLookupTable> table;
        Platform::Error error;
        bool failed = false;
    };
    // Starts reading the stored table on a worker, unless it was started or there is none.
    void startReadingLookupTable();
    // Takes the reading's table, waiting for it; presents the error of one that failed.
    void takeLookupTable();
    // Gives the pages in and near the visible part their views (see the doc), reusing those of
    // pages that left it.
    void updateShownPageViews();
    // The continuous layout of the pages whose sizes are read, the others at the last one's.
    void layOutContinuousPages();
    // Starts the worker that reads the boxes of the pages not read yet.
    void startReadingPageSizes();
    // Takes the sizes \a sizes of every page (the worker's, or read here) for the layout.
    void adoptPageSizes(std::vector<Platform::Size> sizes);
    // Starts the drawing of the pages in sight (soon, once the window has laid itself out).
    void schedulePreparePagesInSight();
    void preparePagesInSight();
    // The scheduled start of the drawing of the pages in sight, and what the first display
    // shows beside them.
    void prepareScheduledPagesInSight();
    // Page space to the view space of page \a index at its frame in the layout (what its page
    // view converts with), and that frame; none for a page without a frame.
    struct PagePlacement
    {
        QTransform fromPage;
        Platform::Rect frame;
    };
    std::optional<PagePlacement> placementOfPage(quint64 index) const;
    quint64 charactersOnPage(quint64 page) const;
    bool isInvisibleCharacter(quint64 index, quint64 page) const;
    qint64 printCurrentPage() const;

    std::shared_ptr<Platform::PDFDocument> m_pdfDocument;
    std::shared_ptr<const VKTPDFLookupTable> m_lookupTable;
    std::shared_future<LookupTableReading> m_lookupTableReading;
    QString m_lookupTablePath; // until the reading starts
    QString m_pdfPath;
    std::shared_ptr<VKTPDFRenderQueue> m_renderQueue;
    bool m_showAnnotations = true;
    QPointer<QCheckBox> m_showAnnotationsButton;
    std::vector<std::unique_ptr<VKTPDFPageView>> m_printPageViews;
    QMap<quint64, QPointer<VKTPDFPageView>> m_pageViews; // by page
    bool m_updatingShownPageViews = false;
    bool m_preparePagesScheduled = false;
    std::vector<Platform::Size> m_pageSizes; // the turned sizes read so far, from page 0 on
    std::shared_future<std::vector<Platform::Size>> m_pageSizesReading;
    QList<OutlineMenuEntry> m_outlineMenuEntries;
    QPointer<QComboBox> m_outlineButton;
    bool m_updatingOutlineButton = false;
};
