// The two records that translate between code-unit indexes and HTML locations, and the
// conversions between HTML ranges and live DOM ranges: the cases are the stretch kinds (text,
// atomic element, separator), the snapping of text offsets in elements without text, element
// locations read from stored data, DOM boundaries at and past the child count, ranges whose
// end lies before their start, and elements whose text lies in several text nodes (a long text
// the parser cuts, a comment, whitespace that only lays out the markup), both ways through the
// lookup table.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/VKTCodeUnitHTMLLocationMapping.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTHTMLRangeExtensions.h"
#include "Positions/VKTLookupTablePageData.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// Makes the location written "4 / 2" in the expectations: an offset counted in the text of one
// numbered element.
VKTHTMLLocation mappingText(VKTElementID id, quint32 offset)
{
    return VKTHTMLLocationMakeWithTextOffset(id, offset);
}
// A location at the element as a whole, with no text offset. It suits elements without text of
// their own, such as the atomic element 5 in the cases below.
VKTHTMLLocation mappingAtStart(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtStart);
}
VKTHTMLLocation mappingAtEnd(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtEnd);
}
// Locations are compared as text throughout, so a failed check prints "1 / 4" or "3 / atEnd" and
// not raw numbers. The expected strings in the range tables rely on this form.
std::string mappingStr(VKTHTMLLocation location)
{
    return VKTStringFromHTMLLocation(location).toStdString();
}
// Joins the two locations with " .. ", the form in which the range tables write their
// expectations.
std::string mappingStr(VKTHTMLRange range)
{
    return mappingStr(range.startLocation) + " .. " + mappingStr(range.endLocation);
}

// One code unit asked for twice: for the place in front of it and for the place behind it.
struct MappingLocationCase
{
    const char *name;
    // The stretch that the index belongs to, which decides whether the answer is a text offset or
    // an element's edge.
    VKTCodeUnitIndexToHTMLLocationMapping mapping;
    // Counted from the start of the page, not of the stretch: a stretch at 10 has its first unit
    // at index 10.
    quint32 codeUnitIndex;
    VKTHTMLLocation before;
    VKTHTMLLocation after;
};

class CodeUnitToHTMLLocation : public ::testing::TestWithParam<MappingLocationCase>
{
};

// Asks the same mapping for both sides of one unit, so a mixed-up side shows in the same case.
TEST_P(CodeUnitToHTMLLocation, BeforeAndAfter)
{
    const MappingLocationCase &c = GetParam();
    EXPECT_EQ(mappingStr(VKTCUIndexToHTMLLocationMappingGetHTMLLocation(c.mapping, c.codeUnitIndex,
                                                                        VKTLocationPositionBefore)),
              mappingStr(c.before));
    // Any position other than 0 is "after".
    EXPECT_EQ(
        mappingStr(VKTCUIndexToHTMLLocationMappingGetHTMLLocation(c.mapping, c.codeUnitIndex, 7)),
        mappingStr(c.after));
}

