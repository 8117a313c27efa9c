// The converter's frame: the node utilities, the context's operations, the first passes (comments,
// head, ids) and the converter around them (stored form, checks, failures, threads).

#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2ConverterPreparationPasses.h"
#include "Conversion/VKTQHTML2DOMNodeUtilities.h"
#include "Conversion/VKTQHTML2NodesCollections.h"
#include "Conversion/VKTQHTML2Validator.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/TavrelVersion.h"
#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"
#include "TestSupport/TavrelTest.h"

#include <thread>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

// The caller owns the tree and has to keep it for as long as it works on it: the contexts are
// built on the bare document pointer, and byId hands out bare element pointers into the same tree.
std::unique_ptr<Document> parse(const QString &html)
{
    return HTMLParser::parseDocument(html);
}

// Looks the id up at the time of the call, so after a renumbering the same number can name another
// element than it did in the markup the test parsed.
Element *byId(const Document &document, const QString &id)
{
    return document.getElementById(id);
}

// Leaves out the body's own tag. An id given to the body therefore never shows in the compared
// markup and has to be checked through the element or the context's current id.
QString bodyHTML(const Document &document)
{
    return HTMLSerializer::innerHTML(document.body());
}

// Runs a single pass with nothing before or after it. The pass has to return true and leave the
// error unset, but a miss does not stop the test: the markup is still returned and compared. The
// context stays with the caller, who can read afterwards what the pass left in it.
template<typename PassType>
QString afterPass(Document &document, VKTQHTML2ConverterContext &context)
{
    Platform::Error error;
    PassType pass;
    EXPECT_TRUE(pass.performWithContext(context, &error));
    EXPECT_FALSE(error);
    return bodyHTML(document);
}

} // namespace

TEST(QHTML2ConverterPassTest, NodeKindsAndLegalParents)
{
    // The ids are written by hand to reach the nodes. The tbody is written out too, since the
    // parser would otherwise put in one of its own that has no id to look up.
    const auto document = parse(
        u"<body><x-custom id=\"1\"><div id=\"2\">a</div></x-custom><p id=\"3\">b<!--c--></p>"
        "<s id=\"4\"></s><strike id=\"5\"></strike><table id=\"6\"><tbody id=\"7\"><tr id=\"8\">"
        "<td id=\"9\"></td></tr></tbody></table></body>"_s);
    const Element *body = document->body();
    const Element *custom = byId(*document, u"1"_s);
    const Node *text = byId(*document, u"3"_s)->firstChild();
    const Node *comment = text->nextSibling();
    // The body, the html element and elements outside the tables take the inline parents.
    EXPECT_EQ(&DOMNode::possibleParents(body), &VKTQHTML2NodesCollections::inlineParents());
    // Addresses are compared, not contents, so the check is that this very collection was chosen.
    // possibleParents has to return a reference to the shared collection for that; a copy with the
    // same entries would fail.
    EXPECT_EQ(&DOMNode::possibleParents(document->documentElement()),
              &VKTQHTML2NodesCollections::inlineParents());
    EXPECT_EQ(&DOMNode::possibleParents(custom), &VKTQHTML2NodesCollections::inlineParents());
    // The div stands in x-custom, which is no legal parent for it. findParent then climbs past
    // x-custom and settles on the body.
    EXPECT_FALSE(DOMNode::hasLegalParent(byId(*document, u"2"_s)));
    EXPECT_EQ(DOMNode::findParent(byId(*document, u"2"_s)), body);
    EXPECT_TRUE(DOMNode::hasLegalParent(byId(*document, u"9"_s)));
    EXPECT_EQ(&DOMNode::possibleParents(text), &VKTQHTML2NodesCollections::textParents());
    // A node just created is in no tree, so the climb has nowhere to go and the answer is null.
    // Callers have to expect that.
    EXPECT_EQ(DOMNode::findParent(document->createTextNode(u"x"_s)), nullptr);
    // Text and comments are illegal; text is tested first by the callers.
    EXPECT_TRUE(DOMNode::isIllegal(text));
    EXPECT_TRUE(DOMNode::isIllegal(comment));
    EXPECT_FALSE(DOMNode::isIllegal(byId(*document, u"3"_s)));
    EXPECT_TRUE(DOMNode::isIllegal(custom));
    // Only the s element counts as strikethrough here; strike, though it looks the same on a page,
    // does not.
    EXPECT_TRUE(DOMNode::isStrikethroughElement(byId(*document, u"4"_s)));
    EXPECT_FALSE(DOMNode::isStrikethroughElement(byId(*document, u"5"_s)));
    // The element asked about is the body, as the parent of x-custom. Its direct children are all
    // elements, and the texts deeper down do not make its content mixed.
    EXPECT_TRUE(DOMNode::hasMixedContent(byId(*document, u"1"_s)->parentNode()) == false);
    EXPECT_TRUE(DOMNode::isTableSectionElement(byId(*document, u"7"_s)));
    EXPECT_TRUE(DOMNode::isTableCellElement(byId(*document, u"9"_s)));
    // A null node is answered with false, so this one question can be asked before checking the
    // pointer.
    EXPECT_FALSE(DOMNode::isElement(nullptr));
    EXPECT_FALSE(DOMNode::isBlockElement(text));
}

