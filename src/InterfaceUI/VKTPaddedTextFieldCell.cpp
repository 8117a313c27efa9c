/*
 * Shrinks the base cell's drawing rectangle by the padding, then centres the text height in the
 * rest.
 */
#include "InterfaceUI/VKTPaddedTextFieldCell.h"

Platform::Rect VKTPaddedTextFieldCell::drawingRectForBounds(const Platform::Rect &bounds) const
{
    Platform::Rect rect = Platform::TextFieldCell::drawingRectForBounds(bounds);
    rect.origin.x += m_padding.left;
    rect.origin.y += m_padding.top;
    rect.size.width -= m_padding.left + m_padding.right;
    rect.size.height -= m_padding.top + m_padding.bottom;
    const double textHeight = cellSizeForBounds(bounds).height;
    // With 30 left and a text height of 16, origin.y grows by 7 and the height becomes 16.
    if (rect.size.height > textHeight) {
        rect.origin.y += (rect.size.height - textHeight) / 2;
        rect.size.height = textHeight;
    }
    return rect;
}
