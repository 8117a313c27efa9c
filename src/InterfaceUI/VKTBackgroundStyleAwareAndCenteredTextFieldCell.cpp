/*
 * Connects a vertically centring cell to the shared value logic. Setters change the State and
 * derive the shown string from the original; drawing uses that string if there is one and
 * otherwise falls back to the centring base class.
 */
#include "InterfaceUI/VKTBackgroundStyleAwareAndCenteredTextFieldCell.h"

#include "InterfaceUI/VKTBackgroundStyleAwareCellSupport_p.h"

namespace Support = VKTBackgroundStyleAwareCellSupport;

VKTBackgroundStyleAwareAndCenteredTextFieldCell::VKTBackgroundStyleAwareAndCenteredTextFieldCell()
    : m_state(std::make_unique<Support::State>())
{ }

// Defined here because the header only declares State, and unique_ptr needs the complete type to
// delete it.
VKTBackgroundStyleAwareAndCenteredTextFieldCell::~VKTBackgroundStyleAwareAndCenteredTextFieldCell()
    = default;

void VKTBackgroundStyleAwareAndCenteredTextFieldCell::setObjectValue(const QVariant &value)
{
    Support::setObjectValue(*m_state, *this, value);
}

QVariant VKTBackgroundStyleAwareAndCenteredTextFieldCell::objectValue() const
{
    return Support::objectValue(*m_state);
}

int VKTBackgroundStyleAwareAndCenteredTextFieldCell::backgroundStyle() const
{
    return m_state->backgroundStyle;
}

void VKTBackgroundStyleAwareAndCenteredTextFieldCell::setBackgroundStyle(int style)
{
    m_state->backgroundStyle = style;
    // The shown string is derived from the untouched original each time, so colours dropped for
    // style 1 are back at style 0.
    updateAttributedStringValue();
}

void VKTBackgroundStyleAwareAndCenteredTextFieldCell::updateAttributedStringValue()
{
    Support::updateAttributedStringValue(*m_state, *this);
}

std::optional<Platform::AttributedString>
VKTBackgroundStyleAwareAndCenteredTextFieldCell::originalAttributedStringValue() const
{
    return m_state->original;
}

// Replaces the original alone; what is shown follows at the next updateAttributedStringValue() or
// setBackgroundStyle().
void VKTBackgroundStyleAwareAndCenteredTextFieldCell::setOriginalAttributedStringValue(
    const std::optional<Platform::AttributedString> &value)
{
    m_state->original = value;
}

void VKTBackgroundStyleAwareAndCenteredTextFieldCell::drawInteriorWithFrame(
    QPainter &painter, const Platform::Rect &frame, Platform::View *view)
{
    // False means a plain value, which the base class draws from the full frame, not from the
    // drawing rectangle.
    if (!Support::drawShownValue(*m_state, painter, drawingRectForBounds(frame), view))
        WZVerticalCenteredTextFieldCell::drawInteriorWithFrame(painter, frame, view);
}
