// The text position maps: code points to UTF-16 units (astral characters, lone surrogates),
// one text's white space to another's, and the chain from a REFI-QDA plain text to a document's
// lookup-table text with its clipping, reversed and empty ranges and synchronisation points.

#include "QDPXImport/VKTCodePointToUTF16Map.h"
#include "QDPXImport/VKTImportQDPXProjectFromFile.h"
#include "QDPXImport/VKTQDPXStringToStringMap.h"

#include "Actions/VKTActionContext.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// Expected as location and as length alike wherever a range has no place in the text.
constexpr qint64 none = Platform::NotFound;

// Reads up to the terminating zero and keeps lone surrogates as they are, which the cases with
// broken pairs depend on. A byte-order mark at the start would be taken as a sign of the byte
// order, so a text beginning with one is written as a plain literal.
QString text(const char16_t *units)
{
    return QString::fromUtf16(units);
}

// Ranges are given as location and length. The emoji is one code point but two units, so in the
// first case code points 1 and 2, "ab", are found at units 2 and 3.
TEST(QDPXPositionMaps, CodePointsToUnits)
{
    struct Case
    {
        const char *name;
        QString text;
        Platform::Range codePoints;
        Platform::Range expected;
    };
    const QString emojiThenLetters = text(u"\U0001F600abc");
    // The emoji text has four code points. A start at 4 is not found even for an empty range, and
    // a range from 2 with length 3 is refused, not shortened. The literals with a lone surrogate
    // are split before "b" because b is a hexadecimal digit and would be read as part of the
    // escape. The ZWJ sequence has 2 + 1 + 2 = 5 units.
    const Case cases[] = {
        { "after an emoji", emojiThenLetters, { 1, 2 }, { 2, 2 } },
        { "the emoji itself", emojiThenLetters, { 0, 1 }, { 0, 2 } },
        { "empty at the emoji", emojiThenLetters, { 0, 0 }, { 0, 0 } },
        { "past the end", emojiThenLetters, { 4, 0 }, { none, none } },
        { "end past the end", emojiThenLetters, { 2, 3 }, { none, none } },
        { "negative", emojiThenLetters, { -1, 1 }, { none, none } },
        { "a lone high surrogate counts alone",
          text(u"a\xD800"
               "b"),
          { 1, 1 },
          { 1, 1 } },
        { "a lone low surrogate counts alone",
          text(u"a\xDC00"
               "b"),
          { 2, 1 },
          { 2, 1 } },
        { "a ZWJ sequence is three code points",
          text(u"\U0001F469\u200D\U0001F4BB!"),
          { 0, 3 },
          { 0, 5 } },
        { "no text", QString(), { 0, 0 }, { none, none } },
    };
    for (const Case &c : cases) {
        const VKTCodePointToUTF16Map map(c.text);
        const Platform::Range got = map.UTF16RangeForSelectionRange(c.codePoints);
        EXPECT_EQ(got.location, c.expected.location) << c.name;
        EXPECT_EQ(got.length, c.expected.length) << c.name;
    }
    // Counts code points, not the five units of the text.
    EXPECT_EQ(VKTCodePointToUTF16Map(emojiThenLetters).count(), 4);
}

