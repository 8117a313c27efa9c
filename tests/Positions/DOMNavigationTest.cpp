// Navigation over the program's own DOM. The cases are the edge cases the navigation rules name
// (identifier parsing, empty blocks, which elements start a line, first table rows, block
// ancestors, deepest content locations, the end of the body, COLGROUP), plus the ones where the
// node filters matter: formatting white space and COL elements inside a COLGROUP must not be
// taken for content. Every document is parsed from markup, as the page would build it.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/DOMElement+VKTDeepestContentLocation.h"
#include "Positions/DOMElement+VKTDeepestElementChild.h"
#include "Positions/DOMElement+VKTElementNeighbour.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/DOMElement+VKTSameLine.h"
#include "Positions/DOMElement+VKTSingleDescendant.h"
#include "Positions/DOMHTMLBRElement+VKTBRElementNeighbour.h"
#include "Positions/DOMHTMLBRElement+VKTEmptyLine.h"
#include "Positions/DOMNode+VKTBlockAncestor.h"
#include "Positions/DOMNode+VKTDeepestChild.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// Parses one markup snippet and owns the resulting document. The nodes it hands out are raw
// pointers into that document, so they stay valid only while the Page exists.
class Page
{
public:
    // The prefix gives the body the identifier 0, the value the tests expect as VKTElementID_BODY,
    // so the snippet's own elements need other numbers.
    explicit Page(const QString &bodyHTML)
        : m_document(HTMLParser::parseDocument(u"<!DOCTYPE html><body id=0>"_s + bodyHTML))
    { }
    Document *document() const { return m_document.get(); }
    Element *body() const { return m_document->body(); }
    Element *operator[](VKTElementID id) const
    {
        // A fatal ASSERT cannot be used in a function that returns a value. A missing id is
        // therefore reported, but the null pointer still reaches the caller.
        Element *element = VKTIdentifier::vkt_getElementByIdentifier(m_document.get(), id);
        EXPECT_NE(element, nullptr) << "no element " << id;
        return element;
    }

private:
    std::unique_ptr<Document> m_document;
};

// Writes element, text node index and offset. With a text node index of -1 the offset counts
// children of the element; otherwise it counts characters in the child node with that index. "-1
// -1 0" stands for no location.
std::string locationText(VKTEncodedDOMLocation location)
{
    return std::to_string(location.elementID) + " " + std::to_string(location.textNodeIndex) + " "
        + std::to_string(location.offset);
}

struct IdentifierCase
{
    const char *name;
    const char *attribute; // none: no attribute
    VKTElementID expected;
};

class Identifiers : public ::testing::TestWithParam<IdentifierCase>
{
};

TEST_P(Identifiers, ReadTheIdAttribute)
{
    const auto document = HTMLParser::parseDocument(u"<p>x</p>"_s);
    Element *p = document->body()->firstElementChild();
    if (GetParam().attribute)
        p->setAttribute(u"id"_s, QString::fromUtf8(GetParam().attribute));
    EXPECT_EQ(VKTIdentifier::vkt_identifier(p), GetParam().expected);
}

// Leading white space is skipped and reading stops at the first non-digit, so " 7x" gives 7. A
// minus sign or missing digits give not found, while 0 is a valid identifier. Larger numbers keep
// their low 32 bits: 4294967297 is 4294967296 + 1 and reads as 1.
const IdentifierCase identifierCases[] = {
    { "Number", "12", 12 },
    { "LeadingSpaceTrailingLetter", " 7x", 7 },
    { "Negative", "-3", VKTElementID_NotFound },
    { "Empty", "", VKTElementID_NotFound },
    { "LettersOnly", "abc", VKTElementID_NotFound },
    { "Absent", nullptr, VKTElementID_NotFound },
    { "LowBitsOfALargeNumber", "4294967297", 1 },
    { "Zero", "0", 0 },
};

