// The EDR lookup table from page data written by hand: two paragraphs "ab" and "c" with one
// separator between them, in two variants (a separator that starts where the first text ends,
// and one between the paragraphs, which needs the map from entry ends to the next starts), a
// text with a surrogate pair, empty texts, refused page data, and the archive (round trip,
// golden bytes, refused archives).

#include "Positions/VKTEDRLookupTable.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTLookupTablePageData.h"

#include "PositionsPrinters.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// A namespace of its own: the suite is built in unity groups with its neighbours.
namespace EDRLookupTableTest {

// Takes doubles because that is how the JSON value stores them, and because some cases need
// numbers that JSON text can't express, such as infinity.
QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (const double value : values)
        array.append(value);
    return array;
}

// Fills in every key with a valid value, so a test that removes or replaces one of them knows what
// caused the refusal. By default the next free element ID is 3, following the two paragraphs 1 and
// 2.
QJsonObject pageData(const QString &text, const QJsonArray &runs, const QJsonArray &elements,
                     double nextID = 3)
{
    return QJsonObject {
        { u"canonicalString"_s, text },
        { u"nextAvailableNumericElementID"_s, nextID },
        { u"imageNames"_s, QJsonArray() },
        { u"undeletableCodeUnitIndexes"_s, QJsonArray() },
        { u"encodedDOMRangesByCodeUnitRLE"_s, runs },
        { u"encodedDOMRangesByElementID"_s, elements },
    };
}

// Has to stay above refusedPageDataCases: namespace-scope objects in one source file are
// initialised in the order they are defined, and the helpers that fill that table read this one.
const QJsonArray twoParagraphElements { numbers({ 1, 1, 0, 0 }), numbers({ 2, 2, 0, 0 }) };

// "ab", a separator from the end of the first text to the start of the second, "c".
QJsonObject adjoiningSeparator()
{
    // A run holds element, text node and offset for its start and then for its end. The text runs
    // cover 2 and 1 code units and the separator covers 1, together the 4 code units of the
    // string.
    return pageData(u"ab\nc"_s,
                    QJsonArray { numbers({ 1, 0, 0, 1, 0, 2 }), numbers({ 1, 0, 2, 2, 0, 0 }),
                                 numbers({ 2, 0, 0, 2, 0, 1 }) },
                    twoParagraphElements);
}

// "ab", a separator from the end of the first text to the point before the second paragraph in
// the body, then the image of element 3 as the object character: the separator's end begins no
// code unit (no run starts in the body's children) and is found through the end-to-start map.
QJsonObject separatedSeparator()
{
    // With -1 as the second number, the third one counts the element's children: 0 -1 1 is the
    // place in the body after its first child, and 3 -1 0 to 3 -1 1 encloses the one child of
    // element 3.
    return pageData(u"ab\n\uFFFC"_s,
                    QJsonArray { numbers({ 1, 0, 0, 1, 0, 2 }), numbers({ 1, 0, 2, 0, -1, 1 }),
                                 numbers({ 3, -1, 0, 3, -1, 1 }) },
                    twoParagraphElements);
}

// Reports a missing table but still returns it, as a function with a result can't use ASSERT.
// Callers therefore check the pointer again before using it.
std::shared_ptr<VKTEDRLookupTable> table(const QJsonObject &data)
{
    auto built = VKTEDRLookupTable::tableWithLUTData(data);
    EXPECT_NE(built, nullptr);
    return built;
}

// Comparing the printed form keeps the expected positions readable, both in the tables below and
// in failure messages.
QString text(VKTEncodedDOMRange range)
{
    return VKTStringFromEncodedDOMRange(range);
}