TEST(QHTML2ConverterPassTest, PositionsMarginsAndWhiteSpace)
{
    // The two paragraphs, the div and the pre are the body's children at the indexes 0 to 3, which
    // the position checks below count on. The pre-wrap on the body is inherited by the paragraphs.
    auto document
        = parse(u"<body style=\"white-space: pre-wrap\"><p id=\"1\" style=\"margin-top: 5px; "
                "margin-bottom: -5px\">a</p><p id=\"2\" style=\"margin: 5px 0 0 0\">b</p>"
                "<div id=\"3\" class=\"x pre-ws\"><span id=\"4\">c</span></div>"
                "<pre id=\"5\">d</pre></body>"_s);
    VKTQHTML2ConverterContext context(document.get());
    Platform::CSS::StyleEngine &engine = context.styleEngine();
    // Only the sum of the margins counts.
    EXPECT_TRUE(DOMNode::hasZeroMargin(byId(*document, u"1"_s), engine));
    // 5px above and 0 below add up to 5, so this margin is not zero. The first paragraph has 5px
    // and -5px, which add up to 0 although neither is zero itself.
    EXPECT_FALSE(DOMNode::hasZeroMargin(byId(*document, u"2"_s), engine));

    Element *div = byId(*document, u"3"_s);
    EXPECT_EQ(DOMNode::childIndex(div), 2);
    // The second argument acts as the index the search begins at: from 2 the div at index 2 is
    // still found, from 3 it has been passed and the answer is -1.
    EXPECT_EQ(DOMNode::childIndex(div, 2), 2);
    EXPECT_EQ(DOMNode::childIndex(div, 3), -1);
    // An element without a parent has no index; it gives -1 as well, the same answer as a search
    // that misses.
    EXPECT_EQ(DOMNode::childIndex(document->createElement(u"p"_s)), -1);
    EXPECT_EQ(DOMNode::findChild(div, u"span"_s), byId(*document, u"4"_s));
    // The range is told from the parent's side. Span 4 is the first child of div 3, so the range
    // lies in element 3 from child offset 0 to 1, and no text node is named.
    const VKTEncodedDOMRange range = DOMNode::encodedDOMRange(byId(*document, u"4"_s));
    EXPECT_EQ(range.startElementID, 3);
    EXPECT_EQ(range.startTextNodeIndex, VKTNoTextNode);
    EXPECT_EQ(range.startOffset, 0);
    EXPECT_EQ(range.endOffset, 1);

    // With the last child as reference the new child is appended.
    Element *last = document->createElement(u"p"_s);
    DOMNode::insertAfter(document->body(), last, byId(*document, u"5"_s));
    EXPECT_EQ(document->body()->lastChild(), last);
    // This takes span 4 out of the tree, so it has to come after findChild and the range, which
    // both look the span up.
    DOMNode::removeAllChildren(div);
    EXPECT_FALSE(div->hasChildNodes());

    // The class counts although it is the second one in the attribute. The text of paragraph 2 is
    // not pre-ws even though it inherits pre-wrap: this question goes by the class, not by the
    // computed style.
    EXPECT_TRUE(DOMNode::isPreWS(div));
    EXPECT_FALSE(DOMNode::isPreWS(byId(*document, u"2"_s)->firstChild()));
    // The body answers what the body pass found; other elements their computed white space.
    EXPECT_FALSE(DOMNode::isPreWrapInContext(document->body(), context));
    context.setQhtml1IsPreWrapped(true);
    EXPECT_TRUE(DOMNode::isPreWrapInContext(document->body(), context));
    // Paragraph 2 sets no white space itself; it inherits pre-wrap from the body's style, and that
    // computed value gives the answer.
    EXPECT_TRUE(DOMNode::isPreWrapInContext(byId(*document, u"2"_s), context));
    // A comment node is refused with an exception, not answered with false, so callers have to
    // sort comments out before they ask.
    EXPECT_THROW(DOMNode::isPreWS(document->createComment(u"x"_s)),
                 Platform::InternalInconsistency);
}

