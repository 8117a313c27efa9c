// Encoded DOM ranges against a live tree: encoding the containers of a range, decoding stored or
// scripted ranges back, and the ranges that must decode to nothing (unknown elements, offsets the
// node does not have, IDs past the 32-bit ID space).

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Range.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// Body 0; P 1 holds "hello"; P 2 holds "a", B 3 ("x") and "cd"; a comment after P 2.
std::unique_ptr<Document> encodedDOMSamplePage()
{
    return HTMLParser::parseDocument(
        u"<!DOCTYPE html><body id=0><p id=1>hello</p><p id=2>a<b id=3>x</b>cd</p><!--c--></body>"_s);
}

Element *encodedDOMElement(const Document *document, VKTElementID id)
{
    return VKTIdentifier::vkt_getElementByIdentifier(document, id);
}

std::string encodedDOMText(VKTEncodedDOMRange range)
{
    return VKTStringFromEncodedDOMRange(range).toStdString();
}

} // namespace

TEST(EncodedDOMRangeDOM, ContainerEncodings)
{
    const auto document = encodedDOMSamplePage();
    Element *p2 = encodedDOMElement(document.get(), 2);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(VKTEncodeContainer(p2->childAt(0)), (VKTEncodedDOMContainer { 2, 0 }));
    // The text after the B element is the parent's third child node.
    EXPECT_EQ(VKTEncodeContainer(p2->childAt(2)), (VKTEncodedDOMContainer { 2, 2 }));
    EXPECT_EQ(VKTEncodeContainer(p2), (VKTEncodedDOMContainer { 2, VKTNoTextNode }));
    EXPECT_EQ(VKTEncodeContainer(document->body()), (VKTEncodedDOMContainer { 0, VKTNoTextNode }));
    EXPECT_FALSE(VKTEncodeContainer(document->body()->lastChild()).has_value()); // the comment
    EXPECT_FALSE(VKTEncodeContainer(document.get()).has_value());
    EXPECT_FALSE(VKTEncodeContainer(nullptr).has_value());
    // A text node outside any element.
    Text *loose = document->createTextNode(u"x"_s);
    EXPECT_FALSE(VKTEncodeTextContainer(loose).has_value());
}

TEST(EncodedDOMRangeDOM, LiveRangesEncode)
{
    const auto document = encodedDOMSamplePage();
    Node *hello = encodedDOMElement(document.get(), 1)->firstChild();
    auto range = document->createRange();
    range->setStart(hello, 1);
    range->setEnd(hello, 4);
    EXPECT_EQ(encodedDOMText(VKTEncodedDOMRangeFromDOMRange(range.get())), "1 0 1 --> 1 0 4");

    // From text into an element: the element end is (ID, -1, child index).
    range->setEnd(document->body(), 1);
    EXPECT_EQ(encodedDOMText(VKTEncodedDOMRangeFromDOMRange(range.get())), "1 0 1 --> 0 -1 1");

    // Collapsed at an element boundary.
    range->setStart(encodedDOMElement(document.get(), 2), 1);
    range->collapse(true);
    const VKTEncodedDOMRange collapsed = VKTEncodedDOMRangeFromDOMRange(range.get());
    EXPECT_EQ(encodedDOMText(collapsed), "2 -1 1 --> 2 -1 1");
    EXPECT_TRUE(VKTEncodedDOMRangeIsInsertionPoint(collapsed));

    // A boundary in a node without encoding.
    range->setStart(document.get(), 0);
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(VKTEncodedDOMRangeFromDOMRange(range.get())));
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(VKTEncodedDOMRangeFromDOMRange(nullptr)));
}

struct EncodedDOMDecodeCase
{
    const char *name;
    VKTEncodedDOMRange range;
    bool decodes;
};

class EncodedDOMRangeDecoding : public ::testing::TestWithParam<EncodedDOMDecodeCase>
{
};

