// The tablet editions' plain texts made QHTML1 texts with their line lengths, and positions
// within a line turned into indexes of the whole text.

#include "Conversion/VKTTextImportHelper.h"
#include "Positions/VKTTextLookupTable.h"
#include "ProjectImport/VKTHPRXTabletText.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

TEST(TabletText, TheHeadIsFixed)
{
    const QString &head = VKTHPRXTabletText::head();
    EXPECT_EQ(head.size(), 382);
    EXPECT_TRUE(head.startsWith(u"<html>\n<head>\n    <title></title>\n"_s));
    EXPECT_TRUE(head.endsWith(u"    </style>\n</head>\n<body id='0'>"_s));
}

TEST(TabletText, LinesBecomeParagraphsWithTheirLengths)
{
    const struct
    {
        const char *what;
        QString text;
        QString body;
        QList<quint64> lengths;
    } cases[] = {
        { "two lines of text around an empty one",
          u"ab\n\ncd"_s,
          u"<p id='1'><span id='2'>ab</span><br id='3'><br id='4'></p><p id='5'><span id='6'>cd"
          u"</span><br id='7'></p></body></html>"_s,
          { 3, 2, 2 } },
        { "an empty text is one empty line",
          u""_s,
          u"<p id='1'><br id='2'></p></body></html>"_s,
          { 1 } },
        { "no text at all has no lines", QString(), u"</body></html>"_s, {} },
        { "a newline at the end closes the paragraph",
          u"ab\n"_s,
          u"<p id='1'><span id='2'>ab</span><br id='3'><br id='4'></p></body></html>"_s,
          { 3, 1 } },
        { "a carriage return and line feed are two newlines",
          u"ab\r\ncd"_s,
          u"<p id='1'><span id='2'>ab</span><br id='3'><br id='4'></p><p id='5'><span id='6'>cd"
          u"</span><br id='7'></p></body></html>"_s,
          { 3, 2, 2 } },
        { "the other newlines",
          u"a\u2028b\u0085c"_s,
          u"<p id='1'><span id='2'>a</span><br id='3'><span id='4'>b</span><br id='5'>"
          u"<span id='6'>c</span><br id='7'></p></body></html>"_s,
          { 2, 2, 1 } },
        { "an empty line first is a paragraph of one br",
          u"\nab"_s,
          u"<p id='1'><br id='2'></p><p id='3'><span id='4'>ab</span><br id='5'></p>"
          u"</body></html>"_s,
          { 2, 2 } },
        { "a second empty line in a row is a paragraph of one br",
          u"ab\n\n\ncd"_s,
          u"<p id='1'><span id='2'>ab</span><br id='3'><br id='4'></p><p id='5'><br id='6'></p>"
          u"<p id='7'><span id='8'>cd</span><br id='9'></p></body></html>"_s,
          { 3, 2, 2, 2 } },
        { "a line of spaces is a line with text",
          u"  "_s,
          u"<p id='1'><span id='2'>  </span><br id='3'></p></body></html>"_s,
          { 2 } },
        // Each escaped character still counts one.
        { "markup characters are escaped",
          u"a<b&c>\"d'"_s,
          u"<p id='1'><span id='2'>a&lt;b&amp;c&gt;&quot;d&apos;</span><br id='3'></p>"
          u"</body></html>"_s,
          { 9 } },
        // The researcher's typographic quotation marks stay as written.
        { "typographic quotation marks are kept",
          u"\u201Ewie\u201C \u2019s \u201D\u2018"_s,
          u"<p id='1'><span id='2'>\u201Ewie\u201C \u2019s \u201D\u2018</span><br id='3'></p>"
          u"</body></html>"_s,
          { 11 } },
    };
    for (const auto &c : cases) {
        VKTHPRXTabletText text;
        const QString html = text.convertText(c.text, u"ds_1"_s);
        EXPECT_TRUE(html.startsWith(VKTHPRXTabletText::head())) << c.what;
        EXPECT_EQ(html.mid(VKTHPRXTabletText::head().size()), c.body) << c.what;
        EXPECT_EQ(text.documentLineLengths(u"ds_1"_s), c.lengths) << c.what;
    }
}

