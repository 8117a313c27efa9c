// The element tree built from the page data's encoded element ranges and the four collections
// derived from it: the cases of a paragraph, a second paragraph on a new line, an implicit-text
// element, table rows across sections and list items; and page data of the wrong shape, which
// must give no document or no collections instead of a crash or a wrong table.

#include "Positions/VKTDOMDocument.h"
#include "Positions/VKTCodeUnitHTMLLocationMapping.h"

#include "TestSupport/TavrelTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The check is an EXPECT because ASSERT needs a function returning void. JSON that fails to parse
// is reported with its text, and the test goes on with an empty array.
QJsonValue domDocumentRanges(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_FALSE(document.isNull()) << json;
    return document.array();
}

// Gives null for refused page data, so callers assert the result before using it.
std::unique_ptr<VKTDOMDocument> domDocumentFrom(const char *json)
{
    return VKTDOMDocument::documentWithEncodedElementRanges(domDocumentRanges(json));
}

// Joins the mappings into one string in rising order of code-unit index, so one comparison covers
// which indexes have a mapping as well as what each one says. The collections are requested
// without a call to generateCollections first.
std::string domDocumentCodeUnitMap(VKTDOMDocument &document)
{
    std::string result;
    // Kept in a variable because the pointers looked up in the loop point into this map.
    const auto map = document.codeUnitIndexToHTMLLocationMappings();
    // An index without a mapping gives null and is skipped. Mappings at 64 or later don't appear
    // in the result, so a longer document needs direct lookups.
    for (qint64 key = 0; key < 64; ++key) {
        if (const auto *m = VKTMapGetCUIndexToHTMLLocationMappingRef(map.get(), key))
            result += std::to_string(key) + ":"
                + VKTStringFromCUIndexToHTMLLocationMapping(*m).toStdString() + ";";
    }
    return result;
}

} // namespace

TEST(DOMDocument, OneParagraph)
{
    // An entry holds ID, parent ID, first code unit, length, tag name and flags. Flag 2 says that
    // the element has a text node child, which is why its five code units are mapped as Text 1.
    auto document = domDocumentFrom(R"([[1, 0, 0, 5, "p", 2]])");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(domDocumentCodeUnitMap(*document), "0: [0]<Text 1>..</Text>[5] ;");
    const auto elementMap = document->HTMLElementToCodeUnitIndexMappings();
    // The body isn't in the page data and carries no text of its own. Its range 0 to 5 comes from
    // its descendant.
    EXPECT_EQ(VKTMapGetHTMLElementToCUIndexMapping(elementMap.get(), 0),
              VKTHTMLElementToCUIndexMappingMakeElementNode(0, 0, 5));
    EXPECT_EQ(VKTMapGetHTMLElementToCUIndexMapping(elementMap.get(), 1),
              VKTHTMLElementToCUIndexMappingMakeTextNode(1, 0, 5));
    const auto elements = document->HTMLElementsByID();
    // Element 0 is created for the body with 0xFFFFFFFF as "no parent" and flag 1 for having
    // element children. The paragraph follows with its parent 0, tag number 107 and the flags from
    // its entry.
    EXPECT_EQ(VKTMapGetHTMLElement(elements.get(), 0), VKTHTMLElementMake(0, 0xFFFFFFFF, 1, 1));
    EXPECT_EQ(VKTMapGetHTMLElement(elements.get(), 1), VKTHTMLElementMake(1, 0, 107, 2));
    // An unknown ID gives the "none" element, not an error, so callers have to test for it.
    EXPECT_TRUE(VKTHTMLElementEqualsNone(VKTMapGetHTMLElement(elements.get(), 2)));
    EXPECT_EQ(document->HTMLElementIDs()->elements(), (std::vector<qint64> { 0, 1 }));
}