INSTANTIATE_TEST_SUITE_P(Cases, Identifiers, ::testing::ValuesIn(identifierCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DOMNavigation, IdentifierSetterAndLookup)
{
    Page page(u"<p id=1>a</p>"_s);
    Element *span = page.document()->createElement(u"span"_s);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the round trip through
    // the attribute text fails if a signed type is used on the way.
    VKTIdentifier::setVkt_identifier(span, 4000000000u);
    EXPECT_EQ(span->id(), u"4000000000"_s);
    page[1]->appendChild(span);
    EXPECT_EQ(VKTIdentifier::vkt_getElementByIdentifier(page.document(), 4000000000u), span);
    EXPECT_EQ(VKTIdentifier::vkt_getElementByIdentifier(page.document(), 2), nullptr);
    EXPECT_EQ(VKTIdentifier::vkt_identifier(page.body()), VKTElementID_BODY);
}

// The break has to be the sole content of its block. An inline span around it does not matter, but
// the space after it in the second page is a text node and makes the block non-empty. A table cell
// counts as such a block, a DIV does not.
TEST(DOMNavigation, EmptyBlocks)
{
    Page onlyBreak(u"<p id=1><span id=2><br id=3></span></p>"_s);
    EXPECT_TRUE(VKTEmptyLine::vkt_isInEmptyBlock(onlyBreak[3]));
    Page breakAndSpace(u"<p id=1><span id=2><br id=3> </span></p>"_s);
    EXPECT_FALSE(VKTEmptyLine::vkt_isInEmptyBlock(breakAndSpace[3]));
    Page inCell(u"<table><tr><td id=1><br id=2></td></tr></table>"_s);
    EXPECT_TRUE(VKTEmptyLine::vkt_isInEmptyBlock(inCell[2]));
    Page inDiv(u"<div id=1><br id=2></div>"_s);
    EXPECT_FALSE(VKTEmptyLine::vkt_isInEmptyBlock(inDiv[2]));
    EXPECT_TRUE(VKTSingleDescendant::vkt_isSingleDescendantOfElement(onlyBreak[3], onlyBreak[1]));
    EXPECT_TRUE(VKTSingleDescendant::vkt_isSingleDescendantOfElement(onlyBreak[3], onlyBreak[3]));
    EXPECT_FALSE(
        VKTSingleDescendant::vkt_isSingleDescendantOfElement(breakAndSpace[3], breakAndSpace[1]));
}

// The answer depends on what precedes an element, not on its tag alone. Item 2 opens a list that
// opens the body, so it starts no new line. Item 7 opens its list too, but that list follows a
// paragraph: the item answers true and the list element 6 itself false.
TEST(DOMNavigation, LineStarts)
{
    Page page(u"<ul id=1><li id=2>a</li><li id=3>b</li></ul><p id=4>x</p><p id=5>y</p>"
              "<ol id=6><li id=7>c</li></ol><span id=8>s</span><div id=9>d</div>"_s);
    EXPECT_FALSE(VKTSameLine::vkt_startsOnNewLine(page[2]));
    EXPECT_TRUE(VKTSameLine::vkt_startsOnNewLine(page[3]));
    EXPECT_TRUE(VKTSameLine::vkt_startsOnNewLine(page[4]));
    EXPECT_TRUE(VKTSameLine::vkt_startsOnNewLine(page[5]));
    EXPECT_FALSE(VKTSameLine::vkt_startsOnNewLine(page[6]));
    EXPECT_TRUE(VKTSameLine::vkt_startsOnNewLine(page[7]));
    EXPECT_FALSE(VKTSameLine::vkt_startsOnNewLine(page[8]));
    EXPECT_TRUE(VKTSameLine::vkt_startsOnNewLine(page[9]));
    Page first(u"<p id=1>x</p><p id=2>y</p>"_s);
    EXPECT_FALSE(VKTSameLine::vkt_startsOnNewLine(first[1]));
    EXPECT_TRUE(VKTSameLine::vkt_startsOnNewLine(first[2]));
    EXPECT_EQ(VKTSameLine::vkt_nextElementSiblingOnSameLine(first[1]), nullptr);
}

// The first row starts a line even though the table opens the body, unlike a paragraph in that
// place. With a THEAD the header row is the first one, so row 2 answers false although it leads
// its own TBODY.
TEST(DOMNavigation, FirstTableRows)
{
    Page withoutHead(u"<table><tbody><tr id=1><td>a</td></tr><tr id=2><td>b</td></tr>"
                     "</tbody></table>"_s);
    EXPECT_TRUE(VKTSameLine::vkt_startsOnNewLine(withoutHead[1]));
    EXPECT_FALSE(VKTSameLine::vkt_startsOnNewLine(withoutHead[2]));
    Page withHead(u"<table><thead><tr id=1><th>h</th></tr></thead><tbody><tr id=2><td>b</td>"
                  "</tr></tbody></table>"_s);
    EXPECT_TRUE(VKTSameLine::vkt_isFirstTableRow(withHead[1]));
    EXPECT_FALSE(VKTSameLine::vkt_startsOnNewLine(withHead[2]));
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTSameLine::vkt_isFirstTableRow(withHead.body()); }),
              u"Receiver must be a table row element."_s);
}

