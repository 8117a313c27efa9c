/*
 * Copies the active text colours into the disabled palette group, at construction and again after
 * each palette or style change.
 */
#include "ExportsUI/VKTOptionButtonCell.h"

#include <QEvent>
#include <QLabel>

VKTOptionButtonCell::VKTOptionButtonCell(QWidget *parent)
    : QCheckBox(parent)
{
    keepTitleColour();
}

VKTOptionButtonCell::~VKTOptionButtonCell() = default;

void VKTOptionButtonCell::setTextFieldCell(QLabel *cell)
{
    // Taking over as parent makes the box delete the label with itself. A label replaced later
    // stays a child.
    if (cell && cell->parent() != this)
        cell->setParent(this);
    m_textFieldCell = cell;
}

void VKTOptionButtonCell::changeEvent(QEvent *event)
{
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        keepTitleColour();
}

void VKTOptionButtonCell::keepTitleColour()
{
    // setPalette() sends a PaletteChange that comes back here through changeEvent(); the flag ends
    // that round at once.
    if (m_adjustingPalette)
        return;
    m_adjustingPalette = true;
    QPalette colours = palette();
    for (const QPalette::ColorRole role :
         { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        colours.setColor(QPalette::Disabled, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    m_adjustingPalette = false;
}