TEST(QHTML2ConverterPassTest, MovedNodesKeepTheirLook)
{
    auto document = parse(
        u"<body><p id=\"1\" style=\"color: red\">red<b id=\"2\">bold</b></p><p id=\"3\"></p>"
        "<p id=\"4\">plain</p><p id=\"5\"></p></body>"_s);
    VKTQHTML2ConverterContext context(document.get());
    // No id pass has run, so the counter is set by hand to the highest id in the markup. Creating
    // an element counts up first and then uses the number, so the next one is 6; a lower start
    // could give an id that is already taken.
    context.setCurrentID(5);
    // A text node whose colour would change is wrapped in a new span carrying the old one.
    context.transferChildren(byId(*document, u"1"_s), byId(*document, u"3"_s));
    EXPECT_TRUE(context.domChanged());
    EXPECT_EQ(HTMLSerializer::innerHTML(byId(*document, u"3"_s)),
              u"<span id=\"6\" style=\"color: rgb(255, 0, 0);\">red</span><b id=\"2\" "
              "style=\"color: rgb(255, 0, 0);\">bold</b>"_s);
    // A text node whose computed style does not change stays unwrapped.
    context.transferChildren(byId(*document, u"4"_s), byId(*document, u"5"_s));
    EXPECT_EQ(HTMLSerializer::innerHTML(byId(*document, u"5"_s)), u"plain"_s);

    // Alignment across a move, from the earlier value and direction.
    struct Case
    {
        QString alignment;
        QString direction;
        QString expected;
    };
    const QList<Case> cases {
        { u"start"_s, u"ltr"_s, u"left"_s },   { u"start"_s, u"rtl"_s, u"right"_s },
        { u"start"_s, u"auto"_s, u"start"_s }, { u"end"_s, u"ltr"_s, u"right"_s },
        { u"end"_s, u"rtl"_s, u"left"_s },     { u"end"_s, u"auto"_s, u"end"_s },
        { u"right"_s, u"rtl"_s, u"right"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.alignment + u' ' + c.direction));
        Element *p = byId(*document, u"4"_s);
        // Every round starts from center, which is none of the expected values, so each case has
        // to write something. With start and ltr, for example, the earlier alignment resolves to
        // left, center differs from it, and left is set. With the direction auto there is no side
        // to resolve to, and start or end is written as it is.
        p->setAttribute(u"style"_s, u"text-align: center;"_s);
        DOMNode::ensureTextAlignment(p, c.alignment, c.direction, context.styleEngine());
        EXPECT_EQ(p->attribute(u"style"_s), u"text-align: "_s + c.expected + u';');
    }
    // Unchanged alignment sets nothing.
    Element *p = byId(*document, u"4"_s);
    // Without a style the paragraph computes to start, the same as the earlier value. Nothing may
    // then be written, not even the equivalent left that the same pair gave in the loop.
    p->removeAttribute(u"style"_s);
    DOMNode::ensureTextAlignment(p, u"start"_s, u"ltr"_s, context.styleEngine());
    EXPECT_FALSE(p->hasAttribute(u"style"_s));
}

