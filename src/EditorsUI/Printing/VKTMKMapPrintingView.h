#pragma once

#include "EditorsUI/Printing/VKTDocumentPrintingView.h"

/*!
    \brief Prints a geographic document on one sheet: a picture of the map shown (the page view,
    sized to the picture) scaled to fit the document column and centred vertically in the
    printable height, and the coding margin from its right edge, exactly as high as the printed
    picture and at its own scale.

    \c mapScale is how many picture heights the margin's whole location range spans;
    \c scrollLocation is the shown region's distance from the top of the whole map, in picture
    points. The map editor sets both with the page view.

    \note Main thread. The view does not own the page view.
*/
class VKTMKMapPrintingView : public VKTDocumentPrintingView
{
    Q_OBJECT

public:
    using VKTDocumentPrintingView::VKTDocumentPrintingView;

    QWidget *pageView() const { return m_pageView; }
    // The frame becomes the page view's size; the same view again changes nothing.
    void setPageView(QWidget *view);
    double mapScale() const { return m_mapScale; }
    void setMapScale(double scale) { m_mapScale = scale; }
    double scrollLocation() const { return m_scrollLocation; }
    void setScrollLocation(double location) { m_scrollLocation = location; }

    bool knowsPageRange(Platform::Range *range) override;
    Platform::Rect rectForPage(qint64 page) override;
    void drawPage(QPainter &painter, qint64 page, const Platform::Rect &pageRect) override;

private:
    QPointer<QWidget> m_pageView;
    double m_mapScale = 1;
    double m_scrollLocation = 0;
};
