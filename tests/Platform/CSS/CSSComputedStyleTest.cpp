// Computed styles over a parsed document: the user-agent sheet of the HTML vocabulary,
// presentational hints, author sheets and inline styles in their order, inheritance, the
// canonical values a conversion compares when it captures and restores a style, the cache
// across changes of the document, and the table measure.

#include "Platform/CSS/StyleEngine.h"

#include "Platform/CSS/TableMeasure.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/HTMLParser.h"

#include "TestSupport/TavrelTest.h"

#include <functional>

using namespace Platform::CSS;
using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// A raw string ends at the first closing parenthesis followed by a quotation mark, so no style
// attribute here may end in a function such as rgba(); a further declaration after it keeps the
// text whole. The print rule must not apply: p1 stays blue.
const char16_t kCascadeDocument[] = uR"(<html><head><style>
p { color: #00f; margin-left: 2em }
.big { font-size: 20px }
#imp { color: green !important }
div p.big { font-weight: bold }
td { width: 10% }
@media print { p { color: red } }
</style></head><body>
<p id=p1>a<span id=s1>b</span></p>
<p id=p2 class=big style="color: red">c<span id=s2 style="font-size: 50%">d</span></p>
<p id=imp style="color: red">e</p>
<div id=d1 align=center><p id=p3 class=big>f</p></div>
<font id=f1 face="Arial" size="5" color="red">g</font>
<font id=f2 color="chucknorris">h</font>
<font id=f3 size="+2">i</font>
<u id=u1><span id=s3 style="text-decoration: line-through">j</span></u>
<b id=b1><strong id=b2>k</strong></b>
<h1 id=h1>l</h1>
<center id=c1><i id=i1>m</i></center>
<sub id=sub1>n</sub>
<pre id=pre1>o</pre>
<p id=rtl dir=rtl>p</p>
<table id=t1 bgcolor=yellow width=50%><tr><td id=td1 align=right nowrap>q</td></tr></table>
<p id=bad style="color: nonsense; font-size: -3px; margin-top: 3pt">r</p>
<a id=a1 href="#">s</a>
<p id=inh style="color: inherit; margin-top: inherit">t</p>
<span id=col style="color: rgba(10, 20, 30, 0.5); background-color: transparent">u</span>
<span id=hsl style="color: hsl(0, 100%, 50%); background-color: #ABC">v</span>
<span id=lh style="font-size: 10pt; line-height: 150%; letter-spacing: 0.1em">w</span>
<span id=huge style="margin-top: 1e30px; font-size: 99999999999px">x</span>
</body></html>)";

