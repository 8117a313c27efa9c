#pragma once

#include "Externals/WZFoundation/Views/WZVerticalCenteredTextFieldCell.h"
#include "Platform/AppKit/ButtonCell.h"

/*!
    \brief The cell of an entity list's group header row: the group's title (plain or
    attributed, its attachments drawn as their images, its text at the cell font's size) centred
    vertically 8 points inside the row's left and right edges, and, where shown, the follow-link
    button at the right end.

    The button is 20 by 18 points, 28 points left of the row's right edge and at its top,
    showing the follow-link image at 12 by 12 points without border or bezel. The title ends
    where the button begins. Over the button the hit test answers content and trackable area,
    and a click let go there counts (trackMouse()); the rest of the row is content only, never
    editable.

    \note Main thread only.
*/
class VKTEntitiesGroupCell : public WZVerticalCenteredTextFieldCell
{
public:
    VKTEntitiesGroupCell();
    ~VKTEntitiesGroupCell() override;

    bool showsFollowLinkButton() const { return m_showsFollowLinkButton; }
    void setShowsFollowLinkButton(bool shows) { m_showsFollowLinkButton = shows; }
    const Platform::ButtonCell &followLinkButtonCell() const { return m_buttonCell; }

    // An attributed title keeps its runs' families, weights and colours, at the cell font's
    // size: the titles of entities are made at a size of their own. Set the font first.
    void setObjectValue(const QVariant &value) override;

    // The button's rectangle in the row's frame; null when the button is not shown.
    Platform::Rect followLinkButtonRectForBounds(const Platform::Rect &bounds) const;
    Platform::Rect drawingRectForBounds(const Platform::Rect &bounds) const override;

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override;
    bool trackMouse(const Platform::Point &location, const Platform::Rect &frame,
                    Platform::View *view, bool untilMouseUp) override;

private:
    Platform::ButtonCell m_buttonCell;
    bool m_showsFollowLinkButton = false;
};
