// Integer maps and pointer arrays. The cases cover the stored forms byte for byte (one table over
// every value kind, written and read back), the refusals of stored data that would otherwise be
// read past its end or hold entries no map can hold (short data, a count that promises more than
// the data holds, a NotFound key or value, a repeated key), the 0 key and
// value that the container must keep, the predecessor search across an insert that must drop the
// key cache, and the sorted-integer searches of the pointer arrays.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTIntegerMapTable.h"
#include "Positions/VKTPointerArray.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// Spells stored data as a list of numbers: each word becomes eight little-endian bytes on any
// host. { 3, 0 } gives 16 bytes, 03 followed by fifteen zeros. The cases use it both for expected
// output and to build malformed input.
QByteArray integerMapBytes(std::initializer_list<qint64> words)
{
    QByteArray bytes;
    for (const qint64 word : words) {
        char buffer[8];
        qToLittleEndian<qint64>(word, buffer);
        bytes.append(buffer, 8);
    }
    return bytes;
}

TEST(IntegerMapTable, ZeroKeyAndValueAreKept)
{
    VKTIntegerToIntegerMapTable map;
    VKTMapInsertInteger(&map, 0, 0);
    VKTMapInsertInteger(&map, 4, -3);
    // A stored 0 must come back as 0, while the absent key 1 answers NotFound, so callers can tell
    // the two apart.
    EXPECT_EQ(VKTMapGetInteger(&map, 0), 0);
    EXPECT_EQ(VKTMapGetInteger(&map, 4), -3);
    EXPECT_EQ(VKTMapGetInteger(&map, 1), Platform::NotFound);
    // Reading from a null map counts as a miss, but inserting into one raises, as the third throw
    // below checks.
    EXPECT_EQ(VKTMapGetInteger(nullptr, 1), Platform::NotFound);
    EXPECT_THROW(VKTMapInsertInteger(&map, Platform::NotFound, 1), Platform::InternalInconsistency);
    EXPECT_THROW(VKTMapInsertInteger(&map, 1, Platform::NotFound), Platform::InternalInconsistency);
    EXPECT_THROW(VKTMapInsertInteger(nullptr, 1, 1), Platform::InternalInconsistency);
    // The two conversions exchange 0 and NotFound. A real 0 goes in as NotFound and comes back as
    // 0, while a sanitized 0 reads as NotFound, so absence and a stored zero stay distinct.
    EXPECT_EQ(VKTMapSanitizedIntegerFromInteger(0), Platform::NotFound);
    EXPECT_EQ(VKTMapIntegerFromSanitizedInteger(Platform::NotFound), 0);
    EXPECT_EQ(VKTMapIntegerFromSanitizedInteger(0), Platform::NotFound);
}

TEST(IntegerMapTable, PredecessorSearchFollowsInserts)
{
    VKTIntegerToRangeMapTable map;
    // The keys go in unsorted, so the searches below cannot lean on insertion order. Each range
    // starts at its own key.
    for (const qint64 key : { 9, 0, 5 })
        VKTMapInsertRange(&map, key, Platform::Range(key, 1));
    // With keys 0, 5 and 9, the nearest key not above 4 is 0. That 0 is a key that was found, not
    // a sign of failure; a failed search answers NotFound, as for -1 below.
    EXPECT_EQ(VKTMapIntegerKeyLessThanOrEqualToKey(map, 4), 0);
    EXPECT_EQ(VKTMapIntegerKeyLessThanOrEqualToKey(map, 9), 9);
    EXPECT_EQ(VKTMapIntegerKeyLessThanOrEqualToKey(map, 10), 9);
    EXPECT_EQ(VKTMapIntegerKeyLessThanOrEqualToKey(map, -1), Platform::NotFound);
    // The searches have filled the key cache by now. Checking this first gives the null check
    // after the insert its meaning.
    EXPECT_NE(map.integerKeysIndexSet(), nullptr);
    VKTMapInsertRange(&map, 7, Platform::Range(7, 1));
    EXPECT_EQ(map.integerKeysIndexSet(), nullptr);
    // A cache left over from before the insert would hold only 0, 5 and 9 and answer 5 here.
    EXPECT_EQ(VKTMapIntegerKeyLessThanOrEqualToKey(map, 8), 7);
    EXPECT_EQ(VKTMapGetRange(&map, 3), Platform::Range(Platform::NotFound, 0));
}

