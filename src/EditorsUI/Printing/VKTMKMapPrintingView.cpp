/*
 * Prints one picture of a map on one sheet, with the coding margin beside it. The sheet is first
 * sized in rectForPage, which also gives the margin its width, and drawPage then places the
 * picture and draws both columns from the same scale and the same upper edge. Without a page view
 * there is no page range, an empty page rectangle and nothing drawn. The margin is shared with the
 * base view, so drawPage installs it, scrolls it, draws it and uninstalls it in that order.
 */
#include "EditorsUI/Printing/VKTMKMapPrintingView.h"

#include "Editors/VKTPrintMetrics.h"
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "MarginUI/VKTMarginView.h"

#include <QPainter>
#include <QWidget>

void VKTMKMapPrintingView::setPageView(QWidget *view)
{
    if (view == m_pageView)
        return;
    m_pageView = view;
    // Clearing the view leaves the frame as it was.
    if (view)
        setFrame(Platform::Rect(0, 0, view->width(), view->height()));
    if (marginView())
        marginView()->reloadLocations();
}

bool VKTMKMapPrintingView::knowsPageRange(Platform::Range *range)
{
    if (!m_pageView)
        return false;
    if (range)
        *range = Platform::Range(1, 1);
    return true;
}

Platform::Rect VKTMKMapPrintingView::rectForPage(qint64)
{
    Platform::PrintInfo *info = currentPrintInfo();
    if (!m_pageView || !info)
        return {};
    // The margin's width comes from the default share, not from the one a text print left in
    // this print's settings.
    updateMetrics();
    const Platform::Size paper = info->paperSize();
    // The origin stays, while the size becomes the whole sheet, margins included; the margin view
    // takes its height from this frame, so the frame is set first.
    setFrame(Platform::Rect(frame().origin, paper));
    if (VKTMarginView *margin = marginView()) {
        margin->setFrame(Platform::Rect(0, 0,
                                        VKTAdditions::relativeMarginWidth(*info)
                                            * VKTAdditions::contentRect(*info).size.width,
                                        frame().size.height));
        margin->reloadLocations();
    }
    return { 0, 0, paper.width, paper.height };
}

void VKTMKMapPrintingView::drawPage(QPainter &painter, qint64, const Platform::Rect &pageRect)
{
    updateMetrics();
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info || !m_pageView)
        return;
    const VKTPrintMetrics::Margins margins { info->leftMargin(), info->rightMargin(),
                                             info->topMargin(), info->bottomMargin() };
    const bool landscape = info->orientation() == Platform::PaperOrientation::Landscape;
    const Platform::Rect picture(QRectF(m_pageView->geometry()));
    const VKTPrintMetrics::PagePlacement placed = VKTPrintMetrics::placePage(
        pageRect, margins, landscape, VKTAdditions::relativeMarginWidth(*info), picture,
        info->scalingFactor());
    const double s = placed.scale;
    if (s <= 0)
        return;
    // On a landscape sheet the top margin serves as the left one and the left margin as the top
    // one.
    const double left = landscape ? info->topMargin() : info->leftMargin();
    const double top = (landscape ? info->leftMargin() : info->topMargin()) + placed.freeHeight / 2;

    // The map column.
    painter.save();
    painter.translate(left, top);
    painter.scale(s, s);
    drawView(painter, m_pageView, Platform::Rect(0, 0, picture.size.width, picture.size.height));
    painter.restore();

    // The margin from the picture's right edge, as high as the printed picture.
    if (VKTMarginView *margin = marginView()) {
        painter.save();
        // Installed before it scrolls: installing takes the scroll location from where the
        // margin's clip view stands.
        margin->viewDidInstall();
        margin->reloadLocations();
        painter.translate(left + picture.size.width * s, top);
        // The painter is not scaled here, so the lengths carry the factor themselves. A picture
        // 600 high at a scale of 0.5 with a map scale of 4 gives a margin 300 high over a scroll
        // range of 1200, and a scroll location of 900 becomes 450.
        margin->setFrameSize(Platform::Size(margin->frame().size.width, picture.size.height * s));
        margin->setScrollRange({ 0, m_mapScale * m_pageView->height() * s });
        margin->setScrollLocation(m_scrollLocation * s);
        drawView(painter, margin, margin->bounds());
        margin->viewWillUninstall();
        painter.restore();
    }
}
