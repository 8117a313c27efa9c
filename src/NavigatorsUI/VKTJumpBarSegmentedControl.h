#pragma once

#include "Platform/AppKit/SegmentedControl.h"

#include <QHash>
#include <QImage>

#include <memory>

/*!
    \brief The jump bar's segmented cell: paints two segments as one capsule (a darker left and a
    lighter right half), labels them, draws the pop-up arrow on a segment with a menu, and records
    where each segment was drawn.

    The recorded hit rectangles are a drawn frame grown 1 point above and 2 below; segment 0's is
    also 2 points wider, segment 1's starts 1 point further left, so the two overlap at the join,
    where segment 0 wins. A label stops 12 points short of a menu segment's right edge, leaving
    room for the arrow. A segment's menu opens at once on a press (no long-press delay).

    \note Main thread only.
*/
class VKTJumpBarSegmentedCell : public Platform::SegmentedCell
{
public:
    static constexpr double MenuLabelInset = 12;

    VKTJumpBarSegmentedCell();
    ~VKTJumpBarSegmentedCell() override;

    // The first segment, in index order, whose recorded rectangle holds \a point (the control's
    // coordinates); -1 when none does, and before the first draw.
    int segmentForPoint(const Platform::Point &point) const;
    // The recorded rectangle; the zero rectangle for a segment never drawn.
    Platform::Rect frameForSegment(int segment) const;

    double menuDelayForSegment(int segment) const override { return 0; }
    void drawSegment(QPainter &painter, int segment, const Platform::Rect &frame,
                     Platform::View *view) override;

private:
    std::unique_ptr<Platform::TextFieldCell> m_textFieldCell;
    QImage m_arrowImage;
    std::unique_ptr<QHash<int, Platform::Rect>> m_segmentFrames;
};

/*!
    \brief The jump bar's two-part control: the kind's label on the left, the active entity with
    its menu on the right.

    With exactly two segments the right one takes the control's width less 5 points and the left
    segment's width. A press on a segment whose menu has items pops the menu up at once, at least
    23 points wider than the segment, with the item whose state is on (else the first item)
    placed 18 points left of and 1 point below the segment's origin; the chosen item sends its
    own action. Any other press (outside every drawn segment, before the first draw, on a segment
    without a menu or with an empty one) is a plain segmented control's. Only a Ctrl+left click
    may show the control's context menu, never a right click.

    \note Main thread only.
*/
class VKTJumpBarSegmentedControl : public Platform::SegmentedControl
{
    Q_OBJECT

public:
    static constexpr double RightMargin = 5;
    static constexpr double MenuExtraWidth = 23;
    static constexpr double MenuOffsetX = -18;
    static constexpr double MenuOffsetY = 1;

    explicit VKTJumpBarSegmentedControl(const Platform::Rect &frame = {},
                                        QWidget *parent = nullptr);
    ~VKTJumpBarSegmentedControl() override;

    VKTJumpBarSegmentedCell *jumpBarCell() const;

    void viewWillDraw() override;
    void mouseDown(QMouseEvent *event) override;
    Platform::Menu *menuForEvent(QMouseEvent *event) override;
};
