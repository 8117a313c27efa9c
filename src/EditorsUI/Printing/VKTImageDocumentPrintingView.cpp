/*
 * Answers the paged printing base from the image views themselves: each method looks its view up
 * by zero-based index, and an index without a living view draws nothing and measures zero.
 */
#include "EditorsUI/Printing/VKTImageDocumentPrintingView.h"

#include <QWidget>

void VKTImageDocumentPrintingView::drawContentForPage(QPainter &painter, qint64 page)
{
    QWidget *view = pageViews().value(page);
    if (view)
        drawView(painter, view, Platform::Rect(0, 0, view->width(), view->height()));
}

Platform::Rect VKTImageDocumentPrintingView::boxForPage(qint64 page) const
{
    QWidget *view = pageViews().value(page);
    return view ? Platform::Rect(QRectF(view->geometry())) : Platform::Rect();
}

double VKTImageDocumentPrintingView::maxLocationForPage(qint64 page) const
{
    QWidget *view = pageViews().value(page);
    return view ? view->height() : 0;
}