TEST(DOMDocument, SeparatorsAndImplicitText)
{
    auto document = domDocumentFrom(
        R"([[1, 0, 0, 5, "p", 2], [2, 0, 6, 3, "P", 10], [4, 0, 10, 0, "div", 9], [3, 4, 10, 1, "BR", 4]])");
    ASSERT_NE(document, nullptr);
    // Flag 8, part of 10 and 9, means a new line: the code unit just before the element is a
    // separator. Element 2 starts at 6, so index 5 joins the end of element 1 to the start of
    // element 2, and index 9 does the same for element 4 at 10. The BR has implicit text (flag 4),
    // so its single code unit maps to the element itself and not to a text node.
    EXPECT_EQ(domDocumentCodeUnitMap(*document),
              "0: [0]<Text 1>..</Text>[5] ;5: <Element 1 />[5]..[6]<Element 2 /> ;"
              "6: [6]<Text 2>..</Text>[9] ;9: <Element 2 />[9]..[10]<Element 4 /> ;"
              "10: [10]<Element 3 />[11] ;");
    const auto elementMap = document->HTMLElementToCodeUnitIndexMappings();
    EXPECT_EQ(VKTMapGetHTMLElementToCUIndexMapping(elementMap.get(), 0),
              VKTHTMLElementToCUIndexMappingMakeElementNode(0, 0, 11));
    EXPECT_EQ(VKTMapGetHTMLElementToCUIndexMapping(elementMap.get(), 3),
              VKTHTMLElementToCUIndexMappingMakeElementNode(3, 10, 11));
    // The IDs come in document order, not sorted by number: element 4 precedes its child 3.
    EXPECT_EQ(document->HTMLElementIDs()->elements(), (std::vector<qint64> { 0, 1, 2, 4, 3 }));
    EXPECT_EQ(VKTStringFromHTMLElement(VKTMapGetHTMLElement(document->HTMLElementsByID().get(), 2)),
              u"P 2 (parent 0), hasTextNodeChild | startsOnNewLine"_s);
}

TEST(DOMDocument, LargestElementIDAfterSeparator)
{
    // 2147483647 is 2^31 - 1, the largest ID that a signed 32-bit field can hold; the refused
    // cases below include the next higher one.
    auto document = domDocumentFrom(R"([[1, 0, 0, 5, "p", 2], [2147483647, 0, 6, 3, "p", 10]])");
    ASSERT_NE(document, nullptr);
    // The map handle is a temporary, so the pointer stays usable only because the document itself
    // keeps the map alive.
    const auto *separator = VKTMapGetCUIndexToHTMLLocationMappingRef(
        document->codeUnitIndexToHTMLLocationMappings().get(), 5);
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsElementGap(*separator));
    // The separator fills 5 to 6. Asked for the side after it, the mapping must name the following
    // element at its start, with the ID intact.
    EXPECT_EQ(
        VKTCUIndexToHTMLLocationMappingGetHTMLLocation(*separator, 5, VKTLocationPositionAfter),
        VKTHTMLLocationMakeWithElementLocation(2147483647, VKTElementLocationAtStart));
}