TEST(EDRLookupTable, CodeUnitsMapToTheRangesOfTheirRuns)
{
    const auto edr = table(adjoiningSeparator());
    ASSERT_TRUE(edr);
    EXPECT_EQ(edr->type(), VKTTextLookupTableTypeEDR);
    EXPECT_EQ(edr->encodedDOMRangesByCodeUnit().count(), 4u);
    const QStringList expected { u"1 0 0 --> 1 0 1"_s, u"1 0 1 --> 1 0 2"_s, u"1 0 2 --> 2 0 0"_s,
                                 u"2 0 0 --> 2 0 1"_s };
    // Within a text run each code unit moves the offset on by one, so the run 1 0 0 to 1 0 2
    // splits into two ranges. The separator isn't split: its one code unit leads from the end of
    // one text to the start of the next.
    for (quint64 i = 0; i < 4; ++i)
        EXPECT_EQ(text(edr->encodedDOMRangeAtNaturalIndex(i)), expected[i]) << i;
    // Index 4 is the length of the text, one past the last character, and no character means no
    // range.
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(edr->encodedDOMRangeAtNaturalIndex(4)));
    // The two text nodes end at 2 and 4. Index 3 is where the separator ends and the second text
    // begins, so it isn't the end of a text node.
    EXPECT_TRUE(edr->textNodeNaturalMaxRangeMatchesNaturalIndex(2));
    EXPECT_TRUE(edr->textNodeNaturalMaxRangeMatchesNaturalIndex(4));
    EXPECT_FALSE(edr->textNodeNaturalMaxRangeMatchesNaturalIndex(3));
}

TEST(EDRLookupTable, NaturalRangesMapToEncodedRanges)
{
    const auto edr = table(adjoiningSeparator());
    ASSERT_TRUE(edr);
    const struct
    {
        // Location and length, not start and end: { 1, 3 } covers "b", the separator and "c".
        VKTNaturalRange natural;
        const char16_t *encoded;
    } cases[] = {
        { { 0, 2 }, u"1 0 0 --> 1 0 2" },
        { { 1, 3 }, u"1 0 1 --> 2 0 1" },
        // A text node ends at 2: the caret stays at its end, not at the separator.
        { { 2, 0 }, u"1 0 2 --> 1 0 2" },
        { { 3, 0 }, u"2 0 0 --> 2 0 0" },
        // The end of the text: the end of the last character.
        { { 4, 0 }, u"2 0 1 --> 2 0 1" },
        { { 0, 0 }, u"1 0 0 --> 1 0 0" },
        { { 4, 1 }, u"-1 -1 0 --> -1 -1 0" },
        { { 3, 2 }, u"-1 -1 0 --> -1 -1 0" },
        { VKTNaturalRangeMakeNone(), u"-1 -1 0 --> -1 -1 0" },
    };
    // { 4, 0 } is a valid caret at the end, but { 4, 1 } asks for a character that isn't there and
    // { 3, 2 } would end at 5 in a text of 4. Both give the "none" range, not one cut to fit.
    for (const auto &c : cases) {
        EXPECT_EQ(text(edr->encodedDOMRangeForNaturalRange(c.natural)),
                  QString::fromUtf16(c.encoded))
            << VKTStringFromNaturalRange(c.natural).toStdString();
    }
}

TEST(EDRLookupTable, EncodedRangesMapBackToCodeUnits)
{
    const auto edr = table(adjoiningSeparator());
    ASSERT_TRUE(edr);
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 2)),
              Platform::Range(0, 2));
    // The start lies before "b" at 1 and the end after "c" at 4, so the length is 3 and includes
    // the separator between the two paragraphs.
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 1)),
              Platform::Range(1, 3));
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(2, 0, 0)),
              Platform::Range(3, 0));
    // Ends the other way round are taken in order.
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(2, 0, 0, 1, 0, 1)),
              Platform::Range(1, 2));
    // A position that can't be placed is reported as NotFound with length 0. The same answer
    // serves for an unknown element, so callers must test the location before using the range.
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMakeNone()),
              Platform::Range(Platform::NotFound, 0));
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(7, 0, 0, 7, 0, 1)),
              Platform::Range(Platform::NotFound, 0));
    // An offset far past the first text (stale or foreign data) lands after the separator's
    // run, beyond the end of the text: not placed.
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 99)),
              Platform::Range(Platform::NotFound, 0));
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(1, 0, 99)),
              Platform::Range(Platform::NotFound, 0));
    // The conversion to natural ranges builds on the code units and has to pass the failure on as
    // "none" instead of doing arithmetic with NotFound.
    EXPECT_TRUE(VKTNaturalRangeEqualsNone(
        edr->naturalRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 99))));
    EXPECT_EQ(edr->naturalRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 1)),
              VKTNaturalRangeMake(1, 3));
    EXPECT_TRUE(VKTNaturalRangeEqualsNone(
        edr->naturalRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(7, 0, 0, 7, 0, 1))));
}

