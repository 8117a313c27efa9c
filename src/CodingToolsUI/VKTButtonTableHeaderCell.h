#pragma once

#include "Platform/AppKit/TableHeaderCell.h"

#include <functional>
#include <memory>

class QWidget;
namespace Platform {
class ButtonCell;
class TableHeaderView;
} // namespace Platform

/*!
    \brief A column header with a small image button at the right end of its title: the button
    sends the cell's action, the rest of the header draws and behaves as a plain header.

    Geometry, for a cell frame in the header view's coordinates: the title rectangle is the
    plain one less 11 points on the right; the button is the rightmost 9 points of the plain
    title rectangle less 2 points on the right, over the full height, moved 1 point left and 1
    point down; the title is drawn in the frame less 11 points on the right.

    The button cell (switch type, image only, scaled proportionally down, no title, no border
    or bezel, the stop-progress image) shows pressed while its state is on; hit-testing a point
    sets that state. A copy has a button cell of its own. VKTButtonTableHeaderView tracks the
    clicks.

    \note Main thread only.
*/
class VKTButtonTableHeaderCell : public Platform::TableHeaderCell
{
public:
    // The action gets the header view as sender.
    using Action = std::function<void(QWidget *sender)>;

    VKTButtonTableHeaderCell();
    ~VKTButtonTableHeaderCell() override;
    VKTButtonTableHeaderCell(const VKTButtonTableHeaderCell &) = delete;
    VKTButtonTableHeaderCell &operator=(const VKTButtonTableHeaderCell &) = delete;

    // Title, value, sort state and action, with a button cell of its own.
    std::unique_ptr<VKTButtonTableHeaderCell> copy() const;

    Platform::ButtonCell *buttonCell() const { return m_buttonCell.get(); }
    const Action &action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

    // Whether \a view has a column at the frame's origin: true for every header shown.
    bool hasButtonInRect(const Platform::Rect &frame, const Platform::TableHeaderView *view) const;
    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;
    Platform::Rect buttonRectForBounds(const Platform::Rect &bounds) const;

    // Inside the button (viewport coordinates of \a view): the button cell's state becomes on
    // and the answer is content and trackable area; elsewhere its state becomes off and the
    // answer is the plain header's.
    Platform::CellHitResults hitTestPoint(const Platform::Point &location,
                                          const Platform::Rect &frame,
                                          const Platform::TableHeaderView *view) const;
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override;
    static bool hitsButton(Platform::CellHitResults results);

    // The end of a click released over the button: the action with \a sender, or a beep when
    // the cell has none. The action may remove the cell's column (the cell goes with it).
    void sendAction(QWidget *sender) const;

    void drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                       Platform::View *view) override;
    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;

private:
    void setUp();

    std::unique_ptr<Platform::ButtonCell> m_buttonCell;
    Action m_action;
};
