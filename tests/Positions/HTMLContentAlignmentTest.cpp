// Content alignment with an HTML lookup table and the page's DOM, and the encoded DOM ranges of
// the page: element boundaries move into the text they show, line breaks take the content beside
// them on their line, and a page that no longer matches the table answers none instead of
// failing.

#include "Positions/VKTHTMLLookupTable+ContentAlignment.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/PositionsPrinters.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the parsed document beside the table built from it, because the tests hand both to the
// alignment functions and compare what they say. The document has a single owner here, so a page
// can be moved but not copied.
struct AlignmentPage
{
    std::unique_ptr<Platform::DOM::Document> document;
    std::shared_ptr<VKTHTMLLookupTable> table;
};

// Puts the fragment into a body element with ID 0, parses it, and builds the table from that same
// document, so the IDs in the table and in the DOM agree. The body tag is left open, which an HTML
// parser closes by itself. A missing table is only an EXPECT failure here, since ASSERT needs a
// void function; each caller therefore asserts page.table again before dereferencing it.
AlignmentPage alignmentPage(const QString &body)
{
    AlignmentPage page;
    page.document = Platform::DOM::HTMLParser::parseDocument(u"<body id=\"0\">"_s + body);
    page.table = VKTHTMLLookupTable::tableWithLUTData(
        VKTLookupTablePageData::pageDataForDocument(*page.document));
    EXPECT_TRUE(page.table) << body.toStdString();
    return page;
}

VKTHTMLLocation alignText(VKTElementID id, quint32 offset)
{
    return VKTHTMLLocationMakeWithTextOffset(id, offset);
}
VKTHTMLLocation alignStart(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtStart);
}
VKTHTMLLocation alignEnd(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtEnd);
}

} // namespace

// One row: the body fragment, the location given, and the location expected after alignment. The
// numbers in the locations are the id attributes written in the fragment.
struct AlignmentCase
{
    const char *name;
    const char *body;
    VKTHTMLLocation location;
    VKTHTMLLocation aligned;
};

class HTMLContentAlignmentTest : public testing::TestWithParam<AlignmentCase>
{
};

TEST_P(HTMLContentAlignmentTest, alignsTheLocation)
{
    const AlignmentPage page = alignmentPage(QString::fromUtf8(GetParam().body));
    ASSERT_TRUE(page.table);
    EXPECT_EQ(VKTContentAlignment::HTMLLocationByContentAligningHTMLLocation(
                  *page.table, GetParam().location, page.document.get()),
              GetParam().aligned);
}

// The expected values follow from the fragments. In lineBreakStartAfterBoldWord the start of break
// 3 becomes offset 4 in element 2, just after the four letters of "bold"; in
// lineBreakEndBeforeLink the end of break 3 becomes offset 0 of the link. A break with no text
// beside it on that side stays where it is, but the end of a break alone in its block becomes its
// start. ID 9 occurs in no fragment, so it gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLContentAlignmentTest,
    testing::Values(
        AlignmentCase { "paragraphStartIntoItsText", R"(<p id="1"><span id="2">ab</span></p>)",
                        alignStart(1), alignText(2, 0) },
        AlignmentCase { "paragraphEndAfterItsLastCharacter",
                        R"(<p id="1"><span id="2">ab</span><b id="3">cde</b></p>)", alignEnd(1),
                        alignText(3, 3) },
        AlignmentCase { "lineBreakStartAfterBoldWord",
                        R"(<p id="1"><b id="2">bold</b><br id="3"><span id="4">x</span></p>)",
                        alignStart(3), alignText(2, 4) },
        AlignmentCase { "lineBreakStartAfterLineBreak",
                        R"(<p id="1"><span id="4">x</span><br id="2"><br id="3"></p>)",
                        alignStart(3), alignStart(3) },
        AlignmentCase { "lineBreakAloneInItsBlock", R"(<p id="1"><br id="2"></p>)", alignEnd(2),
                        alignStart(2) },
        AlignmentCase { "lineBreakEndBeforeLink",
                        R"(<p id="1"><span id="2">a</span><br id="3"><a id="4">link</a></p>)",
                        alignEnd(3), alignText(4, 0) },
        AlignmentCase { "lineBreakEndWithNothingAfter",
                        R"(<p id="1"><span id="2">a</span><br id="3"></p>)", alignEnd(3),
                        alignEnd(3) },
        AlignmentCase { "textLocationUnchanged", R"(<p id="1"><span id="2">ab</span></p>)",
                        alignText(2, 1), alignText(2, 1) },
        AlignmentCase { "elementTheTableLacks", R"(<p id="1"><span id="2">ab</span></p>)",
                        alignStart(9), VKTHTMLLocationMakeNone() }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HTMLContentAlignmentSiblingTest, aSiblingOnANewLineIsNoSibling)
{
    // Element 3 directly follows element 1 in the DOM, but as a paragraph it begins a new line, so
    // the DOM order alone must not make it a sibling.
    const AlignmentPage page = alignmentPage(
        uR"(<p id="1"><span id="2">a</span></p><p id="3"><span id="4">b</span></p>)"_s);
    ASSERT_TRUE(page.table);
    const VKTHTMLElement first = page.table->HTMLElementsByID()->get(1);
    EXPECT_TRUE(
        VKTHTMLElementEqualsNone(VKTContentAlignment::nextElementSiblingOnSameLineAsHTMLElement(
            *page.table, first, page.document.get())));
    // The same rule seen from the candidate's side: paragraph 3 is refused, while span 2, which is
    // inline, is answered with the table's own element.
    EXPECT_TRUE(VKTHTMLElementEqualsNone(
        VKTContentAlignment::HTMLElementForElementSiblingCandidateID(*page.table, 3)));
    EXPECT_EQ(VKTContentAlignment::HTMLElementForElementSiblingCandidateID(*page.table, 2),
              page.table->HTMLElementsByID()->get(2));
}