TEST(EDRLookupTable, AnEndThatBeginsNoCodeUnitGoesThroughTheEndToStartMap)
{
    const auto edr = table(separatedSeparator());
    ASSERT_TRUE(edr);
    // The single entry leads from the separator's end, 0 -1 1, to the start of the run that
    // follows, 3 -1 0.
    EXPECT_EQ(edr->startEDRLocationsByEndEDRLocations().count(), 1u);
    const VKTEncodedDOMRange toTheBody = VKTEncodedDOMRangeMake(1, 0, 0, 0, -1, 1);
    // No code unit begins at the end position itself. The map turns it into the start of the image
    // at index 3, so the range covers "ab" and the separator: 0 to 3.
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(toTheBody), Platform::Range(0, 3));
    // An insertion point at the same place takes the same route and becomes an empty range before
    // the image.
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(0, -1, 1)),
              Platform::Range(3, 0));
    // A copy answers as its original.
    EXPECT_EQ(edr->copy()->codeUnitRangeForEncodedDOMRange(toTheBody), Platform::Range(0, 3));
}

TEST(EDRLookupTable, SurrogatePairSpansBothCodeUnits)
{
    // "x" and "y" take one code unit each and the emoji takes two, so offsets run to 4 while there
    // are just 3 natural characters.
    const auto edr = table(pageData(u"x\U0001F600y"_s, QJsonArray { numbers({ 1, 0, 0, 1, 0, 4 }) },
                                    QJsonArray { numbers({ 1, 1, 0, 0 }) }));
    ASSERT_TRUE(edr);
    EXPECT_EQ(edr->naturalLength(), 3u);
    // Natural index 1 is the emoji, and its range must span offsets 1 to 3. Stopping at 2 would
    // cut the surrogate pair in half.
    EXPECT_EQ(text(edr->encodedDOMRangeAtNaturalIndex(1)), u"1 0 1 --> 1 0 3"_s);
    EXPECT_EQ(text(edr->encodedDOMRangeForNaturalRange({ 1, 2 })), u"1 0 1 --> 1 0 4"_s);
    // On the way back two code units shrink to one natural character, so the length has to be
    // converted along with the location.
    EXPECT_EQ(edr->naturalRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 1, 1, 0, 3)),
              VKTNaturalRangeMake(1, 1));
    // The text node ends after the third character.
    EXPECT_TRUE(edr->textNodeNaturalMaxRangeMatchesNaturalIndex(3));
}

TEST(EDRLookupTable, EmptyTextNodeEntryTakesOneCodeUnit)
{
    // As the page scripts deliver it: the empty text node's entry still counts one.
    const auto edr = table(pageData(
        u"ab"_s, QJsonArray { numbers({ 1, 0, 0, 1, 0, 0 }), numbers({ 2, 0, 0, 2, 0, 2 }) },
        twoParagraphElements));
    ASSERT_TRUE(edr);
    // The string has 2 code units but the table has 3 entries: one for the empty node and two for
    // "ab". Everything after an empty text node is thus shifted by one against the string.
    EXPECT_EQ(edr->encodedDOMRangesByCodeUnit().count(), 3u);
    EXPECT_EQ(text(edr->encodedDOMRangesByCodeUnit().encodedDOMRangeAtIndex(0)),
              u"1 0 0 --> 1 0 0"_s);
    EXPECT_EQ(text(edr->encodedDOMRangesByCodeUnit().encodedDOMRangeAtIndex(1)),
              u"2 0 0 --> 2 0 1"_s);
}

