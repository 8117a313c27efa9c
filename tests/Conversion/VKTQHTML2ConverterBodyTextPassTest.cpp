// The converter's passes over form controls, illegal elements, the body, characters, line
// breaks, fonts, white space and anchors, the body check, and the whole pass table so far.

#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2ConverterBodyPasses.h"
#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2ConverterInputPasses.h"
#include "Conversion/VKTQHTML2ConverterPreparationPasses.h"
#include "Conversion/VKTQHTML2ConverterTextPasses.h"
#include "Conversion/VKTQHTML2DOMNodeUtilities.h"
#include "Conversion/VKTQHTML2Validator.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "TestSupport/TavrelTest.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;

namespace {

// Keeps a parsed document together with the converter context built over it, so that single passes
// can be tested without the whole converter. A text goes through prepared(), which builds the
// pair, then through run(), which drives passes over the shared context, and the test compares the
// markup of the body and the flags or ranges left in the context. The context is given a plain
// pointer to the document; since members are destroyed in reverse order, declaring the document
// first keeps it alive until the context is gone.
struct Converted
{
    std::unique_ptr<Document> document;
    std::unique_ptr<VKTQHTML2ConverterContext> context;

    // Gives the children of the body without the body tag, so a test that cares about attributes
    // of the body has to read them from the document.
    QString body() const { return HTMLSerializer::innerHTML(document->body()); }
    Element *byId(const QString &id) const { return document->getElementById(id); }
};

// Parses the body, lets \a arrange build what the parser would not, and sets the highest id.
Converted prepared(const QString &html, const std::function<void(Document &)> &arrange = {},
                   quint32 highestID = 0)
{
    Converted converted;
    converted.document = HTMLParser::parseDocument(html);
    // The rearranging comes before the context is made, so the context is built over the final
    // tree. An empty function, the default, skips the step.
    if (arrange)
        arrange(*converted.document);
    converted.context = std::make_unique<VKTQHTML2ConverterContext>(converted.document.get());
    // New elements are numbered from here: with 2 the next one made gets id 3. A text whose passes
    // create elements needs a value no lower than the highest id in it, or an id would occur
    // twice.
    converted.context->setCurrentID(highestID);
    return converted;
}

// Runs the given passes from left to right over one context. Every pass is constructed fresh, so
// whatever one hands to the next has to travel through the context or the document.
template<typename... Passes> void run(Converted &converted)
{
    const auto one = [&converted](auto &&pass) {
        Platform::Error error;
        // A failed expectation is recorded without leaving the function, so the passes that follow
        // still run and the comparison of the body is still made.
        EXPECT_TRUE(pass.performWithContext(*converted.context, &error));
        EXPECT_FALSE(error);
    };
    (one(Passes()), ...);
}

// Moves the element with id \a child into the one with id \a parent, before its child at
// \a index (at the end for -1).
std::function<void(Document &)> nest(const QString &child, const QString &parent, int index = -1)
{
    // The ids are captured by value because the returned function runs later, once the document
    // has been parsed. Looking up the elements is left until then too.
    return [=](Document &document) {
        Element *into = document.getElementById(parent);
        Node *moved = document.getElementById(child);
        // Both ids must exist, as nothing here checks for null. A null reference node makes
        // insertBefore append; index 0 puts the moved element first in its new parent.
        into->insertBefore(moved, index < 0 ? nullptr : into->childAt(index));
    };
}

// Describes exactly one child of an element. With VKTNoTextNode at both ends the offsets count
// child nodes, so childRange(1, 1) starts at 1 and ends at 2 in the element with id 1.
VKTEncodedDOMRange childRange(qint64 parentID, qint64 index)
{
    return { parentID, VKTNoTextNode, index, parentID, VKTNoTextNode, index + 1 };
}

} // namespace

