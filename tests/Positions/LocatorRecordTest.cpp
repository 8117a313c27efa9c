// The stored locator record: the exact bytes of each kind (checked against the golden records
// under tests/fixtures/Positions, which also seed the fuzz target), the round trip of all eight
// kinds through the registered transformer, and the records that read as no locator.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTLocatorType.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;
using Platform::MediaTime;
using Platform::MediaTimeRange;

namespace {

// Sends one locator of each kind from a factory through the writer and back through the readers,
// comparing bytes on the way out and isEqual on the way in. RecordCase rows supply the factory,
// type, size and expected bytes; hexBytes and fixture turn the two written forms into byte arrays.
// The reading half of the parameterised test feeds on the record its writing half has just made.
// BadRecordCase rows go straight to the readers, which must give a null pointer or an invalid
// QVariant. The single tests pin what rows do not show: negative offsets, the dropped flag, odd
// field values and refused input.
QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// An unreadable file yields an empty array. The record compared with it has already passed a check
// for a non-zero size, so a missing fixture fails the test instead of going unnoticed.
QByteArray fixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The HTML location 12 with offsets 0 and 5 fills the first sixteen payload bytes; the natural
// location 100 (64 in hex) and length 5 fill the last sixteen.
std::unique_ptr<VKTLocator> textLocator()
{
    return VKTTextLocator::locatorWithHTMLRange(
        VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(12, 0),
                         VKTHTMLLocationMakeWithTextOffset(12, 5)),
        VKTNaturalRangeMake(100, 5));
}

} // namespace

// The locator is held as a factory, not as an object, because the test needs separate instances:
// one to compare against and fresh ones to hand over to a VKTLocatorPtr.
struct RecordCase
{
    const char *name;
    std::function<std::unique_ptr<VKTLocator>()> make;
    VKTLocatorType type;
    // Counts the header too: "loc", a version byte and the type byte make five, and the payload
    // follows. Geo's 61 is 5 + 56, eight bytes for each of its seven values.
    qsizetype size;
    const char *fixture;
    const char *hex; // the whole record, or null where only the fixture pins it
};

class LocatorRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(LocatorRecord, WritesTheGoldenBytesAndReadsBackAnEqualLocator)
{
    const RecordCase &c = GetParam();
    const std::unique_ptr<VKTLocator> locator = c.make();
    // typeid looks through the base pointer at the object's own class, which is what the type
    // lookup goes by.
    EXPECT_EQ(VKTLocatorTypeForClass(typeid(*locator)), c.type);
    const QByteArray record = VKTLocatorDataTransformer::recordForLocator(locator.get());
    // An ASSERT, so a wrong size ends the test before the offsets and the prefix loop below rely
    // on the length.
    ASSERT_EQ(record.size(), c.size);
    EXPECT_EQ(record.left(5), QByteArray("loc\x01", 4) + char(c.type));
    if (c.hex) {
        EXPECT_EQ(record.toHex(' '), hexBytes(c.hex).toHex(' '));
    }
    EXPECT_EQ(record.toHex(' '), fixture(QString::fromLatin1(c.fixture)).toHex(' '));