TEST(CSSComputedStyle, CascadeHintsInheritanceAndCanonicalValues)
{
    const auto document = HTMLParser::parseDocument(QString::fromUtf16(kCascadeDocument));
    StyleEngine engine(*document);
    // Lengths come out in px: 2em is 32px for p1 at 16px but 40px for p2 at 20px; 10pt is
    // 13.3333px, and 150% of it a line of 20px; h1 has 32px and a margin of 0.67em, 21.44px.
    // Percent widths stay percentages, as t1 and td1 show, while lengths out of range stop at
    // 33554400px.
    const struct
    {
        // f3 asks for size +2, counted from the base size 3, which gives 5 and so the same 24px as
        // f1. b2 is bolder inside a bold parent: 400 goes to 700, then 700 to 900.
        const char16_t *id;
        // Whether a value passes down depends on the property: s1 takes its colour from p1 but has
        // margin-left 0px. inh asks for both of its values with inherit and gets the body's black
        // and 8px instead of a paragraph's blue and 16px.
        const char16_t *property;
        // Compared as text in one canonical spelling, so #ABC is expected as rgb(170, 187, 204).
        // The font colour "chucknorris" goes by HTML's legacy rule: characters that are not hex
        // digits become 0, giving c00c0000000, one more 0 pads it to 12, and the first two digits
        // of each third are c0, 00 and 00, so rgb(192, 0, 0).
        const char16_t *value;
    } cases[] = {
        // Author sheet over the user-agent sheet; initial values.
        { u"p1", u"color", u"rgb(0, 0, 255)" },
        { u"p1", u"margin-left", u"32px" },
        { u"p1", u"margin-top", u"16px" },
        { u"p1", u"text-align", u"start" },
        { u"p1", u"font-size", u"16px" },
        { u"p1", u"font-weight", u"400" },
        { u"p1", u"font-family", u"serif" },
        { u"p1", u"background-color", u"rgba(0, 0, 0, 0)" },
        { u"p1", u"text-decoration", u"none" },
        { u"p1", u"width", u"auto" },
        // Inherited and not inherited.
        { u"s1", u"color", u"rgb(0, 0, 255)" },
        { u"s1", u"margin-left", u"0px" },
        // Inline over author; important author over inline.
        { u"p2", u"color", u"rgb(255, 0, 0)" },
        { u"p2", u"font-size", u"20px" },
        { u"p2", u"margin-left", u"40px" },
        { u"s2", u"font-size", u"10px" },
        { u"imp", u"color", u"rgb(0, 128, 0)" },
        // Hints, inherited through a descendant selector's rule.
        { u"d1", u"text-align", u"-webkit-center" },
        { u"p3", u"text-align", u"-webkit-center" },
        { u"p3", u"font-weight", u"700" },
        { u"f1", u"font-family", u"Arial" },
        { u"f1", u"font-size", u"24px" },
        { u"f1", u"color", u"rgb(255, 0, 0)" },
        { u"f2", u"color", u"rgb(192, 0, 0)" },
        { u"f3", u"font-size", u"24px" },
        { u"u1", u"text-decoration", u"underline" },
        { u"s3", u"text-decoration", u"underline line-through" },
        { u"b1", u"font-weight", u"700" },
        { u"b2", u"font-weight", u"900" },
        { u"h1", u"font-size", u"32px" },
        { u"h1", u"margin-top", u"21.44px" },
        { u"c1", u"text-align", u"-webkit-center" },
        { u"i1", u"font-style", u"italic" },
        { u"i1", u"text-align", u"-webkit-center" },
        { u"sub1", u"vertical-align", u"sub" },
        { u"sub1", u"font-size", u"13.3333px" },
        { u"pre1", u"white-space", u"pre" },
        { u"pre1", u"font-family", u"monospace" },
        { u"rtl", u"direction", u"rtl" },
        { u"rtl", u"unicode-bidi", u"isolate" },
        { u"t1", u"background-color", u"rgb(255, 255, 0)" },
        { u"t1", u"width", u"50%" },
        { u"td1", u"text-align", u"-webkit-right" },
        { u"td1", u"white-space", u"nowrap" },
        { u"td1", u"width", u"10%" },
        { u"td1", u"background-color", u"rgba(0, 0, 0, 0)" },
        // Unreadable values fall back to the next declaration down.
        { u"bad", u"color", u"rgb(0, 0, 255)" },
        { u"bad", u"font-size", u"16px" },
        { u"bad", u"margin-top", u"4px" },
        { u"a1", u"color", u"rgb(0, 0, 238)" },
        { u"a1", u"text-decoration", u"underline" },
        { u"inh", u"color", u"rgb(0, 0, 0)" },
        { u"inh", u"margin-top", u"8px" },
        { u"col", u"color", u"rgba(10, 20, 30, 0.5)" },
        { u"col", u"background-color", u"rgba(0, 0, 0, 0)" },
        { u"hsl", u"color", u"rgb(255, 0, 0)" },
        { u"hsl", u"background-color", u"rgb(170, 187, 204)" },
        { u"lh", u"font-size", u"13.3333px" },
        { u"lh", u"line-height", u"20px" },
        { u"lh", u"letter-spacing", u"1.3333px" },
        { u"huge", u"margin-top", u"33554400px" },
        { u"huge", u"font-size", u"33554400px" },
        { u"p1", u"no-such-property", u"" },
    };
    for (const auto &c : cases) {
        const QString id = QString::fromUtf16(c.id);
        const QString property = QString::fromUtf16(c.property);
        SCOPED_TRACE(QString(id + u" "_s + property).toStdString());
        const Element *element = document->getElementById(id);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(engine.computedValue(*element, property), QString::fromUtf16(c.value));
    }
}

