#pragma once

#include "Platform/AppKit/PrintOperation.h"

#include <QFont>
#include <QObject>
#include <QPointer>

class QWidget;
class VKTDocumentPrintingAccessoryController;
class VKTMarginView;
class VKTQuotation;

/*!
    \brief What a document print draws: the document in a left column and its coding margin in
    a right one, page by page. Subclasses paginate and draw (PrintingView); this base keeps the
    views and the quotations, makes the print info a print starts with and turns the print
    info's zoom and margin share into the widths of both columns.

    The print info is the running print operation's (currentPrintInfo()): only a print changes
    it, never the shared one.

    \note Main thread. A printing view lives for one print; it owns neither the document view
    given to it nor the margin view.
*/
class VKTDocumentPrintingView : public QObject, public Platform::PrintingView
{
    Q_OBJECT

public:
    explicit VKTDocumentPrintingView(QObject *parent = nullptr);
    ~VKTDocumentPrintingView() override;

    // Registers the remembered zoom (1.0) and margin width (0.25).
    static void initialize();

    QWidget *documentView() const { return m_documentView; }
    void setDocumentView(QWidget *view) { m_documentView = view; }
    VKTMarginView *marginView() const { return m_marginView; }
    void setMarginView(VKTMarginView *view);
    QList<VKTQuotation *> quotations() const { return m_quotations; }
    void setQuotations(const QList<VKTQuotation *> &quotations) { m_quotations = quotations; }
    bool showQuotationOverlays() const { return m_showQuotationOverlays; }
    void setShowQuotationOverlays(bool show) { m_showQuotationOverlays = show; }
    VKTDocumentPrintingAccessoryController *accessoryController() const;
    void setAccessoryController(VKTDocumentPrintingAccessoryController *controller);
    // The zoom the columns were last computed with.
    double previousScalingFactor() const { return m_previousScalingFactor; }

    // The view's own frame, in view units; (0, 0, 1000, 1000) at first.
    Platform::Rect frame() const { return m_frame; }
    void setFrame(const Platform::Rect &frame) { m_frame = frame; }

    // A copy of the shared print info set up for a document print: automatic pagination, not
    // centred, margins equal to the printer's unprintable border, the remembered zoom (1.0 when
    // it is no positive number) and margin width.
    Platform::PrintInfo initialPrintInfo() const;
    // The print info of the running print operation, else null.
    static Platform::PrintInfo *currentPrintInfo();

    // Whether the print panel shows the zoom and margin width accessory (flowing documents).
    virtual bool usesAccessoryView() const { return false; }
    // The columns from the current print info: without the accessory the margin takes the
    // default share; with it, the usable rectangle and both widths in view units are stored in
    // the print info and resize() lays the views out.
    void updateMetrics();
    virtual void resize() { }

    // \a font with its size in view units (a point at 100 %): printed text scales with the
    // page, never again with the printer's resolution.
    static QFont printFont(QFont font);

protected:
    // Draws \a view's \a source (in the view's coordinates) with its top left corner at the
    // painter's origin.
    static void drawView(QPainter &painter, QWidget *view, const Platform::Rect &source);
    // Installs the margin, reloads its locations, draws its \a source part at the painter's
    // origin and uninstalls it.
    void drawMargin(QPainter &painter, const Platform::Rect &source);

private:
    QPointer<QWidget> m_documentView;
    QPointer<VKTMarginView> m_marginView;
    QList<VKTQuotation *> m_quotations;
    bool m_showQuotationOverlays = true;
    QPointer<QObject> m_accessoryController;
    double m_previousScalingFactor = 1.0;
    Platform::Rect m_frame { 0, 0, 1000, 1000 };
};

/*!
    \brief A printing view whose pages follow from the document's flow: the print panel shows
    the zoom and margin width accessory.
*/
class VKTFlowDocumentPrintingView : public VKTDocumentPrintingView
{
    Q_OBJECT

public:
    using VKTDocumentPrintingView::VKTDocumentPrintingView;
    bool usesAccessoryView() const override { return true; }
};