// The text stretch starts at 10 with length 3, so it holds the units 10 to 12. Index 12 lies 2
// past its start and gives offset 2 before and 3 after. The atomic element gives its own two
// edges. The separator lies between two elements, so before it is the end of 4 and after it the
// start of 6.
const MappingLocationCase mappingLocationCases[] = {
    { "TextFirstUnit", VKTCUIndexToHTMLLocationMappingMakeWithElementID(10, 4, 3), 10,
      mappingText(4, 0), mappingText(4, 1) },
    { "TextLastUnit", VKTCUIndexToHTMLLocationMappingMakeWithElementID(10, 4, 3), 12,
      mappingText(4, 2), mappingText(4, 3) },
    { "AtomicElement", VKTCUIndexToHTMLLocationMappingMakeWithElementID(13, 5, -1), 13,
      mappingAtStart(5), mappingAtEnd(5) },
    { "Separator", VKTCUIndexToHTMLLocationMappingMakeWithStartAndEndElementIDs(14, 4, 6, -1), 14,
      mappingAtEnd(4), mappingAtStart(6) },
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CodeUnitToHTMLLocation, ::testing::ValuesIn(mappingLocationCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// The sign of the stored length carries the kind: zero and above is text, below zero is an atomic
// element or a separator. Those two differ in their element numbers, one for the atomic element
// and two for the separator.
TEST(CodeUnitHTMLLocationMapping, StretchKinds)
{
    const auto textRun = VKTCUIndexToHTMLLocationMappingMakeWithElementID(10, 4, 3);
    // A text element with nothing in it. Length 0 still counts as text, which keeps it apart from
    // the atomic element with its -1.
    const auto empty = VKTCUIndexToHTMLLocationMappingMakeWithElementID(10, 4, 0);
    const auto atomic = VKTCUIndexToHTMLLocationMappingMakeWithElementID(13, 5, -1);
    // The separator's length is stored negative whatever its sign.
    const auto separator
        = VKTCUIndexToHTMLLocationMappingMakeWithStartAndEndElementIDs(14, 4, 6, 2);
    EXPECT_EQ(separator.signedCodeUnitLength, -2);
    // This value has no positive counterpart in 32 bits, so it must be kept as it is and not
    // negated on the way.
    EXPECT_EQ(VKTCUIndexToHTMLLocationMappingMakeWithStartAndEndElementIDs(0, 1, 2, INT32_MIN)
                  .signedCodeUnitLength,
              INT32_MIN);
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsText(textRun));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsText(empty));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsAtomic(atomic));
    EXPECT_FALSE(VKTCUIndexToHTMLLocationMappingIsElementGap(atomic));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsElementGap(separator));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsNone(VKTCUIndexToHTMLLocationMappingMakeNone()));
    // The maximum is the index behind the last unit: 14 plus 2 units is 16.
    EXPECT_EQ(VKTCUIndexToHTMLLocationMappingGetMaxCodeUnitIndex(separator), 16);
    // The end is exclusive. Of the stretch 10 with length 3, index 12 is inside and 13 is not, and
    // a stretch of length 0 does not even hold its own start.
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(textRun, 12));
    EXPECT_FALSE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(textRun, 13));
    EXPECT_FALSE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(empty, 10));
    // The end of a stretch at the top of the index space does not wrap.
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(
        VKTCUIndexToHTMLLocationMappingMakeWithElementID(0xFFFFFFF0u, 1, 0x20), 0xFFFFFFFFu));
    // Index 9 lies in front of a stretch that starts at 10. That breaks a precondition, so it ends
    // in an assertion and not in a none location.
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { VKTCUIndexToHTMLLocationMappingGetHTMLLocation(textRun, 9, 0); }),
              u"Did not expect negative delta offset"_s);

    // The second number in these texts is the exclusive end: 13 for three units from 10, and 10
    // again for the empty text.
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(textRun), u" [10]<Text 4>..</Text>[13] "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(empty), u" [10]<Text 4></Text>[10] "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(atomic), u" [13]<Element 5 />[14] "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(separator),
              u" <Element 4 />[14]..[16]<Element 6 /> "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMappingRef(nullptr), u"NULL"_s);
}

