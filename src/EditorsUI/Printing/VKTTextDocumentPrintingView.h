#pragma once

#include "EditorsUI/Printing/VKTDocumentPrintingView.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Positions/VKTNaturalRange.h"

#include <functional>
#include <memory>
#include <optional>

class QColor;
class QRectF;
class QTextDocument;
class VKTPrintedText;
class VKTTextLookupTable;
class VKTTextOverlay;

namespace Platform::DOM {
class Document;
}

/*!
    \brief Prints a text document beside its coding margin. The text (the canonical text of its
    lookup table, with the styles of its DOM: VKTPrintedText) is laid out at the document
    column's width; its pages never end inside a line (VKTPrintMetrics::paginate over the
    laid-out lines), and each page prints the same vertical slice of text and margin. Quotations
    are highlighted over the text.

    The view's coordinates are the laid-out text's, top-down, in view units: a page rectangle
    is drawn at the sheet's margins, scaled by the document zoom. The margin column stands right
    of the text (x = the document width) over the same height.

    Page rectangles are computed once per print info: a change of paper, orientation, zoom or
    margin width lays the text out again and paginates anew.

    \note Main thread.
*/
class VKTTextDocumentPrintingView : public VKTFlowDocumentPrintingView
{
    Q_OBJECT

public:
    using QuotationRange = std::function<std::optional<VKTNaturalRange>(VKTQuotation *)>;

    explicit VKTTextDocumentPrintingView(QObject *parent = nullptr);
    ~VKTTextDocumentPrintingView() override;

    // The text to print: the canonical text of \a table, styled as \a document shows it when
    // \a document is given and has that canonical text (otherwise in one style, logged).
    void setLookupTable(const std::shared_ptr<const VKTTextLookupTable> &table,
                        const Platform::DOM::Document *document = nullptr);
    std::shared_ptr<const VKTTextLookupTable> lookupTable() const { return m_table; }
    // Where each quotation lies in the text (the editor's shadow locators included).
    void setQuotationRange(QuotationRange range) { m_quotationRange = std::move(range); }

    QTextDocument *textDocument() const;
    QList<std::shared_ptr<VKTTextOverlay>> overlays() const { return m_overlays; }
    QList<Platform::Rect> pageRects() const { return m_pageRects; }
    void setPageRects(const QList<Platform::Rect> &rects) { m_pageRects = rects; }
    std::optional<Platform::PrintInfo> previousPrintInfo() const { return m_previousPrintInfo; }
    void setPreviousPrintInfo(const std::optional<Platform::PrintInfo> &info)
    {
        m_previousPrintInfo = info;
    }

    // The bounds of \a range in the laid-out text (top-down); the zero rectangle before the
    // text was laid out or for a range outside it.
    Platform::Rect boundsForNaturalRange(VKTNaturalRange range) const;

    // The text with its highlights, the part \a clip of it, in the text's coordinates.
    void drawText(QPainter &painter, const QRectF &clip) const;

    bool knowsPageRange(Platform::Range *range) override;
    Platform::Rect rectForPage(qint64 page) override;
    void drawPage(QPainter &painter, qint64 page, const Platform::Rect &pageRect) override;

    void resize() override;
    void updateOverlays();

    // Debugging aids; printing uses neither.
    // Strokes \a rect inset by 5, the oval in it and both its diagonals, in \a color, 10 wide.
    static void visualizeRect(QPainter &painter, const Platform::Rect &rect, const QColor &color);
    // Logs (Info) "<label>  ----------------------------------------", then one line each with
    // the frames of this view, of the text view, of the laid-out text and of its document.
    void logViewFramesWithLabel(const QString &label) const;

private:
    std::shared_ptr<const VKTTextLookupTable> m_table;
    std::unique_ptr<VKTPrintedText> m_text;
    std::unique_ptr<QWidget> m_textView;
    QuotationRange m_quotationRange;
    QList<std::shared_ptr<VKTTextOverlay>> m_overlays;
    QList<Platform::Rect> m_pageRects;
    std::optional<Platform::PrintInfo> m_previousPrintInfo;
    Platform::Range m_cachedPageRange;
    bool m_documentViewKnowsPageRange = false;
    bool m_hasAskedDocumentViewIfKnowsPageRange = false;
};
