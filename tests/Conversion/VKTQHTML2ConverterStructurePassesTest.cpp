// The structural and clean-up passes of the converter, each alone on small bodies (lists,
// nesting, embedding, flattening, tables, empty elements, trailing line breaks), each also run
// through the converter with the validator and the comparison, and the whole table of passes as
// far as it is built.

#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2ConverterEmbeddingPasses.h"
#include "Conversion/VKTQHTML2ConverterEmptyElementPasses.h"
#include "Conversion/VKTQHTML2ConverterListPasses.h"
#include "Conversion/VKTQHTML2ConverterNestingPasses.h"
#include "Conversion/VKTQHTML2ConverterPreparationPasses.h"
#include "Conversion/VKTQHTML2ConverterTablePass.h"
#include "Conversion/VKTQHTML2Validator.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "TestSupport/TavrelTest.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;

namespace {

// One row of a pass test. The name goes into the failure trace, the body is parsed behind a BODY
// tag, and the expected text is compared character by character with the serialised body, so
// attribute order and generated ids are part of what a row fixes.
struct PassCase
{
    const char *name;
    QString body;
    QString expected;
    // Builds what the parser would not (a PRE in a P, rows directly in a table); such a body
    // is not run through the converter, which would parse it otherwise.
    std::function<void(Document &)> setup = {};
};

// Gives a changeable element although the document is const, which the set-up functions need. The
// callers use the result without a null test, so the id they ask for has to be in the body of
// their case.
Element *structureById(const Document &document, const char *id)
{
    return document.getElementById(QString::fromLatin1(id));
}

// The highest id in the body, where the context's numbering goes on.
quint32 highestBodyID(const Document &document)
{
    // Stays 0 when no element has an id, which is why new elements in bodies without ids are
    // numbered from 1 in the expected markup.
    quint32 highest = 0;
    const Element *body = document.body();
    // The walk begins with the body element itself and stays inside it, so an id on the body
    // counts as well.
    for (const Node *node = body; node; node = node->nextInTree(body)) {
        if (!node->isElement())
            continue;
        // An element without an id yields the marker for "not found"; it is kept out of the
        // maximum, as it is no number to go on from.
        const VKTElementID id = VKTIdentifier::vkt_identifier(node->asElement());
        if (id != VKTElementID_NotFound)
            highest = std::max(highest, id);
    }
    return highest;
}

// Has the shape of a factory in the converter's table of passes, where a row pairs such a function
// with a message. This lets a test build a converter that runs one chosen pass.
template<typename PassType> std::unique_ptr<VKTAbstractQHTML2ConverterPass> makeTestPass()
{
    return std::make_unique<PassType>();
}

// Holds what a run left behind, copied out because the document and the context end with the
// function that made them. The two change flags are kept apart: one for the tree in general, one
// for white space.
struct PassRun
{
    QString body;
    bool succeeded = false;
    Platform::Error error;
    bool domChanged = false;
    bool whitespaceChanged = false;
};

// Runs one pass on a freshly parsed body, without the rest of the sequence. Each call builds its
// own document, context and pass, so no numbering or flag carries over from one case to the next.
template<typename PassType>
PassRun runPassOn(const QString &body, const std::function<void(Document &)> &setup,
                  bool secondPass)
{
    // The written BODY tag matters for bodies that begin with white space: after it such text
    // belongs to the body, whereas an HTML parser does not put white space in front of an implied
    // body into it.
    const std::unique_ptr<Document> document = HTMLParser::parseDocument(u"<body>"_s + body);
    // The set-up has to come before the highest id is read, so that the numbering goes by the tree
    // the pass will see. Elements that the set-up removes no longer count.
    if (setup)
        setup(*document);
    VKTQHTML2ConverterContext context(document.get());
    // New ids go on above those in the source. A body whose highest id is 5 gets 6 and 7 for its
    // first two new elements, so none collides with an id that is already there.
    context.setCurrentID(highestBodyID(*document));
    context.setIsSecondPass(secondPass);
    PassType pass;
    PassRun run;
    // The body and the flags are read after this call, whether it succeeded or not; a caller that
    // expects a failure looks at the success flag and the error instead of the body.
    run.succeeded = pass.performWithContext(context, &run.error);
    run.body = HTMLSerializer::innerHTML(document->body());
    run.domChanged = context.domChanged();
    run.whitespaceChanged = context.whitespaceChanged();
    return run;
}

// The pass alone gives the expected body; run through the whole sequence the result validates
// and says what the source said.
template<typename PassType>
void checkPassCases(const QList<PassCase> &cases, bool secondPass = false)
{
    // A case is checked twice: first the exact markup after the single pass, then the outcome of a
    // default converter on the same source. The converter's markup is not compared with the
    // expected text, since its other passes change it further.
    for (const PassCase &c : cases) {
        SCOPED_TRACE(c.name);
        const PassRun run = runPassOn<PassType>(c.body, c.setup, secondPass);
        EXPECT_TRUE(run.succeeded);
        EXPECT_FALSE(run.error);
        EXPECT_EQ(run.body, c.expected);
        if (c.setup)
            continue;
        VKTQHTML2Converter converter;
        // Both answers start as false, so a conversion that ends before setting them fails the
        // checks below.
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        const QString result = converter.QHTML2StringFromQHTML1String(
            u"<body>"_s + c.body, &isValid, &equal, VKTProjectAction::QHTML2ComparisonOptions,
            &error);
        EXPECT_TRUE(isValid) << qPrintable(error.debugDescription());
        EXPECT_TRUE(equal) << qPrintable(error.debugDescription());
        // The returned text is validated once more by a separate validator, so the check covers
        // the string a caller would get and not just the converter's own answer.
        EXPECT_TRUE(VKTQHTML2Validator().validateHTMLString(result)) << qPrintable(result);
    }
}

// Moves the element with id \a child to the end of the one with id \a parent.
std::function<void(Document &)> moveInto(const char *child, const char *parent)
{
    // The pointers are captured, not the characters, so the ids passed in have to outlive the
    // function; string literals do. Appending an element that is already in the tree takes it from
    // its old place, with everything inside it.
    return [child, parent](Document &document) {
        structureById(document, parent)->appendChild(structureById(document, child));
    };
}

} // namespace