// From the text the search passes the inline span and stops at the cell; the hierarchy lists that
// path with both ends included. The body yields the document, and the document, which has nothing
// above it, yields null.
TEST(DOMNavigation, BlockAncestors)
{
    Page page(u"<table><tr><td id=1><span id=2>x</span></td></tr></table>"_s);
    Node *text = page[2]->firstChild();
    EXPECT_EQ(VKTBlockAncestor::vkt_closestBlockAncestor(text), page[1]);
    const QList<Node *> hierarchy = VKTBlockAncestor::vkt_closestBlockAncestorHierarchy(text);
    EXPECT_EQ(hierarchy, QList<Node *>({ text, page[2], page[1] }));
    EXPECT_EQ(VKTBlockAncestor::vkt_closestBlockAncestor(page.body()), page.document());
    EXPECT_EQ(VKTBlockAncestor::vkt_closestBlockAncestor(page.document()), nullptr);
}

struct ContentLocationCase
{
    const char *name;
    QString bodyHTML;
    VKTElementID element;
    std::string first;
    std::string last;
};

// GoogleTest finds this overload by argument-dependent lookup; without it, failure messages would
// show the struct as raw bytes.
void PrintTo(const ContentLocationCase &testCase, std::ostream *os)
{
    *os << testCase.name;
}

class ContentLocations : public ::testing::TestWithParam<ContentLocationCase>
{
};

TEST_P(ContentLocations, FirstAndLast)
{
    Page page(GetParam().bodyHTML);
    EXPECT_EQ(locationText(VKTDeepestContentLocation::vkt_deepestFirstContentLocation(
                  page[GetParam().element])),
              GetParam().first);
    EXPECT_EQ(locationText(VKTDeepestContentLocation::vkt_deepestLastContentLocation(
                  page[GetParam().element])),
              GetParam().last);
}

// In BoldThenText the first location goes down into the bold text, 2 0 0; the last is in "cd",
// child 1 of the paragraph, after two characters: 1 1 2. An image has no text inside, so its
// parent's child offsets 0 and 1 bound it. White space between blocks is passed over, but inside a
// span it is content.
const ContentLocationCase contentLocationCases[] = {
    { "BoldThenText", u"<p id=1><b id=2>ab</b>cd</p>"_s, 1, "2 0 0", "1 1 2" },
    { "OnlyAnImage", u"<p id=1><img id=2 src=x></p>"_s, 1, "1 -1 0", "1 -1 1" },
    { "FormattingWhitespaceIsPassedOver", u"<div id=1>\n  <p id=2>x</p>\n</div>"_s, 1, "2 0 0",
      "2 0 1" },
    { "WhitespaceInASpanIsContent", u"<p id=1><span id=2> </span></p>"_s, 1, "2 0 0", "2 0 1" },
    { "ColumnsAreNotContent",
      u"<table id=1><colgroup><col><col></colgroup><tr><td id=2>c</td></tr></table>"_s, 1, "2 0 0",
      "2 0 1" },
    { "EmptyParagraph", u"<p id=1></p>"_s, 1, "-1 -1 0", "-1 -1 0" },
    { "TextLeaf", u"<p id=1>abc</p>"_s, 1, "1 0 0", "1 0 3" },
};

INSTANTIATE_TEST_SUITE_P(Cases, ContentLocations, ::testing::ValuesIn(contentLocationCases),
                         [](const auto &info) { return std::string(info.param.name); });

// When the body ends in an element, the end is its child count, 2, without a text node. When it
// ends in text, the location is in that text: child index 2, length 2.
TEST(DOMNavigation, EndOfTheBody)
{
    Page paragraphs(u"<p id=1>a</p><p id=2>b</p>"_s);
    EXPECT_EQ(locationText(VKTDeepestContentLocation::encodedDOMLocationAtEnd(paragraphs.body())),
              "0 -1 2");
    Page trailingText(u"<p id=1>a</p><p id=2>b</p>ab"_s);
    EXPECT_EQ(locationText(VKTDeepestContentLocation::encodedDOMLocationAtEnd(trailingText.body())),
              "0 2 2");
}