TEST(QHTML2ConverterPassTest, ContextRemovesTransfersAndDissolves)
{
    struct Case
    {
        const char *name;
        QString body;
        QString removedId;
        bool secondPass;
        QString expected;
    };
    // Removing a node also takes away the ancestors it leaves empty, until something has to stay.
    // In the second case b 2 goes, then the anchor without attributes, then paragraph 1, and only
    // paragraph 4 is left. An anchor with attributes stops the climb and gets a span with a blank,
    // a table cell gets a paragraph with a br, and the body itself is never removed.
    const QList<Case> cases {
        { "anchor with attributes keeps a space",
          u"<p id=\"1\"><a id=\"2\" href=\"x\"><b id=\"3\">a</b></a></p>"_s, u"3"_s, false,
          u"<p id=\"1\"><a id=\"2\" href=\"x\"><span id=\"11\"> </span></a></p>"_s },
        { "anchor without attributes goes",
          u"<p id=\"1\"><a><b id=\"2\">a</b></a></p><p id=\"4\">b</p>"_s, u"2"_s, false,
          u"<p id=\"4\">b</p>"_s },
        { "an emptied cell keeps an empty line",
          u"<table id=\"1\"><tbody id=\"2\"><tr id=\"3\"><td id=\"4\"><p id=\"5\">a</p></td>"
          "</tr></tbody></table>"_s,
          u"5"_s, false,
          u"<table id=\"1\"><tbody id=\"2\"><tr id=\"3\"><td id=\"4\"><p id=\"11\"><br "
          "id=\"12\"></p></td></tr></tbody></table>"_s },
        { "emptied ancestors go up to the body", u"<div id=\"1\"><p id=\"2\">a</p></div>"_s, u"2"_s,
          false, u""_s },
        { "first pass: a trailing br stays",
          u"<p id=\"1\"><b id=\"2\">a</b><span id=\"3\">b</span><br id=\"4\"></p>"_s, u"2"_s, false,
          u"<p id=\"1\"><span id=\"3\">b</span><br id=\"4\"></p>"_s },
        { "second pass: a trailing br moves into a new p",
          u"<p id=\"1\"><b id=\"2\">a</b><span id=\"3\">b</span><br id=\"4\"></p>"_s, u"2"_s, true,
          u"<p id=\"1\"><span id=\"3\">b</span></p><p id=\"11\"><br id=\"4\"></p>"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = parse(u"<body>"_s + c.body + u"</body>"_s);
        VKTQHTML2ConverterContext context(document.get());
        // 10 lies above every id in the cases, so whatever the context creates during the removal
        // can be told from the old elements as 11 and 12 in the expected markup.
        context.setCurrentID(10);
        // Has to be set before the removal, which acts on it. The last two cases have the same
        // markup and remove the same node; this flag alone decides whether br 4 stays in paragraph
        // 1 or moves out into paragraph 11.
        context.setIsSecondPass(c.secondPass);
        context.removeNode(byId(*document, c.removedId));
        EXPECT_TRUE(context.domChanged());
        EXPECT_EQ(bodyHTML(*document), c.expected);
    }

    // Into the source's own parent: the children, in order, before the source.
    auto document = parse(u"<body><div id=\"1\"><p id=\"2\">a</p><p id=\"3\">b</p></div>"
                          "<p id=\"4\">t<b id=\"5\">x</b></p></body>"_s);
    VKTQHTML2ConverterContext context(document.get());
    context.setCurrentID(5);
    context.transferChildren(byId(*document, u"1"_s), document->body());
    // The 42 characters are the two paragraphs with 15 each and the 12 of the div's start tag. The
    // div stays behind emptied: transferring children does not remove their source.
    EXPECT_EQ(bodyHTML(*document).left(42), u"<p id=\"2\">a</p><p id=\"3\">b</p><div id=\"1\">"_s);
    // Dissolving: text wrapped in a new span, then the element, where the dissolved one stood.
    context.dissolveElement(byId(*document, u"4"_s));
    // Paragraph 4 was the last child of the body, so its former contents now end the body. The
    // text gets its span although the paragraph set no style; b 5 moves as it is and keeps its id.
    EXPECT_TRUE(bodyHTML(*document).endsWith(u"<span id=\"6\">t</span><b id=\"5\">x</b>"_s));
    // A clone and every element in it get new ids.
    Element *clone = context.cloneElement(byId(*document, u"1"_s)->parentElement());
    EXPECT_EQ(clone->id(), u"7"_s);
    EXPECT_EQ(clone->firstElementChild()->id(), u"8"_s);
    // The body contains b 5, so appending it there would close a circle in the tree. The DOM
    // refuses this with an exception and not with a return value.
    EXPECT_THROW(byId(*document, u"5"_s)->appendChild(document->body()), DOMException);
}

TEST(QHTML2ConverterPassTest, NewIdsStayWithinWhatTheLookupTablesKeep)
{
    // The tables keep element numbers as signed 32-bit values (and 4294967295 is no element).
    auto document = parse(u"<body><p id=\"2147483647\">a</p><p id=\"7\">b</p></body>"_s);
    VKTQHTML2ConverterContext context(document.get());
    // One below the limit: the next element still gets the last number allowed, and only the one
    // after it runs over.
    context.setCurrentID(2147483646U);
    Element *first = context.createElement(u"span"_s);
    EXPECT_EQ(first->id(), u"2147483647"_s);
    // Past 2147483647 the body is numbered afresh and numbering goes on from there.
    Element *next = context.createElement(u"span"_s);
    EXPECT_EQ(document->body()->id(), u"0"_s);
    EXPECT_EQ(byId(*document, u"1"_s)->textContent(), u"a"_s);
    EXPECT_EQ(byId(*document, u"2"_s)->textContent(), u"b"_s);
    // Numbering the two paragraphs 1 and 2 leaves the counter at 3, one above the last id given.
    // Creating an element counts up before using the number, so the new span is 4 and 3 stays
    // unused.
    EXPECT_EQ(next->id(), u"4"_s);
}

TEST(QHTML2ConverterPassTest, CommentsLeaveTheBodyOnly)
{
    // The comments stand in the head, between head and body, inside the paragraph and after it.
    // The last two have to go and the first has to stay. The one in between belongs to the root
    // element and appears in neither of the two strings compared.
    auto document = parse(u"<html><head><!--h--><title>t</title></head><!--between--><body>"
                          "<p id=\"1\">a<!--c-->b</p><!--d--></body></html>"_s);
    VKTQHTML2ConverterContext context(document.get());
    EXPECT_EQ(afterPass<VKTQHTML2ConverterRemoveCommentPass>(*document, context),
              u"<p id=\"1\">ab</p>"_s);
    EXPECT_TRUE(HTMLSerializer::innerHTML(document->head()).startsWith(u"<!--h-->"_s));
}

TEST(QHTML2ConverterPassTest, TheHeadGetsWhatEveryStoredTextCarries)
{
    // Taken from the pass itself, so the expected heads follow the rule when it changes. Only the
    // case that completes an existing table rule spells the declarations out.
    const QString tableRule = VKTQHTML2ConverterPrePassAndHeaderCheck::tableRule();
    // The %1 in here is the version, not the %1 of the expected heads. It is filled in before this
    // text is put into them.
    const QString identifying
        = u"<meta name=\"applicationVersion\" content=\"%1\"><meta name=\"application\" "
          "content=\"MacOS\"><meta name=\"generator\" content=\"QHTML1 to QHTML2 converter\">"_s;
    struct Case
    {
        const char *name;
        QString head;
        QString expected; // %1: the identifying meta elements, %2: the table rule
    };
    // The identifying meta elements come right after the first meta element, whichever declaration
    // that is. A content type counts only when its letters match exactly, so one with UTF-8 in
    // capitals gets a second one beside it. Style sheets are written anew from their parsed rules:
    // color: red returns as color: red; and the @media block of the table rule case does not
    // return at all. Of the meta elements of an earlier conversion the version and the generator
    // go, while the author stays.
    const QList<Case> cases {
        { "empty head", u""_s,
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">%1<meta "
          "charset=\"utf-8\"><title></title><style>%2</style>"_s },
        { "both declarations present",
          u"<meta charset=\"utf-8\"><meta http-equiv=\"Content-Type\" content=\"text/html; "
          "charset=utf-8\"><title>T</title>"_s,
          u"<meta charset=\"utf-8\">%1<meta http-equiv=\"Content-Type\" content=\"text/html; "
          "charset=utf-8\"><title>T</title><style>%2</style>"_s },
        { "a content type in other case does not count",
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title>T"
          "</title>"_s,
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">%1<meta "
          "charset=\"utf-8\"><meta http-equiv=\"Content-Type\" content=\"text/html; "
          "charset=UTF-8\"><title>T</title><style>%2</style>"_s },
        { "two style sheets each get the table rule",
          u"<title>T</title><style>p { color: red }</style><style>b { color: blue }</style>"_s,
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">%1<meta "
          "charset=\"utf-8\"><title>T</title><style>p { color: red; } %2</style><style>b { "
          "color: blue; } %2</style>"_s },
        { "a table rule is completed, a list with td is not the table rule",
          u"<title>T</title><style>table { color: red } table, td { margin: 0 } @media print { "
          "p { color: red } }</style>"_s,
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">%1<meta "
          "charset=\"utf-8\"><title>T</title><style>table { color: red; table-layout: fixed; "
          "word-wrap: break-word; border-collapse: collapse; } table, td { margin: 0; }</style>"_s },
        { "an earlier conversion's identifying meta elements are replaced",
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><meta "
          "name=\"applicationVersion\" content=\"0.0.1\"><meta name=\"generator\" "
          "content=\"LibreOffice\"><meta charset=\"utf-8\"><meta name=\"author\" "
          "content=\"A\"><title>T</title>"_s,
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">%1<meta "
          "charset=\"utf-8\"><meta name=\"author\" content=\"A\"><title>T</title>"
          "<style>%2</style>"_s },
        { "a list with td alone gets the rule added",
          u"<title>T</title><style>table, td { margin: 0 }</style>"_s,
          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">%1<meta "
          "charset=\"utf-8\"><title>T</title><style>table, td { margin: 0; } %2</style>"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // By the HTML parsing rules, text after the head opens the body at that point, and the
        // body tag that follows adds no second one. The word must therefore not turn up in the
        // head compared below.
        auto document
            = parse(u"<html><head>"_s + c.head + u"</head>text<body><p>a</p></body></html>"_s);
        VKTQHTML2ConverterContext context(document.get());
        afterPass<VKTQHTML2ConverterPrePassAndHeaderCheck>(*document, context);
        EXPECT_EQ(HTMLSerializer::innerHTML(document->head()),
                  QString(c.expected)
                      .replace(u"%1"_s, identifying.arg(QString::fromUtf8(Tavrel::versionString())))
                      .replace(u"%2"_s, tableRule));
    }
    // Text and comments directly in the root element go; head and body stay.
    auto document = parse(u"<html><head></head><body><p>a</p></body></html>"_s);
    // Both nodes are put in through the DOM because the parser would not leave the text there: it
    // would move it into the body.
    document->documentElement()->insertBefore(document->createComment(u"c"_s), document->body());
    document->documentElement()->insertBefore(document->createTextNode(u"t"_s), document->body());
    VKTQHTML2ConverterContext context(document.get());
    afterPass<VKTQHTML2ConverterPrePassAndHeaderCheck>(*document, context);
    EXPECT_EQ(document->documentElement()->childCount(), 2);
}

TEST(QHTML2ConverterPassTest, AStoredTextConvertedAgainComesBackUnchanged)
{
    // An edited memo is converted at every save: its stored form must not grow.
    for (const QString &html :
         { u"<p>a</p>"_s,
           u"<html><head><title>T</title><style>p { color: red }</style></head><body><p>a "
           "<b>b</b></p><table><tr><td>c</td></tr></table></body></html>"_s }) {
        SCOPED_TRACE(qPrintable(html));
        // One converter does both runs of a text, so nothing it keeps from the first run may
        // change the second.
        VKTQHTML2Converter converter;
        bool isValid = false;
        bool equal = false;
        const QString stored = converter.QHTML2StringFromQHTML1String(
            html, &isValid, &equal, VKTProjectAction::QHTML2ComparisonOptions, nullptr);
        // Ends the test at once. An empty result would be fed back in, could come back just as
        // empty, and would then pass for a text that did not change.
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_EQ(converter.QHTML2StringFromQHTML1String(
                      stored, &isValid, &equal, VKTProjectAction::QHTML2ComparisonOptions, nullptr),
                  stored);
    }
}

TEST(QHTML2ConverterPassTest, EveryElementGetsAUniquePositiveId)
{
    struct Case
    {
        const char *name;
        QString body; // inside <body%1>
        QString bodyAttributes;
        QString expected;
        // What the context's counter holds after the pass; later elements are numbered from there.
        quint32 currentID;
    };
    // The counter ends in one of two ways. When ids are kept it is the highest one in use: 12, 7
    // and a new 13 give 13. When everything is renumbered it is one above the last id given: three
    // elements get 1 to 3 and the counter is 4. The body's id takes part as well. It gives the 6
    // for the body without elements, and as 3000000000 it forces the renumbering although the
    // paragraphs' ids are fine.
    const QList<Case> cases {
        { "unique ids stay, a missing one takes the next above the highest",
          u"<p id=\"3\"><b id=\"9\">a</b><i id=\"4\">b</i><span>c</span></p>"_s, u""_s,
          u"<p id=\"3\"><b id=\"9\">a</b><i id=\"4\">b</i><span id=\"10\">c</span></p>"_s, 10 },
        { "a duplicate renumbers everything in order",
          u"<p id=\"5\"><b id=\"5\">a</b><i id=\"7\">b</i></p>"_s, u" id=\"8\""_s,
          u"<p id=\"1\"><b id=\"2\">a</b><i id=\"3\">b</i></p>"_s, 4 },
        { "0 counts as used but is replaced, -2 is no id", u"<p id=\"0\">a</p><p id=\"-2\">b</p>"_s,
          u""_s, u"<p id=\"1\">a</p><p id=\"2\">b</p>"_s, 2 },
        { "a number followed by letters counts as the number and is written as it",
          u"<p id=\"12abc\">a</p><p id=\"+7\">b</p><p>c</p>"_s, u""_s,
          u"<p id=\"12\">a</p><p id=\"7\">b</p><p id=\"13\">c</p>"_s, 13 },
        { "two ids of one leading number are duplicates: everything renumbered",
          u"<p id=\"12abc\">a</p><p id=\"12def\">b</p>"_s, u""_s,
          u"<p id=\"1\">a</p><p id=\"2\">b</p>"_s, 3 },
        { "a leading number that another element has as its id is a duplicate",
          u"<p id=\"12abc\">a</p><p id=\"12\">b</p><p id=\"007\">c</p>"_s, u""_s,
          u"<p id=\"1\">a</p><p id=\"2\">b</p><p id=\"3\">c</p>"_s, 4 },
        { "new ids start above a leading number", u"<p id=\"99abc\">a</p><p>b</p>"_s, u""_s,
          u"<p id=\"99\">a</p><p id=\"100\">b</p>"_s, 100 },
        { "a body without elements: its own id", u"text"_s, u" id=\"6\""_s, u"text"_s, 6 },
        { "ids past what the lookup tables keep (signed 32-bit) renumber the body",
          u"<p>a</p><p id=\"5\">b</p>"_s, u" id=\"3000000000\""_s,
          u"<p id=\"1\">a</p><p id=\"2\">b</p>"_s, 3 },
        { "the highest id the tables keep stays",
          u"<p id=\"2147483646\">a</p><p id=\"2147483647\">b</p>"_s, u""_s,
          u"<p id=\"2147483646\">a</p><p id=\"2147483647\">b</p>"_s, 2147483647U },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The attributes go straight behind the tag name, so a case that has some must begin them
        // with a blank.
        auto document = parse(u"<body"_s + c.bodyAttributes + u'>' + c.body + u"</body>"_s);
        VKTQHTML2ConverterContext context(document.get());
        EXPECT_EQ(afterPass<VKTQHTML2ConverterCheckIDsPass>(*document, context), c.expected);
        EXPECT_EQ(context.currentID(), c.currentID);
    }
}

TEST(QHTML2ConverterPassTest, StoredFormClosesVoidElementsOnOneLine)
{
    struct Case
    {
        QString html;
        QString expected;
    };
    // Void elements get their slash with or without attributes; the bare col is the one that stays
    // as written. CR LF, CR and LF are dropped without a replacement, in attribute values too: a,
    // b, c and d on four lines become abcd, while the tab in the text stays. A doctype is added,
    // followed by a line break, only if the text has none.
    const QList<Case> cases {
        { u"<html><head><meta charset=\"utf-8\"></head><body><br><br id=\"1\"><img src=\"a\">"
          "<hr id=\"2\"></body></html>"_s,
          u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head><body><br/><br "
          "id=\"1\"/><img src=\"a\"/><hr id=\"2\"/></body></html>"_s },
        { u"<table><colgroup span=\"2\"><col><col width=\"50\"></colgroup></table>"_s,
          u"<!DOCTYPE html>\n<table><colgroup span=\"2\"><col><col width=\"50\"/></colgroup>"
          "</table>"_s },
        { u"<p title=\"a\r\nb\rc\nd\">e\r\nf\tg</p>"_s,
          u"<!DOCTYPE html>\n<p title=\"abcd\">ef\tg</p>"_s },
        { u"<!DOCTYPE html><p></p>"_s, u"<!DOCTYPE html><p></p>"_s },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VKTQHTML2Converter::formatQHTML2Code(c.html), c.expected);
}

namespace {

// A pass that changes what the text says: "first" becomes "last".
class WordChangingPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    // Returns true and sets no error, so as far as the converter can tell the pass went well. Only
    // the comparison of the contents before and after can notice the change.
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *) override
    {
        Element *body = context.DOMDocument()->body();
        // Walks the tree in document order from the body. Giving the body as the limit keeps the
        // walk from going on beyond it.
        for (Node *node = body; node; node = node->nextInTree(body)) {
            // QString::replace changes the string it is called on, so the pass works on a copy and
            // hands the result back through setData.
            if (Text *text = node->asText())
                text->setData(QString(text->data()).replace(u"first"_s, u"last"_s));
        }
        return true;
    }
};

} // namespace

