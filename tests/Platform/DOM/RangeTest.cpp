// Live ranges. The boundary cases are the ones the position code relies on: a text offset past
// the text raises (the HTML-range conversion catches exactly that), an end before the start
// collapses the range (which is how a reversed range is detected), and boundaries follow
// removals, insertions, splits and text changes by the DOM's rules, so a range kept across a
// repair still names the same place.

#include "Platform/DOM/Range.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// Every test starts from the same small tree. The first p has three children, abc at index 0, b at
// 1 and fg at 2, and de lies inside b; the offsets expected below follow from that.
class RangeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = HTMLParser::parseDocument(u"<!DOCTYPE html><p>abc<b>de</b>fg</p><p>hi</p>"_s);
        p = document->body()->firstElementChild();
        abc = p->firstChild()->asText();
        b = p->firstElementChild();
        de = b->firstChild()->asText();
        fg = p->lastChild()->asText();
        range = document->createRange();
    }

    // Runs the operation and gives the code it raised. Code 0 stands for no exception, so an
    // operation that wrongly succeeds shows up as a mismatch with the expected code.
    static DOMException::Code errorOf(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const DOMException &exception) {
            return exception.code();
        }
        return DOMException::Code(0);
    }

    // Owns the tree that the raw pointers below point into, so they hold only while it lives.
    std::unique_ptr<Document> document;
    Element *p = nullptr;
    Text *abc = nullptr;
    Element *b = nullptr;
    Text *de = nullptr;
    Text *fg = nullptr;
    std::unique_ptr<Range> range;
};

TEST_F(RangeFixture, NewRange_IsCollapsedAtTheDocument)
{
    EXPECT_EQ(range->startContainer(), document.get());
    EXPECT_EQ(range->startOffset(), 0);
    EXPECT_TRUE(range->collapsed());
}

TEST_F(RangeFixture, Boundaries_AtOffsetsAndAroundNodes)
{
    range->setStart(abc, 1);
    range->setEnd(de, 1);
    EXPECT_FALSE(range->collapsed());
    EXPECT_EQ(range->startContainer(), abc);
    EXPECT_EQ(range->endOffset(), 1);
    EXPECT_EQ(range->commonAncestorContainer(), p);
    // From offset 1 in "abc" comes "bc", and up to offset 1 in "de" comes "d".
    EXPECT_EQ(range->toString(), u"bcd"_s);
    // Boundaries set around a node are kept as its parent and a child index: before b is (p, 1),
    // after b is (p, 2).
    range->setStartBefore(b);
    range->setEndAfter(b);
    EXPECT_EQ(range->startContainer(), p);
    EXPECT_EQ(range->startOffset(), 1);
    EXPECT_EQ(range->endOffset(), 2);
    EXPECT_EQ(range->toString(), u"de"_s);
    // The same two places named from the neighbours: after abc is (p, 1) and before fg is (p, 2).
    range->setStartAfter(abc);
    range->setEndBefore(fg);
    EXPECT_EQ(range->startOffset(), 1);
    EXPECT_EQ(range->endOffset(), 2);
    range->selectNodeContents(p);
    EXPECT_EQ(range->toString(), u"abcdefg"_s);
    // false collapses onto the end, which is (p, 3) because p has three children.
    range->collapse(false);
    EXPECT_TRUE(range->collapsed());
    EXPECT_EQ(range->startOffset(), 3);
}

TEST_F(RangeFixture, BadOffsets_Raise)
{
    // In a text node the largest offset is its length, 3 for "abc"; in an element it is the number
    // of children, 3 for p, so 4 fails in both.
    EXPECT_EQ(errorOf([&] { range->setStart(abc, 4); }), DOMException::IndexSizeError);
    EXPECT_EQ(errorOf([&] { range->setEnd(de, 3); }), DOMException::IndexSizeError);
    EXPECT_EQ(errorOf([&] { range->setEnd(p, 4); }), DOMException::IndexSizeError);
    EXPECT_EQ(errorOf([&] { range->setStart(abc, -1); }), DOMException::IndexSizeError);
    EXPECT_EQ(errorOf([&] { range->setStart(document->doctype(), 0); }),
              DOMException::InvalidNodeTypeError);
    // A document has no parent, so there is no container in which to place a boundary before it.
    EXPECT_EQ(errorOf([&] { range->setStartBefore(document.get()); }),
              DOMException::InvalidNodeTypeError);
    // The last offset is allowed.
    range->setEnd(de, 2);
    EXPECT_EQ(range->endOffset(), 2);
}