TEST(IntegerMapTable, StoredFormsOfEveryKind)
{
    // Ranges: 8 + 3 × 8 + 3 × 16 = 80 bytes.
    VKTIntegerToRangeMapTable ranges;
    // Inserted as 2, 0, 1 but stored with ascending keys. The expected words are the count 3, the
    // keys 0 1 2, then the ranges in key order: 0 0, 10 1 and 20 2.
    VKTMapInsertRange(&ranges, 2, Platform::Range(20, 2));
    VKTMapInsertRange(&ranges, 0, Platform::Range(0, 0));
    VKTMapInsertRange(&ranges, 1, Platform::Range(10, 1));
    EXPECT_EQ(ranges.data(), integerMapBytes({ 3, 0, 1, 2, 0, 0, 10, 1, 20, 2 }));
    const auto readRanges = VKTIntegerToRangeMapTable::fromData(ranges.data());
    ASSERT_NE(readRanges, nullptr);
    EXPECT_EQ(readRanges->count(), 3u);
    EXPECT_EQ(VKTMapGetRange(readRanges.get(), 1), Platform::Range(10, 1));

    VKTIntegerToIntegerMapTable empty;
    // An empty map is stored as its count alone, eight zero bytes, and reads back as an empty map.
    // Data with no bytes at all is refused instead, see the Empty case below.
    EXPECT_EQ(empty.data(), integerMapBytes({ 0 }));
    EXPECT_EQ(VKTIntegerToIntegerMapTable::fromData(empty.data())->count(), 0u);

    VKTIntegerToEncodedDOMRangeMapTable ranges6;
    // One entry takes 1 + 1 + 6 words, 64 bytes. The -1 checks that the fields keep their sign.
    VKTMapInsertEncodedDOMRange(&ranges6, 5, VKTEncodedDOMRangeMake(1, 0, 2, 3, -1, 4));
    EXPECT_EQ(ranges6.data(), integerMapBytes({ 1, 5, 1, 0, 2, 3, -1, 4 }));
    EXPECT_EQ(VKTMapGetEncodedDOMRange(
                  VKTIntegerToEncodedDOMRangeMapTable::fromData(ranges6.data()).get(), 5),
              VKTEncodedDOMRangeMake(1, 0, 2, 3, -1, 4));
    EXPECT_EQ(VKTMapGetAnyEncodedDOMRange(&ranges6), VKTEncodedDOMRangeMake(1, 0, 2, 3, -1, 4));

    VKTIntegerToHTMLElementMapTable elements;
    // The value takes 16 bytes: 7, 1 and 107 (0x6b) as 32-bit little-endian integers, then the
    // flags byte 0a and three fill bytes written as zeros.
    VKTMapInsertHTMLElement(&elements, 7, VKTHTMLElement { 7, 1, 107, 0x0A });
    EXPECT_EQ(elements.data().toHex(),
              "0100000000000000"_ba + "0700000000000000" + "07000000010000006b0000000a000000");
    EXPECT_EQ(
        VKTMapGetHTMLElement(VKTIntegerToHTMLElementMapTable::fromData(elements.data()).get(), 7),
        (VKTHTMLElement { 7, 1, 107, 0x0A }));

    VKTIntegerToHTMLElementToCUIndexMappingMapTable toCodeUnits;
    // ~24 is -25, which is stored in 32 bits as e7ffffff. This value has three such fields, so it
    // takes 12 bytes with no fill.
    VKTMapInsertHTMLElementToCUIndexMapping(&toCodeUnits, 7, { 7, 20, ~24 });
    EXPECT_EQ(toCodeUnits.data().toHex(),
              "0100000000000000"_ba + "0700000000000000" + "0700000014000000e7ffffff");
    // Holding the map in a variable keeps it alive through the three calls of the getter, which
    // answers with a pointer and gives null for a missing key.
    const auto readToCodeUnits
        = VKTIntegerToHTMLElementToCUIndexMappingMapTable::fromData(toCodeUnits.data());
    ASSERT_NE(VKTMapGetHTMLElementToCUIndexMappingRef(readToCodeUnits.get(), 7), nullptr);
    EXPECT_EQ(
        VKTMapGetHTMLElementToCUIndexMappingRef(readToCodeUnits.get(), 7)->encodedNextCodeUnitIndex,
        ~24);
    EXPECT_EQ(VKTMapGetHTMLElementToCUIndexMappingRef(readToCodeUnits.get(), 8), nullptr);

    VKTIntegerToCUIndexToHTMLLocationMappingMapTable toLocations;
    // Four signed 32-bit fields make 16 bytes, and the closing -1 is written as ffffffff.
    VKTMapInsertCUIndexToHTMLLocationMapping(&toLocations, 5, { 5, 1, 2, -1 });
    EXPECT_EQ(toLocations.data().toHex(),
              "0100000000000000"_ba + "0500000000000000" + "050000000100000002000000ffffffff");
    EXPECT_EQ(
        VKTMapGetCUIndexToHTMLLocationMapping(
            VKTIntegerToCUIndexToHTMLLocationMappingMapTable::fromData(toLocations.data()).get(),
            5),
        (VKTCodeUnitIndexToHTMLLocationMapping { 5, 1, 2, -1 }));
}

