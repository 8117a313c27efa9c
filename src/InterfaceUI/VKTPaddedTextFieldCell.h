#pragma once

#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/EdgeInsets.h"

/*!
    \brief A text cell whose text keeps a distance from each edge and sits in the vertical middle
    of what remains (not rounded, so it may start on a half point); a padded rectangle lower than
    the text keeps its height.
*/
class VKTPaddedTextFieldCell : public Platform::TextFieldCell
{
public:
    // All 0 after creation.
    Platform::EdgeInsets padding() const { return m_padding; }
    void setPadding(const Platform::EdgeInsets &padding) { m_padding = padding; }

    Platform::Rect drawingRectForBounds(const Platform::Rect &bounds) const override;

private:
    Platform::EdgeInsets m_padding;
};
