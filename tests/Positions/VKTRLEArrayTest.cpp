// Run-length arrays and the reverse index of encoded-DOM-range arrays. The cases follow the runs'
// arithmetic at their edges, where a wrong base index shifts every position of a text: the first
// index of each run, the count (one past the end), zero-length runs (replaced by the next run, or
// answering from the count on when appended last), ranges stepping by their own length, encoded
// DOM ranges moving both offsets. Archives are read from golden bytes written independently of the
// program's archiver (tests/fixtures/Positions/make-fixtures.py), round-trip, and are refused when
// their keys and count disagree. The reverse index is checked on a text run, at the end of the
// run, in other text nodes, with a start named twice and with start elements too large to hash.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTEncodedDOMRangeRLEArrayInverse.h"
#include "Positions/VKTRLEArray.h"

#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// A failed open is recorded but does not end the helper, because gtest's ASSERT macros need a
// function that returns void. The unopened file then reads as empty bytes, so the caller's own
// null check reports the second failure.
QByteArray positionsFixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The template argument names the kind the caller expects. Null comes back both when the
// unarchiver answers nothing and when the root is an array of another kind, so a caller that has
// to tell these apart passes an error to fill.
template<class Array>
std::shared_ptr<Array> unarchivedRLEArray(const QByteArray &data, Platform::Error *error = nullptr)
{
    // Registering on every call lets a test run alone or in any order, without relying on an
    // earlier one to have done it.
    VKTRLEArray::registerClassesForKeyedUnarchiver();
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
        data, true, VKTRLEArray::classNamesForSecureDecoding(), error);
    // A variant that holds no coding pointer converts to a null one, and the cast passes null
    // through, so a refused archive needs no branch of its own here.
    return std::dynamic_pointer_cast<Array>(root.value<Platform::CodingPtr>());
}

// Takes the base class pointer, so an array of any kind can be archived, and the reading side
// decides as which kind it is read back.
QByteArray archivedRLEArray(const std::shared_ptr<VKTRLEArray> &array)
{
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(array)), true, &error);
    EXPECT_TRUE(error.isNull());
    return data;
}

// Collects the answers in the order of the given indexes, repeats and indexes past the end
// included, so that one comparison covers a whole run and a failure prints the full list.
QList<qint64> integersAt(const VKTIntegerRLEArray &array, std::initializer_list<quint64> indexes)
{
    QList<qint64> values;
    for (const quint64 index : indexes)
        values.append(array.integerAtIndex(index));
    return values;
}

// Signed, to match the values the arrays answer. The inverse answers unsigned indexes, so
// comparisons with it cast this to quint64, which keeps the number because it is positive.
constexpr qint64 rleNotFound = Platform::NotFound;

// With a count of 0, index 0 is already past the end. Each kind has its own way to say so:
// NotFound for integers, a range at NotFound with length 0, and the none value for encoded DOM
// ranges.
TEST(RLEArray, NewArrayAnswersNotFound)
{
    const auto array = VKTIntegerRLEArray::integerRLEArray();
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(array->integerAtIndex(0), rleNotFound);
    EXPECT_EQ(VKTRangeRLEArray::rangeRLEArray()->rangeAtIndex(0), Platform::Range(rleNotFound, 0));
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(
        VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray()->encodedDOMRangeAtIndex(0)));
}

TEST(RLEArray, IntegerRunsCountUp)
{
    const auto array = VKTIntegerRLEArray::integerRLEArray();
    array->addInteger(10, 3);
    // The first run takes indexes 0 to 2, so this one gets base index 3: index 4 answers 50 + (4 -
    // 3) = 51. Index 5 equals the count and is the first with no value.
    array->addInteger(50, 2);
    EXPECT_EQ(array->count(), 5u);
    EXPECT_EQ(integersAt(*array, { 0, 1, 2, 3, 4, 5, 9 }),
              (QList<qint64> { 10, 11, 12, 50, 51, rleNotFound, rleNotFound }));
    // NotFound passed in as an index comes back as NotFound instead of being matched to the last
    // run, although that run has the nearest base index below it.
    EXPECT_EQ(array->baseIndexForIndex(quint64(rleNotFound)), rleNotFound);
}

