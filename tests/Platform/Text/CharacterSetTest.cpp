// The standard character sets and the operations built on them. The membership table takes, for
// each set, the members a hand-written list forgets (other scripts' digits, Zs beyond the ASCII
// space, U+0085, the line and paragraph separators, digits outside the BMP) and the near misses
// that must stay out (superscripts are not decimal digits, U+200B is no whitespace, U+008D is no
// newline). Trimming and splitting work on code points, so the cases include surrogate pairs and a
// set holding a lone surrogate value, which must never cut a pair in half.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/CharacterSet.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

using SetGetter = const CharacterSet &(*)();

// The name ends up in the test's name through the generator lambda of the instantiation, so
// googletest needs it unique within the table and made of letters, digits and underscores. The set
// is a getter, not a set: it is called only when the test body runs, so registering the rows
// builds no set.
struct MemberCase
{
    const char *name;
    SetGetter set;
    // A full code point, since a row such as 0x1D7CE does not fit one UTF-16 unit.
    char32_t codePoint;
    bool member;
};

// The instantiated rows run under the suite name "Cases/StandardSets", so the plain TEST further
// down that also uses StandardSets registers as a suite of its own.
class StandardSets : public ::testing::TestWithParam<MemberCase>
{
};

TEST_P(StandardSets, Membership)
{
    EXPECT_EQ(GetParam().set().contains(GetParam().codePoint), GetParam().member);
}

const auto WsNl = &CharacterSet::whitespaceAndNewlines;
const auto Ws = &CharacterSet::whitespaces;
const auto Nl = &CharacterSet::newlines;
const auto Digits = &CharacterSet::decimalDigits;
const auto Letters = &CharacterSet::letters;
const auto Alnum = &CharacterSet::alphanumerics;
const auto Punct = &CharacterSet::punctuation;
const auto Controls = &CharacterSet::controls;

