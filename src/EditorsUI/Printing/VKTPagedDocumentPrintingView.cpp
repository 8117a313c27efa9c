/*
 * Places one document page on each sheet and draws it in three layers: the content with its
 * outline, the quotation overlays and the margin column. The print run asks for the page range,
 * then for a page's rectangle, then for the drawing; page numbers start at 1 there, while the
 * subclass methods and currentPage use indices from 0. The page views belong to others and are
 * held by guarded pointers, so a view may disappear between calls. Each layer saves and restores
 * the painter, because each uses its own translation and scale.
 */
#include "EditorsUI/Printing/VKTPagedDocumentPrintingView.h"

#include "Common/VKTInterfaceColor.h"
#include "Editors/VKTPrintMetrics.h"
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"

#include <QPainter>
#include <QScopeGuard>
#include <QWidget>

VKTPagedDocumentPrintingView::VKTPagedDocumentPrintingView(QObject *parent)
    : VKTDocumentPrintingView(parent)
{ }

VKTPagedDocumentPrintingView::~VKTPagedDocumentPrintingView() = default;

// A destroyed view stays in the list as null, which keeps the indices of the pages after it;
// callers have to check each entry.
QList<QWidget *> VKTPagedDocumentPrintingView::pageViews() const
{
    QList<QWidget *> views;
    for (const QPointer<QWidget> &view : m_pageViews)
        views.append(view.data());
    return views;
}

// The list must hold no null, as every view is asked for its size.
void VKTPagedDocumentPrintingView::setPageViews(const QList<QWidget *> &views)
{
    if (views == pageViews())
        return;
    m_pageViews.clear();
    double width = 0;
    double height = 0;
    for (QWidget *view : views) {
        m_pageViews.append(view);
        width = std::max(width, double(view->width()));
        height += view->height();
    }
    setFrame(Platform::Rect(0, 0, width, height));
    if (marginView())
        marginView()->reloadLocations();
}

bool VKTPagedDocumentPrintingView::knowsPageRange(Platform::Range *range)
{
    if (m_pageViews.isEmpty())
        return false;
    if (range)
        *range = Platform::Range(1, m_pageViews.size());
    return true;
}

Platform::Rect VKTPagedDocumentPrintingView::rectForPage(qint64 page)
{
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info || page < 1 || page > m_pageViews.size())
        return {};
    const Platform::Size paper = info->paperSize();
    // The sheets are stacked in one tall frame: on paper 800 high, the third page starts at 1600.
    setFrame(Platform::Rect(frame().origin,
                            Platform::Size(paper.width, m_pageViews.size() * paper.height)));
    if (VKTMarginView *margin = marginView()) {
        margin->setFrame(Platform::Rect(0, 0,
                                        VKTAdditions::relativeMarginWidth(*info)
                                            * VKTAdditions::contentRect(*info).size.width,
                                        frame().size.height));
        margin->reloadLocations();
    }
    return { 0, (page - 1) * paper.height, paper.width, paper.height };
}

void VKTPagedDocumentPrintingView::drawPage(QPainter &painter, qint64 page,
                                            const Platform::Rect &pageRect)
{
    updateMetrics();
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info || page < 1 || page > m_pageViews.size())
        return;
    m_currentPage = page - 1;
    // Resets the index on every way out, including the early return for a scale that is not
    // positive.
    const auto done = qScopeGuard([this] { m_currentPage = NotFound; });
    const VKTPrintMetrics::Margins margins { info->leftMargin(), info->rightMargin(),
                                             info->topMargin(), info->bottomMargin() };
    const bool landscape = info->orientation() == Platform::PaperOrientation::Landscape;
    const Platform::Rect box = boxForPage(m_currentPage);
    const VKTPrintMetrics::PagePlacement placed = VKTPrintMetrics::placePage(
        pageRect, margins, landscape, VKTAdditions::relativeMarginWidth(*info), box,
        info->scalingFactor());
    if (placed.scale <= 0)
        return;
    // The printable part of the sheet starts at its upper left margins; the page is centred
    // vertically in it.
    const double left = landscape ? info->topMargin() : info->leftMargin();
    // Half of the unused height goes above the page. With a margin of 36 and 100 left free, the
    // page starts at 86.
    const double top = (landscape ? info->leftMargin() : info->topMargin()) + placed.freeHeight / 2;
    const double s = placed.scale;

    // Document column.
    painter.save();
    painter.translate(left, top);
    painter.scale(s, s);
    // Brings the box's own origin to the corner. For a box at (10, 20) and a scale of 0.5, the
    // point (30, 40) lands 10 to the right of the corner and 10 below it.
    painter.translate(-box.origin.x, -box.origin.y);
    drawContentForPage(painter, m_currentPage);
    painter.setPen(QPen(VKTInterfaceColor::calibratedWhite_alpha_1_0(0), 0.25));
    painter.setBrush(Qt::NoBrush);
    // Drawn after the content so that the content cannot cover it, and set in by half a unit so
    // that the line stays inside the box.
    painter.drawRect(
        QRectF(box.origin.x + 0.5, box.origin.y + 0.5, box.size.width - 1, box.size.height - 1));
    painter.restore();

    // Quotation overlays of the page.
    if (m_overlayView) {
        painter.save();
        painter.translate(left, top);
        // The overlay is not scaled by the painter: its frame has the printed size, and the
        // location rectangle tells it which unscaled part of the page that frame shows.
        m_overlayView->setFrame(Platform::Rect(0, 0, box.size.width * s, box.size.height * s));
        m_overlayView->setLocationRect(box);
        m_overlayView->updateView();
        drawView(painter, m_overlayView, m_overlayView->bounds());
        painter.restore();
    }

    // Margin column, at three quarters of the panel's scale.
    if (VKTMarginView *margin = marginView()) {
        const double m = info->scalingFactor() * VKTPrintMetrics::PagedMarginScale;
        if (m > 0) {
            painter.save();
            // Taking the half of the free height off again starts the margin at the top of the
            // printable part, not at the top of the centred page.
            painter.translate(left + box.size.width * s, top - placed.freeHeight / 2);
            painter.scale(m, m);
            // Divided by the margin's scale so that the column fills the rest of the sheet once
            // scaled. With 500 printable, a page 375 wide and a scale of 0.75, the frame is 166.7
            // wide and prints 125 wide.
            margin->setFrameSize(Platform::Size((placed.printableWidth - box.size.width * s) / m,
                                                placed.printableHeight / m));
            const double extent = maxLocationForPage(m_currentPage);
            margin->setLocationRange({ -placed.freeHeight / (2 * s), extent / s });
            margin->setScrollRange({ -placed.freeHeight / (2 * m), extent / m });
            drawMargin(painter, margin->bounds());
            painter.restore();
        }
    }
}