// The ids in the expected markup also fix the order in which the pass makes elements. For a list
// of text, the division is 1, the span around the text 2 and the paragraph around that span 3.
TEST(QHTML2ConverterPassTest, ListRepair)
{
    // The usual look of a list box at a font size of 16px, written out: one line of margin above
    // and below and 40px of indentation. The division that replaces a list carries it because a
    // plain DIV has neither.
    const QString listBoxStyle
        = u" style=\"margin-bottom: 16px; margin-top: 16px; padding-left: 40px;\""_s;
    // Where content goes depends on what stands beside it: loose content after an item joins that
    // item, while text or a paragraph before the first item leaves the list. A paragraph that
    // leaves an OL loses what it inherited there, so the numbering style and the alignment are
    // written on it; the item that stays needs nothing.
    checkPassCases<VKTQHTML2ConverterHandleInvalidListItemsPass>({
        { "stray items get a list each", u"<div><li>a</li><li>b</li></div>"_s,
          u"<div><ul id=\"1\"><li>a</li></ul><ul id=\"2\"><li>b</li></ul></div>"_s },
        { "leading text moves before the list", u"<ul>Intro<li>a</li></ul>"_s,
          u"Intro<ul><li>a</li></ul>"_s },
        { "a paragraph joins the item before it", u"<ul><li>a</li><p>b</p></ul>"_s,
          u"<ul><li>a<p>b</p></li></ul>"_s },
        { "a nested list and the text after it join the item",
          u"<ul><li>a</li><ul><li>b</li></ul>c</ul>"_s,
          u"<ul><li>a<ul><li>b</li></ul>c</li></ul>"_s },
        { "a leading nested list goes into the item after it",
          u"<ul><ol><li>b</li></ol><li>a</li></ul>"_s,
          u"<ul><li><ol><li>b</li></ol>a</li></ul>"_s },
        { "a lone nested list gets an item", u"<ul><ol><li>b</li></ol></ul>"_s,
          u"<ul><li id=\"1\"><ol><li>b</li></ol></li></ul>"_s },
        { "a list of text and inline elements becomes paragraphs", u"<ul>x<b>y</b></ul>"_s,
          u"<div id=\"1\""_s + listBoxStyle
              + u"><p id=\"3\"><span id=\"2\">x</span><b>y</b></p></div>"_s },
        { "a block between texts ends the paragraph", u"<ul>a<p>b</p>c</ul>"_s,
          u"<div id=\"1\""_s + listBoxStyle
              + u"><p id=\"3\"><span id=\"2\">a</span></p><p>b</p><p id=\"5\"><span "
                "id=\"4\">c</span></p></div>"_s },
        { "an empty list becomes an empty division", u"<ul></ul>"_s,
          u"<div id=\"1\""_s + listBoxStyle + u"></div>"_s },
        { "an element moved out keeps its alignment",
          u"<ol style=\"text-align: right\"><p>a</p><li>b</li></ol>"_s,
          u"<p style=\"list-style-type: decimal; text-align: right;\">a</p><ol style=\"text-align: "
          "right\"><li>b</li></ol>"_s },
    });
}

TEST(QHTML2ConverterPassTest, NestingRepair)
{
    checkPassCases<VKTQHTML2ConverterDissolveInvalidInlineElementsPass>({
        { "an inline element holding a block gives way, keeping its look",
          u"<b>one<p>x</p>two</b>"_s,
          u"<span id=\"1\" style=\"font-weight: 700;\">one</span><p style=\"font-weight: "
          "700;\">x</p><span id=\"2\" style=\"font-weight: 700;\">two</span>"_s },
        { "the content taking its place is handled in turn", u"<i><b>a<p>x</p></b></i>"_s,
          u"<span id=\"1\" style=\"font-weight: 700; font-style: italic;\">a</span><p "
          "style=\"font-weight: 700; font-style: italic;\">x</p>"_s },
        { "inline content stays", u"<p><span>a<b>b</b></span></p>"_s,
          u"<p><span>a<b>b</b></span></p>"_s },
    });
    // Neighbouring text and inline elements share one paragraph, and a block ends the run. Thus
    // "Quoted" and the bold letter share paragraph 1, the existing P is left alone, and "tail"
    // starts paragraph 2.
    checkPassCases<VKTQHTML2ConverterBlockquotePass>({
        { "loose content of a blockquote goes into paragraphs",
          u"<blockquote>Quoted<b>b</b><p>p</p>tail</blockquote>"_s,
          u"<blockquote><p id=\"1\">Quoted<b>b</b></p><p>p</p><p id=\"2\">tail</p>"
          "</blockquote>"_s },
        { "paragraphs only: unchanged", u"<blockquote><p>a</p><div>b</div></blockquote>"_s,
          u"<blockquote><p>a</p><div>b</div></blockquote>"_s },
    });
    // A blockquote that needs no repair must not report a change.
    EXPECT_FALSE((runPassOn<VKTQHTML2ConverterBlockquotePass>(
                      u"<blockquote><p>a</p></blockquote>"_s, {}, false)
                      .domChanged));
    checkPassCases<VKTQHTML2ConverterSplitMixedContentPass>({
        { "text in a block goes into spans", u"<p>a<b>b</b>c</p>"_s,
          u"<p><span id=\"1\">a</span><b>b</b><span id=\"2\">c</span></p>"_s },
        { "an inline element is cut into copies, the first keeping its id",
          u"<p><b id=\"5\">a<i>i</i>c</b></p>"_s,
          u"<p><b id=\"5\">a</b><b id=\"6\"><i>i</i></b><b id=\"7\">c</b></p>"_s },
        { "an empty span beginning a run is dropped",
          u"<p><b id=\"5\"><span></span>x<i>i</i></b></p>"_s,
          u"<p><b id=\"5\">x</b><b id=\"6\"><i>i</i></b></p>"_s },
        { "innermost first", u"<div>a<p>b<i>c</i></p></div>"_s,
          u"<div><span id=\"2\">a</span><p><span id=\"1\">b</span><i>c</i></p></div>"_s },
    });
}

