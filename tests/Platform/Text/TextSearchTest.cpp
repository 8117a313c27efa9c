// Literal search with compare options, mapped back to the original text. The cases are those
// where folding changes lengths ("ß" against "SS", a dropped accent, a fullwidth letter), where
// canonical equivalence must find composed text from decomposed and back, and where a hit would
// land inside a composed character sequence (half a flag, one person of a family emoji, a jamo of
// a syllable) and so must not count, except with LiteralSearch. Backwards, anchored and ranged
// searches, and the regular-expression option, complete the table. The expected hit is marked in
// brackets; a case without brackets expects no hit.

#include "TestSupport/TavrelTest.h"

#include "TextTestSupport.h"

#include "Platform/Text/TextSearch.h"

using namespace Platform;
using namespace Qt::StringLiterals;
using TavrelTextTest::parseMarked;

namespace {

// At most one pair of brackets is used, because the test reads only the first marked range.
struct SearchCase
{
    const char *name;
    QString marked;
    QString target;
    StringCompareOptions options;
    // NotFound serves as a length here and means up to the end. A case that sets its own range
    // counts in the text without brackets.
    Range range = { 0, NotFound }; // clamped to the text
};

class Search : public ::testing::TestWithParam<SearchCase>
{
};

// Three routes have to give the same answer: the free function, a searcher built for this text and
// target, and a searcher derived from another one. A case that passes in only one or two of them
// points at how the folded text is prepared or shared.
TEST_P(Search, FindsMarkedRange)
{
    const SearchCase &c = GetParam();
    const auto marked = parseMarked(c.marked);
    const Range expected = marked.ranges.isEmpty() ? Range::notFound() : marked.ranges[0];
    Range range = c.range;
    // The minimum turns the default length into the rest of the text, which works because NotFound
    // is larger than any text in the table.
    range.length = std::min(range.length, marked.text.size() - range.location);
    EXPECT_EQ(rangeOfString(marked.text, c.target, c.options, range), expected);
    // A searcher that folds the whole text once finds the same.
    EXPECT_EQ(TextSearcher(marked.text, c.target, c.options).find(range), expected);
    // So does one that takes the folded text of a searcher for another target.
    const TextSearcher other(marked.text, u"x"_s, c.options);
    // No options are passed, as they belong to the folded text taken from the other searcher; that
    // one was built with the same options but with an unrelated target.
    EXPECT_EQ(TextSearcher(other, c.target).find(range), expected);
}

// A case with 0 instead of these options tells apart case and accents, but still treats composed
// and decomposed spellings as equal.
constexpr StringCompareOptions Case = CaseInsensitiveSearch;
constexpr StringCompareOptions Diacritic = DiacriticInsensitiveSearch;
constexpr StringCompareOptions Literal = LiteralSearch;
// Back returns the last hit instead of the first; the range itself is still given by its lower
// position and length.
constexpr StringCompareOptions Back = BackwardsSearch;
// The hit must begin where the searched range begins or, together with Back, end where that range
// ends.
constexpr StringCompareOptions Anchored = AnchoredSearch;
constexpr StringCompareOptions Regex = RegularExpressionSearch;

INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(
        SearchCase { "Plain", u"a [cat]"_s, u"cat"_s, 0 },
        SearchCase { "Missing", u"a dog"_s, u"cat"_s, 0 },
        SearchCase { "EmptyTarget", u"abc"_s, QString(), 0 },
        SearchCase { "EmptyText", QString(), u"a"_s, Case },
        SearchCase { "TargetLongerThanText", u"ab"_s, u"abc"_s, Case },
        SearchCase { "CaseInsensitive", u"A [CAT]"_s, u"cat"_s, Case },
        SearchCase { "CaseSensitiveMisses", u"A CAT"_s, u"cat"_s, 0 },
        SearchCase { "SSFindsSharpS", u"Stra[\u00DF]e"_s, u"SS"_s, Case },
        SearchCase { "SharpSFindsSS", u"STRA[SS]E"_s, u"\u00DF"_s, Case },
        SearchCase { "HalfAFoldIsNoHit", u"\u00DF"_s, u"s"_s, Case },
        SearchCase { "ComposedFindsDecomposed", u"caf[e\u0301]"_s, u"\u00E9"_s, 0 },
        SearchCase { "DecomposedFindsComposed", u"caf[\u00E9]"_s, u"e\u0301"_s, 0 },
        SearchCase { "BaseNotFoundInsideComposed", u"caf\u00E9"_s, u"e"_s, 0 },
        SearchCase { "BaseNotFoundBeforeMark", u"cafe\u0301"_s, u"e"_s, 0 },
        SearchCase { "DiacriticInsensitiveComposed", u"caf[\u00E9]"_s, u"e"_s, Diacritic },
        SearchCase { "DiacriticInsensitiveTakesTheMark", u"caf[e\u0301]!"_s, u"E"_s,
                     Case | Diacritic },
        SearchCase { "DiacriticInsensitiveTarget", u"[cafe]"_s, u"caf\u00E9"_s, Diacritic },
        SearchCase { "LiteralSeesComposedAsOther", u"caf\u00E9"_s, u"e\u0301"_s, Literal },
        SearchCase { "LiteralFindsInsideSequence", u"caf[e]\u0301"_s, u"e"_s, Literal },
        SearchCase { "LiteralDiacriticInsensitive", u"caf[\u00E9]"_s, u"e"_s, Literal | Diacritic },
        SearchCase { "LiteralCaseInsensitive", u"X[ABC]"_s, u"abc"_s, Literal | Case },
        SearchCase { "LiteralSharpS", u"x[\u00DF]"_s, u"SS"_s, Literal | Case },
        SearchCase { "DottedCapitalI", u"[\u0130]stanbul"_s, u"i\u0307"_s, Case },
        SearchCase { "DottedCapitalIWithoutDot", u"[\u0130]stanbul"_s, u"i"_s, Case | Diacritic },
        SearchCase { "DottedCapitalIHalf", u"\u0130stanbul"_s, u"i"_s, Case },
        SearchCase { "WidthInsensitive", u"x[\uFF21\uFF22\uFF23]"_s, u"abc"_s,
                     WidthInsensitiveSearch | Case },
        SearchCase { "HalfWidthKatakana", u"[\uFF76]"_s, u"\u30AB"_s, WidthInsensitiveSearch },
        SearchCase { "HalfWidthVoicedKatakana", u"x[\uFF76\uFF9E]"_s, u"\u30AC"_s,
                     WidthInsensitiveSearch },
        SearchCase { "FlagInsideFlags", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_s,
                     u"\U0001F1EA\U0001F1EB"_s, 0 },
        SearchCase { "FlagInsideFlagsLiteral", u"\U0001F1E9[\U0001F1EA\U0001F1EB]\U0001F1F7"_s,
                     u"\U0001F1EA\U0001F1EB"_s, Literal },
        SearchCase { "WholeFlag", u"\U0001F1E9\U0001F1EA[\U0001F1EB\U0001F1F7]"_s,
                     u"\U0001F1EB\U0001F1F7"_s, Case },
        SearchCase { "PersonInsideFamily", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s,
                     u"\U0001F469"_s, 0 },
        SearchCase { "JamoInsideSyllable", u"\uD55C\uAD6D"_s, u"\u1112"_s, 0 },
        SearchCase { "JamoInsideDecomposedSyllable", u"\u1112\u1161\u11AB"_s, u"\u1112"_s, 0 },
        SearchCase { "SyllableFindsJamo", u"[\u1112\u1161\u11AB]\uAD6D"_s, u"\uD55C"_s, 0 },
        SearchCase { "Backwards", u"abc [ab]"_s, u"ab"_s, Back },
        SearchCase { "BackwardsLiteral", u"abc [ab]"_s, u"ab"_s, Back | Literal },
        SearchCase { "BackwardsFolded", u"\u00DF x [\u00DF]"_s, u"ss"_s, Case | Back },
        SearchCase { "BackwardsSkipsInsideSequence", u"[e]e\u0301"_s, u"e"_s, Back },
        SearchCase { "AnchoredHit", u"[ab]cab"_s, u"ab"_s, Anchored },
        SearchCase { "AnchoredMiss", u"cab"_s, u"ab"_s, Anchored },
        SearchCase { "AnchoredLiteralMiss", u"cab"_s, u"ab"_s, Anchored | Literal },
        SearchCase { "AnchoredBackwards", u"abc[ab]"_s, u"ab"_s, Anchored | Back },
        SearchCase { "AnchoredBackwardsMiss", u"abca"_s, u"ab"_s, Anchored | Back | Literal },
        SearchCase { "AnchoredFolded", u"[\u00C9]cole"_s, u"e"_s, Anchored | Case | Diacritic },
        SearchCase { "AnchoredAtRangeStart", u"ab [ab]"_s, u"AB"_s, Anchored | Case, { 3, 2 } },
        SearchCase { "RangeSkipsEarlierHit", u"ab [ab] ab"_s, u"ab"_s, 0, { 1, 6 } },
        SearchCase { "RangeCutsTheHit", u"abcd"_s, u"cd"_s, 0, { 0, 3 } },
        SearchCase { "RangeCutsTheHitLiteral", u"abcd"_s, u"cd"_s, Literal, { 0, 3 } },
        SearchCase { "RangePastTheEnd", u"abcd"_s, u"cd"_s, 0, { 9, 3 } },
        SearchCase { "RangeStartsInsideSequence", u"e\u0301x"_s, u"\u0301x"_s, 0, { 1, 2 } },
        SearchCase { "Regex", u"a [cat]"_s, u"c.t"_s, Regex },
        SearchCase { "RegexCaseInsensitive", u"a [CAT]"_s, u"c.t"_s, Regex | Case },
        SearchCase { "RegexBackwards", u"cat [cot]"_s, u"c.t"_s, Regex | Back },
        SearchCase { "RegexAnchoredMiss", u"a cat"_s, u"c.t"_s, Regex | Anchored },
        SearchCase {
            "RegexAnchoredAtRangeStart", u"x[cat]"_s, u"c.t"_s, Regex | Anchored, { 1, 3 } },
        SearchCase { "RegexAnchoredBackwards", u"cat [cot]"_s, u"c.t"_s, Regex | Anchored | Back },
        SearchCase { "RegexAnchoredBackwardsMiss", u"cat cot!"_s, u"c.t"_s,
                     Regex | Anchored | Back },
        SearchCase { "RegexInvalidFindsNothing", u"a(b"_s, u"a(b"_s, Regex }),
    [](const auto &info) { return std::string(info.param.name); });

