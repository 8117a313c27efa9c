// The two records that translate between code-unit indexes and HTML locations, and the
// conversions between HTML ranges and live DOM ranges: the cases are the stretch kinds (text,
// atomic element, separator), the snapping of text offsets in elements without text, element
// locations read from stored data, DOM boundaries at and past the child count, and ranges whose
// end lies before their start.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/VKTCodeUnitHTMLLocationMapping.h"
#include "Positions/VKTHTMLRangeExtensions.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

VKTHTMLLocation mappingText(VKTElementID id, quint32 offset)
{
    return VKTHTMLLocationMakeWithTextOffset(id, offset);
}
VKTHTMLLocation mappingAtStart(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtStart);
}
VKTHTMLLocation mappingAtEnd(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtEnd);
}
std::string mappingStr(VKTHTMLLocation location)
{
    return VKTStringFromHTMLLocation(location).toStdString();
}
std::string mappingStr(VKTHTMLRange range)
{
    return mappingStr(range.startLocation) + " .. " + mappingStr(range.endLocation);
}

struct MappingLocationCase
{
    const char *name;
    VKTCodeUnitIndexToHTMLLocationMapping mapping;
    quint32 codeUnitIndex;
    VKTHTMLLocation before;
    VKTHTMLLocation after;
};

class CodeUnitToHTMLLocation : public ::testing::TestWithParam<MappingLocationCase>
{
};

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

INSTANTIATE_TEST_SUITE_P(Cases, CodeUnitToHTMLLocation, ::testing::ValuesIn(mappingLocationCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(CodeUnitHTMLLocationMapping, StretchKinds)
{
    const auto textRun = VKTCUIndexToHTMLLocationMappingMakeWithElementID(10, 4, 3);
    const auto empty = VKTCUIndexToHTMLLocationMappingMakeWithElementID(10, 4, 0);
    const auto atomic = VKTCUIndexToHTMLLocationMappingMakeWithElementID(13, 5, -1);
    // The separator's length is stored negative whatever its sign.
    const auto separator
        = VKTCUIndexToHTMLLocationMappingMakeWithStartAndEndElementIDs(14, 4, 6, 2);
    EXPECT_EQ(separator.signedCodeUnitLength, -2);
    EXPECT_EQ(VKTCUIndexToHTMLLocationMappingMakeWithStartAndEndElementIDs(0, 1, 2, INT32_MIN)
                  .signedCodeUnitLength,
              INT32_MIN);
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsText(textRun));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsText(empty));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsAtomic(atomic));
    EXPECT_FALSE(VKTCUIndexToHTMLLocationMappingIsElementGap(atomic));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsElementGap(separator));
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsNone(VKTCUIndexToHTMLLocationMappingMakeNone()));
    EXPECT_EQ(VKTCUIndexToHTMLLocationMappingGetMaxCodeUnitIndex(separator), 16);
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(textRun, 12));
    EXPECT_FALSE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(textRun, 13));
    EXPECT_FALSE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(empty, 10));
    // The end of a stretch at the top of the index space does not wrap.
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(
        VKTCUIndexToHTMLLocationMappingMakeWithElementID(0xFFFFFFF0u, 1, 0x20), 0xFFFFFFFFu));
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { VKTCUIndexToHTMLLocationMappingGetHTMLLocation(textRun, 9, 0); }),
              u"Did not expect negative delta offset"_s);

    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(textRun), u" [10]<Text 4>..</Text>[13] "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(empty), u" [10]<Text 4></Text>[10] "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(atomic), u" [13]<Element 5 />[14] "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMapping(separator),
              u" <Element 4 />[14]..[16]<Element 6 /> "_s);
    EXPECT_EQ(VKTStringFromCUIndexToHTMLLocationMappingRef(nullptr), u"NULL"_s);
}