// Guards the cost as well as the result. The markup parses to roughly 800 nodes: 100 bold
// elements, 100 texts beside them and 200 groups of three nodes in the innermost one.
TEST(QHTML2ConverterPassTest, NestedSplitsMakeNodesInProportionToTheMarkup)
{
    // Bold nested 100 deep, each holding text beside the next, the innermost a wide run of text
    // and italics: each level is cut into copies, and what the level inside it made moves into
    // them instead of being copied once more (a document keeps every node it made).
    const QString body = u"<p>"_s + u"<b>x"_s.repeated(100) + u"<i>i</i>y"_s.repeated(200)
        + u"</b>"_s.repeated(100) + u"</p>"_s;
    const std::unique_ptr<Document> document = HTMLParser::parseDocument(u"<body>"_s + body);
    const QString text = document->body()->textContent();
    // Taken before the pass runs, so it is the measure for the nodes the pass adds.
    const qsizetype parsed = document->nodeCount();
    VKTQHTML2ConverterContext context(document.get());
    Platform::Error error;
    EXPECT_TRUE(VKTQHTML2ConverterSplitMixedContentPass().performWithContext(context, &error));
    // Cutting may neither lose nor double any text, nor change its order.
    EXPECT_EQ(document->body()->textContent(), text);
    // Each new piece of the innermost element costs one node, which fits below twice the parsed
    // count. Copying those hundreds of pieces again at each of the 100 levels would run to tens of
    // thousands of nodes.
    EXPECT_LT(document->nodeCount(), 2 * parsed);
}

TEST(QHTML2ConverterPassTest, Embedding)
{
    // A paragraph made only to hold inline content gets no margins, because the default ones would
    // add space above and below that the source does not show.
    const QString zeroMargins = u" style=\"margin-top: 0pt; margin-bottom: 0pt;\""_s;
    // The pass puts a span around text in a division or an item, but leaves text standing directly
    // in a list, where a span would be just as misplaced. In a PRE no span is made: the text moves
    // out in front of the element that held it, in its old order.
    checkPassCases<VKTQHTML2ConverterEmbedTextNodesPass>({
        { "text in a division goes into a span", u"<div>a</div>"_s,
          u"<div><span id=\"1\">a</span></div>"_s },
        { "adjacent texts share one span", u"<div id=\"1\">a</div>"_s,
          u"<div id=\"1\"><span id=\"2\">ab</span></div>"_s,
          [](Document &document) {
              // The parser joins neighbouring characters into one text node, so a second text node
              // beside the first can only be made here. The single span with "ab" shows that the
              // two are treated as one run.
              structureById(document, "1")->appendChild(document.createTextNode(u"b"_s));
          } },
        { "text in a list stays", u"<ul>a<li>b</li></ul>"_s,
          u"<ul>a<li><span id=\"1\">b</span></li></ul>"_s },
        { "text of an element in a pre moves into the pre", u"<pre><p id=\"1\">a</p></pre>"_s,
          u"<pre>ab<p id=\"1\"></p></pre>"_s,
          [](Document &document) {
              // Gives the paragraph two text nodes, so the case also shows that all of them leave
              // it and that "a" still comes before "b".
              structureById(document, "1")->appendChild(document.createTextNode(u"b"_s));
          } },
    });
    // Handles inline elements only. The "x" between two of them ends the shared paragraph and
    // stays bare, as text is the task of the pass tested above. In a list there is no sharing, so
    // two neighbouring elements become two items.
    checkPassCases<VKTQHTML2ConverterEmbedInlineElementsPass>({
        { "inline elements in the body share a new paragraph", u"<span>a</span><b>b</b>"_s,
          u"<p id=\"1\""_s + zeroMargins + u"><span>a</span><b>b</b></p>"_s },
        { "a break in a division gets a paragraph", u"<div><br></div>"_s,
          u"<div><p id=\"1\""_s + zeroMargins + u"><br></p></div>"_s },
        { "inline elements in a list get an item each", u"<ol><b>a</b><i>b</i></ol>"_s,
          u"<ol><li id=\"1\"><b>a</b></li><li id=\"2\"><i>b</i></li></ol>"_s },
        { "text between starts a new paragraph", u"<span>a</span>x<b>b</b>"_s,
          u"<p id=\"1\""_s + zeroMargins + u"><span>a</span></p>x<p id=\"2\""_s + zeroMargins
              + u"><b>b</b></p>"_s },
        { "the paragraph inherits its parent's alignment, written only where it would differ",
          u"<div style=\"text-align: center\"><img src=\"a.png\"></div>"_s,
          u"<div style=\"text-align: center\"><p id=\"1\""_s + zeroMargins
              + u"><img src=\"a.png\"></p></div>"_s },
    });
}

