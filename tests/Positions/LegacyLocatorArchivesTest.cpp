// The old keyed-archive form of locators: every kind this system writes reads back equal; the
// archives of older versions (a single-range text locator, the current PDF kinds holding legacy
// entries, missing entries) decode as the Part's table says; hostile archives (wrong entry
// types, foreign list elements, unknown classes, cycles) give no locator.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLegacyLocatorCoding.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;
using Platform::BoxedRange;
using Platform::BoxedRect;
using Platform::CodingPtr;

namespace {

// An archived object as older versions wrote it: a class name and the entries of its
// dictionary, written under the locators' single key.
class OldArchivedLocator : public Platform::Coding
{
public:
    OldArchivedLocator(QString className, QVariant entries)
        : m_className(std::move(className))
        , m_entries(std::move(entries))
    { }
    // The archive records this name in place of the C++ type, which lets one helper class stand
    // for any locator kind, and for names that no locator has.
    QString classNameForKeyedArchiver() const override { return m_className; }
    // Allows entries to be replaced after construction, which is needed to build an archive whose
    // object lists itself.
    void setEntries(QVariant entries) { m_entries = std::move(entries); }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        // An invalid variant writes no dictionary at all, which is a different archive from one
        // with an empty dictionary. The decoder has to cope with both.
        if (m_entries.isValid())
            coder.encodeObject(m_entries, VKTLegacyLocatorCoding::dictionaryKey());
    }

private:
    QString m_className;
    QVariant m_entries;
};

// Wraps the object as a CodingPtr in a variant, so the result can be the root of an archive or an
// element nested in another object's entries.
QVariant old(const QString &className, const QVariant &entries)
{
    return QVariant::fromValue(CodingPtr(std::make_shared<OldArchivedLocator>(className, entries)));
}

// Reports a failed encoding at once. Many callers expect a null locator in the end, and without
// this check a broken archive could look like a correctly refused one.
QByteArray archive(const QVariant &root)
{
    Platform::Error error;
    const QByteArray data
        = Platform::KeyedArchiver::archivedDataWithRootObject(root, false, &error);
    EXPECT_FALSE(data.isEmpty()) << error.debugDescription().toStdString();
    return data;
}

// Takes the whole way through real bytes: wraps the entries under the class name, archives them,
// and decodes the data with the production decoder. A null result is passed on, so callers must
// assert before they dereference it.
std::unique_ptr<VKTLocator> decodeOld(const QString &className, const QVariant &entries)
{
    return VKTLegacyLocatorCoding::locatorWithArchivedData(archive(old(className, entries)));
}

// Boxes the range as the typed value that the archive holds for range entries, as opposed to a
// dictionary of two numbers.
QVariant range(qint64 location, qint64 length)
{
    return QVariant::fromValue(BoxedRange { Platform::Range(location, length) });
}

QVariant rect(double x, double y, double w, double h)
{
    return QVariant::fromValue(BoxedRect { Platform::Rect(x, y, w, h) });
}

} // namespace

// The locator is made by a function, not stored, because test parameters have to be copyable and a
// unique_ptr is not.
struct RoundTripCase
{
    const char *name;
    std::function<std::unique_ptr<VKTLocator>()> make;
};

class LegacyArchiveRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(LegacyArchiveRoundTrip, ReadsBackEqual)
{
    // Three steps, each needing the one before: make the locator, archive it, decode the bytes.
    // The ASSERTs stop the test before empty data is decoded or a null result is dereferenced.
    const auto locator = GetParam().make();
    Platform::Error error;
    const QByteArray data = VKTLegacyLocatorCoding::archivedDataWithLocator(*locator, &error);
    ASSERT_FALSE(data.isEmpty()) << error.debugDescription().toStdString();
    const auto back = VKTLegacyLocatorCoding::locatorWithArchivedData(data, &error);
    ASSERT_TRUE(back) << error.debugDescription().toStdString() << " "
                      << error.userInfo()
                             .value(Platform::LocalizedFailureReasonErrorKey)
                             .toString()
                             .toStdString();
    // The comparison is between two separate objects, so it rests on the values that went through
    // the archive.
    EXPECT_TRUE(back->isEqual(locator.get())) << back->className().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LegacyArchiveRoundTrip,
    ::testing::Values(
        RoundTripCase { "Text",
                        [] {
                            // The end's element ID, 0xFFFFFFF0, does not fit a signed 32-bit
                            // integer. Reading it back through one would change its value and fail
                            // the comparison. The range also mixes a text offset with an element
                            // boundary, so both forms of location are covered.
                            return VKTTextLocator::locatorWithHTMLRange(
                                VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(4, 2),
                                                 VKTHTMLLocationMakeWithElementLocation(
                                                     0xFFFFFFF0u, VKTElementLocationAtEnd)),
                                VKTNaturalRangeMake(10, 3));
                        } },
        RoundTripCase { "QHTML1Text",
                        [] {
                            return VKTQHTML1TextLocator::locatorWithNaturalRange({ 5, 6 });
                        } },
        RoundTripCase { "CodeUnitText",
                        [] {
                            return VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ 7, 8 });
                        } },
        RoundTripCase { "ImageRect",
                        [] {
                            // A fractional x and a negative y show that the rectangle is neither
                            // rounded nor clamped on its way through the archive.
                            return std::make_unique<VKTImageRectLocator>(
                                3, Platform::Rect(1.5, -2, 30, 40));
                        } },
        RoundTripCase { "Time",
                        [] {
                            // The start is -300 at a scale of 600, half a second before zero, so
                            // the sign has to survive. Value and scale are separate entries in the
                            // archive.
                            return std::make_unique<VKTTimeLocator>(
                                Platform::MediaTimeRange(Platform::MediaTime::make(-300, 600),
                                                         Platform::MediaTime::make(1200, 600)));
                        } },
        RoundTripCase {
            "Geo",
            [] { return std::make_unique<VKTGeoLocator>(52.5, -13.25, 800, -1, 10, 20, 30); } },
        RoundTripCase { "LegacyComposite",
                        [] {
                            // The text list is absent here, not empty. The two compare as unequal,
                            // so the decoder must bring the list back as absent.
                            return std::make_unique<VKTLegacyPDFLocator>(
                                std::nullopt,
                                VKTLegacyPDFLocator::RectLocators {
                                    VKTLegacyPDFRectLocator(2, Platform::Rect(1, 2, 3, 4)) });
                        } },
        RoundTripCase { "LegacyCompositeWithRuns",
                        [] {
                            // The opposite case: the rectangle list is present but empty and must
                            // come back present. Dropping it as empty would make the locator
                            // unequal to the original.
                            return std::make_unique<VKTLegacyPDFLocator>(
                                VKTLegacyPDFLocator::TextLocators {
                                    VKTLegacyPDFTextLocator(1, Platform::Range(4, 5)),
                                    VKTLegacyPDFTextLocator(2, Platform::Range(0, 1)) },
                                VKTLegacyPDFLocator::RectLocators {});
                        } }),
    [](const auto &info) { return std::string(info.param.name); });

// The "range" entry decides the kind, not the class name: an archive named VKTTextLocator that
// holds it decodes as a VKTQHTML1TextLocator. The natural range is taken from that entry as {12,
// 4}, and the HTML range beside it with element 9 does not appear in the result.
TEST(LegacyArchives, ASingleRangeTextLocatorBecomesAQHTML1Locator)
{
    const auto locator = decodeOld(
        u"VKTTextLocator"_s,
        QVariantMap {
            { u"range"_s, range(12, 4) },
            { u"HTMLRange"_s, QVariantMap { { u"HTMLRangeStartElementID"_s, qint64(9) } } } });
    ASSERT_TRUE(locator);
    // This has to be an ASSERT, since the static_cast below is valid only for exactly this class.
    ASSERT_EQ(locator->className(), u"VKTQHTML1TextLocator"_s);
    EXPECT_EQ(static_cast<const VKTQHTML1TextLocator &>(*locator).naturalRange(),
              VKTNaturalRangeMake(12, 4));
}

