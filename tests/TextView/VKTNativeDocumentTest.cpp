// The master copy of a loaded text: what the page is served (nothing that runs or reaches out,
// the stored text unchanged), the repairs of the older table kind, normalising and content.

#include "TextView/VKTNativeDocument.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"
#include "TextView/VKTNativeStyleCascade.h"

#include "TestSupport/TavrelTest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// Cuts the body element, tags included, out of serialised markup, so that a comparison is not
// touched by what serving adds to the head. It relies on both tags being there. A closing tag
// typed as text is escaped in the markup and is not mistaken for the real one.
QString bodyMarkup(const QString &served)
{
    // The search text has no closing bracket, so a body tag with attributes is found too.
    const qsizetype start = served.indexOf(u"<body"_s);
    // 7 is the length of the end tag, which belongs to the result. In "<html><body>x</body>" the
    // start is 6 and the end tag is at 13, so 13 - 6 + 7 = 14 characters are taken:
    // "<body>x</body>".
    return served.mid(start, served.indexOf(u"</body>"_s) - start + 7);
}

// The expected bodies are compared as whole strings, so the cases fix what has to stay as well as
// what has to go: ids, image sources, the https link and the text of a link that lost its href.
TEST(VKTNativeDocument, TheServedCopyHoldsNothingThatRunsOrReachesOut)
{
    // The inputs are spelled awkwardly on purpose: one handler name is in capitals, and one link
    // has a blank before a scheme in mixed case. Matching has to ignore both. For a link just the
    // href goes, and for a script, frame, object or embed the whole element goes.
    const struct
    {
        const char *name;
        QString body;
        QString served;
    } cases[] = {
        { "script", u"<p id=\"1\">a<script>alert(1)</script></p>"_s,
          u"<body><p id=\"1\">a</p></body>"_s },
        { "handlers",
          u"<p id=\"1\" onclick=\"x()\" ONMOUSEOVER=\"y()\">a<img id=\"2\" src=\"a.png\" onerror=\"z()\"></p>"_s,
          u"<body><p id=\"1\">a<img id=\"2\" src=\"a.png\"></p></body>"_s },
        { "javascript: and data: links",
          u"<p id=\"1\"><a id=\"2\" href=\" JavaScript:alert(1)\">a</a><a id=\"3\" href=\"data:text/html,x\">b</a><a id=\"4\" href=\"https://x.invalid/\">c</a></p>"_s,
          u"<body><p id=\"1\"><a id=\"2\">a</a><a id=\"3\">b</a><a id=\"4\" href=\"https://x.invalid/\">c</a></p></body>"_s },
        { "frames and plug-ins",
          u"<p id=\"1\">a</p><iframe src=\"x\"></iframe><object data=\"x\"></object><embed src=\"x\">"_s,
          u"<body><p id=\"1\">a</p></body>"_s },
        { "typed quotes and a separator stay",
          u"<p id=\"1\">\u201Cq\u201D \u2028 &lt;/script&gt;</p>"_s,
          u"<body><p id=\"1\">\u201Cq\u201D \u2028 &lt;/script&gt;</p></body>"_s },
    };
    for (const auto &c : cases) {
        const QString markup = u"<html><head></head><body>%1</body></html>"_s.arg(c.body);
        VKTNativeDocument document(markup);
        // Serialised before serving and compared afterwards: removals made in the tree itself
        // instead of in a copy would show up here, and stored text would be lost with them.
        const QString before = document.outerHTML();
        const QString served = QString::fromUtf8(document.servedMarkup());
        EXPECT_EQ(bodyMarkup(served), c.served) << c.name;
        EXPECT_EQ(document.outerHTML(), before) << c.name << ": the master copy changed";
    }
    // The head needs a document of its own, because the cases above compare bodies alone. A base
    // would redirect every relative address of the page and a refresh would leave it, so both go,
    // while the charset declaration stays.
    VKTNativeDocument document(
        u"<head><base href=\"https://x.invalid/\"><meta http-equiv=\"Refresh\" "
        "content=\"0; url=https://x.invalid/\"><meta charset=\"utf-8\"></head>"
        "<body></body>"_s);
    const QString served = QString::fromUtf8(document.servedMarkup());
    EXPECT_FALSE(served.contains(u"<base"_s));
    // The value of http-equiv is not case-sensitive in HTML, and the input writes it with a
    // capital, so the search ignores case.
    EXPECT_FALSE(served.contains(u"Refresh"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(served.contains(u"<meta charset=\"utf-8\">"_s));
    // Just the beginning of the policy is compared, up to the rule that forbids scripts. Further
    // rules after it can change without breaking this test.
    EXPECT_TRUE(served.contains(
        u"<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none';"_s));
}

// A paragraph of lines as a plain text's page holds them is served with each line a block of its
// own (one inline layout of the whole text cost the page seconds a change at 5 MB); anything
// else in the paragraph keeps it as it is, and the master copy never changes.
TEST(VKTNativeDocument, AParagraphOfLinesIsServedWithALineABlock)
{
    // The first case is the shape that gets marked: bare spans with a break between each two,
    // where an empty span stands for an empty line. The others each depart from it in one respect,
    // such as a missing span after the last break or a style on one line, and have to stay
    // unmarked.
    const struct
    {
        const char *name;
        QString body;
        bool marked;
    } cases[] = {
        { "lines of a plain text",
          u"<p id=\"1\"><span id=\"2\">a</span><br id=\"3\"><span id=\"4\"></span><br id=\"5\">"
          "<span id=\"6\">b</span></p>"_s,
          true },
        { "one line", u"<p id=\"1\"><span id=\"2\">a</span></p>"_s, false },
        { "ending in a break",
          u"<p id=\"1\"><span id=\"2\">a</span><br id=\"3\"><span id=\"4\">b</span><br id=\"5\"></p>"_s,
          false },
        { "two runs on one line",
          u"<p id=\"1\"><span id=\"2\">a</span><span id=\"3\">b</span><br id=\"4\"><span id=\"5\">c</span></p>"_s,
          false },
        { "text beside the lines",
          u"<p id=\"1\"><span id=\"2\">a</span><br id=\"3\">x<span id=\"4\">b</span></p>"_s,
          false },
        { "a styled line",
          u"<p id=\"1\"><span id=\"2\" style=\"color: red\">a</span><br id=\"3\"><span id=\"4\">b</span></p>"_s,
          false },
        { "bold inside a line",
          u"<p id=\"1\"><span id=\"2\"><b id=\"5\">a</b></span><br id=\"3\"><span id=\"4\">b</span></p>"_s,
          false },
        { "a heading",
          u"<h1 id=\"1\"><span id=\"2\">a</span><br id=\"3\"><span id=\"4\">b</span></h1>"_s,
          false },
    };
    for (const auto &c : cases) {
        const QString markup = u"<html><head></head><body>%1</body></html>"_s.arg(c.body);
        VKTNativeDocument document(markup);
        const QString before = document.outerHTML();
        const QString served = QString::fromUtf8(document.servedMarkup());
        // The mark is an attribute with an empty value, put after the id the paragraph already
        // has. The search text depends on that order.
        EXPECT_EQ(served.contains(u"<p id=\"1\" data-vkt-lines=\"\">"_s), c.marked) << c.name;
        // The style rule that turns the spans into blocks goes along with the mark: a page without
        // a marked paragraph does not get the rule either.
        EXPECT_EQ(served.contains(u"p[data-vkt-lines] > span { display: block; }"_s), c.marked)
            << c.name;
        EXPECT_EQ(document.outerHTML(), before) << c.name << ": the master copy changed";
        // With the mark taken out, the served body has to equal the input letter for letter. This
        // shows that the lines become blocks through the style rule alone, with breaks, spans and
        // ids left in place, so positions found in the page still fit the master copy.
        QString unmarked = bodyMarkup(served);
        unmarked.remove(u" data-vkt-lines=\"\""_s);
        EXPECT_EQ(unmarked, u"<body>%1</body>"_s.arg(c.body)) << c.name;
    }
}

// A long document is served in two parts: the served copy of its first blocks at once, the rest
// when the copy of the whole is made. The whole copy begins with the first part in each of these
// shapes but one, a paragraph of lines whose end past the cut makes it none (the caller serves
// such a document again, whole); a document whose body does not reach past the first part has
// none.
TEST(VKTNativeDocument, TheFirstPartOfALongServedCopyBeginsIt)
{
    // Builds one paragraph of lines with a different id on each element: the paragraph is 1, line
    // i is span 2i + 2 and the break before it is 2i + 1. Three lines give spans 2, 4, 6 and
    // breaks 3, 5.
    const auto lines = [](int count, const QString &line) -> QString {
        QString body = u"<p id=\"1\">"_s;
        for (int i = 0; i < count; ++i) {
            // The break is written before every line but the first, so the paragraph ends in a
            // span. Ending in a break, it would not be served with a line a block.
            if (i)
                body += u"<br id=\"%1\">"_s.arg(2 * i + 1);
            // The arguments are filled in one after the other, so the line must not hold a place
            // marker such as %3 itself: a later call would replace it.
            body += u"<span id=\"%1\">%2 %3</span>"_s.arg(2 * i + 2).arg(line).arg(i);
        }
        return body + u"</p>"_s;
    };
    // Each paragraph carries an escaped ampersand and is followed by a newline, which becomes a
    // text node of white space between the blocks. The first part has to reproduce both exactly as
    // the whole copy does.
    const auto paragraphs = [](int count, const QString &text) {
        QString body;
        for (int i = 0; i < count; ++i)
            body += u"<p id=\"%1\">%2 &amp; %1</p>\n"_s.arg(i + 1).arg(text);
        return body;
    };
    // The accented letter takes two bytes in UTF-8, so a length counted in characters differs from
    // the length in bytes that the checks below use.
    const QString words = u"Some words of prose, \u00E9 and \u00A0 among them"_s;
    // Length alone does not give a first part: the one long text has 39 * 3000 = 117000
    // characters, well past the cut, but sits in a single text of a single block. In the last case
    // the bold element lies past the cut, so the first part treats the paragraph as lines and the
    // whole copy does not.
    const struct
    {
        const char *name;
        QString head;
        QString body;
        bool parts;
        // Whether the whole copy begins with the first part (else the page is served again).
        bool begins = true;
    } cases[] = {
        { "a plain text's lines", u"<meta charset=\"utf-8\">"_s, lines(4000, words), true },
        { "lines of a break-ended cut", QString(), lines(3000, u"x"_s), true },
        { "paragraphs", u"<title>t</title>"_s, paragraphs(3000, words), true },
        { "paragraphs in divs", QString(),
          u"<div id=\"1\" class=\"a&quot;b\">%1</div><div id=\"2\">%1</div>"_s.arg(
              paragraphs(2000, words)),
          true },
        { "lines after a table", QString(),
          QString(u"<table id=\"9\"><tr><td>a</td></tr></table>"_s).append(lines(4000, words)),
          true },
        { "one long text", QString(), u"<p id=\"1\">%1</p>"_s.arg(words.repeated(3000)), false },
        { "short", QString(), paragraphs(20, words), false },
        { "lines that end otherwise past the cut", QString(),
          lines(4000, words).replace(u"</p>"_s, u"<b id=\"9000\">end</b></p>"_s), true, false },
    };
    for (const auto &c : cases) {
        // Both values are filled in by one call, so a place marker inside the head or body would
        // not be read again. The body has attributes of its own, which have to come out the same
        // in both parts.
        VKTNativeDocument document(
            u"<!DOCTYPE html><html><head>%1</head><body id=\"0\" style=\"white-space: pre-wrap;\">"
            "%2</body></html>"_s.arg(c.head, c.body));
        // The first part is asked for before the whole, the order in which a long document is
        // served. Making it must not alter what the whole copy then holds.
        const QByteArray first = document.servedMarkupFirstPart(65536);
        const QByteArray whole = document.servedMarkup();
        // An empty result means that the document has no first part and is served in one piece.
        // The size checks below make sense only when there is one.
        EXPECT_EQ(!first.isEmpty(), c.parts) << c.name;
        if (first.isEmpty())
            continue;
        // A plain comparison of leading bytes is enough: when it holds, the rest of the page is
        // what follows after first.size() bytes, and nothing already served has to change.
        EXPECT_EQ(whole.startsWith(first), c.begins) << c.name;
        // The number passed in is a lower limit, not an exact size. The part also has to end
        // before the whole does, or nothing would be left for the second one.
        EXPECT_GE(first.size(), 65536) << c.name;
        EXPECT_LT(first.size(), whole.size()) << c.name;
        // Serving from serialised markup has to give the same bytes as serving from the tree, so
        // the whole copy can be made from the text alone.
        EXPECT_EQ(VKTNativeDocument::servedMarkupOf(document.outerHTML()), whole) << c.name;
    }
}

// The three id repairs build on each other. Ids that are no numbers go first, so that their
// elements count as missing one; the gaps are filled next; and the number returned by that step is
// the first free id for the duplicates.
TEST(VKTNativeDocument, RepairsOfTheOlderTableKind)
{
    // Six paragraphs with the ids 4, x, none, 4, -3 and 4294967296. The last is 2 to the power of
    // 32, one more than an unsigned 32-bit number can hold, so it counts as no id.
    VKTNativeDocument document(
        u"<head></head><body><p id=\"4\">a</p><p id=\"x\">b</p><p>c</p><p id=\"4\">d</p>"
        "<p id=\"-3\">e</p><p id=\"4294967296\">f</p></body>"_s);
    EXPECT_TRUE(document.addUTF8CharacterSetIfNeeded());
    EXPECT_EQ(document.removeNonNumericElementIDs(), 3u); // "x", "-3" and past 32 bits
    // Numbering goes on after the largest id left, which is 4. The head and the body have no id
    // either and are passed over: counting them would give a result above 9.
    const quint32 next = document.addMissingElementIDs();
    EXPECT_EQ(next, 9u); // 5, 6, 7, 8 given to the four without an id
    document.makeDuplicateElementIDsUniqueWithNextAvailableElementID(next);
    // Read in document order, the six become 4, 5, 6, 9, 7, 8. The 9 in the middle shows that
    // duplicates are dealt with after the gaps, although this paragraph stands before two of the
    // filled ones.
    QStringList ids;
    for (auto *p = document.document().body()->firstElementChild(); p; p = p->nextElementSibling())
        ids.append(p->id());
    // The first "4" keeps its id, the second gets the next free one.
    EXPECT_EQ(ids, (QStringList { u"4"_s, u"5"_s, u"6"_s, u"9"_s, u"7"_s, u"8"_s }));
    EXPECT_TRUE(document.outerHTML().contains(u"<meta charset=\"utf-8\">"_s));

    // A character set that is already declared stays, even if it is not UTF-8, and the result
    // false says that nothing was added.
    VKTNativeDocument latin(u"<head><meta charset=\"iso-8859-1\"></head><body></body>"_s);
    EXPECT_FALSE(latin.addUTF8CharacterSetIfNeeded());
}

// Neighbouring and empty text nodes do not come out of the parser, so they are made here by hand.
// A position names a text by its index in the element, and that index has to mean the same in the
// page, where the parser makes one text of the whole run.
TEST(VKTNativeDocument, NormalisingAndContent)
{
    VKTNativeDocument document(u"<body><p id=\"1\">a</p></body>"_s);
    auto &dom = document.document();
    auto *p = dom.body()->firstElementChild();
    p->appendChild(dom.createTextNode(u"b"_s));
    p->appendChild(dom.createTextNode(QString()));
    p->appendChild(dom.createTextNode(u"c"_s));
    document.normalizeBody();
    // Asserted rather than expected, because the next line goes through the first child without
    // testing it.
    ASSERT_EQ(p->childCount(), 1);
    EXPECT_EQ(p->firstChild()->asText()->data(), u"abc"_s);

    // An image counts as content without any text beside it, while blanks and newlines do not
    // count even inside a paragraph.
    const struct
    {
        const char *name;
        QString markup;
        bool hasContent;
    } cases[] = {
        { "text", u"<body><p id=\"1\">a</p></body>"_s, true },
        { "white space only", u"<body><p id=\"1\"> \n </p></body>"_s, false },
        { "an image", u"<body><p id=\"1\"><img id=\"2\" src=\"a.png\"></p></body>"_s, true },
        { "empty", u"<body></body>"_s, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VKTNativeDocument(c.markup).hasContent(), c.hasContent) << c.name;

    // After the call a body of nothing but white space has no child at all, not even an empty text
    // node.
    VKTNativeDocument blank(u"<body>  \n </body>"_s);
    blank.makeEmptyDocumentWellFormedIfNeeded();
    EXPECT_FALSE(blank.document().body()->hasChildNodes());
}

// Styles wrap the parts of text nodes they cover in spans with new ids (or restyle a span that
// holds just that part), alignments go to the blocks, the page gets the changed blocks, and the
// undo gives back the tree as it was.
TEST(VKTNativeDocument, StylesChangeTheTreeAndUndoAsOneStep)
{
    // The expected ids show the order of work. Parts are styled from the last to the first, and
    // bare text left beside them gets its spans afterwards. In "across paragraphs" the largest id
    // is 2, so "c" gets 3, "b" gets 4, and then the unstyled "a" and "d" get 5 and 6.
    const struct
    {
        const char *name;
        QString markup;
        // A JSON array of styles, each with its range as six numbers: element id, text node index
        // and offset of the start, then the same of the end. [1,0,2,1,0,4] is the first text of
        // element 1 from offset 2 to 4, the "cd" of "abcdef".
        QString styles;
        // A style is refused as a whole when nothing usable is left of it: unknown keys, values
        // out of range, or a range that cannot be found or runs backwards. Text from outside is
        // filtered as well: a quote and a semicolon in a family name are dropped, so the rest
        // stays inside the quoted name.
        QString after; // empty: refused
        // Ids of the blocks the page has to replace, in document order. The spans changed inside a
        // block are not listed, because the page gets the block anew as a whole.
        QList<int> patchedBlocks;
    } cases[] = {
        { "bold inside a text",
          u"<p id=\"1\">abcdef</p>"_s,
          uR"([{"font":{"weight":700},"encodedDOMRange":[1,0,2,1,0,4]}])"_s,
          u"<p id=\"1\"><span id=\"3\">ab</span><span id=\"2\" style=\"font-weight: 700\">cd</span><span id=\"4\">ef</span></p>"_s,
          { 1 } },
        { "a span holding the part is restyled",
          u"<p id=\"1\"><span id=\"3\">ab</span><span id=\"2\" style=\"font-weight: 700\">cd</span></p>"_s,
          uR"([{"underline":true,"encodedDOMRange":[2,0,0,2,0,2]}])"_s,
          u"<p id=\"1\"><span id=\"3\">ab</span><span id=\"2\" style=\"font-weight: 700; "
          u"text-decoration: "
          "underline\">cd</span></p>"_s,
          { 1 } },
        { "part of a span splits it",
          u"<p id=\"1\"><span id=\"2\" style=\"color: red\">abcd</span></p>"_s,
          uR"([{"underline":false,"encodedDOMRange":[2,0,1,2,0,3]}])"_s,
          u"<p id=\"1\"><span id=\"2\" style=\"color: red\">a</span><span id=\"4\" "
          "style=\"color: red; text-decoration: none\">bc</span><span id=\"3\" style=\"color: "
          "red\">d</span></p>"_s,
          { 1 } },
        { "across paragraphs",
          u"<p id=\"1\">ab</p><p id=\"2\">cd</p>"_s,
          uR"([{"font":{"style":1,"family":"Nimbus Roman","pointSize":14},"encodedDOMRange":[1,0,1,2,0,1]}])"_s,
          u"<p id=\"1\"><span id=\"5\">a</span><span id=\"4\" style=\"font-family: &quot;Nimbus "
          u"Roman&quot;; "
          "font-style: italic; font-size: 14px\">b</span></p><p id=\"2\"><span id=\"3\" "
          "style=\"font-family: &quot;Nimbus Roman&quot;; font-style: italic; font-size: "
          "14px\">c</span><span id=\"6\">d</span></p>"_s,
          { 1, 2 } },
        { "two runs of one text",
          u"<p id=\"1\">abcd</p>"_s,
          uR"([{"underline":true,"encodedDOMRange":[1,0,0,1,0,1]},
               {"foregroundColor":{"red":1,"green":0,"blue":0,"alpha":0.5},"encodedDOMRange":[1,0,2,1,0,4]}])"_s,
          u"<p id=\"1\"><span id=\"3\" style=\"text-decoration: underline\">a</span><span "
          u"id=\"4\">b</span><span "
          "id=\"2\" style=\"color: rgba(255, 0, 0, 0.5)\">cd</span></p>"_s,
          { 1 } },
        { "alignment at a caret",
          u"<p id=\"1\">ab</p><p id=\"2\">cd</p>"_s,
          uR"([{"paragraphStyle":{"alignment":2},"encodedDOMRange":[2,0,1,2,0,1]}])"_s,
          u"<p id=\"1\">ab</p><p id=\"2\" style=\"text-align: center\">cd</p>"_s,
          { 2 } },
        { "a family cannot end its declaration",
          u"<p id=\"1\">ab</p>"_s,
          uR"([{"font":{"family":"A\"; color: red"},"encodedDOMRange":[1,0,0,1,0,1]}])"_s,
          u"<p id=\"1\"><span id=\"2\" style=\"font-family: &quot;A color: red&quot;\">a</span><span id=\"3\">b</span></p>"_s,
          { 1 } },
        { "an underline from a U goes with the U around the part",
          u"<p id=\"1\"><u id=\"2\"><span id=\"3\">abcd</span></u></p>"_s,
          uR"([{"underline":false,"encodedDOMRange":[3,0,1,3,0,3]}])"_s,
          u"<p id=\"1\"><u id=\"2\"><span id=\"3\">a</span></u><span id=\"5\" "
          "style=\"text-decoration: none\">bc</span><u id=\"6\"><span "
          "id=\"4\">d</span></u></p>"_s,
          { 1 } },
        { "and from an element with an underline of its own, inside another",
          u"<p id=\"1\"><u id=\"2\"><i id=\"3\" style=\"text-decoration: "
          "underline\"><span id=\"4\">ab</span></i></u></p>"_s,
          uR"([{"underline":false,"encodedDOMRange":[4,0,0,4,0,2]}])"_s,
          u"<p id=\"1\"><i id=\"3\" style=\"text-decoration: none\"><span id=\"4\" "
          "style=\"text-decoration: none\">ab</span></i></p>"_s,
          { 1 } },
        { "unknown keys only",
          u"<p id=\"1\">ab</p>"_s,
          uR"([{"shadow":3,"encodedDOMRange":[1,0,0,1,0,1]}])"_s,
          {},
          {} },
        { "weight out of range, size not positive",
          u"<p id=\"1\">ab</p>"_s,
          uR"([{"font":{"weight":950,"pointSize":-3},"encodedDOMRange":[1,0,0,1,0,1]}])"_s,
          {},
          {} },
        { "alignment out of range",
          u"<p id=\"1\">ab</p>"_s,
          uR"([{"paragraphStyle":{"alignment":7},"encodedDOMRange":[1,0,0,1,0,1]}])"_s,
          {},
          {} },
        { "a range naming nothing",
          u"<p id=\"1\">ab</p>"_s,
          uR"([{"underline":true,"encodedDOMRange":[9,0,0,9,0,1]}])"_s,
          {},
          {} },
        { "a range of five numbers",
          u"<p id=\"1\">ab</p>"_s,
          uR"([{"underline":true,"encodedDOMRange":[1,0,0,1,0]}])"_s,
          {},
          {} },
        { "an end before the start",
          u"<p id=\"1\">ab</p><p id=\"2\">cd</p>"_s,
          uR"([{"underline":true,"encodedDOMRange":[2,0,0,1,0,1]}])"_s,
          {},
          {} },
    };
    // The underline cases rest on a CSS rule: a line drawn by an outer element runs through its
    // descendants, whatever they say themselves. Setting none on the inner span is not enough, so
    // the U is split around the part, or dropped when it holds nothing else.
    for (const auto &c : cases) {
        VKTNativeDocument document(u"<body>"_s + c.markup + u"</body>"_s);
        const QString before = document.outerHTML();
        const auto styles = QJsonDocument::fromJson(c.styles.toUtf8()).array();
        // A mistake in the JSON of a case would parse to an empty array, and a case that expects a
        // refusal would then pass for the wrong reason.
        ASSERT_FALSE(styles.isEmpty()) << c.name;
        const auto edit = document.applyStyles(styles);
        // A refusal has two sides: no edit comes back, and the tree is as it was. A half-applied
        // style would show in the second check.
        if (c.after.isEmpty()) {
            EXPECT_FALSE(edit) << c.name;
            EXPECT_EQ(document.outerHTML(), before) << c.name;
            continue;
        }
        ASSERT_TRUE(edit) << c.name;
        EXPECT_EQ(bodyMarkup(document.outerHTML()), u"<body>"_s + c.after + u"</body>"_s) << c.name;
        // The lookup table can be made of the new tree.
        EXPECT_FALSE(document.pageData().isEmpty()) << c.name;
        // Each entry of the page arguments begins with the id of the block it replaces. The ids
        // are compared as a list, so their order counts and no block may be sent twice.
        QList<int> patched;
        for (const QJsonValue &block : edit->pageArguments)
            patched.append(block.toArray().at(0).toInt());
        EXPECT_EQ(patched, c.patchedBlocks) << c.name;
        edit->undo();
        EXPECT_EQ(document.outerHTML(), before) << c.name;
    }
}