// Covers blocks that may not stand inside the block around them. They are lifted out and end up as
// siblings, in the order in which they were read.
TEST(QHTML2ConverterPassTest, HierarchyFlattening)
{
    // The bodies have no doctype, and in the quirks mode this brings, a TABLE tag does not close
    // an open P. The table therefore really lies in the paragraph after parsing, while a PRE or a
    // heading has to be moved in by a set-up function.
    const QString table = u"<table><tbody><tr><td>t</td></tr></tbody></table>"_s;
    // When a block is cut out, the part before it keeps the original element, and the content
    // after it goes into a copy with the same attributes and a new id. A lifted block gets written
    // on it what it inherited or what was computed from its surroundings: a P in an H2 has 24px
    // bold text, and its margins of one line are 24px too.
    checkPassCases<VKTQHTML2ConverterFlattenHierarchyPass>({
        { "a block in a paragraph is cut around", u"<p class=\"c\">one"_s + table + u"two</p>"_s,
          u"<p class=\"c\">one</p>"_s + table + u"<p class=\"c\" id=\"1\">two</p>"_s },
        { "a last block follows without a copy", u"<p>one"_s + table + u"</p>"_s,
          u"<p>one</p>"_s + table },
        { "an emptied paragraph goes", u"<p id=\"1\"></p><pre id=\"2\">a</pre>"_s,
          u"<pre id=\"2\">a</pre>"_s, moveInto("2", "1") },
        { "a blockquote is lifted with its own paragraph",
          u"<p id=\"1\">a</p><blockquote id=\"2\"><p id=\"3\">b</p></blockquote>"_s,
          u"<p id=\"1\">a</p><blockquote id=\"2\"><p id=\"3\">b</p></blockquote>"_s,
          moveInto("2", "1") },
        { "a division holds what it holds", u"<div><p>a<span>b</span></p><h2>c</h2></div>"_s,
          u"<div><p>a<span>b</span></p><h2>c</h2></div>"_s },
        { "a list in a list goes into the item before it",
          u"<ul><li>a</li><ul><li>b</li></ul></ul>"_s,
          u"<ul><li>a<ul><li>b</li></ul></li></ul>"_s },
        { "an item ending with a list gets a new item after it",
          u"<ul><li>a<ol><li>x</li></ol></li><ul><li>b</li></ul></ul>"_s,
          u"<ul><li>a<ol><li>x</li></ol></li><li id=\"1\"><ul><li>b</li></ul></li></ul>"_s },
        { "an empty paragraph goes, a rule stays, the next block is treated",
          u"<p></p><hr><h2>x<p>y</p></h2>"_s,
          u"<hr><h2>x</h2><p style=\"font-size: 24px; font-weight: 700; margin-bottom: 24px; "
          "margin-top: 24px;\">y</p>"_s },
        { "three levels end side by side",
          u"<h1 id=\"1\">a</h1><h2 id=\"2\">b</h2><h3 id=\"3\">c</h3>"_s,
          u"<h1 id=\"1\">a</h1><h2 id=\"2\" style=\"font-size: 48px; margin-bottom: 39.84px; "
          "margin-top: 39.84px;\">b</h2><h3 id=\"3\" style=\"font-size: 56.16px; "
          "margin-bottom: 56.16px; margin-top: 56.16px;\">c</h3>"_s,
          [](Document &document) {
              // Builds H1 around H2 around H3, whose relative sizes multiply. The H1 has 32px, the
              // H2 1.5 times that, 48px, with margins of 0.83 times 48, which is 39.84px. The H3
              // has 1.17 times 48, 56.16px, and margins of the same size. Side by side they would
              // shrink, so the sizes are written as pixels.
              moveInto("3", "2")(document);
              moveInto("2", "1")(document);
          } },
        { "a moved block keeps its look", u"<h1 style=\"color: red\">a<pre>p</pre>b</h1>"_s,
          u"<h1 style=\"color: red\">a</h1><pre style=\"color: rgb(255, 0, 0); font-size: 32px; "
          "font-weight: 700; margin-bottom: 32px; margin-top: 32px;\">p</pre><h1 style=\"color: red\" id=\"1\">b</h1>"_s },
    });
    // The tree does differ after this run, as the first case above shows for nearly the same body,
    // yet the flag stays down. It cannot be read as "nothing was touched".
    EXPECT_FALSE(runPassOn<VKTQHTML2ConverterFlattenHierarchyPass>(
                     u"<p>one"_s + table + u"two</p>"_s, {}, false)
                     .domChanged);
}

