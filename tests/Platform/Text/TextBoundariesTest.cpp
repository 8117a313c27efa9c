// Composed character sequences and segmentation, pinned to ICU 72 (Unicode 15). The grapheme
// cases are the sequences that a code-unit or code-point walk gets wrong: combining marks,
// surrogate pairs, Hangul syllables written as jamo, emoji with modifiers and ZWJ joins, flags
// (and an odd regional indicator), CR LF, and an Indic conjunct, which this ICU keeps whole. The
// segmentation tables are written in bracket notation, one case a line; they cover what the unit
// rules decide (tokens only for words, terminators for lines and paragraphs, abbreviations and
// numbers for sentences) and ranges that start inside the text.

#include "TestSupport/TavrelTest.h"

#include "TextTestSupport.h"

#include "Platform/Text/TextBoundaries.h"

#include <thread>
#include <vector>

using namespace Platform;
using namespace Qt::StringLiterals;
using TavrelTextTest::parseMarked;

namespace {

// The lengths alone pin the ranges, because the sequences follow each other without gap or
// overlap: { 2, 1 } stands for { 0, 2 } and { 2, 1 }. They must add up to text.size(), or the
// index loop in SplitAsPinned would leave units unchecked or run past the end.
struct ClusterCase
{
    const char *name;
    QString text;
    std::vector<qint64> lengths; // of each composed character sequence, in code units
};

// The plain TEST cases further down can share this suite name, because googletest registers the
// parameterized ones as Cases/ComposedSequences. A filter of ComposedSequences.* therefore runs
// only the plain ones.
class ComposedSequences : public ::testing::TestWithParam<ClusterCase>
{
};

TEST_P(ComposedSequences, SplitAsPinned)
{
    const ClusterCase &c = GetParam();
    // Only lengths are compared here; locations are checked by the index loop further down,
    // through composedCharacterSequenceAt.
    std::vector<qint64> lengths;
    for (const Range &range : segmentRanges(c.text, TextSegmentUnit::ComposedCharacterSequences))
        lengths.push_back(range.length);
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(composedCharacterCount(c.text), qint64(c.lengths.size()));

    // The other entry points agree with the segmentation.
    std::vector<qint64> enumerated;
    // The visitor has to return true each time for the walk to reach the end of the text; false
    // would stop it.
    enumerateComposedCharacterSequences(c.text, { 0, c.text.size() }, [&](Range range) {
        enumerated.push_back(range.length);
        return true;
    });
    EXPECT_EQ(enumerated, c.lengths);
    // Start is the running sum of the lengths. For "CombiningAcute" with { 2, 1 }, n = 0 expects {
    // 0, 2 } for the indices 0 and 1, both with natural index 0; then start becomes 2 and index 2
    // must give { 2, 1 } and natural index 1.
    qint64 start = 0;
    for (size_t n = 0; n < c.lengths.size(); ++n) {
        const Range expected { start, c.lengths[n] };
        for (qint64 i = start; i < expected.end(); ++i) {
            EXPECT_EQ(composedCharacterSequenceAt(c.text, i), expected) << "index " << i;
            EXPECT_EQ(naturalIndexForUtf16Index(c.text, i), qint64(n)) << "index " << i;
            // Only the first unit of a sequence is a boundary. The loop stops before text.size(),
            // whose answers differ and are pinned in OutOfRangeIndices.
            EXPECT_EQ(isComposedCharacterBoundary(c.text, i), i == start) << "index " << i;
        }
        // The way back from a natural index gives the first unit of the sequence, whichever of its
        // units one came from.
        EXPECT_EQ(utf16IndexForNaturalIndex(c.text, qint64(n)), start);
        start = expected.end();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposedSequences,
    ::testing::Values(
        ClusterCase { "Empty", QString(), {} }, ClusterCase { "Ascii", u"ab"_s, { 1, 1 } },
        ClusterCase { "CombiningAcute", u"e\u0301a"_s, { 2, 1 } },
        ClusterCase { "SeveralMarks", u"a\u0323\u0302\u0301"_s, { 4 } },
        ClusterCase { "SurrogatePair", u"a\U0001F600b"_s, { 1, 2, 1 } },
        ClusterCase {
            "LoneSurrogates", QString(QChar(0xD800)) + u"a"_s + QChar(0xDC00), { 1, 1, 1 } },
        ClusterCase { "CrLf", u"\r\n"_s, { 2 } }, ClusterCase { "LfCr", u"\n\r"_s, { 1, 1 } },
        ClusterCase { "MarkAfterControl", u"\n\u0301"_s, { 1, 1 } },
        ClusterCase { "LatinOneAndControls", u"\u00A9\t\u00DF\r\u02FFa"_s, { 1, 1, 1, 1, 1, 1 } },
        ClusterCase { "MarkAfterLatinOne", u"\u00FF\u0300"_s, { 2 } },
        ClusterCase { "HangulJamoLVT", u"\u1112\u1161\u11AB"_s, { 3 } },
        ClusterCase { "HangulSyllableLVPlusT", u"\uD558\u11AB"_s, { 2 } },
        ClusterCase { "HangulLeadingJamoRun", u"\u1100\u1100\u1161"_s, { 3 } },
        ClusterCase { "HangulSyllables", u"\uD55C\uAE00"_s, { 1, 1 } },
        ClusterCase { "SkinTone", u"\U0001F44D\U0001F3FD"_s, { 4 } },
        ClusterCase { "ZwjFamily", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, { 8 } },
        ClusterCase { "Keycap", u"1\uFE0F\u20E3"_s, { 3 } },
        ClusterCase { "TwoFlags", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_s, { 4, 4 } },
        ClusterCase { "OddRegionalIndicator", u"\U0001F1E9\U0001F1EA\U0001F1EB"_s, { 4, 2 } },
        ClusterCase { "SpacingMark", u"\u0915\u093E"_s, { 2 } },
        ClusterCase { "DevanagariConjunctJoined", u"\u0915\u094D\u0937\u093F"_s, { 4 } },
        ClusterCase { "ZwjAfterLetter", u"a\u200Db"_s, { 2, 1 } }),
    [](const auto &info) { return std::string(info.param.name); });

// a | é (decomposed) | 😀 | family | CR LF | b
const QString Mixed = u"ae\u0301\U0001F600\U0001F468\u200D\U0001F469\u200D\U0001F467\r\nb"_s;

// Both ranges are positions in Mixed, whose six sequences start at 0, 1, 3, 5, 13 and 15 and which
// ends at 16. A change to Mixed shifts the numbers in this table and in the plain tests that use
// it.
struct WidenCase
{
    const char *name;
    Range range;
    Range expected;
};

class WidenToSequences : public ::testing::TestWithParam<WidenCase>
{
};

TEST_P(WidenToSequences, CoversWholeSequences)
{
    EXPECT_EQ(composedCharacterSequencesForRange(Mixed, GetParam().range), GetParam().expected);
}

// A start moves down and an end moves up to the nearest boundary. { 4, 3 } ends at 7, inside the
// family, so it grows to 3..13, which is { 3, 10 }. Clamping to the text is part of the result: {
// 14, 100 } ends at 16 and gives { 13, 3 }, and a start of 40 gives the empty range { 16, 0 }. An
// empty range stays empty on a boundary but takes the whole sequence when it lies inside one.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidenToSequences,
    ::testing::Values(WidenCase { "Whole", { 0, 16 }, { 0, 16 } },
                      WidenCase { "EmptyAtBoundary", { 1, 0 }, { 1, 0 } },
                      WidenCase { "EmptyInsideMark", { 2, 0 }, { 1, 2 } },
                      WidenCase { "InsidePairToInsideFamily", { 4, 3 }, { 3, 10 } },
                      WidenCase { "HalfCrLf", { 14, 1 }, { 13, 2 } },
                      WidenCase { "PastTheEndClamped", { 14, 100 }, { 13, 3 } },
                      WidenCase { "StartPastTheEnd", { 40, 2 }, { 16, 0 } },
                      WidenCase { "NotFound", Range::notFound(), Range::notFound() }),
    [](const auto &info) { return std::string(info.param.name); });

// The end of the text is the special index. No sequence starts at 16, so
// composedCharacterSequenceAt finds none there, yet 16 is a boundary and pairs with natural index
// 6, the number of sequences, in both directions. This lets a caller convert the end of a range.
TEST(ComposedSequences, OutOfRangeIndices)
{
    EXPECT_EQ(composedCharacterSequenceAt(Mixed, -1), Range::notFound());
    EXPECT_EQ(composedCharacterSequenceAt(Mixed, Mixed.size()), Range::notFound());
    EXPECT_EQ(utf16IndexForNaturalIndex(Mixed, 6), Mixed.size());
    // One step beyond the end has no counterpart, in natural indices as in UTF-16 ones, and is
    // reported as NotFound instead of being clamped.
    EXPECT_EQ(utf16IndexForNaturalIndex(Mixed, 7), NotFound);
    EXPECT_EQ(utf16IndexForNaturalIndex(Mixed, -1), NotFound);
    EXPECT_EQ(naturalIndexForUtf16Index(Mixed, Mixed.size()), 6);
    EXPECT_EQ(naturalIndexForUtf16Index(Mixed, Mixed.size() + 1), NotFound);
    EXPECT_TRUE(isComposedCharacterBoundary(Mixed, Mixed.size()));
    EXPECT_FALSE(isComposedCharacterBoundary(Mixed, Mixed.size() + 1));
}

// The units 2 and 3 are the accent and the first half of the emoji. The visitor gets both
// sequences whole, { 1, 2 } and { 3, 2 }, so the ranges it sees can reach outside the range that
// was asked for.
TEST(ComposedSequences, EnumerationCoversPartlyTouchedSequencesAndStops)
{
    QList<Range> seen;
    enumerateComposedCharacterSequences(Mixed, { 2, 2 }, [&](Range range) {
        seen.append(range);
        return true;
    });
    EXPECT_EQ(seen, (QList<Range> { { 1, 2 }, { 3, 2 } }));

    seen.clear();
    // The visitor answers false on its second call, after it has recorded the range. That range
    // therefore counts, and the other four sequences must not be visited.
    enumerateComposedCharacterSequences(Mixed, { 0, 16 }, [&](Range range) {
        seen.append(range);
        return seen.size() < 2;
    });
    EXPECT_EQ(seen.size(), 2);
}

TEST(ComposedSequences, NestedUseOnOneThreadKeepsTheOuterWalk)
{
    // The visitor segments another text; the outer walk must not be reset by it.
    QList<Range> seen;
    enumerateComposedCharacterSequences(Mixed, { 0, 16 }, [&](Range range) {
        EXPECT_EQ(composedCharacterCount(u"xyz"_s), 3);
        seen.append(range);
        return true;
    });
    // Six is the full count for Mixed; another number would mean that the inner count had moved
    // the position of the outer walk.
    EXPECT_EQ(seen.size(), 6);
}

TEST(ComposedSequences, ThreadsSegmentAtOnce)
{
    // Each thread keeps its own break iterators; a shared one would mix up the texts.
    const QString texts[] = { Mixed.repeated(50), u"one two three "_s.repeated(50),
                              u"\uD55C\uAD6D\uC5B4 "_s.repeated(50), u"e\u0301"_s.repeated(200) };
    // The answers of one thread alone are the reference.
    const qint64 expectedCounts[] = { 300, 700, 200, 200 };
    // Word counts are measured on this thread before any other thread starts. Only the second
    // text, with 3 words repeated 50 times, is also pinned to a number.
    qsizetype expectedWords[4];
    for (int t = 0; t < 4; ++t) {
        // The counts are sequences per repeat times repeats: 6 * 50, 14 * 50, 4 * 50 and 1 * 200.
        // ASSERT leaves the test at once, which is allowed here because no thread is running yet;
        // a return after the start would destroy joinable threads and end the process.
        ASSERT_EQ(composedCharacterCount(texts[t]), expectedCounts[t]);
        expectedWords[t] = segmentRanges(texts[t], TextSegmentUnit::Words).size();
    }
    EXPECT_EQ(expectedWords[1], 150);
    // Each thread writes only its own element, so no lock is needed. This holds for a vector of
    // int but would not for std::vector<bool>, whose elements share storage.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value, since the loop changes it while the threads run.
        // Everything else is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            // The repeats make it likely that the threads overlap, as one short call could end
            // before the next thread has started.
            for (int round = 0; round < 20; ++round) {
                if (composedCharacterCount(texts[t]) != expectedCounts[t])
                    ++failures[t];
                if (segmentRanges(texts[t], TextSegmentUnit::Words).size() != expectedWords[t])
                    ++failures[t];
            }
        });
    }
    // Joining comes before failures is read: it makes the writes of the threads visible here and
    // ends the use of the captured locals.
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