TEST(DOMDocument, PreviousRowsAndListItems)
{
    // TABLE 1: THEAD 2 with row 3, an empty TBODY 5, TBODY 6 whose first row 7 is separated.
    auto table = domDocumentFrom(R"([[1, 0, 0, 0, "TABLE", 1], [2, 1, 0, 0, "THEAD", 1],
        [3, 2, 0, 2, "TR", 2], [5, 1, 2, 0, "TBODY", 0], [6, 1, 2, 0, "TBODY", 1],
        [7, 6, 3, 2, "TR", 10]])");
    ASSERT_NE(table, nullptr);
    // The separator before row 7 lies at index 2 and leads back to row 3, across the section
    // border and past the empty TBODY 5, which offers no row to attach to.
    EXPECT_EQ(domDocumentCodeUnitMap(*table),
              "0: [0]<Text 3>..</Text>[2] ;2: <Element 3 />[2]..[3]<Element 7 /> ;"
              "3: [3]<Text 7>..</Text>[5] ;");
    QString error;
    EXPECT_EQ(VKTDOMElementGetPreviousTableRow(table->elementWithID(7), &error),
              table->elementWithID(3));
    // The first row of a table has no predecessor. That is a plain null with the error left empty,
    // so callers must check the error to tell this from a malformed table.
    EXPECT_EQ(VKTDOMElementGetPreviousTableRow(table->elementWithID(3), &error), nullptr);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(VKTDOMElementGetContainingTable(table->elementWithID(7)), table->elementWithID(1));

    // A first list item separated from the paragraph before its list.
    auto list = domDocumentFrom(R"([[1, 0, 0, 2, "P", 2], [2, 0, 2, 0, "UL", 1],
        [3, 2, 3, 1, "LI", 10], [4, 2, 5, 1, "LI", 10]])");
    ASSERT_NE(list, nullptr);
    // The separator at 2 starts from paragraph 1, outside the list, because the first item has no
    // previous item. The one at 4 runs from item 3 to item 4.
    EXPECT_EQ(domDocumentCodeUnitMap(*list),
              "0: [0]<Text 1>..</Text>[2] ;2: <Element 1 />[2]..[3]<Element 3 /> ;"
              "3: [3]<Text 3>..</Text>[4] ;4: <Element 3 />[4]..[5]<Element 4 /> ;"
              "5: [5]<Text 4>..</Text>[6] ;");
}

TEST(DOMDocument, TreeAndTags)
{
    auto document = domDocumentFrom(R"([[1, 0, 0, 0, "div", 1], [2, 1, 0, 1, "span", 2],
        [3, 1, 1, 1, "em", 2], [9, 8, 0, 0, "p", 0]])");
    ASSERT_NE(document, nullptr);
    VKTDOMElementRef div = document->elementWithID(1);
    EXPECT_EQ(VKTDOMElementGetChildren(div).count(), 2u);
    // Siblings must be linked in both directions, since the tree is walked forwards and backwards.
    EXPECT_EQ(VKTDOMElementGetFirstChild(div)->nextSibling, VKTDOMElementGetLastChild(div));
    EXPECT_EQ(VKTDOMElementGetLastChild(div)->previousSibling, document->elementWithID(2));
    // The body's end follows from its last descendant: element 3 starts at 1 and has length 1, so
    // the next code unit is 2.
    EXPECT_EQ(VKTDOMElementGetNextCodeUnitIndex(document->body()), 2u);
    EXPECT_EQ(VKTStringFromDOMElement(div), u"<DIV 1>"_s);
    // An element whose parent came later stays outside the tree.
    EXPECT_EQ(document->elementWithID(9)->parent, nullptr);
    // Element 9 names parent 8, which no entry provides. It can still be looked up by ID, but the
    // walk from the body doesn't reach it, so it is missing here.
    EXPECT_EQ(document->HTMLElementIDs()->elements(), (std::vector<qint64> { 0, 1, 2, 3 }));
    EXPECT_EQ(VKTDOMElementGetChildren(document->elementWithID(2)).count(), 0u);
    // Two children make 0 and 1 the valid indexes; the count itself is already out of bounds and
    // throws.
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTDOMElementGetChildren(div).childAtIndex(2); }),
              u"Index 2 out of bounds."_s);

    EXPECT_EQ(VKTHTMLElementTagFromTagName(u"blockquote"_s), 110u);
    // An unknown tag name isn't an error: it becomes tag number 0, which in turn has no name.
    EXPECT_EQ(VKTHTMLElementTagFromTagName(u"marquee"_s), 0u);
    EXPECT_TRUE(VKTStringFromHTMLElementTag(0).isNull());
    EXPECT_EQ(VKTStringFromHTMLElementTag(407), u"COL"_s);
    // 0x1F sets the five lowest bits, and the names are listed from bit 1 up to bit 16.
    EXPECT_EQ(VKTStringFromHTMLElementFlags(0x1F),
              u"hasElementChildren | hasTextNodeChild | hasImplicitText | startsOnNewLine | "
              "separatedByTab"_s);
}

