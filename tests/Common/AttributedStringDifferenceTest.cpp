// Where two texts first differ and how their attributes differ there. The plain cases pin the
// canonical-equivalence rule and the 15-unit, whole-sequence substrings; the walk cases check
// both ends (one string running out first, either way), a precomposed against a decomposed
// character (the two indices must advance by different amounts and stay in step), an absent
// other string and the notes on missing attributes. The attribute cases are the renderings that
// must count as equal (point/pixel font sizes, natural against left or right alignment, a white
// background on the own side, a minimum line height that follows the font size) next to the
// nearest ones that must not, and one case per kind of entry (attachments, paragraph
// properties, lists and blocks compared tolerantly).

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/AttributedTestSupport.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/VKTStringDifference.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/TextAttachment.h"

#include <QColor>

using namespace VKTAdditions;
using namespace Qt::StringLiterals;
using Platform::AttributedString;
using Platform::Font;
using Platform::ParagraphStyle;
using Platform::Range;
using Platform::TextAttributes;
using TavrelTextTest::attributed;
using TavrelTextTest::render;

namespace {

// --- Plain strings -----------------------------------------------------------------------

struct PlainCase
{
    const char *name;
    QString own;
    QString other;
    std::optional<qint64> position; // nothing: no difference
    std::optional<QString> ownText;
    std::optional<QString> otherText;
};

class PlainDifference : public ::testing::TestWithParam<PlainCase>
{
};

TEST_P(PlainDifference, FindsTheFirstDisagreement)
{
    const PlainCase &c = GetParam();
    const std::optional<VKTStringDifference> difference
        = vkt_firstDifferenceWithString(c.own, c.other);
    ASSERT_EQ(difference.has_value(), c.position.has_value());
    if (!difference)
        return;
    EXPECT_EQ(difference->position(), *c.position);
    EXPECT_EQ(difference->commonPrefix(), c.own.left(*c.position));
    EXPECT_EQ(difference->ownSubstringAtDifference(), c.ownText);
    EXPECT_EQ(difference->otherSubstringAtDifference(), c.otherText);
    EXPECT_TRUE(difference->userInfo().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainDifference,
    ::testing::Values(
        PlainCase { "Equal", u"abc"_s, u"abc"_s, {}, {}, {} },
        PlainCase { "BothEmpty", QString(), QString(), {}, {}, {} },
        PlainCase { "LastCharacter", u"abc"_s, u"abd"_s, 2, u"c"_s, u"d"_s },
        PlainCase { "OwnEndsFirst", u"ab"_s, u"abc"_s, 2, std::nullopt, u"c"_s },
        PlainCase { "OtherEndsFirst", u"abc"_s, u"ab"_s, 2, u"c"_s, std::nullopt },
        PlainCase { "CanonicallyEqual", u"caf\u00E9"_s, u"cafe\u0301"_s, {}, {}, {} },
        PlainCase { "OtherTakenWhereItsPrefixEnds", u"cafe\u0301x"_s, u"caf\u00E9y"_s, 5, u"x"_s,
                    u"y"_s },
        PlainCase { "OwnPrefixShorter", u"caf\u00E9"_s, u"cafe\u0301!"_s, 4, std::nullopt, u"!"_s },
        PlainCase { "NeverSplitsASequence", u"ae\u0301x"_s, u"aex"_s, 1, u"e\u0301x"_s, u"ex"_s },
        PlainCase { "FifteenUnitsAtMost", u"a0123456789abcdefgh"_s, u"a-"_s, 1,
                    u"0123456789abcde"_s, u"-"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StringDifference, DescriptionIndentsBelowThePrefix)
{
    VKTStringDifference difference = *vkt_firstDifferenceWithString(u"abc"_s, u"abd"_s);
    EXPECT_EQ(difference.description(),
              u"VKTStringDifference at idx 2\n"
              u"common: \"ab\"\n"
              u"own:        \"c\"\n"
              u"other:      \"d\"\n"_s);
    difference.setUserInfo({ { u"a"_s, 1 }, { u"b"_s, u"two"_s } });
    EXPECT_TRUE(difference.description().endsWith(u"userInfo: a: 1\n          b: two\n"_s));
}

// --- The attributed walk -------------------------------------------------------------------

const QString Shorter = u"target string was shorter than source"_s;
const QString Longer = u"target string was longer than source"_s;

struct WalkCase
{
    const char *name;
    QString own; // marked, see AttributedTestSupport.h
    QString other;
    std::optional<qint64> position;
    QString ownText;
    QString otherText;
    QString info; // the "Additional Info" text, or a prefix of it
};

class AttributedWalk : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(AttributedWalk, StopsAtTheFirstDifference)
{
    const WalkCase &c = GetParam();
    const AttributedString own = attributed(c.own);
    const AttributedString other = attributed(c.other);
    const std::optional<VKTAttributedStringDifference> difference
        = vkt_firstDifferenceWithAttributedString(own, &other);
    ASSERT_EQ(difference.has_value(), c.position.has_value());
    if (!difference) {
        EXPECT_TRUE(vkt_isEqualToAttributedStringIgnoringAttachments(own, other));
        return;
    }
    EXPECT_EQ(difference->position(), *c.position);
    ASSERT_TRUE(difference->commonPrefix());
    EXPECT_EQ(*difference->commonPrefix(), own.attributedSubstring({ 0, *c.position }));
    EXPECT_EQ(difference->ownSubstringAtDifference()->string(), c.ownText);
    EXPECT_EQ(difference->otherSubstringAtDifference()->string(), c.otherText);
    const QString info = difference->userInfo()
                             .value(VKTAttributedStringDifference::additionalInfoKey())
                             .toString();
    EXPECT_TRUE(info.startsWith(c.info)) << info.toStdString();
    EXPECT_EQ(info.isEmpty(), c.info.isEmpty());
    EXPECT_FALSE(vkt_isEqualToAttributedStringIgnoringAttachments(own, other));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributedWalk,
    ::testing::Values(
        WalkCase { "Equal", u"[A:ab][B:c]"_s, u"[A:ab][B:c]"_s, {}, {}, {}, {} },
        WalkCase { "BothEmpty", QString(), QString(), {}, {}, {}, {} },
        WalkCase { "OtherShorter", u"[A:abc]"_s, u"[A:ab]"_s, 2, u"c"_s, QString(), Shorter },
        WalkCase { "OtherLonger", u"[A:ab]"_s, u"[A:abc]"_s, 2, QString(), u"c"_s, Longer },
        WalkCase { "OwnEmpty", QString(), u"[A:a]"_s, 0, QString(), u"a"_s, Longer },
        WalkCase {
            "PrecomposedAgainstDecomposed", u"[A:\u00E9x]"_s, u"[A:e\u0301x]"_s, {}, {}, {}, {} },
        WalkCase { "StaysInStepAfterDecomposed", u"[A:\u00E9xy]"_s, u"[A:e\u0301xz]"_s, 2, u"y"_s,
                   u"z"_s, QString() },
        WalkCase { "AttributeChangesMidway", u"[A:ab][B:cd]"_s, u"[A:abcd]"_s, 2, u"cd"_s, u"cd"_s,
                   QString() },
        WalkCase { "LaterRunDiffersAfterEqualOnes", u"[A:ab][B:cd][A:ef][C:gh]"_s,
                   u"[A:ab][B:cd][A:ef][D:gh]"_s, 6, u"gh"_s, u"gh"_s, QString() },
        // A sequence counts by the attributes at its start.
        WalkCase { "AttributeChangesInsideASequence", u"[A:e][B:\u0301x]"_s, u"[A:e\u0301x]"_s, 2,
                   u"x"_s, u"x"_s, QString() },
        WalkCase {
            "OnlyASequencesStartCounts", u"[A:e][B:\u0301]"_s, u"[A:e\u0301]"_s, {}, {}, {}, {} },
        WalkCase { "TextsPartInsideASequence", u"[A:abe\u0301]"_s, u"[A:abe\u0302]"_s, 2,
                   u"e\u0301"_s, u"e\u0302"_s, QString() },
        // The own text has a boundary where the common units end, the other does not.
        WalkCase { "OnlyOneSideHasABoundaryThere", u"[A:abx]"_s, u"[A:ab\u0301]"_s, 1, u"bx"_s,
                   u"b\u0301"_s, QString() },
        WalkCase { "SourceWithoutAttributes", u"[:ab]"_s, u"[A:ab]"_s, 0, u"ab"_s, u"ab"_s,
                   u"Source string has no attributes. QHTML1"_s },
        WalkCase { "TargetWithoutAttributes", u"[A:ab]"_s, u"[:ac]"_s, 0, u"ab"_s, u"ac"_s,
                   u"Target string has no attributes. QHTML2"_s },
        WalkCase { "NeitherHasAttributes", u"[:ab]"_s, u"[:ac]"_s, 1, u"b"_s, u"c"_s,
                   u"Source and target strings have no attributes. This should probably not "
                   u"happen. Enable VKTAttributedStringComparisonHelper_LOG_STRINGS"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// Strings of many runs whose attributes differ only in what the walk forgives (a white
// background against none), one of them with a unit more at the end: the difference is found
// there, with the whole common text as its prefix; without that unit the strings are equal.
TEST(AttributedWalk, ManyForgivenRunsBeforeALateDifference)
{
    AttributedString own;
    AttributedString other;
    for (int run = 0; run < 2000; ++run) {
        const Platform::TextAttributes tag { { TavrelTextTest::TagAttribute,
                                               run % 3 ? u"A"_s : u"B"_s } };
        Platform::TextAttributes white = tag;
        white.insert(Platform::BackgroundColorAttributeName, QColor(Qt::white));
        const QString text = run % 7 ? u"word "_s : u"e\u0301 "_s;
        own.append(AttributedString(text, white));
        other.append(AttributedString(text, tag));
    }
    ASSERT_NE(own, other);
    EXPECT_TRUE(vkt_isEqualToAttributedStringIgnoringAttachments(own, other));
    AttributedString longer = other;
    longer.append(AttributedString(u"!"_s, { { TavrelTextTest::TagAttribute, u"A"_s } }));
    const std::optional<VKTAttributedStringDifference> difference
        = vkt_firstDifferenceWithAttributedString(own, &longer);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->position(), own.length());
    EXPECT_EQ(*difference->commonPrefix(), own);
    EXPECT_EQ(difference->otherSubstringAtDifference()->string(), u"!"_s);
    // A difference in the middle is found where it is.
    AttributedString changed = other;
    changed.addAttribute(TavrelTextTest::TagAttribute, u"C"_s, Platform::Range(5003, 1));
    const std::optional<VKTAttributedStringDifference> middle
        = vkt_firstDifferenceWithAttributedString(own, &changed);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->position(), 5003);
}

TEST(AttributedWalk, AbsentOtherGivesTheWholeReceiver)
{
    const AttributedString own = attributed(u"[A:abc]"_s);
    const std::optional<VKTAttributedStringDifference> difference
        = vkt_firstDifferenceWithAttributedString(own, nullptr);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->position(), 0);
    EXPECT_FALSE(difference->commonPrefix());
    EXPECT_EQ(difference->ownSubstringAtDifference(), own);
    EXPECT_FALSE(difference->otherSubstringAtDifference());
    EXPECT_EQ(difference->userInfo(),
              (QVariantMap { { u"Additional Info"_s, u"target string was nil"_s } }));
}

TEST(AttributedWalk, DescriptionShowsAttributesAndInfo)
{
    const AttributedString own = attributed(u"[A:abc]"_s);
    const AttributedString other = attributed(u"[A:ab][B:d]"_s);
    const QString text = vkt_firstDifferenceWithAttributedString(own, &other)->description();
    EXPECT_TRUE(text.startsWith(u"VKTAttributedStringDifference at idx 2\ncommon: \"ab\"\n"_s));
    EXPECT_TRUE(text.contains(u"\"Changed Attributes\" = {\n        tag = \"A -> B\";\n    };"_s))
        << text.toStdString();

    const AttributedString shorter = attributed(u"[A:ab]"_s);
    const QString shorterText
        = vkt_firstDifferenceWithAttributedString(own, &shorter)->description();
    EXPECT_TRUE(shorterText.contains(u"\"Removed Attributes\" = {\n        tag = A;"_s))
        << shorterText.toStdString();
    EXPECT_TRUE(shorterText.endsWith(
        u"}\nuserInfo: Additional Info: target string was shorter than source\n"_s));

    const AttributedString sameAttributes = attributed(u"[A:abd]"_s);
    EXPECT_TRUE(vkt_firstDifferenceWithAttributedString(own, &sameAttributes)
                    ->description()
                    .endsWith(u"other:      \"d\"\nAttributes are equal.\n"_s));
}

struct PrefixCase
{
    const char *name;
    QString string;
    QString prefix;
    bool expected;
};

class HasPrefix : public ::testing::TestWithParam<PrefixCase>
{
};

TEST_P(HasPrefix, ComparesTextAndAttributes)
{
    const PrefixCase &c = GetParam();
    EXPECT_EQ(vkt_hasPrefix(attributed(c.string), attributed(c.prefix)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HasPrefix,
    ::testing::Values(PrefixCase { "Prefix", u"[A:abc]"_s, u"[A:ab]"_s, true },
                      PrefixCase { "Whole", u"[A:abc]"_s, u"[A:abc]"_s, true },
                      PrefixCase { "Empty", u"[A:abc]"_s, QString(), true },
                      PrefixCase { "DifferentText", u"[A:abc]"_s, u"[A:abd]"_s, false },
                      PrefixCase { "Longer", u"[A:ab]"_s, u"[A:abc]"_s, false },
                      PrefixCase { "OtherAttributes", u"[A:abc]"_s, u"[B:ab]"_s, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AttributedWalk, AttachmentsWithoutFileWrappersCountAsEqual)
{
    const auto own = AttributedString::withAttachment(
        QVariant::fromValue(std::make_shared<Platform::TextAttachment>()));
    const auto other = AttributedString::withAttachment(
        QVariant::fromValue(std::make_shared<Platform::TextAttachment>()));
    EXPECT_NE(own, other);
    EXPECT_TRUE(vkt_isEqualToAttributedStringIgnoringAttachments(own, other));
}

// An attachment on a later unit of a sequence makes the sequence differ: the difference is at
// the sequence's start, not at the unit.
TEST(AttributedWalk, AnAttachmentInsideASequenceDiffersFromItsStart)
{
    const TextAttributes tag { { TavrelTextTest::TagAttribute, u"A"_s } };
    TextAttributes attached = tag;
    attached.insert(Platform::AttachmentAttributeName,
                    QVariant::fromValue(std::make_shared<Platform::TextAttachment>(
                        QByteArray("x"), u"public.data"_s)));
    AttributedString own(u"abe"_s, tag);
    own.append(AttributedString(u"\u0301"_s, attached));
    const AttributedString other(u"abe\u0301"_s, tag);
    const std::optional<VKTAttributedStringDifference> difference
        = vkt_firstDifferenceWithAttributedString(own, &other);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->position(), 2);
    EXPECT_EQ(difference->ownSubstringAtDifference()->string(), u"e\u0301"_s);
}

// --- Attribute differences -----------------------------------------------------------------

TextAttributes fontOf(double size)
{
    return { { Platform::FontAttributeName, QVariant::fromValue(Font(u"Sans"_s, size)) } };
}

TextAttributes withStyle(TextAttributes attributes,
                         const std::function<void(ParagraphStyle &)> &set)
{
    ParagraphStyle style;
    set(style);
    attributes.insert(Platform::ParagraphStyleAttributeName, QVariant::fromValue(style));
    return attributes;
}

TextAttributes aligned(Platform::TextAlignment alignment)
{
    return withStyle(fontOf(12), [=](ParagraphStyle &s) { s.setAlignment(alignment); });
}

TextAttributes withBackground(const QColor &color)
{
    TextAttributes attributes = fontOf(12);
    attributes.insert(Platform::BackgroundColorAttributeName, color);
    return attributes;
}

struct DifferenceCase
{
    const char *name;
    AttributedString own;
    AttributedString other;
    QStringList changed;
    QStringList removed;
    QStringList added;
};

class AttributeDifference : public ::testing::TestWithParam<DifferenceCase>
{
};

TEST_P(AttributeDifference, ClassifiesTheEntries)
{
    const DifferenceCase &c = GetParam();
    const QVariantMap difference = vkt_attributeDifferenceWith(c.own, c.other);
    EXPECT_EQ(difference.value(u"Changed Attributes"_s).toMap().keys(), c.changed);
    EXPECT_EQ(difference.value(u"Removed Attributes"_s).toMap().keys(), c.removed);
    EXPECT_EQ(difference.value(u"New Attributes"_s).toMap().keys(), c.added);
    EXPECT_EQ(difference.isEmpty(),
              c.changed.isEmpty() && c.removed.isEmpty() && c.added.isEmpty());
}

using A = Platform::TextAlignment;
const QString Font_ = Platform::FontAttributeName;
const QString Background = Platform::BackgroundColorAttributeName;

AttributedString text(const TextAttributes &attributes, const QString &string = u"ab"_s)
{
    return AttributedString(string, attributes);
}

AttributedString withAttachmentAt(qint64 index, const QString &string,
                                  const Platform::FileWrapperPointer &wrapper = {})
{
    AttributedString result(string, fontOf(12));
    result.replaceCharacters({ index, 1 },
                             AttributedString::withAttachment(QVariant::fromValue(
                                 std::make_shared<Platform::TextAttachment>(wrapper))));
    result.addAttributes(fontOf(12), result.range());
    return result;
}

TextAttributes listed(const QString &format)
{
    return withStyle(fontOf(12), [&](ParagraphStyle &s) {
        s.setTextLists({ std::make_shared<Platform::TextList>(format) });
    });
}

TextAttributes padded(double padding)
{
    return withStyle(fontOf(12), [&](ParagraphStyle &s) {
        auto block = std::make_shared<Platform::TextBlock>();
        block->setWidth(padding, Platform::TextBlock::Absolute, Platform::TextBlock::Padding);
        s.setTextBlocks({ block });
    });
}

TextAttributes sizedWithLineHeight(double size, double minimumLineHeight)
{
    return withStyle(fontOf(size),
                     [&](ParagraphStyle &s) { s.setMinimumLineHeight(minimumLineHeight); });
}

const auto wrapper = std::make_shared<Platform::FileWrapper>(QByteArray("png"), u"a.png"_s);

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeDifference,
    ::testing::Values(
        DifferenceCase { "Equal", text(fontOf(12)), text(fontOf(12)), {}, {}, {} },
        DifferenceCase { "PointsAgainstPixels", text(fontOf(12)), text(fontOf(16)), {}, {}, {} },
        DifferenceCase {
            "PixelsAgainstPointsIsNoPair", text(fontOf(16)), text(fontOf(12)), { Font_ }, {}, {} },
        DifferenceCase { "UnrelatedSizes", text(fontOf(12)), text(fontOf(15)), { Font_ }, {}, {} },
        DifferenceCase { "RoundedPixelSize", text(fontOf(11.66)), text(fontOf(15)), {}, {}, {} },
        DifferenceCase {
            "NaturalAgainstLeft", text(aligned(A::Natural)), text(aligned(A::Left)), {}, {}, {} },
        DifferenceCase {
            "RightAgainstNatural", text(aligned(A::Right)), text(aligned(A::Natural)), {}, {}, {} },
        DifferenceCase { "NaturalAgainstCentred",
                         text(aligned(A::Natural)),
                         text(aligned(A::Center)),
                         { u"Paragraph alignment"_s },
                         {},
                         {} },
        DifferenceCase { "LeftAgainstRight",
                         text(aligned(A::Left)),
                         text(aligned(A::Right)),
                         { u"Paragraph alignment"_s },
                         {},
                         {} },
        DifferenceCase { "WhiteBackgroundOwnOnly",
                         text(withBackground(Qt::white)),
                         text(fontOf(12)),
                         {},
                         {},
                         {} },
        DifferenceCase { "WhiteBackgroundOtherOnly",
                         text(fontOf(12)),
                         text(withBackground(Qt::white)),
                         {},
                         {},
                         { Background } },
        DifferenceCase { "GreyBackgroundOwnOnly",
                         text(withBackground(Qt::lightGray)),
                         text(fontOf(12)),
                         {},
                         { Background },
                         {} },
        DifferenceCase {
            "LineHeightMultiple",
            text(withStyle(fontOf(12), [](ParagraphStyle &s) { s.setLineHeightMultiple(1.2); })),
            text(withStyle(fontOf(12), [](ParagraphStyle &s) { s.setLineHeightMultiple(1.5); })),
            { u"Paragraph lineHeightMultiple"_s },
            {},
            {} },
        DifferenceCase {
            "DirectionAndMultiple",
            text(withStyle(fontOf(12), [](ParagraphStyle &s) { s.setLineHeightMultiple(1.2); })),
            text(withStyle(fontOf(12),
                           [](ParagraphStyle &s) {
                               s.setLineHeightMultiple(1.5);
                               s.setBaseWritingDirection(Platform::WritingDirection::RightToLeft);
                           })),
            { u"Paragraph baseWritingDirection"_s, u"Paragraph lineHeightMultiple"_s },
            {},
            {} },
        DifferenceCase {
            "NotANumberIsUnequal",
            text(withStyle(fontOf(12), [](ParagraphStyle &s) { s.setLineSpacing(qQNaN()); })),
            text(withStyle(fontOf(12), [](ParagraphStyle &s) { s.setLineSpacing(qQNaN()); })),
            { u"Paragraph lineSpacing"_s },
            {},
            {} },
        DifferenceCase { "StyleOnOwnSideOnly",
                         text(aligned(A::Left)),
                         text(fontOf(12)),
                         {},
                         { Platform::ParagraphStyleAttributeName },
                         {} },
        DifferenceCase { "LineHeightFollowsFontSize",
                         text(sizedWithLineHeight(12, 14)),
                         text(sizedWithLineHeight(16, 19)),
                         {},
                         {},
                         {} },
        DifferenceCase { "LineHeightAgainstFontSize",
                         text(sizedWithLineHeight(12, 14)),
                         text(sizedWithLineHeight(16, 12)),
                         { u"Paragraph minimumLineHeight"_s },
                         {},
                         {} },
        DifferenceCase { "LineHeightAloneDiffers",
                         text(sizedWithLineHeight(12, 14)),
                         text(sizedWithLineHeight(12, 19)),
                         { u"Paragraph minimumLineHeight"_s },
                         {},
                         {} },
        DifferenceCase { "ListWithoutMarkerMatches",
                         text(listed(QString())),
                         text(listed(u"{disc}"_s)),
                         {},
                         {},
                         {} },
        DifferenceCase { "ListMarkersDiffer",
                         text(listed(u"{disc}"_s)),
                         text(listed(u"{decimal}"_s)),
                         { u"Paragraph textLists"_s },
                         {},
                         {} },
        DifferenceCase {
            "BlockPaddingWithinTolerance", text(padded(2.0)), text(padded(3.05)), {}, {}, {} },
        DifferenceCase { "BlockPaddingDiffers",
                         text(padded(0)),
                         text(padded(1.5)),
                         { u"Paragraph textBlocks"_s },
                         {},
                         {} },
        DifferenceCase { "AttachmentMissingOnOtherSide",
                         withAttachmentAt(0, u"xab"_s),
                         text(fontOf(12), u"xab"_s),
                         {},
                         { u"Attachment at index 0"_s },
                         {} },
        DifferenceCase { "AttachmentsWithDifferentWrappers",
                         withAttachmentAt(1, u"abc"_s, wrapper),
                         withAttachmentAt(1, u"abc"_s),
                         { u"Attachment at index 1"_s },
                         {},
                         {} },
        DifferenceCase { "AttachmentAfterOtherEnd",
                         withAttachmentAt(2, u"abc"_s),
                         text(fontOf(12), u"ab"_s),
                         {},
                         { u"Has attachments after other end"_s },
                         {} },
        DifferenceCase { "AttachmentAfterOwnEnd",
                         text(fontOf(12), u"ab"_s),
                         withAttachmentAt(2, u"abc"_s),
                         {},
                         {},
                         { u"Has attachments after other end"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AttributeDifference, ChangedEntriesShowBothValuesWithoutQuotes)
{
    const QVariantMap difference = vkt_attributeDifferenceWith(text(fontOf(12)), text(fontOf(15)));
    EXPECT_EQ(difference.value(u"Changed Attributes"_s).toMap().value(Font_).toString(),
              u"Sans 12.00 pt. -> Sans 15.00 pt."_s);
}

} // namespace