// Runs the collecting and the replacing pass separately, so that the places noted in the untouched
// tree and those in the result can be compared on their own. The two lists differ in length when a
// control leaves nothing behind.
TEST(QHTML2ConverterPassTest, FormControlsAreRecordedAndReplacedByTheirText)
{
    struct Case
    {
        const char *name;
        QString body;
        // Also decides the expected ids: the list case passes 5 and its new span is 6. The largest
        // value used, 2147483646, leaves room for one more id, 2147483647, the top of a signed
        // 32-bit integer.
        quint32 highestID;
        QString expected;
        // Places of the controls as they stand before anything is replaced, in document order.
        QList<VKTEncodedDOMRange> qhtml1;
        // Places of what took over from the controls, counted in the finished tree. It is empty
        // for an empty button after text, but holds one range for a hidden input alone in its
        // paragraph, where a line break is put in.
        QList<VKTEncodedDOMRange> qhtml2;
        // Builds text nodes the parser would join.
        std::function<void(Document &)> arrange = {};
    };
    // The mark case shows why the two lists need separate counting. The paragraph starts as
    // letter, button, mark, field, so the controls are at 1 and 3. The empty button goes, letter
    // and mark join into one composed character at 0, and the span for the field ends up at 1. A
    // checked box becomes U+2611 and an unticked radio button U+2610.
    const QList<Case> cases {
        { "ticked check box alone",
          u"<p id=\"1\"><input id=\"2\" type=\"checkbox\" checked></p>"_s,
          2,
          u"<p id=\"1\"><span id=\"3\">\u2611</span></p>"_s,
          { childRange(1, 0) },
          { childRange(1, 0) } },
        { "text field after text",
          u"<p id=\"1\">Name: <input id=\"2\" type=\"text\" value=\"Ann\"></p>"_s,
          2,
          u"<p id=\"1\">Name: <span id=\"3\">Ann</span></p>"_s,
          { childRange(1, 1) },
          { childRange(1, 1) } },
        { "unticked radio button before text",
          u"<ul id=\"5\"><li id=\"1\"><input id=\"2\" type=\"radio\"> yes</li></ul>"_s,
          5,
          u"<ul id=\"5\"><li id=\"1\"><span id=\"6\">\u2610</span> yes</li></ul>"_s,
          { childRange(1, 0) },
          { childRange(1, 0) } },
        { "hidden input alone keeps the empty line",
          u"<p id=\"1\"><input id=\"2\" type=\"hidden\" value=\"x\"></p>"_s,
          2,
          u"<p id=\"1\"><br id=\"3\"></p>"_s,
          { childRange(1, 0) },
          { childRange(1, 0) } },
        { "empty button after text in a cell",
          u"<table id=\"4\"><tbody id=\"5\"><tr id=\"6\"><td id=\"1\">x<button id=\"2\">"
          "</button></td></tr></tbody></table>"_s,
          6,
          u"<table id=\"4\"><tbody id=\"5\"><tr id=\"6\"><td id=\"1\">x</td></tr></tbody>"
          "</table>"_s,
          { childRange(1, 1) },
          {} },
        { "select with nothing selected",
          u"<p id=\"1\">a<select id=\"2\" multiple><option id=\"3\">o</option></select></p>"_s,
          3,
          u"<p id=\"1\">a</p>"_s,
          { childRange(1, 1) },
          {} },
        { "select with a selected option",
          u"<p id=\"1\"><select id=\"2\"><option id=\"3\">o</option><option id=\"4\" "
          "selected>p</option></select></p>"_s,
          4,
          u"<p id=\"1\"><span id=\"5\">p</span></p>"_s,
          { childRange(1, 0) },
          { childRange(1, 0) } },
        { "two text fields in one paragraph",
          u"<p id=\"1\"><input id=\"2\" value=\"a\"><input id=\"3\" value=\"b\"></p>"_s,
          3,
          u"<p id=\"1\"><span id=\"4\">a</span><span id=\"5\">b</span></p>"_s,
          { childRange(1, 0), childRange(1, 1) },
          { childRange(1, 0), childRange(1, 1) } },
        { "a control inside a control is not visited",
          u"<p id=\"1\"><button id=\"2\">Go<input id=\"3\" type=\"checkbox\"></button></p>"_s,
          3,
          u"<p id=\"1\"><span id=\"4\">Go</span></p>"_s,
          { childRange(1, 0) },
          { childRange(1, 0) } },
        { "a mark after a removed control joins its letter",
          u"<p id=\"1\">e<button id=\"2\"></button>\u0301<input id=\"3\" value=\"v\"></p>"_s,
          3,
          u"<p id=\"1\">\u00e9<span id=\"4\">v</span></p>"_s,
          { childRange(1, 1), childRange(1, 3) },
          { childRange(1, 1) } },
        { "the text on both sides of a removed control counts once",
          u"<p id=\"1\">a<button id=\"2\"></button>b<input id=\"3\" value=\"v\"></p>"_s,
          3,
          u"<p id=\"1\">ab<span id=\"4\">v</span></p>"_s,
          { childRange(1, 1), childRange(1, 3) },
          { childRange(1, 1) } },
        { "text nodes side by side count as the one they read back as",
          u"<p id=\"1\">a<input id=\"2\" value=\"v\"></p>"_s,
          2,
          u"<p id=\"1\">ab<span id=\"3\">v</span></p>"_s,
          { childRange(1, 3) },
          { childRange(1, 1) },
          [](Document &document) {
              Element *paragraph = document.getElementById(u"1"_s);
              // The paragraph goes from "a", field to "a", "b", field, with two text nodes next to
              // each other that parsing would have delivered as one.
              paragraph->insertBefore(document.createTextNode(u"b"_s), paragraph->childAt(1));
              // An empty text node vanishes when the tree is written out, so it must not count in
              // the result. It moves the field to index 3 in the source tree, yet the span is
              // expected at 1, after the single text "ab".
              paragraph->insertBefore(document.createTextNode(QString()), paragraph->childAt(2));
          } },
        { "ids up to the highest the lookup tables keep",
          u"<p id=\"2147483646\"><input id=\"2147483645\" value=\"v\"></p>"_s,
          2147483646U,
          u"<p id=\"2147483646\"><span id=\"2147483647\">v</span></p>"_s,
          { childRange(2147483646LL, 0) },
          { childRange(2147483646LL, 0) } },
        { "text area",
          u"<p id=\"1\">a<textarea id=\"2\">notes</textarea></p>"_s,
          2,
          u"<p id=\"1\">a<span id=\"3\">notes</span></p>"_s,
          { childRange(1, 1) },
          { childRange(1, 1) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Converted converted = prepared(c.body, c.arrange, c.highestID);
        run<VKTQHTML2ConverterCollectInputElementsPass>(converted);
        EXPECT_EQ(converted.context->inputElementQHTML1EDRs(), c.qhtml1);
        // Collecting may only read: the ranges just compared would no longer fit a tree changed in
        // the meantime.
        EXPECT_FALSE(converted.context->domChanged());
        // Comes second because it works on the same context the collecting pass has filled, and
        // its result is compared with the markup and the second list.
        run<VKTQHTML2ConverterReplaceInputElementsPass>(converted);
        EXPECT_EQ(converted.body(), c.expected);
        EXPECT_EQ(converted.context->inputElementQHTML2EDRs(), c.qhtml2);
        // Each recorded place names the span or line break in the stored text.
        const std::unique_ptr<Document> stored = HTMLParser::parseDocument(
            HTMLSerializer::outerHTML(converted.document->documentElement()));
        for (const VKTEncodedDOMRange &range : c.qhtml2) {
            // Element ids are the decimal form of the number in the range, so the parent is found
            // again in the reparsed text by turning the number back into a string.
            const Element *parent = stored->getElementById(QString::number(range.startElementID));
            // An assertion rather than an expectation, since the pointer is used on the next line.
            // It leaves the whole test, including the cases still to come.
            ASSERT_TRUE(parent);
            const Node *child = parent->childAt(range.startOffset);
            ASSERT_TRUE(child && child->isElement());
            // The line break is the answer for the hidden input that was alone in its paragraph;
            // the other recorded places hold a span.
            EXPECT_TRUE(child->asElement()->hasHTMLName(u"span")
                        || child->asElement()->hasHTMLName(u"br"));
        }
    }
}

TEST(QHTML2ConverterPassTest, FormControlsOfAWideParagraphKeepTheirPlaces)
{
    // Every control of a wide paragraph records its own index (the index cache is swept once
    // per tree state, and again after each replacement).
    constexpr int count = 3000;
    // Builds one paragraph whose children alternate between the text "w" and a field. Field number
    // i therefore sits at child index 2 * i + 1 and has id i + 2, because 1 belongs to the
    // paragraph.
    QString html = u"<p id=\"1\">"_s;
    for (int i = 0; i < count; ++i)
        html += u"w<input id=\"%1\" value=\"v%1\">"_s.arg(i + 2);
    html += u"</p>"_s;
    // The last field has i = 2999 and id 3001, which is count + 1, so the spans made later get ids
    // beyond those in the text.
    Converted converted = prepared(html, {}, count + 1);
    run<VKTQHTML2ConverterCollectInputElementsPass, VKTQHTML2ConverterReplaceInputElementsPass>(
        converted);
    const auto &qhtml1 = converted.context->inputElementQHTML1EDRs();
    const auto &qhtml2 = converted.context->inputElementQHTML2EDRs();
    // The sizes are asserted first because the loop below reads both lists by position.
    ASSERT_EQ(qhtml1.size(), count);
    ASSERT_EQ(qhtml2.size(), count);
    for (int i = 0; i < count; ++i) {
        // Each field gives way to exactly one span, so no index shifts and both lists hold the
        // same places. The last one is 2 * 2999 + 1 = 5999. Asserting stops at the first wrong
        // index instead of reporting thousands.
        ASSERT_EQ(qhtml1.at(i), childRange(1, 2 * i + 1)) << i;
        ASSERT_EQ(qhtml2.at(i), childRange(1, 2 * i + 1)) << i;
    }
    // Child 1 is the first field, which had id 2 and so the value "v2".
    EXPECT_EQ(converted.byId(u"1"_s)->childAt(1)->textContent(), u"v2"_s);
}

// Asks the cache for an index before and after moves, choosing children whose index really
// changes, so that an answer kept from the earlier order would be wrong.
TEST(QHTML2ConverterPassTest, TheChildIndexCacheFollowsEveryMove)
{
    // An index kept past a move names another child: in the document and outside it.
    std::unique_ptr<Document> document
        = HTMLParser::parseDocument(u"<p id=\"1\">a<b id=\"2\">b</b><i id=\"3\">c</i></p>"_s);
    Element *paragraph = document->getElementById(u"1"_s);
    Element *bold = document->getElementById(u"2"_s);
    Element *italic = document->getElementById(u"3"_s);
    VKTQHTML2DOMNode::ChildIndexCache cache;
    // The order is text, bold, italic. This first question also gives the cache something to
    // remember.
    EXPECT_EQ(cache.indexOf(italic), 2);
    // The order becomes italic, text, bold. Italic falls from 2 to 0, and bold, which was not
    // moved itself, rises from 1 to 2.
    paragraph->insertBefore(italic, paragraph->firstChild());
    EXPECT_EQ(cache.indexOf(italic), 0);
    EXPECT_EQ(cache.indexOf(bold), 2);
    // Taking the paragraph out of the document leaves the order of its children alone, so bold is
    // still at 2.
    paragraph->remove();
    EXPECT_EQ(cache.indexOf(bold), 2);
    // The same kind of move in a tree outside the document: bold, italic, text. Bold goes from 2
    // to 0 and italic from 0 to 1.
    paragraph->insertBefore(bold, paragraph->firstChild());
    EXPECT_EQ(cache.indexOf(bold), 0);
    EXPECT_EQ(cache.indexOf(italic), 1);
    // The removed paragraph has no parent, hence no index; -1 stands for that.
    EXPECT_EQ(cache.indexOf(paragraph), -1);
}

// Runs the one pass that takes out elements the result may not contain, and checks what remains of
// their text, their look and the line they stood on.
TEST(QHTML2ConverterPassTest, IllegalElementsGiveWayToTheirContent)
{
    struct Case
    {
        const char *name;
        QString body;
        quint32 highestID;
        QString expected;
    };
    // What replaces an element depends on where it stood. Directly in a paragraph, the text of the
    // strike element gets a new span, id 3 after a highest id of 2, which carries the
    // line-through. Inside an i element the text of an unknown element goes in bare. In the center
    // case the paragraphs move up and take over the alignment, and the unknown element inside the
    // first one is dissolved as well, into span 5.
    const QList<Case> cases {
        { "strike: its text keeps the line through",
          u"<p id=\"1\">a<strike id=\"2\">b</strike>c</p>"_s, 2,
          u"<p id=\"1\">a<span id=\"3\" style=\"margin-bottom: 0px; margin-top: 0px; "
          "text-decoration: line-through;\">b</span>c</p>"_s },
        { "center: its paragraphs take its place and are examined",
          u"<center id=\"1\"><p id=\"2\">a<x-y id=\"4\">b</x-y></p><p id=\"3\">c</p></center>"_s, 4,
          u"<p id=\"2\" style=\"text-align: -webkit-center;\">a<span id=\"5\" "
          "style=\"margin-bottom: 0px; margin-top: 0px;\">b</span></p><p id=\"3\" "
          "style=\"text-align: -webkit-center;\">c</p>"_s },
        { "font and s stay, their styles cleaned",
          u"<p id=\"1\"><font id=\"2\" style=\"position: absolute; color: red\">a</font>"
          "<s id=\"3\" style=\"display: block\">b</s></p>"_s,
          3, u"<p id=\"1\"><font id=\"2\" style=\"color: red;\">a</font><s id=\"3\">b</s></p>"_s },
        { "an image loses its map only",
          u"<p id=\"1\"><img id=\"2\" src=\"a.png\" usemap=\"#m\" alt=\"x\"></p>"_s, 2,
          u"<p id=\"1\"><img id=\"2\" src=\"a.png\" alt=\"x\"></p>"_s },
        { "a span that lost an element ends with a line break",
          u"<p id=\"1\"><span id=\"2\">a<embed id=\"3\"></span></p>"_s, 3,
          u"<p id=\"1\"><span id=\"2\">a<br id=\"4\"></span></p>"_s },
        { "an emptied paragraph keeps its empty line", u"<p id=\"1\"><embed id=\"2\"></p>"_s, 2,
          u"<p id=\"1\"><br id=\"3\"></p>"_s },
        { "scripts and style sheets go with their code",
          u"<p id=\"1\">a<script id=\"2\">alert(1)</script>b<style id=\"3\">p { color: red "
          "}</style>c<span id=\"4\">d<template id=\"5\">t</template></span></p>"_s,
          5, u"<p id=\"1\">abc<span id=\"4\">d<br id=\"6\"></span></p>"_s },
        { "form controls are left for their passes",
          u"<p id=\"1\"><input id=\"2\" value=\"v\"></p>"_s, 2,
          u"<p id=\"1\"><input id=\"2\" value=\"v\"></p>"_s },
        { "a combining mark meets its letter composed",
          u"<p id=\"1\"><i id=\"3\">e<x-mark id=\"2\">\u0301</x-mark>!</i></p>"_s, 3,
          u"<p id=\"1\"><i id=\"3\">\u00e9!</i></p>"_s },
        { "nested illegal elements all go",
          u"<p id=\"1\"><i id=\"4\"><x-a id=\"2\"><x-b id=\"3\">t</x-b></x-a></i></p>"_s, 4,
          u"<p id=\"1\"><i id=\"4\">t</i></p>"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Converted converted = prepared(c.body, {}, c.highestID);
        // Form controls come through this pass untouched, so one of the cases expects its input
        // text back unchanged; their own two passes deal with them.
        run<VKTQHTML2ConverterRemoveIllegalElementsPass>(converted);
        EXPECT_EQ(converted.body(), c.expected);
    }
}

// Checks the pass over the body first and the closing pass second, on the same context, because
// the flag is set by the first and the white space of the paragraphs is expected to be gone after
// the second.
TEST(QHTML2ConverterPassTest, TheBodyTakesIdZeroAndTheWhiteSpaceRule)
{
    struct Case
    {
        const char *name;
        QString html;
        // Expected flag. It is true just for pre-wrap in the style attribute of the body itself;
        // the same rule coming from a style sheet does not count.
        bool preWrapped;
    };
    const QList<Case> cases {
        { "own pre-wrap and another id", u"<body id=\"5\" style=\"white-space: pre-wrap\">"_s,
          true },
        { "pre-wrap from a sheet only",
          u"<head><style>body { white-space: pre-wrap }</style></head><body id=\"0\">"_s, false },
        { "no attributes", u"<body>"_s, false },
        { "other white space", u"<body style=\"white-space: normal\">"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases hold only the start of a document, up to the opening body tag. The same two
        // paragraphs and the closing tag are added to each.
        Converted converted = prepared(c.html
                                       + u"<p id=\"1\" style=\"white-space: pre; color: "
                                         "red\">a</p><p id=\"2\" style=\"white-space: "
                                         "nowrap\">b</p></body>"_s);
        // Starting from true means that the cases expecting false can pass only if the pass writes
        // the flag.
        converted.context->setQhtml1IsPreWrapped(true);
        run<VKTQHTML2ConverterHandleBodyPass>(converted);
        // Holds whether the body came with id 5, with 0 or with none.
        EXPECT_EQ(converted.document->body()->attribute(u"id"_s), u"0"_s);
        EXPECT_EQ(converted.context->qhtml1IsPreWrapped(), c.preWrapped);
        run<VKTQHTML2ConverterPostPass>(converted);
        // The first paragraph keeps its colour and loses white-space. The second had nothing else
        // in its style, so its whole style attribute goes.
        EXPECT_EQ(converted.body(), u"<p id=\"1\" style=\"color: red;\">a</p><p id=\"2\">b</p>"_s);
        // The body carries pre-wrap at the end in all four cases, even where it asked for normal.
        // This needs its own check because body() does not show the body tag.
        EXPECT_TRUE(converted.document->body()
                        ->attribute(u"style"_s)
                        .contains(u"white-space: pre-wrap;"_s));
    }
}

// Compares the repaired body and also the number of walks over it. Trees the parser would not
// build, such as a paragraph inside a span, are made by the rearranging function of the case.
TEST(QHTML2ConverterPassTest, TheBodyCheckRepairsUntilNothingChanges)
{
    struct Case
    {
        const char *name;
        QString body;
        std::function<void(Document &)> arrange;
        quint32 highestID;
        QString expected;
        // Expected number of walks, counting the last one, which finds nothing left to repair. A
        // stable text takes 1 and a text mended in one go takes 2. Filling an empty span that has
        // a width with a tab counts as no repair here: that case also ends after 1.
        unsigned walks;
    };
    // Adds a text node at the end of an element after parsing, so that text can follow a block
    // that has just been moved in there.
    const auto append = [](const QString &text, const QString &parent) {
        return [=](Document &document) {
            document.getElementById(parent)->appendChild(document.createTextNode(text));
        };
    };
    // The order matters: the block is moved in first and the text appended second, which places
    // the block between the old text and the new.
    const auto both = [](std::function<void(Document &)> a, std::function<void(Document &)> b) {
        return [=](Document &document) {
            a(document);
            b(document);
        };
    };
    // In the heading case the lost h2 leaves its size on the span: with the usual defaults of
    // 16px, 2em for h1 and 1.5em for h2 that is 48px, and 0.83 of it gives the margins of 39.84px.
    // In the preformatted case the highest id is 2 and three elements are made, the break (3), the
    // second pre (4) and the paragraph around the break (5).
    const QList<Case> cases {
        { "stable at once", u"<p id=\"1\">a</p>"_s, {}, 1, u"<p id=\"1\">a</p>"_s, 1 },
        { "an empty div takes its emptied blockquote",
          u"<blockquote id=\"1\"><div id=\"2\"></div></blockquote><p id=\"3\">a</p>"_s,
          {},
          3,
          u"<p id=\"3\">a</p>"_s,
          2 },
        { "a paragraph in a span ends its line with a break",
          u"<p id=\"1\"><span id=\"2\">b</span></p><p id=\"3\" style=\"margin: 0\">a</p>"_s,
          nest(u"3"_s, u"2"_s, 0), 3, u"<p id=\"1\"><span id=\"2\">a<br id=\"4\">b</span></p>"_s,
          2 },
        { "a heading in a heading gives way to its content",
          u"<h1 id=\"1\">x</h1><h2 id=\"2\">y</h2>"_s, nest(u"2"_s, u"1"_s), 2,
          u"<h1 id=\"1\">x<span id=\"3\" style=\"font-size: 48px; margin-bottom: 39.84px; "
          "margin-top: 39.84px;\">y</span></h1>"_s,
          2 },
        { "a list in a list goes into a bare list item",
          u"<ul id=\"1\"><li id=\"2\">a</li><ul id=\"3\"><li id=\"4\">b</li></ul></ul>"_s,
          {},
          4,
          u"<ul id=\"1\"><li id=\"2\">a</li><li id=\"5\" style=\"list-style-type:none;\">"
          "<ul id=\"3\"><li id=\"4\">b</li></ul></li></ul>"_s,
          2 },
        { "a blockquote first in a paragraph goes before it",
          u"<p id=\"1\">a</p><blockquote id=\"2\">q</blockquote>"_s, nest(u"2"_s, u"1"_s, 0), 2,
          u"<blockquote id=\"2\">q</blockquote><p id=\"1\">a</p>"_s, 2 },
        { "a blockquote last in a paragraph goes after it",
          u"<p id=\"1\">a</p><blockquote id=\"2\">q</blockquote>"_s, nest(u"2"_s, u"1"_s), 2,
          u"<p id=\"1\">a</p><blockquote id=\"2\">q</blockquote>"_s, 2 },
        { "a blockquote amid a paragraph: a copy of the paragraph takes what followed",
          u"<p id=\"1\">a</p><blockquote id=\"2\">q</blockquote>"_s,
          both(nest(u"2"_s, u"1"_s), append(u"b"_s, u"1"_s)), 2,
          u"<p id=\"1\">a</p><blockquote id=\"2\">q</blockquote><p id=\"3\">b</p>"_s, 2 },
        { "an empty named anchor takes the text after it",
          u"<p id=\"1\"><a id=\"2\" name=\"n\"></a>text</p>"_s,
          {},
          2,
          u"<p id=\"1\"><a id=\"2\" name=\"n\">text</a></p>"_s,
          2 },
        { "an empty named anchor alone takes a line break",
          u"<p id=\"1\"><a id=\"2\" name=\"n\"></a></p>"_s,
          {},
          2,
          u"<p id=\"1\"><a id=\"2\" name=\"n\"><br id=\"3\"></a></p>"_s,
          2 },
        { "an empty link goes",
          u"<p id=\"1\">x<a id=\"2\" href=\"#y\"></a></p>"_s,
          {},
          2,
          u"<p id=\"1\">x</p>"_s,
          2 },
        { "an empty span with a width holds a tab",
          u"<p id=\"1\">a<span id=\"2\" style=\"width: 20px\"></span></p>"_s,
          {},
          2,
          u"<p id=\"1\">a<span id=\"2\" style=\"width: 20px; display: inline-block; "
          "white-space: pre-wrap;\">\t</span></p>"_s,
          1 },
        { "a span in preformatted text gives up its text",
          u"<pre id=\"1\"><span id=\"2\">t</span></pre>"_s,
          {},
          2,
          u"<pre id=\"1\">t<span id=\"2\"></span></pre>"_s,
          2 },
        { "spans with a width in preformatted text settle",
          u"<pre id=\"1\"><span id=\"2\" style=\"width: 2px\">x</span><span id=\"3\" "
          "style=\"width: 2px\"></span></pre>"_s,
          {},
          3,
          u"<pre id=\"1\">x<span id=\"2\" style=\"width: 2px; display: inline-block; "
          "white-space: pre-wrap;\">\t</span><span id=\"3\" style=\"width: 2px; display: "
          "inline-block; white-space: pre-wrap;\">\t</span></pre>"_s,
          2 },
        { "a paragraph in preformatted text splits it", u"<pre id=\"1\">a</pre><p id=\"2\">b</p>"_s,
          both(nest(u"2"_s, u"1"_s), append(u"c"_s, u"1"_s)), 2,
          u"<pre id=\"1\">ab</pre><p id=\"5\"><br id=\"3\"></p><pre id=\"4\">c</pre>"_s, 2 },
        { "a rule in a span in a div ends at the end of the div",
          u"<div id=\"1\"><span id=\"2\">a<hr id=\"3\"></span>b</div>"_s,
          {},
          3,
          u"<div id=\"1\"><span id=\"2\">a</span>b<hr id=\"3\"></div>"_s,
          2 },
        { "a rule whose legal ancestor is the body follows its top-level block",
          u"<p id=\"1\">a<b id=\"2\">b</b></p><p id=\"4\">c</p><hr id=\"3\">"_s,
          nest(u"3"_s, u"2"_s), 4,
          u"<p id=\"1\">a<b id=\"2\">b</b></p><hr id=\"3\"><p id=\"4\">c</p>"_s, 2 },
        { "an empty div between a letter and its mark",
          u"<p id=\"1\"><span id=\"2\">x</span></p>"_s,
          [](Document &document) {
              // The parser would close the paragraph at the div.
              Element *span = document.getElementById(u"2"_s);
              // Removing the first child brings the next one to the front, so the loop ends when
              // the span is empty.
              while (Node *child = span->firstChild())
                  child->remove();
              span->appendChild(document.createTextNode(u"e"_s));
              // The empty div keeps the letter and its combining mark apart. Once the check
              // removes it the two texts touch and must come out as the one character U+00E9.
              span->appendChild(document.createElement(u"div"_s));
              span->appendChild(document.createTextNode(u"\u0301"_s));
          },
          2, u"<p id=\"1\"><span id=\"2\">\u00e9</span></p>"_s, 2 },
        { "a list item directly in the body stays, its text kept",
          u"<li id=\"1\">x</li>"_s,
          {},
          1,
          u"<li id=\"1\">x</li>"_s,
          1 },
        { "a mark unwrapped next to its letter is composed",
          u"<p id=\"1\"><span id=\"2\">e</span></p><p id=\"3\" style=\"margin: 0\">\u0301</p>"_s,
          nest(u"3"_s, u"2"_s), 3, u"<p id=\"1\"><span id=\"2\">\u00e9</span></p>"_s, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Converted converted = prepared(c.body, c.arrange, c.highestID);
        // Made here rather than through run(), because the number of walks is read from the object
        // afterwards.
        VKTQHTML2ConverterBodyCheck check;
        Platform::Error error;
        EXPECT_TRUE(check.performWithContext(*converted.context, &error));
        EXPECT_FALSE(error);
        // New ids in the expected text follow from the highest id of the case: the copied
        // paragraph after the blockquote is 3 because 2 was the highest before.
        EXPECT_EQ(converted.body(), c.expected);
        EXPECT_EQ(check.walkCount(), c.walks);
        // A successful check marks the context as being in the second pass, also when the first
        // walk found nothing to do.
        EXPECT_TRUE(converted.context->isSecondPass());
    }
}

// Tries both sides of the limit with the same kind of tree, so a limit that shifts by one walk in
// either direction fails one of the two rounds.
TEST(QHTML2ConverterPassTest, TheBodyCheckGivesUpAfter999Walks)
{
    // Each walk takes one preformatted block out of the one around it, so a chain of n blocks
    // needs n walks: 999 still settle, 1,000 do not.
    for (const int depth : { 999, 1000 }) {
        SCOPED_TRACE(depth);
        Converted converted = prepared(u"<pre id=\"1\"></pre>"_s, [depth](Document &document) {
            Node *innermost = document.getElementById(u"1"_s);
            // Counting starts at 1 because the parsed block is already the outermost one; a depth
            // of 999 adds 998 more. Each new block goes into the one added before it.
            for (int i = 1; i < depth; ++i)
                innermost = innermost->appendChild(document.createElement(u"pre"_s));
            // The text at the very bottom keeps the innermost block from being empty and gives the
            // test something to look for afterwards.
            innermost->appendChild(document.createTextNode(u"x"_s));
        });
        VKTQHTML2ConverterBodyCheck check;
        Platform::Error error;
        // The answer is kept instead of checked at once because the two depths expect opposite
        // results.
        const bool settled = check.performWithContext(*converted.context, &error);
        // The text must survive in both rounds, even when the check gives up.
        EXPECT_EQ(converted.document->body()->textContent(), u"x"_s);
        if (depth == 999) {
            EXPECT_TRUE(settled);
            // Here the count equals the depth: the last of the 999 walks is both the one that
            // finishes and the last one allowed.
            EXPECT_EQ(check.walkCount(), 999U);
            EXPECT_TRUE(converted.context->isSecondPass());
            continue;
        }
        EXPECT_FALSE(settled);
        // The walk that reaches the limit is counted too, and the same number appears in the error
        // text.
        EXPECT_EQ(check.walkCount(), 1000U);
        EXPECT_EQ(error.domain(), VKTErrorDomain);
        EXPECT_EQ(error.code(), 156);
        EXPECT_EQ(error.localizedDescription(),
                  u"-[VKTQHTML2Converter checkBodyWithError:]  Stopped at iteration 1000"_s);
        // Giving up must not mark the context as being in the second pass.
        EXPECT_FALSE(converted.context->isSecondPass());
    }
}

// Runs only the pass for combining characters, on marks that stand at the start of an element
// while their letter lies outside it.
TEST(QHTML2ConverterPassTest, CombiningMarksJoinTheirLetterAcrossAnElementBorder)
{
    struct Case
    {
        const char *name;
        QString body;
        QString expected;
    };
    // In the plain case the mark leaves the span and joins the "e" before it, and the span keeps
    // "!". In a right-to-left element the partner is the text after the element, so the mark
    // passes by the "a" and joins the later "e". Where a mark moved out, the nested b element is
    // gone and its text is part of the span; where no mark begins the element, nothing changes.
    const QList<Case> cases {
        { "text before a span", u"<p id=\"1\">Cafe<span id=\"2\">\u0301!</span></p>"_s,
          u"<p id=\"1\">Caf\u00e9<span id=\"2\">!</span></p>"_s },
        { "right to left: the text after the element",
          u"<p id=\"1\">a<span id=\"2\" dir=\"rtl\">\u0301x</span>e</p>"_s,
          u"<p id=\"1\">a<span id=\"2\" dir=\"rtl\">x</span>\u00e9</p>"_s },
        { "a paragraph on a new line is no neighbour",
          u"<div id=\"1\"><b id=\"2\">x</b><p id=\"3\">e</p><span id=\"4\">\u0301</span></div>"_s,
          u"<div id=\"1\"><b id=\"2\">x</b><p id=\"3\">e</p><span id=\"4\">\u0301</span></div>"_s },
        { "a nested element goes with the move",
          u"<p id=\"1\">e<span id=\"2\">\u0301<b id=\"3\">b</b></span></p>"_s,
          u"<p id=\"1\">\u00e9<span id=\"2\">b</span></p>"_s },
        { "the element's text stays composed when its nodes become one",
          u"<p id=\"1\">a<span id=\"2\">\u0301e<b id=\"3\">\u0301</b></span></p>"_s,
          u"<p id=\"1\">\u00e1<span id=\"2\">\u00e9</span></p>"_s },
        { "the element's rest is composed where an inner element kept its mark",
          u"<p id=\"1\">a<span id=\"2\">\u0301e<b id=\"3\" dir=\"rtl\">\u0301</b></span></p>"_s,
          u"<p id=\"1\">\u00e1<span id=\"2\">\u00e9</span></p>"_s },
        { "no mark, nothing moves", u"<p id=\"1\">e<span id=\"2\">x</span></p>"_s,
          u"<p id=\"1\">e<span id=\"2\">x</span></p>"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No highest id is passed, since none of the expected results contains a new element.
        Converted converted = prepared(c.body);
        run<VKTQHTML2ConverterCombiningCharactersPass>(converted);
        EXPECT_EQ(converted.body(), c.expected);
    }
}

// Covers the two ways a line feed or carriage return in a text node can end: as a space under
// normal white space, as a break element under pre-wrap.
TEST(QHTML2ConverterPassTest, LineBreaksInTextBecomeSpacesOrBreaks)
{
    // The parser folds CR LF into one line feed: the text is set afterwards.
    const auto crlf = [](Document &document) {
        document.getElementById(u"1"_s)->firstChild()->setTextContent(u"a\r\nb"_s);
    };
    {
        Converted converted = prepared(u"<p id=\"1\">x</p><p id=\"2\">c</p>"_s, crlf, 2);
        // Remembers the text node of a paragraph without line breaks. Comparing the pointer
        // afterwards shows that the pass left the node itself in place, which equal markup alone
        // would not prove.
        const Node *unchanged = converted.byId(u"2"_s)->firstChild();
        run<VKTQHTML2ConverterHandleTextLineBreaksPass>(converted);
        // CR and LF are handled one by one, so the pair yields two spaces and not one.
        EXPECT_EQ(converted.body(), u"<p id=\"1\">a  b</p><p id=\"2\">c</p>"_s);
        // Swapping characters for spaces does not raise the flag; the pre-wrap half below, where
        // breaks are put in, expects it raised.
        EXPECT_FALSE(converted.context->whitespaceChanged());
        EXPECT_EQ(converted.byId(u"2"_s)->firstChild(), unchanged);
    }
    {
        Converted converted = prepared(
            u"<p id=\"1\" style=\"white-space: pre-wrap\">x</p><p id=\"2\" style=\"white-"
            "space: pre-wrap\">c</p>"_s,
            crlf, 2);
        const Node *unchanged = converted.byId(u"2"_s)->firstChild();
        run<VKTQHTML2ConverterHandleTextLineBreaksPass>(converted);
        // Again one break for each of the two characters, with ids 3 and 4 because the highest was
        // 2.
        EXPECT_EQ(converted.body(),
                  u"<p id=\"1\" style=\"white-space: pre-wrap\">a<br id=\"3\">"
                  "<br id=\"4\">b</p><p id=\"2\" style=\"white-space: "
                  "pre-wrap\">c</p>"_s);
        EXPECT_TRUE(converted.context->whitespaceChanged());
        EXPECT_EQ(converted.byId(u"2"_s)->firstChild(), unchanged);
    }
}

// Follows font and s elements through their two passes and checks the look, the ids and the
// identity of the nodes inside them.
TEST(QHTML2ConverterPassTest, FontsAndSElementsBecomeSpansThatKeepTheirLookAndId)
{
    Converted converted = prepared(
        u"<p id=\"1\"><font id=\"2\" face=\"Arial\" size=\"5\" color=\"red\">x<b id=\"3\">y</b>"
        "</font><font id=\"4\" face=\"Arial\" style=\"font-family: Courier\">z</font>"
        "<font id=\"5\" face=\"Times\"><font id=\"6\" color=\"blue\">w</font></font>"
        "<s id=\"7\">s</s><strike id=\"8\">t</strike><del id=\"9\">d</del><font>n</font></p>"_s,
        {}, 9);
    // Both nodes are fetched before the passes run, so that the later comparison can tell moved
    // children from copies.
    const Node *text = converted.byId(u"2"_s)->firstChild();
    const Node *bold = converted.byId(u"3"_s);
    // Five font elements are replaced, and with 9 as the highest id they draw the numbers 10 to
    // 14. Four of them then get their old id back, while the last has none to restore.
    run<VKTQHTML2ConverterReplaceFontElementsPass,
        VKTQHTML2ConverterReplaceStrikethroughElementsPass>(converted);
    EXPECT_TRUE(converted.document->getElementsByTagName(u"font"_s).isEmpty());
    EXPECT_TRUE(converted.document->getElementsByTagName(u"s"_s).isEmpty());
    // The strike and del elements look the same as s but are not the business of this pass, so one
    // of each must remain.
    EXPECT_EQ(converted.document->getElementsByTagName(u"strike"_s).size(), 1);
    EXPECT_EQ(converted.document->getElementsByTagName(u"del"_s).size(), 1);
    struct Case
    {
        QString id;
        QList<QPair<QString, QString>> declarations;
    };
    // For the font with id 4 the font-family in its style attribute wins over its face attribute.
    // The one with id 6 names only a colour and still reads Times, from the font around it. Size 5
    // comes out as 24px.
    const QList<Case> cases {
        { u"2"_s,
          { { u"font-family"_s, u"Arial"_s },
            { u"font-size"_s, u"24px"_s },
            { u"color"_s, u"rgb(255, 0, 0)"_s } } },
        { u"4"_s, { { u"font-family"_s, u"Courier"_s } } },
        { u"5"_s, { { u"font-family"_s, u"Times"_s } } },
        { u"6"_s, { { u"font-family"_s, u"Times"_s }, { u"color"_s, u"rgb(0, 0, 255)"_s } } },
        { u"7"_s, { { u"text-decoration"_s, u"line-through"_s } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.id));
        const Element *span = converted.byId(c.id);
        // Finding the element under its old id shows that the span took it over. The check has to
        // stop the test, as the pointer is used right after it.
        ASSERT_TRUE(span);
        EXPECT_EQ(span->localName(), u"span"_s);
        const auto style = Platform::CSS::StyleDeclaration::ofElement(*span);
        for (const auto &[property, value] : c.declarations)
            EXPECT_EQ(style.getPropertyValue(property), value) << qPrintable(property);
    }
    // The children keep their order and identity; the inner font is a span inside the outer.
    EXPECT_EQ(converted.byId(u"2"_s)->firstChild(), text);
    // Text and bold element still follow each other as they did in the font element.
    EXPECT_EQ(text->nextSibling(), bold);
    EXPECT_EQ(converted.byId(u"6"_s)->parentNode(), converted.byId(u"5"_s));
    // A font without an id keeps the span's new one: 4294967295 would name no element.
    EXPECT_EQ(converted.byId(u"1"_s)->lastChild()->asElement()->id(), u"14"_s);
    // Although elements were replaced, these two passes must leave this flag down.
    EXPECT_FALSE(converted.context->domChanged());
}

// Checks the condensing of white space together with the flag that reports it.
TEST(QHTML2ConverterPassTest, WhiteSpaceIsCondensedAsItIsShown)
{
    struct Case
    {
        const char *name;
        QString body;
        QString expected;
        // Matches the expected text: true where a blank was taken out, false where the paragraph
        // comes back as it was.
        bool whitespaceChanged;
    };
    // In the first case the five characters before "Hello" go, the three blanks between the words
    // become one and the two at the end go. Between two elements the earlier blank wins: "Hello "
    // keeps its blank and the b element loses the one it starts with. A pre-wrapped span is left
    // alone but still ends in a blank, so the text after it gives up its own.
    const QList<Case> cases {
        { "runs become one blank, the ends go", u"<p id=\"1\"> \t\n  Hello   world  </p>"_s,
          u"<p id=\"1\">Hello world</p>"_s, true },
        { "a blank before an element's blank", u"<p id=\"1\">Hello <b id=\"2\"> world</b></p>"_s,
          u"<p id=\"1\">Hello <b id=\"2\">world</b></p>"_s, true },
        { "a blank ending the paragraph in its text", u"<p id=\"1\">word </p>"_s,
          u"<p id=\"1\">word</p>"_s, true },
        { "a lone blank node does not look ahead", u"<p id=\"1\">word<span id=\"2\"> </span></p>"_s,
          u"<p id=\"1\">word<span id=\"2\"> </span></p>"_s, false },
        { "leading white space alone is removed", u"<p id=\"1\">  <b id=\"2\">x</b></p>"_s,
          u"<p id=\"1\"><b id=\"2\">x</b></p>"_s, true },
        { "a blank after a break stays", u"<p id=\"1\">a<br id=\"2\"> b</p>"_s,
          u"<p id=\"1\">a<br id=\"2\"> b</p>"_s, false },
        { "no-break spaces stay", u"<p id=\"1\">\u00a0a\u00a0\u00a0b\u202f</p>"_s,
          u"<p id=\"1\">&nbsp;a&nbsp;&nbsp;b\u202f</p>"_s, false },
        { "pre-ws text stays", u"<p id=\"1\" class=\"pre-ws\">  a  </p><p id=\"2\"> b</p>"_s,
          u"<p id=\"1\" class=\"pre-ws\">  a  </p><p id=\"2\">b</p>"_s, true },
        { "pre-wrapped text stays, its end counts for what follows",
          u"<p id=\"1\"><span id=\"2\" style=\"white-space: pre-wrap\">a  </span> b</p>"_s,
          u"<p id=\"1\"><span id=\"2\" style=\"white-space: pre-wrap\">a  </span>b</p>"_s, true },
        { "a form control is content of its run, its own text left alone",
          u"<p id=\"1\">Name: <input id=\"2\" value=\"Ann\"> and <button id=\"3\">  go  "
          "</button></p>"_s,
          u"<p id=\"1\">Name: <input id=\"2\" value=\"Ann\"> and <button id=\"3\">  go  "
          "</button></p>"_s,
          false },
        { "each paragraph is a run of its own", u"<p id=\"1\">a</p><p id=\"2\"> b</p>"_s,
          u"<p id=\"1\">a</p><p id=\"2\">b</p>"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Converted converted = prepared(c.body);
        run<VKTQHTML2ConverterCondenseWhiteSpacesPass>(converted);
        EXPECT_EQ(converted.body(), c.expected);
        // The flag is compared in every case, so a pass that reports a change without making one
        // fails too.
        EXPECT_EQ(converted.context->whitespaceChanged(), c.whitespaceChanged);
    }
}

// Checks that named anchors disappear and that links to them end at an id that still exists
// nearby.
TEST(QHTML2ConverterPassTest, NamedAnchorsGoAndTheirLinksFollowANearId)
{
    struct Case
    {
        const char *name;
        QString body;
        QString expected;
    };
    // Links are rewritten while the anchors are worked off one after another. In the redirect case
    // "#a" first becomes "#7", the id after the first anchor; then the anchor named 7 goes and the
    // link becomes "#9". An anchor that is also a link keeps its own id, so links to it use 12.
    // With no id around, the link keeps its old target.
    const QList<Case> cases {
        { "an empty named anchor before a paragraph",
          u"<a id=\"1\" name=\"sec1\"></a><p id=\"7\">x</p><p id=\"8\"><a id=\"9\" "
          "href=\"#sec1\">go</a></p>"_s,
          u"<p id=\"7\">x</p><p id=\"8\"><a id=\"9\" href=\"#7\">go</a></p>"_s },
        { "a named link keeps its href and id",
          u"<p id=\"1\"><a id=\"12\" name=\"n\" href=\"http://x/\">t</a></p><p id=\"2\"><a "
          "id=\"3\" href=\"#n\">l</a></p>"_s,
          u"<p id=\"1\"><a id=\"12\" href=\"http://x/\">t</a></p><p id=\"2\"><a id=\"3\" "
          "href=\"#12\">l</a></p>"_s },
        { "a named anchor with text and an element",
          u"<p id=\"1\"><a id=\"2\" name=\"n\">t<b id=\"30\">b</b></a></p><p id=\"3\"><a "
          "id=\"4\" href=\"#n\">l</a></p>"_s,
          u"<p id=\"1\"><span id=\"41\" style=\"margin-bottom: 0px; margin-top: 0px;\">t</span>"
          "<b id=\"30\">b</b></p><p id=\"3\"><a id=\"4\" href=\"#30\">l</a></p>"_s },
        { "an anchor with neither href nor name",
          u"<p id=\"1\"><span id=\"5\">a<a id=\"2\">b<i id=\"3\">c</i></a>d</span></p>"_s,
          u"<p id=\"1\"><span id=\"5\">ab<i id=\"3\">c</i>d</span></p>"_s },
        { "a link redirected once is redirected again by a later anchor",
          u"<p id=\"1\"><a id=\"2\" name=\"a\"></a></p><p id=\"7\"><a id=\"3\" name=\"7\"></a>"
          "</p><p id=\"9\">y</p><p id=\"8\"><a id=\"4\" href=\"#a\">l</a></p>"_s,
          u"<p id=\"1\"></p><p id=\"7\"></p><p id=\"9\">y</p><p id=\"8\"><a id=\"4\" "
          "href=\"#9\">l</a></p>"_s },
        { "only exact targets change",
          u"<p id=\"1\"><a id=\"2\" name=\"n\"></a></p><p id=\"3\"><a id=\"4\" "
          "href=\"other.html#n\">l</a></p>"_s,
          u"<p id=\"1\"></p><p id=\"3\"><a id=\"4\" href=\"other.html#n\">l</a></p>"_s },
        { "no id near the anchor", u"<p><a name=\"n\"></a></p><p><a href=\"#n\">l</a></p>"_s,
          u"<p></p><p><a href=\"#n\">l</a></p>"_s },
        { "a mark dissolved next to its letter",
          u"<p id=\"1\"><span id=\"3\">e<a id=\"2\">\u0301</a></span></p>"_s,
          u"<p id=\"1\"><span id=\"3\">\u00e9</span></p>"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 40 lies above the ids in all these texts, the highest being 30, so a new element is easy
        // to recognise: the span around the freed text is 41.
        Converted converted = prepared(c.body, {}, 40);
        run<VKTQHTML2ConverterRemoveAnchorsPass>(converted);
        EXPECT_EQ(converted.body(), c.expected);
    }
}

// Sends short texts through the converter with its complete pass table instead of calling passes
// one at a time.
TEST(QHTML2ConverterPassTest, TheFullTableConvertsAndValidates)
{
    // Each text exercises some of the passes; every result must validate. (What it says is
    // compared once the passes that embed text beside elements are in the table: the native
    // loader of the comparison reads no text beside elements.)
    const QList<QString> texts {
        u"<p>Name: <input type=\"text\" value=\"Ann\"> <input type=\"checkbox\" checked></p>"_s,
        u"<p><input type=\"hidden\"></p><p>a<select><option>x</option></select></p>"_s,
        u"<p>a<strike>b</strike>c<x-custom>d</x-custom></p><center><p>e</p></center>"_s,
        u"<body id=\"7\" style=\"white-space: pre-wrap\"><p>a\nb</p></body>"_s,
        u"<p>Cafe<span>\u0301</span> ok</p>"_s,
        u"<p><font face=\"Arial\" size=\"5\" color=\"red\">big <s>gone</s></font></p>"_s,
        u"<p>  Hello \n  world  </p><p> second</p>"_s,
        u"<p><a name=\"top\"></a>Top</p><p><a href=\"#top\">back</a> <a>plain</a></p>"_s,
        u"<ul><li>a</li><ul><li>b</li></ul></ul><pre><span>t</span></pre>"_s,
        u"<p>e<x-mark>\u0301</x-mark></p>"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(qPrintable(text));
        // A new converter for each text, so that nothing left over from one conversion can help or
        // disturb the next.
        VKTQHTML2Converter converter(VKTQHTML2Converter::fullPassTable());
        // Starts as false, so a true value afterwards must have been written by the conversion.
        bool isValid = false;
        Platform::Error error;
        const QString result
            = converter.QHTML2StringFromQHTML1String(text, &isValid, nullptr, 0, &error);
        // A failed conversion returns a null string, which Qt distinguishes from an empty one.
        // There is nothing to inspect then, so the test stops and prints the error.
        ASSERT_FALSE(result.isNull()) << qPrintable(error.localizedDescription());
        EXPECT_TRUE(isValid);
        // Validates the result once more with a separate validator, so the test does not rest on
        // the flag of the converter alone.
        EXPECT_TRUE(VKTQHTML2Validator().validateHTMLString(result)) << qPrintable(result);
        // The search text has no closing bracket, so it finds the tag with or without attributes.
        EXPECT_FALSE(result.contains(u"<font"_s)) << qPrintable(result);
        EXPECT_FALSE(result.contains(u"<input"_s)) << qPrintable(result);
    }
    // The words on either side of a control stay apart from its text.
    VKTQHTML2Converter converter(VKTQHTML2Converter::fullPassTable());
    Platform::Error error;
    const QString result = converter.QHTML2StringFromQHTML1String(
        u"<p>Name: <input type=\"text\" value=\"Ann\"> is here</p>"_s, nullptr, nullptr, 0, &error);
    // (Each run of text stands in a span of its own.)
    EXPECT_TRUE(result.contains(u">Name: </span><span"_s)) << qPrintable(result);
    // The blank in front of "is" has to stay inside the span that follows, or the words would run
    // into the text of the field.
    EXPECT_TRUE(result.contains(u">Ann</span><span id=\"4\"> is here</span>"_s))
        << qPrintable(result);
}

namespace {

// A repair that moves a block into its own child, as a faulty fix of the body would.
class MoveBlockIntoItsChildPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *) override
    {
        // Only a quotation block: the next text, a paragraph, is left alone.
        Element *block = context.DOMDocument()->body()->firstElementChild();
        // An empty body or a first element of another kind counts as success, which lets the same
        // pass table convert an ordinary paragraph.
        if (!block || !block->hasHTMLName(u"blockquote"))
            return true;
        // Appending the block to its own child would make it its own ancestor. The tree refuses
        // that with a HierarchyRequestError, which is thrown past this method, so the failure does
        // not show in its return value.
        if (Element *child = block->firstElementChild())
            child->appendChild(block);
        return true;
    }
};

} // namespace

TEST(QHTML2ConverterPassTest, AnImpossibleRepairFailsThatTextOnly)
{
    // The repair stands where the body check runs; the text fails with 129 and stays as it
    // was, and the same converter goes on with the next text (one the repair leaves alone).
    QList<VKTQHTML2Converter::Pass> passes = VKTQHTML2Converter::fullPassTable();
    // The entry is found by its warning text. Wrapping it in a QByteArrayView compares the
    // characters and not the address of the string.
    const auto check = std::find_if(passes.begin(), passes.end(), [](const auto &pass) {
        return QByteArrayView(pass.warning) == "Failed to check body element.";
    });
    // Inserting at the end would still compile and run, but the repair would then stand in the
    // wrong place.
    ASSERT_NE(check, passes.end());
    // Inserts in front of the entry found, so the repair runs just before the body check. The
    // iterator is not used again, as inserting into the list may invalidate it.
    passes.insert(check,
                  { []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                       return std::make_unique<MoveBlockIntoItsChildPass>();
                   },
                    "Faulty repair failed." });
    VKTQHTML2Converter converter(passes);
    const QString text = u"<blockquote><p>quoted</p></blockquote>"_s;
    // QString shares its data until one side writes, so this copy keeps the old text even if the
    // original were changed.
    const QString copy = text;
    // Both flags start as true, so finding them false afterwards proves that a failed conversion
    // resets them.
    bool isValid = true;
    bool equal = true;
    Platform::Error error;
    EXPECT_TRUE(
        converter.QHTML2StringFromQHTML1String(text, &isValid, &equal, 25, &error).isNull());
    EXPECT_EQ(text, copy);
    EXPECT_FALSE(isValid);
    EXPECT_FALSE(equal);
    EXPECT_EQ(error.code(), 129);
    EXPECT_EQ(error.localizedDescription(), u"Caught an exception during conversion."_s);
    // The general message says only that something was thrown; the name of the actual error is
    // kept under this key.
    EXPECT_TRUE(error.userInfoValue(VKTThrownExceptionErrorKey)
                    .toString()
                    .contains(u"HierarchyRequestError"_s));
    // Same converter, same table: the first element is a paragraph, so the inserted pass does
    // nothing. Both flags must rise from false to true again, which shows that the failure left
    // nothing behind.
    EXPECT_FALSE(
        converter.QHTML2StringFromQHTML1String(u"<p>next</p>"_s, &isValid, &equal, 25, &error)
            .isNull());
    EXPECT_TRUE(isValid);
    EXPECT_TRUE(equal);

    // Cross-check with the unchanged table: the quotation that failed above converts here, so the
    // failure came from the inserted pass and not from the text.
    VKTQHTML2Converter sound(VKTQHTML2Converter::fullPassTable());
    EXPECT_FALSE(sound.QHTML2StringFromQHTML1String(text, &isValid, &equal, 25, &error).isNull());
    EXPECT_TRUE(isValid);
    EXPECT_TRUE(equal);
}

// Calls the body check through the converter before and after a conversion, where the other tests
// call it on a context made by hand.
TEST(QHTML2ConverterPassTest, TheBodyCheckThroughTheConverter)
{
    // Without a conversion there is nothing to check; after one the check settles at once,
    // and the clean-up passes see the second pass.
    VKTQHTML2Converter converter(VKTQHTML2Converter::fullPassTable());
    Platform::Error error;
    // Without a document yet, the call reports success and not an error.
    EXPECT_TRUE(converter.checkBodyWithError(&error));
    EXPECT_FALSE(converter.QHTML2StringFromQHTML1String(u"<p>a</p>"_s, nullptr, nullptr, 25, &error)
                     .isNull());
    // The converter still holds the context after returning its result, and the check in the pass
    // table has already marked it.
    EXPECT_TRUE(converter.context()->isSecondPass());
    // A second check over the finished document must succeed as well and leave the error unset.
    EXPECT_TRUE(converter.checkBodyWithError(&error));
    EXPECT_FALSE(error);
}
