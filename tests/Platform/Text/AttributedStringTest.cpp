// Attribute runs of attributed strings. The cases sit where run bookkeeping goes wrong: at the
// edges of runs (an index just before and just after a boundary, insertions exactly at a
// boundary, at the start and at the end), changes that split a run or make two neighbours equal
// (which must join them so that equality does not depend on how a string was built), joining
// across runs for one attribute while the other attributes differ, and ranges that reach past
// the end, which must throw and leave the string as it was. Values of the platform's own types
// (fonts, paragraph styles, attachments) are compared through QVariant, so equality and
// coalescing are checked with them too. The marker cases cover every placeholder family.

#include "TestSupport/TavrelTest.h"

#include "AttributedTestSupport.h"
#include "TextTestSupport.h"

#include "Platform/Foundation/RangeException.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/TextAttachment.h"
#include "Platform/Text/TextList.h"

#include <QColor>
#include <QFont>

using namespace Platform;
using namespace Qt::StringLiterals;
using TavrelTextTest::attributed;
using TavrelTextTest::render;
using TavrelTextTest::TagAttribute;

namespace {

// --- Replacing characters ------------------------------------------------------------------

struct ReplaceCase
{
    // Becomes the last part of the generated test name through the lambda at the end of the suite.
    // GoogleTest wants these names unique within the suite and free of spaces and punctuation.
    const char *name;
    // Markup with one bracket group per run, the tag before the colon and the text after it. A
    // group with nothing before the colon is text without attributes.
    QString start;
    // Location and length, not start and end: { 2, 2 } on "abcdef" covers "cd".
    Range range;
    QString replacement;
    QString expected;
};

class ReplaceCharacters : public ::testing::TestWithParam<ReplaceCase>
{
};

// Plain text brings no attributes of its own, so the inserted characters have to inherit them. The
// table fixes which existing character they inherit from.
TEST_P(ReplaceCharacters, KeepsTheReplacedCharactersAttributes)
{
    const ReplaceCase &c = GetParam();
    AttributedString string = attributed(c.start);
    string.replaceCharacters(c.range, c.replacement);
    EXPECT_EQ(render(string), c.expected);
    // Compares with a string built straight from the expected markup, which must be
    // indistinguishable from one reached by editing. After "c" is deleted from [A:ab][B:c][A:de],
    // the result has to equal [A:abde] made in one piece.
    EXPECT_EQ(string, attributed(c.expected));
}

// A range with characters in it passes on the attributes of its first character: { 3, 2 } on
// "abcdef" removes "de", and "d" is tagged B, so X becomes B. An empty range has no such character
// and looks at the one before: { 3, 0 } finds "c", so X becomes A. At 0 nothing lies before, and
// the first character is used. An empty string has nothing to inherit, which leaves the new text
// bare.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceCharacters,
    ::testing::Values(
        ReplaceCase { "InsideRun", u"[A:abc][B:def]"_s, { 1, 1 }, u"XY"_s, u"[A:aXYc][B:def]"_s },
        ReplaceCase { "AcrossRunsTakesFirstReplaced",
                      u"[A:abc][B:def]"_s,
                      { 2, 2 },
                      u"X"_s,
                      u"[A:abX][B:ef]"_s },
        ReplaceCase { "StartingAtRunEdgeTakesLaterRun",
                      u"[A:abc][B:def]"_s,
                      { 3, 2 },
                      u"X"_s,
                      u"[A:abc][B:Xf]"_s },
        ReplaceCase { "InsertAtRunEdgeTakesCharacterBefore",
                      u"[A:abc][B:def]"_s,
                      { 3, 0 },
                      u"X"_s,
                      u"[A:abcX][B:def]"_s },
        ReplaceCase { "InsertAtStartTakesFirstCharacter",
                      u"[A:abc][B:def]"_s,
                      { 0, 0 },
                      u"X"_s,
                      u"[A:Xabc][B:def]"_s },
        ReplaceCase { "InsertAtEndTakesLastCharacter",
                      u"[A:abc][B:def]"_s,
                      { 6, 0 },
                      u"X"_s,
                      u"[A:abc][B:defX]"_s },
        ReplaceCase { "InsertIntoEmptyHasNoAttributes", QString(), { 0, 0 }, u"xy"_s, u"[:xy]"_s },
        ReplaceCase { "DeletingRunJoinsEqualNeighbours",
                      u"[A:ab][B:c][A:de]"_s,
                      { 2, 1 },
                      QString(),
                      u"[A:abde]"_s },
        ReplaceCase { "DeletingEverything", u"[A:ab][B:cd]"_s, { 0, 4 }, QString(), QString() },
        ReplaceCase { "WholeStringTakesFirstRun", u"[A:ab][B:cd]"_s, { 0, 4 }, u"z"_s, u"[A:z]"_s },
        ReplaceCase { "EmptyByEmptyChangesNothing",
                      u"[A:ab][B:cd]"_s,
                      { 2, 0 },
                      QString(),
                      u"[A:ab][B:cd]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// Same shape as ReplaceCase, except that the replacement is markup as well and is parsed into runs
// before it is inserted.
struct AttributedReplaceCase
{
    const char *name;
    QString start;
    Range range;
    QString replacement;
    QString expected;
};

class ReplaceWithAttributedString : public ::testing::TestWithParam<AttributedReplaceCase>
{
};

// Here nothing is inherited: the inserted runs arrive with their own attributes, and the
// surrounding text influences them only by joining where an edge meets an equal run.
TEST_P(ReplaceWithAttributedString, KeepsItsOwnRuns)
{
    const AttributedReplaceCase &c = GetParam();
    AttributedString string = attributed(c.start);
    string.replaceCharacters(c.range, attributed(c.replacement));
    EXPECT_EQ(render(string), c.expected);
}

// In JoinsBothEdges, { 1, 2 } removes "bc" and leaves "a" tagged A and "d" tagged C. The new x
// joins the run on its left and the new y the run on its right, so four pieces end as two runs.
// InsertAtEdge is the opposite: each new run meets a different tag on both sides, so all four stay
// apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceWithAttributedString,
    ::testing::Values(
        AttributedReplaceCase {
            "SplitsRun", u"[A:abc]"_s, { 1, 1 }, u"[B:X]"_s, u"[A:a][B:X][A:c]"_s },
        AttributedReplaceCase { "EqualRunJoins", u"[A:abc]"_s, { 1, 1 }, u"[A:X]"_s, u"[A:aXc]"_s },
        AttributedReplaceCase {
            "JoinsBothEdges", u"[A:a][B:bc][C:d]"_s, { 1, 2 }, u"[A:x][C:y]"_s, u"[A:ax][C:yd]"_s },
        AttributedReplaceCase { "InsertAtEdge",
                                u"[A:ab][B:cd]"_s,
                                { 2, 0 },
                                u"[B:x][A:y]"_s,
                                u"[A:ab][B:x][A:y][B:cd]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AttributedString, AppendingItselfDoublesTheRuns)
{
    AttributedString string = attributed(u"[A:a][B:b]"_s);
    // The argument is the very object being changed. The append must work from the two runs
    // present at the start; reading the run list while it grows would pick up runs it has just
    // added. The second copy begins with A after B, so no runs join at the seam.
    string.append(string);
    EXPECT_EQ(render(string), u"[A:a][B:b][A:a][B:b]"_s);
}

// --- Setting, adding and removing attributes -------------------------------------------------

enum class Change { Set, Add, Remove };

struct AttributeCase
{
    const char *name;
    QString start;
    Change change;
    // Unused for Remove, whose rows pass a null string.
    QString tag; // the value set or added
    Range range;
    QString expected;
};

class ChangeAttributes : public ::testing::TestWithParam<AttributeCase>
{
};

TEST_P(ChangeAttributes, SplitsAndJoinsRuns)
{
    const AttributeCase &c = GetParam();
    AttributedString string = attributed(c.start);
    // Set hands over a whole attribute map, while add and remove name a single key. The strings in
    // this table carry nothing but the tag, so what happens to other keys is left to
    // AddingOneAttributeKeepsTheOthers.
    switch (c.change) {
    case Change::Set:
        string.setAttributes({ { TagAttribute, c.tag } }, c.range);
        break;
    case Change::Add:
        string.addAttribute(TagAttribute, c.tag, c.range);
        break;
    case Change::Remove:
        string.removeAttribute(TagAttribute, c.range);
        break;
    }
    EXPECT_EQ(render(string), c.expected);
    EXPECT_EQ(string, attributed(c.expected));
}

// SetOverRunEdges covers positions 1 to 4, so it cuts the A run after "a" and the C run before "f"
// and swallows the B run whole: three runs before, three after, with different edges.
// EmptyRangeChangesNothing places its empty range in the middle of a run, where a careless split
// at 1 would leave two pieces or an empty run behind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeAttributes,
    ::testing::Values(
        AttributeCase { "SetInsideRunSplits",
                        u"[A:abcd]"_s,
                        Change::Set,
                        u"B"_s,
                        { 1, 2 },
                        u"[A:a][B:bc][A:d]"_s },
        AttributeCase { "SetNeighbourValueJoins",
                        u"[A:ab][B:cd]"_s,
                        Change::Set,
                        u"A"_s,
                        { 2, 2 },
                        u"[A:abcd]"_s },
        AttributeCase { "SetOverRunEdges",
                        u"[A:ab][B:cd][C:ef]"_s,
                        Change::Set,
                        u"D"_s,
                        { 1, 4 },
                        u"[A:a][D:bcde][C:f]"_s },
        AttributeCase { "AddOverTwoRuns",
                        u"[A:ab][B:cd]"_s,
                        Change::Add,
                        u"C"_s,
                        { 1, 2 },
                        u"[A:a][C:bc][B:d]"_s },
        AttributeCase {
            "AddToBareEnd", u"[A:ab][:cd]"_s, Change::Add, u"A"_s, { 2, 2 }, u"[A:abcd]"_s },
        AttributeCase { "RemoveJoinsWithBareNeighbour",
                        u"[:ab][A:cd]"_s,
                        Change::Remove,
                        QString(),
                        { 2, 2 },
                        u"[:abcd]"_s },
        AttributeCase { "RemoveInsideRun",
                        u"[A:abc]"_s,
                        Change::Remove,
                        QString(),
                        { 1, 1 },
                        u"[A:a][:b][A:c]"_s },
        AttributeCase {
            "EmptyRangeChangesNothing", u"[A:ab]"_s, Change::Set, u"B"_s, { 1, 0 }, u"[A:ab]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AttributedString, AddingOneAttributeKeepsTheOthers)
{
    AttributedString string = attributed(u"[A:ab][B:cd]"_s);
    // The range { 1, 2 } takes one character from each side of the edge at 2. Both get the same
    // colour, but their tags still differ, so they must not join and the string ends with four
    // runs. In the rendered form, attributes other than the tag follow it after a plus sign.
    string.addAttribute(ForegroundColorAttributeName, QColor(Qt::red), { 1, 2 });
    EXPECT_EQ(render(string), u"[A:a][A+NSColor:b][B+NSColor:c][B:d]"_s);
    // Removes the colour over the whole string, including "a" and "d", which never had it. That
    // must be harmless, and "a" must join "b" again, as must "c" and "d", to give back the two
    // runs of the start.
    string.removeAttribute(ForegroundColorAttributeName, string.range());
    EXPECT_EQ(string, attributed(u"[A:ab][B:cd]"_s));
}

// --- Effective ranges --------------------------------------------------------------------

struct EffectiveRangeCase
{
    const char *name;
    qint64 index;
    // The run that holds the index, again as location and length.
    Range run;
};

// "[A:ab][B:cde][A:f]"
class EffectiveRange : public ::testing::TestWithParam<EffectiveRangeCase>
{
};

// Asks for the same range in three ways: the stored run, the longest range over the full attribute
// map, and the longest range for the tag alone. They agree because the tag is the only attribute
// and neighbouring runs differ in it. The A runs at both ends have equal values but are separated
// by B, so index 0 must give { 0, 2 } and not reach "f".
TEST_P(EffectiveRange, IsTheRunAtTheIndex)
{
    const EffectiveRangeCase &c = GetParam();
    const AttributedString string = attributed(u"[A:ab][B:cde][A:f]"_s);
    Range range;
    string.attributes(c.index, &range);
    EXPECT_EQ(range, c.run);
    Range longest;
    string.attributes(c.index, &longest, string.range());
    EXPECT_EQ(longest, c.run);
    Range attributeRange;
    string.attribute(TagAttribute, c.index, &attributeRange, string.range());
    EXPECT_EQ(attributeRange, c.run);
}

// The run edges lie at 2 and 5, so the indices 1 and 2, and 4 and 5, stand directly on either side
// of an edge. An off-by-one in the run lookup would return the neighbouring run for one of them.
INSTANTIATE_TEST_SUITE_P(Cases, EffectiveRange,
                         ::testing::Values(EffectiveRangeCase { "FirstCharacter", 0, { 0, 2 } },
                                           EffectiveRangeCase { "LastOfFirstRun", 1, { 0, 2 } },
                                           EffectiveRangeCase { "FirstOfMiddleRun", 2, { 2, 3 } },
                                           EffectiveRangeCase { "LastOfMiddleRun", 4, { 2, 3 } },
                                           EffectiveRangeCase { "LastCharacter", 5, { 5, 1 } }),
                         [](const auto &info) { return std::string(info.param.name); });

struct LongestRangeCase
{
    const char *name;
    qint64 index;
    // The search may not leave this range, even when the value continues beyond it.
    Range limit;
    Range expected;
    Range run; // what the form without a limit gives: the stored run
};

// Runs "[A:ab][B:cde][A:f][C:gh]" where "shade" is 1 over "abcdef" and 2 over "gh".
class LongestEffectiveRange : public ::testing::TestWithParam<LongestRangeCase>
{
};

TEST_P(LongestEffectiveRange, JoinsRunsOfEqualValueWithinTheLimit)
{
    const LongestRangeCase &c = GetParam();
    AttributedString string = attributed(u"[A:ab][B:cde][A:f][C:gh]"_s);
    // Both additions keep the stored runs as they are: "shade" changes value only at 6, which is
    // already an edge between tags. The runs stay { 0, 2 }, { 2, 3 }, { 5, 1 } and { 6, 2 }, so
    // joining has something to do.
    string.addAttribute(u"shade"_s, 1, { 0, 6 });
    string.addAttribute(u"shade"_s, 2, { 6, 2 });
    Range range;
    string.attribute(u"shade"_s, c.index, &range, c.limit);
    EXPECT_EQ(range, c.expected);
    Range run;
    // Without a limit the answer is the stored run, although its neighbours may have the same
    // "shade". Callers that need the full extent of a value have to pass a limit.
    string.attribute(u"shade"_s, c.index, &run);
    EXPECT_EQ(run, c.run);
}

// In ClippedBothEnds the value 1 reaches from 0 to 5, and the limit { 1, 3 } cuts it on both
// sides. The result is { 1, 3 }, which is neither the full extent nor the stored run { 2, 3 }.
// OtherValue starts at the first character with value 2 and must not extend backwards over the 1s.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongestEffectiveRange,
    ::testing::Values(LongestRangeCase { "AcrossThreeRuns", 3, { 0, 8 }, { 0, 6 }, { 2, 3 } },
                      LongestRangeCase { "FromLastJoinedRun", 5, { 0, 8 }, { 0, 6 }, { 5, 1 } },
                      LongestRangeCase { "ClippedBothEnds", 3, { 1, 3 }, { 1, 3 }, { 2, 3 } },
                      LongestRangeCase { "OtherValue", 6, { 0, 8 }, { 6, 2 }, { 6, 2 } },
                      LongestRangeCase { "LimitAtRunEdge", 2, { 2, 3 }, { 2, 3 }, { 2, 3 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AttributedString, LongestRangeOfAnAbsentAttributeSpansEveryRun)
{
    const AttributedString string = attributed(u"[A:ab][B:cd]"_s);
    Range range;
    // Absence is treated like a value that both runs share, so they join over all four characters.
    // The range is filled in even though the returned variant is invalid.
    EXPECT_FALSE(string.attribute(u"missing"_s, 1, &range, string.range()).isValid());
    EXPECT_EQ(range, Range(0, 4));
}

// --- Enumeration ---------------------------------------------------------------------------

TEST(AttributedString, EnumeratesRunsClippedForwardAndReverse)
{
    const AttributedString string = attributed(u"[A:ab][B:cde][A:f]"_s);
    QList<Range> forward;
    // The range covers positions 1 to 4. The first run is cut to { 1, 1 }, the second fits
    // exactly, and the third starts at 5 and must not be reported, not even as an empty range.
    string.enumerateAttributes({ 1, 4 }, 0,
                               [&](const TextAttributes &, Range r, bool &) { forward.append(r); });
    EXPECT_EQ(forward, (QList<Range> { { 1, 1 }, { 2, 3 } }));
    QList<Range> reverse;
    // Reverse changes the order of the visits only; each range still gives its lower end and its
    // length.
    string.enumerateAttributes(string.range(), AttributeEnumerationReverse,
                               [&](const TextAttributes &, Range r, bool &) { reverse.append(r); });
    EXPECT_EQ(reverse, (QList<Range> { { 5, 1 }, { 2, 3 }, { 0, 2 } }));
}

TEST(AttributedString, EnumeratesOneAttributeJoinedUnlessNotRequired)
{
    AttributedString string = attributed(u"[A:ab][B:cd][C:e]"_s);
    // "shade" covers "abcd" across the tag edge at 2, and "e" has none. The stretch without a
    // value is visited too, which is why { 4, 1 } appears in each expected list.
    string.addAttribute(u"shade"_s, 1, { 0, 4 });
    const auto collect = [&](AttributeEnumerationOptions options) {
        QList<Range> ranges;
        string.enumerateAttribute(u"shade"_s, string.range(), options,
                                  [&](const QVariant &, Range r, bool &) { ranges.append(r); });
        return ranges;
    };
    EXPECT_EQ(collect(0), (QList<Range> { { 0, 4 }, { 4, 1 } }));
    EXPECT_EQ(collect(AttributeEnumerationReverse), (QList<Range> { { 4, 1 }, { 0, 4 } }));
    // With this option the stored runs are reported as they are, so the equal "shade" of "ab" and
    // "cd" comes in two calls, split by the tag.
    EXPECT_EQ(collect(AttributeEnumerationLongestEffectiveRangeNotRequired),
              (QList<Range> { { 0, 2 }, { 2, 2 }, { 4, 1 } }));
}

TEST(AttributedString, EnumerationStopsWhenAsked)
{
    const AttributedString string = attributed(u"[A:a][B:b][C:c]"_s);
    int calls = 0;
    string.enumerateAttributes(string.range(), 0, [&](const TextAttributes &, Range, bool &stop) {
        ++calls;
        // The callback ends the enumeration through this reference. The flag has to be looked at
        // after each call, or the remaining two runs would be visited as well.
        stop = true;
    });
    EXPECT_EQ(calls, 1);
}

// --- Equality and substrings ---------------------------------------------------------------

TEST(AttributedString, EqualityIgnoresHowRunsWereBuilt)
{
    // Two neighbouring groups with the same tag, against a string tagged A throughout whose last
    // character is then changed to B. Both describe A over "ab" and B over "c".
    AttributedString pieces = attributed(u"[A:a][A:b][B:c]"_s);
    AttributedString whole(u"abc"_s, { { TagAttribute, u"A"_s } });
    whole.addAttribute(TagAttribute, u"B"_s, { 2, 1 });
    EXPECT_EQ(pieces, whole);
    // Each of the three inequalities varies one thing: the place of the run edge, the presence of
    // the tag, and the text under an identical run.
    EXPECT_NE(attributed(u"[A:ab][B:c]"_s), attributed(u"[A:a][B:bc]"_s));
    EXPECT_NE(attributed(u"[A:abc]"_s), attributed(u"[:abc]"_s));
    EXPECT_NE(attributed(u"[A:abc]"_s), attributed(u"[A:abd]"_s));
}

TEST(AttributedString, PlatformValuesCompareByValueOrIdentity)
{
    ParagraphStyle style;
    style.setHeadIndent(10);
    ParagraphStyle sameStyle;
    sameStyle.setHeadIndent(10);
    // The attribute holds a shared pointer, and shared pointers compare by address. Both maps
    // below must therefore carry this same object to be equal, while the fonts and styles are
    // separate objects that match by content.
    const auto attachment = std::make_shared<TextAttachment>(QByteArray("x"), u"public.data"_s);
    const TextAttributes first { { FontAttributeName, QVariant::fromValue(Font(u"Sans"_s, 12)) },
                                 { ParagraphStyleAttributeName, QVariant::fromValue(style) },
                                 { AttachmentAttributeName, QVariant::fromValue(attachment) } };
    const TextAttributes second { { FontAttributeName, QVariant::fromValue(Font(u"Sans"_s, 12)) },
                                  { ParagraphStyleAttributeName, QVariant::fromValue(sameStyle) },
                                  { AttachmentAttributeName, QVariant::fromValue(attachment) } };
    AttributedString string(u"ab"_s, first);
    // Gives the second character attributes that are equal but built separately. The rendering
    // must show a single group, which it can do only if all three values compare equal through
    // QVariant.
    string.setAttributes(second, { 1, 1 });
    EXPECT_EQ(render(string), u"[+NSAttachment+NSFont+NSParagraphStyle:ab]"_s);

    TextAttributes otherAttachment = second;
    // Same bytes and same type, but a new object, so the address differs and the strings are
    // unequal.
    otherAttachment.insert(
        AttachmentAttributeName,
        QVariant::fromValue(std::make_shared<TextAttachment>(QByteArray("x"), u"public.data"_s)));
    EXPECT_NE(AttributedString(u"a"_s, first), AttributedString(u"a"_s, otherAttachment));
    TextAttributes biggerFont = first;
    biggerFont.insert(FontAttributeName, QVariant::fromValue(Font(u"Sans"_s, 13)));
    EXPECT_NE(AttributedString(u"a"_s, first), AttributedString(u"a"_s, biggerFont));
}

// Runs in a substring count from its own start: { 1, 3 } takes "bcd" and cuts both runs it
// touches. The range { 6, 0 } begins at the length of the string and is still valid because it is
// empty. In the last check, "d" is at 3 in the source and at 0 in the result.
TEST(AttributedString, SubstringKeepsRunsFromItsStart)
{
    const AttributedString string = attributed(u"[A:ab][B:cde][A:f]"_s);
    EXPECT_EQ(render(string.attributedSubstring({ 1, 3 })), u"[A:b][B:cd]"_s);
    EXPECT_EQ(render(string.attributedSubstring({ 2, 3 })), u"[B:cde]"_s);
    EXPECT_TRUE(string.attributedSubstring({ 6, 0 }).isEmpty());
    EXPECT_EQ(string.attributedSubstring({ 3, 1 }).attributes(0).value(TagAttribute), u"B"_s);
}

TEST(AttributedString, FindsAttachments)
{
    AttributedString string = attributed(u"[A:ab]"_s);
    EXPECT_FALSE(string.containsAttachments());
    // An attachment takes up one character, U+FFFC, with the attachment as its attribute.
    // Inserting it at 1 moves "b" to position 2, which is the range checked below without finding
    // one.
    string.insert(
        1,
        AttributedString::withAttachment(QVariant::fromValue(std::make_shared<TextAttachment>())));
    EXPECT_EQ(string.string(), u"a\uFFFCb"_s);
    EXPECT_TRUE(string.containsAttachments());
    EXPECT_FALSE(string.containsAttachments({ 2, 1 }));
    // The range is exactly the attachment's character, so its attributes do include the
    // attachment; fontAttributes has to leave it out.
    EXPECT_FALSE(string.fontAttributes({ 1, 1 }).contains(AttachmentAttributeName));
}

// --- Bounds --------------------------------------------------------------------------------

struct BoundsCase
{
    const char *name;
    // Takes the string by mutable reference, so reading and changing operations fit the same
    // table. Any return value is dropped.
    std::function<void(AttributedString &)> operation;
};

class OutOfBounds : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(OutOfBounds, ThrowsAndChangesNothing)
{
    AttributedString string = attributed(u"[A:ab][B:cd]"_s);
    // A copy taken before the call. Ranges must be checked before anything is modified, because a
    // failure halfway through would show up as a difference from this copy.
    const AttributedString before = string;
    EXPECT_THROW(GetParam().operation(string), RangeException);
    EXPECT_EQ(string, before);
}

// The string has four characters. Index 4 is already out of bounds for reading attributes, since
// no character stands there. Several ranges start inside and end too far: { 3, 2 } and { 2, 3 }
// both end at 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfBounds,
    ::testing::Values(
        BoundsCase { "AttributesAtEnd", [](AttributedString &s) { s.attributes(4); } },
        BoundsCase { "AttributeAtNegative",
                     [](AttributedString &s) { s.attribute(TagAttribute, -1); } },
        BoundsCase { "SubstringPastEnd",
                     [](AttributedString &s) {
                         (void)s.attributedSubstring({ 3, 2 });
                     } },
        BoundsCase { "ReplacePastEnd",
                     [](AttributedString &s) {
                         // Even an empty range is rejected when it starts beyond the end; 4 would
                         // be the last place to insert.
                         s.replaceCharacters({ 5, 0 }, u"x"_s);
                     } },
        BoundsCase { "SetPastEnd",
                     [](AttributedString &s) {
                         // The first two positions of this range exist, so clearing attributes run
                         // by run before noticing the end would strip B from "cd".
                         s.setAttributes({}, { 2, 3 });
                     } },
        BoundsCase {
            "RemoveAtNotFound",
            [](AttributedString &s) { s.removeAttribute(TagAttribute, Range::notFound()); } },
        BoundsCase {
            "EnumeratePastEnd",
            [](AttributedString &s) {
                s.enumerateAttributes({ 0, 5 }, 0, [](const TextAttributes &, Range, bool &) {});
            } }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Fonts and lists -------------------------------------------------------------------------

TEST(Font, SurvivesTheQtFont)
{
    // The half point matters: a conversion that went through whole point sizes would come back as
    // 13 or 14 and fail the comparison.
    const Font font(u"Sans"_s, 13.5, Font::BoldTrait | Font::ItalicTrait);
    EXPECT_EQ(Font::fromQFont(font.toQFont()), font);
    // The font is const, so a new size comes as a new value, which must keep the traits of the
    // original.
    EXPECT_EQ(font.withPointSize(12).pointSize(), 12.0);
    EXPECT_TRUE(font.withPointSize(12).isBold());
    EXPECT_EQ(font.description(), u"\"Sans 13.50 pt. bold italic\""_s);
}

struct MarkerCase
{
    const char *name;
    // Text with at most one placeholder in braces in these cases; whatever stands around the
    // placeholder is copied to the marker.
    QString format;
    qint64 item;
    QString marker;
};

class ListMarker : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P(ListMarker, WritesTheItemNumber)
{
    const MarkerCase &c = GetParam();
    EXPECT_EQ(TextList(c.format).markerForItemNumber(c.item), c.marker);
}

// 1994 is written as M, CM, XC, IV, that is 1000 + 900 + 90 + 4. Numbers a style cannot express
// fall back to decimal digits: 4000 for Roman numerals, and 0 for letters, which start at 1.
// Letters run to z at 26 and go on with aa at 27. A disc ignores the item number, and an unknown
// placeholder keeps its braces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListMarker,
    ::testing::Values(MarkerCase { "Decimal", u"{decimal}."_s, 12, u"12."_s },
                      MarkerCase { "Enclosed", u"({lower-roman})"_s, 4, u"(iv)"_s },
                      MarkerCase { "UpperRoman", u"{upper-roman}"_s, 1994, u"MCMXCIV"_s },
                      MarkerCase { "RomanOutOfReach", u"{lower-roman}"_s, 4000, u"4000"_s },
                      MarkerCase { "AlphaWraps", u"{lower-alpha}"_s, 27, u"aa"_s },
                      MarkerCase { "UpperLatin", u"{upper-latin}"_s, 26, u"Z"_s },
                      MarkerCase { "AlphaOfZero", u"{lower-alpha}"_s, 0, u"0"_s },
                      MarkerCase { "Hexadecimal", u"{upper-hexadecimal}"_s, 255, u"FF"_s },
                      MarkerCase { "Octal", u"{octal}"_s, 8, u"10"_s },
                      MarkerCase { "Disc", u"{disc}"_s, 3, u"\u2022"_s },
                      MarkerCase { "UnknownStaysAsWritten", u"{star}"_s, 1, u"{star}"_s },
                      MarkerCase { "NoPlaceholder", u"-"_s, 1, u"-"_s }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
