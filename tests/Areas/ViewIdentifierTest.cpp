// View identifiers and ordered insertion. Cases: the names accessibility clients read for a view
// and an area; inserting at the end, at the view's own place, in front of another view, from
// another superview, and at a bad index of a view without subviews.

#include "Areas/AreaTestSupport.h"
#include "Areas/NSView+VKTIdentifier.h"
#include "Areas/NSView+VKTIndex.h"
#include "Areas/VKTArea+VKTIdentifier.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Checks the helpers that name views and areas, and the one that places a view among a parent's
// subviews. The ordering tests share a fixture whose parent starts with a, b and c, so each
// expected list is that order after the insertions made so far in the test. The refused insertion
// is observed through a capturing sink, which has to exist before the bad call for the assertion's
// event to land in it.
TEST(ViewIdentifierTest, IdentifierAndLabelAreWhatAccessibilityReads)
{
    Platform::View view;
    VKTIdentifier::vkt_setIdentifier(&view, u"SearchField"_s);
    VKTIdentifier::vkt_setLabel(&view, u"Search"_s);
    EXPECT_EQ(view.objectName(), u"SearchField"_s);
    EXPECT_EQ(view.accessibleName(), u"Search"_s);

    AreaTestLeaf area;
    EXPECT_TRUE(VKTIdentifier::vkt_identifier(&area).isEmpty());
    VKTIdentifier::vkt_setIdentifier(&area, u"Documents"_s);
    EXPECT_EQ(VKTIdentifier::vkt_identifier(&area), u"Documents"_s);
    EXPECT_TRUE(VKTIdentifier::vkt_identifier(nullptr).isNull());
}

class ViewIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture for each test, so an insertion in one test cannot change
        // the order another starts from.
        for (Platform::View *view : { a, b, c })
            parent.addSubview(view);
    }

    Platform::View parent;
    Platform::View *a = new Platform::View;
    Platform::View *b = new Platform::View;
    Platform::View *c = new Platform::View;
};

TEST_F(ViewIndexTest, IndexEqualToTheCountAppends)
{
    // The count of 3 includes a itself, so a moves from position 0 to the end and is not listed
    // twice.
    VKTIndex::insertView(&parent, a, 3);
    EXPECT_EQ(parent.subviews(), QList<Platform::View *>({ b, c, a }));
}

TEST_F(ViewIndexTest, OwnIndexChangesNothing)
{
    VKTIndex::insertView(&parent, b, 1);
    EXPECT_EQ(parent.subviews(), QList<Platform::View *>({ a, b, c }));
}

TEST_F(ViewIndexTest, OtherIndexPutsTheViewInFrontOfTheOneThere)
{
    auto *d = new Platform::View;
    Platform::View elsewhere;
    elsewhere.addSubview(d);
    // Index 0 names a, and in front means later in the list, so d lands at position 1, not 0.
    VKTIndex::insertView(&parent, d, 0);
    EXPECT_EQ(parent.subviews(), QList<Platform::View *>({ a, d, b, c }));
    EXPECT_TRUE(elsewhere.subviews().isEmpty());
    // c is already a subview, so it moves: from a, d, b, c it is taken out and put just behind a
    // in the list.
    VKTIndex::insertView(&parent, c, 0);
    EXPECT_EQ(parent.subviews(), QList<Platform::View *>({ a, c, d, b }));
}

TEST(ViewIndexEmptyTest, BadIndexOfAnEmptyViewIsRefused)
{
    Platform::CapturingDiagnosticsSink sink;
    Platform::View parent;
    Platform::View view;
    VKTIndex::insertView(&parent, &view, 2);
    EXPECT_TRUE(parent.subviews().isEmpty());
    // Asserted, since at(0) below needs an event to read.
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_TRUE(sink.events()
                    .at(0)
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .endsWith(u"Invalid index for view: 2"_s));
    // The refused call left the view unattached. Index 0 equals the count of an empty parent, so
    // this call appends it.
    VKTIndex::insertView(&parent, &view, 0);
    EXPECT_EQ(parent.subviews(), QList<Platform::View *>({ &view }));
    view.setParent(nullptr);
}

} // namespace
