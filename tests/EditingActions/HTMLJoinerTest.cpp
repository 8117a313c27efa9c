/*
 * Joins two HTML texts into one page and checks that each text ends up in its own named div, with
 * style rules that reach only that div. A join returns an optional that stays empty when a text
 * cannot be split into styles and body. A joined page can be passed in again as the first text,
 * and its earlier divs and rules must then survive unchanged. The helpers read the div names and
 * the rule lines back out of the result, because the names are not known in advance. Later tests
 * cover the splitting and scoping steps alone, page templates, and very large or broken input.
 */
#include "EditingActions/VKTHTMLJoiner.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// As the text editor stores a comment: its own style element, numbered ids.
const QString editorText1 = u"<html><head><style>\np { color: red; }\nh1, em { margin: 0; }\n"
                            "body { font: 12px Arial; }\n</style></head>"
                            "<body><p id=\"p1\">First</p></body></html>"_s;
// Differs from the first text where a narrow pattern would slip: the style element has a type, the
// body has a class, and the id stands in single quotes.
const QString editorText2
    = u"<html><head><style type=\"text/css\">\np { color: blue; }\n"
      "</style></head><body class=\"x\"><p id='p1'>Second</p></body></html>"_s;

// Returns the names in page order, which the tests rely on to tell the first part from the second.
// Only names of 36 characters made of upper-case hex digits and hyphens are found.
QStringList divNames(const QString &html)
{
    static const QRegularExpression divName(u"<div name=\"([A-F0-9-]{36})\">"_s);
    QStringList names;
    for (auto it = divName.globalMatch(html); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

// Takes each line with an opening brace as a rule, so it works only while a rule and its whole
// selector list stand on one line.
QStringList ruleLines(const QString &html)
{
    QStringList rules;
    for (const QString &line : html.split(u'\n')) {
        if (line.contains(u'{'))
            rules.append(line.trimmed());
    }
    return rules;
}

} // namespace

TEST(JoiningHTML, TwoEditorTextsGetTheirOwnScopesAndLoseTheirIds)
{
    const auto joined = VKTHTMLJoiner::stringByJoiningHTMLString(editorText1, std::nullopt,
                                                                 editorText2, u"From B"_s);
    ASSERT_TRUE(joined);
    const QStringList names = divNames(*joined);
    ASSERT_EQ(names.size(), 2);
    EXPECT_NE(names.at(0), names.at(1));
    // Both texts use the id "p1", once in each quote style, and would clash on one page.
    EXPECT_FALSE(joined->contains(u"id="_s));
    EXPECT_TRUE(joined->indexOf(u"First"_s) < joined->indexOf(u"From B"_s));
    EXPECT_TRUE(joined->indexOf(u"From B"_s) < joined->indexOf(u"Second"_s));
    EXPECT_TRUE(joined->contains(u"<h3 style=\"font-family:Verdana; font-size:9pt; "
                                 u"font-weight:bold; color:#ccc;\">From B</h3>"_s))
        << qPrintable(*joined);
    for (const QString &rule : ruleLines(*joined)) {
        if (rule.startsWith(u"<h3"_s))
            continue;
        EXPECT_TRUE(rule.startsWith(u"div[name=\"%1\"]"_s.arg(names.at(0)))
                    || rule.startsWith(u"div[name=\"%1\"]"_s.arg(names.at(1))))
            << qPrintable(rule);
    }
    // Every selector of a list is scoped; a body rule is the div's own.
    const QString scope1 = u"div[name=\"%1\"]"_s.arg(names.at(0));
    // The comma matters: for "h1, em" a scope put only in front of the list would leave "em"
    // applying to the whole page.
    EXPECT_TRUE(joined->contains(scope1 + u" h1, "_s + scope1 + u" em {"_s));
    EXPECT_TRUE(joined->contains(scope1 + u" { font: 12px Arial; }"_s));

    // A third text keeps the earlier parts and their scopes as they are.
    const auto third = VKTHTMLJoiner::stringByJoiningHTMLString(
        *joined, std::nullopt, u"<body><p>Third</p></body>"_s, u"From C"_s);
    ASSERT_TRUE(third);
    const QStringList thirdNames = divNames(*third);
    ASSERT_EQ(thirdNames.size(), 3);
    // Exactly three names, the first two unchanged, show that the joined page was recognised as
    // such and not wrapped as a whole in another div.
    EXPECT_EQ(thirdNames.mid(0, 2), names);
    for (const QString &rule : ruleLines(*joined))
        EXPECT_TRUE(third->contains(rule)) << qPrintable(rule);
}

TEST(JoiningHTML, PartsThatCannotBeSplit)
{
    // The first text has no body element, so the join gives no result even though the second text
    // is good.
    EXPECT_FALSE(VKTHTMLJoiner::stringByJoiningHTMLString(u"<p>no body</p>"_s, std::nullopt,
                                                          editorText2, std::nullopt));
    EXPECT_FALSE(
        VKTHTMLJoiner::stringByJoiningHTMLString(editorText1, std::nullopt, u""_s, std::nullopt));
}

TEST(JoiningHTML, EdgeCasesOfOnePart)
{
    struct Case
    {
        const char *what;
        QString styles;
        bool joinedBefore;
    };
    const QString uuid = u"0A1B2C3D-0000-4000-8000-00000000000F"_s;
    // One unscoped rule is enough to make the status false: the last row has a scoped "p" but a
    // bare "em". Lower-case names count as scopes here, although divNames() would not find them.
    const Case cases[] = {
        { "no rules", u""_s, false },
        { "all scoped", u"div[name=\"%1\"] p {a}\ndiv[name=\"%1\"] {b}"_s.arg(uuid), true },
        { "lower-case uuid", u"div[name=\"%1\"] p {a}"_s.arg(uuid.toLower()), true },
        { "partly scoped", u"div[name=\"%1\"] p {a}\nem {b}"_s.arg(uuid), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VKTHTMLJoiner::previouslyJoinedStatusForStyles(c.styles), c.joinedBefore)
            << c.what;

    // A long line without a rule is no rule (and is not searched for one at every position).
    const QString longLine = u" a"_s.repeated(100000);
    EXPECT_FALSE(VKTHTMLJoiner::previouslyJoinedStatusForStyles(longLine));
    EXPECT_EQ(VKTHTMLJoiner::stringByScopingStylesInHTMLString(longLine, uuid), longLine);

    // A partly scoped text is wrapped anew: its rules get a second div selector in front.
    const QString partly
        = u"<style>div[name=\"%1\"] p {a}\nem {b}</style><body>x</body>"_s.arg(uuid);
    // Index 0 holds the scoped styles and index 1 the body's content inside its new div. The name
    // is new for each split, so it is read from the content and then looked for in the styles.
    const auto parts = VKTHTMLJoiner::styleAndContentStringsForHTMLString(partly);
    ASSERT_TRUE(parts);
    const QStringList names = divNames(parts->at(1));
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(
        parts->at(0).contains(u"div[name=\"%1\"] div[name=\"%2\"] p {a}"_s.arg(names.at(0), uuid)));

    // Without style element: empty styles, wrapped.
    const auto plain = VKTHTMLJoiner::styleAndContentStringsForHTMLString(u"<body>x</body>"_s);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->at(0), QString());
    EXPECT_EQ(divNames(plain->at(1)).size(), 1);
}

TEST(JoiningHTML, UserTextAndMarkupCharactersAreKept)
{
    // Text that reads like an id, a tbody selector, and a title with markup characters.
    const QString html = u"<style>table tbody td {x}</style><body><p id=\"a\">He said id=\"x\" "
                         "twice</p></body>"_s;
    // The same text is used for both parts, and only the first one has a title.
    const auto joined
        = VKTHTMLJoiner::stringByJoiningHTMLString(html, u"<&>"_s, html, std::nullopt);
    ASSERT_TRUE(joined);
    // Quotes in text may be written plainly or as entities, and both mean the same, so either form
    // passes.
    EXPECT_TRUE(joined->contains(u"He said id=\"x\" twice"_s)
                || joined->contains(u"He said id=&quot;x&quot; twice"_s))
        << qPrintable(*joined);
    EXPECT_FALSE(joined->contains(u"<p id"_s));
    // The word "tbody" contains "body", which must not be taken for a body selector and replaced
    // by the div's scope.
    EXPECT_TRUE(joined->contains(u"table tbody td {x}"_s));
    // The title "<&>" is text and not markup, so each of its three characters has to be escaped.
    EXPECT_TRUE(joined->contains(u"&lt;&amp;&gt;</h3>"_s));

    // An unclosed style element still gives a part; the result parses with one body.
    const auto unclosed = VKTHTMLJoiner::stringByJoiningHTMLString(
        u"<body><style>p {x}</body>"_s, std::nullopt, html, std::nullopt);
    ASSERT_TRUE(unclosed);
    auto document = Platform::DOM::HTMLParser::parseDocument(*unclosed);
    EXPECT_NE(document->body(), nullptr);
}

TEST(JoiningHTML, TemplateWithPercentSigns)
{
    // This form takes a page template first, with places for two style blocks and the body. In the
    // template "%%" stands for one percent sign, so "100%%" becomes "100%". The user's "50% of %@"
    // must come through literally: its "%@" is not another place to fill.
    const auto joined = VKTHTMLJoiner::stringByJoiningHTMLString(
        u"<style>%@</style><style>%@</style><body width=\"100%%\">%@</body>"_s,
        u"<body>50% of %@</body>"_s, std::nullopt, u"<body>b</body>"_s, std::nullopt);
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->contains(u"width=\"100%\""_s));
    EXPECT_TRUE(joined->contains(u"50% of %@"_s));
}

