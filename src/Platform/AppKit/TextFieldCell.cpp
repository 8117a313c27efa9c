#include "Platform/AppKit/TextFieldCell.h"

#include "Platform/AppKit/View.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace Platform {

TextFieldCell::TextFieldCell() = default;
TextFieldCell::~TextFieldCell() = default;

Rect TextFieldCell::titleRectForBounds(const Rect &bounds) const
{
    return drawingRectForBounds(bounds);
}

Rect TextFieldCell::drawingRectForBounds(const Rect &bounds) const
{
    return bounds.standardized();
}

Size TextFieldCell::cellSizeForBounds(const Rect &bounds) const
{
    const QFontMetricsF metrics(m_font);
    const double width = metrics.horizontalAdvance(m_stringValue);
    return { std::min(width, bounds.standardized().width()), metrics.height() };
}

void TextFieldCell::drawInteriorWithFrame(QPainter &painter, const Rect &frame, View *view)
{
    const QRectF rect = drawingRectForBounds(frame).toQRectF();
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setFont(m_font);
    // An unflipped view's painter maps y upwards: draw through a flip around the rectangle's
    // centre so that the text stays upright and starts at the visual top.
    if (view && !view->isFlipped()) {
        painter.translate(0, rect.top() + rect.bottom());
        painter.scale(1, -1);
    }
    const QFontMetricsF metrics(m_font);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(m_stringValue, Qt::ElideRight, rect.width()));
    painter.restore();
}

void TextFieldCell::editWithFrame(const Rect &frame, View *view, QLineEdit *editor)
{
    placeFieldEditor(frame, view, editor, 0, 0);
}

void TextFieldCell::selectWithFrame(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                                    qint64 length)
{
    placeFieldEditor(frame, view, editor, start, length);
}

void TextFieldCell::placeFieldEditor(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                                     qint64 length)
{
    if (!view || !editor)
        return;
    const Rect rect = drawingRectForBounds(frame);
    editor->setParent(view);
    editor->setFrame(false);
    editor->setFont(m_font);
    editor->setText(m_stringValue);
    editor->setGeometry(view->boundsTransform().mapRect(rect.toQRectF()).toAlignedRect());
    editor->setSelection(int(start), int(length));
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

CellHitResults TextFieldCell::hitTestForEvent(const Point &location, const Rect &frame,
                                              View *) const
{
    if (!frame.contains(location))
        return CellHitNone;
    return m_editable ? CellHitContentArea | CellHitEditableTextArea : CellHitContentArea;
}

} // namespace Platform
