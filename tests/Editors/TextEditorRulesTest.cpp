// The text editor's view rules: the matches of a search (never overlapping, whole composed
// characters, folded case), which of them are drawn, the find status and the start of a document.

#include "Editors/VKTTextEditorRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace VKTTextEditorRules;

namespace {

// Feeds the text editor's pure functions with tables of input and expected output, without a view
// or a document. Most tables name their rows, and the loops print that name or the input values on
// failure, so a broken rule can be traced to its case. Optional results carry meaning throughout:
// an absent value says that there is no answer, which differs from an empty list, index 0 or
// position 0. The helper here reduces match ranges to their start positions, so the search table
// does not check lengths.
QList<qint64> locations(const QList<Platform::Range> &ranges)
{
    QList<qint64> result;
    for (const Platform::Range &range : ranges)
        result.append(range.location);
    return result;
}

TEST(TextEditorRules, FindRanges)
{
    // Half of a surrogate pair, which is no character by itself. Searching for it must end in an
    // empty result.
    const QString loneSurrogate(QChar(0xD800));
    struct Case
    {
        const char *name;
        QString text;
        QString search;
        bool ignoreCase;
        // No value means that there was nothing to search for; an empty list means that a search
        // ran and found nothing.
        std::optional<QList<qint64>> expected;
    };
    // In "aaaa" the search goes on behind each match, so "aa" is found at 0 and 2 but not at 1. In
    // the accented row the first "e" and its combining accent take places 0 and 1 and the space
    // takes 2, which leaves only the plain "e" at 3.
    const Case cases[] = {
        { "empty search string", u"abc"_s, QString(), false, std::nullopt },
        { "two letters in four never overlap", u"aaaa"_s, u"aa"_s, false, QList<qint64> { 0, 2 } },
        { "longer than the text", u"ab"_s, u"abc"_s, false, QList<qint64> {} },
        { "no match", u"abc"_s, u"x"_s, false, QList<qint64> {} },
        { "case kept", u"Ab ab AB"_s, u"ab"_s, false, QList<qint64> { 3 } },
        { "case folded", u"Ab ab AB"_s, u"ab"_s, true, QList<qint64> { 0, 3, 6 } },
        { "no match inside a composed character", u"e\u0301 e"_s, u"e"_s, false,
          QList<qint64> { 3 } },
        { "lone surrogate in the search string", u"abc"_s, loneSurrogate, false, QList<qint64> {} },
        { "empty text", QString(), u"a"_s, false, QList<qint64> {} },
    };
    for (const Case &c : cases) {
        const auto ranges = findRanges(c.text, c.search, c.ignoreCase);
        // Has to come before the contents are read, since dereferencing an empty optional is
        // undefined.
        ASSERT_EQ(ranges.has_value(), c.expected.has_value()) << c.name;
        if (ranges)
            EXPECT_EQ(locations(*ranges), *c.expected) << c.name;
    }
}

TEST(TextEditorRules, ShownFindMatchesAndStatus)
{
    // Of 250 matches the first 100 are shown, indices 0 to 99, and the current one, 180, is
    // appended as number 101.
    const QList<qsizetype> shown = shownFindIndices(250, 180);
    EXPECT_EQ(shown.size(), 101);
    EXPECT_EQ(shown.first(), 0);
    EXPECT_EQ(shown.at(99), 99);
    EXPECT_EQ(shown.last(), 180) << "the current match wherever it lies";
    EXPECT_EQ(shownFindIndices(250, 50).size(), 100) << "current among the first";
    EXPECT_EQ(shownFindIndices(3, 7).size(), 3) << "an index beyond the matches adds nothing";
    EXPECT_TRUE(shownFindIndices(0, 0).isEmpty());

    // The index survives a new search while it is below the number of matches. Index 3 of 3
    // matches is already one too far and starts again at 0.
    EXPECT_EQ(findIndexAfterSearch(180, 250), 180);
    EXPECT_EQ(findIndexAfterSearch(3, 3), 0);
    EXPECT_EQ(findIndexAfterSearch(5, 0), 0);

    // The index counts from 0 while the text counts from 1, so 180 of 250 reads 181/250.
    EXPECT_EQ(findStatusText(3, 0, false), u"1/3"_s);
    EXPECT_EQ(findStatusText(250, 180, false), u"181/250"_s);
    EXPECT_EQ(findStatusText(0, 0, false), u"0"_s);
    EXPECT_EQ(findStatusText(0, 0, true), QString());

    // Stepping: none without matches, and at an end only wrapping around.
    EXPECT_EQ(steppedFindIndex(0, 0, true, true), std::nullopt);
    EXPECT_EQ(steppedFindIndex(0, 0, false, true), std::nullopt);
    EXPECT_EQ(steppedFindIndex(0, 1, true, false), std::nullopt);
    // With a single match, wrapping around leads back to that same match.
    EXPECT_EQ(steppedFindIndex(0, 1, true, true), 0);
    EXPECT_EQ(steppedFindIndex(1, 3, true, false), 2);
    EXPECT_EQ(steppedFindIndex(1, 3, false, false), 0);
}

// Zoom steps snap to the slider's ticks (0.5 to 3.0, one every 0.25); a step is 2.5/11, so
// larger steps move fewer ticks; values outside the range, and NaN, stay inside it.
TEST(TextEditorRules, TextZoomSteps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double from;
        qint64 ticks;
        double expected;
    };
    // From 1.0, one step reaches about 1.227 and snaps to 1.25. Six steps reach about 2.364 and
    // snap to 2.25, which is only five ticks up. Zero steps still snap: 1.37 becomes 1.25.
    const Case steps[] = {
        { 1.0, 1, 1.25 }, { 1.0, -1, 0.75 }, { 1.0, 6, 2.25 }, { 1.0, 4, 2.0 }, { 3.0, 1, 3.0 },
        { 0.5, -1, 0.5 }, { 1.37, 0, 1.25 }, { 2.9, 40, 3.0 }, { nan, 1, 0.5 },
    };
    for (const Case &c : steps)
        EXPECT_DOUBLE_EQ(textZoomBySliderTickMarks(c.from, c.ticks), c.expected)
            << c.from << " by " << c.ticks;