TEST_F(RangeFixture, EndBeforeStart_Collapses)
{
    range->setStart(fg, 1);
    // The new end lies before the start at (fg, 1), so the start is pulled along and both land on
    // (abc, 1). The boundary set last wins.
    range->setEnd(abc, 1);
    EXPECT_TRUE(range->collapsed());
    EXPECT_EQ(range->startContainer(), abc);
    range->setEnd(fg, 2);
    range->setStart(fg, 2);
    EXPECT_TRUE(range->collapsed());
    range->setEnd(de, 1);
    EXPECT_EQ(range->startContainer(), de);
}

TEST_F(RangeFixture, PointInADetachedTree_CollapsesThere)
{
    range->setStart(abc, 0);
    range->setEnd(fg, 1);
    Element *loose = document->createElement(u"span"_s);
    // The new element was never inserted, so it has no order relative to the old start in p. The
    // start moves to the new point too.
    range->setEnd(loose, 0);
    EXPECT_TRUE(range->collapsed());
    EXPECT_EQ(range->startContainer(), loose);
}

TEST_F(RangeFixture, RemovingABoundaryNode_MovesTheBoundaryToItsPlace)
{
    range->setStart(de, 1);
    range->setEnd(fg, 1);
    // The start was inside b, so it goes to the index b had in p, which is 1. The end in fg is
    // outside the removed subtree and keeps its node.
    b->remove();
    EXPECT_EQ(range->startContainer(), p);
    EXPECT_EQ(range->startOffset(), 1);
    EXPECT_EQ(range->endContainer(), fg);
    // A boundary after the removed child moves back by one.
    range->setEnd(p, 2);
    // Both boundaries lie after index 0, so 1 becomes 0 and 2 becomes 1.
    p->removeChild(abc);
    EXPECT_EQ(range->startOffset(), 0);
    EXPECT_EQ(range->endOffset(), 1);
}

TEST_F(RangeFixture, InsertingBeforeABoundary_MovesItOn)
{
    range->setStart(p, 1);
    range->setEnd(p, 3);
    // The new element takes index 1. Only offsets greater than that shift: the start at 1 stays
    // and now has the br after it, while the end goes from 3 to 4.
    p->insertBefore(document->createElement(u"br"_s), b);
    EXPECT_EQ(range->startOffset(), 1);
    EXPECT_EQ(range->endOffset(), 4);
}

TEST_F(RangeFixture, SplitAndSetText_FollowTheText)
{
    range->setStart(abc, 1);
    range->setEnd(abc, 3);
    // "abc" becomes "ab" and "c". Offset 1 stays in the first node; offset 3 is past the cut at 2,
    // so it becomes offset 1 in the new node.
    Text *rest = abc->splitText(2);
    EXPECT_EQ(range->startContainer(), abc);
    EXPECT_EQ(range->startOffset(), 1);
    EXPECT_EQ(range->endContainer(), rest);
    EXPECT_EQ(range->endOffset(), 1);
    // After the first split p has four children, abc, rest, b and fg. Splitting de adds a child to
    // b and none to p, so these offsets keep their values.
    range->setStart(p, 1);
    range->setEnd(p, 2);
    de->splitText(1);
    // A boundary just after the split node moves past the new node.
    EXPECT_EQ(range->endOffset(), 2);
    range->setStart(fg, 1);
    range->setEnd(fg, 2);
    // Setting the data replaces the whole text, so offsets inside the old text fall back to 0,
    // where the replacement began.
    fg->setData(u"xyz"_s);
    EXPECT_EQ(range->startOffset(), 0);
    EXPECT_EQ(range->endOffset(), 0);
    // The end is still at 0, so it follows the start to 3. Inserting two characters at 0 then
    // moves the start to 5.
    range->setStart(fg, 3);
    fg->insertData(0, u"__"_s);
    EXPECT_EQ(range->startOffset(), 5);
}

TEST(RangeLifetime, OutlivingItsDocument_IsInert)
{
    auto document = HTMLParser::parseDocument(u"<p>a</p>"_s);
    auto range = document->createRange();
    range->selectNodeContents(document->body());
    // Destroys the tree while the range is still held. The range must have let go of its
    // containers by then, or the calls below would read freed nodes.
    document.reset();
    EXPECT_EQ(range->startContainer(), nullptr);
    EXPECT_EQ(range->toString(), QString());
}

} // namespace