// A range from one text node to another: what lies between goes, the paragraphs merge, the page
// gets the first block anew and loses the others, and the undo gives the tree back.
TEST(VKTNativeDocument, ReplacingAcrossParagraphsMergesThem)
{
    const QString twoParagraphs = u"<p id=\"1\">ab</p><p id=\"2\">cd</p>"_s;
    const struct
    {
        const char *name;
        QString markup;
        // A text node index of -1 stands for a position in an element without text: (1, -1, 0) is
        // the inside of the empty paragraph 1. Such positions occur both as ends of the range
        // given and as the caret that comes back.
        VKTEncodedDOMRange range;
        QString text;
        // An emptied paragraph still has markup of its own here, so an empty string is free to
        // mean a refusal: ends in different table cells, ends in the wrong order, and offset 3 in
        // the two-letter text "cd".
        QString after; // empty: refused
        // The range covers the text put in. Replacing from after "a" to after "c" by "X" gives
        // "aXd" and offsets 1 to 2, and a deletion gives a caret at 1. If the text at the start is
        // emptied and removed, the caret moves to the end of the text before it.
        VKTEncodedDOMRange rangeAfter;
        // Blocks that merge into the first one or lie between the two ends. The list is empty when
        // both ends are in the same paragraph, since no block goes then.
        QList<int> removedBlocks;
    } cases[] = {
        { "a deletion over the break",
          twoParagraphs,
          VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 1),
          {},
          u"<p id=\"1\">ad</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 1, 1, 0, 1),
          { 2 } },
        { "typing over the break",
          twoParagraphs,
          VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 1),
          u"X"_s,
          u"<p id=\"1\">aXd</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 1, 1, 0, 2),
          { 2 } },
        { "only the break",
          twoParagraphs,
          VKTEncodedDOMRangeMake(1, 0, 2, 2, 0, 0),
          {},
          u"<p id=\"1\">abcd</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 2, 1, 0, 2),
          { 2 } },
        { "a paragraph between goes",
          u"<p id=\"1\">ab</p><p id=\"2\">mid</p><p id=\"3\">cd</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 1, 3, 0, 1),
          {},
          u"<p id=\"1\">ad</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 1, 1, 0, 1),
          { 2, 3 } },
        { "inline elements stay",
          u"<p id=\"1\"><i id=\"4\">a</i><b id=\"3\">bc</b></p><p id=\"2\">de</p>"_s,
          VKTEncodedDOMRangeMake(3, 0, 1, 2, 0, 1),
          {},
          u"<p id=\"1\"><i id=\"4\">a</i><b id=\"3\">b</b><span id=\"5\">e</span></p>"_s,
          VKTEncodedDOMRangeMake(3, 0, 1, 3, 0, 1),
          { 2 } },
        { "the start's text emptied",
          twoParagraphs,
          VKTEncodedDOMRangeMake(1, 0, 0, 2, 0, 1),
          {},
          u"<p id=\"1\">d</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 0),
          { 2 } },
        { "nothing left: an empty paragraph",
          twoParagraphs,
          VKTEncodedDOMRangeMake(1, 0, 0, 2, 0, 2),
          {},
          u"<p id=\"1\"></p>"_s,
          VKTEncodedDOMRangeMake(1, -1, 0, 1, -1, 0),
          { 2 } },
        { "everything of styled paragraphs: no empty span is left",
          u"<p id=\"1\"><span id=\"3\">ab</span><b id=\"4\">cd</b></p><p id=\"2\"><span "
          "id=\"5\">ef</span></p>"_s,
          VKTEncodedDOMRangeMake(3, 0, 0, 5, 0, 2),
          {},
          u"<p id=\"1\"></p>"_s,
          VKTEncodedDOMRangeMake(1, -1, 0, 1, -1, 0),
          { 2 } },
        { "both ends emptied in one paragraph: the caret after the text before",
          u"<p id=\"1\"><span id=\"3\">a</span><span id=\"4\">b</span><b id=\"5\">c</b><span "
          "id=\"6\">d</span></p>"_s,
          VKTEncodedDOMRangeMake(4, 0, 0, 6, 0, 1),
          {},
          u"<p id=\"1\"><span id=\"3\">a</span></p>"_s,
          VKTEncodedDOMRangeMake(3, 0, 1, 3, 0, 1),
          {} },
        { "from an empty paragraph",
          u"<p id=\"1\"></p><p id=\"2\">cd</p>"_s,
          VKTEncodedDOMRangeMake(1, -1, 0, 2, 0, 0),
          {},
          u"<p id=\"1\">cd</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 0),
          { 2 } },
        { "to an empty paragraph",
          u"<p id=\"1\">ab</p><p id=\"2\"></p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 2, 2, -1, 0),
          {},
          u"<p id=\"1\">ab</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 2, 1, 0, 2),
          { 2 } },
        { "typing over two empty paragraphs",
          u"<p id=\"1\"></p><p id=\"2\"></p>"_s,
          VKTEncodedDOMRangeMake(1, -1, 0, 2, -1, 0),
          u"x"_s,
          u"<p id=\"1\">x</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 1),
          { 2 } },
        { "across table cells",
          u"<table id=\"5\"><tbody id=\"6\"><tr id=\"7\"><td id=\"8\">ab</td><td "
          "id=\"9\">cd</td></tr></tbody></table>"_s,
          VKTEncodedDOMRangeMake(8, 0, 1, 9, 0, 1),
          {},
          {},
          {},
          {} },
        { "an end before the start",
          twoParagraphs,
          VKTEncodedDOMRangeMake(2, 0, 1, 1, 0, 1),
          {},
          {},
          {},
          {} },
        { "an offset past the end's text",
          twoParagraphs,
          VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 3),
          {},
          {},
          {},
          {} },
    };
    for (const auto &c : cases) {
        VKTNativeDocument document(u"<body>"_s + c.markup + u"</body>"_s);
        const QString before = document.outerHTML();
        const auto edit = document.replaceTextInRange(c.range, c.text);
        if (c.after.isEmpty()) {
            EXPECT_FALSE(edit) << c.name;
            EXPECT_EQ(document.outerHTML(), before) << c.name;
            continue;
        }
        ASSERT_TRUE(edit) << c.name;
        EXPECT_EQ(bodyMarkup(document.outerHTML()), u"<body>"_s + c.after + u"</body>"_s) << c.name;
        EXPECT_EQ(edit->rangeAfter, c.rangeAfter) << c.name;
        EXPECT_EQ(edit->pageCommand, u"replaceBlocks"_s) << c.name;
        EXPECT_FALSE(document.pageData().isEmpty()) << c.name;
        QList<int> removed;
        // Entries come as pairs of id and markup, where null as markup tells the page to drop the
        // block. In each accepted case the merged block is all that is left of the body, so its
        // markup can be compared with the whole expected text.
        for (const QJsonValue &block : edit->pageArguments) {
            if (block.toArray().at(1).isNull())
                removed.append(block.toArray().at(0).toInt());
            else
                EXPECT_EQ(block.toArray().at(1).toString(), c.after) << c.name;
        }
        EXPECT_EQ(removed, c.removedBlocks) << c.name;
        // Undo is called right after the edit, while the tree is still in the state that the edit
        // left.
        edit->undo();
        EXPECT_EQ(document.outerHTML(), before) << c.name;
    }
}