// The ids tell the order of the work: the column group is made first, then its columns, then a
// missing body or a break for an empty cell.
TEST(QHTML2ConverterPassTest, TableRepair)
{
    // One cell, so the repaired table below has a group with a single column.
    const QString cell = u"<tbody><tr><td>c</td></tr></tbody>"_s;
    const QString threeCells = u"<tbody><tr><td>a</td><td>b</td><td>c</td></tr></tbody>"_s;
    const QString repaired
        = u"<table><colgroup id=\"1\"><col id=\"2\"></colgroup>"_s + cell + u"</table>"_s;
    // The pass makes one column for each cell of the widest row, whichever section that row is in.
    // A span on a column turns into that many columns, the first keeping the id: id 7 with a span
    // of 3 gives 7, 8 and 9. Cell widths move to the columns in pixels: the table's 50% is
    // measured as 500px, so beside a column of 100px the other gets 400px. Columns that already
    // have widths are added up instead, 120 and 80.5 giving "200.50px".
    checkPassCases<VKTQHTML2ConverterHandleTablesPass>({
        { "a table in the middle of a paragraph moves before it",
          u"<p>a<table>"_s + cell + u"</table>b</p>"_s, repaired + u"<p>ab</p>"_s },
        { "a table ending a paragraph moves after it", u"<p>a<table>"_s + cell + u"</table></p>"_s,
          u"<p>a</p>"_s + repaired },
        { "three cells get a column group of three in front",
          u"<table>"_s + threeCells + u"</table>"_s,
          u"<table><colgroup id=\"1\"><col id=\"2\"><col id=\"3\"><col id=\"4\"></colgroup>"_s
              + threeCells + u"</table>"_s },
        { "a span becomes copies, and the group stays where it is",
          u"<table>"_s + threeCells
              + u"<colgroup span=\"2\"><col id=\"7\" span=\"3\"></colgroup>"
                "</table>"_s,
          u"<table>"_s + threeCells
              + u"<colgroup><col id=\"7\"><col id=\"8\"><col id=\"9\"></colgroup></table>"_s },
        { "a group one column short gets one more and goes to the front",
          u"<table><tbody><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr></tbody><colgroup>"
          "<col span=\"3\"></colgroup></table>"_s,
          u"<table><colgroup><col><col id=\"1\"><col id=\"2\"><col id=\"3\"></colgroup><tbody>"
          "<tr><td>a</td><td>b</td><td>c</td><td>d</td></tr></tbody></table>"_s },
        { "header rows move into a new body at the end",
          u"<table><thead><tr><th>h</th></tr></thead></table>"_s,
          u"<table><colgroup id=\"1\"><col id=\"2\"></colgroup><tbody id=\"3\"><tr><th>h</th>"
          "</tr></tbody></table>"_s },
        { "rows directly in the table get a body; the column group stays",
          u"<table id=\"1\"><colgroup><col><col></colgroup><tbody id=\"2\"><tr><td>a</td><td>b"
          "</td></tr></tbody></table>"_s,
          u"<table id=\"1\"><colgroup><col><col></colgroup><tbody id=\"2\"><tr><td>a</td><td>b"
          "</td></tr></tbody></table>"_s,
          [](Document &document) {
              // Both elements are looked up before the tree is changed. The body has a single row,
              // so moving its first child empties it.
              Element *table = structureById(document, "1");
              Element *body = structureById(document, "2");
              table->appendChild(body->firstChild());
              // The removal also frees the number 2: the highest id is read after the set-up and
              // is then 1, so the body that the pass makes gets id 2 again, as the expected markup
              // says.
              body->remove();
          } },
        { "a table without rows, cells or columns goes", u"<p>x</p><table></table>"_s,
          u"<p>x</p>"_s },
        // The cells of every section are columns: the table and their text stay.
        { "a table with cells only in its footer stays",
          u"<table><tfoot><tr><td>f</td><td>g</td></tr></tfoot></table>"_s,
          u"<table><colgroup id=\"1\"><col id=\"2\"><col id=\"3\"></colgroup><tfoot><tr><td>f"
          "</td><td>g</td></tr></tfoot><tbody id=\"4\"></tbody></table>"_s },
        { "a table with cells only in its second body stays",
          u"<table><tbody></tbody><tbody><tr><td>f</td></tr></tbody></table>"_s,
          u"<table><colgroup id=\"1\"><col id=\"2\"></colgroup><tbody></tbody><tbody><tr><td>f"
          "</td></tr></tbody></table>"_s },
        { "a wider second body counts",
          u"<table><tbody><tr><td>a</td></tr></tbody><tbody><tr><td>b</td><td>c</td></tr>"
          "</tbody></table>"_s,
          u"<table><colgroup id=\"1\"><col id=\"2\"><col id=\"3\"></colgroup><tbody><tr><td>a"
          "</td></tr></tbody><tbody><tr><td>b</td><td>c</td></tr></tbody></table>"_s },
        { "empty data cells get a break, header cells stay, empty rows go",
          u"<table><tbody><tr><td></td><th></th></tr><tr></tr><tr></tr></tbody></table>"_s,
          u"<table><colgroup id=\"1\"><col id=\"2\"><col id=\"3\"></colgroup><tbody><tr><td><br "
          "id=\"4\"></td><th></th></tr></tbody></table>"_s },
        { "widths move from the cells to the columns, measured",
          u"<table style=\"width: 50%; table-layout: fixed\"><tbody><tr><td style=\"width: "
          "100px\">a</td><td>b</td></tr></tbody></table>"_s,
          u"<table style=\"width: 500px;\"><colgroup id=\"1\"><col id=\"2\" style=\"width: "
          "100px;\"><col id=\"3\" style=\"width: 400px;\"></colgroup><tbody><tr><td>a</td><td>b"
          "</td></tr></tbody></table>"_s },
        { "spans of -1 and abc count one column each",
          u"<table><colgroup><col span=\"-1\"><col span=\"abc\"></colgroup><tbody><tr><td>a</td>"
          "<td>b</td></tr></tbody></table>"_s,
          u"<table><colgroup><col><col></colgroup><tbody><tr><td>a</td><td>b</td></tr></tbody>"
          "</table>"_s },
        // The width of the columns is the sum in their own unit.
        { "column widths in percent add up to the table's width",
          u"<table><colgroup><col style=\"width: 33.3%\"><col style=\"width: 33.3%\"><col "
          "style=\"width: 33.4%\"></colgroup>"_s
              + threeCells + u"</table>"_s,
          u"<table width=\"100.00%\"><colgroup><col style=\"width: 33.3%\"><col style=\"width: "
          "33.3%\"><col style=\"width: 33.4%\"></colgroup>"_s
              + threeCells + u"</table>"_s },
        { "a single width keeps its unit",
          u"<table><colgroup><col style=\"width: 7%\"></colgroup>"_s + cell + u"</table>"_s,
          u"<table width=\"7.00%\"><colgroup><col style=\"width: 7%\"></colgroup>"_s + cell
              + u"</table>"_s },
        { "pixel widths",
          u"<table><colgroup><col style=\"width: 120px\"><col style=\"width: "
          "80.5px\"></colgroup><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"_s,
          u"<table width=\"200.50px\"><colgroup><col style=\"width: 120px\"><col style=\"width: "
          "80.5px\"></colgroup><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"_s },
    });
    // The added column group does not count as a change of the tree, although the markup differs
    // from the source.
    EXPECT_FALSE(runPassOn<VKTQHTML2ConverterHandleTablesPass>(
                     u"<table>"_s + threeCells + u"</table>"_s, {}, false)
                     .domChanged);
}