TEST(LegacyArchives, MissingEntriesReadAsZero)
{
    // Only the natural range is stored. With no "range" entry the archive is not taken for the
    // single-range form, so it stays a VKTTextLocator and its HTML range is the default one.
    const auto text
        = decodeOld(u"VKTTextLocator"_s,
                    QVariantMap { { u"naturalRange"_s,
                                    QVariantMap { { u"naturalRangeLocation"_s, qint64(3) },
                                                  { u"naturalRangeLength"_s, qint64(2) } } } });
    ASSERT_TRUE(text);
    ASSERT_EQ(text->className(), u"VKTTextLocator"_s);
    EXPECT_EQ(static_cast<const VKTTextLocator &>(*text).HTMLRange(), VKTHTMLRange {});
    EXPECT_EQ(static_cast<const VKTTextLocator &>(*text).naturalRange(), VKTNaturalRangeMake(3, 2));
    EXPECT_FALSE(static_cast<const VKTTextLocator &>(*text).legacyRangeDetected());

    // The duration has a value but no scale. The scale reads as 0 and the value 7 is kept as it
    // stands; the pair is not turned into a zero or invalid duration.
    const auto time = decodeOld(u"VKTTimeLocator"_s,
                                QVariantMap { { u"startTimeValue"_s, qint64(5) },
                                              { u"startTimeScale"_s, qint64(1) },
                                              { u"durationTimeValue"_s, qint64(7) } });
    ASSERT_TRUE(time);
    EXPECT_EQ(static_cast<const VKTTimeLocator &>(*time).durationTimeScale(), 0);
    EXPECT_EQ(static_cast<const VKTTimeLocator &>(*time).durationTimeValue(), 7);

    // An invalid variant means that the archive has no dictionary whatsoever. That still gives a
    // locator, with all seven numbers zero.
    const auto geo = decodeOld(u"VKTGeoLocator"_s, QVariant());
    ASSERT_TRUE(geo);
    EXPECT_TRUE(geo->isEqual(std::make_unique<VKTGeoLocator>(0, 0, 0, 0, 0, 0, 0).get()));
}

// The names of the current PDF kinds occur in old archives with legacy entries inside. Such
// archives decode to the legacy classes, alone or within a composite, and only pdfLocator() leads
// on to a current kind.
TEST(LegacyArchives, CurrentPDFKindsDecodeAsTheLegacyLocatorsTheyHold)
{
    // There is no "pageIndex" entry, so the page reads as 0.
    const auto rectOnly
        = decodeOld(u"VKTPDFRectLocator"_s, QVariantMap { { u"rect"_s, rect(1, 2, 3, 4) } });
    ASSERT_TRUE(rectOnly);
    EXPECT_TRUE(rectOnly->isEqual(
        std::make_unique<VKTLegacyPDFRectLocator>(0, Platform::Rect(1, 2, 3, 4)).get()));

    const auto run
        = decodeOld(u"VKTPDFTextLocator"_s,
                    QVariantMap { { u"pageIndex"_s, qint64(2) }, { u"range"_s, range(5, 6) } });
    ASSERT_TRUE(run);
    EXPECT_TRUE(
        run->isEqual(std::make_unique<VKTLegacyPDFTextLocator>(2, Platform::Range(5, 6)).get()));

    // The text list as the null marker and one rectangle, archived under the current class.
    const auto composite = decodeOld(
        u"VKTPDFLocator"_s,
        QVariantMap { { u"textLocators"_s, Platform::nullMarker() },
                      { u"rectLocators"_s,
                        QVariantList { old(u"VKTPDFRectLocator"_s,
                                           QVariantMap { { u"pageIndex"_s, qint64(1) },
                                                         { u"rect"_s, rect(0, 0, 5, 5) } }) } } });
    ASSERT_TRUE(composite);
    ASSERT_EQ(composite->className(), u"VKTLegacyPDFLocator"_s);
    const auto &legacy = static_cast<const VKTLegacyPDFLocator &>(*composite);
    // The null marker stands for an absent list, so textLocators() has no value. An empty list
    // would have given a value with no elements.
    EXPECT_FALSE(legacy.textLocators().has_value());
    ASSERT_TRUE(legacy.rectLocators().has_value());
    ASSERT_EQ(legacy.rectLocators()->size(), 1u);
    EXPECT_EQ(legacy.rectLocators()->front().pageIndex(), 1u);
    // The composite holds exactly one rectangle, so the conversion gives a current rectangle
    // locator with the same page and rectangle.
    EXPECT_TRUE(legacy.pdfLocator()->isEqual(
        std::make_unique<VKTPDFRectLocator>(1, Platform::Rect(0, 0, 5, 5)).get()));
}

