// The HTML5 parser. The tree cases are the constructions where an HTML5 parser and a plain
// tag-soup or XML reading disagree (implied TBODY, implied P end tags, foster parenting, the
// adoption agency for misnested formatting, entities, comments, the head), each written as the
// expected body shape; the hostile cases are inputs that break naive parsers or naive copies
// of the tree (deep nesting, huge attribute lists, truncated markup, NUL bytes, broken UTF-8),
// which must give a document that can be walked to its end.

#include "Platform/DOM/HTMLParser.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLSerializer.h"

#include "DOMTestShapes.h"
#include "LongTextCases.h"
#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;
using DOMTestShapes::shapeOf;

namespace {

struct TreeConstructionCase
{
    const char *name;
    QString html;
    QString bodyShape;
};

void PrintTo(const TreeConstructionCase &testCase, std::ostream *os)
{
    *os << testCase.name;
}

class TreeConstruction : public ::testing::TestWithParam<TreeConstructionCase>
{
};

TEST_P(TreeConstruction, BuildsTheBrowserTree)
{
    const auto document = HTMLParser::parseDocument(GetParam().html);
    ASSERT_NE(document->body(), nullptr);
    EXPECT_EQ(shapeOf(document->body()), GetParam().bodyShape);
}

const TreeConstructionCase treeConstructionCases[] = {
    { "ImpliedTbody", u"<table><tr><td>x</td></tr></table>"_s,
      u"BODY(TABLE(TBODY(TR(TD(\"x\")))))"_s },
    { "ImpliedParagraphEnd", u"<p>a<p>b"_s, u"BODY(P(\"a\") P(\"b\"))"_s },
    { "ParagraphClosedByBlock", u"<p>a<div>b</div>c"_s, u"BODY(P(\"a\") DIV(\"b\") \"c\")"_s },
    { "StrayParagraphEndTag", u"a</p>b"_s, u"BODY(\"a\" P \"b\")"_s },
    { "FosterParentedText", u"<table>x<tr><td>y</td></tr>z</table>"_s,
      u"BODY(\"xz\" TABLE(TBODY(TR(TD(\"y\")))))"_s },
    { "FosterParentedElement", u"<table><b>x</b><tr><td>y</td></tr></table>"_s,
      u"BODY(B(\"x\") TABLE(TBODY(TR(TD(\"y\")))))"_s },
    { "TableWhitespaceStays", u"<table> <tr><td>x</td></tr></table>"_s,
      u"BODY(TABLE(\" \" TBODY(TR(TD(\"x\")))))"_s },
    { "MisnestedFormatting", u"<b>1<p>2</b>3</p>"_s, u"BODY(B(\"1\") P(B(\"2\") \"3\"))"_s },
    { "NestedInline", u"<p><i>a<b>b<u>c</u></b></i>d</p>"_s,
      u"BODY(P(I(\"a\" B(\"b\" U(\"c\"))) \"d\"))"_s },
    { "ImpliedListItemEnd", u"<ul><li>a<li>b</ul>"_s, u"BODY(UL(LI(\"a\") LI(\"b\")))"_s },
    { "Entities", u"<p>a&amp;b&lt;&gt;&nbsp;&eacute;&#x41;&#66;&notanentity;&xyzzy;</p>"_s,
      u"BODY(P(\"a&b<>\u00A0\u00E9AB\u00ACanentity;&xyzzy;\"))"_s },
    { "Ids", u"<p id=\"7\">x<span id=\"8\">y</span></p>"_s, u"BODY(P#7(\"x\" SPAN#8(\"y\")))"_s },
    { "CommentsStay", u"<p>a<!--c-->b</p>"_s, u"BODY(P(\"a\" <!--c--> \"b\"))"_s },
    { "UnknownElement", u"<p><Custom-Tag x=1>a</custom-tag></p>"_s,
      u"BODY(P(CUSTOM-TAG(\"a\")))"_s },
    { "TemplateContentIsNotChildren", u"<template><p>x</p></template>y"_s, u"BODY(\"y\")"_s },
    { "LineBreakAndImage", u"<p>a<br>b<img src=x></p>"_s, u"BODY(P(\"a\" BR \"b\" IMG))"_s },
};

INSTANTIATE_TEST_SUITE_P(Cases, TreeConstruction, ::testing::ValuesIn(treeConstructionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Parent name and length of every text node, in document order.
QString textNodeLengths(const Document &document)
{
    QStringList nodes;
    const Node *node = &document;
    while (node) {
        if (node->isText()) {
            nodes.append(
                u"%1:%2"_s.arg(node->parentNode()->nodeName()).arg(node->asText()->dataLength()));
        }
        if (node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        while (node && !node->nextSibling())
            node = node->parentNode();
        node = node ? node->nextSibling() : nullptr;
    }
    return nodes.join(u' ');
}

class LongText : public ::testing::TestWithParam<LongTextCases::LongTextCase>
{
};

TEST_P(LongText, IsCutAsTheWebEngineCutsIt)
{
    const auto document = HTMLParser::parseDocument(GetParam().html);
    EXPECT_EQ(textNodeLengths(*document), GetParam().textNodes);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongText, ::testing::ValuesIn(LongTextCases::cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HTMLParser, Document_HasDoctypeHeadAndBody)
{
    const auto document = HTMLParser::parseDocument(u"<!DOCTYPE html><title>t</title><p>x"_s);
    EXPECT_EQ(shapeOf(document.get()),
              u"#document(!DOCTYPE html HTML(HEAD(TITLE(\"t\")) BODY(P(\"x\"))))"_s);
    ASSERT_NE(document->doctype(), nullptr);
    EXPECT_EQ(document->head()->nodeName(), u"HEAD"_s);
    EXPECT_EQ(document->documentElement()->nodeName(), u"HTML"_s);
}

TEST(HTMLParser, Doctype_KeepsItsPlaceAmongComments)
{
    const auto document
        = HTMLParser::parseDocument(u"<!--a--><!-- <!DOCTYPE x> --><!DOCTYPE html><!--b--><p>x"_s);
    EXPECT_EQ(shapeOf(document.get()),
              u"#document(<!--a--> <!-- <!DOCTYPE x> --> !DOCTYPE html <!--b--> "
              "HTML(HEAD BODY(P(\"x\"))))"_s);
}

TEST(HTMLParser, ForeignElements_KeepTheirCase)
{
    const auto document
        = HTMLParser::parseDocument(u"<svg><foreignObject></foreignObject><rect/></svg>"_s);
    const Element *svg = document->body()->firstElementChild();
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->nodeName(), u"svg"_s);
    EXPECT_EQ(svg->elementNamespace(), Namespace::SVG);
    EXPECT_EQ(svg->firstElementChild()->nodeName(), u"foreignObject"_s);
    EXPECT_EQ(svg->lastElementChild()->nodeName(), u"rect"_s);
}

TEST(HTMLParser, Attributes_KeepSourceOrderAndFirstDuplicate)
{
    const auto document = HTMLParser::parseDocument(u"<p B=\"2\" a='1' b=\"3\" c>x</p>"_s);
    const Element *p = document->body()->firstElementChild();
    const QList<Element::Attribute> expected
        = { { u"b"_s, u"2"_s }, { u"a"_s, u"1"_s }, { u"c"_s, u""_s } };
    EXPECT_EQ(p->attributes(), expected);
}

TEST(HTMLParser, Ids_AreIndexedAfterParsing)
{
    const auto document = HTMLParser::parseDocument(u"<p id=1>a</p><p id=2>b<b id=3>c</b></p>"_s);
    ASSERT_NE(document->getElementById(u"3"_s), nullptr);
    EXPECT_EQ(document->getElementById(u"3"_s)->nodeName(), u"B"_s);
    EXPECT_EQ(document->getElementById(u"2"_s)->textContent(), u"bc"_s);
    EXPECT_EQ(document->getElementById(u"4"_s), nullptr);
}

// Every node of the tree, visited without recursion; answers the node count and the depth.
std::pair<qsizetype, int> walkWholeTree(const Document &document)
{
    qsizetype count = 0;
    int depth = 0;
    int deepest = 0;
    const Node *node = &document;
    while (node) {
        ++count;
        deepest = std::max(deepest, depth);
        if (node->firstChild()) {
            node = node->firstChild();
            ++depth;
            continue;
        }
        while (node && !node->nextSibling()) {
            node = node->parentNode();
            --depth;
        }
        node = node ? node->nextSibling() : nullptr;
    }
    return { count, deepest };
}

TEST(HTMLParserHostile, DeepNesting_StopsAtTheEngineDepth)
{
    QString html;
    // SPAN, not DIV: each DIV start tag scans the whole stack of open elements (gumbo is
    // quadratic there), while half a million SPANs parse quickly and are deep enough to overflow
    // a recursive walk of the tree.
    for (int i = 0; i < 500000; ++i)
        html += u"<span>";
    html += u"x";
    const auto document = HTMLParser::parseDocument(html);
    const auto [count, depth] = walkWholeTree(*document);
    // The document, HTML, HEAD, BODY, the SPANs and the text.
    EXPECT_EQ(count, 4 + 500000 + 1);
    // The deepest elements stand at the limit; their text one level below.
    EXPECT_EQ(depth, HTMLParser::maximumTreeDepth + 2);
    EXPECT_FALSE(HTMLSerializer::outerHTML(document->documentElement()).isEmpty());
}

// Deep nesting of the tags that make tree construction scan the whole stack of open elements
// (block start tags look for a P in button scope, stray end tags walk down to a special
// element, foreign content nests any tag): each of these took minutes before the nesting was
// bounded. Every element is still in the tree, at most at the engine's depth, and the markup
// after the deep part lands where it belongs.
struct DeepCase
{
    const char *name;
    QString prefix;
    QString open;
    int elementsPerRepeat;
    QString tail;
};

void PrintTo(const DeepCase &testCase, std::ostream *os)
{
    *os << testCase.name;
}

class DeepHostileNesting : public ::testing::TestWithParam<DeepCase>
{
};

TEST_P(DeepHostileNesting, IsBoundedAndKeepsEveryElement)
{
    const DeepCase &deep = GetParam();
    constexpr int repeats = 100000;
    QString html = deep.prefix + deep.open.repeated(repeats) + u"x"_s + deep.tail;
    const auto document = HTMLParser::parseDocument(html + u"<p id=after>y</p>"_s);
    const auto [count, depth] = walkWholeTree(*document);
    EXPECT_GE(count, 4 + qsizetype(repeats) * deep.elementsPerRepeat);
    EXPECT_LE(depth, HTMLParser::maximumTreeDepth + 2);
    const Element *after = document->getElementById(u"after"_s);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->textContent(), u"y"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeepHostileNesting,
    ::testing::Values(
        DeepCase { "Divs", QString(), u"<div>"_s, 1, QString() },
        DeepCase { "ParagraphsAndDivs", QString(), u"<p><div>"_s, 2, QString() },
        DeepCase { "DivsThenStrayEndTags", QString(), u"<div>"_s, 1, u"</x>"_s.repeated(100000) },
        DeepCase { "DivsClosedAgain", QString(), u"<div>"_s, 1, u"</div>"_s.repeated(100000) },
        DeepCase { "ForeignCells", u"<svg>"_s, u"<td>"_s, 1, QString() },
        // End tags the tree construction ignores (past a special element, or a block's end tag
        // past a scope boundary) and formatting elements it opens again.
        DeepCase { "InlineEndTagsPastBlocks", QString(), u"<span><div></span>"_s, 2, QString() },
        DeepCase { "FormattingEndTagsPastBlocks", QString(), u"<b><div></b>"_s, 2, QString() },
        DeepCase { "ListItemsInsideEachOther", QString(), u"<li><dd>"_s, 2, QString() },
        DeepCase { "BlocksReopeningFormatting", QString(), u"<div><b id=x></div>x"_s, 1,
                   QString() },
        // Elements that close the previous of their kind only in some places.
        DeepCase { "RubyTextWithoutRuby", QString(), u"<rt>"_s, 1, u"</x>"_s.repeated(100000) },
        DeepCase { "OptionGroupsOutsideSelect", QString(), u"<optgroup>"_s, 1,
                   u"</x>"_s.repeated(100000) },
        DeepCase { "FormattingInsideIntegrationPoints", u"<svg><foreignObject>"_s,
                   u"<q><span></span>"_s, 1, QString() },
        // Markup that hides the tags after it from a reader that is not the tokenizer.
        DeepCase { "QuoteInAnAttributeName", u"<i a=\"\"=\">"_s, u"<div>"_s, 1, QString() },
        DeepCase { "CommentEndedByBang", u"<!-- --!>"_s, u"<div>"_s, 1, QString() },
        DeepCase { "TitleIgnoredInSelect", u"<select><title></select>"_s, u"<div>"_s, 1,
                   QString() },
        DeepCase { "StyleInMathMLDesc", u"<math><desc><style>"_s, u"<div>"_s, 1, QString() }),
    [](const auto &info) { return std::string(info.param.name); });

// Below the bound the tree is gumbo's; past it elements are closed as they open, so the text of
// the deepest element goes to the element at the bound. The end tags of the elements closed early
// are left out: the DIV open below them stays open for the text after them.
TEST(HTMLParserHostile, NestingBound_ClosesOnlyPastTheBound)
{
    for (const int divs : { 1000, 1024, 1025, 3000 }) {
        const QString html = u"<b><div id=o>"_s + u"<div>"_s.repeated(divs) + u"x"_s
            + u"</div>"_s.repeated(divs) + u"z</div></b>"_s;
        const auto document = HTMLParser::parseDocument(html);
        int divsBeforeText = 0;
        const Node *text = nullptr;
        for (const Node *node = document.get(); node; node = node->nextInTree()) {
            if (node->isElement() && node->asElement()->localName() == u"div")
                ++divsBeforeText;
            if (node->isText() && node->asText()->data() == u"x"_s) {
                text = node;
                break;
            }
        }
        ASSERT_NE(text, nullptr) << divs;
        // The B and the outer DIV open first; the text's DIV is the last one opened within the
        // bound.
        const int parentIndex = std::min(divs, HTMLParser::maximumParseDepth - 2) + 1;
        int index = 0;
        const Node *parentDiv = nullptr;
        for (const Node *node = document.get(); node; node = node->nextInTree()) {
            if (node->isElement() && node->asElement()->localName() == u"div"
                && ++index == parentIndex) {
                parentDiv = node;
                break;
            }
        }
        EXPECT_EQ(text->parentNode(), parentDiv) << divs;
        EXPECT_GE(divsBeforeText, parentIndex) << divs;
        const Node *z = document->getElementById(u"o"_s)->lastChild();
        ASSERT_TRUE(z && z->isText()) << divs;
        EXPECT_EQ(z->asText()->data(), u"z"_s) << divs;
    }
}

// Ordinary markup with end tags left out, thousands of times, is far from the bound: every text
// stays in the element it was written in.
TEST(HTMLParserHostile, NestingBound_LeavesOmittedEndTagsAlone)
{
    const struct
    {
        const char *name;
        QString start;
        QString item;
        const char *parent;
    } cases[] = {
        { "list items", u"<ul>"_s, u"<li><b>t"_s, "b" },
        { "paragraphs", QString(), u"<p><i>t"_s, "i" },
        { "blocks", QString(), u"<div><span>t</div>"_s, "span" },
        { "definitions", u"<dl>"_s, u"<dt>t<dd><em>t"_s, "em" },
        { "options", u"<select>"_s, u"<optgroup><option>t"_s, "option" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = HTMLParser::parseDocument(c.start + c.item.repeated(3000));
        int texts = 0;
        for (const Node *node = document.get(); node; node = node->nextInTree()) {
            if (!node->isText() || node->asText()->data() != u"t"_s)
                continue;
            ++texts;
            const Node *parent = node->parentNode();
            if (c.parent == std::string("em") && parent->asElement()->localName() == u"dt"_s)
                continue;
            ASSERT_EQ(parent->asElement()->localName(), QString::fromLatin1(c.parent)) << texts;
        }
        EXPECT_GE(texts, 3000);
    }
}

TEST(HTMLParserHostile, HugeAttributeCount_IsKeptWhole)
{
    QString html = u"<p"_s;
    for (int i = 0; i < 5000; ++i)
        html += u" a%1=%1"_s.arg(i);
    html += u" a0=dup>x</p>"_s;
    const auto document = HTMLParser::parseDocument(html);
    const Element *p = document->body()->firstElementChild();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->attributes().size(), 5000);
    EXPECT_EQ(p->attribute(u"a0"_s), u"0"_s);
    EXPECT_EQ(p->attribute(u"a4999"_s), u"4999"_s);
}

class TruncatedMarkup : public ::testing::TestWithParam<const char *>
{
};

TEST_P(TruncatedMarkup, GivesAWalkableDocument)
{
    const auto document = HTMLParser::parseDocument(QByteArray(GetParam()));
    ASSERT_NE(document->body(), nullptr);
    EXPECT_GE(walkWholeTree(*document).first, 4);
    HTMLSerializer::outerHTML(document.get());
}

INSTANTIATE_TEST_SUITE_P(Cases, TruncatedMarkup,
                         ::testing::Values("", "<", "</", "<p id=\"3", "<table><tr><td", "<!--",
                                           "<!DOCTYPE", "<a href='", "&#x", "&#x110000;", "<p>a</",
                                           "<svg><![CDATA[", "<script>", "<select><"));

TEST(HTMLParserHostile, NulBytes_AreReplacedOrDropped)
{
    static const char markup[] = "<p\0 id=\"a\0b\">x\0y</p\0><\0>z";
    const QByteArray bytes(markup, sizeof markup - 1);
    const auto document = HTMLParser::parseDocument(bytes);
    const QString text = document->body()->textContent();
    EXPECT_FALSE(text.contains(QChar(0)));
    for (const Node *node = document.get(); node; node = node->nextInTree()) {
        if (const Element *element = node->asElement()) {
            EXPECT_FALSE(element->localName().contains(QChar(0)));
            for (const auto &attribute : element->attributes())
                EXPECT_FALSE(attribute.value.contains(QChar(0)));
        }
    }
}

TEST(HTMLParserHostile, BrokenUtf8_ReadsAsReplacementCharacters)
{
    const auto document = HTMLParser::parseDocument(QByteArray("<p>a\xFF\xC3(b</p>"));
    EXPECT_EQ(document->body()->textContent(), u"a\uFFFD\uFFFD(b"_s);
}

} // namespace