// The limit holds for what spans add and not for the cells themselves, so a row with more than a
// thousand cells still gets a column for each.
TEST(QHTML2ConverterPassTest, TableSpansStretchToAThousandColumnsAtMost)
{
    struct Case
    {
        const char *name;
        int cells;
        QString colspan;
        qsizetype columns;
    };
    // In numbers: 50 cells asking for 100000 columns each end at 1000; 1200 cells end at 1200, one
    // for each, with nothing left for their spans; 4 cells of 200 give 800, which is below the
    // limit.
    const QList<Case> cases {
        { "huge spans are cut to a thousand columns", 50, u"100000"_s, 1000 },
        { "every cell of a wide row keeps its column", 1200, u"1000"_s, 1200 },
        { "spans below the limit count in full", 4, u"200"_s, 800 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString row;
        for (int i = 0; i < c.cells; ++i)
            row += u"<td colspan=\"%1\">x</td>"_s.arg(c.colspan);
        const PassRun run = runPassOn<VKTQHTML2ConverterHandleTablesPass>(
            u"<table style=\"width: 100%\"><tbody><tr>"_s + row + u"</tr></tbody></table>"_s, {},
            false);
        // Searching for the start of a COL tag also finds the COLGROUP tags, so these are counted
        // and taken off again. Closing tags begin with a slash and match neither.
        EXPECT_EQ(run.body.count(u"<col"_s) - run.body.count(u"<colgroup"_s), c.columns);
    }
    // Spans of the columns themselves are cut the same way.
    const PassRun run = runPassOn<VKTQHTML2ConverterHandleTablesPass>(
        u"<table><colgroup><col span=\"900\"><col span=\"900\"></colgroup><tbody><tr><td>x</td>"
        "</tr></tbody></table>"_s,
        {}, false);
    // Two spans of 900 would make 1800 columns. The limit applies although the only row has a
    // single cell.
    EXPECT_EQ(run.body.count(u"<col"_s) - run.body.count(u"<colgroup"_s), 1000);
}

TEST(QHTML2ConverterPassTest, EmptyElementPasses)
{
    checkPassCases<VKTQHTML2ConverterRemoveEmptyInlineElementsPass>(
        {
            { "an empty bold goes", u"<p><b></b><span>t</span></p>"_s, u"<p><span>t</span></p>"_s },
            { "a span holding only an empty italic goes with it",
              u"<p><span><i></i></span><span>x</span></p>"_s, u"<p><span>x</span></p>"_s },
            { "an empty code stays", u"<p><code></code><span>x</span></p>"_s,
              u"<p><code></code><span>x</span></p>"_s },
        },
        true);
    // An empty paragraph goes unless it shows a line that would be missed. It keeps one, as a
    // break, when it is the body's only content, when its class preserves white space, or when it
    // has margins inside an item; with a margin of 0 it goes. Here a header cell gets a break as
    // well, unlike in the table pass, which leaves it empty. The ids 1 to 3 follow the order in
    // the document.
    checkPassCases<VKTQHTML2ConverterRemoveEmptyParagraphsPass>(
        {
            { "an empty paragraph between two goes",
              u"<p><span>a</span></p><p></p><p><span>b</span></p>"_s,
              u"<p><span>a</span></p><p><span>b</span></p>"_s },
            { "the body's only paragraph keeps a line", u"<p></p>"_s, u"<p><br id=\"1\"></p>"_s },
            { "a preformatted paragraph keeps a line",
              u"<p class=\"pre-ws\"></p><p><span>x</span></p>"_s,
              u"<p class=\"pre-ws\"><br id=\"1\"></p><p><span>x</span></p>"_s },
            { "in an item, by its margins",
              u"<ul><li><p></p><span>x</span></li><li><p style=\"margin: 0\"></p><span>y</span>"
              "</li></ul>"_s,
              u"<ul><li><p><br id=\"1\"></p><span>x</span></li><li><span>y</span></li></ul>"_s },
            { "cells and items get a break, divisions and headings go, a blockquote stays",
              u"<table><tbody><tr><td></td><th></th></tr></tbody></table><ul><li></li></ul><div>"
              "</div><h2></h2><blockquote></blockquote><p><span>x</span></p>"_s,
              u"<table><tbody><tr><td><br id=\"1\"></td><th><br id=\"2\"></th></tr></tbody>"
              "</table><ul><li><br id=\"3\"></li></ul><blockquote></blockquote><p><span>x</span>"
              "</p>"_s },
            { "a table whose body has no rows goes",
              u"<table><tbody></tbody></table><p><span>x</span></p>"_s,
              u"<p><span>x</span></p>"_s },
        },
        true);
    // White space between blocks or list items comes from the layout of the markup and shows
    // nothing, so it can go. The text of an OPTION is no such white space and must not be taken
    // for a misplaced word either.
    checkPassCases<VKTQHTML2ConverterRemoveFormattingWhitespacePass>(
        {
            { "white space directly in the body goes", u" \n <p><span>x</span></p>"_s,
              u"<p><span>x</span></p>"_s },
            { "white space in a list goes", u"<ul> <li><span>a</span></li>\n</ul>"_s,
              u"<ul><li><span>a</span></li></ul>"_s },
            { "text in a form control stays for its replacement",
              u"<p><select><option>one</option></select></p>"_s,
              u"<p><select><option>one</option></select></p>"_s },
        },
        true);
    // Runs the first case again, because the shared check above does not look at the flags.
    const PassRun cleaned = runPassOn<VKTQHTML2ConverterRemoveFormattingWhitespacePass>(
        u" \n <p><span>x</span></p>"_s, {}, true);
    EXPECT_TRUE(cleaned.whitespaceChanged);
    // A word where no text may stand fails the conversion, naming the word and the element.
    const PassRun failed = runPassOn<VKTQHTML2ConverterRemoveFormattingWhitespacePass>(
        u"<div id=\"7\">word</div>"_s, {}, true);
    // The pass cannot drop a word without losing content, so it gives up and reports which text
    // stands where. The id in the message comes from the source element.
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.error.code(), 153);
    EXPECT_EQ(failed.error.localizedDescription(),
              u"Invalid text node with text \"word\" found in element with ID 7"_s);
    // A table with a single row, to see what a caller gets when a pass fails: the pass's own code
    // has to come through the converter.
    VKTQHTML2Converter converter({ { makeTestPass<VKTQHTML2ConverterRemoveFormattingWhitespacePass>,
                                     "Remove formatting whitespace pass failed." } });
    Platform::Error error;
    // The two answers may be left out by passing null pointers. A failed conversion gives a null
    // string, which can be told apart from an empty text.
    EXPECT_TRUE(converter
                    .QHTML2StringFromQHTML1String(u"<div id=\"7\">word</div>"_s, nullptr, nullptr,
                                                  25, &error)
                    .isNull());
    EXPECT_EQ(error.code(), 153);
}