TEST(CSSComputedStyle, CaptureAndRestoreCompareCanonicalValues)
{
    // 12pt is 16px (12 x 96 / 72) and #f00 is red, so both paragraphs hand down the same values in
    // different spellings.
    const auto document = HTMLParser::parseDocument(
        u"<p id=a style='color: #f00; font-size: 12pt'><span id=t>x</span></p><p id=b style='color: red; font-size: 16px'></p>"_s);
    StyleEngine engine(*document);
    Element *span = document->getElementById(u"t"_s);
    const ComputedStyle saved = engine.computedStyle(*span);
    // A computed style holds a value for each listed property, so comparing two styles compares
    // the complete set.
    ASSERT_EQ(saved.properties().size(), ComputedStyle::everyComputedProperty().size());
    EXPECT_EQ(ComputedStyle::everyComputedProperty().size(), ComputedStyle::propertyCount);

    // Moved under a parent that writes the same colour differently and the same size in
    // other units: the values compare equal.
    document->getElementById(u"b"_s)->appendChild(span);
    const ComputedStyle moved = engine.computedStyle(*span);
    EXPECT_EQ(moved.propertyValue(u"color"), saved.propertyValue(u"color"));
    EXPECT_EQ(moved.propertyValue(u"font-size"), saved.propertyValue(u"font-size"));
    EXPECT_EQ(moved, saved);

    // A change of the parent's inline style shows at once (the cache follows the document).
    document->getElementById(u"b"_s)->setAttribute(u"style"_s, u"color: blue"_s);
    EXPECT_EQ(engine.computedValue(*span, u"color"), u"rgb(0, 0, 255)"_s);
    EXPECT_NE(engine.computedStyle(*span), saved);

    // Out of the document every value is empty; a new element too.
    span->remove();
    EXPECT_TRUE(engine.computedStyle(*span).isEmpty());
    EXPECT_EQ(engine.computedValue(*span, u"color"), u""_s);
    EXPECT_EQ(engine.computedValue(*document->createElement(u"span"_s), u"color"), u""_s);

    // Reads within one generation come from the cache.
    const quint64 hits = engine.cacheHits();
    engine.computedStyle(*document->getElementById(u"a"_s));
    engine.computedStyle(*document->getElementById(u"a"_s));
    EXPECT_GT(engine.cacheHits(), hits);
}

TEST(CSSComputedStyle, StyleElementsFollowTheirText)
{
    const auto document = HTMLParser::parseDocument(
        u"<html><head><style>p { color: red }</style></head><body><p id=p>x</p></body></html>"_s);
    StyleEngine engine(*document);
    const Element *p = document->getElementById(u"p"_s);
    // This read also fills the cache, so the ones below show whether each change reaches styles
    // already computed.
    EXPECT_EQ(engine.computedValue(*p, u"color"), u"rgb(255, 0, 0)"_s);
    Element *style = document->head()->firstElementChild();
    HTMLElements::setRawTextInnerHTML(*style, u"p { color: lime }"_s);
    EXPECT_EQ(engine.computedValue(*p, u"color"), u"rgb(0, 255, 0)"_s);
    // Changes the existing text node in place: no child is added or removed, so the sheet has to
    // follow the text alone.
    style->firstChild()->asText()->setData(u"p { color: navy }"_s);
    EXPECT_EQ(engine.computedValue(*p, u"color"), u"rgb(0, 0, 128)"_s);
    // The removed element is used again below: back in the body it applies with its last text,
    // navy, as a sheet counts wherever it stands in the document.
    style->remove();
    EXPECT_EQ(engine.computedValue(*p, u"color"), u"rgb(0, 0, 0)"_s);
    document->body()->appendChild(style);
    EXPECT_EQ(engine.computedValue(*p, u"color"), u"rgb(0, 0, 128)"_s);
    // A STYLE element of another language has no sheet, whether parsed so or changed later.
    style->setAttribute(u"type"_s, u"text/x-template"_s);
    EXPECT_EQ(engine.computedValue(*p, u"color"), u"rgb(0, 0, 0)"_s);
    // The type is compared without regard to case and surrounding spaces, so this is CSS again and
    // the text it kept applies.
    style->setAttribute(u"type"_s, u" TEXT/CSS "_s);
    EXPECT_EQ(engine.computedValue(*p, u"color"), u"rgb(0, 0, 128)"_s);
    const auto templated = HTMLParser::parseDocument(
        u"<style type=text/less>p { color: red }</style><p id=p>x</p>"_s);
    StyleEngine templatedEngine(*templated);
    EXPECT_EQ(templatedEngine.computedValue(*templated->getElementById(u"p"_s), u"color"),
              u"rgb(0, 0, 0)"_s);
}