// In this text the sharp s lies at 0 and 2, "SS" at 4, the accented e at 7..9 and "ss" at 10. The
// hits therefore differ in length, one unit or two, for the same target.
TEST(Search, SearcherWalksEveryHit)
{
    const QString text = u"\u00DFa\u00DF SS e\u0301 ss"_s;
    const TextSearcher searcher(text, u"SS"_s, CaseInsensitiveSearch);
    QList<Range> hits;
    // Each search starts at the end of the last hit, so hits do not overlap, and a hit is never
    // empty, so the loop moves on. After { 10, 2 } the range is { 12, 0 }, which finds nothing and
    // ends it.
    for (Range hit = searcher.find({ 0, text.size() }); !hit.isNotFound();
         hit = searcher.find({ hit.end(), text.size() - hit.end() }))
        hits.append(hit);
    EXPECT_EQ(hits, (QList<Range> { { 0, 1 }, { 2, 1 }, { 4, 2 }, { 10, 2 } }));
    // A range that cuts a composed character sequence searches only the whole ones inside it.
    EXPECT_EQ(TextSearcher(text, u"e"_s, 0).find({ 7, 5 }), Range::notFound());
    // With the accent ignored the hit still spans both units, since the mark belongs to the
    // sequence. The next check cuts that sequence at one unit, which leaves no whole sequence to
    // search.
    EXPECT_EQ(TextSearcher(text, u"e"_s, DiacriticInsensitiveSearch).find({ 7, 2 }),
              (Range { 7, 2 }));
    EXPECT_EQ(TextSearcher(text, u"e"_s, DiacriticInsensitiveSearch).find({ 7, 1 }),
              Range::notFound());
}

// A not-found range is not taken as the whole text, although "a" would be there. Leaving out
// options and range does search the whole text, up to its last unit at 2.
TEST(Search, NotFoundRangeFindsNothing)
{
    EXPECT_EQ(rangeOfString(u"abc"_s, u"a"_s, 0, Range::notFound()), Range::notFound());
    EXPECT_EQ(rangeOfString(u"abc"_s, u"c"_s), (Range { 2, 1 }));
}

} // namespace