TEST(RLEArray, ZeroLengthRuns)
{
    const auto replaced = VKTIntegerRLEArray::integerRLEArray();
    replaced->addInteger(99, 0);
    // The run of 99 sits at base index 0 and leaves the count at 0, so this run gets the same base
    // index and takes its place. That is why the map holds one entry and 99 is not answered
    // anywhere.
    replaced->addInteger(4, 2);
    EXPECT_EQ(integersAt(*replaced, { 0, 1, 2 }), (QList<qint64> { 4, 5, rleNotFound }));
    EXPECT_EQ(replaced->valuesByBaseIndex().count(), 1u);

    const auto last = VKTIntegerRLEArray::integerRLEArray();
    last->addInteger(1, 3);
    // Nothing follows this run to replace it, so it stays at base index 3 while the count remains
    // 3. Indexes from 3 on are answered from it, as with 8 + (5 - 3) = 10 at index 5, where a last
    // run with a length would answer NotFound.
    last->addInteger(8, 0);
    EXPECT_EQ(last->count(), 3u);
    EXPECT_EQ(integersAt(*last, { 2, 3, 5 }), (QList<qint64> { 3, 8, 10 }));
}

TEST(RLEArray, RangesStepByTheirLength)
{
    const auto array = VKTRangeRLEArray::rangeRLEArray();
    // Each step moves the location by the range's length and leaves the length alone: index 2 is 4
    // + 2 * 2 = 8, still of length 2.
    array->addRange(Platform::Range(4, 2), 3);
    EXPECT_EQ(array->rangeAtIndex(0), Platform::Range(4, 2));
    EXPECT_EQ(array->rangeAtIndex(2), Platform::Range(8, 2));
    EXPECT_EQ(array->rangeAtIndex(3), Platform::Range(rleNotFound, 0));
}

TEST(RLEArray, EnumerateBaseRanges)
{
    const auto array = VKTRangeRLEArray::rangeRLEArray();
    array->addRange(Platform::Range(0, 1), 2);
    array->addRange(Platform::Range(2, 2), 1);
    array->addRange(Platform::Range(4, 1), 3);
    QList<quint64> lengths;
    // The block is called once for each run, not for each index: six indexes in three runs give
    // three calls, in the order of their base indexes.
    array->enumerateBaseRangesUsingBlock(
        [&](Platform::Range, quint64 runLength, quint64, bool *) { lengths.append(runLength); });
    EXPECT_EQ(lengths, (QList<quint64> { 2, 1, 3 }));
    int calls = 0;
    // The flag is set in the first call and has to be honoured before the second, so two of the
    // three runs are not visited.
    array->enumerateBaseRangesUsingBlock([&](Platform::Range, quint64, quint64, bool *stop) {
        ++calls;
        *stop = true;
    });
    EXPECT_EQ(calls, 1);
}

TEST(RLEArray, EncodedDOMRangesMoveBothOffsets)
{
    const auto array = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    // The arguments are element, text node and offset, first for the start and then for the end.
    // Three steps in, the offsets 5 and 6 become 8 and 9, while elements and text nodes stay as
    // they are.
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(7, 0, 5, 7, 0, 6), 4);
    EXPECT_EQ(array->encodedDOMRangeAtIndex(3), VKTEncodedDOMRangeMake(7, 0, 8, 7, 0, 9));
    const auto copy = array->copy();
    // Added after the copy was taken. The copy still counts 4, so it must not share the storage of
    // its runs with the array.
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(8, -1, 0, 8, -1, 1), 1);
    EXPECT_EQ(copy->count(), 4u);
    EXPECT_EQ(array->count(), 5u);
}

