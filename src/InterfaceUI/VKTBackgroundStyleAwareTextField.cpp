/*
 * Hosts the cell in a view: it passes value and style on and repaints after each change, while
 * changes made directly through cell() schedule no repaint.
 */
#include "InterfaceUI/VKTBackgroundStyleAwareTextField.h"

VKTBackgroundStyleAwareTextField::VKTBackgroundStyleAwareTextField(QWidget *parent)
    : Platform::View(parent)
{ }

VKTBackgroundStyleAwareTextField::~VKTBackgroundStyleAwareTextField() = default;

void VKTBackgroundStyleAwareTextField::setObjectValue(const QVariant &value)
{
    m_cell.setObjectValue(value);
    update();
}

void VKTBackgroundStyleAwareTextField::setBackgroundStyle(int style)
{
    // Setting the same style again costs neither a new shown string nor a repaint.
    if (m_cell.backgroundStyle() == style)
        return;
    m_cell.setBackgroundStyle(style);
    update();
}

void VKTBackgroundStyleAwareTextField::drawRect(QPainter &painter, const Platform::Rect &)
{
    m_cell.drawInteriorWithFrame(painter, bounds(), this);
}
