// Encoded DOM positions. The cases cover what crosses the script bridge and the diagnostics:
// the text forms of the none values (read back to the none value), script arrays read back
// exactly, undefined values, and values that must refuse the range instead of turning into
// wrong positions (too few elements, strings, non-finite numbers); fractions truncate toward zero
// and numbers beyond 64 bits keep their low bits. The location map's order and replacement,
// and the location array, close the file.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTEncodedDOMLocationArray.h"
#include "Positions/VKTEncodedDOMLocationMap.h"
#include "Positions/VKTEncodedDOMRange.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The none range and the none location share the triple -1 -1 0, element ID, text node index,
// offset. Text is compared character by character because the reader takes the same form back, so
// a change of spacing or arrow in the writer needs the same change in the reader.
TEST(EncodedDOMRange, TextFormsOfNoneValuesReadBack)
{
    EXPECT_EQ(VKTStringFromEncodedDOMRange(VKTEncodedDOMRangeMakeNone()), u"-1 -1 0 --> -1 -1 0"_s);
    EXPECT_TRUE(
        VKTEncodedDOMRangeEqualsNone(VKTEncodedDOMRangeFromString(u"-1 -1 0 --> -1 -1 0"_s)));
    EXPECT_EQ(VKTStringFromEncodedDOMLocation(VKTEncodedDOMLocationMakeNone()), u"-1 -1 0"_s);
    // A mapped point separates its numbers with two spaces where the range uses one, and its none
    // value ends in the largest signed 64-bit number instead of a second triple.
    EXPECT_EQ(VKTStringFromEncodedDOMRangeMappedPoint(VKTEncodedDOMRangeMappedPointMakeNone()),
              u"-1  -1  0  -->  9223372036854775807"_s);
    // One end in text and one on an element, so a -1 in the middle of a triple must survive the
    // trip as well as plain positive numbers.
    const VKTEncodedDOMRange range = VKTEncodedDOMRangeMake(7, 0, 5, 9, -1, 2);
    EXPECT_EQ(VKTEncodedDOMRangeFromString(VKTStringFromEncodedDOMRange(range)), range);
    // The offset -4 comes back as it is: reading text checks the form of a location, not whether
    // its offset could exist in a document.
    EXPECT_EQ(VKTEncodedDOMLocationFromString(u"3 1 -4"_s), VKTEncodedDOMLocationMake(3, 1, -4));
    EXPECT_TRUE(VKTEncodedDOMLocationEqualsNone(VKTEncodedDOMLocationFromString(QString())));
}

TEST(EncodedDOMRange, BadTextFormIsLoggedAndGivesNone)
{
    // The sink has to exist before the reads, since it can only collect lines logged during its
    // lifetime. The first text lacks the end offset, the second has a letter where the offset
    // belongs, and together they must log exactly two lines.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(VKTEncodedDOMRangeFromString(u"1 2 3 --> 4 5"_s)));
    EXPECT_TRUE(VKTEncodedDOMLocationEqualsNone(VKTEncodedDOMLocationFromString(u"1 2 ü"_s)));
    EXPECT_EQ(sink.lines().size(), 2);
}

TEST(EncodedDOMRange, InsertionPointsAndParts)
{
    // The start has text node index 0 and so counts as text; the end has -1 there and counts as an
    // element location. Collapsing to the end copies the whole triple 3 -1 4 to both sides, so the
    // result stays an element location.
    const VKTEncodedDOMRange range = VKTEncodedDOMRangeMake(1, 0, 2, 3, -1, 4);
    EXPECT_FALSE(VKTEncodedDOMRangeIsInsertionPoint(range));
    EXPECT_EQ(VKTEncodedDOMRangeMakeInsertionPointFromRangeEnd(range),
              VKTEncodedDOMRangeMake(3, -1, 4, 3, -1, 4));
    EXPECT_TRUE(VKTEncodedDOMRangeIsInsertionPoint(
        VKTEncodedDOMRangeMakeInsertionPointFromRangeStart(range)));
    EXPECT_TRUE(VKTEncodedDOMLocationIsText(VKTEncodedDOMLocationFromEncodedDOMRangeStart(range)));
    EXPECT_FALSE(VKTEncodedDOMLocationIsText(VKTEncodedDOMLocationFromEncodedDOMRangeEnd(range)));
    EXPECT_EQ(VKTEncodedDOMRangeBoxing::encodedDOMRangeValue(
                  VKTEncodedDOMRangeBoxing::valueWithEncodedDOMRange(range)),
              range);
}