// Members and near misses sit side by side on purpose. 0x85 is a newline and 0x8D is not, though
// they differ in a single bit. 0xB2 is rejected as a decimal digit but accepted as alphanumeric,
// and a combining mark counts as a letter. The controls take in format characters as well, which
// is why 0x200B is a member there while it is no whitespace.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardSets,
    ::testing::Values(
        MemberCase { "WsNlSpace", WsNl, 0x20, true }, MemberCase { "WsNlTab", WsNl, 0x09, true },
        MemberCase { "WsNlCarriageReturn", WsNl, 0x0D, true },
        MemberCase { "WsNlNextLine", WsNl, 0x85, true },
        MemberCase { "WsNlNoBreakSpace", WsNl, 0xA0, true },
        MemberCase { "WsNlIdeographicSpace", WsNl, 0x3000, true },
        MemberCase { "WsNlLineSeparator", WsNl, 0x2028, true },
        MemberCase { "WsNlParagraphSeparator", WsNl, 0x2029, true },
        MemberCase { "WsNlNotZeroWidthSpace", WsNl, 0x200B, false },
        MemberCase { "WsNlNotMongolianVowelSeparator", WsNl, 0x180E, false },
        MemberCase { "WsNlNotUnitSeparator", WsNl, 0x1F, false },
        MemberCase { "WsNlNotLetter", WsNl, u'a', false }, MemberCase { "WsTab", Ws, 0x09, true },
        MemberCase { "WsNarrowNoBreak", Ws, 0x202F, true },
        MemberCase { "WsNotLineFeed", Ws, 0x0A, false },
        MemberCase { "WsNotLineSeparator", Ws, 0x2028, false },
        MemberCase { "NlLineFeed", Nl, 0x0A, true }, MemberCase { "NlVerticalTab", Nl, 0x0B, true },
        MemberCase { "NlFormFeed", Nl, 0x0C, true }, MemberCase { "NlNextLine", Nl, 0x85, true },
        MemberCase { "NlParagraphSeparator", Nl, 0x2029, true },
        MemberCase { "NlNotReverseLineFeed", Nl, 0x8D, false },
        MemberCase { "NlNotTab", Nl, 0x09, false }, MemberCase { "DigitAscii", Digits, u'7', true },
        MemberCase { "DigitArabicIndic", Digits, 0x0661, true },
        MemberCase { "DigitDevanagari", Digits, 0x096F, true },
        MemberCase { "DigitFullWidth", Digits, 0xFF10, true },
        MemberCase { "DigitMathematicalOutsideBmp", Digits, 0x1D7CE, true },
        MemberCase { "DigitNotSuperscript", Digits, 0xB2, false },
        MemberCase { "DigitNotFraction", Digits, 0x2155, false },
        MemberCase { "DigitNotRomanNumeral", Digits, 0x2160, false },
        MemberCase { "LetterAscii", Letters, u'a', true },
        MemberCase { "LetterCombiningMark", Letters, 0x0301, true },
        MemberCase { "LetterIdeograph", Letters, 0x4E00, true },
        MemberCase { "LetterOutsideBmp", Letters, 0x1D400, true },
        MemberCase { "LetterNotDigit", Letters, u'1', false },
        MemberCase { "AlnumDigit", Alnum, u'1', true },
        MemberCase { "AlnumSuperscript", Alnum, 0xB2, true },
        MemberCase { "AlnumNotLowLine", Alnum, u'_', false },
        MemberCase { "PunctFullStop", Punct, u'.', true },
        MemberCase { "PunctLowLine", Punct, u'_', true },
        MemberCase { "PunctQuotationMark", Punct, 0x201C, true },
        MemberCase { "PunctNotDollar", Punct, u'$', false },
        MemberCase { "ControlNul", Controls, 0x00, true },
        MemberCase { "ControlDelete", Controls, 0x7F, true },
        MemberCase { "ControlC1", Controls, 0x9F, true },
        MemberCase { "ControlSoftHyphenFormat", Controls, 0xAD, true },
        MemberCase { "ControlZeroWidthSpaceFormat", Controls, 0x200B, true },
        MemberCase { "ControlNotNoBreakSpace", Controls, 0xA0, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StandardSets, SizesOfTheWrittenOutSets)
{
    // Zs has 17 members; with the tab that makes 18.
    EXPECT_EQ(CharacterSet::whitespaces().count(), 18);
    // 0x0A to 0x0D give four, and U+0085, U+2028 and U+2029 make seven.
    EXPECT_EQ(CharacterSet::newlines().count(), 7);
    // The range 0x0A to 0x0D overlaps what newlines() already holds, so the equality also relies
    // on united() absorbing members that occur twice.
    EXPECT_EQ(CharacterSet::whitespaceAndNewlines(),
              CharacterSet::whitespaces()
                  .united(CharacterSet::newlines())
                  .united(CharacterSet::fromRange(0x0A, 0x0D)));
}

TEST(CharacterSet, SurrogatePairIsOneMember)
{
    // Four UTF-16 units but three code points: the last two units, 0xD83D and 0xDE00, are read
    // together as U+1F600. The halves must not become members of their own.
    const CharacterSet set = CharacterSet::fromCharacters(u"ab\U0001F600"_s);
    EXPECT_EQ(set.count(), 3);
    EXPECT_TRUE(set.contains(0x1F600));
    EXPECT_FALSE(set.contains(0xD83D));
    EXPECT_FALSE(set.contains(0xDE00));
}

TEST(CharacterSet, Algebra)
{
    const CharacterSet abc = CharacterSet::fromRange(u'a', u'c');
    // The characters come in descending order, yet the set must equal the range b to d: the order
    // of the input leaves no trace.
    const CharacterSet bcd = CharacterSet::fromCharacters(u"dcb"_s);
    EXPECT_EQ(abc.united(bcd), CharacterSet::fromRange(u'a', u'd'));
    EXPECT_EQ(abc.intersected(bcd), CharacterSet::fromRange(u'b', u'c'));
    EXPECT_EQ(abc.subtracted(bcd), CharacterSet::fromCharacters(u"a"_s));
    // a to c and b to d overlap, so their union has to be stored as the one interval a to d, not
    // as two.
    EXPECT_EQ(abc.united(bcd).intervals().size(), 1u);
    // Every value from 0 to 0x10FFFF counts, the surrogate values included.
    EXPECT_EQ(CharacterSet().inverted().count(), 0x110000);
    EXPECT_EQ(abc.inverted().inverted(), abc);
    EXPECT_FALSE(abc.inverted().contains(u'b'));
    EXPECT_TRUE(abc.inverted().contains(0x10FFFF));
    // Reversed bounds give an empty set; they are not swapped.
    EXPECT_TRUE(CharacterSet::fromRange(u'z', u'a').isEmpty());
    // The upper bound is clamped to 0x10FFFF, which leaves 0x10FFFE and 0x10FFFF. A range that
    // starts above the limit, as in the next check, has nothing left.
    EXPECT_EQ(CharacterSet::fromRange(0x10FFFE, 0x7FFFFFFF).count(), 2);
    EXPECT_TRUE(CharacterSet::fromRange(0x110000, 0x120000).isEmpty());
    EXPECT_NE(abc, bcd);
}

// Unlike MemberCase, a row holds its set by value, so the sets are built while the rows are being
// registered.
struct TrimCase
{
    const char *name;
    QString text;
    CharacterSet set;
    QString expected;
};

class Trimming : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(Trimming, TrimsBothEnds)
{
    EXPECT_EQ(stringByTrimmingCharacters(GetParam().text, GetParam().set), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trimming,
    ::testing::Values(
        TrimCase { "Blanks", u"  a b \n"_s, CharacterSet::whitespaceAndNewlines(), u"a b"_s },
        TrimCase { "NoBreakSpaces", u"\u00A0x\u3000"_s, CharacterSet::whitespaces(), u"x"_s },
        TrimCase { "OnlyMembers", u" \t\r\n"_s, CharacterSet::whitespaceAndNewlines(), QString() },
        TrimCase { "Empty", QString(), CharacterSet::whitespaceAndNewlines(), QString() },
        TrimCase { "NothingToTrim", u"a b"_s, CharacterSet::whitespaceAndNewlines(), u"a b"_s },
        TrimCase { "PairMembers", u"\U0001F600a\U0001F600"_s,
                   CharacterSet::fromCharacters(u"\U0001F600"_s), u"a"_s },
        TrimCase { "LoneSurrogateValueNeverCutsAPair", u"\U0001F600a\U0001F600"_s,
                   CharacterSet::fromRange(0xD800, 0xDFFF), u"\U0001F600a\U0001F600"_s },
        TrimCase { "LoneSurrogatesAreTrimmedAsThemselves",
                   QString(QChar(0xDC00)) + u"a"_s + QChar(0xD800),
                   CharacterSet::fromRange(0xD800, 0xDFFF), u"a"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The separators are a plain string that the test body turns into a set: each character in it
// separates by itself, and the string is never looked for as a sequence.
struct SplitCase
{
    const char *name;
    QString text;
    QString separators;
    QStringList expected;
};

class Splitting : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(Splitting, KeepsEmptyPieces)
{
    EXPECT_EQ(componentsSeparatedByCharacters(GetParam().text,
                                              CharacterSet::fromCharacters(GetParam().separators)),
              GetParam().expected);
}

// A text with n separators yields n + 1 pieces: "a,b;;c" has three and gives four, the empty one
// lying between the two semicolons. By the same count an empty text gives one empty piece, not an
// empty list. In the last row the separator 0xD83D equals the first half of the pair in the text,
// but that half is no code point there, so the text stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splitting,
    ::testing::Values(
        SplitCase { "Adjacent", u"a,b;;c"_s, u",;"_s, { u"a"_s, u"b"_s, QString(), u"c"_s } },
        SplitCase { "AtBothEnds", u",a,"_s, u","_s, { QString(), u"a"_s, QString() } },
        SplitCase { "EmptyText", QString(), u","_s, { QString() } },
        SplitCase { "NoSeparator", u"abc"_s, u","_s, { u"abc"_s } },
        SplitCase { "PairSeparator", u"a\U0001F600b"_s, u"\U0001F600"_s, { u"a"_s, u"b"_s } },
        SplitCase { "HalfPairIsNoSeparator",
                    u"a\U0001F600b"_s,
                    QString(QChar(0xD83D)),
                    { u"a\U0001F600b"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
