// The serialiser. Each case is a body's markup, its serialisation as a page's innerHTML gives
// it (escaping of text and attribute values, raw text in scripts, void elements, comments), and
// the round trip: parsing the serialisation again gives the same tree.

#include "Platform/DOM/HTMLSerializer.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"

#include "DOMTestShapes.h"
#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;
using DOMTestShapes::shapeOf;

namespace {

// One page and the markup its body must give back. PrintTo shows the case by name when a check
// fails, in place of the bytes googletest would otherwise print.
struct SerializerCase
{
    const char *name;
    QString html;
    QString innerHTML;
};

void PrintTo(const SerializerCase &testCase, std::ostream *os)
{
    *os << testCase.name;
}

class Serialization : public ::testing::TestWithParam<SerializerCase>
{
};

// Comparing the text alone would miss markup that looks right but parses into something else, so
// the output is parsed again and the two bodies are compared by shape.
TEST_P(Serialization, GivesInnerHTMLAndRoundTrips)
{
    const auto document = HTMLParser::parseDocument(GetParam().html);
    const QString serialized = HTMLSerializer::innerHTML(document->body());
    EXPECT_EQ(serialized, GetParam().innerHTML);
    const auto again = HTMLParser::parseDocument(serialized);
    EXPECT_EQ(shapeOf(again->body()), shapeOf(document->body()));
}

// Text and attribute values escape different characters: text turns < and > into entities and
// leaves quotes alone, an attribute value escapes the double quote and keeps < and >. In
// VoidElements the hr closes the open p, so the later </p> has nothing to close and the parser
// makes an empty p for it, hence the trailing <p></p>.
const SerializerCase serializerCases[] = {
    { "PlainParagraphs", u"<p id=1>a</p><p id=2>b</p>"_s, u"<p id=\"1\">a</p><p id=\"2\">b</p>"_s },
    { "ImpliedElementsAreWritten", u"<table><tr><td>x"_s,
      u"<table><tbody><tr><td>x</td></tr></tbody></table>"_s },
    { "TextEscapes", u"<p>a &amp; b &lt;c&gt; \u00A0\"q\"</p>"_s,
      u"<p>a &amp; b &lt;c&gt; &nbsp;\"q\"</p>"_s },
    { "AttributeEscapes", u"<p title='a\"b&amp;c<d>\u00A0'>x</p>"_s,
      u"<p title=\"a&quot;b&amp;c<d>&nbsp;\">x</p>"_s },
    { "VoidElements", u"<p>a<br>b<img src=i.png><hr></p>"_s,
      u"<p>a<br>b<img src=\"i.png\"></p><hr><p></p>"_s },
    { "RawTextInScript", u"<p>x</p><script>if (a < b && c) {}</script>"_s,
      u"<p>x</p><script>if (a < b && c) {}</script>"_s },
    { "Comments", u"<p>a<!-- c -->b</p>"_s, u"<p>a<!-- c -->b</p>"_s },
    { "NestedInline", u"<p><b><i>x</i>y</b></p>"_s, u"<p><b><i>x</i>y</b></p>"_s },
    { "EmptyAttribute", u"<p hidden>x</p>"_s, u"<p hidden=\"\">x</p>"_s },
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, Serialization, ::testing::ValuesIn(serializerCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HTMLSerializer, OuterHTMLOfElementAndDocument)
{
    const auto document = HTMLParser::parseDocument(u"<!DOCTYPE html><p>x</p>"_s);
    EXPECT_EQ(HTMLSerializer::outerHTML(document->body()->firstChild()), u"<p>x</p>"_s);
    EXPECT_EQ(HTMLSerializer::outerHTML(document.get()),
              u"<!DOCTYPE html><html><head></head><body><p>x</p></body></html>"_s);
    // A text node has no children, so its inner markup is empty while its outer markup is the
    // escaped text itself. QString() compares equal to an empty string as well as a null one.
    EXPECT_EQ(HTMLSerializer::innerHTML(document->body()->firstChild()->firstChild()), QString());
    EXPECT_EQ(HTMLSerializer::outerHTML(document->body()->firstChild()->firstChild()), u"x"_s);
}

TEST(HTMLSerializer, EditedTree_IsWrittenAsEdited)
{
    const auto document = HTMLParser::parseDocument(u"<p>ab</p>"_s);
    Element *p = document->body()->firstElementChild();
    // Cuts "ab" into the siblings "a" and "b", so lastChild() below is the new "b" node and the
    // element lands between the two.
    p->firstChild()->asText()->splitText(1);
    Element *b = document->createElement(u"b"_s);
    b->setAttribute(u"id"_s, u"5"_s);
    p->insertBefore(b, p->lastChild());
    // This text never went through the parser, so its angle brackets are plain data and must come
    // out as entities.
    b->appendChild(document->createTextNode(u"<x>"_s));
    EXPECT_EQ(HTMLSerializer::outerHTML(p), u"<p>a<b id=\"5\">&lt;x&gt;</b>b</p>"_s);
}

} // namespace