TEST(EDRLookupTable, EmptyTexts)
{
    const auto one
        = table(pageData(QString(), QJsonArray(), QJsonArray { numbers({ 1, 1, 0, 0 }) }));
    ASSERT_TRUE(one);
    // With no characters to go by, the caret position comes from the only element entry: the start
    // of the first text in element 1.
    EXPECT_EQ(text(one->encodedDOMRangeForEmptyDocument()), u"1 0 0 --> 1 0 0"_s);
    EXPECT_EQ(text(one->encodedDOMRangeForNaturalRange({ 0, 0 })), u"1 0 0 --> 1 0 0"_s);
    // For an empty text even the "none" range is placed at 0, whereas in a text with characters it
    // gives NotFound.
    EXPECT_EQ(one->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMakeNone()),
              Platform::Range(0, 0));
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(one->encodedDOMRangeAtNaturalIndex(0)));

    // Without any element entry the position falls back to the last ID handed out: next free ID 5,
    // so element 4, with -1 because there is no text node to point into.
    const auto none = table(pageData(QString(), QJsonArray(), QJsonArray(), 5));
    ASSERT_TRUE(none);
    EXPECT_EQ(text(none->encodedDOMRangeForEmptyDocument()), u"4 -1 0 --> 4 -1 0"_s);

    const auto two = table(pageData(QString(), QJsonArray(), twoParagraphElements));
    ASSERT_TRUE(two);
    // Two element entries leave it open which one should hold the caret, so there is no answer.
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(two->encodedDOMRangeForEmptyDocument()));
}

TEST(EDRLookupTable, ElementEntries)
{
    const auto edr = table(adjoiningSeparator());
    ASSERT_TRUE(edr);
    // Answers from the element entries and not from the runs: the result is the insertion point at
    // the start of the element, although its text has one character.
    EXPECT_EQ(text(edr->encodedDOMRangeForElementWithID(2)), u"2 0 0 --> 2 0 0"_s);
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(edr->encodedDOMRangeForElementWithID(9)));
}

// Page data of a parsed document: the long paragraph is two text nodes, as on the page, and
// every position converts there and back.
TEST(EDRLookupTable, NativePageDataOfALongParagraph)
{
    // Longer than 65,536 characters, the size at which a text node is split, so the paragraph ends
    // up with a second text node of 4,464 characters.
    const QString longText(70000, u'x');
    const auto document = Platform::DOM::HTMLParser::parseDocument(
        u"<!DOCTYPE html><body id=0><p id=1>"_s + longText + u"</p><p id=2>yz</p>"_s);
    const auto edr = table(VKTLookupTablePageData::pageDataForDocument(*document));
    ASSERT_TRUE(edr);
    // The last character of the first node and the first character of the second. The node number
    // goes from 0 to 1 and the offset starts again at 0.
    EXPECT_EQ(text(edr->encodedDOMRangeAtNaturalIndex(65535)), u"1 0 65535 --> 1 0 65536"_s);
    EXPECT_EQ(text(edr->encodedDOMRangeAtNaturalIndex(65536)), u"1 1 0 --> 1 1 1"_s);
    // The first text node ends at 65,536: the caret there stays at its end.
    EXPECT_EQ(text(edr->encodedDOMRangeForNaturalRange({ 65536, 0 })),
              u"1 0 65536 --> 1 0 65536"_s);
    // The second range crosses the border between the two text nodes. The third one covers the
    // last "x", the separator at 70000 and "y", and the last one covers "z" alone or its neighbour
    // depending on the separator's single code unit, so an error of one would show.
    for (const VKTNaturalRange range :
         { VKTNaturalRange { 0, 5 }, VKTNaturalRange { 65530, 10 }, VKTNaturalRange { 69999, 3 },
           VKTNaturalRange { 70001, 1 } }) {
        EXPECT_EQ(edr->naturalRangeForEncodedDOMRange(edr->encodedDOMRangeForNaturalRange(range)),
                  range)
            << VKTStringFromNaturalRange(range).toStdString();
    }
}

struct RefusedPageDataCase
{
    const char *name;
    QJsonObject data;
};

// GoogleTest finds this overload through the namespace of its argument and prints the name in
// place of the whole page data.
void PrintTo(const RefusedPageDataCase &testCase, std::ostream *os)
{
    *os << testCase.name;
}

// The object is taken by value, so the key disappears from a copy and the caller's page data stays
// complete.
QJsonObject without(QJsonObject data, const QString &key)
{
    data.remove(key);
    return data;
}

// The key stays present but holds a string, which checks the type test separately from the test
// for a missing key.
QJsonObject replaced(QJsonObject data, const QString &key)
{
    data.insert(key, u"not an array"_s);
    return data;
}

QJsonObject withRuns(const QJsonArray &runs)
{
    return pageData(u"ab"_s, runs, twoParagraphElements);
}

// The run is valid and matches the two code units of "ab", so a refusal has to come from the
// element entries.
QJsonObject withElements(const QJsonArray &elements)
{
    return pageData(u"ab"_s, QJsonArray { numbers({ 1, 0, 0, 1, 0, 2 }) }, elements);
}

