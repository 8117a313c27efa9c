/*
 * Lays a text out at the width of its column, splits it into pages between lines and draws each
 * page with its quotation highlights and its slice of the margin. setLookupTable() fills m_text
 * and drops the remembered print info, so that the next knowsPageRange() paginates again and
 * stores the page rectangles that rectForPage() hands out. resize() does the laying out and gives
 * the text, the frame and the margin one common height. drawText() serves both the widget's own
 * painting and drawPage(), and reads the highlights that updateOverlays() keeps in m_overlays.
 */
#include "EditorsUI/Printing/VKTTextDocumentPrintingView.h"

#include "Common/VKTInterfaceColor.h"
#include "Editors/VKTPrintMetrics.h"
#include "EditorsUI/EditorsUILogging.h"
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "EditorsUI/Printing/VKTPrintedText.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTTextLookupTable.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The alpha replaces the colour's own instead of multiplying it: a colour of alpha 0.5 faded with
// 0.3 comes out at 0.3.
QColor fadedColor(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The laid-out text with its quotation highlights: fills under the text, borders over it.
class PrintedTextView : public QWidget
{
public:
    explicit PrintedTextView(const VKTTextDocumentPrintingView &owner)
        : m_owner(owner)
    {
        // Lets Qt treat the widget as shown without putting a window on the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // The widget starts at the text's origin and is not scaled, so the exposed rectangle
        // serves as the clip in text coordinates without conversion.
        m_owner.drawText(painter, QRectF(event->rect()));
    }

private:
    // The owner holds this widget in a unique_ptr, so the reference lives as long as the widget
    // does.
    const VKTTextDocumentPrintingView &m_owner;
};

} // namespace

VKTTextDocumentPrintingView::VKTTextDocumentPrintingView(QObject *parent)
    : VKTFlowDocumentPrintingView(parent)
    , m_text(std::make_unique<VKTPrintedText>())
    , m_textView(std::make_unique<PrintedTextView>(*this))
{
    m_textView->setGeometry(frame().toQRectF().toAlignedRect());
    // The base class gets a bare pointer; m_textView keeps the ownership.
    setDocumentView(m_textView.get());
}

// Defined here because the header only forward-declares VKTPrintedText, and the unique_ptr needs
// the complete type to delete it.
VKTTextDocumentPrintingView::~VKTTextDocumentPrintingView() = default;

// Replaces the text without laying it out. A null table leaves an empty text, and drawText() then
// draws nothing.
void VKTTextDocumentPrintingView::setLookupTable(
    const std::shared_ptr<const VKTTextLookupTable> &table, const Platform::DOM::Document *document)
{
    m_table = table;
    // Code units of the table's text are the positions of the laid-out text.
    const QString text = table ? table->string() : QString();
    if (!document) {
        // Without a DOM there are no styles to take: the whole text is set in the default one.
        m_text->setPlainText(text);
    } else if (!m_text->setDocument(*document, text)) {
        TAVREL_LOG(lcEditorsUI, Warning)
            << "The text does not fit its lookup table: it prints without its styles";
    }
    // A change of text is not visible in the print info, so the remembered one has to go:
    // knowsPageRange() would otherwise answer with the old text's pages.
    m_previousPrintInfo.reset();
}

QTextDocument *VKTTextDocumentPrintingView::textDocument() const
{
    return &m_text->textDocument();
}

// Paints in three passes, fills, text, borders, so that no fill covers a letter and no later fill
// covers an earlier border.
void VKTTextDocumentPrintingView::drawText(QPainter &painter, const QRectF &clip) const
{
    if (!m_table)
        return;
    // The line rectangles are found once and used by both highlight passes. The bare overlay
    // pointers hold because m_overlays is not touched during the call.
    QList<std::pair<QList<QRectF>, const VKTTextOverlay *>> highlights;
    for (const auto &overlay : m_overlays) {
        const Platform::Range units
            = m_table->codeUnitRangeForNaturalRange(overlay->naturalRange());
        // lineRects() takes an exclusive end: location 10 and length 5 ask for units 10 to 14,
        // passed as 10 and 15.
        highlights.append(
            { m_text->lineRects(units.location, units.location + units.length), overlay.get() });
    }
    // Fills of overlapping quotations add up: two of alpha 0.3 cover 1 - 0.7 * 0.7 = 0.51 of what
    // lies beneath.
    for (const auto &[rects, overlay] : std::as_const(highlights)) {
        for (const QRectF &rect : rects)
            painter.fillRect(rect, overlay->fillColor());
    }
    // The clip argument limits the text lines alone. Fills and borders of all overlays are
    // painted, and the painter's own clip has to cut them.
    m_text->drawLines(painter, clip);
    for (const auto &[rects, overlay] : std::as_const(highlights)) {
        painter.setPen(QPen(overlay->borderColor(), 0.5));
        painter.setBrush(Qt::NoBrush);
        for (const QRectF &rect : rects)
            painter.drawRect(rect);
    }
}