TEST(DOMDocument, DeepTreesDoNotRecurse)
{
    QJsonArray ranges;
    constexpr int depth = 200000;
    // Each element is the child of the one before, which makes a single chain 200000 levels deep.
    // Code that called itself once per level could exhaust the stack while building, walking or
    // destroying this tree.
    for (int i = 1; i <= depth; ++i)
        ranges.append(QJsonArray { i, i - 1, 0, 0, u"span"_s, 1 });
    // The only text sits at the very bottom, so its length of 4 has to travel up through every
    // ancestor to reach element 1.
    ranges.append(QJsonArray { depth + 1, depth, 0, 4, u"b"_s, 2 });
    auto document = VKTDOMDocument::documentWithEncodedElementRanges(ranges);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->generateCollections());
    EXPECT_EQ(VKTMapGetHTMLElementToCUIndexMapping(
                  document->HTMLElementToCodeUnitIndexMappings().get(), 1),
              VKTHTMLElementToCUIndexMappingMakeElementNode(1, 0, 4));
    // The chain, the innermost element and the body: depth + 2.
    EXPECT_EQ(document->HTMLElementIDs()->count(), quint64(depth + 2));
}

namespace {

struct DOMDocumentShapeCase
{
    const char *name;
    const char *json;
    // False: no document at all; true: a document but no collections.
    bool readable;
};

class DOMDocumentBadPageData : public ::testing::TestWithParam<DOMDocumentShapeCase>
{
};

TEST_P(DOMDocumentBadPageData, Refused)
{
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray(GetParam().json));
    // Anything that isn't an array is passed on as an object, which is how the "NotAnArray" case
    // reaches the factory.
    const QJsonValue value = json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object());
    auto document = VKTDOMDocument::documentWithEncodedElementRanges(value);
    // Separates the two stages: malformed entries are refused while the tree is read, and entries
    // that are well formed but contradict each other are refused when the collections are
    // generated.
    ASSERT_EQ(document != nullptr, GetParam().readable);
    if (!document)
        return;
    // A failed generation must leave nothing half-built, so all four accessors are expected to
    // answer null afterwards.
    EXPECT_FALSE(document->generateCollections());
    EXPECT_EQ(document->codeUnitIndexToHTMLLocationMappings(), nullptr);
    EXPECT_EQ(document->HTMLElementToCodeUnitIndexMappings(), nullptr);
    EXPECT_EQ(document->HTMLElementsByID(), nullptr);
    EXPECT_EQ(document->HTMLElementIDs(), nullptr);
}

