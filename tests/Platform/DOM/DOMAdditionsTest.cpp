// The DOM operations the document conversion walks with: copies of nodes, normalize with live
// ranges, the textContent setter, tag-name snapshots, the raw-text innerHTML setter, the
// document's change counters, and the typed accessors of HTML elements.

#include "Platform/DOM/Document.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Range.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// Runs the operation and returns the code of the DOMException it throws, or 0 if it throws
// nothing, so a missing exception shows up as a wrong code. Exceptions of other types pass
// through.
DOMException::Code domErrorCode(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const DOMException &exception) {
        return exception.code();
    }
    return DOMException::Code(0);
}

// A copy belongs to the same document but has no parent, and it takes part in ID lookup only once
// it is inserted.
TEST(DOMAdditions, CloneNodeCopiesShallowOrDeepOutsideTheTree)
{
    const auto document
        = HTMLParser::parseDocument(u"<p id=7 class=c>a<b id=8>b<!--c--></b>d</p>"_s);
    Element *p = document->getElementById(u"7"_s);
    // A shallow copy takes the attributes but no children.
    Node *shallow = p->cloneNode(false);
    EXPECT_EQ(HTMLSerializer::outerHTML(shallow), u"<p id=\"7\" class=\"c\"></p>"_s);
    Node *deep = p->cloneNode(true);
    EXPECT_EQ(HTMLSerializer::outerHTML(deep), HTMLSerializer::outerHTML(p));
    EXPECT_EQ(deep->parentNode(), nullptr);
    EXPECT_EQ(deep->ownerDocument(), document.get());
    // The copies are not in the tree: the ID still finds the original.
    EXPECT_EQ(document->getElementById(u"8"_s), p->firstElementChild());
    EXPECT_EQ(p->firstChild()->cloneNode()->asText()->data(), u"a"_s);
    // Inserted, the copy's elements join the ID index after the original.
    document->body()->appendChild(deep);
    // Two elements now have the ID 8, and the first in tree order is found, which is still the
    // original.
    EXPECT_EQ(document->getElementById(u"8"_s), p->firstElementChild());
    p->remove();
    // With the original gone, the lookup falls to the copy. Its children are "a", b and "d", so
    // the sibling after the first is the b element.
    EXPECT_EQ(document->getElementById(u"8"_s), deep->firstChild()->nextSibling());
    // The document itself cannot be copied, not even by a deep clone.
    EXPECT_EQ(domErrorCode([&] { document->cloneNode(true); }), DOMException::NotSupportedError);
}

// With 100000 nested elements, a copy that called itself once for each level could run out of
// stack.
TEST(DOMAdditions, CloneNodeOfADeepTreeUsesNoStack)
{
    const auto document = HTMLParser::parseDocument(u""_s);
    // Built from the leaf up, so that each insertion is cheap.
    Node *top = document->createTextNode(u"x"_s);
    // Each round wraps what was built so far in a new span, so top ends as the outermost one.
    for (int i = 0; i < 100000; ++i) {
        Node *parent = document->createElement(u"span"_s);
        parent->appendChild(top);
        top = parent;
    }
    document->body()->appendChild(top);
    Node *copy = document->body()->cloneNode(true);
    // The text lies at the very bottom, so it is found only if the copy goes all the way down.
    EXPECT_EQ(copy->textContent(), u"x"_s);
}

// Normalising joins neighbouring text nodes and removes empty ones, at all depths, and range
// boundaries must move along to the same place in the text.
TEST(DOMAdditions, NormalizeMergesTextAndMovesRanges)
{
    const auto document = HTMLParser::parseDocument(u"<p id=p>ab</p>"_s);
    Element *p = document->getElementById(u"p"_s);
    Text *first = p->firstChild()->asText();
    Text *second = p->appendChild(document->createTextNode(u"cd"_s))->asText();
    p->appendChild(document->createTextNode(u""_s));
    Element *b = p->appendChild(document->createElement(u"b"_s))->asElement();
    // The empty text comes first here, so it has to be removed before "e" and "f" are joined into
    // the one child that is left.
    b->appendChild(document->createTextNode(u""_s));
    b->appendChild(document->createTextNode(u"e"_s));
    b->appendChild(document->createTextNode(u"f"_s));
    auto inSecond = document->createRange();
    // The start lies between "c" and "d". Once "cd" is appended to "ab", the two characters in
    // front are added: 2 + 1 = 3 in the first text.
    inSecond->setStart(second, 1);
    // This end counts children of p, not characters. The text at that position is removed, so the
    // boundary moves into the first text, behind its 4 characters.
    inSecond->setEnd(p, 2); // between "cd" and the empty text
    p->normalize();
    EXPECT_EQ(HTMLSerializer::innerHTML(p), u"abcd<b>ef</b>"_s);
    EXPECT_EQ(p->childCount(), 2);
    EXPECT_EQ(b->childCount(), 1);
    // The first text node of a run is the one that lives on, so pointers to it stay good after the
    // merge.
    EXPECT_EQ(inSecond->startContainer(), first);
    EXPECT_EQ(inSecond->startOffset(), 3);
    EXPECT_EQ(inSecond->endContainer(), first);
    EXPECT_EQ(inSecond->endOffset(), 4);
}