namespace {

struct MappingCodeUnitIndexCase
{
    const char *name;
    VKTHTMLElementToCodeUnitIndexMapping mapping;
    VKTHTMLLocation location;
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

const VKTHTMLElementToCodeUnitIndexMapping mappingTextElement
    = VKTHTMLElementToCUIndexMappingMakeTextNode(4, 10, 3);
const VKTHTMLElementToCodeUnitIndexMapping mappingOtherElement
    = VKTHTMLElementToCUIndexMappingMakeElementNode(7, 20, 24);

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

TEST(CodeUnitHTMLLocationMapping, ElementRecords)
{
    EXPECT_TRUE(VKTHTMLElementToCUIndexMappingHasTextNode(mappingTextElement));
    EXPECT_FALSE(VKTHTMLElementToCUIndexMappingHasTextNode(mappingOtherElement));
    EXPECT_EQ(mappingOtherElement.encodedNextCodeUnitIndex, ~24);
    EXPECT_EQ(VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(mappingOtherElement), 24u);
    EXPECT_EQ(VKTHTMLElementToCUIndexMappingGetCodeUnitLength(mappingOtherElement), 4u);
    EXPECT_EQ(VKTHTMLElementToCUIndexMappingGetCodeUnitLength(mappingTextElement), 3u);
    // An empty element without text keeps its kind: ~n is negative for n = index.
    EXPECT_FALSE(VKTHTMLElementToCUIndexMappingHasTextNode(
        VKTHTMLElementToCUIndexMappingMakeElementNode(0, 0, 0)));
    EXPECT_TRUE(VKTHTMLElementToCUIndexMappingIsNone(VKTHTMLElementToCUIndexMappingMakeNone()));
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
    return HTMLParser::parseDocument(
        u"<!DOCTYPE html><body id=0><p id=1>hello</p><p id=2><b id=3>x</b>cd</p><div id=4></div>"
        "<span id=z><i id=6>i</i></span><!--c--></body>"_s);
}

Element *mappingElement(const Document *document, VKTElementID id)
{
    return VKTIdentifier::vkt_getElementByIdentifier(document, id);
}

} // namespace

TEST(HTMLRangeExtensions, DOMBoundaries)
{
    const auto document = mappingSamplePage();
    Element *p1 = mappingElement(document.get(), 1);
    Element *p2 = mappingElement(document.get(), 2);
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p1, 0)),
              mappingStr(mappingText(1, 0)));
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p1, 1)),
              mappingStr(mappingText(1, 5)));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(VKTHTMLLocationFromDOMRangeBoundary(p1, 2)));
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p1->firstChild(), 3)),
              mappingStr(mappingText(1, 3)));
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p2, 0)),
              mappingStr(mappingAtStart(3)));
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(p2, 1)),
              mappingStr(mappingText(2, 0)));
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(document->body(), 2)),
              mappingStr(mappingAtStart(4)));
    // A child element without a number, a comment as the last child, an element without children.
    EXPECT_TRUE(
        VKTHTMLLocationEqualsNone(VKTHTMLLocationFromDOMRangeBoundary(document->body(), 3)));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(document->body(), document->body()->childCount())));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(mappingElement(document.get(), 4), 0)));
    // A text node whose parent has no number.
    EXPECT_EQ(mappingStr(VKTHTMLLocationFromDOMRangeBoundary(
                  mappingElement(document.get(), 6)->firstChild(), 1)),
              mappingStr(mappingText(6, 1)));
    const auto unnumbered = HTMLParser::parseDocument(u"<span id=z>t</span>"_s);
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(unnumbered->body()->firstChild()->firstChild(), 0)));
    // The same point, as a boundary in the element.
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(unnumbered->body()->firstChild(), 0)));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationFromDOMRangeBoundary(unnumbered->body()->firstChild(), 1)));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(VKTHTMLLocationFromDOMRangeBoundary(nullptr, 0)));
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTHTMLLocationFromDOMRangeBoundary(p1, -1); }),
              u"Offset must be positive."_s);
}

namespace {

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

TEST_P(HTMLRangeConversions, ThroughTheDOM)
{
    const auto document = mappingSamplePage();
    const MappingRangeCase &c = GetParam();
    const auto domRange = VKTDOMRangeFromHTMLRange(c.range, document.get());
    const std::string back
        = domRange ? mappingStr(VKTHTMLRangeFromDOMRange(domRange.get(), document.get())) : "none";
    EXPECT_EQ(back, c.roundTrip);
    const VKTHTMLRange normalized = VKTHTMLRangeByNormalizingLocations(c.range, document.get());
    EXPECT_EQ(VKTHTMLRangeEqualsNone(normalized) ? "none" : mappingStr(normalized), c.normalized);
    // The encoded form decodes to the same range.
    const VKTEncodedDOMRange encoded = VKTEncodedDOMRangeFromHTMLRange(c.range, document.get());
    EXPECT_EQ(VKTEncodedDOMRangeEqualsNone(encoded)
                  ? "none"
                  : mappingStr(VKTHTMLRangeFromEncodedDOMRange(document.get(), encoded)),
              c.roundTrip);
}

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