// Units are matched from left to right. White space matches any other white space, and surplus
// white space on either side is absorbed; any other difference leaves the source unit without a
// place.
TEST(QDPXPositionMaps, WhiteSpaceOfOneTextToAnother)
{
    struct Case
    {
        const char *name;
        QString source;
        QString target;
        // Expected to be true when no source unit is left unmatched; surplus text in the target
        // does not count against it.
        bool exact;
        QList<qint64> entries; // the target unit of each source unit, as ranges of one
    };
    // In "CR LF onto LF" the CR takes the line feed at 1 and the LF, having no partner, is put on
    // the same unit. In "another letter" the target stays at "x" after the failed "b", so the "c"
    // finds no match either.
    const Case cases[] = {
        { "CR LF onto LF", u"a\r\nb"_s, u"a\nb"_s, true, { 0, 1, 1, 2 } },
        { "line feeds passed over", u"ab"_s, u"a\n\nb"_s, true, { 0, 3 } },
        { "two spaces onto one", u"a  b"_s, u"a b"_s, true, { 0, 1, 1, 2 } },
        { "a tab onto a no-break space", u"a\tb"_s, u"a\u00a0b"_s, true, { 0, 1, 2 } },
        { "trailing white space onto the last unit", u"ab \n"_s, u"ab"_s, true, { 0, 1, 1, 1 } },
        { "another letter", u"abc"_s, u"axc"_s, false, { 0, none, none } },
        { "an empty source", u""_s, u"abc"_s, true, {} },
        { "an empty target", u"ab"_s, u""_s, false, { none, none } },
    };
    for (const Case &c : cases) {
        const auto map = VKTQDPXStringToStringMap::make(c.source, c.target);
        ASSERT_TRUE(map) << c.name;
        EXPECT_EQ(map->targetContainsSource(), c.exact) << c.name;
        QList<qint64> entries;
        // Asks for one unit at a time, also beyond the last entry: in "another letter" there is a
        // single entry, and positions 1 and 2 must answer with none.
        for (qint64 i = 0; i < c.source.size(); ++i)
            entries.append(map->targetRangeForSourceRange({ i, 1 }).location);
        EXPECT_EQ(entries, c.entries) << c.name;
    }
    // A null source gives no map at all, unlike the empty source in the cases above.
    EXPECT_FALSE(VKTQDPXStringToStringMap::make(QString(), u"a"_s));
}

