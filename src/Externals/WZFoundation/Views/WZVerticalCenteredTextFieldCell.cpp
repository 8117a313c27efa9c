/*
 * Centres text by overriding the rectangle it is laid out in, with a flag that turns the override
 * off during the base class's edit and select calls.
 */
#include "Externals/WZFoundation/Views/WZVerticalCenteredTextFieldCell.h"

#include "Externals/WZFoundation/Views/WZTextFieldCellSupport_p.h"
#include "Platform/AppKit/View.h"

#include <cmath>

Platform::Rect
WZVerticalCenteredTextFieldCell::drawingRectForBounds(const Platform::Rect &bounds) const
{
    Platform::Rect rect = Platform::TextFieldCell::drawingRectForBounds(bounds);
    if (m_editingOrSelecting)
        return rect;
    const double difference = rect.height() - cellSizeForBounds(bounds).height;
    // With a rectangle 31 high and text 20 high the difference is 11: the height becomes 20 and y
    // grows by 5. Text that fills the rectangle or exceeds it leaves it unchanged.
    if (difference > 0) {
        rect.size.height -= difference;
        rect.origin.y += std::floor(difference * 0.5);
    }
    return rect;
}

void WZVerticalCenteredTextFieldCell::editWithFrame(const Platform::Rect &frame,
                                                    Platform::View *view, QLineEdit *editor)
{
    // Worked out before the flag goes up, because the centring is skipped while it is set.
    const Platform::Rect adjusted = drawingRectForBounds(frame);
    WZTextFieldCellSupport::whileEditingOrSelecting(m_editingOrSelecting, [&] {
        Platform::TextFieldCell::editWithFrame(adjusted, view, editor);
    });
}

void WZVerticalCenteredTextFieldCell::selectWithFrame(const Platform::Rect &frame,
                                                      Platform::View *view, QLineEdit *editor,
                                                      qint64 start, qint64 length)
{
    const Platform::Rect adjusted = drawingRectForBounds(frame);
    WZTextFieldCellSupport::whileEditingOrSelecting(m_editingOrSelecting, [&] {
        Platform::TextFieldCell::selectWithFrame(adjusted, view, editor, start, length);
    });
}