    const auto transformer
        = Platform::ValueTransformer::valueTransformerForName(VKTLocatorDataTransformerName);
    ASSERT_TRUE(transformer);
    // The pointer takes over a newly made locator; the first one stays with the test for the
    // comparisons that follow.
    const QVariant stored
        = transformer->transformedValue(QVariant::fromValue(VKTLocatorPtr(c.make())));
    EXPECT_EQ(stored.toByteArray(), record);
    const QVariant read = transformer->reverseTransformedValue(stored);
    // A failed read gives an invalid QVariant, which cannot convert, so the test stops here before
    // anything is dereferenced.
    ASSERT_TRUE(read.canConvert<VKTLocatorPtr>());
    const VKTLocatorPtr back = read.value<VKTLocatorPtr>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(locator.get()));
    // Checked apart from isEqual, so that the class itself is known to survive the round trip.
    EXPECT_EQ(typeid(*back), typeid(*locator));
    // Bytes after the payload are ignored.
    const auto extended = VKTLocatorDataTransformer::locatorFromRecord(QByteArray(record + "tail"));
    ASSERT_TRUE(extended);
    EXPECT_TRUE(extended->isEqual(locator.get()));
    // The kind's own transformer answers the payload alone and reads the whole record.
    const auto own = VKTTransformerClassForLocatorType(c.type);
    ASSERT_TRUE(own);
    // mid(5) drops the header: for Time, 32 of the 37 bytes remain.
    EXPECT_EQ(own->transformedValue(QVariant::fromValue(VKTLocatorPtr(c.make()))).toByteArray(),
              record.mid(5));
    const QVariant ownRead = own->reverseTransformedValue(record);
    ASSERT_TRUE(ownRead.canConvert<VKTLocatorPtr>());
    EXPECT_TRUE(ownRead.value<VKTLocatorPtr>()->isEqual(locator.get()));
    // Every shorter record reads as no locator, through either transformer. Each prefix is a
    // copy of its own size, so that a read past its end shows under the sanitizer.
    for (qsizetype size = 0; size < record.size(); ++size) {
        // Runs from zero bytes to one byte short of the record, so the cuts fall inside the header
        // as well as inside the payload fields.
        const QByteArray prefix(record.constData(), size);
        EXPECT_EQ(VKTLocatorDataTransformer::locatorFromRecord(prefix), nullptr) << size;
        EXPECT_FALSE(own->reverseTransformedValue(prefix).isValid()) << size;
    }
}

// Numbers are little-endian: the double 1.0 is 000000000000F03F and the 64-bit integer 10 is
// 0A00000000000000. The two rectangle kinds differ in field order: ImageRect writes the rectangle
// and then the page, PDFRect the page and then the rectangle. Geo has no hex string, so its
// payload is pinned by the fixture alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LocatorRecord,
    ::testing::Values(
        RecordCase {
            "Geo",
            [] { return std::make_unique<VKTGeoLocator>(52.5, -13.25, 1000, 2, 90, 5000, 45); },
            VKTLocatorTypeGeo, 61, "record-geo.bin", nullptr },
        RecordCase {
            "ImageRect",
            [] { return std::make_unique<VKTImageRectLocator>(2, Platform::Rect(1, 2, 3, 4)); },
            VKTLocatorTypeImageRect, 45, "record-image-rect.bin",
            "6C6F630102 000000000000F03F 0000000000000040 0000000000000840 "
            "0000000000001040 0200000000000000" },
        RecordCase { "PDFText", [] { return std::make_unique<VKTPDFTextLocator>(1, 10, 2, 5); },
                     VKTLocatorTypePDFText, 37, "record-pdf-text.bin",
                     "6C6F630103 0100000000000000 0A00000000000000 0200000000000000 "
                     "0500000000000000" },
        RecordCase {
            "PDFRect",
            [] { return std::make_unique<VKTPDFRectLocator>(2, Platform::Rect(1, 2, 3, 4)); },
            VKTLocatorTypePDFRect, 45, "record-pdf-rect.bin",
            "6C6F630104 0200000000000000 000000000000F03F 0000000000000040 "
            "0000000000000840 0000000000001040" },
        RecordCase { "Time",
                     [] {
                         // A start of 300/600 is 0.5 s and a duration of 1200/600 is 2 s. The
                         // fractions are stored unreduced: 2C01 is 300, 5802 is 600 and B004 is
                         // 1200. Four zero bytes follow each 32-bit scale, so one time takes
                         // sixteen bytes.
                         return std::make_unique<VKTTimeLocator>(
                             MediaTimeRange(MediaTime::make(300, 600), MediaTime::make(1200, 600)));
                     },
                     VKTLocatorTypeTime, 37, "record-time.bin",
                     "6C6F630105 2C01000000000000 58020000 00000000 B004000000000000 58020000 "
                     "00000000" },
        RecordCase { "QHTML1Text",
                     [] {
                         return VKTQHTML1TextLocator::locatorWithNaturalRange({ 7, 3 });
                     },
                     VKTLocatorTypeQHTML1Text, 21, "record-qhtml1-text.bin",
                     "6C6F630106 0700000000000000 0300000000000000" },
        RecordCase { "CodeUnitText",
                     [] {
                         // Same payload layout as QHTML1Text, location and then length, so the
                         // type byte alone (07 against 06) tells the two records apart.
                         return VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ 9, 4 });
                     },
                     VKTLocatorTypeCodeUnitText, 21, "record-code-unit-text.bin",
                     "6C6F630107 0900000000000000 0400000000000000" },
        RecordCase { "Text", [] { return textLocator(); }, VKTLocatorTypeText, 37,
                     "record-text.bin",
                     "6C6F630108 0C000000 00000000 0C000000 05000000 6400000000000000 "
                     "0500000000000000" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LocatorRecordBytes, ElementLocationsWriteTheirNegativeOffsets)
{
    const auto locator = VKTTextLocator::locatorWithHTMLRange(
        VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(1, 0),
                         VKTHTMLLocationMakeWithElementLocation(3, VKTElementLocationAtEnd)),
        VKTNaturalRangeMake(0, 1));
    const QByteArray record = VKTLocatorDataTransformer::recordForLocator(locator.get());
    // Offset 13 is the five header bytes plus the eight of the start location. The end location
    // holds 3 and then FEFFFFFF, which is -2 as a signed 32-bit number: an element position is
    // stored in the field that otherwise holds a text offset.
    EXPECT_EQ(record.mid(13, 8).toHex(' '), hexBytes("03000000 FEFFFFFF").toHex(' '));
    EXPECT_TRUE(VKTLocatorDataTransformer::locatorFromRecord(record)->isEqual(locator.get()));
}

