/*
 * Adds a check box to the compact cell. Drawing, hit testing and clicks all take the box's place
 * from the same layout call, so the box reacts exactly where it is painted. The state lives in an
 * inner button cell that belongs to no row, so it has to be set before each row is drawn.
 */
#include "EntityListsUI/VKTCheckedEntityTableCellView.h"

#include "Platform/AppKit/ButtonCell.h"

VKTCheckedEntityTableCellView::VKTCheckedEntityTableCellView()
    : m_checkBox(std::make_unique<Platform::ButtonCell>())
{
    m_checkBox->setButtonType(Platform::ButtonType::Switch);
    m_checkBox->setAllowsMixedState(false);
    m_checkBox->setControlSize(Platform::ControlSize::Small);
    setReservesCheckBox(true);
}

// Defined here because the header only declares ButtonCell, and the unique_ptr needs the full
// class to delete it.
VKTCheckedEntityTableCellView::~VKTCheckedEntityTableCellView() = default;

int VKTCheckedEntityTableCellView::state() const
{
    return m_checkBox->state();
}

void VKTCheckedEntityTableCellView::setState(int state)
{
    if (state != m_checkBox->state())
        m_checkBox->setState(state);
}

void VKTCheckedEntityTableCellView::drawInteriorWithFrame(QPainter &painter,
                                                          const Platform::Rect &frame,
                                                          Platform::View *view)
{
    VKTCompactEntityTableCellView::drawInteriorWithFrame(painter, frame, view);
    const Platform::Rect box = resizeSubviews(frame).checkBox;
    // When the layout yields no usable box, the compact cell painted above is all that shows.
    if (box.isNull() || box.isEmpty())
        return;
    m_checkBox->setControlView(controlView());
    m_checkBox->drawInteriorWithFrame(painter, box, view);
}

Platform::CellHitResults VKTCheckedEntityTableCellView::hitTestForEvent(
    const Platform::Point &location, const Platform::Rect &frame, Platform::View *view) const
{
    const Platform::Rect box = resizeSubviews(frame).checkBox;
    // Only the box is reported as trackable here; for other points the compact cell decides.
    if (!box.isNull() && box.contains(location))
        return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
    return VKTCompactEntityTableCellView::hitTestForEvent(location, frame, view);
}

bool VKTCheckedEntityTableCellView::trackMouse(const Platform::Point &location,
                                               const Platform::Rect &frame, Platform::View *, bool)
{
    const Platform::Rect box = resizeSubviews(frame).checkBox;
    // False leaves the state as it was, for clicks beside the box or when there is none.
    if (box.isNull() || !box.contains(location))
        return false;
    // Flips at once, without following the mouse until it is released.
    setState(m_checkBox->state() == Platform::CellStateOn ? Platform::CellStateOff
                                                          : Platform::CellStateOn);
    return true;
}