TEST(CSSComputedStyle, CachedStylesFollowEachChangeOfTheTree)
{
    // One engine lives through a row of changes, every style read before each (so that the
    // cache holds them all); after each change every element's style equals what an engine made
    // afresh computes. Once with selectors that read siblings, once without.
    const QString body = u"<body><div id=d1 class=x><p id=p1>a<span id=s1>b</span></p>"
                         "<p id=p2 style='color: olive'>c<b id=b1>d</b></p><h2 id=h>e</h2>"
                         "<p id=p3 lang=fr>f</p></div><div id=d2><p id=p4>g<i id=i1>h</i></p>"
                         "</div></body>"_s;
    // The first sheet depends on ancestors, classes, ids and attributes. The second adds first and
    // last child and the + and ~ combinators, where a change to one element restyles its
    // neighbours and what they contain.
    const QStringList sheets {
        u"div.x p { margin-left: 7px } .y > p span { color: red } [lang=fr] { font-style: "
        "italic } #d2 b { font-weight: 900 }"_s,
        u"div.x p { margin-left: 7px } p:first-child { color: blue } p:last-child { "
        "text-indent: 3px } h2 + p { font-size: 30px } h2 ~ p b { color: lime } .y > p span { "
        "color: red }"_s,
    };
    using Change = std::function<void(Document &)>;
    // Looks the element up at the time of the change, since earlier changes move, remove and
    // rename elements. An id no longer in the tree finds nothing.
    const auto byId = [](Document &document, const char16_t *id) {
        return document.getElementById(QString::fromUtf16(id));
    };
    // The changes run in this order on one document and build on one another. After the third, d1
    // holds p1, h, p3 and d2 holds p4, p2; once p4 has replaced p1, d1 holds a text, p4, p3 and a
    // new p. A change put in another place may ask for an id that is gone, as h is after its
    // removal.
    const QList<QPair<const char *, Change>> changes {
        { "class of an ancestor",
          [&](Document &d) { byId(d, u"d2")->setAttribute(u"class"_s, u"x y"_s); } },
        { "inline style of a parent",
          [&](Document &d) { byId(d, u"p2")->removeAttribute(u"style"_s); } },
        { "subtree moved under another parent",
          [&](Document &d) { byId(d, u"d2")->appendChild(byId(d, u"p2")); } },
        { "element before a first child",
          [&](Document &d) {
              Element *h = d.createElement(u"h2"_s);
              h->setAttribute(u"id"_s, u"h0"_s);
              // Under the second sheet h0 takes the first-child colour from p4, gives it 30px
              // through h2 + p, and turns b1 inside p2 lime through h2 ~ p b, though none of these
              // elements was itself changed.
              byId(d, u"d2")->insertBefore(h, byId(d, u"p4"));
          } },
        { "sibling removed", [&](Document &d) { byId(d, u"h")->remove(); } },
        { "element after a last child",
          [&](Document &d) { byId(d, u"d1")->appendChild(d.createElement(u"p"_s)); } },
        { "text before the first element",
          [&](Document &d) {
              // A text node is not an element, so for the selectors p1 stays the first child
              // although firstChild() is now the text.
              byId(d, u"d1")->insertBefore(d.createTextNode(u"t"_s), byId(d, u"d1")->firstChild());
          } },
        { "replaced child",
          [&](Document &d) { byId(d, u"d1")->replaceChild(byId(d, u"p4"), byId(d, u"p1")); } },
        { "subtree changed outside the tree and put back",
          [&](Document &d) {
              Element *p3 = byId(d, u"p3");
              p3->remove();
              // Set while p3 is out of the tree, so a style cached earlier must not come back with
              // it: [lang=fr] no longer matches, and the colour is teal.
              p3->setAttribute(u"lang"_s, u"de"_s);
              p3->setAttribute(u"style"_s, u"color: teal"_s);
              byId(d, u"d2")->insertBefore(p3, byId(d, u"d2")->firstChild());
          } },
        { "attribute a selector reads",
          [&](Document &d) { byId(d, u"p2")->setAttribute(u"lang"_s, u"fr"_s); } },
        { "element renamed by id",
          [&](Document &d) { byId(d, u"d2")->setAttribute(u"id"_s, u"d3"_s); } },
    };
    for (const QString &sheet : sheets) {
        SCOPED_TRACE(qPrintable(sheet));
        const auto document = HTMLParser::parseDocument(
            u"<html><head><style>"_s + sheet + u"</style></head>"_s + body + u"</html>"_s);
        StyleEngine engine(*document);
        for (const auto &[name, change] : changes) {
            SCOPED_TRACE(name);
            // Fills the cache with the state before the change, so that a stale entry can show;
            // for the first change nothing else has done so.
            for (const Element *element : document->getElementsByTagName(u"*"_s))
                engine.computedStyle(*element);
            change(*document);
            // Made after the change, with nothing cached, so its styles are the measure for those
            // of the long-lived engine. Both are attached to the same document meanwhile.
            StyleEngine fresh(*document);
            for (const Element *element : document->getElementsByTagName(u"*"_s)) {
                EXPECT_EQ(engine.computedStyle(*element).properties(),
                          fresh.computedStyle(*element).properties())
                    << qPrintable(element->nodeName() + u" "_s + element->id());
            }
        }
    }
    // The engine may outlive its document (it stops observing it when the document goes).
    auto document = HTMLParser::parseDocument(u"<p id=p>x</p>"_s);
    StyleEngine engine(*document);
    EXPECT_FALSE(engine.computedValue(*document->getElementById(u"p"_s), u"color").isEmpty());
    // Locals are destroyed in reverse order, so the engine would go first. The reset makes the
    // document go before it, and the engine's destructor then runs without one.
    document.reset();
}

