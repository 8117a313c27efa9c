// Text units, unit lookup and searches widened to units. The unit tables pin what callers build
// on: words are tokens only, chapters are runs of non-blank lines (an empty line, or one of only
// spaces and tabs, separates them; a no-break space does not make a line blank). The lookup
// cases sit on the first and last unit, in the gaps between units and past the end, where the
// binary search and its shortcuts differ. The searches check widening, trimming, the one-step
// advance, the dedup of equal consecutive reports, progress and cancellation through the
// thread's current monitor, and a regular expression the engine gives up on, which must not end
// like a complete enumeration. The snippet cases cover the 150-unit budget from both sides.

#include "TestSupport/TavrelTest.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/StringCompare.h"

using namespace VKTAdditions;
using namespace Qt::StringLiterals;
using Platform::NotFound;
using Platform::Range;

namespace {

// Lookups that find nothing return this exact pair. Comparisons look at the whole Range, so a
// result of NotFound with any other length would fail.
const Range Missing { NotFound, 0 };

// One row of the segmentation table. The type stays a plain unsigned so that a row can also pass a
// number with no unit behind it: 7 must give an empty list, just as VKTSearchExtendTypeNone does.
struct UnitCase
{
    const char *name;
    QString text;
    unsigned type;
    RangeList expected;
};

class UnitLists : public ::testing::TestWithParam<UnitCase>
{
};

TEST_P(UnitLists, SegmentAsPinned)
{
    // Compares complete lists, so the order and the number of units are pinned along with their
    // bounds.
    EXPECT_EQ(vkt_rangesForTextSelectionType(GetParam().text, GetParam().type),
              GetParam().expected);
}

// Locations and lengths count UTF-16 code units. In "ab\n\ncd\r\ne" the empty line at 3 gives no
// range and "\r\n" takes two units, which puts the last line at 8. A chapter keeps its inner line
// ends but not its last one: in "\n\nab\ncd\n\n" it runs from 2 to 7. An empty text has no
// chapters, yet it has one document range, { 0, 0 }. The row names become part of the gtest names,
// so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    TextUnits, UnitLists,
    ::testing::Values(
        UnitCase {
            "Words", u"a cat sat."_s, VKTSearchExtendTypeWord, { { 0, 1 }, { 2, 3 }, { 6, 3 } } },
        UnitCase { "LinesSkipEmpty",
                   u"ab\n\ncd\r\ne"_s,
                   VKTSearchExtendTypeLine,
                   { { 0, 2 }, { 4, 2 }, { 8, 1 } } },
        UnitCase { "ParagraphsSkipEmpty",
                   u"ab\n\ncd"_s,
                   VKTSearchExtendTypeParagraph,
                   { { 0, 2 }, { 4, 2 } } },
        UnitCase { "Chapters", u"a\nb\n\nc"_s, VKTSearchExtendTypeChapter, { { 0, 3 }, { 5, 1 } } },
        UnitCase { "ChaptersBlankLineOfSpacesAndTabs",
                   u"a\n \t\nb"_s,
                   VKTSearchExtendTypeChapter,
                   { { 0, 1 }, { 5, 1 } } },
        UnitCase { "ChaptersNoBreakSpaceIsNotBlank",
                   u"a\n\u00A0\nb"_s,
                   VKTSearchExtendTypeChapter,
                   { { 0, 5 } } },
        UnitCase { "ChaptersLeadingAndTrailingBlank",
                   u"\n\nab\ncd\n\n"_s,
                   VKTSearchExtendTypeChapter,
                   { { 2, 5 } } },
        UnitCase { "ChaptersEmpty", u""_s, VKTSearchExtendTypeChapter, {} },
        UnitCase { "Document", u"abc"_s, VKTSearchExtendTypeDocument, { { 0, 3 } } },
        UnitCase { "DocumentEmpty", u""_s, VKTSearchExtendTypeDocument, { { 0, 0 } } },
        UnitCase { "None", u"abc"_s, VKTSearchExtendTypeNone, {} },
        UnitCase { "Unknown", u"abc"_s, 7, {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Sentences, TwoSentences)
{
    const RangeList sentences = vkt_sentenceRanges(u"One. Two."_s);
    // The size has to be asserted before at() is used, because at() requires a valid index. Only
    // the starts are compared: the space at 4 may belong to the first sentence, and the test
    // leaves the lengths open.
    ASSERT_EQ(sentences.size(), 2);
    EXPECT_EQ(sentences.at(0).location, 0);
    EXPECT_EQ(sentences.at(1).location, 5);
}

// One lookup in the fixed list of units below; a location that no unit contains expects Missing.
struct LocationCase
{
    const char *name;
    qint64 location;
    Range expected;
};

class RangeForLocation : public ::testing::TestWithParam<LocationCase>
{
};

TEST_P(RangeForLocation, FindsContainingUnit)
{
    // The units are sorted and do not overlap, as a binary search needs. They differ in length and
    // leave gaps at 5 to 6, 8 to 9, 12 to 13 and 18 to 19, so a result taken from a neighbour
    // shows up as a wrong range.
    const RangeList units { { 2, 3 }, { 7, 1 }, { 10, 2 }, { 14, 4 }, { 20, 1 } };
    EXPECT_EQ(vkt_rangeWithRanges(units, GetParam().location), GetParam().expected);
}

// The end of a unit is exclusive: { 2, 3 } holds 2, 3 and 4, so 5 is Missing, while 17 is still
// the last location of { 14, 4 }. NotFound is passed as a location too and must come back as
// Missing, not as the last unit.
INSTANTIATE_TEST_SUITE_P(TextUnits, RangeForLocation,
                         ::testing::Values(LocationCase { "BeforeFirst", 1, Missing },
                                           LocationCase { "FirstStart", 2, { 2, 3 } },
                                           LocationCase { "FirstEndExclusive", 5, Missing },
                                           LocationCase { "Middle", 11, { 10, 2 } },
                                           LocationCase { "MiddleLast", 17, { 14, 4 } },
                                           LocationCase { "SecondUnit", 7, { 7, 1 } },
                                           LocationCase { "GapBetween", 13, Missing },
                                           LocationCase { "Last", 20, { 20, 1 } },
                                           LocationCase { "PastLast", 21, Missing },
                                           LocationCase { "NotFound", NotFound, Missing }),
                         [](const auto &info) { return std::string(info.param.name); });

// Lists too short for a real search: the empty one finds nothing even at 0, and a single unit
// still has to check its exclusive end, so 1 is inside { 0, 2 } and 2 is not.
TEST(RangeForLocation, ShortLists)
{
    EXPECT_EQ(vkt_rangeWithRanges(RangeList {}, 0), Missing);
    EXPECT_EQ(vkt_rangeWithRanges(RangeList { { 0, 2 } }, 1), Range(0, 2));
    EXPECT_EQ(vkt_rangeWithRanges(RangeList { { 0, 2 } }, 2), Missing);
}

// One widening: the range goes in as given and comes out grown to the units found at its two ends.
struct WidenCase
{
    const char *name;
    QString text;
    unsigned type;
    Range range;
    Range expected;
};

class WidenRange : public ::testing::TestWithParam<WidenCase>
{
};

TEST_P(WidenRange, ToWholeUnits)
{
    const WidenCase &c = GetParam();
    EXPECT_EQ(vkt_rangeForTextSelectionType(c.text, c.type, c.range), c.expected);
}

// The exclusive end of the range is looked up as well as its start. For { 1, 1 } in "a cat" the
// start is the space, which is in no word and stays at 1, but the end, 2, is where "cat" begins,
// so the result grows to 5 and is { 1, 4 }. In "a  b" both ends of { 1, 1 } fall on spaces and
// nothing changes. Even an empty range widens: { 3, 0 } becomes the whole document.
INSTANTIATE_TEST_SUITE_P(
    TextUnits, WidenRange,
    ::testing::Values(
        WidenCase { "InsideWord", u"a cat"_s, VKTSearchExtendTypeWord, { 3, 1 }, { 2, 3 } },
        WidenCase { "EndTouchesNextWord", u"a cat"_s, VKTSearchExtendTypeWord, { 1, 1 }, { 1, 4 } },
        WidenCase {
            "AcrossWords", u"one two three"_s, VKTSearchExtendTypeWord, { 1, 5 }, { 0, 7 } },
        WidenCase { "InGap", u"a  b"_s, VKTSearchExtendTypeWord, { 1, 1 }, { 1, 1 } },
        WidenCase { "TypeNoneUnchanged", u"a cat"_s, VKTSearchExtendTypeNone, { 3, 1 }, { 3, 1 } },
        WidenCase { "NotFound", u"a cat"_s, VKTSearchExtendTypeWord, Missing, Missing },
        WidenCase { "Document", u"a cat"_s, VKTSearchExtendTypeDocument, { 3, 0 }, { 0, 5 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UnitAtIndex, ClickedUnitsAndTrimmedLookups)
{
    const QString text = u"a cat sat."_s;
    // The qint64 argument selects the overload that takes an index instead of a Range. The two
    // differ where no unit is found: for an index on the space, or for VKTSearchExtendTypeNone,
    // this one answers Missing, while the overload for ranges hands its input back.
    EXPECT_EQ(vkt_rangeForTextSelectionType(text, VKTSearchExtendTypeWord, qint64(3)), Range(2, 3));
    EXPECT_EQ(vkt_rangeForTextSelectionType(text, VKTSearchExtendTypeWord, qint64(1)), Missing);
    EXPECT_EQ(vkt_rangeForTextSelectionType(text, VKTSearchExtendTypeNone, qint64(3)), Missing);
    EXPECT_EQ(vkt_wordRangeAtCharacterIndex(text, 1), Missing);
    EXPECT_EQ(vkt_wordRangeAtCharacterIndex(text, 7), Range(6, 3));
    EXPECT_EQ(vkt_wordRangeAtCharacterIndex(text, NotFound), Missing);
    // The line includes its leading blanks; the lookup trims them.
    EXPECT_EQ(vkt_lineRangeAtCharacterIndex(u"x\n  ab  \ny"_s, 4), Range(4, 2));
    // Index 2 is a leading blank that the result no longer contains. The paragraph is found by its
    // full extent, 2 to 8, and narrowed to { 4, 2 } only afterwards; trimming first would make
    // this lookup fail.
    EXPECT_EQ(vkt_paragraphRangeAtCharacterIndex(u"x\n  ab  \ny"_s, 2), Range(4, 2));
    EXPECT_EQ(vkt_sentenceRangeAtCharacterIndex(u"One. Two."_s, 6), Range(5, 4));
    EXPECT_EQ(vkt_chapterRangeAtCharacterIndex(u"a\nb\n\nc"_s, 2), Range(0, 3));
    // Index 4 is the empty line between the chapters and belongs to neither; the next index
    // already starts the second chapter.
    EXPECT_EQ(vkt_chapterRangeAtCharacterIndex(u"a\nb\n\nc"_s, 4), Missing);
    EXPECT_EQ(vkt_chapterRangeAtCharacterIndex(u"a\nb\n\nc"_s, 5), Range(5, 1));
}

// One trimming: the range in the text and what is left once blanks and line ends are dropped from
// both ends.
struct TrimCase
{
    const char *name;
    QString text;
    Range range;
    Range expected;
};

class TrimRange : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimRange, NarrowsBothEnds)
{
    EXPECT_EQ(vkt_trimRangeByWhitespaceAndNewline(GetParam().text, GetParam().range),
              GetParam().expected);
}

// A range of blanks alone shrinks to an empty range at its end, { 3, 0 } and not { 0, 0 }; the
// search for blanks further down depends on that position. A range that reaches past the text
// comes back as it was, even though "a " ends in a blank, so callers cannot count on trimming for
// such a range.
INSTANTIATE_TEST_SUITE_P(
    TextUnits, TrimRange,
    ::testing::Values(TrimCase { "BothEnds", u"  ab  "_s, { 0, 6 }, { 2, 2 } },
                      TrimCase { "OnlyMembers", u"   "_s, { 0, 3 }, { 3, 0 } },
                      TrimCase { "EmptyUnchanged", u"  "_s, { 1, 0 }, { 1, 0 } },
                      TrimCase { "Newlines", u"\nab\r\n"_s, { 0, 5 }, { 1, 2 } },
                      TrimCase { "NothingToTrim", u"ab"_s, { 0, 2 }, { 0, 2 } },
                      TrimCase { "PastEndNotTrimmed", u"a "_s, { 0, 5 }, { 0, 5 } }),
    [](const auto &info) { return std::string(info.param.name); });

// Records the monitor calls of one search.
class RecordingMonitor : public VKTProgressMonitor
{
public:
    // The overrides replace the base methods without calling them, so these counters are the only
    // trace a search leaves here. cancel() is not overridden and still acts on the base class.
    void beginTask(quint64 units) override { begun += units; }
    void updateTask(quint64 units) override { done += units; }
    void endTask() override { ++ended; }

    // Sum of the units of all tasks begun, so it grows over several searches in one test.
    quint64 begun = 0;
    // Sum of the steps reported. It equals the task size once a search has accounted for all of
    // its work.
    quint64 done = 0;
    // Number of tasks ended; one search must end its task exactly once, however it stops.
    int ended = 0;
};

// Gives each test its own recording monitor and makes it current for the thread, which is how the
// search functions find it. gtest builds a new fixture for every test, so neither counts nor a
// cancellation carry over.
class Search : public ::testing::Test
{
protected:
    void SetUp() override { VKTProgressMonitor::setCurrentProgressMonitor(&m_monitor); }
    // The thread holds only a pointer to the monitor, which is destroyed with the fixture. Without
    // this reset the pointer would outlive its object.
    void TearDown() override { VKTProgressMonitor::setCurrentProgressMonitor(nullptr); }

    // Collects the reported ranges in the order of the calls. The type comes before the options
    // here, the reverse of the function called, so that the options can have a default.
    RangeList literal(const QString &text, const QString &target, unsigned type,
                      unsigned options = 0)
    {
        RangeList hits;
        vkt_enumerateRangesForText(text, target, options, type, [&](Range r) { hits.append(r); });
        return hits;
    }

    // Compiles the pattern without options. The context decides which stretches of text are
    // searched one by one, the extension how far each match is widened. The Boolean result is
    // dropped, so tests about incomplete searches call the function directly.
    RangeList regex(const QString &text, const QString &pattern, unsigned context,
                    unsigned extension)
    {
        const Platform::RegularExpression expression(pattern);
        RangeList hits;
        vkt_enumerateRangesForRegularExpression(text, &expression, context, extension,
                                                [&](Range r) { hits.append(r); });
        return hits;
    }

    RecordingMonitor m_monitor;
};

TEST_F(Search, LiteralWidenedToWords)
{
    // The hits are at 0 and 3; the second, { 3, 1 }, lies inside "cat" and widens to { 2, 3 }. The
    // parentheses around the list keep the preprocessor from splitting the macro argument at its
    // commas.
    EXPECT_EQ(literal(u"a cat"_s, u"a"_s, VKTSearchExtendTypeWord),
              (RangeList { { 0, 1 }, { 2, 3 } }));
    EXPECT_EQ(m_monitor.begun, 100u);
    // The progress steps must add up to the full 100 units, whatever the number of hits.
    EXPECT_EQ(m_monitor.done, 100u);
    EXPECT_EQ(m_monitor.ended, 1);
}

TEST_F(Search, LiteralWithoutUnitReportsHits)
{
    // The second hit starts right where the first ends, so the search has to resume at 2 and no
    // later.
    EXPECT_EQ(literal(u"abab"_s, u"ab"_s, VKTSearchExtendTypeNone),
              (RangeList { { 0, 2 }, { 2, 2 } }));
    // Hits do not overlap: after { 0, 2 } a single "a" is left, and { 1, 2 } is not reported.
    EXPECT_EQ(literal(u"aaa"_s, u"aa"_s, VKTSearchExtendTypeNone), (RangeList { { 0, 2 } }));
    EXPECT_EQ(literal(u"ABC"_s, u"b"_s, VKTSearchExtendTypeNone, Platform::CaseInsensitiveSearch),
              (RangeList { { 1, 1 } }));
    EXPECT_EQ(literal(u"abc"_s, u""_s, VKTSearchExtendTypeWord), RangeList {});
    // Four searches ran but only three tasks of 100 units were begun: the empty target returns
    // before there is a task to open.
    EXPECT_EQ(m_monitor.begun, 300u);
}

TEST_F(Search, SameTrimmedRangeReportedOnce)
{
    // The space inside the paragraph and both trailing spaces all widen to the paragraph.
    EXPECT_EQ(literal(u"ab cd  \nef"_s, u" "_s, VKTSearchExtendTypeParagraph),
              (RangeList { { 0, 5 } }));
    // The hits at 1 and 5 both widen to the whole text, so the visitor is called once.
    EXPECT_EQ(literal(u"cat cat"_s, u"a"_s, VKTSearchExtendTypeDocument), (RangeList { { 0, 7 } }));
}

TEST_F(Search, HitTrimmedAwayStillAdvances)
{
    // Each blank hit trims to an empty range at its end; the search must still move on.
    EXPECT_EQ(literal(u"   "_s, u" "_s, VKTSearchExtendTypeNone),
              (RangeList { { 1, 0 }, { 2, 0 }, { 3, 0 } }));
}

TEST_F(Search, CancelledStopsWithoutFurtherReports)
{
    // Cancelled while the first hit is reported.
    RangeList hits;
    // The text holds seven spaces, so six more hits would follow if the search did not ask the
    // monitor again after calling the visitor.
    vkt_enumerateRangesForText(u"a b c d e f g h"_s, u" "_s, 0, VKTSearchExtendTypeNone,
                               [&](Range r) {
                                   hits.append(r);
                                   m_monitor.cancel();
                               });
    EXPECT_EQ(hits.size(), 1);
    // A cancelled search still ends its task; otherwise the monitor would be left with an open
    // one.
    EXPECT_EQ(m_monitor.ended, 1);
}

TEST_F(Search, RegexTwiceInOneWordReportedOnce)
{
    // "an" matches at 1 and at 3, and both matches widen to "banana", { 0, 6 }.
    EXPECT_EQ(
        regex(u"banana split"_s, u"an"_s, VKTSearchExtendTypeDocument, VKTSearchExtendTypeWord),
        (RangeList { { 0, 6 } }));
}

TEST_F(Search, RegexPerContext)
{
    // "^" anchors at each paragraph, searched one context at a time.
    EXPECT_EQ(regex(u"ab\ncd"_s, u"^\\w"_s, VKTSearchExtendTypeParagraph, VKTSearchExtendTypeNone),
              (RangeList { { 0, 1 }, { 3, 1 } }));
    // With no context there are no stretches to search, so nothing is found although the pattern
    // occurs in the text.
    EXPECT_EQ(regex(u"ab"_s, u"a"_s, VKTSearchExtendTypeNone, VKTSearchExtendTypeWord),
              RangeList {});
    RangeList none;
    // A null expression is accepted and simply finds nothing.
    vkt_enumerateRangesForRegularExpression(u"ab"_s, nullptr, VKTSearchExtendTypeDocument,
                                            VKTSearchExtendTypeWord,
                                            [&](Range r) { none.append(r); });
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(Search, RegexStoppedByTheStepBudgetIsReportedIncomplete)
{
    // The second line makes "(a+)+$" backtrack exponentially; the hit of the first line was
    // reported, but the enumeration must not end as if it were complete.
    const QString text = u"first\n"_s + QString(40, u'a') + u"!\nlast"_s;
    const Platform::RegularExpression expression(u"(a+)+$|first|last"_s);
    RangeList hits;
    Platform::Error error;
    // The expression is compiled once and used for both runs, so the second also shows that giving
    // up leaves it usable.
    EXPECT_FALSE(vkt_enumerateRangesForRegularExpression(
        text, &expression, VKTSearchExtendTypeLine, VKTSearchExtendTypeNone,
        [&](Range r) { hits.append(r); }, &error));
    // "last" would match, but it comes after the failing line and is not reported: the failure
    // ends the enumeration and does not just skip a unit.
    EXPECT_EQ(hits, (RangeList { { 0, 5 } }));
    EXPECT_TRUE(error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::FormattingError));
    // The task is closed on the failure path too.
    EXPECT_EQ(m_monitor.ended, 1);

    // Without the runaway line the same enumeration completes.
    error = {};
    // The hits, like the error, must start empty, since both are checked again for the second run.
    hits.clear();
    EXPECT_TRUE(vkt_enumerateRangesForRegularExpression(
        u"first\nlast"_s, &expression, VKTSearchExtendTypeLine, VKTSearchExtendTypeNone,
        [&](Range r) { hits.append(r); }, &error));
    EXPECT_EQ(hits, (RangeList { { 0, 5 }, { 6, 4 } }));
    EXPECT_TRUE(error.isNull());
}

TEST_F(Search, RegexCancelledInsideOneUnitStopsBetweenMatches)
{
    RangeList hits;
    const Platform::RegularExpression expression(u" "_s);
    // The document is a single unit here, so a check made only between units would come too late.
    // The call still returns true: cancelling is not a failure, and a caller who must tell a full
    // search from a cancelled one has to ask the monitor.
    EXPECT_TRUE(vkt_enumerateRangesForRegularExpression(u"a b c d e f g h"_s, &expression,
                                                        VKTSearchExtendTypeDocument,
                                                        VKTSearchExtendTypeNone, [&](Range r) {
                                                            hits.append(r);
                                                            m_monitor.cancel();
                                                        }));
    EXPECT_EQ(hits.size(), 1) << "the match after the cancellation is not reported";
    EXPECT_EQ(m_monitor.ended, 1);
}

// The ranges a pattern gives, with the options the project search compiles it with (line
// anchors, case ignored when asked): anchors, case with full folding, classes in Unicode terms,
// matches of no length (never reported), look-arounds, and line ends, which only a context
// wider than a line lets a match cross. The progress task always completes.
TEST_F(Search, RegexRangesByPatternAndContext)
{
    using Options = Platform::RegularExpression::Options;
    constexpr Options lines = Platform::RegularExpression::AnchorsMatchLines;
    constexpr Options lines_ignoringCase = lines | Platform::RegularExpression::CaseInsensitive;
    // One search with its own options, context and extension, kept local because no other test
    // needs this shape.
    struct Case
    {
        const char *name;
        QString text;
        QString pattern;
        Options options;
        unsigned context;
        unsigned extension;
        RangeList expected;
    };
    // Ranges are positions in the whole text, also when it is searched line by line: the second
    // "^ab" is at 7, not 0. Lengths are those of the text matched, not of the pattern: "strasse"
    // finds "Straße" with 6 units and "STRASSE" with 7. "\\d+" matches at 1 and at 4, which widen
    // to "a1" and "b22". In "axxb", "x*" also matches emptily around the letters, but only { 1, 2
    // } is reported. A look-ahead adds nothing to the length, so "a(?=c)" gives { 3, 1 }.
    const QList<Case> cases {
        { "caret anchors each line",
          u"ab\ncab\nab"_s,
          u"^ab"_s,
          lines,
          VKTSearchExtendTypeLine,
          VKTSearchExtendTypeNone,
          { { 0, 2 }, { 7, 2 } } },
        { "dollar anchors each line",
          u"xa\nya"_s,
          u"a$"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          { { 1, 1 }, { 4, 1 } } },
        { "case kept",
          u"Ab ab"_s,
          u"ab"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          { { 3, 2 } } },
        { "case ignored, full folding",
          u"Straße STRASSE"_s,
          u"strasse"_s,
          lines_ignoringCase,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          { { 0, 6 }, { 7, 7 } } },
        { "digits widened to words",
          u"a1 b22 c"_s,
          u"\\d+"_s,
          lines,
          VKTSearchExtendTypeLine,
          VKTSearchExtendTypeWord,
          { { 0, 2 }, { 3, 3 } } },
        { "word characters in Unicode",
          u"café noël"_s,
          u"\\b\\w+ë\\w\\b"_s,
          lines_ignoringCase,
          VKTSearchExtendTypeLine,
          VKTSearchExtendTypeWord,
          { { 5, 4 } } },
        { "a set",
          u"cat cot cut"_s,
          u"c[ao]t"_s,
          lines,
          VKTSearchExtendTypeLine,
          VKTSearchExtendTypeNone,
          { { 0, 3 }, { 4, 3 } } },
        { "zero-width matches are not hits",
          u"ab"_s,
          u"\\b"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          {} },
        { "only the non-empty matches of a star",
          u"axxb"_s,
          u"x*"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          { { 1, 2 } } },
        { "look-ahead",
          u"ab ac"_s,
          u"a(?=c)"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          { { 3, 1 } } },
        { "no match across a line end within lines",
          u"ab\ncd"_s,
          u"b\\nc"_s,
          lines,
          VKTSearchExtendTypeLine,
          VKTSearchExtendTypeNone,
          {} },
        { "a match across a line end in the document",
          u"ab\ncd"_s,
          u"b\\nc"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          { { 1, 3 } } },
        { "dot stops at a line end",
          u"a\nb"_s,
          u"a.b"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeNone,
          {} },
        { "widened to its line",
          u"one two\nthree"_s,
          u"tw"_s,
          lines,
          VKTSearchExtendTypeDocument,
          VKTSearchExtendTypeLine,
          { { 0, 7 } } },
        { "an escaped literal",
          u"a.b axb"_s,
          u"a\\.b"_s,
          lines,
          VKTSearchExtendTypeLine,
          VKTSearchExtendTypeNone,
          { { 0, 3 } } },
    };
    for (const Case &test : cases) {
        // Adds the row's name to any failure below; all rows run inside one test and could not be
        // told apart otherwise.
        SCOPED_TRACE(test.name);
        // The fixture lives for the whole loop, so the counters have to be cleared for each row.
        m_monitor.begun = m_monitor.done = 0;
        m_monitor.ended = 0;
        const Platform::RegularExpression expression(test.pattern, test.options);
        // Stops the whole test at a pattern that does not compile, so that a row expecting no hits
        // cannot pass for the wrong reason.
        ASSERT_TRUE(expression.isValid());
        RangeList hits;
        EXPECT_TRUE(vkt_enumerateRangesForRegularExpression(test.text, &expression, test.context,
                                                            test.extension,
                                                            [&](Range r) { hits.append(r); }));
        EXPECT_EQ(hits, test.expected);
        EXPECT_EQ(m_monitor.done, 100u);
        EXPECT_EQ(m_monitor.ended, 1);
    }
}

// Units without a match never reach the visitor, and each can fail slowly: a cancelled search must
// not go on to the next unit. The second line would make the engine give up, which an enumeration
// that kept going after the cancellation reports.
TEST_F(Search, RegexCancelledLooksAtNoFurtherUnit)
{
    // Cancelled before the search starts; the search must respect the state it finds and not clear
    // it.
    m_monitor.cancel();
    const QString text = u"no hit here\n"_s + QString(40, u'a') + u"!"_s;
    const Platform::RegularExpression expression(u"(a+)+$"_s);
    RangeList hits;
    Platform::Error error;
    // True together with a null error shows that the second line was not tried, since trying it
    // would have failed the call.
    EXPECT_TRUE(vkt_enumerateRangesForRegularExpression(
        text, &expression, VKTSearchExtendTypeLine, VKTSearchExtendTypeNone,
        [&](Range r) { hits.append(r); }, &error));
    EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    EXPECT_TRUE(hits.isEmpty());
    EXPECT_EQ(m_monitor.ended, 1);
}

// Uses no fixture, so the thread has no current monitor. The search then logs a warning and still
// runs to its end.
TEST(SearchWithoutMonitor, WarnsAndSearches)
{
    // Has to exist before the search, because it collects only what is logged while it lives.
    Platform::CapturingDiagnosticsSink sink;
    RangeList hits;
    vkt_enumerateRangesForText(u"a cat"_s, u"cat"_s, 0, VKTSearchExtendTypeWord,
                               [&](Range r) { hits.append(r); });
    EXPECT_EQ(hits, (RangeList { { 2, 3 } }));
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_EQ(sink.lines().first().message, u"No progress monitor found"_s);
}

TEST(SearchBlock, Required)
{
    // The visitor is empty. This must raise an exception that names a programming error, even
    // though the text contains a hit to report.
    EXPECT_THROW(vkt_enumerateRangesForText(u"a"_s, u"a"_s, 0, 1, {}),
                 Platform::InternalInconsistency);
}

} // namespace

namespace {

TEST(HighlightedSnippet, LongHitHasNoContext)
{
    // "Intro. " takes 7 code units, so the hit starts at 7. At 200 units it is over the budget by
    // itself: it is cut to its first 150, and neither neighbouring sentence contributes anything.
    const QString text = u"Intro. "_s + QString(200, u'x') + u" outro."_s;
    const VKTHighlightedSnippet snippet = vkt_highlightedStringForRange(text, { 7, 200 }, false);
    EXPECT_EQ(snippet.text, QString(150, u'x'));
    EXPECT_EQ(snippet.highlight, Range(0, 150));
    EXPECT_EQ(snippet.underlineStyle, 1);
    // The tolerance allows for the rounding of the stored colour channel.
    EXPECT_NEAR(snippet.backgroundColor.alphaF(), 0.7, 0.01);
}

TEST(HighlightedSnippet, ShortHitShowsWholeSentence)
{
    // A sentence of 100 code units with a 10-unit hit in its middle.
    const QString sentence = u'A' + QString(44, u'a') + u" findme12 "_s + QString(44, u'b') + u'.';
    // Guards the arithmetic of the test: at 100 units the sentence fits the budget whole. The hit
    // with its two spaces starts at 45 in the sentence, and after the 11 units of "First one. " at
    // 56 in the text.
    ASSERT_EQ(sentence.size(), 100);
    const QString text = u"First one. "_s + sentence + u" Last one."_s;
    const VKTHighlightedSnippet snippet = vkt_highlightedStringForRange(text, { 56, 10 }, true);
    EXPECT_EQ(snippet.text, sentence);
    EXPECT_EQ(snippet.highlight, Range(45, 10));
    // This is the one snippet case that passes true as the last argument, and it pins the white
    // underline that comes with it.
    EXPECT_EQ(snippet.underlineColor, QColor(Qt::white));
}

TEST(HighlightedSnippet, ContextBeforeGivesWayFirstAndLineBreaksGo)
{
    // One sentence of 302 code units (a vertical tab is a line break but no sentence break); the
    // hit near its end keeps all 98 code units after it and the 49 right before it, and the tab
    // among those is removed.
    const QString text = QString(200, u'a') + u"\u000BHIT"_s + QString(97, u'b') + u'.';
    // The hit takes 3 of the 150 units and the text after it 98, which leaves 49 before it: 48
    // letters and the vertical tab. The break is removed after the cut and not made up for, so the
    // snippet has 149 units and its highlight moves from 49 to 48.
    const VKTHighlightedSnippet snippet = vkt_highlightedStringForRange(text, { 201, 3 }, false);
    EXPECT_EQ(snippet.text, QString(48, u'a') + u"HIT"_s + QString(97, u'b') + u'.');
    EXPECT_EQ(snippet.highlight, Range(48, 3));
}

} // namespace