TEST(RLEArray, GoldenArchivesRead)
{
    // The fixture holds the runs built in IntegerRunsCountUp, 10 for three indexes and 50 for two,
    // so the same arithmetic must come out of bytes read from disk.
    const auto integers
        = unarchivedRLEArray<VKTIntegerRLEArray>(positionsFixture(u"rle-integers.archive"_s));
    ASSERT_NE(integers, nullptr);
    EXPECT_EQ(integersAt(*integers, { 0, 2, 3, 4, 5 }),
              (QList<qint64> { 10, 12, 50, 51, rleNotFound }));

    const auto ranges
        = unarchivedRLEArray<VKTRangeRLEArray>(positionsFixture(u"rle-ranges.archive"_s));
    ASSERT_NE(ranges, nullptr);
    EXPECT_EQ(ranges->rangeAtIndex(2), Platform::Range(8, 2));

    const auto edrs
        = unarchivedRLEArray<VKTEncodedDOMRangeRLEArray>(positionsFixture(u"rle-edrs.archive"_s));
    ASSERT_NE(edrs, nullptr);
    EXPECT_EQ(edrs->encodedDOMRangeAtIndex(3), VKTEncodedDOMRangeMake(7, 0, 8, 7, 0, 9));

    // The count survives although the last run has no index of its own.
    const auto last = unarchivedRLEArray<VKTIntegerRLEArray>(
        positionsFixture(u"rle-integers-zero-length-last.archive"_s));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->count(), 3u);
    // Base index 3 belongs to the zero-length run of 8, so indexes 3 and 4 answer 8 and 9 although
    // the count is 3.
    EXPECT_EQ(integersAt(*last, { 2, 3, 4 }), (QList<qint64> { 3, 8, 9 }));
}

TEST(RLEArray, ArchiveRoundTrips)
{
    const auto array = VKTIntegerRLEArray::integerRLEArray();
    array->addInteger(0, 2);
    // A negative start shows that the sign survives the archive. Base indexes are 0, 2 and 5, so
    // index 4 is -7 + 2 = -5, and the zero-length run after it answers 3 and 4 at indexes 5 and 6.
    array->addInteger(-7, 3);
    array->addInteger(3, 0);
    const auto read = unarchivedRLEArray<VKTIntegerRLEArray>(archivedRLEArray(array));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->count(), 5u);
    // The count alone would not reveal a lost zero-length run, since such a run adds nothing to
    // it. The base indexes do.
    EXPECT_EQ(read->baseIndexes(), array->baseIndexes());
    EXPECT_EQ(integersAt(*read, { 0, 1, 2, 4, 5, 6 }), integersAt(*array, { 0, 1, 2, 4, 5, 6 }));
    // Another kind's archive is not this kind.
    EXPECT_EQ(unarchivedRLEArray<VKTRangeRLEArray>(archivedRLEArray(array)), nullptr);
}

// An integer-RLE archive made by this program's archiver from raw fields.
class RawRLEArchive : public Platform::Coding
{
public:
    // A variant and not a byte array, so that a case can also store nothing at all or a string
    // under the data key.
    QVariant data;
    qint64 count = 0;
    // Borrowing the name of the real class makes the unarchiver build a VKTIntegerRLEArray from
    // these fields, so its own decoding has to judge them.
    QString classNameForKeyedArchiver() const override { return u"VKTIntegerRLEArray"_s; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        // The keys are the array class's own constants. With other keys, each case would fail for
        // a missing field and not for the value it is about.
        coder.encodeObject(data, VKTRLEArray::valueMapDataKey);
        coder.encodeInteger(count, VKTRLEArray::countKey);
    }
};

// Packs every word into 8 little-endian bytes. The first word is the number of entries, so { 1, 0,
// 5 } is one entry with key 0 and value 5. Nothing is checked here, which lets a case write keys
// that the array class must refuse.
QByteArray integerMapData(std::initializer_list<qint64> words)
{
    QByteArray bytes;
    for (const qint64 word : words) {
        char buffer[8];
        qToLittleEndian<qint64>(word, buffer);
        bytes.append(buffer, 8);
    }
    return bytes;
}