// The maps take stretches of units at a time and find entries through buckets: over long texts
// (stretches longer than a block, runs crowded into one bucket and spread over many) every entry
// must be the one a walk unit by unit gives.
TEST(QDPXPositionMaps, LongTextsMapAsAWalkUnitByUnit)
{
    // Entry k of the code points: the index of the last unit of the k-th code point.
    const auto codePointEntries = [](const QString &text) {
        QList<qint64> entries;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The length is checked before the next unit is read. A high surrogate without its
            // partner stays a code point of one unit.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size()
                && text.at(i + 1).isLowSurrogate())
                ++i;
            entries.append(i);
        }
        return entries;
    };
    // The target unit of each source unit (none for an unmatched one) and the exactness.
    const auto walkEntries = [](const QString &source, const QString &target, bool *exact) {
        // Units the walk skips keep this value and are taken out at the end.
        QList<qint64> entries(source.size(), none);
        const auto w = VKTQDPXStringToStringMap::isMatchingWhitespace;
        qsizetype i = 0, j = 0, matched = 0;
        // The source moves on in each turn, the target only on a match, so one target unit can be
        // compared with several source units.
        for (; i < source.size() && j < target.size(); ++i) {
            const QChar a = source.at(i), b = target.at(j);
            if (a == b || (w(a) && w(b))) {
                entries[i] = j++;
            } else if (w(a)) {
                // Surplus white space of the source goes to the target unit used last. Before the
                // first match that is -1, and the comparison below treats any negative entry as
                // none.
                entries[i] = j - 1;
            } else if (w(b)) {
                // Surplus white space in the target: looks for the next place where the source
                // unit occurs. With "ab" and "a\n\nb" the "b" is compared with the first line feed
                // at 1 and found at 3.
                const qsizetype found = target.indexOf(a, j + 1);
                if (found < 0) {
                    // Ends the loop, as the target is used up. What remains of the source is
                    // unmatched, unless it begins with white space, which the loop further down
                    // still places.
                    j = target.size();
                    continue;
                }
                entries[i] = found;
                j = found + 1;
            } else {
                // Two different letters: the source unit is passed over without being counted,
                // which makes the result inexact.
                continue;
            }
            ++matched;
        }
        // The target is used up, so white space next in the source is put on its last unit. The
        // first other character ends this, and all after it stays unmatched.
        for (; i < source.size() && w(source.at(i)); ++i, ++matched)
            entries[i] = target.size() - 1;
        *exact = matched == source.size();
        // Unmatched units have no entry: the entries after them sit one place lower.
        entries.removeAll(none);
        return entries;
    };
    const QList<QString> pieces
        = { u"interview "_s, u"a"_s,      text(u"\U0001F600"), u"\r\n"_s,       u"\n"_s,
            u"\t"_s,         u"\u00a0"_s, text(u"\xD800"),     text(u"\xDC00"), u"word"_s };
    // The fixed seed gives the same texts in each run, so a failure can be repeated from its round
    // number. Adding or removing a draw changes all the texts that follow it.
    std::mt19937 random(12);
    for (int round = 0; round < 200; ++round) {
        // Mostly long plain stretches, some rounds crowded with astral characters and breaks.
        const bool crowded = round % 4 == 0;
        QString plain;
        // Once, many runs inside one bucket: a crowd of astral characters in a long text.
        if (round == 0)
            plain = QString(900, u'a') + text(u"\U0001F600").repeated(60) + QString(900, u'b');
        const int count = round == 0 ? 0 : int(random() % 400);
        // In a plain round about one piece in eight is drawn from the whole list and the others
        // are "interview ", which gives the long stretches.
        for (int i = 0; i < count; ++i)
            plain += crowded || random() % 8 == 0 ? pieces.at(qsizetype(random() % pieces.size()))
                                                  : pieces.first();
        // One round in three compares the text with itself, one with its CR LF turned into LF, and
        // one with a single unit overwritten by "#". The overwritten unit may be half of a
        // surrogate pair.
        QString lookup = plain;
        if (round % 3 == 1)
            lookup.replace(u"\r\n"_s, u"\n"_s);
        else if (round % 3 == 2 && !lookup.isEmpty())
            lookup[qsizetype(random() % lookup.size())] = u'#';

        const VKTCodePointToUTF16Map units(plain);
        const QList<qint64> expectedUnits = codePointEntries(plain);
        ASSERT_EQ(units.count(), expectedUnits.size()) << round;
        for (qint64 k = 0; k < units.count(); ++k) {
            // Location plus length minus 1 is the last unit of the code point, whether it has one
            // unit or two, which is what the expected entries hold.
            const Platform::Range one = units.UTF16RangeForSelectionRange({ k, 1 });
            ASSERT_EQ(one.location + one.length - 1, expectedUnits.at(k)) << round << " " << k;
        }

        bool exact = false;
        const QList<qint64> expected = walkEntries(plain, lookup, &exact);
        const auto map = VKTQDPXStringToStringMap::make(plain, lookup);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->targetContainsSource(), exact) << round;
        // The map counts matched units, so after a mismatch it is shorter than the source.
        ASSERT_EQ(map->count(), expected.size()) << round;
        for (qint64 i = 0; i < map->count(); ++i) {
            const qint64 want = expected.at(i) < 0 ? none : expected.at(i);
            ASSERT_EQ(map->targetRangeForSourceRange({ i, 1 }).location, want) << round << " " << i;
            // A range's end is found from its start.
            const qint64 end = std::min<qint64>(i + 37, map->count() - 1);
            const Platform::Range range = map->targetRangeForSourceRange({ i, end - i + 1 });
            // The end can be compared only if both ends have a place in the target.
            if (want != none && expected.at(end) >= 0) {
                ASSERT_EQ(range.location + range.length - 1, expected.at(end)) << round << " " << i;
            }
        }
    }
}