class EDRLookupTableRefusal : public ::testing::TestWithParam<RefusedPageDataCase>
{
};

TEST_P(EDRLookupTableRefusal, GivesNoTable)
{
    EXPECT_EQ(VKTEDRLookupTable::tableWithLUTData(GetParam().data), nullptr);
}

const double infinity = std::numeric_limits<double>::infinity();

// Each case breaks one thing. A run needs six numbers and an element entry four, so five and three
// are too short. The string "2" isn't accepted as a number. A length of 1e12 has to be refused
// before anything of that size is allocated for a text of two code units. 2147483648 is 2^31, one
// more than a signed 32-bit ID can hold.
const RefusedPageDataCase refusedPageDataCases[] = {
    { "NoRuns", without(adjoiningSeparator(), u"encodedDOMRangesByCodeUnitRLE"_s) },
    { "NoElementEntries", without(adjoiningSeparator(), u"encodedDOMRangesByElementID"_s) },
    { "RunsNotAnArray", replaced(adjoiningSeparator(), u"encodedDOMRangesByCodeUnitRLE"_s) },
    { "ElementsNotAnArray", replaced(adjoiningSeparator(), u"encodedDOMRangesByElementID"_s) },
    { "ShortRun", withRuns(QJsonArray { numbers({ 1, 0, 0, 1, 0 }) }) },
    { "RunWithText", withRuns(QJsonArray { QJsonArray { 1, 0, 0, 1, 0, u"2"_s } }) },
    { "RunWithInfinity", withRuns(QJsonArray { numbers({ 1, 0, 0, 1, 0, infinity }) }) },
    { "TextLongerThanTheText", withRuns(QJsonArray { numbers({ 1, 0, 0, 1, 0, 1e12 }) }) },
    { "RunBeyondTheIndex",
      withRuns(QJsonArray { numbers({ 2147483648.0, 0, 0, 2147483648.0, 0, 2 }) }) },
    { "ShortElementEntry", withElements(QJsonArray { numbers({ 1, 1, 0 }) }) },
    { "ElementEntryWithNull", withElements(QJsonArray { QJsonArray { 1, 1, 0, QJsonValue() } }) },
    { "ElementEntryNotAnArray", withElements(QJsonArray { 1 }) },
};

INSTANTIATE_TEST_SUITE_P(Cases, EDRLookupTableRefusal, ::testing::ValuesIn(refusedPageDataCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Registers the class before each decoding, so a test doesn't depend on another one having run
// first. The list of class names limits what the archive may create, and a caller that doesn't
// care about the reason for a failure can leave out the error.
QVariant unarchivedTable(const QByteArray &data, Platform::Error *error = nullptr)
{
    VKTEDRLookupTable::registerClassForKeyedUnarchiver();
    return Platform::KeyedUnarchiver::unarchivedObject(
        data, true, VKTEDRLookupTable::classNamesForSecureDecoding(), error);
}

QByteArray archived(const std::shared_ptr<VKTEDRLookupTable> &edr)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(edr)), true);
}

TEST(EDRLookupTableArchive, RoundTripAnswersAsTheOriginal)
{
    const auto edr = table(separatedSeparator());
    ASSERT_TRUE(edr);
    // The cast gives null both when decoding failed and when the archive held an object of another
    // class, so the assertion below covers both.
    const auto decoded = std::dynamic_pointer_cast<VKTEDRLookupTable>(
        unarchivedTable(archived(edr)).value<Platform::CodingPtr>());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->string(), edr->string());
    EXPECT_EQ(decoded->encodedDOMRangesByElementID().data(),
              edr->encodedDOMRangesByElementID().data());
    EXPECT_EQ(decoded->textNodeNaturalMaxRanges().data(), edr->textNodeNaturalMaxRanges().data());
    EXPECT_EQ(decoded->encodedDOMRangesByCodeUnit().valuesByBaseIndex().data(),
              edr->encodedDOMRangesByCodeUnit().valuesByBaseIndex().data());
    // Runs up to and including 4, the caret position after the last character, which is resolved
    // differently from the positions before a character.
    for (quint64 i = 0; i <= 4; ++i) {
        EXPECT_EQ(decoded->encodedDOMRangeForNaturalRange({ i, 0 }),
                  edr->encodedDOMRangeForNaturalRange({ i, 0 }))
            << i;
    }
    // The image's own range starts at a run and ends where the table's last run ends, so it can be
    // placed without the end-to-start map.
    EXPECT_EQ(decoded->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(3, -1, 0, 3, -1, 1)),
              Platform::Range(3, 1));
    // The end-to-start map is not stored: an end that needs it is not placed.
    EXPECT_EQ(decoded->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 0, -1, 1)),
              Platform::Range(Platform::NotFound, 0));
}

