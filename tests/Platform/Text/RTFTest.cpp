// RTF: the writer's output read back by the reader, the control words the writer uses for each
// style, and a table of reader inputs as other programs write them, damaged ones among them
// (unbalanced braces, long parameters, lone surrogates, data that is not RTF).

#include "Platform/Text/RTF.h"

#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "TestSupport/TavrelTest.h"

#include <QColor>
#include <QProcess>
#include <QStandardPaths>

using namespace Platform;
using namespace Qt::StringLiterals;

TEST(RTF, TheWriterWritesTheStylesAndTheReaderReadsTheCharactersBack)
{
    ParagraphStyle centred;
    centred.setAlignment(TextAlignment::Center);
    AttributedString string(
        u"plain {bold} \u00e9\U0001F600\ncentred"_s,
        { { FontAttributeName, QVariant::fromValue(Font(u"DejaVu Sans"_s, 12)) } });
    string.addAttribute(FontAttributeName,
                        QVariant::fromValue(Font(u"DejaVu Serif"_s, 9, Font::BoldTrait)), { 6, 6 });
    string.addAttribute(UnderlineStyleAttributeName, 1, { 6, 6 });
    string.addAttribute(ForegroundColorAttributeName, QColor(255, 0, 0), { 13, 3 });
    string.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(centred), { 17, 7 });
    // The background of "centred" and the indents of its paragraph.
    string.addAttribute(BackgroundColorAttributeName, QColor(0, 255, 0), { 17, 7 });
    centred.setHeadIndent(14);
    centred.setFirstLineHeadIndent(20);
    string.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(centred), { 17, 7 });
    const QByteArray rtf = RTF::dataFromAttributedString(string);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    for (const char *part :
         { "{\\f0\\fnil DejaVu Sans;}", "{\\f1\\fnil DejaVu Serif;}", "\\f1\\fs18\\b\\i0\\ul",
           "\\ulnone", "\\red255\\green0\\blue0;", "\\cf1", "\\{bold\\}", "\\u233?",
           "\\u-10179?\\u-8704?", "\\par", "\\pard\\qc\\li280\\fi120 ", "\\pard\\ql ",
           "\\red0\\green255\\blue0;", "\\highlight2", "\\highlight0" })
        EXPECT_TRUE(rtf.contains(part)) << part << "\n" << rtf.toStdString();
    EXPECT_EQ(RTF::plainTextFromData(rtf), string.string());
}

// Another program reads the writer's RTF too: unrtf (a test dependency) finds its text.
TEST(RTF, AnotherReaderFindsTheWritersText)
{
    const QString unrtf = QStandardPaths::findExecutable(u"unrtf"_s);
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    AttributedString string(
        u"plain {bold}\ncentred line"_s,
        { { FontAttributeName, QVariant::fromValue(Font(u"DejaVu Sans"_s, 12)) } });
    string.addAttribute(FontAttributeName,
                        QVariant::fromValue(Font(u"DejaVu Sans"_s, 12, Font::BoldTrait)), { 6, 6 });
    QProcess process;
    process.start(unrtf, { u"--text"_s });
    ASSERT_TRUE(process.waitForStarted());
    process.write(RTF::dataFromAttributedString(string));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished());
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u"plain {bold}"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"centred line"_s)) << text.toStdString();
}

struct ReadCase
{
    const char *name;
    QByteArray rtf;
    std::optional<QString> text;
};

class RTFReads : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(RTFReads, TheCharacters)
{
    EXPECT_EQ(RTF::plainTextFromData(GetParam().rtf), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RTFReads,
    ::testing::Values(
        ReadCase { "NotRTF", "hello", std::nullopt }, ReadCase { "Empty", "{\\rtf1}", u""_s },
        ReadCase { "TablesAndInfoSkipped",
                   "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red1\\green2\\blue3;}"
                   "{\\info{\\title T}}{\\*\\generator X;}a\\par b}",
                   u"a\nb"_s },
        ReadCase { "Escapes", "{\\rtf1 \\\\\\{\\}\\~\\tab x}", u"\\{}\u00a0\tx"_s },
        ReadCase { "HexBytesAreWindows1252", "{\\rtf1 caf\\'e9 \\'80}", u"caf\u00e9 \u20ac"_s },
        ReadCase { "UnicodeWithItsStandIns", "{\\rtf1\\uc2 \\u8364xxA}", u"\u20acA"_s },
        ReadCase { "SurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", u"\U0001F600"_s },
        ReadCase { "LoneSurrogateDropped", "{\\rtf1 \\u-10179?z}", u"z"_s },
        ReadCase { "UnbalancedBraces", "{\\rtf1 a}}}b{{c", u"abc"_s },
        ReadCase { "LongParameterIsCut", "{\\rtf1 \\fs99999999999999999999 ok}", u"ok"_s },
        ReadCase { "TrailingBackslash", "{\\rtf1 a\\", u"a"_s },
        // Binary data is skipped by its count: braces in it open or close no group.
        ReadCase { "BinaryDataWithBraces", "{\\rtf1 {\\pict\\bin3 {{\\}after}", u"after"_s },
        ReadCase { "BinaryCountPastTheEnd", "{\\rtf1 a{\\pict\\bin99999999999999 xyz", u"a"_s },
        ReadCase { "NegativeBinaryCount", "{\\rtf1 a{\\pict\\bin-5 }b}", u"ab"_s },
        // \uN outside a signed or unsigned 16-bit number names no character: its stand-in shows.
        ReadCase { "UnicodeOutOfRange", "{\\rtf1 \\u70000?\\u-70000?\\u9999999999999?.}",
                   u"???."_s },
        ReadCase { "UnsignedUnicode", "{\\rtf1 \\u57344?}", u"\ue000"_s },
        // Control characters have no place in the text, however they are written.
        ReadCase { "ControlCharacters", QByteArray("{\\rtf1 a\\u0?\\'00\\'07\x01\0b}", 24),
                   u"ab"_s },
        ReadCase { "WordLongerThanThirtyTwoLetters",
                   "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop ok}", u"ok"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// Groups nested far deeper than any stack allows, closed or left open, are read without
// recursion, and the text inside them is found.
TEST(RTF, DeepNestingIsReadWithoutRecursion)
{
    const qsizetype depth = 500000;
    const QByteArray open = "{\\rtf1 " + QByteArray(depth, '{') + "deep";
    EXPECT_EQ(RTF::plainTextFromData(open), u"deep"_s);
    EXPECT_EQ(RTF::plainTextFromData(open + QByteArray(depth, '}') + " out}"), u"deep out"_s);
}