// A line break in a text inside inline elements, or over a range across blocks, breaks the
// block: the inline elements split around it, and the page gets the block and the new one.
TEST(VKTNativeDocument, LineBreaksInInlineElementsAndOverBlocksBreakTheBlock)
{
    // The ids in the results follow the steps. In the span case the split gives "b" the span 5
    // first and then the new paragraph 6. Over two paragraphs, the merge removes id 2 before the
    // break needs a new one, so the new paragraph is 2 again.
    const struct
    {
        const char *name;
        QString markup;
        VKTEncodedDOMRange range;
        QString after;
        // Runs from the end of the text before the break to the start of the new block. Where one
        // side is empty the position names the element itself, as (9, -1, 0) does for the new list
        // item.
        VKTEncodedDOMRange rangeAfter;
        // Compared with its order. Where id 2 is used again, the entry that drops the old block 2
        // stands before the markup that brings the new one; the other way round, the id would
        // already mean the new paragraph. For a list item the entry names the list around it, not
        // the item.
        QString patch;
    } cases[] = {
        { "in a span", u"<p id=\"1\"><span id=\"3\">ab</span><span id=\"4\">cd</span></p>"_s,
          VKTEncodedDOMRangeMake(3, 0, 1, 3, 0, 1),
          u"<p id=\"1\"><span id=\"3\">a</span></p><p id=\"6\"><span id=\"5\">b</span><span "
          "id=\"4\">cd</span></p>"_s,
          VKTEncodedDOMRangeMake(3, 0, 1, 5, 0, 0),
          uR"([[1,"<p id=\"1\"><span id=\"3\">a</span></p><p id=\"6\"><span id=\"5\">b</span><span id=\"4\">cd</span></p>"]])"_s },
        { "at the end of a span in a list item",
          u"<ul id=\"7\"><li id=\"1\"><b id=\"3\">ab</b></li></ul>"_s,
          VKTEncodedDOMRangeMake(3, 0, 2, 3, 0, 2),
          u"<ul id=\"7\"><li id=\"1\"><b id=\"3\">ab</b></li><li id=\"9\"></li></ul>"_s,
          VKTEncodedDOMRangeMake(3, 0, 2, 9, -1, 0),
          uR"([[7,"<ul id=\"7\"><li id=\"1\"><b id=\"3\">ab</b></li><li id=\"9\"></li></ul>"]])"_s },
        { "over two paragraphs", u"<p id=\"1\">ab</p><p id=\"2\">cd</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 1), u"<p id=\"1\">a</p><p id=\"2\">d</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 0),
          uR"([[2,null],[1,"<p id=\"1\">a</p><p id=\"2\">d</p>"]])"_s },
        { "over all of two paragraphs", u"<p id=\"1\">ab</p><p id=\"2\">cd</p>"_s,
          VKTEncodedDOMRangeMake(1, 0, 0, 2, 0, 2), u"<p id=\"1\"></p><p id=\"2\"></p>"_s,
          VKTEncodedDOMRangeMake(1, -1, 0, 2, -1, 0),
          uR"([[2,null],[1,"<p id=\"1\"></p><p id=\"2\"></p>"]])"_s },
    };
    for (const auto &c : cases) {
        VKTNativeDocument document(u"<body>"_s + c.markup + u"</body>"_s);
        const QString before = document.outerHTML();
        const auto edit = document.replaceTextInRange(c.range, u"\n"_s);
        ASSERT_TRUE(edit) << c.name;
        EXPECT_EQ(bodyMarkup(document.outerHTML()), u"<body>"_s + c.after + u"</body>"_s) << c.name;
        EXPECT_EQ(edit->rangeAfter, c.rangeAfter) << c.name;
        EXPECT_EQ(edit->pageCommand, u"replaceBlocks"_s) << c.name;
        EXPECT_EQ(edit->pageArguments, QJsonDocument::fromJson(c.patch.toUtf8()).array()) << c.name;
        EXPECT_FALSE(document.pageData().isEmpty()) << c.name;
        edit->undo();
        EXPECT_EQ(document.outerHTML(), before) << c.name;
    }
}