// Drives the importer's position maps without a file: the importer gets an empty URL and null for
// what it does not need. buildPositionMaps() has to run first, because the range functions are
// given positions alone and work on the maps it leaves in the importer.
class QDPXPositionChain : public ::testing::Test
{
protected:
    // (start, end) through a chain of \a plain to \a lookup: the range and the changed flag.
    std::pair<Platform::Range, bool> place(const QString &plain, const QString &lookup,
                                           qint64 start, qint64 end, bool *exact = nullptr)
    {
        VKTActionContext context;
        VKTImportQDPXProjectFromFile importer(QUrl(), {}, nullptr, context, QUuid());
        // The result tells whether the lookup text holds all of the plain text. It does not stop
        // the test, since positions are looked up in an inexact map too.
        const bool built = importer.buildPositionMaps(plain, lookup);
        if (exact)
            *exact = built;
        // Starts as false, so it is true only if the importer has set it.
        bool changed = false;
        // A reversed range reaches the importer with a negative length: 4 to 2 becomes location 4,
        // length -2.
        const Platform::Range range
            = importer.documentRangeForQDPXRange({ start, end - start }, &changed);
        return { range, changed };
    }
    Platform::Range syncPoint(const QString &plain, const QString &lookup, qint64 position)
    {
        VKTActionContext context;
        VKTImportQDPXProjectFromFile importer(QUrl(), {}, nullptr, context, QUuid());
        importer.buildPositionMaps(plain, lookup);
        return importer.documentRangeForQDPXSyncPointPosition(position);
    }
};

// Start and end count code points of the plain text and the expected range counts units of the
// lookup text, so a case passes through both maps.
TEST_F(QDPXPositionChain, PlacesSelectionsInTheLookupTableText)
{
    struct Case
    {
        const char *name;
        QString plain;
        QString lookup;
        qint64 start, end;
        Platform::Range expected;
        bool changed;
    };
    // "matter" begins at 17 here and at 16 in the text with the single line feed.
    const QString diet = u"Diet and health\r\nmatter."_s;
    const QString dietLF = u"Diet and health\nmatter."_s;
    // A position beyond the end is clipped and flagged: 7 to 9 in "abc" becomes the last
    // character, 1 to 9 becomes "bc". A start exactly at the end or below 0 is not found, and the
    // flag stays false. A reversed range gives one character at its start. If the end falls
    // between "e" and its accent, the composed letter is left out, so 0 to 4 gives 3 units.
    const Case cases[] = {
        { "the end is exclusive", diet, dietLF, 0, 15, { 0, 15 }, false },
        { "after a CR LF", diet, dietLF, 17, 23, { 16, 6 }, false },
        { "after an emoji",
          text(u"\U0001F600 joy"),
          text(u"\U0001F600 joy"),
          2,
          5,
          { 3, 3 },
          false },
        { "decomposed onto composed", u"cafe\u0301!"_s, u"caf\u00e9!"_s, 3, 5, { 3, 1 }, false },
        { "ending between a letter and its mark",
          u"cafe\u0301!"_s,
          u"caf\u00e9!"_s,
          0,
          4,
          { 0, 3 },
          false },
        { "a ZWJ sequence",
          text(u"\U0001F469\u200D\U0001F4BB ok"),
          text(u"\U0001F469\u200D\U0001F4BB ok"),
          0,
          3,
          { 0, 5 },
          false },
        { "a byte-order mark is no character", u"\ufeffabc"_s, u"abc"_s, 1, 3, { 1, 2 }, false },
        { "start beyond the end", u"abc"_s, u"abc"_s, 7, 9, { 2, 1 }, true },
        { "end beyond the end", u"abc"_s, u"abc"_s, 1, 9, { 1, 2 }, true },
        { "start exactly at the end", u"abc"_s, u"abc"_s, 3, 4, { none, none }, false },
        { "a negative start", u"abc"_s, u"abc"_s, -1, 2, { none, none }, false },
        { "huge positions",
          u"abc"_s,
          u"abc"_s,
          1,
          std::numeric_limits<qint64>::max(),
          { 1, 2 },
          true },
        { "reversed", u"abcdef"_s, u"abcdef"_s, 4, 2, { 4, 1 }, false },
        { "empty", u"abc"_s, u"abc"_s, 1, 1, { 1, 0 }, false },
        { "empty at 0", u"abc"_s, u"abc"_s, 0, 0, { 0, 0 }, false },
        { "an empty plain text", u""_s, u"abc"_s, 0, 0, { none, none }, false },
    };
    for (const Case &c : cases) {
        const auto [range, changed] = place(c.plain, c.lookup, c.start, c.end);
        EXPECT_EQ(range.location, c.expected.location) << c.name;
        EXPECT_EQ(range.length, c.expected.length) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
    }
    bool exact = false;
    // The flag follows the texts and not the range: 0 to 1 lies before the differing letter and
    // the map is still inexact.
    place(u"abc"_s, u"axc"_s, 0, 1, &exact);
    EXPECT_FALSE(exact);
    place(diet, dietLF, 0, 1, &exact);
    EXPECT_TRUE(exact);
}

