#include "EditorsUI/Printing/VKTTextDocumentPrintingView.h"

#include "Common/VKTInterfaceColor.h"
#include "Editors/VKTPrintMetrics.h"
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTTextLookupTable.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>

namespace {

QColor fadedColor(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The rectangles of the lines that code units [start, end) cover.
QList<QRectF> lineRects(const QTextDocument &text, qint64 start, qint64 end)
{
    QList<QRectF> rects;
    if (end <= start)
        return rects;
    QAbstractTextDocumentLayout *layout = text.documentLayout();
    for (QTextBlock block = text.findBlock(int(start)); block.isValid() && block.position() < end;
         block = block.next()) {
        const QTextLayout *lines = block.layout();
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qint64 lineStart = block.position() + line.textStart();
            const qint64 lineEnd = lineStart + line.textLength();
            const qint64 from = std::max(start, lineStart);
            const qint64 to = std::min(end, lineEnd);
            if (from >= to)
                continue;
            const double x1 = line.cursorToX(int(from - block.position()));
            const double x2 = line.cursorToX(int(to - block.position()));
            rects.append(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                                std::abs(x2 - x1), line.height()));
        }
    }
    return rects;
}

// The lines of \a text that reach into \a clip, in black. Lines that only touch it stay out:
// pages end where lines meet, and a line hidden by the clip would still be in a printed file's
// text.
void drawLines(const QTextDocument &text, QPainter &painter, const QRectF &clip)
{
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setPen(VKTInterfaceColor::calibratedWhite_alpha_1_0(0));
    QAbstractTextDocumentLayout *layout = text.documentLayout();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        if (bounds.top() >= clip.bottom())
            break;
        if (bounds.bottom() <= clip.top())
            continue;
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double top = bounds.top() + line.y();
            if (top < clip.bottom() && top + line.height() > clip.top())
                line.draw(&painter, bounds.topLeft());
        }
    }
    painter.restore();
}

// The laid-out text with its quotation highlights: fills under the text, borders over it.
class PrintedTextView : public QWidget
{
public:
    explicit PrintedTextView(const VKTTextDocumentPrintingView &owner)
        : m_owner(owner)
    {
        setAttribute(Qt::WA_DontShowOnScreen);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        m_owner.drawText(painter, QRectF(event->rect()));
    }

private:
    const VKTTextDocumentPrintingView &m_owner;
};

} // namespace

VKTTextDocumentPrintingView::VKTTextDocumentPrintingView(QObject *parent)
    : VKTFlowDocumentPrintingView(parent)
    , m_text(std::make_unique<QTextDocument>())
    , m_textView(std::make_unique<PrintedTextView>(*this))
{
    m_text->setDocumentMargin(0);
    m_text->setDefaultFont(printFont(m_textView->font()));
    m_textView->setGeometry(frame().toQRectF().toAlignedRect());
    setDocumentView(m_textView.get());
}

VKTTextDocumentPrintingView::~VKTTextDocumentPrintingView() = default;

void VKTTextDocumentPrintingView::setLookupTable(
    const std::shared_ptr<const VKTTextLookupTable> &table)
{
    m_table = table;
    // Code units of the table's text are positions of the laid-out text: a line break becomes
    // a paragraph break of the same length.
    m_text->setPlainText(table ? table->string() : QString());
    m_previousPrintInfo.reset();
}

void VKTTextDocumentPrintingView::drawText(QPainter &painter, const QRectF &clip) const
{
    if (!m_table)
        return;
    QList<std::pair<QList<QRectF>, const VKTTextOverlay *>> highlights;
    for (const auto &overlay : m_overlays) {
        const Platform::Range units
            = m_table->codeUnitRangeForNaturalRange(overlay->naturalRange());
        highlights.append(
            { lineRects(*m_text, units.location, units.location + units.length), overlay.get() });
    }
    for (const auto &[rects, overlay] : std::as_const(highlights)) {
        for (const QRectF &rect : rects)
            painter.fillRect(rect, overlay->fillColor());
    }
    drawLines(*m_text, painter, clip);
    for (const auto &[rects, overlay] : std::as_const(highlights)) {
        painter.setPen(QPen(overlay->borderColor(), 0.5));
        painter.setBrush(Qt::NoBrush);
        for (const QRectF &rect : rects)
            painter.drawRect(rect);
    }
}