struct BadArchiveCase
{
    const char *name;
    QVariant data;
    // Signed, so that a case can hold -1 as well as NotFound.
    qint64 count;
};

class RLEArrayBadArchives : public ::testing::TestWithParam<BadArchiveCase>
{
};

TEST_P(RLEArrayBadArchives, AreRefused)
{
    auto raw = std::make_shared<RawRLEArchive>();
    raw->data = GetParam().data;
    raw->count = GetParam().count;
    const QByteArray archive = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(raw)), false);
    // An empty archive would also read as null, and the refusal below would then say nothing about
    // the case, so the test stops here if writing failed.
    ASSERT_FALSE(archive.isEmpty());
    Platform::Error error;
    EXPECT_EQ(unarchivedRLEArray<VKTIntegerRLEArray>(archive, &error), nullptr);
    // A null array could also come from the cast to the expected kind. The error shows that the
    // unarchiver itself turned the archive down.
    EXPECT_FALSE(error.isNull());
}

// In the first three cases the data is absent, of the wrong type, or 4 bytes long, less than one
// word. NegativeCount and NotFoundCount pair a well-formed map with a bad count; the two key cases
// pair a usable count of 4 with a key outside it.
INSTANTIATE_TEST_SUITE_P(
    RLEArray, RLEArrayBadArchives,
    ::testing::Values(
        BadArchiveCase { "NoData", QVariant(), 3 },
        BadArchiveCase { "DataNotBytes", QVariant(u"x"_s), 3 },
        BadArchiveCase { "ShortData", QVariant(QByteArray(4, '\0')), 3 },
        BadArchiveCase { "NegativeCount", QVariant(integerMapData({ 1, 0, 5 })), -1 },
        BadArchiveCase { "KeyAboveCount", QVariant(integerMapData({ 2, 0, 9, 5, 6 })), 4 },
        BadArchiveCase { "NegativeKey", QVariant(integerMapData({ 1, -2, 5 })), 4 },
        BadArchiveCase { "NotFoundCount", QVariant(integerMapData({ 1, 0, 5 })), rleNotFound }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EncodedDOMRangeRLEArrayInverse, TextRun)
{
    const auto array = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(3, 0, 0, 3, 0, 1), 5);
    const auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(array.get());
    ASSERT_NE(inverse, nullptr);
    ASSERT_EQ(inverse->startElementCount(), 1);
    qint64 hash = 0;
    // The end half is left at zero here, unlike the entry in the array, and the hash still finds
    // that entry's points. It depends on the start alone.
    ASSERT_TRUE(VKTHashFromStartElement(VKTEncodedDOMRangeMake(3, 0, 0, 0, 0, 0), &hash));
    using Points = QList<VKTEncodedDOMRangeRLEArrayInverse::OffsetPoint>;
    // One run gives two points, at its first offset and just past its last, which are the two ends
    // of the offsets answered below.
    EXPECT_EQ(inverse->pointsOfStartElement(hash),
              (Points { { 0, { 3, 0, 5, 0 } }, { 5, { 3, 0, 5, 5 } } }));
    EXPECT_TRUE(inverse->pointsOfStartElement(hash + 1).isEmpty());

    const auto indexAt = [&](qint64 element, qint64 textNode, qint64 offset) {
        return inverse->indexForEncodedDOMRange(
            VKTEncodedDOMRangeMakeInsertionPoint(element, textNode, offset));
    };
    EXPECT_EQ(indexAt(3, 0, 0), 0u);
    EXPECT_EQ(indexAt(3, 0, 4), 4u);
    // Offset 5 is one past the last code unit. It is still a place in the text, the insertion
    // point after it, and answers the count; offset 6 lies outside.
    EXPECT_EQ(indexAt(3, 0, 5), 5u);
    EXPECT_EQ(indexAt(3, 0, 6), quint64(rleNotFound));
    EXPECT_EQ(indexAt(3, 1, 0), quint64(rleNotFound));
    EXPECT_EQ(indexAt(4, 0, 0), quint64(rleNotFound));
    EXPECT_EQ(
        inverse->copy()->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(3, 0, 2)),
        2u);
}

