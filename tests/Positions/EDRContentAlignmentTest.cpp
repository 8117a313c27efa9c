// Content alignment of encoded DOM ranges on parsed pages. Each case names a page, a location
// between children (or in text), the side it is aligned for and where it must land: the edge
// cases of the alignment rules (adjacent paragraphs, the end of the children, empty elements
// walked over forward and backward, an empty anchor, a text node without element neighbour, a
// COLGROUP met by the neighbour walk) and locations from outside that name nothing.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/VKTEDRLookupTable+VKTContentAlignment.h"
#include "Positions/VKTHTMLLocation.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;
using namespace VKTEDRContentAlignment;

// A namespace of its own: the suite is built in unity groups with its neighbours.
namespace EDRContentAlignmentTest {

// The caller owns the document and has to keep it while using its elements. The body has
// identifier 0, so the location 0 -1 n lies before the body's child n.
std::unique_ptr<Document> page(const QString &bodyHTML)
{
    return HTMLParser::parseDocument(u"<!DOCTYPE html><body id=0>"_s + bodyHTML);
}

// The expected location equals the input where there is nothing to align, and is the none location
// where the walk finds no content.
struct AlignmentCase
{
    const char *name;
    QString body;
    VKTEncodedDOMLocation location;
    qint64 side;
    VKTEncodedDOMLocation expected;
};

void PrintTo(const AlignmentCase &testCase, std::ostream *os)
{
    *os << testCase.name;
}

class EDRLocationAlignment : public ::testing::TestWithParam<AlignmentCase>
{
};

TEST_P(EDRLocationAlignment, LandsOnTheContent)
{
    const auto document = page(GetParam().body);
    const VKTEncodedDOMLocation aligned = encodedDOMLocationByContentAligningLocation(
        GetParam().location, GetParam().side, document.get());
    EXPECT_EQ(VKTStringFromEncodedDOMLocation(aligned),
              VKTStringFromEncodedDOMLocation(GetParam().expected));
}

constexpr qint64 atStart = VKTElementLocationAtStart;
constexpr qint64 atEnd = VKTElementLocationAtEnd;

// With textNode -1 the offset counts children of the element, otherwise characters in the child
// node with that index.
VKTEncodedDOMLocation at(qint64 element, qint64 textNode, qint64 offset)
{
    return VKTEncodedDOMLocationMake(element, textNode, offset);
}

// These strings have to be defined before the table below, which copies them: objects at namespace
// scope are initialised in order of definition. In emptyBetween the empty paragraph is child 1,
// between offsets 1 and 2.
const QString twoParagraphs = u"<p id=1>ab</p><p id=2>cd</p>"_s;
const QString emptyBetween = u"<p id=1>ab</p><p id=2></p><p id=3>cd</p>"_s;

// At 0 -1 1 in twoParagraphs a start takes the child after the boundary and lands at its
// beginning, 2 0 0; an end takes the child before it and lands at its end, 1 0 2. With no child on
// that side, the nearest one is used from the edge facing the boundary: a start at 0 -1 2 gives 2
// 0 2. In emptyBetween a start at offset 1 meets the empty paragraph and moves on to 3 0 0, while
// an end at offset 2 moves back to 1 0 2.
const AlignmentCase alignmentCases[] = {
    { "TextLocationStays", twoParagraphs, at(1, 0, 1), atStart, at(1, 0, 1) },
    { "StartBetweenParagraphsGoesIntoTheSecond", twoParagraphs, at(0, -1, 1), atStart,
      at(2, 0, 0) },
    { "EndBetweenParagraphsStaysInTheFirst", twoParagraphs, at(0, -1, 1), atEnd, at(1, 0, 2) },
    { "StartAfterTheLastChildGoesToItsEnd", twoParagraphs, at(0, -1, 2), atStart, at(2, 0, 2) },
    { "EndBeforeTheFirstChildGoesToItsStart", twoParagraphs, at(0, -1, 0), atEnd, at(1, 0, 0) },
    { "EmptyElementAtStartWalksForward", emptyBetween, at(0, -1, 1), atStart, at(3, 0, 0) },
    { "EmptyElementAtEndWalksBackward", emptyBetween, at(0, -1, 2), atEnd, at(1, 0, 2) },
    { "NothingAfterAnEmptyElementGivesNone", u"<p id=1>ab</p><p id=2></p>"_s, at(0, -1, 1), atStart,
      VKTEncodedDOMLocationMakeNone() },
    { "LastTextAfterOtherChildrenGivesItsLength", u"<div id=1><p id=2><b id=3>x</b>yz</p></div>"_s,
      at(1, -1, 1), atEnd, at(2, 1, 2) },
    { "EmptyAnchorAtItsEndStays", u"<p id=1>ab<a id=2></a></p>"_s, at(1, -1, 2), atEnd,
      at(1, -1, 2) },
    { "TextBesideAnElementAlignsIntoIt", u"<p id=1>ab<b id=2>cd</b></p>"_s, at(1, -1, 1), atEnd,
      at(2, 0, 0) },
    { "FirstTextWithoutNeighbourGivesItsStart", u"<p id=1>ab<b id=2>c</b></p>"_s, at(1, -1, 0),
      atStart, at(1, 0, 0) },
    { "LastTextWithoutNeighbourGivesItsEnd", u"<p id=1><b id=2>c</b>ab</p>"_s, at(1, -1, 2), atEnd,
      at(1, 1, 2) },
    { "NeighbourWalkPassesOverAColgroup",
      u"<table id=1><caption id=2></caption><colgroup id=3><col id=4></colgroup>"
      "<tbody id=5><tr id=6><td id=7>x</td></tr></tbody></table>"_s,
      at(1, -1, 0), atStart, at(7, 0, 0) },
    // Walking backward from a first element child reaches its parent, whose content lies after
    // the element: it is passed over, and with nothing before the element there is none.
    { "RuleAtTheStartHasNothingBeforeIt", u"<hr id=1><p id=2>cd</p>"_s, at(0, -1, 0), atStart,
      VKTEncodedDOMLocationMakeNone() },
    { "EmptyFirstChildHasNothingBeforeIt", u"<div id=1><p id=2></p>ab</div><p id=3>cd</p>"_s,
      at(1, -1, 0), atEnd, VKTEncodedDOMLocationMakeNone() },
    { "EmptyNestedFirstChildHasNothingBeforeIt", u"<div id=1><p id=2></p></div><p id=3>cd</p>"_s,
      at(0, -1, 0), atEnd, VKTEncodedDOMLocationMakeNone() },
    { "BackwardWalkOutOfAParentFindsTheContentBeforeIt",
      u"<p id=1>ab</p><div id=2><p id=3></p></div><p id=4>cd</p>"_s, at(2, -1, 0), atEnd,
      at(1, 0, 2) },
    { "UnknownElementStays", twoParagraphs, at(9, -1, 0), atStart, at(9, -1, 0) },
    { "ChildIndexPastTheChildrenStays", twoParagraphs, at(0, -1, 5), atStart, at(0, -1, 5) },
    { "NegativeChildIndexStays", twoParagraphs, at(0, -1, -1), atEnd, at(0, -1, -1) },
    { "ElementWithoutChildrenStays", u"<p id=1></p>"_s, at(1, -1, 0), atStart, at(1, -1, 0) },
};

INSTANTIATE_TEST_SUITE_P(Cases, EDRLocationAlignment, ::testing::ValuesIn(alignmentCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The start, before child 0, goes to the beginning of the first paragraph; the end, after the last
// child, goes behind the second paragraph's two characters.
TEST(EDRRangeAlignment, AlignsEachEndForItsSide)
{
    const auto document = page(twoParagraphs);
    const VKTEncodedDOMRange aligned = encodedDOMRangeByContentAligningRange(
        VKTEncodedDOMRangeMake(0, -1, 0, 0, -1, 2), document.get());
    EXPECT_EQ(VKTStringFromEncodedDOMRange(aligned), u"1 0 0 --> 2 0 2"_s);
}

TEST(EDRRangeAlignment, InvalidRangesComeBackUnchanged)
{
    const auto document = page(twoParagraphs);
    // The second range has a usable start but no element at its end. That start alone would move
    // from 0 -1 1 to 2 0 0, so the unchanged result shows that one invalid end keeps both from
    // being aligned.
    for (const VKTEncodedDOMRange range :
         { VKTEncodedDOMRangeMakeNone(), VKTEncodedDOMRangeMake(0, -1, 1, -1, -1, 0) }) {
        EXPECT_EQ(encodedDOMRangeByContentAligningRange(range, document.get()), range);
    }
}

// The break is child 1 of the paragraph, after the text "a". Its text siblings are not landed in,
// so both functions give the parent with that child index: 1 -1 1.
TEST(EDRElementChildLocation, LineBreakWithoutElementSiblingsGivesThePlaceBeforeIt)
{
    const auto document = page(u"<p id=1>a<br id=2>b</p>"_s);
    Element *br = VKTIdentifier::vkt_getElementByIdentifier(document.get(), 2);
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(encodedDOMLocationForDeepestLastElementChild(br, false), at(1, -1, 1));
    EXPECT_EQ(encodedDOMLocationForDeepestFirstElementChild(br, false), at(1, -1, 1));
}

// The element before the break holds text, so the result is the end of "bold": text node 0 of
// element 2, offset 4.
TEST(EDRElementChildLocation, LineBreakAfterABoldWordGoesToTheWordsEnd)
{
    const auto document = page(u"<p id=1><b id=2>bold</b><br id=3>x</p>"_s);
    Element *br = VKTIdentifier::vkt_getElementByIdentifier(document.get(), 3);
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(encodedDOMLocationForDeepestFirstElementChild(br, true), at(2, 0, 4));
}

// The element before the second break is itself a break, with no text to land in, so the location
// stays in the parent. One text node and one break precede it, which makes its child index 2.
TEST(EDRElementChildLocation, LineBreakAfterALineBreakStaysBeforeIt)
{
    const auto document = page(u"<p id=1>a<br id=2><br id=3>b</p>"_s);
    Element *second = VKTIdentifier::vkt_getElementByIdentifier(document.get(), 3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(encodedDOMLocationForDeepestFirstElementChild(second, true), at(1, -1, 2));
}

} // namespace EDRContentAlignmentTest