// A break at the very end of a block adds no line of its own, so one break can go. Of several, the
// first ends the text and each further one stands for an empty line.
TEST(QHTML2ConverterPassTest, TrailingLineBreaks)
{
    // Written on paragraphs made inside a division or a cell, where the lines had no space between
    // them. A copy of an existing paragraph takes over that paragraph's attributes instead.
    const QString zero = u" style=\"margin-bottom: 0px; margin-top: 0px;\""_s;
    // Three breaks after a text in a division give three paragraphs: the text and two empty lines.
    // Their ids read 2, 1, 3, since the paragraph for the first empty line is made before the one
    // that takes the text in front of it. What counts as the end is what is visible: an empty span
    // behind a break does not protect it, a picture does. A lone break stays, because without it
    // the paragraph would have no line.
    checkPassCases<VKTQHTML2ConverterLastBreaksPass>(
        {
            { "a break ending a paragraph goes", u"<p><span>t</span><br></p>"_s,
              u"<p><span>t</span></p>"_s },
            { "two breaks: the paragraph and a copy with one empty line",
              u"<p class=\"c\"><span>t</span><br><br></p>"_s,
              u"<p class=\"c\"><span>t</span></p><p class=\"c\" id=\"1\"><br></p>"_s },
            { "a division with three breaks becomes paragraphs without margins",
              u"<div><span>t</span><br><br><br></div>"_s,
              u"<div><p id=\"2\""_s + zero + u"><span>t</span></p><p id=\"1\""_s + zero
                  + u"><br></p><p id=\"3\""_s + zero + u"><br></p></div>"_s },
            { "blocks before the breaks of a cell stay out of its new paragraphs",
              u"<table><tbody><tr><td><p><span>x</span></p><span>y</span><br><br></td></tr>"
              "</tbody></table>"_s,
              u"<table><tbody><tr><td><p><span>x</span></p><p id=\"2\""_s + zero
                  + u"><span>y</span></p><p id=\"1\""_s + zero
                  + u"><br></p></td></tr></tbody></table>"_s },
            { "a lone break stays", u"<p><br></p>"_s, u"<p><br></p>"_s },
            { "two lone breaks become two lines", u"<p><br><br></p>"_s,
              u"<p><br></p><p id=\"1\"><br></p>"_s },
            { "a break between texts stays", u"<p><span>a</span><br><span>b</span></p>"_s,
              u"<p><span>a</span><br><span>b</span></p>"_s },
            { "a break before an empty span goes", u"<p><span>t</span><br><span></span></p>"_s,
              u"<p><span>t</span><span></span></p>"_s },
            { "a span holding only the break goes with it",
              u"<p><span>t</span><span><br></span></p>"_s, u"<p><span>t</span></p>"_s },
            { "in a span after its text only the break goes", u"<p><span>t<br></span></p>"_s,
              u"<p><span>t</span></p>"_s },
            { "a break before a picture stays", u"<p><span>t</span><br><img src=\"a.png\"></p>"_s,
              u"<p><span>t</span><br><img src=\"a.png\"></p>"_s },
        },
        true);
}

// Fixes why removing empty inline elements is worth a further run after the breaks have been
// handled.
TEST(QHTML2ConverterPassTest, TheSecondEmptyInlineRunFollowsTheBreakRemoval)
{
    // The empty span that kept the break from ending the paragraph goes once the break has gone.
    const std::unique_ptr<Document> document
        = HTMLParser::parseDocument(u"<body><p><span>t</span><br><span></span></p>"_s);
    VKTQHTML2ConverterContext context(document.get());
    context.setIsSecondPass(true);
    Platform::Error error;
    VKTQHTML2ConverterLastBreaksPass().performWithContext(context, &error);
    // The state between the two steps is checked too: the break pass takes the break and leaves
    // the empty span to the other pass.
    EXPECT_EQ(HTMLSerializer::innerHTML(document->body()), u"<p><span>t</span><span></span></p>"_s);
    VKTQHTML2ConverterRemoveEmptyInlineElementsPass().performWithContext(context, &error);
    EXPECT_EQ(HTMLSerializer::innerHTML(document->body()), u"<p><span>t</span></p>"_s);
}