// Positions in an empty block name the block: typing there puts a text into it, Return adds an
// empty block of the same kind after it.
TEST(VKTNativeDocument, AnEmptyParagraphTakesTextAndLineBreaks)
{
    // The empty block is a heading on purpose: a break that made a plain paragraph would show in
    // the expected markup.
    VKTNativeDocument document(u"<body><p id=\"1\">ab</p><h2 id=\"2\"></h2></body>"_s);
    const QString before = document.outerHTML();
    const auto lineBreak
        = document.replaceTextInRange(VKTEncodedDOMRangeMake(2, -1, 0, 2, -1, 0), u"\n"_s);
    ASSERT_TRUE(lineBreak);
    EXPECT_EQ(bodyMarkup(document.outerHTML()),
              u"<body><p id=\"1\">ab</p><h2 id=\"2\"></h2><h2 id=\"3\"></h2></body>"_s);
    EXPECT_EQ(lineBreak->rangeAfter, VKTEncodedDOMRangeMake(2, -1, 0, 3, -1, 0));
    EXPECT_EQ(lineBreak->pageCommand, u"insertElementAfter"_s);
    // This command takes one flat pair, the id of the block to insert after and the new markup,
    // unlike replaceBlocks with its list of pairs.
    const QJsonArray inserted { 2, u"<h2 id=\"3\"></h2>"_s };
    EXPECT_EQ(lineBreak->pageArguments, inserted);
    const auto typed
        = document.replaceTextInRange(VKTEncodedDOMRangeMake(3, -1, 0, 3, -1, 0), u"xy"_s);
    ASSERT_TRUE(typed);
    EXPECT_EQ(bodyMarkup(document.outerHTML()),
              u"<body><p id=\"1\">ab</p><h2 id=\"2\"></h2><h2 id=\"3\">xy</h2></body>"_s);
    // The heading now has a text node, so the index goes from -1 to 0 and the offsets 0 to 2 cover
    // the "xy" just typed.
    EXPECT_EQ(typed->rangeAfter, VKTEncodedDOMRangeMake(3, 0, 0, 3, 0, 2));
    EXPECT_FALSE(document.pageData().isEmpty());
    // The later edit is taken back first. It was made in the heading that the line break added, so
    // that heading has to be there still when its undo runs.
    typed->undo();
    lineBreak->undo();
    EXPECT_EQ(document.outerHTML(), before);
}

