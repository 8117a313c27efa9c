// Divider positions of the platform's split view: after a shown subview the divider lies its
// thickness before the next subview, after a collapsed one at the next subview's origin; an
// index past the last divider fails the precondition.

#include "Areas/NSSplitView+VKTPosition.h"
#include "Platform/AppKit/SplitView.h"
#include "Platform/Foundation/Assertions.h"
#include "TestSupport/TavrelTest.h"

namespace {

TEST(NSSplitViewVKTPositionTest, PositionsFollowTheNextSubview)
{
    Platform::SplitView split(Platform::Rect(0, 0, 302, 100));
    split.setVertical(true);
    QList<Platform::View *> panes;
    for (int i = 0; i < 3; ++i) {
        panes << new Platform::View;
        split.addSubview(panes.last());
    }
    panes.at(0)->setFrame(Platform::Rect(0, 0, 100, 100));
    panes.at(1)->setFrame(Platform::Rect(101, 0, 100, 100));
    panes.at(2)->setFrame(Platform::Rect(202, 0, 100, 100));
    EXPECT_DOUBLE_EQ(VKTPosition::positionOfDividerAtIndex(&split, 0), 100);
    EXPECT_DOUBLE_EQ(VKTPosition::positionOfDividerAtIndex(&split, 1), 201);
    split.setSubviewCollapsed(panes.at(1), true);
    EXPECT_DOUBLE_EQ(VKTPosition::positionOfDividerAtIndex(&split, 1), 202);
    EXPECT_THROW(VKTPosition::positionOfDividerAtIndex(&split, 2), Platform::InternalInconsistency);
}

} // namespace