struct BadMapDataCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char *name;
    QByteArray data;
};

class IntegerMapTableBadData : public ::testing::TestWithParam<BadMapDataCase>
{
};

// A refusal has two halves, a null result and a filled-in error; returning null without the error
// would fail the second check.
TEST_P(IntegerMapTableBadData, IsRefused)
{
    Platform::Error error;
    EXPECT_EQ(VKTIntegerToIntegerMapTable::fromData(GetParam().data, &error), nullptr);
    EXPECT_TRUE(
        error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::CoderReadCorruptError));
}

// CountBeyondData promises two entries, which need 8 + 2 × 16 = 40 bytes, but supplies 32. In
// CountOverflowsSize the count is 2^61: times 16 bytes an entry it is 2^65, which wraps to 0 in 64
// bits, so a size check done by plain multiplication would let it through. RepeatedKey holds the
// keys 3 and 3, then the values 1 and 2; its length is right and only the keys are at fault.
INSTANTIATE_TEST_SUITE_P(
    IntegerMapTable, IntegerMapTableBadData,
    ::testing::Values(
        BadMapDataCase { "Empty", QByteArray() },
        BadMapDataCase { "ShortCount", QByteArray(7, '\0') },
        BadMapDataCase { "CountBeyondData", integerMapBytes({ 2, 1, 2, 10 }) },
        BadMapDataCase { "HugeCount", integerMapBytes({ -1, 1, 2 }) },
        BadMapDataCase { "CountOverflowsSize",
                         integerMapBytes({ qint64(0x2000000000000000), 1, 2 }) },
        BadMapDataCase { "NotFoundKey", integerMapBytes({ 1, Platform::NotFound, 2 }) },
        BadMapDataCase { "NotFoundValue", integerMapBytes({ 1, 3, Platform::NotFound }) },
        BadMapDataCase { "RepeatedKey", integerMapBytes({ 2, 3, 3, 1, 2 }) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IntegerMapTable, RefusesValuesTheKindCannotHold)
{
    // Count 1, key 0, then a range with location -1 and length 0. The size fits, so the negative
    // location is what gets it refused.
    EXPECT_EQ(VKTIntegerToRangeMapTable::fromData(integerMapBytes({ 1, 0, -1, 0 })), nullptr);
    // The fill bytes after an element's flags mean nothing: whatever they hold, the element is
    // read, and written back with zeros.
    const QByteArray element
        = integerMapBytes({ 1, 7 }) + QByteArray::fromHex("07000000010000006b0000000a5a01ff");
    const auto elements = VKTIntegerToHTMLElementMapTable::fromData(element);
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(VKTMapGetHTMLElement(elements.get(), 7), (VKTHTMLElement { 7, 1, 107, 0x0A }));
    // The last four bytes are the flags and the fill; 5a 01 ff went in and zeros come out.
    EXPECT_EQ(elements->data().right(4).toHex(), "0a000000");
    // Bytes after the last value are not part of the map.
    EXPECT_NE(VKTIntegerToIntegerMapTable::fromData(integerMapBytes({ 1, 3, 4, 99 })), nullptr);
}

TEST(PointerArray, StoredFormDropsPartialElement)
{
    VKTIntegerPointerArray integers;
    for (const qint64 value : { 3, 5, 6 })
        VKTPointerArrayAddInteger(integers, value);
    EXPECT_EQ(integers.data(), integerMapBytes({ 3, 5, 6 }));
    // Arrays are stored without a count, so the length decides how many elements there are: 20
    // bytes hold two whole integers, and the remaining four bytes are dropped.
    const auto read = VKTIntegerPointerArray::fromData(integers.data().left(20));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->elements(), (std::vector<qint64> { 3, 5 }));
    // Seven bytes hold no whole element, which gives an empty array rather than null, unlike the
    // maps, which refuse short data.
    EXPECT_EQ(VKTIntegerPointerArray::fromData(QByteArray(7, '\1'))->count(), 0u);

    VKTRangePointerArray ranges;
    VKTPointerArrayAddRange(ranges, Platform::Range(4, 2));
    EXPECT_EQ(ranges.data(), integerMapBytes({ 4, 2 }));
    EXPECT_EQ(VKTPointerArrayRangeAtIndex(*VKTRangePointerArray::fromData(ranges.data() + "x"), 0),
              Platform::Range(4, 2));
    // Leftover bytes are tolerated, but a whole element with a negative length makes the entire
    // read fail.
    EXPECT_EQ(VKTRangePointerArray::fromData(integerMapBytes({ 4, -2 })), nullptr);

    VKTEncodedDOMRangePointerArray ranges6;
    VKTPointerArrayAddEncodedDOMRange(ranges6, VKTEncodedDOMRangeMake(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(ranges6.data().size(), 48);
    EXPECT_EQ(VKTPointerArrayEncodedDOMRangeAtIndex(
                  *VKTEncodedDOMRangePointerArray::fromData(ranges6.data()), 0),
              VKTEncodedDOMRangeMake(1, 2, 3, 4, 5, 6));
}

struct SortedSearchCase
{
    const char *name;
    Platform::Range range;
    bool containsIntegers;
    quint64 numberInRange;
    bool matchesConsecutive;
};

class SortedIntegerArraySearches : public ::testing::TestWithParam<SortedSearchCase>
{
};

// The searches expect ascending values. A range covers its location up to, but not including,
// location plus length.
TEST_P(SortedIntegerArraySearches, Range)
{
    VKTIntegerPointerArray array;
    for (const qint64 value : { 2, 4, 5, 6, 9 })
        VKTPointerArrayAddInteger(array, value);
    const SortedSearchCase &c = GetParam();
    EXPECT_EQ(VKTSortedIntegerArrayRangeContainsIntegers(array, c.range), c.containsIntegers);
    EXPECT_EQ(VKTSortedIntegerArrayNumberOfIntegersInRange(array, c.range), c.numberInRange);
    EXPECT_EQ(VKTSortedIntegerArrayRangeMatchesConsecutiveIntegers(array, c.range),
              c.matchesConsecutive);
}

// Range(3, 4) covers 3 to 6 and finds 4, 5 and 6, but 3 is missing, so it does not match
// consecutive integers; Range(4, 3) finds all three of its positions and does. The Empty case is
// the subtle one: its count of 0 equals its length of 0, yet the match must be false, so comparing
// count with length is not enough.
INSTANTIATE_TEST_SUITE_P(
    PointerArray, SortedIntegerArraySearches,
    ::testing::Values(SortedSearchCase { "From3Length2", Platform::Range(3, 2), true, 1, false },
                      SortedSearchCase { "From3Length4", Platform::Range(3, 4), true, 3, false },
                      SortedSearchCase { "From4Length3", Platform::Range(4, 3), true, 3, true },
                      SortedSearchCase { "From4Length4", Platform::Range(4, 4), true, 3, false },
                      SortedSearchCase { "From9Length1", Platform::Range(9, 1), true, 1, true },
                      SortedSearchCase { "Empty", Platform::Range(4, 0), false, 0, false },
                      SortedSearchCase { "Past", Platform::Range(10, 3), false, 0, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PointerArray, SortedContains)
{
    VKTIntegerPointerArray array;
    for (const qint64 value : { 2, 4, 5, 6, 9 })
        VKTPointerArrayAddInteger(array, value);
    EXPECT_TRUE(VKTSortedIntegerArrayContainsInteger(array, 5));
    // 3 falls in a gap between stored values, while 10 lies beyond the last one, where a search
    // ends with no element to compare.
    EXPECT_FALSE(VKTSortedIntegerArrayContainsInteger(array, 3));
    EXPECT_FALSE(VKTSortedIntegerArrayContainsInteger(array, 10));
}

} // namespace