TEST(QHTML2ConverterPassTest, ConverterEntryChecksAndFailures)
{
    // The doctype goes in front of a text without one; the result is valid and one line.
    {
        VKTQHTML2Converter converter;
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        const QString result = converter.QHTML2StringFromQHTML1String(
            u"  <p>a\nb</p>  "_s, &isValid, &equal, VKTProjectAction::QHTML2ComparisonOptions,
            &error);
        EXPECT_TRUE(isValid);
        EXPECT_TRUE(equal);
        EXPECT_FALSE(error);
        EXPECT_TRUE(result.startsWith(u"<!DOCTYPE html>\n<html><head>"_s));
        // This one line break is the one after the added doctype. formatQHTML2Code drops line
        // breaks without putting anything in their place, so a break still between a and b at that
        // point would join them to ab.
        EXPECT_EQ(result.count(u'\n'), 1);
        // The line break is a blank, as the text shows it.
        EXPECT_TRUE(result.contains(u">a b<"_s)) << qPrintable(result);
        // Turning the line break into a blank does not count as changed white space, because the
        // two show the same.
        EXPECT_FALSE(converter.whitespaceChanged());
        EXPECT_TRUE(VKTQHTML2Validator().validateHTMLString(result));
    }
    // Ids past the signed 32-bit range, which the lookup tables cannot keep (a text with them
    // was written and validated, and then refused by the comparison with 141): the body is
    // numbered afresh, and the text compares and stores.
    {
        VKTQHTML2Converter converter;
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        const QString result = converter.QHTML2StringFromQHTML1String(
            u"<body id=\"3000000000\"><p id=\"2999999999\">a</p><p>b</p></body>"_s, &isValid,
            &equal, VKTProjectAction::QHTML2ComparisonOptions, &error);
        EXPECT_TRUE(isValid);
        EXPECT_TRUE(equal) << qPrintable(error.debugDescription());
        // The first paragraph is 1 again, and its text has been wrapped in a span. The span's
        // number is left open, since it depends on how the passes create elements.
        EXPECT_TRUE(result.contains(u"<p id=\"1\"><span id=\""_s)) << qPrintable(result);
        EXPECT_FALSE(result.contains(u"id=\"2999999999\""_s)) << qPrintable(result);
    }
    // A frameset stands where the body would: no text to convert, also once the head check has
    // taken it out of the root element.
    {
        VKTQHTML2Converter converter;
        // Starts as true, so the false expected below shows that the converter really wrote the
        // outcome and did not just leave it alone.
        bool isValid = true;
        Platform::Error error;
        EXPECT_TRUE(converter
                        .QHTML2StringFromQHTML1String(
                            u"<html><head></head><frameset><frame src=\"a.html\"></frameset>"
                            "</html>"_s,
                            &isValid, nullptr, 25, &error)
                        .isNull());
        EXPECT_FALSE(isValid);
        EXPECT_EQ(error.code(), 153);
        EXPECT_EQ(error.localizedDescription(),
                  u"DOM document is nil, probably because a frameset has been used."_s);
    }
    // A null text is refused at once.
    {
        VKTQHTML2Converter converter;
        bool isValid = true;
        Platform::Error error;
        // QString() is a null string, not merely an empty one. It has a code of its own, 152, so
        // it can be told from the 153 of a text whose document has no body.
        EXPECT_TRUE(converter.QHTML2StringFromQHTML1String(QString(), &isValid, nullptr, 25, &error)
                        .isNull());
        EXPECT_FALSE(isValid);
        EXPECT_EQ(error.code(), 152);
        EXPECT_EQ(error.localizedDescription(), u"QHTML1 string must not be nil."_s);
    }
    // With neither outcome asked for, no check runs: a text whose contents change comes back.
    {
        const QString changing = u"<p>first</p>"_s;
        // A copy of the regular table with one more entry at its end, so the words change after
        // all the regular passes have run. An entry holds a function that makes the pass and the
        // message for its failure, not the pass itself.
        QList<VKTQHTML2Converter::Pass> passes = VKTQHTML2Converter::passTable();
        passes.append({ []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                           return std::make_unique<WordChangingPass>();
                       },
                        "Word changing pass failed." });
        VKTQHTML2Converter converter(passes);
        bool equal = true;
        Platform::Error error;
        // Asking for equal alone is enough to have the contents compared. first has become last,
        // so the text is refused with 154. The same converter returns the same text below, where
        // neither outcome is asked for.
        EXPECT_TRUE(
            converter.QHTML2StringFromQHTML1String(changing, nullptr, &equal, 25, &error).isNull());
        EXPECT_FALSE(equal);
        EXPECT_EQ(error.code(), 154);
        EXPECT_FALSE(converter.QHTML2StringFromQHTML1String(changing, nullptr, nullptr, 25, nullptr)
                         .isEmpty());
    }
    // White space kept and unchanged: a comparison without bit 8 is strict and passes.
    {
        VKTQHTML2Converter converter;
        bool equal = false;
        EXPECT_FALSE(
            converter.QHTML2StringFromQHTML1String(u"<p>a b</p>"_s, nullptr, &equal, 1, nullptr)
                .isEmpty());
        EXPECT_TRUE(equal);
        EXPECT_FALSE(converter.whitespaceChanged());
    }
}

