// Comparison without locale and with the ICU collator. The cases pick the places where a naive
// implementation goes wrong: folding that changes length ("ß" against "SS"), canonical equivalence
// of composed and decomposed text (and where LiteralSearch must not see it), digit runs by value
// (beyond 64 bits, other scripts, digits outside the BMP), the 193 combination sort descriptors
// use, and forced ordering. Every case is checked both ways round, and for the folding options the
// fold must agree with the comparison, since folded text is used for hashing.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/StringCompare.h"

#include <QLocale>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Runs tables of string pairs through the comparison functions and checks the exact result, -1, 0
// or 1. The first table serves two tests, one for compareStrings and one for foldString, so a new
// row there has to hold for both unless its options make the second skip it. A separate table pins
// the folded text itself. The localized part runs two functions over the same pairs under a named
// locale, and the last test changes the default QLocale of the whole process and puts it back.
struct CompareCase
{
    const char *name;
    QString a;
    QString b;
    StringCompareOptions options;
    // The result for a against b. It is compared as a number and not just by sign, so an
    // implementation returning a code unit difference such as -32 would fail.
    int expected;
};

class CompareStrings : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareStrings, OrdersBothWays)
{
    const CompareCase &c = GetParam();
    EXPECT_EQ(compareStrings(c.a, c.b, c.options), c.expected);
    // Swapping the arguments must negate the result. This catches an implementation that treats
    // one side differently, for instance when only one string has text left at its end.
    EXPECT_EQ(compareStrings(c.b, c.a, c.options), -c.expected);
}

TEST_P(CompareStrings, FoldAgreesWithEquality)
{
    const CompareCase &c = GetParam();
    // These options break the link between fold and result. Under NumericSearch "a01" equals "a1"
    // though the digits differ as text, and under ForcedOrderingSearch "A" comes before "a" though
    // both fold to the same text.
    if (c.options & (NumericSearch | ForcedOrderingSearch))
        GTEST_SKIP() << "digit runs and forced ordering are not folded";
    // Holds in both directions. Equal strings with different folds would land in different hash
    // buckets, and unequal strings with the same fold would be taken for one key.
    EXPECT_EQ(foldString(c.a, c.options) == foldString(c.b, c.options), c.expected == 0);
}

constexpr StringCompareOptions SortOptions
    = CaseInsensitiveSearch | NumericSearch | DiacriticInsensitiveSearch;
// Stops the build if an option value changes. 193 is 128 + 64 + 1, one bit for each of the three
// options.
static_assert(SortOptions == 193);