TEST(EncodedDOMRangeRLEArrayInverse, ElementEntryBetweenTextRuns)
{
    // An element entry (no text node) between two text nodes of element 1.
    const auto array = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 1), 3);
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(2, -1, 0, 2, -1, 1), 1);
    // The first run takes indexes 0 to 2 and the element entry takes 3, so this text node starts
    // at 4. Its offset 1 is index 5, and its end, offset 2, is index 6.
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(1, 2, 0, 1, 2, 1), 2);
    const auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(array.get());
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(1, 0, 2)), 2u);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(2, -1, 0)), 3u);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(1, 2, 1)), 5u);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(1, 2, 2)), 6u);
}

TEST(EncodedDOMRangeRLEArrayInverse, ALaterRunAtTheSameStartReplacesAnEarlierOne)
{
    // Element 1's text node starts two runs (a table naming it twice): its places map into the
    // later one, as they did when each start element had a map of its own.
    const auto array = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 1), 2);
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(2, -1, 0, 2, -1, 1), 1);
    // The base indexes are 0, 2, 3 and 6, so offset 0 answers 3 and not 0. Offset 3 answers 6, the
    // end of this run, which is also where element 4 starts.
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 1), 3);
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(4, 0, 0, 4, 0, 1), 1);
    const auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(array.get());
    ASSERT_NE(inverse, nullptr);
    const auto indexAt = [&](qint64 offset) {
        return inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(1, 0, offset));
    };
    EXPECT_EQ(indexAt(0), 3u);
    EXPECT_EQ(indexAt(2), 5u);
    EXPECT_EQ(indexAt(3), 6u);
    EXPECT_EQ(indexAt(4), quint64(rleNotFound));
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(2, -1, 0)), 2u);
}

TEST(EncodedDOMRangeRLEArrayInverse, EmptyTextNodeKeepsOneCodeUnit)
{
    // The lookup table gives a text entry whose end offset is 0 a run of length 1: the empty
    // text node still takes one code unit, and the next text node starts after it.
    const auto array = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(3, 0, 0, 3, 0, 0), 1);
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(4, 0, 0, 4, 0, 1), 2);
    const auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(array.get());
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(3, 0, 0)), 0u);
    // The end of the empty node and the start of the next one share index 1. Going from place to
    // index, both must be answered, each through its own start element.
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(3, 0, 1)), 1u);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(4, 0, 0)), 1u);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(4, 0, 2)), 3u);
    // The extra code unit exists in the run's length alone: the entry read back still ends at
    // offset 0.
    EXPECT_EQ(array->encodedDOMRangeAtIndex(0), VKTEncodedDOMRangeMake(3, 0, 0, 3, 0, 0));
}