TEST(CSSComputedStyle, DeepTreesComputeWithoutRecursion)
{
    QString html;
    // No span is closed, so each nests in the one before, 500 deep. 1.01^500 is about 144.8, which
    // takes 16px to about 2,316px; the check below asks just for growth, as rounding at each level
    // may shift the figure.
    for (int i = 0; i < 500; ++i)
        html += u"<span style='font-size: 101%'>"_s;
    html += u"<b id=deep>x</b>"_s;
    const auto document = HTMLParser::parseDocument(html);
    StyleEngine engine(*document);
    const Element *deep = document->getElementById(u"deep"_s);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(engine.computedValue(*deep, u"font-weight"), u"700"_s);
    EXPECT_GT(engine.computedStyle(*deep).fontSize(), 16.0);
}

TEST(CSSTableMeasure, WidthsAtTheRecordedContentWidth)
{
    // A table without a width gets 1,000 here, and percentages count from it: 50% makes 500, a 20%
    // column of that 100, and the two columns without a width share the other 400.
    const struct
    {
        const char16_t *table;
        // Can differ from the width asked for: two columns of 80 push a table of 100 to 160. The
        // other way round, columns of 100 in a table of 300 grow to 150 each to fill it.
        double width;
        // Whole numbers that needn't add up to the table: 1,000 over three gives 333 each, 999
        // together, and 33.3%, 33.3% and 33.4% of 900 round to 300, 300 and 301. A cell across two
        // columns splits its width, 300 into 150 and 150.
        QList<double> columns;
    } cases[] = {
        { u"<table><tr><td>a</td><td>b</td></tr></table>", 1000, { 500, 500 } },
        { u"<table width=600><colgroup><col width=100><col></colgroup><tr><td>a<td>b</tr></table>",
          600,
          { 100, 500 } },
        { u"<table style='width: 50%'><tr><td style='width: 20%'>a<td>b<td>c</tr></table>",
          500,
          { 100, 200, 200 } },
        { u"<table><tr><td colspan=2 width=300>a<td width=100>b</tr></table>",
          400,
          { 150, 150, 100 } },
        { u"<table width=100><tr><td width=80>a<td width=80>b</tr></table>", 160, { 80, 80 } },
        { u"<table width=300><tr><td width=100>a<td width=100>b</tr></table>", 300, { 150, 150 } },
        { u"<table><colgroup><col span=3></colgroup><tr><td>a</tr></table>",
          1000,
          { 333, 333, 333 } },
        { u"<table width=90%><colgroup><col style='width: 33.3%'><col style='width: 33.3%'><col "
          u"style='width: 33.4%'></colgroup></table>",
          900,
          { 300, 300, 301 } },
        { u"<table><tr><td>a<table><tr><td width=900>b</tr></table></tr></table>", 1000, { 1000 } },
        { u"<table></table>", 1000, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.table).toStdString());
        const auto document = HTMLParser::parseDocument(QString::fromUtf16(c.table));
        StyleEngine engine(*document);
        // Elements come in document order, so in the nested case this is the outer table, and the
        // inner cell's 900 must not count towards it.
        const Element *table = document->getElementsByTagName(u"table"_s).first();
        const TableWidths widths = measureTable(engine, *table);
        EXPECT_EQ(widths.table, c.width);
        EXPECT_EQ(widths.columns, c.columns);
    }
}