// Where no option applies, code units decide: "B" (U+0042) sorts before "a" (U+0061), and "ø" has
// no canonical decomposition, so it stays above "o" even without diacritics. Case is settled
// before a later digit run is reached, so "Code 10" precedes "code 2" under NumericSearch alone,
// while the sort options compare 2 with 10 and reverse that. U+0662 is 2 and U+0661 U+0660 is 10,
// hence -1. Forced ordering acts only on a tie: "a01" and "a1" are equal by value, then "0"
// against "1" gives -1, but "a" still precedes "B".
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareStrings,
    ::testing::Values(
        CompareCase { "Equal", u"abc"_s, u"abc"_s, 0, 0 },
        CompareCase { "EmptyFirst", QString(), u"a"_s, 0, -1 },
        CompareCase { "PrefixFirst", u"ab"_s, u"abc"_s, 0, -1 },
        CompareCase { "UpperBeforeLowerByCodeUnit", u"B"_s, u"a"_s, 0, -1 },
        CompareCase { "CaseInsensitive", u"abc"_s, u"ABC"_s, CaseInsensitiveSearch, 0 },
        CompareCase { "SharpSFoldsToSS", u"STRASSE"_s, u"straße"_s, CaseInsensitiveSearch, 0 },
        CompareCase { "SharpSNeedsCaseOption", u"strasse"_s, u"straße"_s, 0, -1 },
        CompareCase { "GreekSigmasFold", u"\u03A3\u039F\u03A6\u039F\u03A3"_s,
                      u"\u03C3\u03BF\u03C6\u03BF\u03C2"_s, CaseInsensitiveSearch, 0 },
        CompareCase { "CyrillicFolds", u"\u041F\u0420\u0418\u0412\u0415\u0422"_s,
                      u"\u043F\u0440\u0438\u0432\u0435\u0442"_s, CaseInsensitiveSearch, 0 },
        CompareCase { "CyrillicCaseCounts", u"\u041F"_s, u"\u043F"_s, 0, -1 },
        CompareCase { "LigatureFolds", u"\uFB01le"_s, u"FILE"_s, CaseInsensitiveSearch, 0 },
        CompareCase { "DottedCapitalIFoldsFully", u"\u0130"_s, u"i\u0307"_s, CaseInsensitiveSearch,
                      0 },
        CompareCase { "ComposedEqualsDecomposed", u"caf\u00E9"_s, u"cafe\u0301"_s, 0, 0 },
        CompareCase { "LiteralSeesCodeUnits", u"cafe\u0301"_s, u"caf\u00E9"_s, LiteralSearch, -1 },
        CompareCase { "LiteralStillDropsDiacritics", u"caf\u00E9"_s, u"cafe"_s,
                      LiteralSearch | DiacriticInsensitiveSearch, 0 },
        CompareCase { "LiteralStillFoldsCase", u"ABC"_s, u"abc"_s,
                      LiteralSearch | CaseInsensitiveSearch, 0 },
        CompareCase { "KelvinSignIsCanonicallyK", u"\u212A"_s, u"K"_s, 0, 0 },
        CompareCase { "HangulSyllableEqualsJamo", u"\uD55C"_s, u"\u1112\u1161\u11AB"_s, 0, 0 },
        CompareCase { "MarksReorderedCanonically", u"a\u0323\u0302"_s, u"a\u0302\u0323"_s, 0, 0 },
        CompareCase { "AccentCountsByDefault", u"resume"_s, u"r\u00E9sum\u00E9"_s, 0, -1 },
        CompareCase { "DiacriticInsensitive", u"resume"_s, u"r\u00E9sum\u00E9"_s,
                      DiacriticInsensitiveSearch, 0 },
        CompareCase { "DiacriticInsensitiveDecomposed", u"Re\u0301sume"_s, u"resume"_s,
                      DiacriticInsensitiveSearch | CaseInsensitiveSearch, 0 },
        CompareCase { "StrokeIsNoDiacritic", u"\u00F8"_s, u"o"_s, DiacriticInsensitiveSearch, 1 },
        CompareCase { "FullWidthNeedsOption", u"\uFF21BC"_s, u"ABC"_s, 0, 1 },
        CompareCase { "WidthInsensitive", u"\uFF21\uFF42C"_s, u"aBc"_s,
                      WidthInsensitiveSearch | CaseInsensitiveSearch, 0 },
        CompareCase { "HalfWidthKatakana", u"\uFF76"_s, u"\u30AB"_s, WidthInsensitiveSearch, 0 },
        CompareCase { "HalfWidthVoicedKatakana", u"\uFF76\uFF9E"_s, u"\u30AC"_s,
                      WidthInsensitiveSearch, 0 },
        CompareCase { "DigitsAsTextWithoutNumeric", u"file10"_s, u"file2"_s, 0, -1 },
        CompareCase { "DigitRunsByValue", u"file2"_s, u"file10"_s, NumericSearch, -1 },
        CompareCase { "SortOptionsFileNine", u"file9"_s, u"File10"_s, SortOptions, -1 },
        CompareCase { "SortOptionsAccentEqual", u"\u00E9"_s, u"e"_s, SortOptions, 0 },
        CompareCase { "SortOptionsCodeTen", u"code 2"_s, u"Code 10"_s, SortOptions, -1 },
        CompareCase { "NumericKeepsCase", u"Code 10"_s, u"code 2"_s, NumericSearch, -1 },
        CompareCase { "SortOptionsAccentsAndNumbers", u"\u00C4rger 2"_s, u"arger 10"_s, SortOptions,
                      -1 },
        CompareCase { "SortOptionsEqual", u"\u00C9t\u00E9 7"_s, u"ete 007"_s, SortOptions, 0 },
        CompareCase { "LeadingZerosIgnored", u"a01"_s, u"a1"_s, NumericSearch, 0 },
        CompareCase { "RunsBeyondSixtyFourBits", u"x123456789012345678901234567890"_s,
                      u"x123456789012345678901234567891"_s, NumericSearch, -1 },
        CompareCase { "LongerRunIsLarger", u"v99999999999999999999"_s, u"v100000000000000000000"_s,
                      NumericSearch, -1 },
        CompareCase { "ArabicIndicDigits", u"\u0662"_s, u"\u0661\u0660"_s, NumericSearch, -1 },
        CompareCase { "DigitsOutsideTheBmp", u"9"_s, u"\U0001D7CF\U0001D7CE"_s, NumericSearch, -1 },
        CompareCase { "DigitAgainstLetter", u"a1"_s, u"ab"_s, NumericSearch, -1 },
        CompareCase { "TextAfterEqualRuns", u"a10b"_s, u"a10c"_s, NumericSearch, -1 },
        CompareCase { "ForcedOrderingBreaksCaseTie", u"A"_s, u"a"_s,
                      CaseInsensitiveSearch | ForcedOrderingSearch, -1 },
        CompareCase { "ForcedOrderingBreaksZerosTie", u"a01"_s, u"a1"_s,
                      NumericSearch | ForcedOrderingSearch, -1 },
        CompareCase { "ForcedOrderingKeepsRealOrder", u"a"_s, u"B"_s,
                      CaseInsensitiveSearch | ForcedOrderingSearch, -1 },
        CompareCase { "SearchOnlyOptionsIgnored", u"abc"_s, u"ABC"_s,
                      CaseInsensitiveSearch | BackwardsSearch | AnchoredSearch, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

struct FoldCase
{
    const char *name;
    QString text;
    StringCompareOptions options;
    QString expected;
};

class FoldString : public ::testing::TestWithParam<FoldCase>
{
};

// QString equality compares code units, so composed and decomposed spellings count as different
// here and the normalization form of the result is pinned too.
TEST_P(FoldString, Folds)
{
    EXPECT_EQ(foldString(GetParam().text, GetParam().options), GetParam().expected);
}

// Without options the fold still decomposes, so U+00E9 becomes two units; LiteralSearch turns that
// off. Dropping diacritics must not remove Hangul jamo, which are letters and not marks: one
// syllable becomes three units and all of them stay. Width folding maps half-width katakana and
// its voiced mark but leaves the "fi" ligature, which is a compatibility character of another
// kind. An unpaired surrogate passes through while the letter after it is still folded.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldString,
    ::testing::Values(
        FoldCase { "NoneDecomposes", u"\u00E9"_s, 0, u"e\u0301"_s },
        FoldCase { "LiteralKeepsComposed", u"\u00E9"_s, LiteralSearch, u"\u00E9"_s },
        FoldCase { "CaseSharpS", u"Stra\u00DFe"_s, CaseInsensitiveSearch, u"strasse"_s },
        FoldCase { "CaseAndDiacritics", u"\u00C9COLE"_s,
                   CaseInsensitiveSearch | DiacriticInsensitiveSearch, u"ecole"_s },
        FoldCase { "DiacriticsKeepHangul", u"\uD55C"_s, DiacriticInsensitiveSearch,
                   u"\u1112\u1161\u11AB"_s },
        FoldCase { "WidthKatakanaVoiced", u"\uFF76\uFF9E"_s, WidthInsensitiveSearch,
                   u"\u30AB\u3099"_s },
        FoldCase { "WidthLeavesLigature", u"\uFB01"_s, WidthInsensitiveSearch, u"\uFB01"_s },
        FoldCase { "UnpairedSurrogateKept", u"a"_s + QChar(0xD800) + u"B"_s, CaseInsensitiveSearch,
                   u"a"_s + QChar(0xD800) + u"b"_s },
        FoldCase { "EmojiUnchanged", u"\U0001F600"_s, CaseInsensitiveSearch, u"\U0001F600"_s }),
    [](const auto &info) { return std::string(info.param.name); });

struct LocalizedCase
{
    const char *name;
    const char *locale;
    QString a;
    QString b;
    // The two results can differ for one pair: "File 2" against "file 10" gives -1 here, as 2 is
    // less than 10, and 1 below, as the character 2 sorts after 1.
    int standard; // localizedStandardCompare
    int caseInsensitive; // localizedCaseInsensitiveCompare
};

class LocalizedCompare : public ::testing::TestWithParam<LocalizedCase>
{
};

TEST_P(LocalizedCompare, OrdersByLocale)
{
    const LocalizedCase &c = GetParam();
    const QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(localizedStandardCompare(c.a, c.b, locale), c.standard);
    EXPECT_EQ(localizedStandardCompare(c.b, c.a, locale), -c.standard);
    EXPECT_EQ(localizedCaseInsensitiveCompare(c.a, c.b, locale), c.caseInsensitive);
    EXPECT_EQ(localizedCaseInsensitiveCompare(c.b, c.a, locale), -c.caseInsensitive);
}

// The same letter moves with the locale: "ä" sorts with "a" in German, so before "b", but after
// "z" in Swedish. "apple" against "Zebra" would give 1 by code units, since Z is U+005A and a is
// U+0061; the collator gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizedCompare,
    ::testing::Values(
        LocalizedCase { "NumbersByValue", "en_US", u"File 2"_s, u"file 10"_s, -1, 1 },
        LocalizedCase { "CaseIgnored", "en_US", u"Apple"_s, u"apple"_s, 0, 0 },
        LocalizedCase { "AccentCounts", "en_US", u"e"_s, u"\u00E9"_s, -1, -1 },
        LocalizedCase { "AccentedBeforeNextLetter", "en_US", u"\u00E9"_s, u"f"_s, -1, -1 },
        LocalizedCase { "NotByCodeUnit", "en_US", u"apple"_s, u"Zebra"_s, -1, -1 },
        LocalizedCase { "CanonicalEquivalence", "en_US", u"caf\u00E9"_s, u"CAFE\u0301"_s, 0, 0 },
        LocalizedCase { "GermanUmlautWithA", "de_DE", u"\u00E4"_s, u"b"_s, -1, -1 },
        LocalizedCase { "SwedishUmlautAfterZ", "sv_SE", u"\u00E4"_s, u"z"_s, 1, 1 },
        LocalizedCase { "CLocaleUsesRoot", "C", u"b"_s, u"A"_s, 1, 1 }),
    [](const auto &info) { return std::string(info.param.name); });

// The table tests are registered under the prefix Cases/, so this plain test can use the same
// suite name without the fixture.
TEST(LocalizedCompare, DefaultsToTheApplicationLocale)
{
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    const int swedish = localizedStandardCompare(u"\u00E4"_s, u"z"_s);
    const int swedishCase = localizedCaseInsensitiveCompare(u"\u00E4"_s, u"z"_s);
    // Changing the default a second time shows that it is read on each call: a collator kept from
    // the Swedish calls would give 1 again instead of -1.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const int german = localizedStandardCompare(u"\u00E4"_s, u"z"_s);
    // Restored before the checks, so a failing one cannot leave German as the default for later
    // tests.
    QLocale::setDefault(saved);
    EXPECT_EQ(swedish, 1);
    EXPECT_EQ(swedishCase, 1);
    EXPECT_EQ(german, -1);
}

} // namespace
