// Copies of attributed strings with one aspect changed. The substring cases sit at and past the
// end and inside a composed sequence; the replacement cases are the ones where a loop over a
// growing text goes wrong (a replacement that holds the target, a range that must grow with
// each replacement, an empty regular-expression match) and where the replacement's attributes
// come from. Recolouring checks both directions, the kept alpha and a colour that must stay.
// The paragraph cases check that runs without a style get one only where the operation says
// so, and composition checks a combining mark that starts a run of its own.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/AttributedTestSupport.h"
#include "Platform/Text/TextTestSupport.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSTextAttachment+VKTAdditions.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/TextAttachment.h"

#include <QColor>

using namespace VKTAdditions;
using namespace Qt::StringLiterals;
using Platform::AttributedString;
using Platform::ParagraphStyle;
using Platform::Range;
using TavrelTextTest::attributed;
using TavrelTextTest::render;

namespace {

struct SubstringCase
{
    const char *name;
    QString string;
    Range range;
    std::optional<QString> expected; // marked
};

class SafeSubstring : public ::testing::TestWithParam<SubstringCase>
{
};

TEST_P(SafeSubstring, ClampsAndWidens)
{
    const SubstringCase &c = GetParam();
    const std::optional<AttributedString> result
        = vkt_safeAttributedSubstringFromRange(attributed(c.string), c.range);
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
        EXPECT_EQ(render(*result), *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeSubstring,
    ::testing::Values(
        SubstringCase { "PastTheEndIsClamped", u"[A:abc][B:de]"_s, { 3, 10 }, u"[B:de]"_s },
        SubstringCase { "AtTheEnd", u"[A:abcde]"_s, { 5, 1 }, std::nullopt },
        SubstringCase { "NotFound", u"[A:abcde]"_s, Range::notFound(), std::nullopt },
        SubstringCase {
            "WidenedToSequence", u"[A:ae][B:\u0301b]"_s, { 1, 1 }, u"[A:e][B:\u0301]"_s },
        SubstringCase { "Inside", u"[A:ab][B:cd]"_s, { 1, 2 }, u"[A:b][B:c]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

struct ReplaceCase
{
    const char *name;
    QString string; // marked
    QString target;
    QString replacement;
    Platform::StringCompareOptions options;
    Range range;
    QString expected; // marked
};

class ReplaceOccurrences : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplaceOccurrences, ReplacesEachOnce)
{
    const ReplaceCase &c = GetParam();
    const AttributedString source = attributed(c.string);
    const AttributedString result = vkt_attributedStringByReplacingOccurrencesOfString(
        source, c.target, c.replacement, c.options, c.range);
    EXPECT_EQ(render(result), c.expected);
    EXPECT_EQ(source, attributed(c.string));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceOccurrences,
    ::testing::Values(
        ReplaceCase { "GrowingRange", u"[A:aaa]"_s, u"a"_s, u"bb"_s, 0, { 0, 3 }, u"[A:bbbbbb]"_s },
        ReplaceCase { "FirstOnly", u"[A:aaa]"_s, u"a"_s, u"bb"_s, 0, { 0, 1 }, u"[A:bbaa]"_s },
        ReplaceCase {
            "ReplacementHoldsTarget", u"[A:aa]"_s, u"a"_s, u"aa"_s, 0, { 0, 2 }, u"[A:aaaa]"_s },
        ReplaceCase { "TakesReplacedAttributes",
                      u"[A:ab][B:ab]"_s,
                      u"b"_s,
                      u"xy"_s,
                      0,
                      { 0, 4 },
                      u"[A:axy][B:axy]"_s },
        ReplaceCase { "AcrossRunsTakesFirst",
                      u"[A:ab][B:cd]"_s,
                      u"bc"_s,
                      u"-"_s,
                      0,
                      { 0, 4 },
                      u"[A:a-][B:d]"_s },
        ReplaceCase { "Removal", u"[A:a-b-c]"_s, u"-"_s, QString(), 0, { 0, 5 }, u"[A:abc]"_s },
        ReplaceCase { "CaseInsensitive",
                      u"[A:aAa]"_s,
                      u"a"_s,
                      u"x"_s,
                      Platform::CaseInsensitiveSearch,
                      { 1, 2 },
                      u"[A:axx]"_s },
        ReplaceCase { "EmptyMatchesMoveOn",
                      u"[A:ab]"_s,
                      u"x*"_s,
                      QString(),
                      Platform::RegularExpressionSearch,
                      { 0, 2 },
                      u"[A:ab]"_s },
        ReplaceCase { "NotFoundRange", u"[A:aaa]"_s, u"a"_s, u"b"_s, 0, Range::notFound(),
                      u"[A:aaa]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// Text and selected-text colours as a palette would give them (this suite has no GUI palette).
enum class Colour { Text, SelectedText, Red };

QColor colour(Colour which, float alpha)
{
    QColor color = which == Colour::Text ? QColor(Qt::black)
        : which == Colour::SelectedText  ? QColor(Qt::white)
                                         : QColor(Qt::red);
    color.setAlphaF(alpha);
    return color.toRgb();
}

struct RecolourCase
{
    const char *name;
    Colour color;
    float alpha;
    bool selected;
    Colour expected;
};

class RecolourForSelection : public ::testing::TestWithParam<RecolourCase>
{
};

TEST_P(RecolourForSelection, SwapsTextAndSelectedTextColours)
{
    const RecolourCase &c = GetParam();
    AttributedString string = attributed(u"[A:ab]"_s);
    string.addAttribute(Platform::ForegroundColorAttributeName, colour(c.color, c.alpha), { 1, 1 });
    const AttributedString result = vkt_attributedStringByChangingTextColorForSelection(
        string, c.selected, colour(Colour::Text, 1.0f), colour(Colour::SelectedText, 1.0f));
    EXPECT_EQ(result.attribute(Platform::ForegroundColorAttributeName, 1).value<QColor>().toRgb(),
              colour(c.expected, c.alpha));
    EXPECT_EQ(result.attribute(TavrelTextTest::TagAttribute, 1).toString(), u"A"_s);
    EXPECT_FALSE(result.attribute(Platform::ForegroundColorAttributeName, 0).isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecolourForSelection,
    ::testing::Values(
        RecolourCase { "TextBecomesSelected", Colour::Text, 1.0f, true, Colour::SelectedText },
        RecolourCase { "KeepsAlpha", Colour::Text, 0.5f, true, Colour::SelectedText },
        RecolourCase { "SelectedBecomesText", Colour::SelectedText, 1.0f, false, Colour::Text },
        RecolourCase { "TextStaysUnselected", Colour::Text, 1.0f, false, Colour::Text },
        RecolourCase { "RedStays", Colour::Red, 1.0f, true, Colour::Red }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecolourForSelection, PaletteFormRunsWithoutGuiApplication)
{
    // This suite runs under a QCoreApplication: the palette colours must fall back, not crash.
    AttributedString string = attributed(u"[A:ab]"_s);
    string.addAttribute(Platform::ForegroundColorAttributeName, QColor(Qt::red), { 0, 1 });
    EXPECT_EQ(vkt_attributedStringByChangingTextColorForSelection(string, true), string);
}

ParagraphStyle styleAt(const AttributedString &string, qint64 index)
{
    return string.attribute(Platform::ParagraphStyleAttributeName, index).value<ParagraphStyle>();
}

TEST(ParagraphStyleCopies, LineBreakModeGivesEveryRunAStyle)
{
    const AttributedString plain = attributed(u"[A:ab][B:cd]"_s);
    const AttributedString result
        = vkt_attributedStringWithLineBreakMode(plain, Platform::LineBreakMode::ByTruncatingTail);
    Range range;
    ParagraphStyle expected;
    expected.setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    EXPECT_EQ(result.attribute(Platform::ParagraphStyleAttributeName, 0, &range, result.range())
                  .value<ParagraphStyle>(),
              expected);
    EXPECT_EQ(range, Range(0, 4));

    AttributedString styled = plain;
    ParagraphStyle indented;
    indented.setHeadIndent(8);
    styled.addAttribute(Platform::ParagraphStyleAttributeName, QVariant::fromValue(indented),
                        { 2, 2 });
    const AttributedString centred
        = vkt_attributedStringWithAlignment(styled, Platform::TextAlignment::Center);
    EXPECT_EQ(styleAt(centred, 0).alignment(), Platform::TextAlignment::Center);
    EXPECT_EQ(styleAt(centred, 0).headIndent(), 0);
    EXPECT_EQ(styleAt(centred, 3).alignment(), Platform::TextAlignment::Center);
    EXPECT_EQ(styleAt(centred, 3).headIndent(), 8);
}

TEST(ParagraphStyleCopies, ResettingZeroesOnlySpacingAndIndents)
{
    ParagraphStyle style;
    style.setLineSpacing(3);
    style.setAlignment(Platform::TextAlignment::Right);
    style.setParagraphSpacing(4);
    style.setFirstLineHeadIndent(5);
    style.setHeadIndent(6);
    style.setTailIndent(-7);
    AttributedString string = attributed(u"[A:ab][B:cd]"_s);
    string.addAttribute(Platform::ParagraphStyleAttributeName, QVariant::fromValue(style),
                        { 0, 2 });
    const AttributedString result = vkt_attributedStringByResettingParagraphAttributes(string);
    ParagraphStyle expected;
    expected.setLineSpacing(3);
    expected.setAlignment(Platform::TextAlignment::Right);
    EXPECT_EQ(styleAt(result, 1), expected);
    EXPECT_FALSE(result.attribute(Platform::ParagraphStyleAttributeName, 2).isValid());
}

struct ComposeCase
{
    const char *name;
    QString string;
    QString expected;
};

class Precompose : public ::testing::TestWithParam<ComposeCase>
{
};

TEST_P(Precompose, CarriesAttributesOver)
{
    const ComposeCase &c = GetParam();
    EXPECT_EQ(render(vkt_precomposedAttributedStringWithCanonicalMapping(attributed(c.string))),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Precompose,
    ::testing::Values(
        ComposeCase { "WithinRun", u"[A:cafe\u0301][B:!]"_s, u"[A:caf\u00E9][B:!]"_s },
        ComposeCase { "MarkStartsNextRun", u"[A:e][B:\u0301x]"_s, u"[A:\u00E9][B:x]"_s },
        ComposeCase { "RunOfMarkOnly", u"[A:e][B:\u0301][C:y]"_s, u"[A:\u00E9][C:y]"_s },
        ComposeCase { "NothingToCompose", u"[A:ab][B:c]"_s, u"[A:ab][B:c]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextAttachmentEquality, FileWrappersDecide)
{
    using Platform::TextAttachment;
    const auto wrapper = std::make_shared<Platform::FileWrapper>(QByteArray("x"), u"x.txt"_s);
    const auto bare = std::make_shared<TextAttachment>();
    const auto wrapped = std::make_shared<TextAttachment>(wrapper);
    const auto sameWrapper = std::make_shared<TextAttachment>(wrapper);
    const auto otherWrapper = std::make_shared<TextAttachment>(
        std::make_shared<Platform::FileWrapper>(QByteArray("x"), u"x.txt"_s));
    EXPECT_TRUE(vkt_isEqual(bare, wrapped));
    EXPECT_TRUE(vkt_isEqual(bare, std::make_shared<TextAttachment>()));
    EXPECT_TRUE(vkt_isEqual(wrapped, sameWrapper));
    EXPECT_FALSE(vkt_isEqual(wrapped, otherWrapper));
    EXPECT_FALSE(vkt_isEqual(wrapped, bare));
    EXPECT_FALSE(vkt_isEqual(bare, nullptr));
}

TEST(HighlightedSnippet, MarksTheHitOnly)
{
    const QString text = u"One cat sat. Two dogs ran."_s;
    for (const bool selected : { false, true }) {
        const AttributedString snippet
            = vkt_highlightedAttributedStringForRange(text, { 17, 4 }, selected);
        const VKTHighlightedSnippet plain
            = vkt_highlightedStringForRange(text, { 17, 4 }, selected);
        EXPECT_EQ(snippet.string(), plain.text);
        Range range;
        const QVariant background
            = snippet.attribute(Platform::BackgroundColorAttributeName, plain.highlight.location,
                                &range, snippet.range());
        EXPECT_EQ(range, plain.highlight);
        EXPECT_EQ(background.value<QColor>(), plain.backgroundColor);
        EXPECT_EQ(snippet.attribute(Platform::UnderlineStyleAttributeName, plain.highlight.location)
                      .toInt(),
                  Platform::UnderlineStyle::Single);
        EXPECT_EQ(snippet.attribute(Platform::UnderlineColorAttributeName, plain.highlight.location)
                      .value<QColor>(),
                  plain.underlineColor);
        EXPECT_TRUE(snippet.attributes(0).isEmpty());
    }
}

} // namespace