namespace {

// The way back: from a location in an element to an index in the page.
struct MappingCodeUnitIndexCase
{
    const char *name;
    VKTHTMLElementToCodeUnitIndexMapping mapping;
    VKTHTMLLocation location;
    // The index expected, again counted from the start of the page.
    quint32 expected;
};

class HTMLLocationToCodeUnit : public ::testing::TestWithParam<MappingCodeUnitIndexCase>
{
};

TEST_P(HTMLLocationToCodeUnit, Index)
{
    EXPECT_EQ(VKTHTMLElementToCUIndexMappingGetCodeUnitIndexForHTMLLocation(GetParam().mapping,
                                                                            GetParam().location),
              GetParam().expected);
}

// The last argument is a length here but an end index in the element record below: 3 units from 10
// end at 13, while the other element runs from 20 to 24 and so has 4 units.
const VKTHTMLElementToCodeUnitIndexMapping mappingTextElement
    = VKTHTMLElementToCUIndexMappingMakeTextNode(4, 10, 3);
const VKTHTMLElementToCodeUnitIndexMapping mappingOtherElement
    = VKTHTMLElementToCUIndexMappingMakeElementNode(7, 20, 24);

// In the text element an offset is added to the start and held at the end, so 9 gives 13 and not
// 19. The other element has no text to count in, so an offset snaps to the nearer edge of its 4
// units: 1 and 2 give 20, 3 and above give 24.
const MappingCodeUnitIndexCase mappingCodeUnitIndexCases[] = {
    { "TextOffset0", mappingTextElement, mappingText(4, 0), 10 },
    { "TextOffset2", mappingTextElement, mappingText(4, 2), 12 },
    { "TextOffsetAtEnd", mappingTextElement, mappingText(4, 3), 13 },
    { "TextOffsetPastEndClamped", mappingTextElement, mappingText(4, 9), 13 },
    { "TextElementStart", mappingTextElement, mappingAtStart(4), 10 },
    { "TextElementEnd", mappingTextElement, mappingAtEnd(4), 13 },
    { "OtherOffset1SnapsToStart", mappingOtherElement, mappingText(7, 1), 20 },
    { "OtherOffset2TieGoesToStart", mappingOtherElement, mappingText(7, 2), 20 },
    { "OtherOffset3SnapsToEnd", mappingOtherElement, mappingText(7, 3), 24 },
    { "OtherOffset9", mappingOtherElement, mappingText(7, 9), 24 },
    { "OtherStart", mappingOtherElement, mappingAtStart(7), 20 },
    { "OtherEnd", mappingOtherElement, mappingAtEnd(7), 24 },
    // A stored offset value below -2 is read as the end, never failing an assertion.
    { "InvalidElementLocationReadsAsEnd", mappingOtherElement, VKTHTMLLocation { 7, -9 }, 24 },
};

INSTANTIATE_TEST_SUITE_P(Cases, HTMLLocationToCodeUnit,
                         ::testing::ValuesIn(mappingCodeUnitIndexCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// One field holds both the end of the element and its kind: an element without text stores the
// bitwise complement of its end index, which is negative.
TEST(CodeUnitHTMLLocationMapping, ElementRecords)
{
    EXPECT_TRUE(VKTHTMLElementToCUIndexMappingHasTextNode(mappingTextElement));
    EXPECT_FALSE(VKTHTMLElementToCUIndexMappingHasTextNode(mappingOtherElement));
    // 24 is stored as -25, and the getter checked next turns it back into 24.
    EXPECT_EQ(mappingOtherElement.encodedNextCodeUnitIndex, ~24);
    EXPECT_EQ(VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(mappingOtherElement), 24u);
    // End minus start, 24 - 20. It has to use the decoded end, as the stored one is negative.
    EXPECT_EQ(VKTHTMLElementToCUIndexMappingGetCodeUnitLength(mappingOtherElement), 4u);
    EXPECT_EQ(VKTHTMLElementToCUIndexMappingGetCodeUnitLength(mappingTextElement), 3u);
    // An empty element without text keeps its kind: ~n is negative for n = index.
    EXPECT_FALSE(VKTHTMLElementToCUIndexMappingHasTextNode(
        VKTHTMLElementToCUIndexMappingMakeElementNode(0, 0, 0)));
    EXPECT_TRUE(VKTHTMLElementToCUIndexMappingIsNone(VKTHTMLElementToCUIndexMappingMakeNone()));
    // An end in front of the start has no meaning as a length, so making such a record fails an
    // assertion. Equal values are allowed, as the empty element above shows.
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTHTMLElementToCUIndexMappingMakeElementNode(1, 5, 4); }),
              u"nextCodeUnitIndex 4 must be equal to or greater than codeUnitIndex 5"_s);
    EXPECT_EQ(VKTStringFromHTMLElementToCUIndexMapping(mappingTextElement),
              u" <4 [10] />...</[10]>[13] "_s);
    EXPECT_EQ(VKTStringFromHTMLElementToCUIndexMapping(mappingOtherElement), u" <7 [20] />[24] "_s);
    EXPECT_EQ(VKTStringFromHTMLElementToCUIndexMappingRef(nullptr), u"NULL"_s);
}

namespace {

// Body 0; P 1 holds "hello"; P 2 holds B 3 ("x") and "cd"; DIV 4 is empty; SPAN 5 has no number.
std::unique_ptr<Document> mappingSamplePage()
{
    // The body has five children: P 1, P 2, DIV 4, the unnumbered SPAN and the comment. The
    // boundary tests address them by these positions, so a child added in between changes their
    // expectations.
    return HTMLParser::parseDocument(
        u"<!DOCTYPE html><body id=0><p id=1>hello</p><p id=2><b id=3>x</b>cd</p><div id=4></div>"
        "<span id=z><i id=6>i</i></span><!--c--></body>"_s);
}

Element *mappingElement(const Document *document, VKTElementID id)
{
    return VKTIdentifier::vkt_getElementByIdentifier(document, id);
}

} // namespace