// Covers how tag names are matched, that the returned list does not follow later changes, and what
// setting the text does to the children.
TEST(DOMAdditions, TextContentSetterAndTagNameSnapshot)
{
    const auto document = HTMLParser::parseDocument(
        u"<table><tr><td>a</td></tr></table><div><table><tr><td>b</td><th>c</th></tr></table></div><svg><TD/></svg>"_s);
    // HTML elements match the name in lower case, the SVG element only the name as given.
    EXPECT_EQ(document->getElementsByTagName(u"TD"_s).size(), 2);
    EXPECT_EQ(document->getElementsByTagName(u"td"_s).size(), 3);
    // The parser adds html, head, body and a tbody for each table to the ten elements written out,
    // which makes 15.
    EXPECT_EQ(document->getElementsByTagName(u"*"_s).size(), 15);
    // A snapshot: removing what it holds does not change it.
    const QList<Element *> tables = document->getElementsByTagName(u"table"_s);
    tables.first()->remove();
    EXPECT_EQ(tables.size(), 2);
    EXPECT_EQ(document->getElementsByTagName(u"table"_s).size(), 1);

    // The first table has been removed, so the div is now the body's first element.
    Element *div = document->body()->firstElementChild();
    // The string becomes a single text node and is not parsed as markup, which is why the "<" is
    // written back escaped.
    div->setTextContent(u"x < y"_s);
    EXPECT_EQ(HTMLSerializer::innerHTML(div), u"x &lt; y"_s);
    EXPECT_EQ(div->childCount(), 1);
    // An empty string leaves no child at all, not an empty text node.
    div->setTextContent(u""_s);
    EXPECT_FALSE(div->hasChildNodes());
    // Setting the text of a document has no effect, so its elements are still there.
    document->setTextContent(u"ignored"_s);
    EXPECT_NE(document->body(), nullptr);
}

// One counter follows changes to the document in general, the other those that concern style
// sheets. The values are only compared as greater or equal, as the size of a step is not fixed
// here.
TEST(DOMAdditions, RawTextInnerHTMLAndChangeCounters)
{
    const auto document = HTMLParser::parseDocument(
        u"<html><head><style>p{}</style></head><body><p id=p>x</p></body></html>"_s);
    Element *style = document->head()->firstElementChild();
    Element *p = document->getElementById(u"p"_s);

    const quint64 generation = document->generation();
    const quint64 sheets = document->styleSheetGeneration();
    // A class on a paragraph is a document change but leaves the style sheets as they were.
    p->setAttribute(u"class"_s, u"a"_s);
    EXPECT_GT(document->generation(), generation);
    EXPECT_EQ(document->styleSheetGeneration(), sheets);

    // The text is stored as it is, so even "</style>" stays plain content and is written back
    // unescaped. An element such as p, whose content is markup, is refused with an exception.
    HTMLElements::setRawTextInnerHTML(*style, u"p > b { color: red } </style>"_s);
    EXPECT_EQ(HTMLSerializer::innerHTML(style), u"p > b { color: red } </style>"_s);
    EXPECT_GT(document->styleSheetGeneration(), sheets);
    EXPECT_EQ(domErrorCode([&] { HTMLElements::setRawTextInnerHTML(*p, u"<b>"_s); }),
              DOMException::NotSupportedError);

    // A detached element changes no counter.
    Element *loose = document->createElement(u"style"_s);
    const quint64 before = document->generation();
    loose->setAttribute(u"media"_s, u"print"_s);
    loose->setTextContent(u"x"_s);
    EXPECT_EQ(document->generation(), before);
}