namespace {

// A pass that moves the body into its own child: the tree refuses it.
class ImpossibleMovePass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *) override
    {
        Element *body = context.DOMDocument()->body();
        // Needs an element in the body, so the text to convert must have one, as <p>a</p> does.
        // appendChild throws because the body contains its own child; the return after it is not
        // reached.
        body->firstElementChild()->appendChild(body);
        return true;
    }
};

class FailingPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    // Fails the regular way, by setting an error and returning false, where the pass above fails
    // by raising an exception.
    bool performWithContext(VKTQHTML2ConverterContext &, Platform::Error *error) override
    {
        Platform::setError(error, Platform::Error::make(VKTErrorDomain, 999, u"failed"_s));
        return false;
    }
};

// A pass that condenses the blanks of the body's texts, saying so or not.
template<bool SaysSo> class CondensingPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *) override
    {
        Element *body = context.DOMDocument()->body();
        for (Node *node = body; node; node = node->nextInTree(body)) {
            // Each pair of blanks becomes one, so a, two blanks and b turn into a, one blank and
            // b.
            if (Text *text = node->asText())
                text->setData(QString(text->data()).replace(u"  "_s, u" "_s));
        }
        // Written in both variants: the silent one sets false outright and so would also take back
        // what an earlier pass had announced.
        context.setWhitespaceChanged(SaysSo);
        return true;
    }
};

} // namespace

