/*
 * Holds the drawing that both background-style-aware cells share, and the cell without vertical
 * centring. A value set on the cell goes into its State, where the shown string is derived from
 * the original and the background style. Drawing lays that string out in a temporary
 * QTextDocument, and a plain value is left to the platform's cell.
 */
#include "InterfaceUI/VKTBackgroundStyleAwareTextFieldCell.h"

#include "InterfaceUI/VKTBackgroundStyleAwareCellSupport_p.h"
#include "Platform/AppKit/AttributedTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPalette>
#include <QTextDocument>

namespace VKTBackgroundStyleAwareCellSupport {

// Works on a document built for each call, so nothing has to be kept in step with the State
// between paints.
bool drawShownValue(const State &state, QPainter &painter, const Platform::Rect &rect,
                    const Platform::View *view)
{
    if (!state.shown)
        return false;
    QTextDocument document;
    // QTextDocument has a margin by default, which would shift the text away from the corner of
    // the rectangle.
    document.setDocumentMargin(0);
    Platform::setAttributedString(document, *state.shown);
    QAbstractTextDocumentLayout::PaintContext context;
    // Without a view the application's default palette supplies the colours.
    const QPalette palette = view ? view->palette() : QPalette();
    // This colour reaches only runs without a foreground of their own. On a dark background
    // updateAttributedStringValue() has removed those foregrounds, so the entire text takes the
    // highlighted colour; on a normal one, coloured runs keep theirs.
    context.palette.setColor(QPalette::Text,
                             state.backgroundStyle == BackgroundStyleDark
                                 ? palette.color(QPalette::HighlightedText)
                                 : palette.color(QPalette::Text));
    // The clip is in document coordinates, which start at 0, 0 after the translation below. A
    // rectangle at 10, 4 of size 100 x 16 gives the clip 0, 0, 100, 16, and so paints x 10 to 110
    // and y 4 to 20.
    context.clip = QRectF(0, 0, rect.width(), rect.height());
    painter.save();
    painter.translate(rect.origin.x, rect.origin.y);
    painter.setClipRect(context.clip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    return true;
}

} // namespace VKTBackgroundStyleAwareCellSupport

namespace Support = VKTBackgroundStyleAwareCellSupport;

VKTBackgroundStyleAwareTextFieldCell::VKTBackgroundStyleAwareTextFieldCell()
    : m_state(std::make_unique<Support::State>())
{ }

VKTBackgroundStyleAwareTextFieldCell::~VKTBackgroundStyleAwareTextFieldCell() = default;

void VKTBackgroundStyleAwareTextFieldCell::setObjectValue(const QVariant &value)
{
    Support::setObjectValue(*m_state, *this, value);
}

QVariant VKTBackgroundStyleAwareTextFieldCell::objectValue() const
{
    return Support::objectValue(*m_state);
}

int VKTBackgroundStyleAwareTextFieldCell::backgroundStyle() const
{
    return m_state->backgroundStyle;
}

void VKTBackgroundStyleAwareTextFieldCell::setBackgroundStyle(int style)
{
    m_state->backgroundStyle = style;
    // Without this the cell would go on showing the string derived for the previous style.
    updateAttributedStringValue();
}

void VKTBackgroundStyleAwareTextFieldCell::updateAttributedStringValue()
{
    Support::updateAttributedStringValue(*m_state, *this);
}

std::optional<Platform::AttributedString>
VKTBackgroundStyleAwareTextFieldCell::originalAttributedStringValue() const
{
    return m_state->original;
}

// Leaves the shown string as it is until updateAttributedStringValue() or setBackgroundStyle()
// derives it again.
void VKTBackgroundStyleAwareTextFieldCell::setOriginalAttributedStringValue(
    const std::optional<Platform::AttributedString> &value)
{
    m_state->original = value;
}

void VKTBackgroundStyleAwareTextFieldCell::drawInteriorWithFrame(QPainter &painter,
                                                                 const Platform::Rect &frame,
                                                                 Platform::View *view)
{
    if (!Support::drawShownValue(*m_state, painter, drawingRectForBounds(frame), view))
        Platform::TextFieldCell::drawInteriorWithFrame(painter, frame, view);
}