    EXPECT_DOUBLE_EQ(closestTextZoomTick(1.1), 1.0);
    EXPECT_DOUBLE_EQ(closestTextZoomTick(-4), 0.5);
    EXPECT_DOUBLE_EQ(closestTextZoomTick(nan), 0.5);
    // Clamping only applies the limits of 0.5 and 3.0 and leaves a value between them as it is,
    // unlike the snapping above.
    EXPECT_DOUBLE_EQ(clampedTextZoom(1.37), 1.37) << "off the ticks outside tick mode";
    EXPECT_DOUBLE_EQ(clampedTextZoom(7), 3.0);
    EXPECT_DOUBLE_EQ(clampedTextZoom(nan), 0.5);

    // Gestures: Shift-scrolling with precise deltas multiplies by 1 - deltaY / 300.
    EXPECT_DOUBLE_EQ(textZoomWithMagnification(1.0, textZoomMagnificationForScroll(-30, false)),
                     1.1);
    // The second argument reverses the direction: the same delta of -30 now takes a tenth away
    // instead of adding it.
    EXPECT_DOUBLE_EQ(textZoomWithMagnification(1.0, textZoomMagnificationForScroll(-30, true)),
                     0.9);
    // A magnification of 1.0 doubles the zoom, so 2.0 would become 4.0 without the limit.
    EXPECT_DOUBLE_EQ(textZoomWithMagnification(2.0, 1.0), 3.0) << "clamped";
    EXPECT_DOUBLE_EQ(textZoomWithMagnification(1.0, nan), 0.5);
    // Without precise deltas whole ticks, halves away from zero.
    EXPECT_EQ(textZoomTicksForScroll(1.0, false), 1);
    // The sign runs opposite to that of precise deltas: there a negative delta enlarges, here it
    // gives a negative tick, which shrinks.
    EXPECT_EQ(textZoomTicksForScroll(-1.0, false), -1);
    EXPECT_EQ(textZoomTicksForScroll(1.0, true), -1);
    EXPECT_EQ(textZoomTicksForScroll(0.5, false), 1);
    EXPECT_EQ(textZoomTicksForScroll(-0.5, false), -1);
    // NaN needs its own answer because converting it to an integer is undefined in C++.
    EXPECT_EQ(textZoomTicksForScroll(nan, false), 0);
}

TEST(TextEditorRules, StartOfDocumentStaysInTheText)
{
    // The range covers one character where the text has one, and shrinks to length 0 for an empty
    // text instead of reaching past its end.
    EXPECT_EQ(naturalRangeAtStartOfDocument(12), VKTNaturalRangeMake(0, 1));
    EXPECT_EQ(naturalRangeAtStartOfDocument(1), VKTNaturalRangeMake(0, 1));
    EXPECT_EQ(naturalRangeAtStartOfDocument(0), VKTNaturalRangeMake(0, 0)) << "empty text";
}