TEST(QHTML2ConverterPassTest, WhiteSpaceCountsUnlessTheOptionsOrAPassSayOtherwise)
{
    struct Case
    {
        const char *name;
        bool passSaysSo;
        quint64 options;
        bool equal;
    };
    // 9 is 8 + 1 and has the bit that ignores white space; 1 lacks it. The same condensed text
    // therefore fails with 1 and passes with 9. In the third case the options are strict again,
    // but the pass has announced the change, and that is enough for the text to count as equal.
    const QList<Case> cases {
        { "changed unannounced, compared with white space", false, 1, false },
        { "changed unannounced, compared ignoring white space", false, 9, true },
        { "announced: ignored whatever the options", true, 1, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Just two passes instead of the full table, so nothing but the condensing pass can touch
        // the blanks between a and b.
        VKTQHTML2Converter converter(
            { { []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                   return std::make_unique<VKTQHTML2ConverterCheckIDsPass>();
               },
                "Check IDs pass failed." },
              { c.passSaysSo ? []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                   // The template argument has to be known when compiling, so the flag of the case
                   // can only choose between two finished functions. Neither lambda captures
                   // anything and both have the same signature, so the conditional operator can
                   // turn them into one function pointer type.
                   return std::make_unique<CondensingPass<true>>();
               }
                             : []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                                   return std::make_unique<CondensingPass<false>>();
                               },
                "Condensing pass failed." } });
        // Starts as the opposite of what is expected, so a converter that never wrote the outcome
        // would fail in every case.
        bool equal = !c.equal;
        Platform::Error error;
        const QString result = converter.QHTML2StringFromQHTML1String(
            u"<p><span>a  b</span></p>"_s, nullptr, &equal, c.options, &error);
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(result.isNull(), !c.equal);
        // Repeats what the pass said, not what the comparison found: it is false in the first two
        // cases although their blanks were condensed too.
        EXPECT_EQ(converter.whitespaceChanged(), c.passSaysSo);
        if (!c.equal)
            EXPECT_EQ(error.code(), 154);
    }
}