Platform::Rect VKTTextDocumentPrintingView::boundsForNaturalRange(VKTNaturalRange range) const
{
    if (!m_table || range.location > m_table->naturalLength())
        return {};
    const Platform::Range units = m_table->codeUnitRangeForNaturalRange(range);
    QRectF bounds;
    for (const QRectF &rect : lineRects(*m_text, units.location, units.location + units.length))
        bounds = bounds.united(rect);
    if (bounds.isNull() && units.length == 0) {
        // An empty range: its caret's line.
        const QTextBlock block = m_text->findBlock(int(units.location));
        if (block.isValid()) {
            const QTextLine line
                = block.layout()->lineForTextPosition(int(units.location - block.position()));
            if (line.isValid()) {
                const QPointF origin = m_text->documentLayout()->blockBoundingRect(block).topLeft();
                bounds = QRectF(origin.x() + line.cursorToX(int(units.location - block.position())),
                                origin.y() + line.y(), 0, line.height());
            }
        }
    }
    return Platform::Rect(bounds);
}

bool VKTTextDocumentPrintingView::knowsPageRange(Platform::Range *range)
{
    if (m_hasAskedDocumentViewIfKnowsPageRange && !m_documentViewKnowsPageRange)
        return false;
    Platform::PrintInfo *info = currentPrintInfo();
    if (!info)
        return false;
    if (m_previousPrintInfo && *m_previousPrintInfo == *info) {
        if (range)
            *range = m_cachedPageRange;
        return true;
    }
    updateMetrics();

    // The lines of the laid-out text, top-down.
    QList<VKTVerticalExtent> extents;
    QAbstractTextDocumentLayout *layout = m_text->documentLayout();
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        const double top = layout->blockBoundingRect(block).top();
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            extents.append({ top + line.y(), top + line.y() + line.height() });
        }
    }
    const QList<Platform::Rect> pages = VKTPrintMetrics::paginate(
        VKTPrintMetrics::normalizedExtents(extents), m_text->size().height(),
        VKTAdditions::scaledContentRect(*info).size.height,
        VKTAdditions::scaledDocumentWidth(*info));
    m_hasAskedDocumentViewIfKnowsPageRange = true;
    m_documentViewKnowsPageRange = true;
    m_cachedPageRange = Platform::Range(1, pages.size());
    m_pageRects.clear();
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

Platform::Rect VKTTextDocumentPrintingView::rectForPage(qint64 page)
{
    if (page < 1 || page > m_pageRects.size())
        return {};
    return m_pageRects.at(page - 1);
}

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
    painter.translate(content.origin.x, content.origin.y);
    painter.scale(zoom, zoom);
    painter.setClipRect(QRectF(0, 0, page.size.width, page.size.height));
    // The text straight onto the sheet, so that it stays text.
    painter.save();
    painter.translate(0, -page.origin.y);
    drawText(painter, QRectF(0, page.origin.y, documentWidth, page.size.height));
    painter.restore();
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
    m_text->setTextWidth(documentWidth);
    const double height = std::ceil(m_text->size().height());
    m_textView->setGeometry(0, 0, int(documentWidth), int(height));
    setFrame(Platform::Rect(frame().origin, Platform::Size(scaled.size.width, height)));
    if (VKTMarginView *margin = marginView()) {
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
    if (showQuotationOverlays() && m_quotationRange) {
        const QColor defaultBase
            = VKTInterfaceColor::calibratedRed_0_737_green_0_835_blue_0_933_alpha_1_0();
        const QColor defaultBorder
            = VKTInterfaceColor::calibratedRed_0_384_green_0_471_blue_0_580_alpha_1_0();
        for (VKTQuotation *quotation : quotations()) {
            const std::optional<VKTNaturalRange> range = m_quotationRange(quotation);
            if (!range)
                continue;
            auto overlay = std::make_shared<VKTTextOverlay>();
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
    m_textView->update();
}