// The script form is a flat list of six numbers, start triple first and then end triple. Both
// readers must agree on it, the one for variants and the one for JSON values.
TEST(EncodedDOMRange, ScriptArrayRoundTrips)
{
    const VKTEncodedDOMRange range = VKTEncodedDOMRangeMake(12, 3, 40, 13, -1, 0);
    const QVariantList array = VKTArrayFromEncodedDOMRange(range);
    ASSERT_EQ(array.size(), 6);
    EXPECT_EQ(VKTEncodedDOMRangeFromWebScriptObject(array), range);
    // JSON numbers are doubles, so the six values are rebuilt as doubles here to show that the
    // reader accepts them and returns the same whole numbers.
    QJsonArray json;
    for (const QVariant &number : array)
        json.append(double(number.toLongLong()));
    EXPECT_EQ(VKTEncodedDOMRangeFromJSObject(json), range);
    EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(VKTEncodedDOMRangeFromWebScriptObject(QVariant())));
    EXPECT_TRUE(
        VKTEncodedDOMRangeEqualsNone(VKTEncodedDOMRangeFromJSObject(QJsonValue::Undefined)));
}

// One array drives both script readers. The number under test sits at index 2, the start offset;
// the other entries are ordinary values, so a refusal can come only from that number or, in the
// short array, from the missing sixth element.
struct ScriptNumberCase
{
    const char *name;
    QJsonArray array;
    // Expected start offset, or nullopt when the range is refused.
    std::optional<qint64> startOffset;
};

class EncodedDOMRangeScriptNumbers : public ::testing::TestWithParam<ScriptNumberCase>
{
};

// Both readers have to give the same answer for the same input. An accepted number must also leave
// the log empty, so truncation and wrapping are silent, while a refused one yields the none range
// and a logged line.
TEST_P(EncodedDOMRangeScriptNumbers, Read)
{
    Platform::CapturingDiagnosticsSink sink;
    const VKTEncodedDOMRange range = VKTEncodedDOMRangeFromJSObject(GetParam().array);
    QVariantList variants;
    // The conversion keeps a string a string and a number a number, so the variant reader meets
    // the same kind of input as the JSON reader.
    for (const QJsonValue value : GetParam().array)
        variants.append(value.toVariant());
    const VKTEncodedDOMRange fromScript = VKTEncodedDOMRangeFromWebScriptObject(variants);
    if (GetParam().startOffset) {
        EXPECT_EQ(range.startOffset, *GetParam().startOffset);
        EXPECT_EQ(fromScript.startOffset, *GetParam().startOffset);
        EXPECT_TRUE(sink.lines().isEmpty());
    } else {
        EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(range));
        EXPECT_TRUE(VKTEncodedDOMRangeEqualsNone(fromScript));
        EXPECT_FALSE(sink.lines().isEmpty());
    }
}

const double infinity = std::numeric_limits<double>::infinity();