// Runs the complete sequence and looks for fragments instead of comparing whole bodies. The
// fragments are in the stored form, in which an element without content is closed with a slash, as
// in the BR and COL tags below.
TEST(QHTML2ConverterPassTest, TheFullTableAsFarAsItIsBuilt)
{
    struct Case
    {
        const char *name;
        QString qhtml1;
        // Markup the stored body holds.
        QStringList holds;
        // Cleared for a case whose result has text directly in a list; the check of the list's
        // children is then left out, the other checks still run.
        bool listsHoldOnlyItems = true;
    };
    // Elements of the source are numbered first, in document order, and new ones after them. In
    // the pasted list the source takes 1 to 6, so the list made for the stray item is 7. In the
    // table, 30% of a width of 1000px gives the first column 300px and leaves 700px for the
    // second.
    const QList<Case> cases {
        { "a pasted list: items only in lists, lists holding items",
          u"<li>a</li><ul><p>b</p>c<li>d</li><ol><li>e</li></ol></ul>"_s,
          { u"<ul id=\"7\"><li id=\"1\"><span id=\"9\">a</span></li></ul><p id=\"3\"><span "
            "id=\"10\">b</span></p><p id=\"13\" style=\"margin-top: 0pt; margin-bottom: 0pt;\">"
            "<span id=\"12\">c</span></p><ul id=\"2\"><li id=\"4\"><span id=\"8\">d</span><ol "
            "id=\"5\">"_s } },
        { "an indented item goes into the item before it",
          u"<ul><li>a</li><ul><li>b</li></ul></ul>"_s,
          { u"<li id=\"2\"><span id=\"5\">a</span><ul id=\"3\">"_s } },
        { "text beside elements, a block in an inline element",
          u"<div>text <b>bold<p>para</p></b> more</div>"_s,
          { u"<div id=\"1\"><p id=\"8\" style=\"margin-top: 0pt; margin-bottom: 0pt;\"><span "
            "id=\"5\">text </span><span id=\"4\" style=\"font-weight: 700;\">bold</span></p><p "
            "id=\"3\" style=\"font-weight: 700;\"><span id=\"7\">para</span></p>"_s } },
        { "a blockquote's loose text",
          u"<blockquote>q<p>p</p></blockquote>"_s,
          { u"<blockquote id=\"1\"><p id=\"3\"><span id=\"4\">q</span></p>"_s } },
        { "a table in a paragraph, with a cell width",
          u"<p>before<table><tr><td style=\"width: 30%\">a</td><td>b</td></tr></table>after</p>"_s,
          { u"<col id=\"14\" style=\"width: 300px;\"/><col id=\"15\" style=\"width: 700px;\"/>"_s,
            u"<table id=\"2\" style=\"width: 1000px;\">"_s } },
        // A nested list standing first, before something other than an item, stays, and what
        // follows it joins it; the body check then dissolves the misplaced paragraph, so its
        // text stands in the list beside the item: the stored form therefore allows it.
        { "a paragraph after a leading nested list stays in that list",
          u"<ul><ol><li>x</li></ol><p>y</p></ul>"_s,
          { u"<ul id=\"1\"><li id=\"7\"><ol id=\"2\"><li id=\"3\"><span "
            u"id=\"5\">x</span></li><span "
            "id=\"6\">y</span></ol></li></ul>"_s },
          false },
        { "breaks ending a paragraph, empty elements",
          u"<p>line<br><br></p><p><b></b></p><p>x</p>"_s,
          { u"<p id=\"1\"><span id=\"7\">line</span></p><p id=\"9\"><br id=\"3\"/></p><p "
            "id=\"6\"><span id=\"8\">x</span></p></body>"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTQHTML2Converter converter(VKTQHTML2Converter::fullPassTable());
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        const QString result = converter.QHTML2StringFromQHTML1String(
            c.qhtml1, &isValid, &equal, VKTProjectAction::QHTML2ComparisonOptions, &error);
        EXPECT_TRUE(isValid) << qPrintable(error.debugDescription());
        EXPECT_TRUE(equal) << qPrintable(error.debugDescription());
        for (const QString &markup : c.holds)
            EXPECT_TRUE(result.contains(markup)) << qPrintable(result);
        // What the list and nesting passes guarantee: items stand only in lists, and lists hold
        // only items and lists (but for the case above).
        const std::unique_ptr<Document> stored = HTMLParser::parseDocument(result);
        for (const Element *item : stored->getElementsByTagName(u"li"_s))
            EXPECT_TRUE(item->parentElement()->hasHTMLName(u"ul")
                        || item->parentElement()->hasHTMLName(u"ol"));
        for (const QString &name : { u"ul"_s, u"ol"_s }) {
            // The flag is the same for both list names, so leaving the loop skips the whole check
            // for this case.
            if (!c.listsHoldOnlyItems)
                break;
            for (const Element *list : stored->getElementsByTagName(name)) {
                // The test for an element comes first, so a text node fails the expectation
                // instead of being used as an element.
                for (const Node *child = list->firstChild(); child; child = child->nextSibling())
                    EXPECT_TRUE(child->isElement()
                                && (child->asElement()->hasHTMLName(u"li")
                                    || child->asElement()->hasHTMLName(u"ul")
                                    || child->asElement()->hasHTMLName(u"ol")));
            }
        }
    }
    // The 27 passes and the body check between passes 20 and 21.
    EXPECT_EQ(VKTQHTML2Converter::fullPassTable().size(), 28);
}

// The contract for input of any shape: no exception, and either a null text with an error set or a
// text that is valid and equal to its source.
TEST(QHTML2ConverterPassTest, BadInputGivesATextOrAnErrorThroughTheFullTable)
{
    // Nested lists, bold and paragraphs; each move recomputes styles along the depth, so a deep
    // text costs about the square of its depth.
    QString deep;
    // Cycles through three openings, giving 100 each of a list with an item, a bold and a
    // paragraph. None is closed, so the parser nests them all and the letter ends up innermost.
    for (int i = 0; i < 300; ++i)
        deep += i % 3 == 0 ? u"<ul><li>"_s : (i % 3 == 1 ? u"<b>"_s : u"<p>"_s);
    deep += u"x"_s;
    QString wide;
    // Alternates 10000 texts with a break and 10000 items that stand in no list.
    for (int i = 0; i < 20000; ++i)
        wide += i % 2 ? u"<li>a</li>"_s : u"t<br>"_s;
    QString cells;
    // Taken at their word the spans would ask for nearly 30 million columns, so this text depends
    // on the limit for spans. The cells are empty and carry widths as well.
    for (int i = 0; i < 300; ++i)
        cells += u"<td colspan=\"99999\" style=\"width: 1%\"></td>"_s;
    // A paragraph ending in a long run of breaks, each in a span: one paragraph a break, each
    // cut moving only the break before it, not the rest of the run.
    const QString breaks = u"<p>last words"_s + u"<span><br></span>"_s.repeated(20000) + u"</p>"_s;
    // Besides the large texts there are small ones with several faults at once. The column span of
    // 2147483648 is one more than a signed 32-bit integer can hold, and that table has no rows.
    const QStringList texts {
        deep,
        wide,
        breaks,
        u"<table><tr>"_s + cells + u"</tr></table>"_s,
        u"<table><colgroup><col span=\"2147483648\"></colgroup></table>"_s,
        u"<b><ul>a<table><tr><td><blockquote>q<li>x</li></blockquote></td></tr></table></ul></b>"_s,
        u"<pre><span>a<p>b<br><br></p></span></pre><ol><ol></ol></ol><ul><p></p></ul>"_s,
        u"<select><option>one</option></select><p>x<br></p><table><thead><tr><th></th></tr>"
        "</thead><tfoot><tr><td>f</td></tr></tfoot></table>"_s,
    };
    for (const QString &text : texts) {
        // Some of these texts are hundreds of thousands of characters long, so only the beginning
        // goes into the trace.
        SCOPED_TRACE(text.left(80).toStdString());
        VKTQHTML2Converter converter(VKTQHTML2Converter::fullPassTable());
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        QString result;
        // The assignment stands inside the macro so that an exception is recorded as a failure of
        // this text. The result then stays null and the loop goes on to the next text.
        EXPECT_NO_THROW(
            result = converter.QHTML2StringFromQHTML1String(
                text, &isValid, &equal, VKTProjectAction::QHTML2ComparisonOptions, &error));
        // Null means that the conversion gave up, which is allowed here as long as the error says
        // so; an empty but non-null text has to pass the checks of the other branch.
        if (result.isNull()) {
            EXPECT_TRUE(error);
        } else {
            EXPECT_TRUE(isValid && equal);
            EXPECT_TRUE(VKTQHTML2Validator().validateHTMLString(result));
            // A rough bound that counts COLGROUP tags along with the columns. A table stretched to
            // the limit has about a thousand, so 2000 leaves room, while a span taken in full
            // would exceed it by far.
            EXPECT_LE(result.count(u"<col"_s), 2000);
        }
    }
}
