#pragma once

#include "PagedEditorsUI/VKTPagedDocumentEditorArea.h"

#include <memory>
#include <vector>

class VKTImageFrames;
class VKTImagePageView;

/*!
    \brief The editor of image documents: each frame of the image file (a photo has one, a
    multi-page TIFF many) is a page, shown one at a time in a VKTImagePageView, and takes
    rectangle quotations (VKTImageRectLocator) in the page's coordinates: the upright frame's
    pixels as points, origin at the top left.

    The file is read once when the editor is made; the frames are decoded when shown
    (VKTImageFrames keeps the last three). A document without a content file, or whose file
    holds no readable image, makes no editor: the error is 259 "Could not load image document
    \"%@\" (Error code: %llu)" in VKTErrorDomain.

    \note Main thread only.
*/
class VKTImageDocumentEditorArea : public VKTPagedDocumentEditorArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTImageDocumentEditorArea, VKTPagedDocumentEditorArea)

public:
    // The editor of \a document, loaded; null with \a error when it cannot be.
    static VKTImageDocumentEditorArea *make(VKTDocument *document,
                                            VKTWindowedProjectController *projectController,
                                            Platform::Error *error);

    VKTImageDocumentEditorArea(VKTDocument *document,
                               VKTWindowedProjectController *projectController,
                               QObject *parent = nullptr);
    ~VKTImageDocumentEditorArea() override;

    VKTImageFrames *frames() const { return m_frames.get(); }
    // The turn (degrees) and mirroring the shown frames get beyond their stored orientation:
    // none, the frames being turned upright while decoding.
    qint64 rotation() const { return m_rotation; }
    bool flipped() const { return m_flipped; }
    // The page view at \a index among the container's views, given page \a page's image; null
    // when there are not that many views.
    VKTImagePageView *updatePageViewAtIndex(qsizetype index, quint64 page);

    bool continuousScrollingAllowed() const override { return false; }
    bool loadDocument(Platform::Error *error) override;
    Platform::Rect boundsForPage(quint64 index) const override;
    Platform::Size rotatedSizeForPage(quint64 index) const override;
    void updateDocumentView() override;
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
    // A drawn rectangle with a width and a height above 0.
    bool hasTemporarySelection() const override;
    Platform::Rect overlayRectForRect(VKTOverlayView *view, const QVariant &rect) override;

    // The printing view's pages, one image view a frame (unflipped, at the origin).
    const std::vector<std::unique_ptr<QWidget>> &printPageViews() const { return m_printPageViews; }
    void loadPrintingView() override;
    void loadDocumentViewForPrint() override;

private:
    Platform::View *pageViewForPage(quint64 index) const;
    // Page \a page's image as shown: turned by rotation() and mirrored by flipped().
    QImage shownImageForPage(quint64 page) const;
    Platform::Rect printRectForPagedRect(const VKTPagedRect &paged) const;

    std::unique_ptr<VKTImageFrames> m_frames;
    qint64 m_rotation = 0;
    bool m_flipped = false;
    std::vector<std::unique_ptr<QWidget>> m_printPageViews;
};
