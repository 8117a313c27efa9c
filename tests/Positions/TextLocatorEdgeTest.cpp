// The edges of the three text kinds: by location within one class (a subclass included), by class
// name across classes whatever the locations, and 0 for the very same edge.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTCodeUnitTextLocatorEdge.h"
#include "Positions/VKTQHTML1TextLocatorEdge.h"
#include "Positions/VKTTextLocatorEdge.h"

namespace {

class TextLocatorEdgeTestSub : public VKTTextLocatorEdge
{
public:
    using VKTTextLocatorEdge::VKTTextLocatorEdge;
};

TEST(TextLocatorEdge, ByLocationWithinAClass)
{
    const VKTTextLocatorEdge edge(5);
    EXPECT_EQ(edge.compare(edge), 0);
    EXPECT_EQ(edge.compare(VKTTextLocatorEdge(5)), 0);
    EXPECT_EQ(edge.compare(VKTTextLocatorEdge(6)), -1);
    EXPECT_EQ(edge.compare(TextLocatorEdgeTestSub(4)), 1);
    EXPECT_EQ(VKTQHTML1TextLocatorEdge(0).compare(VKTQHTML1TextLocatorEdge(9)), -1);
    EXPECT_EQ(VKTCodeUnitTextLocatorEdge(9).compare(VKTCodeUnitTextLocatorEdge(0)), 1);
    EXPECT_EQ(edge.location(), 5u);
}

TEST(TextLocatorEdge, ByClassNameAcrossClasses)
{
    // "VKTCodeUnitTextLocatorEdge" < "VKTQHTML1TextLocatorEdge" < "VKTTextLocatorEdge".
    const VKTCodeUnitTextLocatorEdge codeUnit(100);
    const VKTQHTML1TextLocatorEdge qhtml1(50);
    const VKTTextLocatorEdge text(0);
    EXPECT_EQ(codeUnit.compare(qhtml1), -1);
    EXPECT_EQ(qhtml1.compare(text), -1);
    EXPECT_EQ(text.compare(codeUnit), 1);
    EXPECT_EQ(qhtml1.compare(codeUnit), 1);
}

} // namespace