TEST(DOMAdditions, TypedAccessorsOfHTMLElements)
{
    const auto document = HTMLParser::parseDocument(
        u"<table id=t><thead><tr><td id=c0 colspan=0><td id=c1 colspan=' +3x'><td id=c2 "
        u"colspan=5000>"
        "<td id=c3 colspan=-2><td id=c4></thead><tbody id=b1></tbody><tbody id=b2></tbody></table>"
        "<select id=s1><option>a<option selected>b<option selected>c</select>"
        "<select id=s2 multiple><option>a<option selected>b<option selected>c</select>"
        "<select id=s3><option disabled>a<optgroup><option>b</optgroup></select>"
        "<select id=s4 multiple><option>a</select><select id=s5></select>"
        "<select id=s6 size=3><option>a</select>"
        "<input id=i1><input id=i2 type=CHECKBOX checked><input id=i3 type=radio value=v>"
        "<input id=i4 type=bogus value=w><input id=i5 type=hidden><input id=i6 type=' checkbox'>"_s);
    // The callers use the result without a null check, so each ID in the tables below has to exist
    // in the markup above.
    const auto element
        = [&](const char16_t *id) { return document->getElementById(QString::fromUtf16(id)); };
    const struct
    {
        const char16_t *id;
        // Leading space, a plus sign and trailing letters are accepted, so " +3x" is 3. Zero,
        // negative and missing values give 1, and 5000 is cut to 1000.
        unsigned span;
    } spans[] = { { u"c0", 1 }, { u"c1", 3 }, { u"c2", 1000 }, { u"c3", 1 }, { u"c4", 1 } };
    for (const auto &c : spans)
        EXPECT_EQ(HTMLElements::colSpan(*element(c.id)), c.span)
            << QString::fromUtf16(c.id).toStdString();
    // Spans are cut to the row's limit, the later cells keeping a column each.
    EXPECT_EQ(HTMLElements::cellColumnSpans(*element(u"c0")->parentElement()),
              (QList<unsigned> { 1, 3, 994, 1, 1 }));
    EXPECT_EQ(HTMLElements::cappedColumnSpans({ 600, 600, 1 }), (QList<unsigned> { 600, 399, 1 }));
    // A span does not fall below 1, so 1200 cells keep 1200 columns even though that is over the
    // limit.
    EXPECT_EQ(HTMLElements::cappedColumnSpans(QList<unsigned>(1200, 1)), QList<unsigned>(1200, 1));
    EXPECT_EQ(HTMLElements::tBodies(*element(u"t")),
              (QList<Element *> { element(u"b1"), element(u"b2") }));

    const struct
    {
        const char16_t *id;
        // With several options marked, a single select takes the last (s1) and a multiple one
        // reports the first (s2). With none marked, a drop-down falls back to its first option
        // that is not disabled (s3), while a multiple select or one showing several rows has no
        // selection, which is -1.
        int index;
    } selects[]
        = { { u"s1", 2 }, { u"s2", 1 }, { u"s3", 1 }, { u"s4", -1 }, { u"s5", -1 }, { u"s6", -1 } };
    for (const auto &c : selects)
        EXPECT_EQ(HTMLElements::selectedIndex(*element(c.id)), c.index)
            << QString::fromUtf16(c.id).toStdString();
    // Options inside an optgroup count as well.
    EXPECT_EQ(HTMLElements::options(*element(u"s3")).size(), 2);

    // Type names are matched in any case, but an unknown name or one with a leading space falls
    // back to text. A checkbox without a value attribute reports "on", whereas other types report
    // an empty string.
    const struct
    {
        const char16_t *id;
        const char16_t *type;
        const char16_t *value;
        bool checked;
    } inputs[] = {
        { u"i1", u"text", u"", false },   { u"i2", u"checkbox", u"on", true },
        { u"i3", u"radio", u"v", false }, { u"i4", u"text", u"w", false },
        { u"i5", u"hidden", u"", false }, { u"i6", u"text", u"", false },
    };
    for (const auto &c : inputs) {
        SCOPED_TRACE(QString::fromUtf16(c.id).toStdString());
        EXPECT_EQ(HTMLElements::inputType(*element(c.id)), QString::fromUtf16(c.type));
        EXPECT_EQ(HTMLElements::inputValue(*element(c.id)), QString::fromUtf16(c.value));
        EXPECT_EQ(HTMLElements::isChecked(*element(c.id)), c.checked);
    }
}

} // namespace