// The page gets a changed block cleaned as the served copy, and the cascade reads the new style.
TEST(VKTNativeDocument, RestyledBlocksReachThePageCleanedAndReadBack)
{
    // The master copy keeps the handler and the script, so they have to be removed again for each
    // block sent after an edit, not just when the page is first served.
    VKTNativeDocument document(
        u"<body><p id=\"1\" onclick=\"x()\">abc<script>bad()</script></p></body>"_s);
    // Weight and underline come in one style and end up in one span. The "c" beside it gets a span
    // without a style.
    const auto edit = document.applyStyles(
        QJsonDocument::fromJson(
            R"([{"font":{"weight":700},"underline":true,"encodedDOMRange":[1,0,0,1,0,2]}])")
            .array());
    ASSERT_TRUE(edit);
    const QJsonArray patch { QJsonArray {
        1,
        u"<p id=\"1\"><span id=\"2\" style=\"font-weight: 700; text-decoration: "
        "underline\">ab</span><span id=\"3\">c</span></p>"_s } };
    EXPECT_EQ(edit->pageArguments, patch);
    // The sizes are asserted because first() must not be called on an empty list. One style over
    // one text gives one list with one text node in it.
    ASSERT_EQ(edit->textAfter.size(), 1);
    ASSERT_EQ(edit->textAfter.first().size(), 1);
    const VKTEncodedDOMRange range
        = VKTNativeDocument::encodedDOMRangeOfText(edit->textAfter.first().first());
    EXPECT_EQ(range, VKTEncodedDOMRangeMake(2, 0, 0, 2, 0, 2));
    // Asks the cascade about the range of the changed text itself, so the values have to come back
    // from the style attribute that the edit wrote.
    const QJsonObject style
        = VKTNativeStyleCascade::styleInfoForEncodedDOMRange(document.document(), range)
              .value(u"styleInfos"_s)
              .toArray()
              .first()
              .toObject();
    EXPECT_EQ(style.value(u"font"_s).toObject().value(u"weight"_s).toInt(), 700);
    EXPECT_TRUE(style.value(u"underline"_s).toBool());
}