struct SegmentCase
{
    const char *name;
    TextSegmentUnit unit;
    // Brackets enclose the expected ranges and are not part of the text that is segmented:
    // "[a]\r\n[]\r\n[b]" is the text "a\r\n\r\nb" with the ranges { 0, 1 }, { 3, 0 } and { 5, 1 }.
    // An empty pair expects an empty segment; no brackets at all expect no segment.
    QString marked;
};

class Segmentation : public ::testing::TestWithParam<SegmentCase>
{
};

TEST_P(Segmentation, FindsMarkedRanges)
{
    const auto marked = parseMarked(GetParam().marked);
    EXPECT_EQ(segmentRanges(marked.text, GetParam().unit), marked.ranges);
    // Words have a second entry point, enumerateWords, which must visit the same ranges in the
    // same order.
    if (GetParam().unit == TextSegmentUnit::Words) {
        QList<Range> visited;
        enumerateWords(marked.text, { 0, marked.text.size() }, [&](Range word) {
            visited.append(word);
            return true;
        });
        EXPECT_EQ(visited, marked.ranges);
    }
}

// The enclosing ranges have to join without a gap: each starts where the previous one ended and
// the first starts at 0, even when the text begins with something that is no segment, as in "
// [hi]  ". For "[a]\n" as lines, the range is { 0, 1 } and the enclosing range { 0, 2 }, which
// takes in the terminator.
TEST_P(Segmentation, EnclosingRangesCoverTheirSegments)
{
    const auto marked = parseMarked(GetParam().marked);
    const QList<TextSegment> segments = textSegments(marked.text, GetParam().unit);
    qint64 previousEnd = 0;
    for (const TextSegment &segment : segments) {
        EXPECT_LE(segment.enclosingRange.location, segment.range.location);
        EXPECT_GE(segment.enclosingRange.end(), segment.range.end());
        EXPECT_EQ(segment.enclosingRange.location, previousEnd);
        previousEnd = segment.enclosingRange.end();
    }
    // A text without segments, such as punctuation under Words, leaves previousEnd at 0, so the
    // end is checked only when there was a segment. For words this test does not require the last
    // enclosing range to reach the end.
    if (!segments.isEmpty() && GetParam().unit != TextSegmentUnit::Words) {
        EXPECT_EQ(previousEnd, marked.text.size());
    }
}