TEST(CSSTableMeasure, SpansStretchATableToAThousandColumnsAtMost)
{
    // In these rows the count is the larger of 1,000 and the number of cells: 2,000 cells keep a
    // column each while their spans add none, three spans of 1,000 stop at 1,000, and so do three
    // cols of 900, which would make 2,700.
    const struct
    {
        const char *name;
        int cells;
        const char16_t *span;
        qsizetype columns;
    } cases[] = {
        // 2,000 cells of span 1,000 would be two million columns.
        { "huge spans of many cells", 2000, u"colspan=1000", 2000 },
        { "huge spans of a few cells", 3, u"colspan=1000", 1000 },
        { "a column group's spans", 3, u"", 1000 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString row;
        // The cells are left open; the parser ends each at the next td, so they become siblings in
        // one row rather than nesting.
        for (int i = 0; i < c.cells; ++i)
            row += u"<td "_s + QString::fromUtf16(c.span) + u">x"_s;
        const QString colgroup = QString::fromUtf16(c.span).isEmpty()
            ? u"<colgroup><col span=900><col span=900><col span=900></colgroup>"_s
            : QString();
        const auto document
            = HTMLParser::parseDocument(u"<table>"_s + colgroup + u"<tr>"_s + row + u"</table>"_s);
        StyleEngine engine(*document);
        const TableWidths widths
            = measureTable(engine, *document->getElementsByTagName(u"table"_s).first());
        EXPECT_EQ(widths.columns.size(), c.columns);
        // However many columns the spans make, the table keeps the 1,000 of one without a width.
        EXPECT_EQ(widths.table, 1000);
    }
}

} // namespace