// A position within a line is placed on the lookup table of the converted text: the index of
// a line's start there must be where the line's text stands.
TEST(TabletText, EveryLineStartsWhereItsTextStandsInTheStoredText)
{
    const QString texts[] = {
        u"ab\n\ncd"_s,
        u"\nab\ncd"_s,
        u"ab\n\n\n\ncd\nef"_s,
        u"\n\n\nab\n\nc"_s,
        u"a<b\r\nc&d\n\n \n\u201Ee\u201C"_s,
    };
    for (const QString &text : texts) {
        VKTHPRXTabletText tablet;
        VKTTextImportHelper helper;
        ASSERT_TRUE(helper.createEDRLookupTableForContentData(
            tablet.convertText(text, u"ds_1"_s).toUtf8()));
        const QString stored = helper.currentTextLookupTable()->string();
        const QStringList lines = text.split(QRegularExpression(u"[\n\r]"_s));
        for (qsizetype line = 0; line < lines.size(); ++line) {
            bool failed = true;
            const std::optional<quint64> start
                = tablet.absoluteIndex(0, quint64(line) + 1, u"ds_1"_s, &failed);
            ASSERT_TRUE(start);
            EXPECT_FALSE(failed);
            const QString shown = QString(text).replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s);
            EXPECT_EQ(stored.mid(qsizetype(*start), lines.at(line).size()), lines.at(line))
                << "line " << line + 1 << " of " << shown.toStdString();
            if (line > 0)
                EXPECT_EQ(stored.at(qsizetype(*start) - 1), u'\n')
                    << "line " << line + 1 << " of " << shown.toStdString();
        }
    }
}

TEST(TabletText, ASecondConversionReplacesTheLengths)
{
    VKTHPRXTabletText text;
    text.convertText(u"abc\nd"_s, u"ds_1"_s);
    text.convertText(u"x"_s, u"ds_2"_s);
    text.convertText(u"a\nbb\nccc"_s, u"ds_1"_s);
    EXPECT_EQ(text.documentLineLengths(u"ds_1"_s), (QList<quint64> { 2, 3, 3 }));
    EXPECT_EQ(text.documentLineLengths(u"ds_2"_s), (QList<quint64> { 1 }));
    EXPECT_TRUE(text.documentLineLengths(u"ds_3"_s).isEmpty());
}

TEST(TabletText, PositionsWithinALineBecomeIndexesOfTheText)
{
    VKTHPRXTabletText text;
    // Lines of 10 and 7 with their newlines, then the empty line that closes the paragraph.
    text.convertText(u"123456789\n123456\n"_s, u"ds_1"_s);
    ASSERT_EQ(text.documentLineLengths(u"ds_1"_s), (QList<quint64> { 10, 7, 1 }));
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    const struct
    {
        const char *what;
        quint64 index;
        quint64 paragraph;
        QString key;
        std::optional<quint64> expected;
        bool failed;
    } cases[] = {
        { "line 1 is the index itself", 4, 1, u"ds_1"_s, 4, false },
        { "line 0 reads as line 1", 4, 0, u"ds_1"_s, 4, false },
        { "line 3 after 10 and 7", 4, 3, u"ds_1"_s, 21, false },
        { "the line after the last", 1, 4, u"ds_1"_s, 19, false },
        { "a line past the recorded ones", 4, 5, u"ds_1"_s, 22, true },
        { "a huge line number", 4, max, u"ds_1"_s, 22, true },
        { "a text not converted", 4, 2, u"ds_9"_s, 4, true },
        { "an index past 64 bits with the lines before it", max - 5, 2, u"ds_1"_s, std::nullopt,
          false },
        { "the largest index on line 1", max, 1, u"ds_1"_s, max, false },
    };
    for (const auto &c : cases) {
        bool failed = !c.failed;
        EXPECT_EQ(text.absoluteIndex(c.index, c.paragraph, c.key, &failed), c.expected) << c.what;
        if (c.expected) {
            EXPECT_EQ(failed, c.failed) << c.what;
        }
    }
}

} // namespace