TEST(EncodedDOMRangeRLEArrayInverse, EveryRunOfManyStartElementsIsFound)
{
    // Text runs of 3,000 elements (each with a paragraph entry after it) and a second text node
    // in every tenth: each run's start and a place inside it map to its code units, places past
    // a run and start elements the array never names to none.
    const auto array = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    // The expected positions are summed up by the test itself, not read from the array, so a wrong
    // base index in the array cannot hide in the comparison.
    struct Run
    {
        qint64 element, textNode, length, base;
    };
    QList<Run> runs;
    qint64 base = 0;
    for (qint64 element = 1; element <= 3000; ++element) {
        for (qint64 textNode = 0; textNode < (element % 10 == 0 ? 2 : 1); ++textNode) {
            // Lengths vary from 1 (element 7) to 7 (element 6), so the base indexes do not advance
            // at an even step that a wrong lookup might hit by chance.
            const qint64 length = 1 + element % 7;
            array->addEncodedDOMRange(
                VKTEncodedDOMRangeMake(element, textNode, 0, element, textNode, 1),
                quint64(length));
            runs.append({ element, textNode, length, base });
            base += length;
        }
        array->addEncodedDOMRange(VKTEncodedDOMRangeMake(element, -1, 0, element, -1, 1), 1);
        runs.append({ element, -1, 1, base });
        base += 1;
    }
    const auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(array.get());
    ASSERT_NE(inverse, nullptr);
    // A start element is a pair of element and text node: 3,000 first text nodes, 300 second ones
    // and 3,000 paragraph entries with text node -1.
    EXPECT_EQ(inverse->startElementCount(), 3000 + 300 + 3000);
    const auto indexAt = [&](qint64 element, qint64 textNode, qint64 offset) {
        return inverse->indexForEncodedDOMRange(
            VKTEncodedDOMRangeMakeInsertionPoint(element, textNode, offset));
    };
    for (const Run &run : std::as_const(runs)) {
        // Names the run in the failure message. The ASSERT checks then end the test at the first
        // bad run instead of reporting thousands.
        SCOPED_TRACE(testing::Message() << run.element << " " << run.textNode);
        ASSERT_EQ(indexAt(run.element, run.textNode, 0), quint64(run.base));
        // This index is also the base of the run that follows, yet the place belongs to this run
        // and has to be found through its own start element.
        ASSERT_EQ(indexAt(run.element, run.textNode, run.length), quint64(run.base + run.length));
        ASSERT_EQ(indexAt(run.element, run.textNode, run.length + 1), quint64(rleNotFound));
        ASSERT_EQ(indexAt(run.element, run.textNode, -1), quint64(rleNotFound));
    }
    EXPECT_EQ(indexAt(3001, 0, 0), quint64(rleNotFound));
    // Element 1 has a single text node, since just every tenth element gets a second, so a known
    // element with an unknown text node must not fall back to its first.
    EXPECT_EQ(indexAt(1, 1, 0), quint64(rleNotFound));
    EXPECT_EQ(indexAt(0, 0, 0), quint64(rleNotFound));
}

TEST(EncodedDOMRangeRLEArrayInverse, StartElementsTooLargeToHash)
{
    // Created before the calls that are refused, since it has to be in place to capture what they
    // report.
    Platform::CapturingDiagnosticsSink sink;
    const auto array = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    // 2^31 is one above the largest signed 32-bit number. One such start is enough for the whole
    // inverse to be refused, rather than built without that run.
    array->addEncodedDOMRange(VKTEncodedDOMRangeMake(qint64(1) << 31, 0, 0, 1, 0, 1), 2);
    EXPECT_EQ(VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(array.get()),
              nullptr);
    EXPECT_EQ(VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(nullptr),
              nullptr);

    const auto good = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    good->addEncodedDOMRange(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 1), 2);
    const auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(good.get());
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->indexForEncodedDOMRange(
                  VKTEncodedDOMRangeMakeInsertionPoint(1, qint64(1) << 31, 0)),
              quint64(rleNotFound));
    // The sink gathers lines from the start of the test, so another refused call added above may
    // change this number.
    EXPECT_EQ(sink.lines().size(), 2);

    qint64 elementID = 0;
    qint64 textNodeIndex = 0;
    qint64 hash = 0;
    // A text node of -1 must come back as -1 from the hash, without disturbing the element it is
    // packed with.
    ASSERT_TRUE(VKTHashFromStartElement(VKTEncodedDOMRangeMake(5, -1, 0, 0, 0, 0), &hash));
    VKTElementFromHash(hash, &elementID, &textNodeIndex);
    EXPECT_EQ(elementID, 5);
    EXPECT_EQ(textNodeIndex, -1);
}

} // namespace
