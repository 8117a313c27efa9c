// Style sheets of STYLE elements: the rules a parse keeps, with their types and normalised
// selector texts, what a rewrite of the sheet writes, selector matching and specificity over
// a parsed document, and hostile sheets.

#include "Platform/CSS/StyleSheet.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::CSS;
using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// Writes the sheet as one string of type, colon and rule text, so that a single comparison covers
// the number, order, types and texts of the rules. "P{color:red}" gives "1:p { color: red; }", and
// a sheet without rules gives an empty string.
QString ruleSummary(const StyleSheet &sheet)
{
    QStringList parts;
    for (const StyleRule &rule : sheet.rules())
        parts.append(QString::number(rule.type()) + u':' + rule.cssText());
    return parts.join(u" | ");
}

// Style rules (1) come back normalised, with lower-case tag names, spaced combinators and quoted
// attribute values. At-rules (0) keep their own text, and the rules inside them are not listed
// separately.
TEST(CSSStyleSheet, RulesTheirTypesAndTexts)
{
    // The end of the sheet closes an open block, so "p { color: red" is a full rule, but a
    // selector without a block is dropped. One bad selector costs the whole rule: "p,, div" loses
    // its block and the span rule after it stays. Stray closing braces count as part of the next
    // selector, which is why the div rule after "}}" is lost. Inside a block, a nested block voids
    // its declaration up to the next semicolon.
    const struct
    {
        const char16_t *sheet;
        const char16_t *rules;
    } cases[] = {
        { u"P{color:red}", u"1:p { color: red; }" },
        { u"table { table-layout: fixed; word-wrap: break-word; border-collapse: collapse; }",
          u"1:table { table-layout: fixed; word-wrap: break-word; border-collapse: collapse; }" },
        { u"<!-- p { } -->", u"1:p { }" },
        { u"@media print { p { color: red } } div>P.x , #a  span{margin:0}",
          u"0:@media print { p { color: red } } | 1:div > p.x, #a span { margin: 0; }" },
        { u"@import url(x.css); @font-face { font-family: x } li{}",
          u"0:@import url(x.css); | 0:@font-face { font-family: x } | 1:li { }" },
        { u"a:hover, a::before { color: red }", u"1:a:hover, a::before { color: red; }" },
        { u"input[type=text i], [lang|=\"en\"] { }",
          u"1:input[type=\"text\" i], [lang|=\"en\"] { }" },
        { u"p,, div { color: red } span { color: blue }", u"1:span { color: blue; }" },
        { u"p { color: red", u"1:p { color: red; }" },
        { u"p { color: red } }} div { color: blue }", u"1:p { color: red; }" },
        { u"p", u"" },
        { u"/* only a comment", u"" },
        { u"p { color: red; } /* } */ div { x: y }", u"1:p { color: red; } | 1:div { x: y; }" },
        { u"@media screen { p { color: red }", u"0:@media screen { p { color: red }" },
        { u"p { a: { b } ; color: red }", u"1:p { color: red; }" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.sheet).toStdString());
        EXPECT_EQ(ruleSummary(StyleSheet::parse(QString::fromUtf16(c.sheet))),
                  QString::fromUtf16(c.rules));
    }
}

// Follows the way a sheet is rewritten: read it from the element, skip what is not a style rule,
// edit the declarations of the rest and join their texts.
TEST(CSSStyleSheet, RewritingKeepsStyleRulesOnly)
{
    const auto document = HTMLParser::parseDocument(
        u"<html><head><style>@media print { p { display: none } } p { display: block; color: red }</style></head></html>"_s);
    const Element *style = document->head()->firstElementChild();
    StyleSheet sheet = StyleSheet::ofStyleElement(*style);
    // Stops the test here if the count is wrong, since first() below needs a rule to read.
    ASSERT_EQ(sheet.rules().size(), 2);
    QStringList kept;
    for (StyleRule &rule : sheet.rules()) {
        // The @media rule is left out as a whole, so its "display: none" does not reach the output
        // as a plain rule.
        if (rule.type() != StyleRule::StyleRuleType)
            continue;
        // The loop variable is a reference, so the edit changes the rule in the sheet and cssText
        // writes it without the display.
        rule.style().removeProperty(u"display");
        kept.append(rule.cssText());
    }
    EXPECT_EQ(kept.join(u' '), u"p { color: red; }"_s);
    // Leaving a rule out of the kept texts does not remove it from the sheet. The name comes
    // without the "@".
    EXPECT_EQ(sheet.rules().first().atRuleName(), u"media"_s);
}