// Hostile stored texts: each join finishes (no crash, no quadratic scan) and keeps the text.
TEST(JoiningHTML, HostileStoredTexts)
{
    const QString templ
        = u"<html><head><style>%@</style><style>%@</style></head><body>%@</body></html>"_s;
    const QString plain = u"<html><body><p>Kept</p></body></html>"_s;
    // Scales the inputs: the attribute value is 1,000,000 characters long, "<body" is repeated
    // 20,000 times and the selector list has 100,001 entries. Quadratic work at these sizes would
    // be plainly noticeable as a very slow test.
    const qsizetype n = 100000;
    struct Case
    {
        const char *name;
        QString html;
        QString word; // text of the part that a join keeps
    };
    const Case cases[] = {
        { "deep nesting",
          u"<html><body>"_s + u"<div>"_s.repeated(n) + u"deep"_s + u"</body></html>"_s, u"deep"_s },
        { "huge attribute",
          u"<html><body><p title=\""_s + u"x"_s.repeated(n * 10) + u"\">huge</p></body></html>"_s,
          u"huge"_s },
        { "script",
          u"<html><body><script>document.write('<body>')</script><p>script</p></body></html>"_s,
          u"script"_s },
        { "unclosed tags", u"<html><body><p><b><i>unclosed"_s, u"unclosed"_s },
        { "many body starts", u"<body"_s.repeated(n / 5) + u"<html><body>many</body>"_s,
          u"many"_s },
        { "many body starts, no end", u"<body"_s.repeated(n / 5), u""_s },
        { "many style starts",
          u"<html><head>"_s + u"<style"_s.repeated(n / 6) + u"</head><body>styles</body></html>"_s,
          u"styles"_s },
        { "many style blocks unclosed",
          u"<html><head>"_s + u"<style>a {b}"_s.repeated(n / 12)
              + u"</head><body>unclosed styles</body></html>"_s,
          u"unclosed styles"_s },
        { "long style line",
          u"<html><head><style>"_s + u"a "_s.repeated(n)
              + u"{ x }</style></head><body>line</body></html>"_s,
          u"line"_s },
        { "many selectors",
          u"<html><head><style>"_s + u"a,"_s.repeated(n)
              + u"b { x }</style></head><body>sel</body></html>"_s,
          u"sel"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto joined = VKTHTMLJoiner::stringByJoiningHTMLString(templ, plain, std::nullopt,
                                                                     c.html, std::nullopt);
        // Either outcome is accepted, since some of these texts may not be splittable. If a page
        // does come back, it must still hold the words of both parts.
        if (joined) {
            EXPECT_TRUE(joined->contains(u"Kept"_s));
            EXPECT_TRUE(joined->contains(c.word));
        }
    }
}