// A range that decodes encodes back to itself; one that does not gives no range.
TEST_P(EncodedDOMRangeDecoding, RoundTripsOrGivesNone)
{
    const auto document = encodedDOMSamplePage();
    const auto domRange = VKTDOMRangeFromEncodedDOMRange(document.get(), GetParam().range);
    ASSERT_EQ(domRange != nullptr, GetParam().decodes);
    if (domRange) {
        EXPECT_EQ(encodedDOMText(VKTEncodedDOMRangeFromDOMRange(domRange.get())),
                  encodedDOMText(GetParam().range));
    }
}

const EncodedDOMDecodeCase encodedDOMDecodeCases[] = {
    { "InOneTextNode", VKTEncodedDOMRangeMake(1, 0, 1, 1, 0, 4), true },
    { "AcrossTextNodes", VKTEncodedDOMRangeMake(1, 0, 2, 2, 2, 1), true },
    { "TextToElement", VKTEncodedDOMRangeMake(1, 0, 1, 0, -1, 2), true },
    { "ElementBoundaries", VKTEncodedDOMRangeMake(2, -1, 0, 2, -1, 3), true },
    { "InsertionPointInText", VKTEncodedDOMRangeMake(3, 0, 1, 3, 0, 1), true },
    { "None", VKTEncodedDOMRangeMakeNone(), false },
    { "EndElementIsNoElement", VKTEncodedDOMRangeMake(1, 0, 0, -1, -1, 0), false },
    { "UnknownStartElement", VKTEncodedDOMRangeMake(9, 0, 0, 1, 0, 1), false },
    { "UnknownEndElement", VKTEncodedDOMRangeMake(1, 0, 0, 9, -1, 0), false },
    { "TextNodeIndexPastChildren", VKTEncodedDOMRangeMake(1, 1, 0, 1, 1, 0), false },
    { "NegativeTextNodeIndex", VKTEncodedDOMRangeMake(1, -5, 0, 1, 0, 1), false },
    { "OffsetPastText", VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 6), false },
    { "NegativeOffset", VKTEncodedDOMRangeMake(1, 0, -1, 1, 0, 2), false },
    { "OffsetPastChildren", VKTEncodedDOMRangeMake(2, -1, 0, 2, -1, 4), false },
    // Cut to 32 bits, these would be the offsets 1 and 4 of the text node.
    { "StartOffsetPast32Bits", VKTEncodedDOMRangeMake(1, 0, 4294967297, 1, 0, 4), false },
    { "EndOffsetPast32Bits", VKTEncodedDOMRangeMake(1, 0, 1, 1, 0, 4294967300), false },
    { "OffsetBelow32Bits", VKTEncodedDOMRangeMake(1, 0, -4294967295, 1, 0, 4), false },
    // 2^32 + 1 must not wrap onto element 1.
    { "ElementIDPast32Bits", VKTEncodedDOMRangeMake(4294967297, 0, 0, 4294967297, 0, 1), false },
    { "NegativeElementID", VKTEncodedDOMRangeMake(-7, 0, 0, 1, 0, 1), false },
};

INSTANTIATE_TEST_SUITE_P(Cases, EncodedDOMRangeDecoding, ::testing::ValuesIn(encodedDOMDecodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EncodedDOMRangeDOM, DecodeContainer)
{
    const auto document = encodedDOMSamplePage();
    Element *p2 = encodedDOMElement(document.get(), 2);
    EXPECT_EQ(VKTEncodedDOMRangeDecodeContainer(document.get(), 2, VKTNoTextNode), p2);
    EXPECT_EQ(VKTEncodedDOMRangeDecodeContainer(document.get(), 2, 2), p2->childAt(2));
    EXPECT_EQ(VKTEncodedDOMRangeDecodeContainer(document.get(), 0, VKTNoTextNode),
              document->body());
    EXPECT_EQ(VKTEncodedDOMRangeDecodeContainer(document.get(), 8, VKTNoTextNode), nullptr);
    EXPECT_EQ(VKTEncodedDOMRangeDecodeContainer(document.get(), 8, 0), nullptr);
    EXPECT_EQ(VKTEncodedDOMRangeDecodeContainer(nullptr, 1, 0), nullptr);
}