TEST(DOMNavigation, DeepestElementChildren)
{
    Page page(u"<table id=1><colgroup id=2><col id=3></colgroup><tbody id=4><tr id=5>"
              "<td id=6>x</td></tr></tbody></table><p id=7><b id=8>a<i id=9>b</i></b></p>"
              "<p id=10><br id=11></p>"_s);
    // A COLGROUP met on the way down is passed over, so the table leads through 4 and 5 to cell 6.
    // Element 9 has no element children and gives null, not itself.
    EXPECT_EQ(VKTDeepestElementChild::vkt_deepestFirstElementChild(page[1]), page[6]);
    EXPECT_EQ(VKTDeepestElementChild::vkt_deepestLastElementChild(page[7]), page[9]);
    EXPECT_EQ(VKTDeepestElementChild::vkt_deepestFirstElementChild(page[9]), nullptr);
    EXPECT_EQ(VKTDeepestElementChild::vkt_deepestFirstNonEmptyElementChild(page[1]), page[6]);
    EXPECT_EQ(VKTDeepestElementChild::vkt_deepestLastNonEmptyElementChild(page.body()), page[11]);
    EXPECT_EQ(VKTDeepestElementChild::vkt_deepestFirstNonEmptyElementChild(page[10]), page[11]);
    EXPECT_TRUE(VKTDeepestElementChild::vkt_hasFirstTextNodeChild(page[8]));
    EXPECT_FALSE(VKTDeepestElementChild::vkt_hasLastTextNodeChild(page[8]));
    // A column passed in as the starting element is an error, unlike one met below a table, which
    // is skipped.
    for (VKTElementID column : { 2u, 3u }) {
        EXPECT_EQ(TavrelTest::reasonOf(
                      [&] { VKTDeepestElementChild::vkt_deepestFirstElementChild(page[column]); }),
                  u"HTML element must not be COLGROUP or COL."_s);
        EXPECT_EQ(TavrelTest::reasonOf([&] {
                      VKTDeepestContentLocation::vkt_deepestLastContentLocation(page[column]);
                  }),
                  u"HTML element must not be COLGROUP or COL."_s);
        EXPECT_EQ(TavrelTest::reasonOf(
                      [&] { VKTDeepestChild::vkt_deepestFirstNonEmptyChild(page[column]); }),
                  u"HTML element must not be COLGROUP or COL."_s);
    }
    Page onlyColumns(u"<table id=1><colgroup><col></colgroup></table>"_s);
    EXPECT_EQ(VKTDeepestElementChild::vkt_deepestFirstElementChild(onlyColumns[1]), nullptr);
}

TEST(DOMNavigation, ElementNeighbours)
{
    Page page(u"<p id=1><b id=2>a</b><i id=3><u id=4>x</u></i></p><p id=5>y<br id=6></p>"_s);
    EXPECT_EQ(VKTElementNeighbour::vkt_previousElementNeighbour(page[3]), page[2]);
    EXPECT_EQ(VKTElementNeighbour::vkt_previousElementNeighbour(page[4]), page[3]);
    EXPECT_EQ(VKTElementNeighbour::vkt_previousElementNeighbour(page[2]), page[1]);
    // The body's previous element sibling is the head; the walk itself never leaves the body.
    EXPECT_EQ(VKTElementNeighbour::vkt_previousElementNeighbour(page.body()),
              page.document()->head());
    // With the head gone the body has no earlier sibling, and null shows that the walk does not
    // climb to the HTML element.
    Element *loneBody = page.body();
    page.document()->head()->remove();
    EXPECT_EQ(VKTElementNeighbour::vkt_previousElementNeighbour(loneBody), nullptr);
    // Element 4 climbs out through 3 and 1 to reach paragraph 5. Paragraph 1 gives 5 as well,
    // because the forward step does not enter the element it starts from.
    EXPECT_EQ(VKTElementNeighbour::vkt_nextElementNeighbour(page[4]), page[5]);
    EXPECT_EQ(VKTElementNeighbour::vkt_nextElementNeighbour(page[1]), page[5]);
    EXPECT_EQ(VKTElementNeighbour::vkt_nextElementNeighbour(page[6]), nullptr);
    // On the same line: the ancestor's sibling inside the block, never across blocks.
    EXPECT_EQ(VKTElementNeighbour::vkt_previousElementNeighbourOnSameLine(page[4]), page[2]);
    EXPECT_EQ(VKTElementNeighbour::vkt_nextElementNeighbourOnSameLine(page[2]), page[3]);
    EXPECT_EQ(VKTElementNeighbour::vkt_previousElementNeighbourOnSameLine(page[2]), nullptr);
    EXPECT_EQ(VKTElementNeighbour::vkt_nextElementNeighbourOnSameLine(page[4]), nullptr);
}

// Breaks inside neighbouring inline elements are found too: 4 finds 3 within the bold element, and
// 9 finds 7 within the italic one. Break 11 has just text before it in its block, and breaks of
// earlier paragraphs do not count.
TEST(DOMNavigation, LineBreakNeighbours)
{
    Page page(u"<p id=1><b id=2>x<br id=3></b><br id=4></p>"
              "<p id=5><i id=6><br id=7></i><span id=8><br id=9></span></p>"
              "<p id=10>a<br id=11></p>"_s);
    EXPECT_EQ(VKTBRElementNeighbour::vkt_previousBRElementNeighbourOnSameLine(page[4]), page[3]);
    EXPECT_EQ(VKTBRElementNeighbour::vkt_previousBRElementNeighbourOnSameLine(page[9]), page[7]);
    EXPECT_EQ(VKTBRElementNeighbour::vkt_previousBRElementNeighbourOnSameLine(page[11]), nullptr);
}

} // namespace