Platform::Rect VKTTextDocumentPrintingView::boundsForNaturalRange(VKTNaturalRange range) const
{
    // A range may start exactly at the text's end, where an empty one still has a caret; one that
    // starts beyond it gets the zero rectangle.
    if (!m_table || range.location > m_table->naturalLength())
        return {};
    const Platform::Range units = m_table->codeUnitRangeForNaturalRange(range);
    // The union of the line rectangles: a range from the end of one line to the start of the next
    // gets a box around both pieces.
    QRectF bounds;
    for (const QRectF &rect : m_text->lineRects(units.location, units.location + units.length))
        bounds = bounds.united(rect);
    // An empty range: its caret's line.
    if (bounds.isNull() && units.length == 0)
        bounds = m_text->caretRect(units.location);
    return Platform::Rect(bounds);
}

bool VKTTextDocumentPrintingView::knowsPageRange(Platform::Range *range)
{
    if (m_hasAskedDocumentViewIfKnowsPageRange && !m_documentViewKnowsPageRange)
        return false;
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info)
        return false;
    // The pages depend on the whole print info, so an equal one means that m_pageRects and the
    // cached range still hold.
    if (m_previousPrintInfo && *m_previousPrintInfo == *info) {
        if (range)
            *range = m_cachedPageRange;
        return true;
    }
    // Has to come before the line extents and the height are read, since both depend on the width
    // the text is laid out at.
    updateMetrics();

    // Page height and width are given in the units of the laid-out text, like the extents;
    // drawPage() applies the zoom later.
    const QList<Platform::Rect> pages = VKTPrintMetrics::paginate(
        VKTPrintMetrics::normalizedExtents(m_text->lineExtents()), m_text->height(),
        VKTAdditions::scaledContentRect(*info).size.height,
        VKTAdditions::scaledDocumentWidth(*info));
    m_hasAskedDocumentViewIfKnowsPageRange = true;
    m_documentViewKnowsPageRange = true;
    // Page numbers start at 1: three pages give location 1 and length 3.
    m_cachedPageRange = Platform::Range(1, pages.size());
    m_pageRects.clear();
    // Takes the vertical slice from the pagination but x and width from the frame, so that a page
    // spans the text and the margin column.
    for (const Platform::Rect &page : pages)
        m_pageRects.append(
            Platform::Rect(frame().origin.x, page.origin.y, frame().size.width, page.size.height));
    // Taken after the metrics were stored: the next question with the same settings is answered
    // from the cache.
    m_previousPrintInfo = *info;
    if (range)
        *range = m_cachedPageRange;
    return true;
}

// Answers from the last pagination. Page 1 is at index 0, and a number outside 1 to the page count
// gets the zero rectangle.
Platform::Rect VKTTextDocumentPrintingView::rectForPage(qint64 page)
{
    if (page < 1 || page > m_pageRects.size())
        return {};
    return m_pageRects.at(page - 1);
}

// The rectangle alone decides what is drawn; the page number is not used.
void VKTTextDocumentPrintingView::drawPage(QPainter &painter, qint64, const Platform::Rect &page)
{
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info)
        return;
    const Platform::Rect content = VKTAdditions::contentRect(*info);
    const double zoom = VKTPrintMetrics::sanitizedDocumentZoom(VKTAdditions::documentZoom(*info));
    const double documentWidth = VKTAdditions::scaledDocumentWidth(*info);
    const double marginWidth = VKTAdditions::scaledMarginWidth(*info);
    painter.save();
    // Moved before scaling, so that the sheet's margins are not zoomed: with an origin of 72 and a
    // zoom of 0.5, x = 100 of the text lands at 72 + 50 = 122.
    painter.translate(content.origin.x, content.origin.y);
    painter.scale(zoom, zoom);
    // Set after scaling, hence in text units. It keeps highlights of the neighbouring pages off
    // this sheet.
    painter.setClipRect(QRectF(0, 0, page.size.width, page.size.height));
    // The text straight onto the sheet, so that it stays text.
    painter.save();
    // Brings the page's top to the sheet's: for a page that starts at 700, a line at 710 is drawn
    // at 10.
    painter.translate(0, -page.origin.y);
    drawText(painter, QRectF(0, page.origin.y, documentWidth, page.size.height));
    painter.restore();
    // The restore above took back the vertical shift but kept zoom and clip. The margin learns its
    // slice from the rectangle's y.
    painter.translate(documentWidth, 0);
    drawMargin(painter, Platform::Rect(0, page.origin.y, marginWidth, page.size.height));
    painter.restore();
}

