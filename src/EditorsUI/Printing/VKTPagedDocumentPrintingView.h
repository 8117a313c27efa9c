#pragma once

#include "EditorsUI/Printing/VKTDocumentPrintingView.h"

class VKTOverlayView;

/*!
    \brief Prints a document of fixed pages (PDF pages, images): one document page a sheet,
    scaled to fit the document column (three quarters of the printable width, or the printable
    height, whichever holds it first, times the panel's scale) and centred vertically in the
    printable part of the sheet, its quotation overlays over it and the margin column beside it
    at 0.75 times the panel's scale.

    Subclasses answer, for a zero-based page index, the page's box in its page view's
    coordinates, how far the page reaches along the margin's location axis, and draw it.

    \note Main thread.
*/
class VKTPagedDocumentPrintingView : public VKTDocumentPrintingView
{
    Q_OBJECT

public:
    static constexpr qint64 NotFound = -1;

    explicit VKTPagedDocumentPrintingView(QObject *parent = nullptr);
    ~VKTPagedDocumentPrintingView() override;

    QList<QWidget *> pageViews() const;
    // One view a page, in page order; the frame becomes the widest page's width by the sum of
    // their heights. The same views again change nothing.
    void setPageViews(const QList<QWidget *> &views);
    VKTOverlayView *overlayView() const { return m_overlayView; }
    void setOverlayView(VKTOverlayView *view) { m_overlayView = view; }
    // The zero-based page being drawn, NotFound outside drawing.
    qint64 currentPage() const { return m_currentPage; }

    bool knowsPageRange(Platform::Range *range) override;
    Platform::Rect rectForPage(qint64 page) override;
    void drawPage(QPainter &painter, qint64 page, const Platform::Rect &pageRect) override;

    // Each subclass provides all three.
    virtual void drawContentForPage(QPainter &painter, qint64 page) = 0;
    virtual Platform::Rect boxForPage(qint64 page) const = 0;
    virtual double maxLocationForPage(qint64 page) const = 0;

private:
    QList<QPointer<QWidget>> m_pageViews;
    QPointer<VKTOverlayView> m_overlayView;
    qint64 m_currentPage = NotFound;
};