TEST(LocatorRecordBytes, TheTextLocatorLosesOnlyItsLegacyFlag)
{
    auto locator = VKTTextLocator::locatorWithNaturalRange({ 4, 2 });
    locator->setLegacyRangeDetected(true);
    const auto back = VKTLocatorDataTransformer::locatorFromRecord(
        VKTLocatorDataTransformer::recordForLocator(locator.get()));
    ASSERT_TRUE(back);
    // Holds although the flags differ, so equality takes no account of the flag and its loss needs
    // the separate check below.
    EXPECT_TRUE(back->isEqual(locator.get()));
    EXPECT_FALSE(static_cast<const VKTTextLocator &>(*back).legacyRangeDetected());
}

TEST(LocatorRecordBytes, FieldsAreReadAsTheyStand)
{
    // A time scale of 0 stays 0 and the locator measures it as 0 s.
    QByteArray record = hexBytes("6C6F630105 0A00000000000000 00000000 FFFFFFFF 0500000000000000 "
                                 "01000000 EEEEEEEE");
    const auto time = VKTLocatorDataTransformer::locatorFromRecord(record);
    ASSERT_TRUE(time);
    const auto &t = static_cast<const VKTTimeLocator &>(*time);
    EXPECT_EQ(t.startTimeValue(), 10);
    EXPECT_EQ(t.startTimeScale(), 0);
    EXPECT_EQ(t.durationTimeScale(), 1);
    // Offset 17 is 5 for the header, 8 for the start value and 4 for its scale. The FFFFFFFF read
    // there is written back as zeros, so reading and rewriting a record need not reproduce its
    // bytes.
    EXPECT_EQ(VKTLocatorDataTransformer::recordForLocator(time.get()).mid(17, 4),
              QByteArray(4, '\0'));
    // A PDF text range that ends before it starts.
    const auto pdf = VKTLocatorDataTransformer::locatorFromRecord(
        hexBytes("6C6F630103 0500000000000000 0000000000000000 0100000000000000 "
                 "0000000000000000"));
    ASSERT_TRUE(pdf);
    // Start page 5 and end page 1 come back unswapped, so code using a stored range cannot count
    // on the start preceding the end.
    EXPECT_EQ(static_cast<const VKTPDFTextLocator &>(*pdf).endPageIndex(), 1u);
}

