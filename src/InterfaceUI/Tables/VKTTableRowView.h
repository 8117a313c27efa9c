#pragma once

#include "Platform/AppKit/TableView.h"

// The row painter of the program's view-based lists: the selection fills the row in the active
// or inactive selection colour, with no rounding, gradient or inset.
class VKTTableRowView : public Platform::TableRowView
{
public:
    VKTTableRowView();
    ~VKTTableRowView() override;

    void drawSelectionInRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
};

/*!
    \brief The painter of group rows: with drawsBackground() (off after creation), a vertical
    grey gradient over the whole row (translucent while floating) with a line at its bottom edge
    and, unless floating, one at its top edge.
*/
class VKTTableGroupRowView : public VKTTableRowView
{
public:
    VKTTableGroupRowView();
    ~VKTTableGroupRowView() override;

    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);

    void drawBackgroundInRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    bool m_drawsBackground = false;
};
