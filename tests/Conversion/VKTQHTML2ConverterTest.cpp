// The editors' QHTML2 converter through its whole pass sequence: what stays, what goes, the
// stored form, and the checks.

#include "Conversion/VKTQHTML2Converter.h"

#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTTextImportHelper.h"

#include "Common/TavrelVersion.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Text/Normalization.h"
#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Runs one conversion with a fresh converter and the editors' comparison options, and checks any
// text it returns with the validator. Each out pointer may be null. An empty result skips the
// validator without failing here, so a test that needs a stored text has to check the flags or the
// text itself.
QString convert(const QString &html, bool *isValid = nullptr, bool *equal = nullptr,
                Platform::Error *error = nullptr)
{
    // Both flags start as false and the converter writes to these locals, so a flag the caller
    // asked for has a definite value even when the conversion gives up early.
    bool valid = false;
    bool same = false;
    VKTQHTML2Converter converter;
    const QString result = converter.QHTML2StringFromQHTML1String(
        html, &valid, &same, VKTProjectAction::QHTML2ComparisonOptions, error);
    if (isValid)
        *isValid = valid;
    if (equal)
        *equal = same;
    // Every text handed back is one the validator takes.
    if (!result.isEmpty()) {
        // An EXPECT rather than an ASSERT, because ASSERT macros return without a value and this
        // function returns a string. A text that does not validate is reported with the
        // validator's messages, and the test carries on.
        VKTQHTML2Validator validator;
        EXPECT_TRUE(validator.validateHTMLString(result))
            << qPrintable(validator.validationErrorMessages().join(u'\n'));
    }
    return result;
}

// Opens the html element and leaves it open: a test appends its own body and both end tags. The
// one rule in the sheet comes back as "p { margin: 0; } " in front of the table rule, which shows
// that a plain rule is kept and rewritten.
const QString head = u"<html><head><meta charset=\"utf-8\"><style>p { margin: 0 }</style></head>"_s;

// The head every conversion writes, its style sheet's rules first.
QString storedHead(const QString &rules = {})
{
    // The tests compare this text character for character, so the order of the elements and the
    // "/>" endings matter. The version is asked for at run time, so a new version number does not
    // break the tests. The rules passed in stand directly before "table", so they must end with
    // their own blank.
    return u"<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"
           "<meta name=\"applicationVersion\" content=\""_s
        + QString::fromUtf8(Tavrel::versionString())
        + u"\"/><meta name=\"application\" content=\"MacOS\"/><meta name=\"generator\" "
          "content=\"QHTML1 to QHTML2 converter\"/><meta charset=\"utf-8\"/><title></title>"
          "<style>"_s
        + rules
        + u"table { table-layout: fixed; word-wrap: break-word; border-collapse: collapse; }"
          "</style></head>"_s;
}

} // namespace

TEST(QHTML2Converter, AnEditedTextKeepsItsMarkupInTheStoredForm)
{
    bool isValid = false;
    bool equal = false;
    // The paragraph ends in a line break with nothing after it. The expected text has no br, and
    // the comparison must still report equal: a break at the very end of a paragraph may go
    // without counting as a change.
    const QString result = convert(
        head
            + u"<body id=\"0\" style=\"white-space: pre-wrap;\" contenteditable=\"true\">"
              "<p id=\"1\"><span id=\"2\">Hello </span><b id=\"3\">world</b><br id=\"4\"></p>"
              "</body></html>"_s,
        &isValid, &equal);
    EXPECT_TRUE(isValid);
    EXPECT_TRUE(equal);
    // Ids, the order of attributes and contenteditable are expected back exactly as they were
    // given. Only the doctype, the head and the dropped break differ from the input.
    EXPECT_EQ(result,
              u"<!DOCTYPE html>\n<html>"_s + storedHead(u"p { margin: 0; } "_s)
                  + u"<body id=\"0\" style=\"white-space: pre-wrap;\" contenteditable=\"true\"><p "
                    "id=\"1\"><span id=\"2\">Hello </span><b id=\"3\">world</b></p></body>"
                    "</html>"_s);
}