TEST(LegacyArchives, ReportedConditionsStillAnswerAsThePartSays)
{
    // The sink must exist before the first decode, or that decode's report would not be captured.
    Platform::CapturingDiagnosticsSink sink;
    // The only entry is one the kind does not know, so there is nothing to build a locator from.
    // The answer is null together with a report, not a locator of zeros.
    EXPECT_EQ(decodeOld(u"VKTPDFTextLocator"_s, QVariantMap { { u"other"_s, qint64(1) } }),
              nullptr);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_TRUE(
        sink.lines().last().message.startsWith(u"Unsupported decoding for <VKTPDFTextLocator"_s));

    // Emptying the sink makes sure that the line examined next comes from the second decode and
    // not from the first.
    sink.clear();
    // An empty text list and no rectangle list is reported as invalid, yet the locator is still
    // returned.
    const auto empty = decodeOld(u"VKTLegacyPDFLocator"_s,
                                 QVariantMap { { u"textLocators"_s, QVariantList {} } });
    ASSERT_TRUE(empty);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_TRUE(sink.lines().last().message.startsWith(u"Invalid legacy PDF locator:"_s));
    // Asked last on purpose of order: a conversion that fails writes a report of its own, which
    // would become the last line and hide the one checked above.
    EXPECT_EQ(static_cast<const VKTLegacyPDFLocator &>(*empty).pdfLocator(), nullptr);
}

TEST(LegacyArchives, TheCurrentPDFKindsCannotBeWritten)
{
    Platform::CapturingDiagnosticsSink sink;
    Platform::Error error;
    // Writing fails in three visible ways: the data is empty, the error is set, and an event is
    // recorded. Nothing is thrown.
    EXPECT_TRUE(
        VKTLegacyLocatorCoding::archivedDataWithLocator(VKTPDFTextLocator(0, 1, 0, 2), &error)
            .isEmpty());
    EXPECT_FALSE(error.isNull());
    // The error argument is left out here, so the refusal must also work for a caller that does
    // not ask for the reason.
    EXPECT_TRUE(VKTLegacyLocatorCoding::archivedDataWithLocator(
                    VKTPDFRectLocator(0, Platform::Rect(0, 0, 1, 1)))
                    .isEmpty());
    ASSERT_FALSE(sink.events().isEmpty());
    // Two calls have failed by now, so first() is needed to look at the event of the text locator.
    // The message is in the event's properties.
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .contains(u"Unsupported encoding for <VKTPDFTextLocator"_s));
}

// The bytes are made by a function that runs inside the test, so that a failing expectation in
// archive() is counted against the case that caused it.
struct HostileArchiveCase
{
    const char *name;
    std::function<QByteArray()> data;
};

class HostileLegacyArchive : public ::testing::TestWithParam<HostileArchiveCase>
{
};

TEST_P(HostileLegacyArchive, GivesNoLocator)
{
    // Refusal means a null result without an exception; no error argument is passed, so none is
    // required.
    EXPECT_EQ(VKTLegacyLocatorCoding::locatorWithArchivedData(GetParam().data()), nullptr);
}