TEST(QHTML2ConverterPassTest, AFailedOrRaisingPassFailsTheTextOnly)
{
    {
        VKTQHTML2Converter converter({ { []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                                            return std::make_unique<ImpossibleMovePass>();
                                        },
                                         "Impossible pass failed." } });
        bool isValid = true;
        bool equal = true;
        Platform::Error error;
        EXPECT_TRUE(
            converter.QHTML2StringFromQHTML1String(u"<p>a</p>"_s, &isValid, &equal, 25, &error)
                .isNull());
        EXPECT_FALSE(isValid);
        EXPECT_FALSE(equal);
        // The exception does not leave the converter. It becomes an ordinary failure with code 129
        // and a general description, while its own text is kept in the error's user info.
        EXPECT_EQ(error.code(), 129);
        EXPECT_EQ(error.localizedDescription(), u"Caught an exception during conversion."_s);
        EXPECT_FALSE(error.userInfoValue(VKTThrownExceptionErrorKey).toString().isEmpty());
        // The next text converts as before.
        VKTQHTML2Converter sound;
        EXPECT_FALSE(sound.QHTML2StringFromQHTML1String(u"<p>a</p>"_s, &isValid, &equal, 25, &error)
                         .isEmpty());
    }
    {
        VKTQHTML2Converter converter({ { []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                                            return std::make_unique<FailingPass>();
                                        },
                                         "Failing pass failed." } });
        Platform::Error error;
        EXPECT_TRUE(
            converter.QHTML2StringFromQHTML1String(u"<p>a</p>"_s, nullptr, nullptr, 25, &error)
                .isNull());
        // The error set by the pass reaches the caller with its own code.
        EXPECT_EQ(error.code(), 999);
    }
    // Adding a pass to the regular table or taking one out means changing this number as well.
    EXPECT_EQ(VKTQHTML2Converter::passTable().size(), 28);
}

TEST(QHTML2ConverterPassTest, ConvertsOnTheCallersThreadWhileTheMainThreadWaits)
{
    QString result;
    bool isValid = false;
    bool equal = false;
    // The main thread blocks in join(): a conversion that needed it would never end.
    std::thread worker([&] {
        VKTQHTML2Converter converter;
        result = converter.QHTML2StringFromQHTML1String(u"<p><b>a</b> b</p>"_s, &isValid, &equal,
                                                        VKTProjectAction::QHTML2ComparisonOptions,
                                                        nullptr);
    });
    worker.join();
    EXPECT_TRUE(isValid);
    EXPECT_TRUE(equal);
    // The paragraph is 1, the bold element 2, and the bare text after it gets a span numbered 3.
    // The blank before b stays inside that span, so the two words do not run together.
    EXPECT_TRUE(result.contains(u"<b id=\"2\">a</b><span id=\"3\"> b</span>"_s))
        << qPrintable(result);
}
