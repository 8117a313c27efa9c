/*
 * Prints PDF pages through one widget a page, which carries the page and its size in points.
 * setDocument builds the widgets and hands them to the paged base, which refers to them without
 * owning them; the base then asks for each page's box and content by index. Printing renders the
 * page straight onto the print painter, so the picture follows that painter's resolution.
 */
#include "EditorsUI/Printing/VKTPDFDocumentPrintingView.h"

#include "Platform/PDF/PDFDocument.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Draws \a page into \a target at the painter's device resolution (at most 4 device pixels a
// point, so that a large page stays a reasonable picture).
void drawPDFPage(QPainter &painter, const Platform::PDFPage &page, const QRectF &target)
{
    const QTransform transform = painter.deviceTransform();
    // The length of the transformed x unit, which a rotation leaves unchanged. A page of 612 by
    // 792 points at 4.17 pixels a point is held to 4 and renders as 2448 by 3168 pixels.
    const double pixelsPerPoint
        = std::clamp(std::hypot(transform.m11(), transform.m12()), 1.0, 4.0);
    const QSize size(std::max(1, int(std::ceil(target.width() * pixelsPerPoint))),
                     std::max(1, int(std::ceil(target.height() * pixelsPerPoint))));
    const QImage image = page.renderedImage(size);
    if (!image.isNull())
        painter.drawImage(target, image);
}

// A page of the document at its size in points.
class PDFPageView : public QWidget
{
public:
    // The page must not be null, since its box is read at once.
    explicit PDFPageView(std::shared_ptr<const Platform::PDFPage> page)
        : m_page(std::move(page))
    {
        setAttribute(Qt::WA_DontShowOnScreen);
        const Platform::Rect box = m_page->cropBox();
        // A quarter turn either way swaps the sides: 612 by 792 turned by 90 degrees becomes 792
        // by 612.
        const bool turned = m_page->rotation() % 180 != 0;
        resize(int(std::round(turned ? box.height() : box.width())),
               int(std::round(turned ? box.width() : box.height())));
    }
    const Platform::PDFPage &page() const { return *m_page; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawPDFPage(painter, *m_page, rect());
    }

private:
    std::shared_ptr<const Platform::PDFPage> m_page;
};

} // namespace

VKTPDFDocumentPrintingView::VKTPDFDocumentPrintingView(QObject *parent)
    : VKTPagedDocumentPrintingView(parent)
{ }

VKTPDFDocumentPrintingView::~VKTPDFDocumentPrintingView() = default;

void VKTPDFDocumentPrintingView::setDocument(const std::shared_ptr<Platform::PDFDocument> &document)
{
    m_document = document;
    std::vector<std::unique_ptr<QWidget>> views;
    QList<QWidget *> pages;
    for (qint64 i = 0; document && i < document->pageCount(); ++i) {
        std::shared_ptr<const Platform::PDFPage> page = document->pageAtIndex(i);
        if (!page)
            continue;
        // A page that cannot be had gets no view, so the indices count the views made.
        views.push_back(std::make_unique<PDFPageView>(std::move(page)));
        pages.append(views.back().get());
    }
    // The base gets the new views before the old ones are destroyed by the assignment below, so it
    // never holds a list of views already gone.
    setPageViews(pages);
    m_ownViews = std::move(views);
}

void VKTPDFDocumentPrintingView::drawContentForPage(QPainter &painter, qint64 page)
{
    // The cast holds only while setDocument is what fills the page views.
    auto *view = static_cast<PDFPageView *>(pageViews().value(page));
    if (view)
        drawPDFPage(painter, view->page(), QRectF(view->rect()));
}

Platform::Rect VKTPDFDocumentPrintingView::boxForPage(qint64 page) const
{
    QWidget *view = pageViews().value(page);
    return view ? Platform::Rect(QRectF(view->rect())) : Platform::Rect();
}

double VKTPDFDocumentPrintingView::maxLocationForPage(qint64 page) const
{
    QWidget *view = pageViews().value(page);
    return view ? view->height() : 0;
}