void VKTTextDocumentPrintingView::resize()
{
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info)
        return;
    const Platform::Rect scaled = VKTAdditions::scaledContentRect(*info);
    const double documentWidth = VKTAdditions::scaledDocumentWidth(*info);
    const double marginWidth = VKTAdditions::scaledMarginWidth(*info);
    // Laying out comes first because all heights below derive from it. Rounding up keeps the last
    // line whole when the height becomes an int: 812.3 gives 813, not 812.
    const double height = std::ceil(m_text->layOut(documentWidth));
    m_textView->setGeometry(0, 0, int(documentWidth), int(height));
    setFrame(Platform::Rect(frame().origin, Platform::Size(scaled.size.width, height)));
    if (VKTMarginView *margin = marginView()) {
        // The margin gets the text's height for its frame and both ranges, so that one y means the
        // same place in both columns; its locations are reloaded after that.
        margin->setFrame(Platform::Rect(documentWidth, 0, marginWidth, height));
        margin->setLocationRange({ 0, height });
        margin->setScrollRange({ 0, height });
        margin->reloadLocations();
    }
    updateOverlays();
}

void VKTTextDocumentPrintingView::updateOverlays()
{
    m_overlays.clear();
    // Without a range function no quotation can be placed, so the list stays empty, as it does
    // when overlays are switched off.
    if (showQuotationOverlays() && m_quotationRange) {
        const QColor defaultBase
            = VKTInterfaceColor::calibratedRed_0_737_green_0_835_blue_0_933_alpha_1_0();
        const QColor defaultBorder
            = VKTInterfaceColor::calibratedRed_0_384_green_0_471_blue_0_580_alpha_1_0();
        for (VKTQuotation *quotation : quotations()) {
            // A quotation without a place in this text gets no highlight.
            const std::optional<VKTNaturalRange> range = m_quotationRange(quotation);
            if (!range)
                continue;
            auto overlay = std::make_shared<VKTTextOverlay>();
            // A QVariant remembers the exact pointer type, so the cast decides that readers must
            // ask for a ManagedObject pointer.
            overlay->setRepresentedObject(
                QVariant::fromValue(static_cast<Platform::ManagedObject *>(quotation)));
            overlay->setNaturalRange(*range);
            VKTColor *color = quotation->color();
            overlay->setFillColor(
                fadedColor(color ? color->backgroundNSColor() : defaultBase, 0.3));
            overlay->setBorderColor(color ? color->foregroundNSColor() : defaultBorder);
            m_overlays.append(overlay);
        }
    }
    // Schedules a repaint of the widget; drawPage() reads m_overlays directly and does not wait
    // for it.
    m_textView->update();
}

void VKTTextDocumentPrintingView::visualizeRect(QPainter &painter, const Platform::Rect &rect,
                                                const QColor &color)
{
    // Half the pen's width: for a rectangle from 0 to 100 the outline runs at 5 and 95, and its 10
    // wide stroke ends at 0 and 100.
    const QRectF inset = rect.toQRectF().adjusted(5, 5, -5, -5);
    painter.save();
    painter.setPen(QPen(color, 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inset);
    painter.drawEllipse(inset);
    painter.drawLine(inset.topLeft(), inset.bottomRight());
    painter.drawLine(inset.bottomLeft(), inset.topRight());
    painter.restore();
}

void VKTTextDocumentPrintingView::logViewFramesWithLabel(const QString &label) const
{
    // A QTextDocument that has no width set reports -1, which the maximum below turns into 0.
    const QTextDocument &document = m_text->textDocument();
    // The laid-out text: the column it was laid out at, as high as its lines.
    const Platform::Rect text(0, 0, std::max(0.0, document.textWidth()), m_text->height());
    const Platform::Rect documentFrame(
        QRectF(QPointF(0, 0), document.documentLayout()->documentSize()));
    TAVREL_LOG(lcEditorsUI, Info).noquote()
        << u"%1  ----------------------------------------"_s.arg(label);
    TAVREL_LOG(lcEditorsUI, Info).noquote() << u"printingView:     %1"_s.arg(frame().toString());
    TAVREL_LOG(lcEditorsUI, Info).noquote()
        << u"textView:         %1"_s.arg(Platform::Rect(QRectF(m_textView->geometry())).toString());
    TAVREL_LOG(lcEditorsUI, Info).noquote() << u"textWebView:      %1"_s.arg(text.toString());
    TAVREL_LOG(lcEditorsUI, Info).noquote()
        << u"webDocumentView:  %1"_s.arg(documentFrame.toString());
}