// A file that can't be opened is reported by name and yields empty data, which then fails to
// decode.
QByteArray fixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

TEST(EDRLookupTableArchive, GoldenArchiveReads)
{
    // Reads bytes stored on disk, so a change to the archive's keys or layout shows up here even
    // if writing and reading still agree with each other.
    const auto edr = std::dynamic_pointer_cast<VKTEDRLookupTable>(
        unarchivedTable(fixture(u"edr-table-paragraphs.archive"_s)).value<Platform::CodingPtr>());
    ASSERT_TRUE(edr);
    EXPECT_EQ(edr->string(), u"ab\nc"_s);
    EXPECT_EQ(edr->nextAvailableNumericElementID(), 3u);
    EXPECT_EQ(text(edr->encodedDOMRangeAtNaturalIndex(1)), u"1 0 1 --> 1 0 2"_s);
    // In this archive the separator is a single point in the body, not a span from one text to the
    // next as in adjoiningSeparator. The caret at 2 still resolves to the end of the first text,
    // as the next check shows.
    EXPECT_EQ(text(edr->encodedDOMRangeAtNaturalIndex(2)), u"0 -1 1 --> 0 -1 1"_s);
    EXPECT_EQ(text(edr->encodedDOMRangeForNaturalRange({ 2, 0 })), u"1 0 2 --> 1 0 2"_s);
    EXPECT_EQ(edr->codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 1, 2, 0, 1)),
              Platform::Range(1, 3));
    EXPECT_EQ(text(edr->encodedDOMRangeForElementWithID(2)), u"2 0 0 --> 2 0 0"_s);
    // It archives again and reads back the same.
    const auto again = std::dynamic_pointer_cast<VKTEDRLookupTable>(
        unarchivedTable(archived(edr)).value<Platform::CodingPtr>());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->encodedDOMRangesByElementID().data(),
              edr->encodedDOMRangesByElementID().data());
    EXPECT_EQ(again->textNodeNaturalMaxRanges().data(), edr->textNodeNaturalMaxRanges().data());
    EXPECT_EQ(again->encodedDOMRangesByCodeUnit().valuesByBaseIndex().data(),
              edr->encodedDOMRangesByCodeUnit().valuesByBaseIndex().data());
}

class EDRLookupTableArchiveRefusal : public ::testing::TestWithParam<const char *>
{
};

TEST_P(EDRLookupTableArchiveRefusal, GivesNoTable)
{
    Platform::Error error;
    const QVariant object = unarchivedTable(fixture(QString::fromLatin1(GetParam())), &error);
    // A failed decoding leaves an empty variant, whose value is a null pointer, so the cast is
    // valid here and gives null as well.
    EXPECT_FALSE(std::dynamic_pointer_cast<VKTEDRLookupTable>(object.value<Platform::CodingPtr>()));
    // The code matters as much as the missing table: it lets a caller tell a damaged archive from
    // other failures.
    EXPECT_EQ(error.code(), Platform::CoderReadCorruptError);
}

INSTANTIATE_TEST_SUITE_P(Cases, EDRLookupTableArchiveRefusal,
                         ::testing::Values("edr-table-html-version.archive",
                                           "edr-table-without-runs.archive",
                                           "edr-table-without-elements.archive",
                                           "edr-table-without-ends.archive"),
                         [](const auto &info) {
                             std::string name = info.param;
                             // Cuts off "edr-table-" (10 characters) and ".archive" (8), together
                             // 18: "edr-table-html-version.archive" becomes "html-version". File
                             // names in the list must keep this prefix and ending.
                             name = name.substr(10, name.size() - 18);
                             // GoogleTest doesn't accept hyphens in the names of parameterised
                             // tests.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace EDRLookupTableTest