// A boundary inside a text node becomes an offset in its parent's text. A boundary in an element
// is read from the child behind it, or from the last child when it stands at the end.
TEST(HTMLRangeExtensions, DOMBoundaries)
{
    const auto document = mappingSamplePage();
    Element *p1 = mappingElement(document.get(), 1);
    Element *p2 = mappingElement(document.get(), 2);
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p1, 0)),
              mappingStr(mappingText(1, 0)));
    // P 1 has one child, so offset 1 is the end of its children and becomes the end of "hello",
    // offset 5. Offset 2, checked next, is past the child count and gives none.
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p1, 1)),
              mappingStr(mappingText(1, 5)));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(VKTHTMLLocationFromDOMRangeBoundary(p1, 2)));
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p1->firstChild(), 3)),
              mappingStr(mappingText(1, 3)));
    // The child at position 0 is an element, so the answer is that element's start and not an
    // offset in P 2.
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p2, 0)),
              mappingStr(mappingAtStart(3)));
    // The child at position 1 is the text "cd". Its offset is 0 although "x" stands before it,
    // because the "x" belongs to B 3 and is not counted in P 2.
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p2, 1)),
              mappingStr(mappingText(2, 0)));
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(document->body(), 2)),
              mappingStr(mappingAtStart(4)));
    // A child element without a number, a comment as the last child, an element without children.
    EXPECT_TRUE(
        VKTHTMLLocationEqualsNone(VKTHTMLLocationFromDOMRangeBoundary(document->body(), 3)));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(document->body(), document->body()->childCount())));
    // DIV 4 has neither a child behind the boundary nor a last one to read from, so even offset 0
    // gives none.
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(mappingElement(document.get(), 4), 0)));
    // A text node whose parent has no number.
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(
                  mappingElement(document.get(), 6)->firstChild(), 1)),
              mappingStr(mappingText(6, 1)));
    // Neither the SPAN nor the body has a number here. The text has no numbered parent, so its
    // boundaries have no location, whether they are given in the text node or in the element.
    const auto unnumbered = HTMLParser::parseDocument(u"<span id=z>t</span>"_s);
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(unnumbered->body()->firstChild()->firstChild(), 0)));
    // The same point, as a boundary in the element.
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(unnumbered->body()->firstChild(), 0)));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(unnumbered->body()->firstChild(), 1)));
    // A missing node is an ordinary input that gives none, while the negative offset checked next
    // is a caller's mistake and fails an assertion.
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(VKTHTMLLocationFromDOMRangeBoundary(nullptr, 0)));
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTHTMLLocationFromDOMRangeBoundary(p1, -1); }),
              u"Offset must be positive."_s);
}