using U = TextSegmentUnit;

// A terminator makes an empty segment when it follows another terminator or opens the text, but
// nothing comes after the last one: "a\n" is one line, not two. U+2028 ends a line but not a
// paragraph, U+2029 ends both, and U+0085 does not end a line. The Japanese word stays whole only
// through ICU's dictionary, as the plain word rules break between ideographs.
INSTANTIATE_TEST_SUITE_P(
    Cases, Segmentation,
    ::testing::Values(
        SegmentCase { "WordsSkipSpacesAndPunctuation", U::Words, u"[a] [cat] [sat]."_s },
        SegmentCase { "WordsEmptyText", U::Words, QString() },
        SegmentCase { "WordsPunctuationOnly", U::Words, u"?! -- ..."_s },
        SegmentCase { "WordsKeepApostrophe", U::Words, u"[don't] [stop]"_s },
        SegmentCase { "WordsKeepDecimalNumber", U::Words, u"[3.14] [is] [pi]"_s },
        SegmentCase { "WordsSplitAtHyphen", U::Words, u"[e]-[mail]"_s },
        SegmentCase { "WordsWithCombiningMarks", U::Words, u"[cafe\u0301] [nai\u0308ve]"_s },
        SegmentCase { "WordsOutsideTheBmp", U::Words, u"[\U0001D400\U0001D401] [x]"_s },
        SegmentCase { "WordsLeadingSpaces", U::Words, u"  [hi]  "_s },
        SegmentCase { "WordsEmojiIsNoWord", U::Words, u"[hi] \U0001F600 [there]"_s },
        SegmentCase { "WordsHangul", U::Words, u"[\uD55C\uAD6D\uC5B4] [\uD14D\uC2A4\uD2B8]"_s },
        SegmentCase { "WordsJapaneseByDictionary", U::Words, u"[\u65E5\u672C\u8A9E]"_s },
        SegmentCase { "LinesLf", U::Lines, u"[a]\n[b]"_s },
        SegmentCase { "LinesCrLfIsOneTerminator", U::Lines, u"[a]\r\n[b]"_s },
        SegmentCase { "LinesCr", U::Lines, u"[a]\r[b]"_s },
        SegmentCase { "LinesEmptyLineKept", U::Lines, u"[a]\n[]\n[b]"_s },
        SegmentCase { "LinesCrLfCrLf", U::Lines, u"[a]\r\n[]\r\n[b]"_s },
        SegmentCase { "LinesLeadingTerminator", U::Lines, u"[]\n[b]"_s },
        SegmentCase { "LinesNoLineAfterLastTerminator", U::Lines, u"[a]\n"_s },
        SegmentCase { "LinesLineSeparator", U::Lines, u"[a]\u2028[b]\u2029[c]"_s },
        SegmentCase { "LinesNextLineIsNoTerminator", U::Lines, u"[a\u0085b]"_s },
        SegmentCase { "LinesKeepSpaces", U::Lines, u"[ a ]\n[  ]"_s },
        SegmentCase { "ParagraphsLf", U::Paragraphs, u"[one. two.]\n[three]"_s },
        SegmentCase { "ParagraphsIgnoreLineSeparator", U::Paragraphs, u"[a\u2028b]\u2029[c]"_s },
        SegmentCase { "ParagraphsEmptyKept", U::Paragraphs, u"[a]\r\n[]\n[b]\n"_s },
        SegmentCase { "Sentences", U::Sentences, u"[Hello world.] [How are you?] [Fine!]"_s },
        SegmentCase { "SentencesNumberStaysWhole", U::Sentences, u"[He ran 3.5 miles.] [Then]"_s },
        SegmentCase { "SentencesAbbreviationSplitsWithoutLocale", U::Sentences,
                      u"[Mr.] [Smith left.]"_s },
        SegmentCase { "SentencesNoBreakBeforeLowerCase", U::Sentences, u"[See e.g. this.]"_s },
        SegmentCase { "SentencesEndAtParagraph", U::Sentences, u"[Line one]\n[Line two]"_s },
        SegmentCase { "SentencesTrailingSpacesExcluded", U::Sentences, u"[Hi.]   "_s },
        SegmentCase { "SentencesQuoteClosesSentence", U::Sentences,
                      u"[\u201CStop.\u201D] [He left.]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// Positions in the result count from the start of the text, not of the range: { 5, 8 } covers "wo
// three" and gives { 5, 2 } and { 8, 5 }.
TEST(Segmentation, RangeIsSegmentedOnItsOwn)
{
    const QString text = u"one two three"_s;
    // Starting inside "two": "wo" is a word of the range.
    EXPECT_EQ(segmentRanges(text, U::Words, { 5, 8 }), (QList<Range> { { 5, 2 }, { 8, 5 } }));
    EXPECT_EQ(segmentRanges(text, U::Words, { 4, 0 }), QList<Range>());
    EXPECT_EQ(segmentRanges(text, U::Words, Range::notFound()), QList<Range>());
    // The length is clamped to the text, here from 100 to the 5 units that are left after position
    // 8.
    EXPECT_EQ(segmentRanges(text, U::Lines, { 8, 100 }), (QList<Range> { { 8, 5 } }));
}

TEST(Segmentation, WordsEnumeratedOverARangeStopWhenAsked)
{
    const QString text = u"one two three four"_s;
    QList<Range> visited;
    // The visitor counts through visited itself, so visited must be cleared before the lambda is
    // used again.
    const auto upToTwo = [&](Range word) {
        visited.append(word);
        return visited.size() < 2;
    };
    // The range is cut at the end of the text and would also hold "four" at 14; the false returned
    // for "three" keeps it from being visited.
    enumerateWords(text, { 5, 100 }, upToTwo);
    EXPECT_EQ(visited, (QList<Range> { { 5, 2 }, { 8, 5 } }));
    visited.clear();
    // Neither an empty range nor a not-found one may call the visitor even once.
    enumerateWords(text, { 4, 0 }, upToTwo);
    enumerateWords(text, Range::notFound(), upToTwo);
    EXPECT_TRUE(visited.isEmpty());
}

// A text that does not own its units (a literal, raw data) is segmented where it lies: callers
// take positions against its data, and several threads may read one such text at once.
TEST(Segmentation, TextsAreSegmentedWhereTheyLie)
{
    // QString::fromRawData makes no copy, so the array has to outlive the string that points to
    // it. The size passed below leaves out the terminating null, which std::size counts.
    static const char16_t raw[] = u"raw units, not owned";
    const QString texts[] = { u"a literal text. Two sentences"_s,
                              QString::fromRawData(reinterpret_cast<const QChar *>(raw),
                                                   qsizetype(std::size(raw) - 1)) };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // constData never detaches, unlike data(), so taking the pointer here does not itself move
        // the text.
        const QChar *units = text.constData();
        // The pointer is compared during the walk too, since the check after the calls sees only
        // the final state.
        bool sameInside = true;
        enumerateWords(text, { 0, text.size() }, [&](Range) {
            sameInside = sameInside && text.constData() == units;
            return true;
        });
        EXPECT_TRUE(sameInside);
        EXPECT_FALSE(segmentRanges(text, U::Words).isEmpty());
        EXPECT_FALSE(segmentRanges(text, U::Sentences).isEmpty());
        EXPECT_FALSE(segmentRanges(text, U::ComposedCharacterSequences).isEmpty());
        // Index 2 is the start of "literal" in the first text and lies inside "raw" in the second,
        // so a word end follows it in both.
        EXPECT_GT(nextWordBoundary(text, 2, true), 2);
        EXPECT_EQ(text.constData(), units);
    }
}

// In " a, cat" the first word lies at 1 and takes the leading space as well as the comma and space
// after it, up to 4, where "cat" begins. The size is asserted because the lines below index the
// list.
TEST(Segmentation, WordEnclosingRangesTakeTheFollowingGap)
{
    const QList<TextSegment> segments = textSegments(u" a, cat"_s, U::Words);
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].enclosingRange, (Range { 0, 4 }));
    EXPECT_EQ(segments[1].enclosingRange, (Range { 4, 3 }));
}