// A point is a single position, and unlike the start of a selection it is moved to the last
// character when it lies exactly at the end.
TEST_F(QDPXPositionChain, PlacesSynchronisationPoints)
{
    EXPECT_EQ(syncPoint(u"abc"_s, u"abc"_s, 1).location, 1);
    // At or past the end: before the last character.
    EXPECT_EQ(syncPoint(u"abc"_s, u"abc"_s, 3).location, 2);
    EXPECT_EQ(syncPoint(u"abc"_s, u"abc"_s, 99).location, 2);
    // Position 3 is the "b" behind CR LF, which is unit 2 of the lookup text.
    EXPECT_EQ(syncPoint(u"a\r\nb"_s, u"a\nb"_s, 3).location, 2);
    EXPECT_EQ(syncPoint(u"abc"_s, u"abc"_s, -1).location, none);
    EXPECT_EQ(syncPoint(u""_s, u"abc"_s, 0).location, none);
}

// Texts of letters, marks, astral characters, lone surrogates and every kind of white space,
// against variants of themselves: whatever the range, the answer is not-found or inside the
// lookup-table text.
TEST_F(QDPXPositionChain, EveryAnswerLiesInsideTheTargetOrIsNotFound)
{
    // "a" followed by the acute accent is composed by the normalisation below, so the two texts
    // differ in length there.
    const QList<QString> pieces
        = { u"a"_s,          u"\u0301"_s, text(u"\U0001F600"), u"\r\n"_s,   u"\n"_s,
            u" "_s,          u"\t"_s,     u"\u00a0"_s,         u"\u200d"_s, text(u"\xD800"),
            text(u"\xDC00"), u"\u00e9"_s, u"\u2028"_s,         u"x"_s };
    std::mt19937 random(83);
    // The length counts pieces, not units; an emoji or a CR LF adds two.
    const auto makeText = [&](int length) {
        QString made;
        for (int i = 0; i < length; ++i)
            made += pieces.at(qsizetype(random() % pieces.size()));
        return made;
    };
    for (int round = 0; round < 300; ++round) {
        const QString plain = makeText(int(random() % 12));
        // One round in three keeps the composed text, one also turns its CR LF into LF, and one
        // takes an unrelated text, for which most positions may have no match.
        QString lookup = plain.normalized(QString::NormalizationForm_C);
        if (round % 3 == 1)
            lookup.replace(u"\r\n"_s, u"\n"_s);
        else if (round % 3 == 2)
            lookup = makeText(int(random() % 12));
        for (int probe = 0; probe < 8; ++probe) {
            // Values from -2 to 13, so negative, reversed, empty and far too large ranges all
            // occur. The cast comes before the subtraction because the generator's numbers are
            // unsigned and would wrap around below zero.
            const qint64 start = qint64(random() % 16) - 2;
            const qint64 end = qint64(random() % 16) - 2;
            const auto [range, changed] = place(plain, lookup, start, end);
            if (range.location == none)
                continue;
            EXPECT_GE(range.location, 0);
            EXPECT_GE(range.length, 0);
            // The end may equal the size, as the end of a range is exclusive.
            EXPECT_LE(range.location + range.length, lookup.size())
                << plain.toStdString() << " | " << lookup.toStdString() << " " << start << "-"
                << end;
        }
    }
}

} // namespace