TEST(TextEditorRules, DraggedTimestampStaysBetweenItsNeighbours)
{
    using std::nullopt;
    const auto at = [](quint64 location) { return VKTNaturalRangeMake(location, 0); };
    struct Case
    {
        const char *name;
        VKTNaturalRange proposed;
        VKTNaturalRange current;
        // Both neighbours are exclusive bounds, and an absent one leaves that side open.
        std::optional<quint64> previous;
        std::optional<quint64> next;
        VKTNaturalRange expected;
    };
    // Between 40 and 120 the allowed locations are 41 to 119, and a proposal outside moves to the
    // nearer end. Between 40 and 41 nothing is left, so the current range is returned. A next
    // neighbour at 0 also leaves no room, and as locations are unsigned, subtracting one from it
    // would wrap to a huge number. A proposal that fits keeps its length, as the row with length 3
    // shows.
    const Case cases[] = {
        { "before the previous", at(30), at(80), 40, 120, at(41) },
        { "onto the previous", at(40), at(80), 40, 120, at(41) },
        { "onto the next", at(120), at(80), 40, 120, at(119) },
        { "beyond the next", at(500), at(80), 40, 120, at(119) },
        { "between", VKTNaturalRangeMake(100, 3), at(80), 40, 120, VKTNaturalRangeMake(100, 3) },
        { "first, no lower bound", at(0), at(40), nullopt, 80, at(0) },
        { "last, no upper bound", at(900), at(120), 80, nullopt, at(900) },
        { "single", at(7), at(3), nullopt, nullopt, at(7) },
        { "no room between 40 and 41", at(30), at(40), 40, 41, at(40) },
        { "no room before 0", at(5), at(0), nullopt, 0, at(0) },
        { "next at 1 leaves 0", at(5), at(0), nullopt, 1, at(0) },
    };
    for (const Case &c : cases) {
        const VKTNaturalRange range
            = VKTTextEditorRules::validTimestampRange(c.proposed, c.current, c.previous, c.next);
        EXPECT_EQ(range.location, c.expected.location) << c.name;
        EXPECT_EQ(range.length, c.expected.length) << c.name;
    }
}

TEST(TextEditorRules, SynchronizedScrollPosition)
{
    using std::nullopt;
    struct Case
    {
        const char *name;
        quint64 selection;
        QList<std::optional<quint64>> entries;
        // These are indices into the entries, not positions in the text.
        std::optional<qsizetype> before;
        std::optional<qsizetype> after;
        // The share of the way from the entry before to the entry after, with the limits of the
        // text, 0 and 300, standing in for a missing side.
        double fraction;
    };
    // Selection 120 lies 20 of the 100 places between 100 and 200, hence 0.2. At 250 the end of
    // the text replaces the next entry: 50 of 100 gives 0.5. In the last row entry and text both
    // end at 300, so the distance to divide by is zero and the result must still be 0.
    const Case cases[] = {
        { "between two entries", 120, { 0, 100, 200 }, 1, 2, 0.2 },
        { "an entry at 0 is never the one before", 50, { 0, 100, 200 }, nullopt, 1, 0.5 },
        { "behind the last", 250, { 0, 100, 200 }, 2, nullopt, 0.5 },
        { "on an entry", 100, { 0, 100, 200 }, 1, 2, 0.0 },
        { "equal positions keep the first", 150, { 100, 100, 200, 200 }, 0, 2, 0.5 },
        { "last entry at the end of the text", 300, { 100, 300 }, 1, nullopt, 0.0 },
    };
    for (const Case &c : cases) {
        const auto position
            = VKTTextEditorRules::synchronizedScrollPosition(c.selection, c.entries, 0, 300);
        ASSERT_TRUE(position) << c.name;
        EXPECT_EQ(position->entryBefore, c.before) << c.name;
        EXPECT_EQ(position->entryAfter, c.after) << c.name;
        EXPECT_DOUBLE_EQ(position->fraction, c.fraction) << c.name;
    }
    // One missing position rejects the whole request, even though entries at 100 and 200 would
    // enclose the selection.
    EXPECT_FALSE(VKTTextEditorRules::synchronizedScrollPosition(120, { 100, nullopt, 200 }, 0, 300))
        << "an entry without a position here";
    // An entry at 0 does not count as lying before, and at selection 0 it does not lie after
    // either, so no neighbour remains to scroll by.
    EXPECT_FALSE(VKTTextEditorRules::synchronizedScrollPosition(0, { 0 }, 0, 300))
        << "neither before nor after";
    EXPECT_FALSE(VKTTextEditorRules::synchronizedScrollPosition(120, {}, 0, 300));
}

} // namespace
