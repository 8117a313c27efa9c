/*
 * Forwards value and background style to the cell and schedules a repaint after each change, since
 * the cell does not know its view. Changes made directly through cell() schedule none.
 */
#include "InterfaceUI/VKTBackgroundStyleAwareAndCenteredTextField.h"

VKTBackgroundStyleAwareAndCenteredTextField::VKTBackgroundStyleAwareAndCenteredTextField(
    QWidget *parent)
    : Platform::View(parent)
{ }

VKTBackgroundStyleAwareAndCenteredTextField::~VKTBackgroundStyleAwareAndCenteredTextField()
    = default;

void VKTBackgroundStyleAwareAndCenteredTextField::setObjectValue(const QVariant &value)
{
    m_cell.setObjectValue(value);
    update();
}

void VKTBackgroundStyleAwareAndCenteredTextField::setBackgroundStyle(int style)
{
    // An unchanged style spares the cell rebuilding its shown string and the view a repaint.
    if (m_cell.backgroundStyle() == style)
        return;
    m_cell.setBackgroundStyle(style);
    update();
}

void VKTBackgroundStyleAwareAndCenteredTextField::drawRect(QPainter &painter,
                                                           const Platform::Rect &)
{
    m_cell.drawInteriorWithFrame(painter, bounds(), this);
}