// Random edits of the master copy, text and styles mixed, on a text with inline elements, an
// underline, an empty paragraph, right-to-left text, characters outside the basic plane, a list
// and a table. After every edit: the text is the model's, the lookup table can be made of the
// tree, each block the page gets anew parses back as the tree holds it. Taking every edit back,
// last first, gives the loaded tree again.
TEST(VKTNativeDocument, RandomEditsKeepTheTextAndTakeBackExactly)
{
    using namespace Platform::DOM;
    const QString markup
        = u"<body><p id=\"1\"><span id=\"10\">ab</span><b id=\"11\">cd</b><u id=\"12\"><span "
          u"id=\"14\">ef</span><i "
          "id=\"13\">gh</i></u></p><p id=\"2\"></p><h2 id=\"3\">\u05E9\u05DC\u05D5\u05DD "
          "\u05E2\u05D5\u05DC\u05DD</h2><p id=\"4\">x\U0001F600y\U0001F601</p><ul id=\"5\"><li "
          "id=\"6\">list</li><li id=\"7\"></li></ul><table id=\"20\"><tbody id=\"21\"><tr "
          "id=\"22\"><td id=\"23\">c1</td><td id=\"24\">c2</td></tr></tbody></table><p "
          "id=\"8\">end</p></body>"_s;
    // The elements of the markup that hold text directly. The list, table and row elements are
    // left out, because a caret cannot stand between their children. A line break makes a block of
    // the same kind as the one it breaks, so the set stays complete during the edits.
    const auto isBlock = [](const Node *node) {
        static const QSet<QString> names { u"p"_s, u"h2"_s, u"li"_s, u"td"_s };
        const Element *element = node->asElement();
        return element && names.contains(element->localName());
    };
    // A subtree as the page lists it: [depth, type, name, id, data].
    const auto listing = [](const Node *top) {
        QStringList lines;
        // Lines come in document order and each has its depth, and together these fix the shape of
        // the tree. Two neighbouring texts or an empty one in the master copy would give lines
        // that the parsed markup lacks, so this also checks that text indexes agree on both sides.
        for (const Node *node = top; node; node = node->nextInTree(top)) {
            int depth = 0;
            for (const Node *up = node; up != top; up = up->parentNode())
                ++depth;
            const Element *element = node->asElement();
            lines.append(u"%1 %2 %3 %4 [%5]"_s.arg(depth)
                             .arg(int(node->nodeType()))
                             .arg(node->nodeName(),
                                  element ? element->attribute(u"id"_s) : QString(),
                                  node->isText() ? node->asText()->data() : QString()));
        }
        return lines;
    };
    struct Point
    {
        VKTEncodedDOMContainer container;
        qsizetype offset;
        qsizetype textBefore; // in the text of the body
    };
    // Each seed is a run of its own on a freshly loaded document. It is named in the failure
    // messages, so that one run can be repeated alone.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        VKTNativeDocument document(markup);
        const QString loaded = document.outerHTML();
        const QJsonObject loadedPageData = document.pageData();
        ASSERT_FALSE(loadedPageData.isEmpty());
        // The model is the text of all blocks joined without anything between them, as textContent
        // gives it. Edits are repeated on this string and compared with the tree.
        QString model = document.document().body()->textContent();
        std::mt19937 random(seed);
        // Both ends are included in spite of the name: pick(4) gives 0 to 4. Callers therefore
        // pass the last index, not the count.
        const auto pick = [&](qsizetype below) {
            return qsizetype(std::uniform_int_distribution<qsizetype>(0, below)(random));
        };
        QList<std::function<void()>> undos;
        for (int step = 0; step < 40; ++step) {
            Element *body = document.document().body();
            // Collected anew for every step, because an edit can split, merge or remove the texts
            // they name. They are in document order, so comparing two indexes is enough to tell
            // which position comes first.
            QList<Point> points;
            qsizetype textBefore = 0;
            for (Node *node = body->firstChild(); node; node = node->nextInTree(body)) {
                if (Text *text = node->asText()) {
                    const auto container = VKTEncodeTextContainer(text);
                    // The end of a text is a position too, so "ab" gives the offsets 0, 1 and 2. A
                    // text that cannot be encoded gives no points, but its length is still counted
                    // below.
                    for (qsizetype offset = 0; container && offset <= text->dataLength();
                         ++offset) {
                        // Leaves out offsets between the two halves of a surrogate pair. The
                        // paragraph of x, an emoji, y and an emoji has six code units and keeps
                        // the offsets 0, 1, 3, 4 and 6. The length test comes first because at()
                        // must not be called at the end.
                        if (offset > 0 && offset < text->dataLength()
                            && text->data().at(offset).isLowSurrogate())
                            continue;
                        points.append({ *container, offset, textBefore + offset });
                    }
                    textBefore += text->dataLength();
                } else if (isBlock(node) && !node->hasChildNodes()) {
                    // An empty block has no text to name, so its one position names the block with
                    // offset 0 and adds nothing to the text counted so far.
                    points.append({ *VKTEncodeContainer(node), 0, textBefore });
                }
            }
            // With no points the pick below would get -1 as its upper end, which is not a valid
            // range for the distribution.
            ASSERT_FALSE(points.isEmpty()) << "seed " << seed << " step " << step << " in "
                                           << bodyMarkup(document.outerHTML()).toStdString();
            qsizetype first = pick(points.size() - 1), last = pick(points.size() - 1);
            if (first > last)
                std::swap(first, last);
            // In one of three cases the end is moved to at most two positions after the start, and
            // not past the last one. Two free picks would mostly give long ranges, which would
            // soon leave little text to edit.
            if (pick(2) == 0) // often a caret or a short range
                last = std::min(points.size() - 1, first + pick(2));
            // The points hold numbers and no node pointers, so they can still be used for the
            // model after the edit has changed the tree.
            const Point &from = points[first], &to = points[last];
            const VKTEncodedDOMRange range = VKTEncodedDOMRangeMake(
                from.container.elementID, from.container.textNodeIndex, from.offset,
                to.container.elementID, to.container.textNodeIndex, to.offset);
            const QString before = document.outerHTML();
            // Gives 0 to 5, so half of the steps change text and half change styles.
            const int kind = int(pick(5));
            QJsonArray patch;
            std::function<void()> undo;
            std::string what;
            if (kind <= 2) {
                static const QString texts[]
                    = { QString(), u"z"_s, u"\n"_s, u"\u05D0"_s, u"\U0001F602"_s };
                const QString text = texts[pick(4)];
                what = "replace by '" + text.toStdString() + "'";
                auto edit = document.replaceTextInRange(range, text);
                // Random ranges can be ones that are refused, such as from one table cell to
                // another. The tree has to be unchanged then, and neither the model nor the list
                // of undos gets an entry.
                if (!edit) {
                    EXPECT_EQ(document.outerHTML(), before) << what;
                    continue;
                }
                // A line break adds nothing to the model, since it becomes a new block and
                // textContent puts no character between blocks. The text between the two ends goes
                // in either case.
                model.replace(from.textBefore, to.textBefore - from.textBefore,
                              text == u"\n"_s ? QString() : text);
                // Other commands arrange their arguments differently, so for them the patch stays
                // empty and the comparison of blocks below is passed over.
                if (edit->pageCommand == u"replaceBlocks"_s)
                    patch = edit->pageArguments;
                undo = edit->undo;
            } else {
                static const char *styles[]
                    = { R"({"underline":true})", R"({"underline":false})",
                        R"({"font":{"weight":700,"style":1}})",
                        R"({"foregroundColor":{"red":1,"green":0,"blue":0}})",
                        R"({"paragraphStyle":{"alignment":2}})" };
                QJsonObject style = QJsonDocument::fromJson(styles[pick(4)]).object();
                what = "style " + QJsonDocument(style).toJson(QJsonDocument::Compact).toStdString();
                // JSON numbers are doubles, which hold every 32-bit id exactly.
                style.insert(
                    u"encodedDOMRange"_s,
                    QJsonArray { double(range.startElementID), double(range.startTextNodeIndex),
                                 double(range.startOffset), double(range.endElementID),
                                 double(range.endTextNodeIndex), double(range.endOffset) });
                auto edit = document.applyStyles({ style });
                if (!edit) {
                    EXPECT_EQ(document.outerHTML(), before) << what;
                    continue;
                }
                patch = edit->pageArguments;
                undo = edit->undo;
            }
            undos.append(undo);
            // Shows the tree before the edit, because the range refers to that one and the failing
            // step can be repeated from it.
            const std::string where = what + " over "
                + VKTStringFromEncodedDOMRange(range).toStdString() + ", seed "
                + std::to_string(seed) + " step " + std::to_string(step) + " in "
                + bodyMarkup(before).toStdString();
            // Also checked after a style, which leaves the model alone: splitting and wrapping
            // texts must not lose or move a character.
            ASSERT_EQ(document.document().body()->textContent(), model) << where;
            ASSERT_FALSE(document.pageData().isEmpty())
                << where << "\n -> " << bodyMarkup(document.outerHTML()).toStdString();
            // The const view keeps the loop from detaching the Qt container, which would copy it.
            for (const QJsonValue &value : std::as_const(patch)) {
                const QJsonArray block = value.toArray();
                if (block.at(1).isNull())
                    continue;
                // An id below zero stands for the body as a whole, and then the two bodies are
                // compared instead of two blocks. The 64-bit number has room for that as well as
                // for unsigned 32-bit ids.
                const qint64 id = block.at(0).toInteger();
                Node *native = id < 0
                    ? document.document().body()
                    : VKTEncodedDOMRangeDecodeContainer(&document.document(), id, VKTNoTextNode);
                ASSERT_TRUE(native) << where;
                // The block's markup is parsed in a document of its own, as the page would parse
                // it. Markup that the parser rearranges would give a tree that differs from the
                // master copy, and later positions would then name other nodes.
                VKTNativeDocument page(u"<body>"_s + block.at(1).toString() + u"</body>"_s);
                Node *parsed
                    = id < 0 ? page.document().body() : page.document().body()->firstChild();
                ASSERT_TRUE(parsed) << where;
                ASSERT_EQ(listing(parsed), listing(native)) << where;
            }
        }
        // Each undo expects the tree as its own edit left it, so the list is run from its end.
        for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo)
            (*undo)();
        ASSERT_EQ(document.outerHTML(), loaded) << "seed " << seed;
        // The lookup data has to return as well, not just the markup, because positions are
        // resolved through it.
        ASSERT_EQ(document.pageData(), loadedPageData) << "seed " << seed;
    }
}

} // namespace