namespace {

// One HTML range with two expectations, since going through the DOM and normalising treat reversed
// ends differently.
struct MappingRangeCase
{
    const char *name;
    VKTHTMLRange range;
    // What the range gives back through the DOM ("none" when it has no DOM range).
    const char *roundTrip;
    const char *normalized;
};

class HTMLRangeConversions : public ::testing::TestWithParam<MappingRangeCase>
{
};

// Takes each range through a live DOM range, through normalising and through the encoded form, on
// a page of its own.
TEST_P(HTMLRangeConversions, ThroughTheDOM)
{
    const auto document = mappingSamplePage();
    const MappingRangeCase &c = GetParam();
    const auto domRange = VKTDOMRangeFromHTMLRange(c.range, document.get());
    // A range without a DOM form yields a null pointer, which is written as "none" so that the
    // tables can state refusals in the same column.
    const std::string back
        = domRange ? mappingStr(VKTHTMLRangeFromDOMRange(domRange.get(), document.get())) : "none";
    EXPECT_EQ(back, c.roundTrip);
    const VKTHTMLRange normalized = VKTHTMLRangeByNormalizingLocations(c.range, document.get());
    EXPECT_EQ(VKTHTMLRangeEqualsNone(normalized) ? "none" : mappingStr(normalized), c.normalized);
    // The encoded form decodes to the same range.
    const VKTEncodedDOMRange encoded = VKTEncodedDOMRangeFromHTMLRange(c.range, document.get());
    // Held against the same expectation as the live DOM range, so the two ways must agree on the
    // refusals as well as on the places.
    EXPECT_EQ(VKTEncodedDOMRangeEqualsNone(encoded)
                  ? "none"
                  : mappingStr(VKTHTMLRangeFromEncodedDOMRange(document.get(), encoded)),
              c.roundTrip);
}

// A range already in order is normalised to its given locations, so "3 / atEnd" stays. When the
// ends are swapped that point comes back as "2 / 0". "hello" has 5 units, so offset 6 has no place
// in it. The element location -5 is refused here, unlike the stored -9 that the element record
// reads as the end.
const MappingRangeCase mappingRangeCases[] = {
    { "InOneText", VKTHTMLRangeMake(mappingText(1, 1), mappingText(1, 4)), "1 / 1 .. 1 / 4",
      "1 / 1 .. 1 / 4" },
    { "Collapsed", VKTHTMLRangeMake(mappingText(1, 2), mappingText(1, 2)), "1 / 2 .. 1 / 2",
      "1 / 2 .. 1 / 2" },
    // After B 3 is before the text of P 2, which is how the DOM gives it back.
    { "AcrossElements", VKTHTMLRangeMake(mappingText(1, 2), mappingAtEnd(3)), "1 / 2 .. 2 / 0",
      "1 / 2 .. 3 / atEnd" },
    // The end before the start: the DOM collapses it, normalising swaps the ends.
    { "Reversed", VKTHTMLRangeMake(mappingText(1, 4), mappingText(1, 1)), "1 / 1 .. 1 / 1",
      "1 / 1 .. 1 / 4" },
    { "ReversedAcrossElements", VKTHTMLRangeMake(mappingAtEnd(3), mappingText(1, 3)),
      "1 / 3 .. 1 / 3", "1 / 3 .. 2 / 0" },
    { "EndPastText", VKTHTMLRangeMake(mappingText(1, 1), mappingText(1, 6)), "none", "none" },
    { "StartPastText", VKTHTMLRangeMake(mappingText(1, 6), mappingText(1, 1)), "none", "none" },
    { "UnknownElement", VKTHTMLRangeMake(mappingText(1, 1), mappingText(9, 0)), "none", "none" },
    { "TextInElementWithoutChildren", VKTHTMLRangeMake(mappingText(4, 0), mappingAtEnd(4)), "none",
      "none" },
    { "InvalidElementLocation", VKTHTMLRangeMake(mappingText(1, 1), VKTHTMLLocation { 1, -5 }),
      "none", "none" },
};

INSTANTIATE_TEST_SUITE_P(Cases, HTMLRangeConversions, ::testing::ValuesIn(mappingRangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Converting to the DOM demands a real range and a document, and breaking either rule fails an
// assertion. The other direction takes a null DOM range and answers none.
TEST(HTMLRangeExtensions, Preconditions)
{
    const auto document = mappingSamplePage();
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { VKTDOMRangeFromHTMLRange(VKTHTMLRangeMakeNone(), document.get()); }),
              u"HTML range must not be none."_s);
    EXPECT_EQ(TavrelTest::reasonOf([&] {
                  VKTDOMRangeFromHTMLRange(VKTHTMLRangeMake(mappingText(1, 0), mappingText(1, 1)),
                                           nullptr);
              }),
              u"DOM document must not be nil."_s);
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(VKTHTMLRangeFromDOMRange(nullptr, document.get())));
}

// --- Elements whose text lies in several text nodes --------------------------------------------