TEST(QHTML2Converter, WhatRunsOrEmbedsGoesAndOtherElementsGiveWayToTheirText)
{
    // One input body with the exact body expected for it. New elements take ids above the highest
    // in use, so the expected numbers also pin the order in which the passes hand them out.
    struct Case
    {
        const char *name;
        // Goes inside a body that already has id 0 and the pre-wrap style, so line breaks and
        // blanks in this text count as content.
        QString body;
        QString expectedBody;
    };
    // Some numbers, traced. Ids 5, "x", none and "12abc": the last is read as 12, the highest, so
    // the other two become 13 and 14. In the line break case the highest given id is 3; the breaks
    // take 4 to 6 and the spans and paragraph made later take 7 to 11. The heading inside a
    // heading doubles its size twice, 16 to 32 to 64px, and its margin is 0.67 of that, 42.88px;
    // the inner heading keeps this look once the outer one is gone.
    const QList<Case> cases {
        { "script and handlers",
          u"<p id=\"1\" onclick=\"x()\"><span id=\"2\">a<script>alert(1)</script></span></p>"_s,
          u"<p id=\"1\"><span id=\"2\">a</span></p>"_s },
        { "active links lose their address and give way to their text",
          u"<p id=\"1\"><a id=\"2\" href=\" java\tscript:x()\">a</a><a id=\"3\" "
          "href=\"https://x.org/\">b</a></p>"_s,
          u"<p id=\"1\"><span id=\"4\">a</span><a id=\"3\" href=\"https://x.org/\">b</a></p>"_s },
        { "embedded frame and comment",
          u"<p id=\"1\"><span id=\"2\">a</span></p><iframe src=\"x\">b</iframe><!-- c -->"_s,
          u"<p id=\"1\"><span id=\"2\">a</span></p>"_s },
        { "a duplicate id renumbers the body",
          u"<p id=\"5\"><span id=\"5\">a</span><span id=\"x\">b</span><span>c</span></p>"_s,
          u"<p id=\"1\"><span id=\"2\">a</span><span id=\"3\">b</span><span id=\"4\">c</span>"
          "</p>"_s },
        { "missing and non-numeric ids take the next above the highest",
          u"<p id=\"5\"><span id=\"x\">a</span><span>b</span><span id=\"12abc\">c</span></p>"_s,
          u"<p id=\"5\"><span id=\"13\">a</span><span id=\"14\">b</span><span "
          "id=\"12\">c</span></p>"_s },
        { "line breaks of pre-wrapped text are breaks, between blocks an empty line",
          u"<p id=\"1\"><span id=\"2\">a\nb\r\nc</span></p>\n<p id=\"3\"></p>"_s,
          u"<p id=\"1\"><span id=\"2\">a</span><span id=\"7\"><br id=\"4\"/></span><span "
          "id=\"8\">b</span><span id=\"9\"><br id=\"5\"/></span><span id=\"10\">c</span></p><p "
          "id=\"11\" style=\"margin-top: 0pt; margin-bottom: 0pt;\"><br id=\"6\"/></p>"_s },
        { "a heading in a heading gives way to its text",
          u"<h1 id=\"1\"><font><h1 id=\"2\"><span id=\"3\">a</span></h1></font></h1>"_s,
          u"<h1 id=\"2\" style=\"font-size: 64px; margin-bottom: 42.88px; margin-top: "
          "42.88px;\"><span id=\"3\">a</span></h1>"_s },
        { "pre-wrapped white space between words and between blocks stays",
          u"<p id=\"1\"><b id=\"2\">a</b> <i id=\"3\">b</i></p>\n  <ul id=\"4\">\n<li "
          "id=\"5\">c</li></ul>"_s,
          u"<p id=\"1\"><b id=\"2\">a</b><span id=\"8\"> </span><i id=\"3\">b</i></p><p "
          "id=\"11\" style=\"margin-top: 0pt; margin-bottom: 0pt;\"><br id=\"6\"/><span "
          "id=\"10\">  </span></p><ul id=\"4\"><li id=\"5\"><span id=\"9\">c</span></li></ul>"_s },
        { "styles lose what places an element or sets its display",
          u"<p id=\"1\" style=\"position: fixed; color: red; Z-Index: 9\"><span id=\"2\" "
          "style=\"top:0\">a</span><span id=\"3\" style=\"font-family: 'a'\">b</span></p>"_s,
          u"<p id=\"1\" style=\"color: red;\"><span id=\"2\">a</span><span id=\"3\" "
          "style=\"font-family: 'a'\">b</span></p>"_s },
        { "blocks without a stored name holding text stay blocks",
          u"<section id=\"1\"><span id=\"2\">a</span></section><dl id=\"3\"><dt id=\"4\">b"
          "</dt></dl>"_s,
          u"<div id=\"1\"><p id=\"8\" style=\"margin-top: 0pt; margin-bottom: 0pt;\"><span "
          "id=\"2\">a</span></p></div><div id=\"4\"><p id=\"9\" style=\"margin-top: 0pt; "
          "margin-bottom: 0pt;\"><span id=\"7\">b</span></p></div>"_s },
        { "text the engine shows as written stays, as text", u"<xmp id=\"1\">a <b>x</b></xmp>"_s,
          u"<div id=\"1\"><p id=\"4\" style=\"margin-top: 0pt; margin-bottom: 0pt;\"><span "
          u"id=\"3\" "
          "style=\"font-family: monospace; margin-bottom: 16px; margin-top: 16px;\">a "
          "&lt;b&gt;x&lt;/b&gt;</span></p></div>"_s },
        { "lists and rules of a pasted page are repaired",
          u"<ul id=\"1\"><li id=\"2\">a</li><ul id=\"3\"><li id=\"4\">b</li></ul>c</ul><li "
          "id=\"5\">d</li><h1 id=\"6\">e<hr id=\"7\">f</h1>"_s,
          u"<ul id=\"1\"><li id=\"2\"><span id=\"9\">a</span><ul id=\"3\"><li id=\"4\"><span "
          "id=\"13\">b</span></li></ul><span id=\"10\">c</span></li></ul><ul id=\"8\"><li "
          "id=\"5\"><span id=\"14\">d</span></li></ul><h1 id=\"6\"><span "
          "id=\"11\">e</span></h1><hr id=\"7\" style=\"font-size: 32px; font-weight: 700; "
          "margin-bottom: 16px; margin-top: 16px;\"/><h1 id=\"15\"><span id=\"12\">f</span></h1>"_s },
        { "a void element's attribute cannot end its tag",
          u"<p id=\"1\"><img id=\"2\" alt=\"a>b\" src=\"i.png\"></p>"_s,
          u"<p id=\"1\"><img id=\"2\" src=\"i.png\"/></p>"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool isValid = false;
        bool equal = false;
        // The body tag already has the stored attributes, so the conversion has none to add and
        // the text after this tag is the converted content alone.
        const QString result = convert(head + u"<body id=\"0\" style=\"white-space: pre-wrap;\">"_s
                                           + c.body + u"</body></html>"_s,
                                       &isValid, &equal);
        EXPECT_TRUE(isValid);
        EXPECT_TRUE(equal);
        // Cuts out what stands between the body's tags: 11 is the length of the marker that ends
        // the start tag, and 14 that of "</body></html>" at the end. The stored head does not
        // contain the marker, so the first hit is the body's. A change to how the body tag or the
        // end of the text is written has to be followed here.
        const qsizetype start = result.indexOf(u"pre-wrap;\">"_s) + 11;
        EXPECT_EQ(result.mid(start, result.size() - start - 14), c.expectedBody);
    }
    // A font becomes a span that holds its look inline.
    const QString font = convert(head
                                 + u"<body><p id=\"1\"><span id=\"2\"><font "
                                   "color=\"red\">a</font>b</span></p></body></html>"_s);
    // The look is stored as a computed colour, so the name "red" comes back in its rgb form.
    // Looking for the word "red" would not find it.
    EXPECT_TRUE(font.contains(u"color: rgb(255, 0, 0);"_s)) << qPrintable(font);
    EXPECT_FALSE(font.contains(u"<font"_s)) << qPrintable(font);
}

TEST(QHTML2Converter, ABodyWithoutTheStoredAttributesGetsThem)
{
    // The input has no html, head or body tag and no ids. The parser supplies the elements, and
    // the ids then run in document order: body 0, paragraph 1, span 2.
    const QString result = convert(u"<p><span>a</span></p>"_s);
    EXPECT_EQ(result,
              u"<!DOCTYPE html>\n<html>"_s + storedHead()
                  + u"<body id=\"0\" style=\"white-space: pre-wrap;\"><p id=\"1\"><span "
                    "id=\"2\">a</span></p></body></html>"_s);
    // The body's own white-space style, however written, is not repeated.
    EXPECT_TRUE(convert(u"<body style=\"white-space:pre-wrap\" id=\"0\"></body>"_s)
                    .contains(u"<body style=\"white-space: pre-wrap;\" id=\"0\">"_s));
}

TEST(QHTML2Converter, ACaptionAfterTheRowsKeepsItsTextInOrder)
{
    // The caption, which the table cannot hold, goes after it as a paragraph: the text still
    // reads "first", then "second".
    bool isValid = false;
    bool equal = false;
    // The caption stands after the rows in the source, and the parser leaves it there as the
    // table's last child. This is the order the stored text has to keep.
    const QString result
        = convert(u"<table id=\"1\"><tbody id=\"2\"><tr id=\"3\"><td id=\"4\"><span id=\"5\">first"
                  "</span></td></tr></tbody><caption id=\"6\">second</caption></table>"_s,
                  &isValid, &equal);
    EXPECT_TRUE(isValid);
    EXPECT_TRUE(equal);
    EXPECT_FALSE(result.contains(u"caption"_s));
    // The angle brackets make each search match a whole run of text, not a part of an attribute or
    // of a longer word.
    EXPECT_LT(result.indexOf(u">first<"_s), result.indexOf(u">second<"_s));
}

// Each text is converted twice, once with the editors' check and once without it. The check can
// refuse a text and return nothing, which would hide whether the passes themselves removed the
// markup.
TEST(QHTML2Converter, NothingThatRunsOrLoadsSurvives)
{
    // Each text is pasted markup; none of the needles may be in what is stored.
    struct Case
    {
        const char *name;
        QString html;
        // Looked for without regard to case in the whole stored text, head included. A needle must
        // therefore not occur in the head that every conversion writes: "meta" or "charset" would
        // fail for any input.
        QStringList needles;
    };
    // The parser decodes entities before the passes see a value: "&#x20;DaTa&#58;" arrives as "
    // DaTa:", and "java&#x0A;script:" as a scheme with a line feed inside. In styles, "\75 rl" is
    // a CSS escape for "url", and a comment can split the same word. The needle style="color
    // expects the plain colour beside a url to go as well, unlike a position property, which is
    // taken out of its style alone.
    const QList<Case> cases {
        { "addresses written with entities, blanks and capitals",
          u"<p><a href=\"&#x20;DaTa&#58;text/html,x\">a</a><a href=\"java&#x0A;script:x()\">b</a>"
          "<a href=\"\tVBScript:x\">c</a><img src=\"  javascript:x\"></p>"_s,
          { u"data"_s, u"script:"_s, u"VBScript"_s, u"src"_s } },
        { "event attributes on allowed elements",
          u"<p onmouseover=\"x()\"><img src=\"i.png\" onerror=\"x()\"><b ONCLICK=\"x()\">a</b></p>"_s,
          { u"onmouseover"_s, u"onerror"_s, u"onclick"_s, u"x()"_s } },
        { "event attributes with capitals outside ASCII (the parser lowers ASCII only)",
          u"<p onmouse\u00D6ver=\"x()\">a<b ONCL\u0130CK=\"x()\">b</b></p>"_s,
          { u"onmouse"_s, u"oncl"_s, u"x()"_s } },
        { "styles that load or run",
          u"<p style=\"color: red; background: URL(http://t.example/p.png)\">a</p>"
          "<p style=\"width: expression(x())\">b</p><p style=\"background: \\75 rl(x)\">c</p>"
          "<p style=\"background: u/**/rl(x)\">d</p>"_s,
          { u"style=\"color"_s, u"url"_s, u"expression"_s, u"rl("_s } },
        { "style sheets that load",
          u"<html><head><style>@import 'http://t.example/s.css';</style><style>p { background: "
          "url(x.png) }</style></head><body><p>a</p></body></html>"_s,
          { u"import"_s, u"url"_s } },
        { "frames, objects, forms, svg and maths",
          u"<p>a</p><iframe srcdoc=\"<script>x()</script>\"></iframe><object data=\"x.swf\">"
          "</object><embed src=\"x\"><form action=\"http://t.example/\"><input value=\"v\">"
          "</form><svg><script>x()</script><a href=\"javascript:x()\">s</a></svg>"
          "<math><mtext>m</mtext></math>"_s,
          { u"iframe"_s, u"object"_s, u"embed"_s, u"form"_s, u"input"_s, u"svg"_s, u"script"_s,
            u"math"_s, u"x()"_s } },
        { "the document's own elements",
          u"<html onclick=\"x()\" manifest=\"m\"><head onload=\"x()\"></head><body "
          "onload=\"x()\" style=\"background: url(http://t.example/p.png)\"><p>a</p></body>"
          "</html>"_s,
          { u"x()"_s, u"manifest"_s, u"t.example"_s } },
        { "what the passes unwrap holds no script and no sheet shown as text",
          u"<p><font color=\"red\"><script>x()</script>a</font><u onclick=\"x()\">b</u></p>"
          "<style>p { background: red }</style><center><noembed>c</noembed></center>"
          "<ul><li><a href=\"javascript:x()\" name=\"n\">d</a></li></ul>"_s,
          { u"x()"_s, u"script"_s, u"background: red"_s, u"javascript"_s } },
        { "svg and maths that set or link to an address, links with a tab in the scheme",
          u"<p><a href=\" jav&#x09;ascript:x()\">a</a><img src=x onerror=x()></p><svg><a "
          "xlink:href=\"javascript:x()\"><animate attributeName=\"href\" to=\"javascript:x()\"/>"
          "<set attributeName=\"href\" to=\"javascript:x()\"/><text>s</text></a></svg><math>"
          "<maction actiontype=\"statusline\" xlink:href=\"javascript:x()\">m</maction></math>"
          "<noscript><p>n</p></noscript><template><script>x()</script></template>"_s,
          { u"javascript"_s, u"x()"_s, u"onerror"_s, u"animate"_s, u"template"_s } },
        { "base and refresh",
          u"<html><head><base href=\"http://t.example/\"><meta http-equiv=\"refresh\" "
          "content=\"0;url=http://t.example/\"></head><body><p>a<meta http-equiv=\"refresh\" "
          "content=\"0\"></p></body></html>"_s,
          { u"base"_s, u"refresh"_s, u"t.example"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        // May be empty here. The branch below then accepts only error 154, the comparison's
        // refusal, so a conversion that fails for another reason is still reported.
        const QString result = convert(c.html, &isValid, &equal, &error);
        // Stored, or refused because the text it shows changed (a form control's value shows
        // only once it is text); not even the unchecked conversion keeps a needle.
        if (result.isEmpty())
            EXPECT_EQ(error.code(), 154) << qPrintable(error.debugDescription());
        // Calls the converter directly, because the helper above always passes the editors'
        // options. The null pointers show that a caller may leave out both flags and the error.
        const QString unchecked = VKTQHTML2Converter().QHTML2StringFromQHTML1String(
            c.html, nullptr, nullptr, 25, nullptr);
        // An empty text contains no needle, so the searches below would all pass without testing
        // anything. The test stops here instead.
        ASSERT_FALSE(unchecked.isEmpty());
        for (const QString &needle : c.needles) {
            // Passes trivially when the check refused the text. In that case the search in the
            // unchecked text is the one that counts.
            EXPECT_FALSE(result.contains(needle, Qt::CaseInsensitive))
                << qPrintable(needle) << " in " << qPrintable(result);
            EXPECT_FALSE(unchecked.contains(needle, Qt::CaseInsensitive))
                << qPrintable(needle) << " in " << qPrintable(unchecked);
        }
    }
}

TEST(QHTML2Converter, AttributeValuesAreWrittenQuoted)
{
    // A quote in a value cannot end it and start an attribute of its own.
    const QString result
        = convert(u"<p><img alt='a\" onerror=\"x()' src=\"i.png?a=1&amp;b=2\"></p>"_s);
    // The parsed alt value is a" onerror="x() with real quotes in it. Both must be written as
    // &quot;, so that the whole text stays one value when it is parsed again.
    EXPECT_TRUE(result.contains(u"alt=\"a&quot; onerror=&quot;x()\""_s)) << qPrintable(result);
    // The parser turns "&amp;" into "&", and the writer must turn it back exactly once: neither a
    // bare "&" nor "&amp;amp;" would match.
    EXPECT_TRUE(result.contains(u"src=\"i.png?a=1&amp;b=2\""_s)) << qPrintable(result);
}

TEST(QHTML2Converter, AHeadsDescriptiveMetaElementsStayWhenTheirTagCanBeClosed)
{
    // A void element's tag is closed up to its first ">": one inside a value would cut it.
    bool isValid = false;
    bool equal = false;
    // Three meta elements with three outcomes: the first is kept whole, the second loses the one
    // attribute that holds a ">", and the third goes because the stored head states its own
    // charset.
    const QString result = convert(
        u"<html><head><meta name=\"author\" content=\"A\"><meta name=\"description\" "
        "content=\"Docs > API\"><meta charset=\"windows-1252\"></head><body><p>a</p></body>"
        "</html>"_s,
        &isValid, &equal);
    EXPECT_TRUE(isValid);
    EXPECT_TRUE(equal);
    EXPECT_TRUE(result.contains(u"<meta name=\"author\" content=\"A\"/>"_s)) << qPrintable(result);
    // Only the content attribute is dropped. The element stays with its name, so a value that
    // cannot be stored does not take the rest of the element with it.
    EXPECT_TRUE(result.contains(u"<meta name=\"description\"/>"_s)) << qPrintable(result);
    // Were the tag closed at the ">" inside the value, the rest, " API", would end up outside the
    // tag. The word must not turn up anywhere in the text.
    EXPECT_FALSE(result.contains(u"API"_s)) << qPrintable(result);
    EXPECT_FALSE(result.contains(u"windows-1252"_s)) << qPrintable(result);
}

TEST(QHTML2Converter, DeeplyNestedTextIsConvertedWithoutRunningOutOfStack)
{
    // The three take different ways through the passes: a span is kept, a font becomes a span with
    // inline styles, and a section becomes a div. Each way has to cope with the depth.
    for (const QString &element : { u"span"_s, u"font"_s, u"section"_s }) {
        SCOPED_TRACE(qPrintable(element));
        // No element is closed, so each one opens inside the one before it and the tree gets 20000
        // levels deep. A pass that called itself once for each level could use up the stack.
        const QString html
            = u"<p>"_s + QString(u"<"_s + element + u">a "_s).repeated(20000) + u"</p>"_s;
        bool isValid = false;
        bool equal = false;
        const QString result = convert(html, &isValid, &equal);
        // The word count below means nothing for an empty text, so this loop must not go on
        // without a result.
        ASSERT_FALSE(result.isEmpty());
        EXPECT_TRUE(isValid);
        EXPECT_TRUE(equal);
        // Every word stays (the blanks that no content follows in its block go).
        QString shown = result.mid(result.indexOf(u"<body"_s));
        // Each tag becomes a blank, not nothing, so that words on either side of it stay apart:
        // "a<span>a" reads as two words, not as "aa". The text starts at the body, which keeps the
        // head's style sheet out of the count.
        shown.replace(QRegularExpression(u"<[^>]*>"_s), u" "_s);
        // Counts the entries that are exactly "a". Empty entries are skipped, since neighbouring
        // tags leave several blanks in a row.
        EXPECT_EQ(shown.split(u' ', Qt::SkipEmptyParts).count(u"a"_s), 20000);
    }
}

TEST(QHTML2Converter, PreformattedTextWithLinksOrLineBreaksIsStoredAsTheTablesDescribeIt)
{
    // A pre outside the body's own blocks that holds a link, a bold word or lines split by line
    // breaks: text beside elements in a pre has no place in the lookup tables, so the comparison
    // could not load the stored text and the save refused it (141). Each block keeps its words,
    // and the link its target.
    struct Case
    {
        const char *name;
        QString html;
        // Pieces of the stored markup, not just words. With the tags beside them they also pin
        // which element holds the text after the conversion.
        QStringList kept;
    };
    // Text beside an element ends up in a span of its own with its blanks intact, as in "#define "
    // before the link and " y" after the bold word. Where breaks split the lines, the first line
    // stays in a pre and the later one is found in a span.
    const QList<Case> cases {
        { "link in a table cell",
          u"<table><tr><td><pre>#define <a href=\"#k\">KEY</a></pre></td></tr></table>"_s,
          { u">#define </span>"_s, u"href=\"#k\""_s, u">KEY</a>"_s } },
        { "bold word in a division",
          u"<div><pre>x <b>bold</b> y</pre></div>"_s,
          { u">bold</b>"_s, u"> y</span>"_s } },
        { "lines in a division",
          u"<div><pre>a<br>b</pre></div>"_s,
          { u">a</pre>"_s, u">b</span>"_s } },
        { "link and lines",
          u"<div><pre>x <a href=\"#k\">KEY</a> y<br>second line</pre></div>"_s,
          { u">KEY</a>"_s, u">second line</span>"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        // The helper returns an empty text when the save is refused, and the searches for the kept
        // pieces then fail too. The error's description in the messages gives the reason.
        const QString result
            = convert(u"<html><body>"_s + c.html + u"</body></html>"_s, &isValid, &equal, &error);
        EXPECT_TRUE(isValid);
        EXPECT_TRUE(equal) << qPrintable(error.debugDescription());
        for (const QString &kept : c.kept)
            EXPECT_TRUE(result.contains(kept)) << qPrintable(kept) << " in " << qPrintable(result);
    }
}

TEST(QHTML2Converter, PagesWithFormControlsStoreTheControlsAsText)
{
    // The stored text holds each control as its text, which the QHTML1 text shows differently
    // (a box, a field, every option): the editors' comparison of the shown texts leaves the
    // controls out on both sides, so such a page stores (it was refused with 154).
    struct Case
    {
        const char *name;
        QString body;
        // The closing span tag is part of each piece, so the control's text has to be the end of a
        // span's text and not, say, an attribute value.
        QStringList kept;
    };
    // U+2611 is the ticked box and U+2610 the empty one. A chosen radio button is stored with the
    // same ticked sign as a check box. A text field gives its value, a choice its selected option,
    // here "Two", and a text area or button the text it holds.
    const QList<Case> cases {
        { "ticked check box",
          u"<p>Agree <input type=\"checkbox\" checked> yes</p>"_s,
          { u">\u2611</span>"_s } },
        { "boxes and a radio button",
          u"<p>Agree <input type=\"checkbox\"> yes <input type=radio checked> r</p>"_s,
          { u">\u2610</span>"_s, u">\u2611</span>"_s } },
        { "text field and choice in a form",
          u"<form><p>Name: <input type=\"text\" value=\"Ann\"> <select><option>One</option>"
          "<option selected>Two</option></select></p></form>"_s,
          { u">Ann</span>"_s, u">Two</span>"_s } },
        { "text area and button",
          u"<div>Notes <textarea>first words</textarea> <button>Send</button></div>"_s,
          { u">first words</span>"_s, u">Send</span>"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        const QString result
            = convert(u"<html><body>"_s + c.body + u"</body></html>"_s, &isValid, &equal, &error);
        EXPECT_TRUE(isValid);
        // This is the point of the test: the texts shown before and after do differ at the
        // controls, and the comparison must still report them as equal.
        EXPECT_TRUE(equal) << qPrintable(error.debugDescription());
        for (const QString &kept : c.kept)
            EXPECT_TRUE(result.contains(kept)) << qPrintable(kept) << " in " << qPrintable(result);
    }
}

TEST(QHTML2Converter, SavedWebPagesConvertValidateAndKeepTheirText)
{
    // Pages as the HTML page import reads them (tests/fixtures/Conversion/Pages/README.md says
    // where each comes from): composed, converted with the editors' options, validated and
    // compared; a few of their words are looked for in what is stored.
    struct Case
    {
        const char *file;
        // Searched for in the stored markup, so a phrase must lie within one run of text, with no
        // tag inside it. An entry may also be markup, as the link target "#180" is, which shows
        // that links within the page keep their address.
        QStringList words;
    };
    // The expected phrases keep their blanks, as in " const xmlChar * nameURI, ", so a conversion
    // that trimmed or merged the white space around code would be noticed.
    const QList<Case> cases {
        { "libffi-Types.html", { u"2.3 Types"_s, u"Arrays, Unions, and Enumerations"_s } },
        { "libffi-Closure-Example.html", { u"2.6 Closure Example"_s, u"puts_binding"_s } },
        { "base-passwd-users-and-groups.html",
          { u"Users and Groups in the Debian System"_s, u"Colin Watson"_s } },
        { "libxslt-keys.html",
          { u"xsltInitCtxtKeys"_s, u"href=\"#180\""_s, u" const xmlChar * nameURI, "_s } },
    };
    const QDir pages(TavrelTest::fixturesPath() + u"/Conversion/Pages"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(pages.filePath(QString::fromUtf8(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The files are read as UTF-8 and brought to composed form before the conversion. The
        // searches compare code units, so a letter stored as base and accent would not match its
        // composed spelling.
        const QString page = Platform::normalizedString(QString::fromUtf8(file.readAll()),
                                                        Platform::NormalizationForm::C);
        bool isValid = false;
        bool equal = false;
        Platform::Error error;
        const QString result = convert(page, &isValid, &equal, &error);
        EXPECT_TRUE(isValid) << qPrintable(error.debugDescription());
        EXPECT_TRUE(equal) << qPrintable(error.debugDescription());
        for (const QString &word : c.words)
            EXPECT_TRUE(result.contains(word)) << qPrintable(word);
    }
}

// A caller's load of the text it converts (the migration's composed step) stands in for the
// check's own load of that text only when the check compares the text as it was given, or with
// the doctype put before a text it parses alike: a load of other words makes the check fail
// exactly then, and the right load gives the answer of a conversion without one.
TEST(QHTML2Converter, TheCheckReadsACallersLoadOnlyForTheTextAsGiven)
{
    // The text as the composed step hands it on: its runs in spans, in NFC, ids given.
    const auto composed
        = [](const QString &html, std::shared_ptr<const VKTNativeTextLoader> *load) {
              // The helper lives only as long as this call. The load is handed out as a shared
              // pointer, which keeps it alive for the converter that is given it later.
              VKTTextImportHelper helper;
              QString text;
              // Text beside elements is wrapped first, since the table describes runs in elements
              // of their own. The helper writes the text that belongs to its load into the last
              // argument, and that text, not the html passed in, is the one to convert.
              EXPECT_TRUE(helper.createTextLookupTableForContentHTML(
                  VKTHTMLStringComparisonHelper::QHTML1StringWithTextBesideElementsWrapped(html),
                  VKTTextLookupTableTypeEDR, true, &text));
              *load = helper.currentEDRLoad();
              // A missing load can only be reported here, not end the test, because the lambda
              // returns a value.
              EXPECT_TRUE(*load);
              return text;
          };
    // Made once and given to every row as the wrong load. Its words differ from those of all rows,
    // so a check that reads it cannot come out equal by chance.
    std::shared_ptr<const VKTNativeTextLoader> otherLoad;
    composed(u"<html><body>Other <b>words</b> entirely</body></html>"_s, &otherLoad);
    struct Row
    {
        const char *what;
        QString html;
        // Whether the row goes through the composed step first. Only such a row has a load of its
        // own, and only for it is the second half of the loop run.
        bool composedFirst;
        // Whether the check is expected to use the load it was given. Where it is not, a wrong
        // load must make no difference to the answer.
        bool loadRead;
    };
    // A table start tag closes an open paragraph once the doctype is in front, so the table that
    // stood inside the paragraph moves out and a load of the text as given no longer fits. The tag
    // counts in capitals too. In the last two rows a pass changes the text before it is compared,
    // by removing the script or by giving new ids for the id used twice, so the load is of a text
    // that is no longer the one checked.
    const Row rows[] = {
        { "the composed text", u"<p>We met <b>often</b> at the caf\u00e9</p>"_s, true, true },
        { "a text without the doctype", u"<body id=\"0\"><p id=\"1\">We met often</p></body>"_s,
          true, true },
        { "a text without the doctype whose table the doctype moves out of its paragraph",
          u"<body id=\"0\"><p id=\"1\"><span id=\"2\">We met</span><table id=\"3\"><tbody "
          u"id=\"6\"><tr "
          "id=\"4\"><td id=\"5\">often</td></tr></tbody></table></body>"_s,
          false, false },
        { "the same table named in capitals",
          u"<body id=\"0\"><p id=\"1\"><span id=\"2\">We met</span><TABLE id=\"3\"><tbody "
          u"id=\"6\"><tr "
          "id=\"4\"><td id=\"5\">often</td></tr></tbody></TABLE></body>"_s,
          false, false },
        { "a text the doctype is put before",
          u"  <!DOCTYPE html>\n<html><body id=\"0\"><p id=\"1\">We met</p></body></html>"_s, false,
          false },
        { "a text whose script goes", u"<p>We met <b>often</b><script>x()</script> at home</p>"_s,
          true, false },
        { "a text whose ids the id check changes",
          u"<!DOCTYPE html>\n<html><body id=\"0\"><p id=\"1\">We <b id=\"1\">met</b></p>"
          "</body></html>"_s,
          false, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Stays null when the row is converted as written; the block for the right load tests for
        // that.
        std::shared_ptr<const VKTNativeTextLoader> ownLoad;
        const QString text = row.composedFirst ? composed(row.html, &ownLoad) : row.html;
        bool valid = false;
        bool plainEqual = false;
        VKTQHTML2Converter plain;
        // The answer without any load, which serves as the standard for both conversions that
        // follow.
        const QString expected = plain.QHTML2StringFromQHTML1String(
            text, &valid, &plainEqual, VKTProjectAction::QHTML2ComparisonOptions, nullptr);
        // The text must compare equal on its own. Otherwise an unequal answer with the wrong load
        // would not prove that the load was read.
        ASSERT_TRUE(plainEqual);

        bool equal = false;
        Platform::Error error;
        VKTQHTML2Converter misled;
        // Has to be set before the conversion, which is when the check decides whether to load the
        // text itself or to use this one.
        misled.setQHTML1Load(otherLoad);
        misled.QHTML2StringFromQHTML1String(text, &valid, &equal,
                                            VKTProjectAction::QHTML2ComparisonOptions, &error);
        // Unequal is the expected answer exactly where the load is read: the composed text gives
        // false, and the text with a table gives true because the check loads it anew.
        EXPECT_EQ(equal, !row.loadRead);
        if (row.loadRead) {
            // The wrong load must show up as the comparison's own refusal, not as some other
            // failure that also leaves the flag false.
            EXPECT_EQ(error.code(), 154);
        }

        // The script row comes here as well, although its load is not read: giving the right load
        // must be harmless in both cases.
        if (ownLoad) {
            VKTQHTML2Converter helped;
            helped.setQHTML1Load(ownLoad);
            // Asked for before converting, so that the load the check makes of its result can be
            // fetched afterwards.
            helped.setKeepsQHTML2Load(true);
            // A load only saves work and must not influence the output, so the text has to match
            // the plain conversion's exactly.
            EXPECT_EQ(helped.QHTML2StringFromQHTML1String(
                          text, &valid, &equal, VKTProjectAction::QHTML2ComparisonOptions, nullptr),
                      expected);
            EXPECT_TRUE(equal);
            // The check's load of the result is the HTML table a load of the result gives.
            ASSERT_TRUE(helped.QHTML2Load());
            // Loads the stored text independently for comparison. The table type applies to the
            // next load, so it has to be chosen before the text is loaded.
            VKTNativeTextLoader fresh;
            fresh.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeHTML);
            ASSERT_TRUE(fresh.loadHTMLString(expected));
            // The type is compared as well as the text, since tables of two types could hold the
            // same string and still not stand in for each other.
            EXPECT_EQ(helped.QHTML2Load()->lookupTable()->type(), VKTTextLookupTableTypeHTML);
            EXPECT_EQ(helped.QHTML2Load()->lookupTable()->string(), fresh.lookupTable()->string());
        }
    }
}

// The check reads a caller's load of a text without a doctype for that text with the doctype
// put before it when the text holds no table start tag: the parser reads the one in quirks
// mode and the other in standards mode, and only a table start tag (closing an open paragraph
// in standards mode alone) builds a different tree. Texts that try the tree builder's other
// rules, read both ways; the tables are the two that differ.
TEST(QHTML2Converter, TheDoctypeChangesTheTreeOfATextOnlyAtATable)
{
    // The document's nodes but its doctype.
    const auto tree = [](const QString &html) {
        // Owns all the nodes walked below. They are written out to a string before it goes, so
        // nothing returned points into the tree.
        const std::unique_ptr<Platform::DOM::Document> document
            = Platform::DOM::HTMLParser::parseDocument(html);
        QString nodes;
        for (const Platform::DOM::Node *node = document->firstChild(); node;
             node = node->nextSibling()) {
            // One of the two texts compared always has an added doctype, so writing it out would
            // make every pair differ. Comments in front of the html element are still included.
            if (node->nodeType() != Platform::DOM::Node::DocumentTypeNode)
                nodes += Platform::DOM::HTMLSerializer::outerHTML(node) + u'\n';
        }
        return nodes;
    };
    struct Row
    {
        const char *what;
        QString html;
        // Whether both readings build the same tree. The rows marked false matter as much as the
        // others: they show that the exception for tables is needed.
        bool alike;
    };
    // In "<p>a<table>...</table>c</p>", quirks mode keeps the table and the "c" in the paragraph.
    // Standards mode ends the paragraph at the table, so "c" falls outside it and the stray end
    // tag makes an empty paragraph. Cells and captions without a table start tag do not have this
    // effect. The older doctype row has no system identifier and so is read in quirks mode; with
    // the new doctype put before it, its own is ignored.
    const Row rows[] = {
        { "a paragraph opened in a paragraph", u"<p>one<p>two<div>three</div>"_s, true },
        { "stray paragraph ends", u"<div>a</p>b</div><p><button>c</p>d</button></p>"_s, true },
        { "a line break's end tag", u"<p>a</br>b</p>"_s, true },
        { "image for img", u"<p><image src=\"a.png\">x</p>"_s, true },
        { "isindex", u"<p>a<isindex prompt=\"q\">b</p>"_s, true },
        { "lists and definitions in paragraphs",
          u"<p>a<ul><li>b<li>c<p>d</ul><dl><dt>e<dd>f</dl>"_s, true },
        { "misnested formatting and anchors",
          u"<p><b>a<i>b</b>c</i></p><a href=\"x\">1<p>2<a href=\"y\">3</a></p>"_s, true },
        { "headings in headings and nobr", u"<h1>a<h2>b</h2></h1><nobr>c<nobr>d</nobr>"_s, true },
        { "forms in forms", u"<form><p>a<form>b<input type=\"text\"></form></p></form>"_s, true },
        { "foreign content",
          u"<p><svg><p>a</p><desc><b>x</b></desc></svg><math><mi>y</mi></math></p>"_s, true },
        { "raw text and choices",
          u"<p>a<xmp><b>x</b></xmp><pre>\nb</pre><select><option>c<p>d</select><textarea>\ne"
          "</textarea></p><plaintext><p>f"_s,
          true },
        { "table parts without a table", u"<p>a<tr><td>b</td></tr><caption>c</caption></p>"_s,
          true },
        { "a frameset", u"<frameset><frame></frameset>"_s, true },
        { "content after the body", u"<body><p>a</body><p>b</html><p>c"_s, true },
        { "a comment in front", u"<!-- c --><html><body><p>x</p></body></html>"_s, true },
        { "an older doctype in front",
          u"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><p>a<p>b"_s, true },
        { "a table in a paragraph", u"<p>a<table><tr><td>b</td></tr></table>c</p>"_s, false },
        { "a table in capitals", u"<P>a<TABLE><TR><TD>b</TD></TR></TABLE>c</P>"_s, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Holds the rows to the simple rule itself: a text counts as alike exactly when it has no
        // "<table" in any case. A new row that breaks the rule fails here, even if its two trees
        // come out as marked.
        EXPECT_EQ(!row.html.contains("<table"_L1, Qt::CaseInsensitive), row.alike);
        const QString quirks = tree(row.html);
        // Puts the doctype in front of the unchanged text, so the parser's mode is the only thing
        // that can make the trees differ.
        const QString standards = tree(u"<!DOCTYPE html>\n"_s + row.html);
        if (row.alike)
            EXPECT_EQ(quirks, standards);
        else
            EXPECT_NE(quirks, standards);
    }
}