// The cases go wrong at different depths: bytes that form no archive, entries of the wrong type,
// objects of the wrong class inside a list, an unknown class as root, and a well-formed archive
// whose root is a string. A missing entry reads as zero, but an entry of the wrong type must
// refuse the whole locator.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileLegacyArchive,
    ::testing::Values(
        HostileArchiveCase { "NotAnArchive", [] { return QByteArray("bplist00garbage"); } },
        HostileArchiveCase { "Truncated",
                             [] {
                                 // Starts from an archive that is good and drops its last nine
                                 // bytes, so the beginning of the data is still intact.
                                 return VKTLegacyLocatorCoding::archivedDataWithLocator(
                                            VKTCodeUnitTextLocator(Platform::Range(1, 2)))
                                     .chopped(9);
                             } },
        HostileArchiveCase { "HTMLRangeNotADictionary",
                             [] {
                                 // The number 3 stands where a dictionary belongs. It must not be
                                 // treated like a missing HTML range, which would be accepted.
                                 return archive(old(u"VKTTextLocator"_s,
                                                    QVariantMap { { u"HTMLRange"_s, qint64(3) } }));
                             } },
        HostileArchiveCase { "DictionaryNotADictionary",
                             [] { return archive(old(u"VKTGeoLocator"_s, QVariantList {})); } },
        HostileArchiveCase { "RectOfTheWrongType",
                             [] {
                                 // The entry has the right key but holds a string in place of a
                                 // boxed rectangle.
                                 return archive(old(u"VKTImageRectLocator"_s,
                                                    QVariantMap { { u"rect"_s, u"big"_s } }));
                             } },
        HostileArchiveCase {
            "ForeignListElement",
            [] {
                // A time locator decodes well on its own, but it is no text run. Being a locator
                // class is therefore not enough; the elements must be of the kind the list is for.
                return archive(old(
                    u"VKTLegacyPDFLocator"_s,
                    QVariantMap { { u"textLocators"_s,
                                    QVariantList { old(u"VKTTimeLocator"_s, QVariantMap {}) } } }));
            } },
        HostileArchiveCase { "ListNotAList",
                             [] {
                                 // A number stands where the list of rectangles belongs.
                                 return archive(old(u"VKTLegacyPDFLocator"_s,
                                                    QVariantMap { { u"rectLocators"_s, 5.0 } }));
                             } },
        HostileArchiveCase {
            "CompositeListingItself",
            [] {
                // Created without entries, because the object has to exist before it can be put
                // into its own list.
                auto composite
                    = std::make_shared<OldArchivedLocator>(u"VKTLegacyPDFLocator"_s, QVariant());
                const QVariant self = QVariant::fromValue(CodingPtr(composite));
                // From here on the composite owns its entries, and they own the composite through
                // the shared pointer. The decoder meets the object again while it is still
                // decoding it and must end with a refusal, not with endless recursion.
                composite->setEntries(QVariantMap { { u"rectLocators"_s, QVariantList { self } } });
                // The bytes have to be taken while the cycle is in place; they keep it after the
                // objects are taken apart.
                const QByteArray data = archive(self);
                composite->setEntries(QVariant()); // break the cycle so that the test does not leak
                return data;
            } },
        HostileArchiveCase { "UnknownClass",
                             [] { return archive(old(u"TKEvilLocator"_s, QVariantMap {})); } },
        HostileArchiveCase { "PlainRoot", [] { return archive(QVariant(u"text"_s)); } }),
    [](const auto &info) { return std::string(info.param.name); });

// The file name serves twice: it finds the stored archive and it supplies the name of the test.
struct StoredArchiveCase
{
    const char *fixture;
    std::function<std::unique_ptr<VKTLocator>()> expected;
};

class StoredLegacyArchive : public ::testing::TestWithParam<StoredArchiveCase>
{
};