namespace {

// The pages differ in what splits the text: its length, comments, an inner element or layout
// whitespace. In code units they hold 70,000, 4, 8 and 4. Comments and layout whitespace are nodes
// without code units, so positions among the children and code units drift apart.
enum class SplitTextPage {
    // SPAN 2 in P 1 holds 70,000 "a", which the parser cuts into text nodes of 65,536 and 4,464.
    Long,
    // SPAN 2 in P 1 holds "ab", a comment and "cd".
    Comment,
    // P 1 holds SPAN 2 as above and B 3 holding I 4 with "ef", a comment and "gh".
    Nested,
    // P 1 holds a line break that only lays out the markup, a comment, "ab", a comment and "cd":
    // the line break is no text of the page, in front of a paragraph's text or between its parts.
    LayoutWhitespace,
};

// The child positions in the tables follow from this markup. In the last page the children of P 1
// are the line break 0, a comment 1, "ab" 2, a comment 3, a line break 4, a comment 5 and "cd" 6.
QString splitTextPageBody(SplitTextPage page)
{
    switch (page) {
    case SplitTextPage::Long:
        return u"<p id=1><span id=2>"_s + QString(70000, u'a') + u"</span></p>"_s;
    case SplitTextPage::Comment:
        return u"<p id=1><span id=2>ab<!--x-->cd</span></p>"_s;
    case SplitTextPage::Nested:
        return u"<p id=1><span id=2>ab<!--x-->cd</span><b id=3><i id=4>ef<!--y-->gh</i></b></p>"_s;
    case SplitTextPage::LayoutWhitespace:
        return u"<p id=1>\n<!--x-->ab<!--y-->\n<!--z-->cd</p>"_s;
    }
    // The switch covers the four pages, so this line serves a value outside the enum and keeps the
    // function from ending without a result.
    return {};
}

// Keeps the page and its table together, because the tests turn the table's answers into places in
// this very document.
struct SplitTextFixture
{
    std::unique_ptr<Document> document;
    std::shared_ptr<VKTHTMLLookupTable> table;
};

// Builds the table from the parsed document and not from the markup, so it sees the text nodes as
// the parser cut them. The callers check the table for null before they use it.
SplitTextFixture splitTextFixture(SplitTextPage page)
{
    SplitTextFixture fixture;
    fixture.document = HTMLParser::parseDocument(u"<!DOCTYPE html><body id=0>"_s
                                                 + splitTextPageBody(page) + u"</body>"_s);
    fixture.table = VKTHTMLLookupTable::tableWithLUTData(
        VKTLookupTablePageData::pageDataForDocument(*fixture.document));
    return fixture;
}

// "2.1:5" for offset 5 in child 1 of element 2 (a text node), "1:2" for offset 2 in element 1.
std::string splitTextPoint(const Node *container, qsizetype offset)
{
    if (container->isElement())
        return std::to_string(VKTIdentifier::vkt_identifier(container->asElement())) + ":"
            + std::to_string(offset);
    // The position counts comments too, so "cd" behind a comment is child 2 and a point in it
    // reads "2.2:1". The container must have a parent element.
    return std::to_string(VKTIdentifier::vkt_identifier(container->parentElement())) + "."
        + std::to_string(container->index()) + ":" + std::to_string(offset);
}

// A single DOM point and the code unit it must land on.
struct SplitTextPointCase
{
    const char *name;
    SplitTextPage page;
    VKTElementID element;
    // The child of the element that holds the point; -1 for the element itself.
    qsizetype child;
    // Counts code units when the point lies in a text node, and children when it lies in the
    // element itself.
    qint32 offset;
    quint64 codeUnit;
};

class SplitTextPoints : public ::testing::TestWithParam<SplitTextPointCase>
{
};

// Goes one way: from the DOM point to a location and from there through the table. The ranges
// further down test the way back.
TEST_P(SplitTextPoints, MapToTheCodeUnitOfTheirPlace)
{
    const SplitTextPointCase &c = GetParam();
    const SplitTextFixture fixture = splitTextFixture(c.page);
    ASSERT_TRUE(fixture.table);
    Element *element = mappingElement(fixture.document.get(), c.element);
    ASSERT_TRUE(element);
    // A child of -1 keeps the element as the container, so the same place can be given both ways,
    // in a text node and between the children.
    const Node *node = c.child < 0 ? element : element->childAt(c.child);
    ASSERT_TRUE(node);
    const VKTHTMLLocation location = VKTHTMLLocationFromDOMRangeBoundary(node, c.offset);
    ASSERT_FALSE(VKTHTMLLocationEqualsNone(location));
    EXPECT_EQ(fixture.table->codeUnitIndexForHTMLLocation(location), c.codeUnit)
        << mappingStr(location);
}

// Offset 10 in the second node of the long text is 65,536 + 10 = 65,546. A comment has no code
// units, so the places before and after it both give 2. In the nested page "ef" starts at 4, so
// offset 1 in "gh" is 4 + 2 + 1 = 7. A point inside the leading line break gives 0, the start of
// the text behind it.
const SplitTextPointCase splitTextPointCases[] = {
    { "InTheSecondNode", SplitTextPage::Long, 2, 1, 10, 65546 },
    { "AtTheEndOfTheFirstNode", SplitTextPage::Long, 2, 0, 65536, 65536 },
    { "AtTheStartOfTheSecondNode", SplitTextPage::Long, 2, 1, 0, 65536 },
    { "BetweenTheNodesInTheElement", SplitTextPage::Long, 2, -1, 1, 65536 },
    { "AtTheStartOfTheElement", SplitTextPage::Long, 2, -1, 0, 0 },
    { "AtTheEndOfTheLastNode", SplitTextPage::Long, 2, 1, 4464, 70000 },
    { "AtTheEndOfTheElement", SplitTextPage::Long, 2, -1, 2, 70000 },
    { "AfterAComment", SplitTextPage::Comment, 2, 2, 1, 3 },
    { "BeforeACommentInTheElement", SplitTextPage::Comment, 2, -1, 1, 2 },
    { "AfterACommentInTheElement", SplitTextPage::Comment, 2, -1, 2, 2 },
    { "AtTheEndOfTheElementAfterAComment", SplitTextPage::Comment, 2, -1, 3, 4 },
    { "AfterACommentInAnInnerElement", SplitTextPage::Nested, 4, 2, 1, 7 },
    { "AtTheEndOfAnInnerElement", SplitTextPage::Nested, 4, -1, 3, 8 },
    { "BeforeAnInnerElement", SplitTextPage::Nested, 3, -1, 0, 4 },
    { "BetweenElementsOfTheParagraph", SplitTextPage::Nested, 1, -1, 1, 4 },
    { "AtTheEndOfTheParagraph", SplitTextPage::Nested, 1, -1, 2, 8 },
    { "AfterLayoutWhitespace", SplitTextPage::LayoutWhitespace, 1, 2, 1, 1 },
    { "AfterLayoutWhitespaceBetweenTheParts", SplitTextPage::LayoutWhitespace, 1, 6, 1, 3 },
    { "InLayoutWhitespace", SplitTextPage::LayoutWhitespace, 1, 0, 1, 0 },
    { "BeforeTheTextAfterLayoutWhitespace", SplitTextPage::LayoutWhitespace, 1, -1, 2, 0 },
    { "BeforeTheSecondPartAfterLayoutWhitespace", SplitTextPage::LayoutWhitespace, 1, -1, 6, 2 },
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitTextPoints, ::testing::ValuesIn(splitTextPointCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A range in code units and the two DOM points it must reach, written as splitTextPoint() writes
// them.
struct SplitTextRangeCase
{
    const char *name;
    SplitTextPage page;
    // A start and a length, not a start and an end: 65,530 with 10 ends at 65,540.
    Platform::Range codeUnits;
    const char *start;
    const char *end;
};

class SplitTextRanges : public ::testing::TestWithParam<SplitTextRangeCase>
{
};

// Runs the full circle: code units to HTML range, to DOM range and back. The DOM points are
// checked on the way, since two errors that cancel out would still return the right numbers.
TEST_P(SplitTextRanges, MapToTheDOMRangeOfTheirPlaceAndBack)
{
    const SplitTextRangeCase &c = GetParam();
    const SplitTextFixture fixture = splitTextFixture(c.page);
    ASSERT_TRUE(fixture.table);
    const VKTHTMLRange htmlRange = fixture.table->HTMLRangeForCodeUnitRange(c.codeUnits);
    ASSERT_FALSE(VKTHTMLRangeEqualsNone(htmlRange));
    const auto domRange = VKTDOMRangeFromHTMLRange(htmlRange, fixture.document.get());
    ASSERT_TRUE(domRange) << mappingStr(htmlRange);
    EXPECT_EQ(splitTextPoint(domRange->startContainer(), domRange->startOffset()), c.start);
    EXPECT_EQ(splitTextPoint(domRange->endContainer(), domRange->endOffset()), c.end);
    // Compares code units and not HTML locations, as one place can have more than one location.
    const Platform::Range back = fixture.table->codeUnitRangeForHTMLRange(
        VKTHTMLRangeFromDOMRange(domRange.get(), fixture.document.get()));
    EXPECT_EQ(back.location, c.codeUnits.location);
    EXPECT_EQ(back.length, c.codeUnits.length);
    // The page's encoded form names the same place.
    const Platform::Range encodedBack
        = fixture.table->codeUnitRangeForHTMLRange(VKTHTMLRangeFromEncodedDOMRange(
            fixture.document.get(),
            VKTEncodedDOMRangeFromHTMLRange(htmlRange, fixture.document.get())));
    EXPECT_EQ(encodedBack.location, c.codeUnits.location);
    EXPECT_EQ(encodedBack.length, c.codeUnits.length);
}

// A point where two text nodes meet belongs to the end of the first, so 65,536 is "2.0:65536" both
// as a start and as an end. Beyond it the first node's length is taken off: 69,990 - 65,536 =
// 4,454. Layout whitespace is skipped, so code unit 0 of the last page lies in child 2 and not in
// the line break.
const SplitTextRangeCase splitTextRangeCases[] = {
    { "InTheSecondNode", SplitTextPage::Long, { 65541, 3 }, "2.1:5", "2.1:8" },
    { "AcrossTheNodes", SplitTextPage::Long, { 65530, 10 }, "2.0:65530", "2.1:4" },
    { "EndingAtTheBoundary", SplitTextPage::Long, { 65500, 36 }, "2.0:65500", "2.0:65536" },
    { "StartingAtTheBoundary", SplitTextPage::Long, { 65536, 2 }, "2.0:65536", "2.1:2" },
    { "CollapsedAtTheBoundary", SplitTextPage::Long, { 65536, 0 }, "2.0:65536", "2.0:65536" },
    { "ToTheEndOfTheElement", SplitTextPage::Long, { 69990, 10 }, "2.1:4454", "2.1:4464" },
    { "TheWholeElement", SplitTextPage::Long, { 0, 70000 }, "2.0:0", "2.1:4464" },
    { "AcrossAComment", SplitTextPage::Comment, { 1, 2 }, "2.0:1", "2.2:1" },
    { "AfterAComment", SplitTextPage::Comment, { 3, 1 }, "2.2:1", "2.2:2" },
    { "AcrossACommentInAnInnerElement", SplitTextPage::Nested, { 5, 2 }, "4.0:1", "4.2:1" },
    { "FromOneElementIntoAnInnerOne", SplitTextPage::Nested, { 3, 4 }, "2.2:1", "4.2:1" },
    { "AfterLayoutWhitespace", SplitTextPage::LayoutWhitespace, { 0, 1 }, "1.2:0", "1.2:1" },
    { "AcrossLayoutWhitespace", SplitTextPage::LayoutWhitespace, { 1, 2 }, "1.2:1", "1.6:1" },
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitTextRanges, ::testing::ValuesIn(splitTextRangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// SPAN 2 holds "ab" and "cd", four units over two nodes. Offset 5 is past them and must be
// refused, not held at the end as the element record does for an index.
TEST(HTMLRangeExtensions, TextOffsetPastTheTextOfSeveralNodesHasNoDOMRange)
{
    const SplitTextFixture fixture = splitTextFixture(SplitTextPage::Comment);
    // The first range has a valid start and the second has none, so a bad end alone is enough to
    // refuse the range.
    for (const VKTHTMLRange range : { VKTHTMLRangeMake(mappingText(2, 1), mappingText(2, 5)),
                                      VKTHTMLRangeMake(mappingText(2, 5), mappingText(2, 5)) })
        EXPECT_FALSE(VKTDOMRangeFromHTMLRange(range, fixture.document.get())) << mappingStr(range);
    // Offset 4 is the end of the second node and still a place in the text. This fixes the limit
    // between 4 and 5 and shows that the lengths of both nodes are added up.
    EXPECT_TRUE(VKTDOMRangeFromHTMLRange(VKTHTMLRangeMake(mappingText(2, 4), mappingText(2, 4)),
                                         fixture.document.get()));
}