struct WordStepCase
{
    const char *name;
    QString text; // '|' marks the start index
    bool forward;
    // Counted in the text without the mark, as is the start index.
    qint64 expected;
};

class WordStep : public ::testing::TestWithParam<WordStepCase>
{
};

// The mark's position is the start index, because removing it moves only what follows. Each text
// needs exactly one mark; without one indexOf would give -1.
TEST_P(WordStep, MovesToWordEdge)
{
    QString text = GetParam().text;
    const qint64 index = text.indexOf(u'|');
    text.remove(index, 1);
    EXPECT_EQ(nextWordBoundary(text, index, GetParam().forward), GetParam().expected);
}

// Forward stops at the end of a word and backward at its start. In "one two, three" the words lie
// at 0..3, 4..7 and 9..14, so from 7 forward gives 14, past the comma, and from 9 backward gives
// 4. When no word is left, the step goes to the end or start of the text: 7 for "one  !!" and 0
// for "  !!one". In the surrogate case two letters of two units each give 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordStep,
    ::testing::Values(WordStepCase { "ForwardFromStart", u"|one two, three"_s, true, 3 },
                      WordStepCase { "ForwardFromWordEnd", u"one| two, three"_s, true, 7 },
                      WordStepCase { "ForwardInsideWord", u"one t|wo, three"_s, true, 7 },
                      WordStepCase { "ForwardOverPunctuation", u"one two|, three"_s, true, 14 },
                      WordStepCase { "ForwardAtEnd", u"one two, three|"_s, true, 14 },
                      WordStepCase { "ForwardNoMoreWords", u"one|  !!"_s, true, 7 },
                      WordStepCase { "BackwardFromEnd", u"one two, three|"_s, false, 9 },
                      WordStepCase { "BackwardFromWordStart", u"one two, |three"_s, false, 4 },
                      WordStepCase { "BackwardInsideWord", u"one tw|o, three"_s, false, 4 },
                      WordStepCase { "BackwardToStart", u"one |two"_s, false, 0 },
                      WordStepCase { "BackwardAtStart", u"|one"_s, false, 0 },
                      WordStepCase { "BackwardNoWordBefore", u"  !!|one"_s, false, 0 },
                      WordStepCase { "ForwardOverSurrogateWord", u"|\U0001D400\U0001D401 x"_s, true,
                                     4 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