// Each selector is tried on all elements that have an ID, and the IDs of the matches are compared
// in tree order.
TEST(CSSSelector, MatchingOverADocument)
{
    const auto document = HTMLParser::parseDocument(
        u"<body id=b><div class='Outer box'><p id=p1 class=x lang=en-GB>a<span id=s1>b</span>"
        "<em id=e1>c</em></p><p id=p2><a id=a1 href='#'>d</a><a id=a2 name=n>e</a></p></div>"
        "<ul><li id=l1><ul><li id=l2>f</li></ul></li></ul><svg><rect id=r1 /></svg></body>"_s);
    // Tag names match in any case but classes do not: ".outer" misses "Outer". Of the two links
    // only a1 has an href, so a:link finds it alone, and a:hover parses but matches nothing. The i
    // flag lets "n-g" be found in "en-GB". Both list items are the first child of their own list,
    // hence "l1 l2".
    const struct
    {
        const char16_t *selector;
        const char16_t *matching; // ids, in tree order
    } cases[] = {
        { u"p", u"p1 p2" },
        { u"P", u"p1 p2" },
        { u"*", u"b p1 s1 e1 p2 a1 a2 l1 l2 r1" },
        { u".x", u"p1" },
        { u".outer", u"" },
        { u"div.Outer.box p", u"p1 p2" },
        { u"#p1 span", u"s1" },
        { u"div > span", u"" },
        { u"div span", u"s1" },
        { u"p > em", u"e1" },
        { u"span + em", u"e1" },
        { u"span ~ em", u"e1" },
        { u"p ~ p", u"p2" },
        { u"[href]", u"a1" },
        { u"a:link", u"a1" },
        { u"a:hover", u"" },
        { u"[lang|=en]", u"p1" },
        { u"[lang^=en-]", u"p1" },
        { u"[lang$=GB]", u"p1" },
        { u"[lang*=n-g i]", u"p1" },
        { u"[class~=box]", u"" },
        { u"div[class~=box]", u"" },
        { u"ul ul li", u"l2" },
        { u"ul > li > ul > li", u"l2" },
        { u"li:first-child", u"l1 l2" },
        { u"body > * > p:last-child a", u"a1 a2" },
        { u"rect", u"r1" },
        { u"#p1, #p2, #nope", u"p1 p2" },
    };
    QList<Element *> elements = document->getElementsByTagName(u"*"_s);
    // Elements without an ID could not be named in the expected text. The div is one of them, so
    // it serves the combinators as an ancestor but is missing from the results.
    elements.removeIf([](const Element *element) { return element->id().isEmpty(); });
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.selector).toStdString());
        const auto selectors = Selector::parseList(QString::fromUtf16(c.selector));
        ASSERT_TRUE(selectors);
        QStringList matching;
        for (const Element *element : std::as_const(elements)) {
            // One matching selector of the list is enough; the break keeps an element from being
            // listed twice when several match.
            for (const Selector &selector : *selectors) {
                if (selector.matches(*element)) {
                    matching.append(element->id());
                    break;
                }
            }
        }
        EXPECT_EQ(matching.join(u' '), QString::fromUtf16(c.matching));
    }
    // The class attribute of the div is "Outer box": [class~=box] holds for it.
    const Element *div = document->body()->firstElementChild();
    EXPECT_TRUE(Selector::parseList(u"[class~=box]"_s)->first().matches(*div));
}

// Checks the weight given to valid selectors and that a list with a faulty part is refused as a
// whole.
TEST(CSSSelector, SpecificityAndInvalidLists)
{
    const struct
    {
        const char16_t *selector;
        // Three counts packed into one number: IDs from 0x10000, classes, attributes and
        // pseudo-classes from 0x100, tags and pseudo-elements from 1. "#a .b p::before" has one,
        // one and two, so 0x10102. Comparing the numbers thus compares IDs first.
        quint32 specificity;
    } cases[] = {
        { u"*", 0 },
        { u"p", 1 },
        { u"ul li", 2 },
        { u"p.x", 0x101 },
        { u"a[href]:hover", 0x201 },
        { u"#a", 0x10000 },
        { u"#a .b p::before", 0x10102 },
        { u"div#a.b.c[d]", 0x10301 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.selector).toStdString());
        const auto selectors = Selector::parseList(QString::fromUtf16(c.selector));
        ASSERT_TRUE(selectors);
        EXPECT_EQ(selectors->first().specificity(), c.specificity);
    }
    // A leading, trailing or doubled separator, a combinator with one side missing and an ID that
    // starts with a digit are all errors. "p," is refused although its first part is good.
    for (const char16_t *invalid : { u"", u"p,", u",p", u"p >", u"> p", u"p { }", u"#1a", u"[",
                                     u"[a=]", u"a|b", u"p..x", u"p:" }) {
        SCOPED_TRACE(QString::fromUtf16(invalid).toStdString());
        EXPECT_FALSE(Selector::parseList(QString::fromUtf16(invalid)));
    }
}

TEST(CSSSelector, DeepTreesAndLongSelectorsStayBounded)
{
    // A descendant selector of many compounds over a deep chain: the failed matches are
    // remembered, so this ends at once rather than trying every assignment.
    QString html;
    // The spans are not closed, so each one lies inside the one before and the last has 399 span
    // ancestors.
    for (int i = 0; i < 400; ++i)
        html += u"<span>"_s;
    const auto document = HTMLParser::parseDocument(html);
    // The document has no div, so the match has to fail, and does so only at the far end, after
    // the 30 span compounds have found ancestors in a huge number of possible ways.
    QString selector = u"div"_s;
    for (int i = 0; i < 30; ++i)
        selector += u" span"_s;
    const auto selectors = Selector::parseList(selector);
    ASSERT_TRUE(selectors);
    const QList<Element *> spans = document->getElementsByTagName(u"span"_s);
    ASSERT_EQ(spans.size(), 400);
    EXPECT_FALSE(selectors->first().matches(*spans.last()));

    // Nothing is closed, so all that follows, the p rule too, belongs to the one @media rule.
    const QString hostile
        = u"@media{"_s + QString(100000, u'{') + QString(100000, u'[') + u"p{color:red}"_s;
    EXPECT_EQ(StyleSheet::parse(hostile).rules().size(), 1);
    // Equal and empty rules are neither merged nor dropped: each p becomes "p{}" and counts as a
    // rule.
    const QString many = QString(50000, u'p').replace(u"p"_s, u"p{}"_s);
    EXPECT_EQ(StyleSheet::parse(many).rules().size(), 50000);
}

} // namespace