TEST(HTMLContentAlignmentSiblingTest, aPageChangedSinceTheTableAnswersNone)
{
    AlignmentPage page = alignmentPage(uR"(<p id="1"><span id="2">ab</span></p>)"_s);
    ASSERT_TRUE(page.table);
    // Only the DOM loses the paragraph; the table was built earlier and still lists elements 1 and
    // 2. So the location is known to the table, and it is the lookup in the document that has to
    // fail quietly, for alignment and for encoding alike.
    page.document->getElementById(u"1"_s)->remove();
    EXPECT_TRUE(
        VKTHTMLLocationEqualsNone(VKTContentAlignment::HTMLLocationByContentAligningHTMLLocation(
            *page.table, alignStart(1), page.document.get())));
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(
        VKTHTMLLookupTableEncodedDOMRange::encodedDOMRangeForNaturalRange(
            *page.table, VKTNaturalRangeMake(0, 1), page.document.get())));
}

TEST(HTMLLookupTableEncodedDOMRangeTest, alignsBeforeEncodingAndDecodesWithout)
{
    AlignmentPage page = alignmentPage(
        uR"(<p id="1"><span id="2">ab</span></p><p id="3"><span id="4">cd</span></p>)"_s);
    ASSERT_TRUE(page.table);
    using namespace VKTHTMLLookupTableEncodedDOMRange;
    // The range starts at the boundary of paragraph 3, not in text. Encoding aligns it first, so
    // the result starts at offset 0 of span 4 and both ends name that span.
    const VKTEncodedDOMRange fromParagraphStart = encodedDOMRangeForHTMLRange(
        *page.table, VKTHTMLRangeMake(alignStart(3), alignText(4, 1)), page.document.get());
    EXPECT_TRUE(
        VKTEncodedDOMRangeEquals(fromParagraphStart, VKTEncodedDOMRangeMake(4, 0, 0, 4, 0, 1)))
        << VKTStringFromEncodedDOMRange(fromParagraphStart).toStdString();
    // Natural position 3 is the "c": "ab" takes 0 and 1, and the paragraph break takes 2. A length
    // of 2 then covers "cd", which is offsets 0 to 2 of span 4.
    const VKTEncodedDOMRange natural = encodedDOMRangeForNaturalRange(
        *page.table, VKTNaturalRangeMake(3, 2), page.document.get());
    EXPECT_TRUE(VKTEncodedDOMRangeEquals(natural, VKTEncodedDOMRangeMake(4, 0, 0, 4, 0, 2)))
        << VKTStringFromEncodedDOMRange(natural).toStdString();
    EXPECT_EQ(naturalRangeForEncodedDOMRange(*page.table, natural, page.document.get()),
              VKTNaturalRangeMake(3, 2));
    // From offset 1 in span 2 to offset 1 in span 4 lie "b", the paragraph break and "c": location
    // 1, length 3.
    EXPECT_EQ(codeUnitRangeForEncodedDOMRange(*page.table, VKTEncodedDOMRangeMake(2, 0, 1, 4, 0, 1),
                                              page.document.get()),
              (Platform::Range { 1, 3 }));
    // An element ID the page lacks gives NotFound with length 0 rather than an empty range at some
    // real position.
    EXPECT_EQ(codeUnitRangeForEncodedDOMRange(*page.table, VKTEncodedDOMRangeMake(9, 0, 0, 9, 0, 0),
                                              page.document.get()),
              (Platform::Range { Platform::NotFound, 0 }));
    // The page has five natural positions, 0 to 4, so a range at 9 lies outside it and encodes to
    // none.
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(encodedDOMRangeForNaturalRange(
        *page.table, VKTNaturalRangeMake(9, 1), page.document.get())));
}