// The stored archives under tests/fixtures/Positions, which also seed the fuzz target.
TEST_P(StoredLegacyArchive, DecodesAsExpected)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s
               + QString::fromLatin1(GetParam().fixture));
    // Stops here if the file cannot be opened, so that a missing fixture is not mistaken for a
    // decoding failure.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Platform::Error error;
    const auto locator = VKTLegacyLocatorCoding::locatorWithArchivedData(file.readAll(), &error);
    ASSERT_TRUE(locator) << error.debugDescription().toStdString();
    const auto expected = GetParam().expected();
    EXPECT_TRUE(locator->isEqual(expected.get())) << locator->className().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StoredLegacyArchive,
    ::testing::Values(
        StoredArchiveCase { "legacy-text.plist",
                            [] {
                                return VKTTextLocator::locatorWithHTMLRange(
                                    VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(12, 0),
                                                     VKTHTMLLocationMakeWithElementLocation(
                                                         3, VKTElementLocationAtEnd)),
                                    VKTNaturalRangeMake(100, 5));
                            } },
        StoredArchiveCase { "legacy-single-range-text.plist",
                            [] {
                                // The stored counterpart of the single-range case: the expected
                                // kind is VKTQHTML1TextLocator, and a VKTTextLocator would fail
                                // the comparison.
                                return VKTQHTML1TextLocator::locatorWithNaturalRange({ 12, 4 });
                            } },
        StoredArchiveCase { "legacy-time.plist",
                            [] {
                                return std::make_unique<VKTTimeLocator>(
                                    Platform::MediaTimeRange(Platform::MediaTime::make(300, 600),
                                                             Platform::MediaTime::make(1200, 600)));
                            } },
        StoredArchiveCase {
            "legacy-geo.plist",
            [] { return std::make_unique<VKTGeoLocator>(52.5, -13.25, 1000, 2, 90, 5000, 45); } },
        StoredArchiveCase { "legacy-code-unit-text.plist",
                            [] {
                                return VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ 9, 4 });
                            } },
        StoredArchiveCase {
            "legacy-image-rect.plist",
            [] { return std::make_unique<VKTImageRectLocator>(2, Platform::Rect(1, 2, 3, 4)); } },
        StoredArchiveCase { "legacy-pdf-composite.plist",
                            [] {
                                // The rectangle list is expected to be absent. An empty one would
                                // make the two composites unequal.
                                return std::make_unique<VKTLegacyPDFLocator>(
                                    VKTLegacyPDFLocator::TextLocators {
                                        VKTLegacyPDFTextLocator(1, Platform::Range(10, 5)),
                                        VKTLegacyPDFTextLocator(2, Platform::Range(0, 7)) },
                                    std::nullopt);
                            } },
        StoredArchiveCase { "legacy-pdf-rect.plist",
                            [] {
                                // A lone rectangle is expected as a legacy rectangle locator
                                // itself, not wrapped in a composite.
                                return std::make_unique<VKTLegacyPDFRectLocator>(
                                    0, Platform::Rect(1, 2, 3, 4));
                            } }),
    [](const auto &info) {
        // Test names in GoogleTest may not contain dots or hyphens, so the extension is cut off
        // and the hyphens are erased: "legacy-time.plist" becomes "legacytime". The results must
        // stay distinct, since duplicate names are refused.
        std::string name = info.param.fixture;
        name = name.substr(0, name.find('.'));
        std::erase(name, '-');
        return name;
    });

TEST(LegacyArchives, OnlyLocatorClassesAreAllowedInside)
{
    // A class the program can decode, but not as part of a locator.
    class ForeignCoding : public Platform::Coding
    {
    public:
        QString classNameForKeyedArchiver() const override { return u"TKForeignValue"_s; }
        void encodeWithCoder(Platform::KeyedArchiver &) const override { }
    };
    // With the class registered, the unarchiver knows how to build it. The refusal below therefore
    // comes from the set of classes allowed in a locator and not from an unknown name.
    Platform::KeyedUnarchiver::registerClass(u"TKForeignValue"_s, {}, [](auto &) {
        return CodingPtr(std::make_shared<ForeignCoding>());
    });
    // The foreign object sits under an extra key next to a valid page index, inside a locator of a
    // known kind, so the root alone gives no ground for refusal.
    const QByteArray data = archive(
        old(u"VKTImageRectLocator"_s,
            QVariantMap { { u"pageIndex"_s, qint64(1) },
                          { u"extra"_s,
                            QVariant::fromValue(CodingPtr(std::make_shared<ForeignCoding>())) } }));
    Platform::Error error;
    EXPECT_EQ(VKTLegacyLocatorCoding::locatorWithArchivedData(data, &error), nullptr);
    // The error code separates this refusal from other reasons for a null result.
    EXPECT_EQ(error.code(), Platform::CoderReadCorruptError);
    // The registration outlives the test unless it is removed. The checks above are EXPECTs, which
    // let the test run on to this line even when they fail.
    Platform::KeyedUnarchiver::unregisterClass(u"TKForeignValue"_s);
}