// A separator needs one free code unit before its element. In "SeparatorWithoutText" the element
// starts at 5, so the separator would be code unit 4, which still belongs to the text 0 to 5; in
// "SeparatorAtZero" there is no code unit before it at all. "PastCodeUnitLimit" ends at 2147483647
// + 1 = 2^31. In the last case the descendant ends at 2 while its container starts at 5.
const DOMDocumentShapeCase domDocumentShapeCases[] = {
    { "NotAnArray", R"({"a": 1})", false },
    { "EntryNotAnArray", R"([5])", false },
    { "ShortEntry", R"([[1, 0, 0, 5, "p"]])", false },
    { "NumberAsString", R"([["1", 0, 0, 5, "p", 2]])", false },
    { "TagNotAString", R"([[1, 0, 0, 5, 7, 2]])", false },
    { "FlagsNull", R"([[1, 0, 0, 5, "p", null]])", false },
    { "RepeatedID", R"([[1, 0, 0, 5, "p", 2], [1, 0, 6, 1, "p", 10]])", false },
    { "BodyGivenAfterItsChild", R"([[1, 0, 0, 5, "p", 2], [0, 7, 0, 0, "body", 1]])", false },
    // The code-unit mappings keep IDs as signed 32-bit numbers: 2^31 would read as no element
    // after the separator.
    { "ElementIDPastSignedRange", R"([[1, 0, 0, 5, "p", 2], [2147483648, 0, 6, 3, "p", 10]])",
      false },
    { "PastCodeUnitLimit", R"([[1, 0, 2147483647, 1, "p", 2]])", false },
    { "HugeLength", R"([[1, 0, 0, 4294967295, "p", 2]])", false },
    // -1 keeps its low 32 bits: an element reaching past the limit.
    { "NegativeIndex", R"([[1, 0, -1, 0, "p", 2]])", false },
    { "SeparatorWithoutPreviousElement", R"([[1, 0, 1, 5, "p", 10]])", true },
    { "SeparatorWithoutText", R"([[1, 0, 0, 5, "p", 2], [2, 0, 5, 3, "p", 10]])", true },
    { "SeparatorOverlappingTextBefore", R"([[1, 0, 0, 5, "p", 2], [2, 0, 3, 3, "p", 10]])", true },
    { "SeparatorAtZero", R"([[1, 0, 0, 0, "span", 0], [2, 0, 0, 3, "p", 10]])", true },
    { "ImplicitTextOfLengthZero", R"([[1, 0, 0, 0, "br", 4]])", true },
    { "RowOutsideSection", R"([[1, 0, 0, 0, "table", 1], [2, 1, 1, 2, "tr", 10]])", true },
    { "SectionHoldingOtherThanRows",
      R"([[1, 0, 0, 0, "table", 1], [2, 1, 0, 0, "thead", 1], [3, 2, 0, 1, "td", 2],
          [4, 1, 1, 0, "tbody", 1], [5, 4, 2, 1, "tr", 10]])",
      true },
    { "ListItemOutsideList",
      R"([[1, 0, 0, 1, "p", 2], [2, 0, 0, 0, "div", 1], [3, 2, 2, 1, "li", 10]])", true },
    // A container whose last descendant ends before the container starts.
    { "ElementEndsBeforeItStarts", R"([[1, 0, 5, 0, "div", 1], [2, 1, 1, 1, "b", 2]])", true },
};

INSTANTIATE_TEST_SUITE_P(Cases, DOMDocumentBadPageData, ::testing::ValuesIn(domDocumentShapeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(DOMDocument, NonFiniteNumbersRefused)
{
    // JSON text cannot hold them, but a page-data object built natively can.
    for (const double bad :
         { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        // Apart from the number replaced below, this is the valid single paragraph from the first
        // test, so a refusal can only come from that number.
        QJsonArray entry { 1, 0, 0, 5, u"p"_s, 2 };
        entry[2] = bad;
        EXPECT_EQ(VKTDOMDocument::documentWithEncodedElementRanges(QJsonArray { entry }), nullptr);
    }
    // Fractions truncate; values keep their low 32 bits (and flags their low 8).
    auto document = VKTDOMDocument::documentWithEncodedElementRanges(
        QJsonArray { QJsonArray { 4294967297.0, 0, 0.9, 5.7, u"p"_s, 258 } });
    ASSERT_NE(document, nullptr);
    // 4294967297 is 2^32 + 1; its low 32 bits are 1, so the element is filed under ID 1.
    VKTDOMElementRef element = document->elementWithID(1);
    ASSERT_NE(element, nullptr);
    // 0.9 truncates to 0, 5.7 to 5, and of the flags 258 = 256 + 2 the low 8 bits leave 2.
    EXPECT_EQ(element->codeUnitIndex, 0u);
    EXPECT_EQ(element->codeUnitLength, 5u);
    EXPECT_EQ(element->flags, 2);
}
