#pragma once

#include "EntityListsUI/VKTCompactEntityTableCellView.h"

#include <memory>

namespace Platform {
class ButtonCell;
}

/*!
    \brief The entity cell of the checked lists: the compact cell with a check box right after
    the colour bar (18 points, then a gap of 2), painted for the row being drawn.

    The box shows state(): on (1) or off (0); any other state draws as off. A click inside the
    box is tracked by the table: trackMouse() moves the state on (off and mixed become on, on
    becomes off) and the table hands the click to the list, which reads state(). The name keeps
    its font: there is no highlighted name in this mode.

    \note Main thread.
*/
class VKTCheckedEntityTableCellView : public VKTCompactEntityTableCellView
{
public:
    VKTCheckedEntityTableCellView();
    ~VKTCheckedEntityTableCellView() override;

    int state() const;
    void setState(int state);

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override;
    bool trackMouse(const Platform::Point &location, const Platform::Rect &frame,
                    Platform::View *view, bool untilMouseUp) override;

private:
    std::unique_ptr<Platform::ButtonCell> m_checkBox;
};