// Conversion keeps the low 64 bits and reads them as signed. 2^64 + 16384 therefore becomes 16384,
// and 2^63 becomes the smallest qint64. The sum is exact because doubles just above 2^64 are 4096
// apart and 16384 is a multiple of that; a smaller addend could be rounded away.
INSTANTIATE_TEST_SUITE_P(
    EncodedDOMRange, EncodedDOMRangeScriptNumbers,
    ::testing::Values(
        ScriptNumberCase { "Fraction", QJsonArray { 1, 0, 4.9, 1, 0, 5 }, 4 },
        ScriptNumberCase { "NegativeFraction", QJsonArray { 1, 0, -4.9, 1, 0, 5 }, -4 },
        ScriptNumberCase { "BeyondSixtyFourBits",
                           QJsonArray { 1, 0, 18446744073709551616.0 + 8192.0 * 2, 1, 0, 5 },
                           16384 },
        ScriptNumberCase { "TwoToSixtyThree", QJsonArray { 1, 0, 9223372036854775808.0, 1, 0, 5 },
                           std::numeric_limits<qint64>::min() },
        ScriptNumberCase { "TooShort", QJsonArray { 1, 0, 4, 1, 0 }, std::nullopt },
        ScriptNumberCase { "String", QJsonArray { 1, 0, u"4"_s, 1, 0, 5 }, std::nullopt },
        ScriptNumberCase { "Infinity", QJsonArray { 1, 0, infinity, 1, 0, 5 }, std::nullopt },
        ScriptNumberCase { "NaN", QJsonArray { 1, 0, std::nan(""), 1, 0, 5 }, std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

// The value comes first and the key second in each call. Five calls leave four entries because the
// key 2 0 3 is used twice, and the later value 1 1 4 replaces 1 1 2.
TEST(EncodedDOMLocationMap, OrdersReplacesAndFindsExactKeys)
{
    VKTEncodedDOMLocationMap map;
    map.setLocationValue(VKTEncodedDOMLocationMake(1, 1, 1), VKTEncodedDOMLocationMake(2, 0, 9));
    map.setLocationValue(VKTEncodedDOMLocationMake(1, 1, 2), VKTEncodedDOMLocationMake(2, 0, 3));
    map.setLocationValue(VKTEncodedDOMLocationMake(1, 1, 3), VKTEncodedDOMLocationMake(-1, -1, 0));
    map.setLocationValue(VKTEncodedDOMLocationMake(1, 1, 4), VKTEncodedDOMLocationMake(2, 0, 3));
    map.setLocationValue(VKTEncodedDOMLocationMake(1, 1, 5), VKTEncodedDOMLocationMake(2, -1, 3));
    EXPECT_EQ(map.count(), 4u);
    EXPECT_EQ(map.locationValueForLocationKey(VKTEncodedDOMLocationMake(2, 0, 3)),
              VKTEncodedDOMLocationMake(1, 1, 4));
    // The keys 2 0 3 and 2 0 9 lie on either side of 2 0 4, yet the lookup gives none: it never
    // falls back to a neighbouring key.
    EXPECT_TRUE(VKTEncodedDOMLocationEqualsNone(
        map.locationValueForLocationKey(VKTEncodedDOMLocationMake(2, 0, 4))));
    QList<VKTEncodedDOMLocation> keys;
    map.enumerateLocationKeysAndValuesWithBlock(
        [&](VKTEncodedDOMLocation key, VKTEncodedDOMLocation) { keys.append(key); });
    // Keys sort by element ID, then text node index, then offset, all as signed numbers. So 2 -1 3
    // precedes 2 0 3, and the none location, which is accepted as a key, comes first.
    const QList<VKTEncodedDOMLocation> expected { VKTEncodedDOMLocationMake(-1, -1, 0),
                                                  VKTEncodedDOMLocationMake(2, -1, 3),
                                                  VKTEncodedDOMLocationMake(2, 0, 3),
                                                  VKTEncodedDOMLocationMake(2, 0, 9) };
    EXPECT_EQ(keys, expected);
    map.removeLocationValueForLocationKey(VKTEncodedDOMLocationMake(2, 0, 3));
    EXPECT_EQ(map.count(), 3u);
}

// Element 3 is added before element 1 and stays first, unlike in the map, where keys are sorted.
TEST(EncodedDOMLocationArray, KeepsOrder)
{
    VKTEncodedDOMLocationArray array;
    array.addLocation(VKTEncodedDOMLocationMake(3, 0, 1));
    array.addLocation(VKTEncodedDOMLocationMake(1, 0, 1));
    EXPECT_EQ(array.count(), 2u);
    EXPECT_EQ(array.locationAtIndex(1), VKTEncodedDOMLocationMake(1, 0, 1));
    QList<qint64> ids;
    array.enumerateLocationsWithBlock([&](VKTEncodedDOMLocation l) { ids.append(l.elementID); });
    EXPECT_EQ(ids, (QList<qint64> { 3, 1 }));
}

} // namespace
