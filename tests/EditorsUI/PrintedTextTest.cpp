// The printed text's styles land on the code units of the canonical text they belong to. The
// cases put a styled word after each kind of stretch that takes code units without a text of
// its own (an image, a line break, table separators, a list's items, formatting white space
// between blocks, an empty paragraph), so that a wrong count of any of them moves the style
// onto other characters; and they cover each style the text view shows.

#include "EditorsUI/Printing/VKTPrintedText.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTLookupTablePageData.h"

#include "TestSupport/TavrelTest.h"

#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct StyleCase
{
    const char *name;
    QString body;
    // The styled word, found in the canonical text.
    QString word;
    std::function<void(const QTextCharFormat &, const QTextBlock &)> check;
};

void PrintTo(const StyleCase &c, std::ostream *os)
{
    *os << c.name;
}

QString canonicalString(const Platform::DOM::Document &document)
{
    return VKTLookupTablePageData::pageDataForDocument(document)
        .value(u"canonicalString"_s)
        .toString();
}

class PrintedTextStyles : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(PrintedTextStyles, LandOnTheirWords)
{
    const StyleCase &c = GetParam();
    const auto dom
        = Platform::DOM::HTMLParser::parseDocument(u"<html><body>%1</body></html>"_s.arg(c.body));
    const QString canonical = canonicalString(*dom);
    ASSERT_FALSE(canonical.isEmpty()) << "the fixture has a canonical text";
    VKTPrintedText text;
    ASSERT_TRUE(text.setDocument(*dom, canonical));
    QString raw = canonical;
    raw.replace(u'\n', QChar::ParagraphSeparator);
    EXPECT_EQ(text.textDocument().toRawText(), raw) << "one position a code unit";

    const qsizetype at = canonical.indexOf(c.word);
    ASSERT_GE(at, 0);
    QTextCursor cursor(&text.textDocument());
    // Every character of the word has the style: a count that is off by one either way leaves
    // its first or its last character without it.
    for (qsizetype i = 0; i < c.word.size(); ++i) {
        // A cursor's format is that of the character before it.
        cursor.setPosition(int(at + i + 1));
        SCOPED_TRACE(i);
        c.check(cursor.charFormat(), cursor.block());
    }
}

const QList<StyleCase> styleCases {
    { "BoldAfterAnImage",
      u"<p id=\"1\"><img id=\"2\" src=\"a.png\"><span id=\"3\">before </span>"
      u"<b id=\"4\">bold</b></p>"_s,
      u"bold"_s,
      [](const QTextCharFormat &format, const QTextBlock &) {
          EXPECT_EQ(format.fontWeight(), 700);
      } },
    { "ColourInASecondCell",
      u"<table id=\"1\"><tbody id=\"2\"><tr id=\"3\"><td id=\"4\">one</td>"
      u"<td id=\"5\"><span id=\"6\" style=\"color: #00ff00\">green</span></td></tr>"
      u"<tr id=\"7\"><td id=\"8\">two</td></tr></tbody></table>"_s,
      u"green"_s,
      [](const QTextCharFormat &format, const QTextBlock &) {
          EXPECT_EQ(format.foreground().color(), QColor(0, 255, 0));
      } },
    { "ItalicAfterABreakAndFormattingWhiteSpace",
      u"<p id=\"1\">first</p>\n  <p id=\"2\"><br id=\"3\"></p>\n  "
      u"<p id=\"4\"><i id=\"5\">slanted</i></p>"_s,
      u"slanted"_s,
      [](const QTextCharFormat &format, const QTextBlock &) { EXPECT_TRUE(format.fontItalic()); } },
    { "UnderlinedHeadingInItsSize",
      u"<p id=\"1\">text</p><h2 id=\"2\"><u id=\"3\">under</u></h2>"_s, u"under"_s,
      [](const QTextCharFormat &format, const QTextBlock &) {
          EXPECT_TRUE(format.fontUnderline());
          EXPECT_EQ(format.property(QTextFormat::FontPixelSize).toInt(), 18) << "1.5 × 12";
          EXPECT_EQ(format.fontWeight(), 700);
      } },
    { "ASizeOfItsOwnInAHeading",
      u"<h1 id=\"1\"><span id=\"2\" style=\"font-size: 10px\">small</span></h1>"_s, u"small"_s,
      [](const QTextCharFormat &format, const QTextBlock &) {
          EXPECT_EQ(format.property(QTextFormat::FontPixelSize).toInt(), 10);
      } },
    { "CentredAfterAnEmptyParagraph",
      u"<p id=\"1\"></p><p id=\"2\" style=\"text-align: center\">mid</p>"_s, u"mid"_s,
      [](const QTextCharFormat &, const QTextBlock &block) {
          EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
      } },
    { "ItemOfANestedList",
      u"<ul id=\"1\"><li id=\"2\"><span id=\"5\">outer</span><ul id=\"3\">"
      u"<li id=\"4\"><b id=\"6\">inner</b></li></ul></li></ul>"_s,
      u"inner"_s,
      [](const QTextCharFormat &format, const QTextBlock &block) {
          EXPECT_EQ(format.fontWeight(), 700);
          ASSERT_TRUE(block.textList());
          EXPECT_EQ(block.textList()->format().indent(), 2);
          EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListCircle);
      } },
    { "NumberedItem",
      u"<p id=\"1\">before</p><ol id=\"2\"><li id=\"3\">one</li><li id=\"4\">"
      u"<span id=\"5\" style=\"color: #0000ff\">two</span></li></ol>"_s,
      u"two"_s,
      [](const QTextCharFormat &format, const QTextBlock &block) {
          EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
          ASSERT_TRUE(block.textList());
          EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListDecimal);
          EXPECT_EQ(block.textList()->itemNumber(block), 1);
      } },
    { "PreformattedInAFixedFont", u"<p id=\"1\">prose</p><pre id=\"2\">code  here</pre>"_s,
      u"code"_s,
      [](const QTextCharFormat &format, const QTextBlock &) {
          EXPECT_EQ(format.fontFamilies().toStringList(), QStringList { u"monospace"_s });
      } },
};

