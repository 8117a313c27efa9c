/*
 * Finds where the links of a text lie by laying the text out again in a separate document and
 * cutting each link into one rectangle per line. The rectangles are used in two ways: a stored
 * list for the pointer shape, rebuilt after text changes and resizes, and a fresh list worked out
 * at each mouse release. Both come from linkInfos(), so they share the field's coordinates.
 */
#include "Externals/WZFoundation/Views/WZLinkTextField.h"

#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/Coding.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

namespace {

// The rectangles (document coordinates) of the characters \a range, one per line they reach.
QList<QRectF> rectsForCharacterRange(const QTextDocument &document, Platform::Range range)
{
    QList<QRectF> rects;
    const qint64 end = range.location + range.length;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qint64 blockStart = block.position();
        if (blockStart >= end)
            break;
        // length() counts the paragraph separator, so a range that starts just after it belongs to
        // the next block.
        if (blockStart + block.length() <= range.location)
            continue;
        const QTextLayout *layout = block.layout();
        const double top = document.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qint64 lineStart = blockStart + line.textStart();
            const qint64 from = std::max<qint64>(lineStart, range.location);
            // A line with characters 10 to 19 and a range from 15 with length 10 give 15 to 20,
            // end not included; the rest falls on the next line.
            const qint64 to = std::min<qint64>(lineStart + line.textLength(), end);
            if (from >= to)
                continue;
            // cursorToX() counts from the start of the block, not of the document. In
            // right-to-left text x2 can be the smaller, hence the minimum and the absolute width
            // below.
            const double x1 = line.cursorToX(int(from - blockStart));
            const double x2 = line.cursorToX(int(to - blockStart));
            rects.append(
                QRectF(std::min(x1, x2), top + line.y(), std::abs(x2 - x1), line.height()));
        }
    }
    return rects;
}

QUrl urlOf(const QVariant &link)
{
    return link.typeId() == QMetaType::QUrl ? link.toUrl() : QUrl(link.toString());
}

} // namespace

WZLinkTextField::WZLinkTextField(QWidget *parent)
    : WZGrowingTextField(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Without tracking, move events come only while a button is held, and the pointer would not
    // change on hovering.
    viewport()->setMouseTracking(true);
}

QList<QVariantMap> WZLinkTextField::linkInfos() const
{
    QList<QVariantMap> infos;
    const Platform::AttributedString string = currentAttributedString();
    const std::unique_ptr<QTextDocument> layout = newTextLayout();
    const QMargins insets = drawingEdgeInsets();
    string.enumerateAttribute(
        Platform::LinkAttributeName, string.range(), 0,
        [&](const QVariant &link, Platform::Range range, bool &) {
            if (!link.isValid())
                return;
            for (const QRectF &rect : rectsForCharacterRange(*layout, range)) {
                // The layout has no margin of its own, so its origin is the corner of the text;
                // the insets shift it to the corner of the widget.
                const QRectF moved = rect.translated(insets.left(), insets.top());
                infos.append({
                    { WZLinkInfoCharacterRangeKey,
                      QVariant::fromValue(Platform::BoxedRange { range }) },
                    { WZLinkInfoURLKey, link },
                    { WZLinkInfoRectKey,
                      QVariant::fromValue(Platform::BoxedRect { Platform::Rect(moved) }) },
                });
            }
        });
    return infos;
}

void WZLinkTextField::resetLinkCursorRects()
{
    m_linkCursorRects.clear();
    for (const QVariantMap &info : linkInfos())
        m_linkCursorRects.append(
            info.value(WZLinkInfoRectKey).value<Platform::BoxedRect>().rect.toQRectF());
}

void WZLinkTextField::textDidChange()
{
    WZGrowingTextField::textDidChange();
    resetLinkCursorRects();
}

void WZLinkTextField::resizeEvent(QResizeEvent *event)
{
    WZGrowingTextField::resizeEvent(event);
    resetLinkCursorRects();
}

void WZLinkTextField::mouseMoveEvent(QMouseEvent *event)
{
    // A scroll area's mouse events carry viewport coordinates, while the rectangles are in the
    // field's.
    const QPointF point = viewport()->mapTo(this, event->position().toPoint());
    const bool overLink = std::any_of(m_linkCursorRects.cbegin(), m_linkCursorRects.cend(),
                                      [&](const QRectF &rect) { return rect.contains(point); });
    if (overLink)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    WZGrowingTextField::mouseMoveEvent(event);
}

void WZLinkTextField::mouseReleaseEvent(QMouseEvent *event)
{
    // The click is the field's own: the inherited handling is not called.
    const QPointF point = viewport()->mapTo(this, event->position().toPoint());
    // Worked out anew instead of read from m_linkCursorRects, which holds no URLs.
    for (const QVariantMap &info : linkInfos()) {
        if (info.value(WZLinkInfoRectKey)
                .value<Platform::BoxedRect>()
                .rect.toQRectF()
                .contains(point))
            Platform::Workspace::sharedWorkspace().openURL(urlOf(info.value(WZLinkInfoURLKey)));
    }
    event->accept();
}