#include "TextView/VKTNativeTextLoader.h"

#include <thread>

namespace {

// The loader is made, used and destroyed on a plain thread without an event loop, so each load has
// to be finished when its call returns.
TEST(VKTNativeTextLoader, LoadsOnTheCallingThread)
{
    // The starting values are the opposite of what is expected below, so the checks fail if the
    // thread does not get as far as setting them.
    bool loaded = false;
    bool refused = true;
    QString text;
    VKTTextLookupTableType edrType = VKTTextLookupTableTypeNone;
    std::thread worker([&] {
        VKTNativeTextLoader loader;
        loaded = loader.loadHTMLString(u"<body><p id=\"1\">a</p><p id=\"2\">b</p></body>"_s);
        text = loader.plainText();
        // With the table type used by default, a paragraph without an id makes the load fail. The
        // variable keeps what the load returned, hence the false expected below.
        refused = loader.loadHTMLString(u"<body><p>no id</p></body>"_s);
        loader.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeEDR);
        // The older kind repairs the missing id first.
        if (loader.loadHTMLString(u"<body><p>no id</p></body>"_s))
            edrType = loader.lookupTable()->type();
    });
    // The variables are shared without a lock, and joining first makes the worker's writes visible
    // here.
    worker.join();
    EXPECT_TRUE(loaded);
    // Plain text separates the two paragraphs by a newline, unlike textContent in the test of
    // random edits.
    EXPECT_EQ(text, u"a\nb"_s);
    EXPECT_FALSE(refused);
    EXPECT_EQ(edrType, VKTTextLookupTableTypeEDR);
    VKTNativeTextLoader loader;
    // None serves above as a starting value that means no table, and asking for it as the type of
    // a load has to be turned down with a reason.
    EXPECT_FALSE(TavrelTest::reasonOf([&] {
                     loader.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeNone);
                 }).isEmpty());
}

} // namespace