INSTANTIATE_TEST_SUITE_P(Cases, PrintedTextStyles, ::testing::ValuesIn(styleCases),
                         [](const ::testing::TestParamInfo<StyleCase> &info) {
                             return std::string(info.param.name);
                         });

// Paragraphs are spaced as on the page: the larger of two neighbours' spacings between them,
// none above the first; a heading's spacing is in its own size.
TEST(PrintedText, ParagraphsAreSpacedAsOnThePage)
{
    const auto dom = Platform::DOM::HTMLParser::parseDocument(
        u"<html><body><p id=\"1\">one</p><p id=\"2\">two</p><h1 id=\"3\">head</h1>"
        u"<p id=\"4\"><span id=\"5\">three</span><br id=\"6\"><span id=\"7\">four</span></p>"
        u"</body></html>"_s);
    VKTPrintedText text;
    ASSERT_TRUE(text.setDocument(*dom));
    QList<std::pair<double, double>> margins;
    for (QTextBlock block = text.textDocument().begin(); block.isValid(); block = block.next())
        margins.append({ block.blockFormat().topMargin(), block.blockFormat().bottomMargin() });
    // h1: 2 × 12 pixels, 0.67 of that above and below.
    const double heading = 2 * 0.67 * 12;
    const QList<std::pair<double, double>> expected {
        { 0, 12 }, { 0, 12 }, { heading - 12, heading }, { 0, 0 }, { 0, 12 }
    };
    ASSERT_EQ(margins.size(), expected.size()) << "a line break starts a paragraph";
    for (qsizetype i = 0; i < margins.size(); ++i) {
        EXPECT_NEAR(margins.at(i).first, expected.at(i).first, 1e-9) << i;
        EXPECT_NEAR(margins.at(i).second, expected.at(i).second, 1e-9) << i;
    }
}

// A document the canonical text cannot describe, or one of another text, prints the given text
// in one style.
TEST(PrintedText, ADocumentThatDoesNotFitPrintsTheGivenTextPlain)
{
    struct Case
    {
        const char *name;
        QString html;
    };
    for (const Case &c : { Case { "another text", u"<p id=\"1\"><b id=\"2\">other</b></p>"_s },
                           Case { "no numeric ids", u"<p>same words</p>"_s } }) {
        SCOPED_TRACE(c.name);
        const auto dom = Platform::DOM::HTMLParser::parseDocument(
            u"<html><body>%1</body></html>"_s.arg(c.html));
        VKTPrintedText text;
        EXPECT_FALSE(text.setDocument(*dom, u"same words"_s));
        EXPECT_EQ(text.textDocument().toPlainText(), u"same words"_s);
        QTextCursor cursor(&text.textDocument());
        cursor.setPosition(2);
        EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
    }
}

} // namespace