struct BadRecordCase
{
    const char *name;
    QByteArray record;
};

class BadLocatorRecord : public ::testing::TestWithParam<BadRecordCase>
{
};

TEST_P(BadLocatorRecord, ReadsAsNoLocator)
{
    EXPECT_EQ(VKTLocatorDataTransformer::locatorFromRecord(GetParam().record), nullptr);
    const auto transformer
        = Platform::ValueTransformer::valueTransformerForName(VKTLocatorDataTransformerName);
    EXPECT_FALSE(transformer->reverseTransformedValue(GetParam().record).isValid());
}

// The same 37 bytes as the Text row above, valid as they stand, so a case that alters one part of
// them is refused for that part.
const QByteArray goodTextRecord
    = QByteArray::fromHex("6C6F6301080C000000000000000C000000050000006400000000000000"
                          "0500000000000000");

// Version2, Type0 and Type9 change one header byte and keep all 37 bytes, so length cannot be what
// turns them down. The explicit length 5 is needed for Type0: without it the literal would end
// before its zero byte and the payload would move up by one. The last two cases are one byte short
// of their kind: 36 of 37, and 5 + 55 = 60 of 61.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLocatorRecord,
    ::testing::Values(
        BadRecordCase { "Empty", QByteArray() }, BadRecordCase { "TwoBytes", QByteArray("lo") },
        BadRecordCase { "MagicAlone", QByteArray("loc") },
        BadRecordCase { "NoType", QByteArray("loc\x01", 4) },
        BadRecordCase { "WrongMagic", QByteArray("LOC") + goodTextRecord.mid(3) },
        BadRecordCase { "Version2", QByteArray("loc\x02", 4) + goodTextRecord.mid(4) },
        BadRecordCase { "Type0", QByteArray("loc\x01\x00", 5) + goodTextRecord.mid(5) },
        BadRecordCase { "Type9", QByteArray("loc\x01\x09", 5) + goodTextRecord.mid(5) },
        BadRecordCase { "TextOf36Bytes", goodTextRecord.left(36) },
        BadRecordCase { "GeoOf60Bytes", QByteArray("loc\x01\x01", 5) + QByteArray(55, '\0') }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LocatorRecordWriting, ClassesOutsideTheKindsAndMissingLocatorsWriteNothing)
{
    // Adds nothing but a class identity of its own. That is enough for the type lookup to answer
    // none, so a subclass of a storable kind is not written as its base.
    class DerivedText : public VKTTextLocator
    {
    public:
        using VKTTextLocator::VKTTextLocator;
    };
    const DerivedText derived(VKTNaturalRange { 1, 1 });
    EXPECT_EQ(VKTLocatorTypeForClass(typeid(derived)), VKTLocatorTypeNone);
    EXPECT_TRUE(VKTLocatorDataTransformer::recordForLocator(&derived).isNull());
    EXPECT_TRUE(VKTLocatorDataTransformer::recordForLocator(nullptr).isNull());
    VKTLocatorDataTransformer transformer;
    EXPECT_FALSE(transformer.transformedValue(QVariant()).isValid());
    // A variant holding something other than a locator or a byte array is answered with an invalid
    // variant in either direction.
    EXPECT_FALSE(transformer.transformedValue(QVariant(42)).isValid());
    EXPECT_FALSE(transformer.reverseTransformedValue(QVariant(42)).isValid());
    EXPECT_TRUE(transformer.allowsReverseTransformation());
    EXPECT_EQ(transformer.transformedValueClassName(), u"VKTLocator"_s);
    // Only the low byte of the type counts.
    EXPECT_NE(VKTTransformerClassForLocatorType(0x108), nullptr);
    // 0x100 has the low byte 0, which is no kind; 0x105 has the low byte 5 and finds the time
    // transformer.
    EXPECT_EQ(VKTTransformerClassForLocatorType(0x100), nullptr);
    EXPECT_EQ(VKTTransformerClassForLocatorType(0x105)->transformedValueClassName(),
              u"VKTTimeLocator"_s);
}
