// Positions of version 1 files: the segment positions of the older Windows editions placed on
// the legacy text's EDR table (ordered ends, offsets the table does not know, the early
// editions' missing end segments), and quotations and transcript positions of version 1 files
// imported over a real library.

#include "ImportFixture.h"

#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"

#include <QHash>

#include <limits>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;
using Attributes = VKTHPRXAttributesToRangeConverter::Attributes;

// Three segments: "Hello" (1), "world" (2), "again" (4); segment 3 is missing.
const QByteArray segmentsQHTML1 = "<html><body><p id=\"1\">Hello</p><p id=\"2\">world</p>"
                                  "<p id=\"4\">again</p></body></html>";

Attributes segments(qint64 s, qint64 so, std::optional<qint64> e = {},
                    std::optional<qint64> eo = {})
{
    Attributes attributes { { u"sSegment"_s, QString::number(s) },
                            { u"sOffset"_s, QString::number(so) } };
    if (e)
        attributes.insert(u"eSegment"_s, QString::number(*e));
    if (eo)
        attributes.insert(u"eOffset"_s, QString::number(*eo));
    return attributes;
}

TEST(HPRXWindowsSegments, SegmentPositionsArePlacedOnTheLegacyText)
{
    VKTHPRXRangeConverters::install();
    VKTTextImportHelper helper;
    ASSERT_TRUE(helper.createEDRLookupTableForContentData(segmentsQHTML1));
    const QString text = helper.currentTextLookupTable()->string();
    ASSERT_EQ(text.indexOf(u"world"_s), 6) << text.toStdString();
    ASSERT_EQ(text.indexOf(u"again"_s), 12) << text.toStdString();

    const VKTHPRXCreatorInfo current(VKTHPRXCreatorPlatformStringWindows, 7, 5, 11);
    const VKTHPRXCreatorInfo early(VKTHPRXCreatorPlatformStringWindows, 7, 5, 1);
    const VKTHPRXCreatorInfo notEarly(VKTHPRXCreatorPlatformStringWindows, 7, 5, 2);
    // Each component at most 7, 5 and 1: 7.4.3 is past the revision, 6.5.1 is early.
    const VKTHPRXCreatorInfo ordered(VKTHPRXCreatorPlatformStringWindows, 7, 4, 3);
    const VKTHPRXCreatorInfo older(VKTHPRXCreatorPlatformStringWindows, 6, 5, 1);
    const VKTHPRXCreatorInfo windows8(VKTHPRXCreatorPlatformStringWindows, 8, 0, 0);
    const NaturalRangeCase cases[] = {
        { "within one segment", current, segments(1, 1, 1, 4), VKTNaturalRangeMake(1, 3), {} },
        { "end first in one segment",
          current,
          segments(1, 4, 1, 1),
          VKTNaturalRangeMake(1, 3),
          {} },
        { "across segments", current, segments(1, 2, 2, 3), VKTNaturalRangeMake(2, 7), {} },
        { "end first across segments",
          current,
          segments(2, 3, 1, 2),
          VKTNaturalRangeMake(2, 7),
          {} },
        { "no end: an empty range", current, segments(2, 2), VKTNaturalRangeMake(8, 0), {} },
        // The table knows offset 5 of "Hello", not 6: one character after 5.
        { "an offset one past what the table knows",
          current,
          segments(1, 0, 1, 6),
          VKTNaturalRangeMake(0, 6),
          {} },
        { "a start segment the text lacks", current, segments(9, 0, 9, 2),
          VKTNaturalRangeMakeNone(),
          u"s 9 0  e 9 2  Failed to convert start segment to natural range."_s },
        // Segment 3 is missing: the early editions' end falls back to segment 2's start, one
        // character on.
        { "7.5.1: a missing end segment is the one before",
          early,
          segments(1, 0, 3, 0),
          VKTNaturalRangeMake(0, 7),
          {} },
        { "6.5.1 is early", older, segments(1, 0, 3, 0), VKTNaturalRangeMake(0, 7), {} },
        { "7.5.2: a missing end segment fails", notEarly, segments(1, 0, 3, 0),
          VKTNaturalRangeMakeNone(),
          u"s 1 0  e 3 0  Failed to convert end segment to natural range."_s },
        { "7.4.3 is not early", ordered, segments(1, 0, 3, 2), VKTNaturalRangeMakeNone(),
          u"s 1 0  e 3 2  Failed to convert end segment to natural range."_s },
        { "the start and end of a segment",
          current,
          segments(2, 0, 2, 5),
          VKTNaturalRangeMake(6, 5),
          {} },
        { "from the end of one segment to the start of the next",
          current,
          segments(1, 5, 2, 0),
          VKTNaturalRangeMake(5, 1),
          {} },
        // Only the position's own names count: others beside them, a longer name and one in
        // another case are passed over.
        { "other attributes beside the position",
          current,
          { { u"id"_s, u"q_1_2"_s },
            { u"sSegment"_s, u"1"_s },
            { u"sSegmentX"_s, u"4"_s },
            { u"SSegment"_s, u"4"_s },
            { u"sOffset"_s, u"1"_s },
            { u"eSegment"_s, u"1"_s },
            { u"eOffset"_s, u"4"_s },
            { u"offset"_s, u"3"_s } },
          VKTNaturalRangeMake(1, 3),
          {} },
        { "an end in another case is no end",
          current,
          { { u"sSegment"_s, u"2"_s },
            { u"sOffset"_s, u"2"_s },
            { u"ESegment"_s, u"4"_s },
            { u"EOFFSET"_s, u"3"_s } },
          VKTNaturalRangeMake(8, 0),
          {} },
        { "an end segment the text lacks", current, segments(1, 0, 9, 2), VKTNaturalRangeMakeNone(),
          u"s 1 0  e 9 2  Failed to convert end segment to natural range."_s },
        { "Windows 8 has no segment positions", windows8, segments(1, 0, 1, 2),
          VKTNaturalRangeMakeNone(),
          u"Unable to create natural range converter for creatorInfo configuration: "
          u"VKTHPRXCreatorInfo  Tavrel for Windows 8.0.0"_s },
    };
    expectNaturalRanges(helper, cases, VKTHPRXDefinition::version11, VKTNaturalRangeMake(1, 1));

    // A text without an EDR table (an HTML table) is no text of segments.
    VKTTextImportHelper html;
    ASSERT_TRUE(html.createTextLookupTableForContentData(segmentsQHTML1));
    VKTNaturalRange range;
    QString failure;
    EXPECT_FALSE(html.makeNaturalRange(
        &range, segments(1, 0),
        VKTHPRXPositionDefinition(VKTHPRXDefinition(VKTHPRXDefinition::version11, current)), true,
        &failure));
    EXPECT_EQ(failure, u"textLookupTable must be an VKTEDRLookupTable"_s);
}

// An element without text has no offsets: a position in it is placed at the element's start,
// an end one character on.
TEST(HPRXWindowsSegments, AnEmptySegmentIsOnePlace)
{
    VKTHPRXRangeConverters::install();
    VKTTextImportHelper helper;
    ASSERT_TRUE(helper.createEDRLookupTableForContentData(
        "<html><body><p id=\"1\">Hello</p><p id=\"2\"></p><p id=\"3\">again</p></body></html>"));
    const QString text = helper.currentTextLookupTable()->string();
    const qsizetype again = text.indexOf(u"again"_s);
    ASSERT_GT(again, 5) << text.toStdString();
    const VKTHPRXCreatorInfo current(VKTHPRXCreatorPlatformStringWindows, 7, 5, 11);
    const NaturalRangeCase cases[] = {
        { "the empty segment alone", current, segments(2, 0, 2, 0), VKTNaturalRangeMake(5, 0), {} },
        { "from the empty segment to the next",
          current,
          segments(2, 0, 3, 5),
          VKTNaturalRangeMake(5, quint64(again) + 5 - 5),
          {} },
        { "from the segment before into the empty one",
          current,
          segments(1, 2, 2, 0),
          VKTNaturalRangeMake(2, 4),
          {} },
    };
    expectNaturalRanges(helper, cases, VKTHPRXDefinition::version11, VKTNaturalRangeMake(1, 1));
}

// A position reads its own attribute names only, exactly as written, whatever else the element
// carries; the values leniently (blanks, a sign, leading zeros, the digits before other text).
TEST(HPRXPositionAttributes, OnlyThePositionsOwnNamesAreRead)
{
    VKTHPRXRangeConverters::install();
    VKTTextImportHelper helper;
    ASSERT_TRUE(helper.createEDRLookupTableForContentData(segmentsQHTML1));
    const VKTHPRXCreatorInfo mac(VKTHPRXCreatorPlatformStringMac, 1, 7, 0);
    const VKTHPRXCreatorInfo windows(VKTHPRXCreatorPlatformStringWindows, 7, 5, 11);
    const NaturalRangeCase cases[] = {
        { "loc before start",
          mac,
          { { u"start"_s, u"5"_s }, { u"loc"_s, u"2"_s }, { u"len"_s, u"3"_s } },
          VKTNaturalRangeMake(2, 3),
          {} },
        { "a loc without digits is 0, not the start",
          mac,
          { { u"loc"_s, u"x"_s }, { u"start"_s, u"5"_s }, { u"len"_s, u"3"_s } },
          VKTNaturalRangeMake(0, 3),
          {} },
        { "an empty loc is 0",
          mac,
          { { u"loc"_s, u""_s }, { u"len"_s, u"3"_s } },
          VKTNaturalRangeMake(0, 3),
          {} },
        { "names in another case are no names",
          mac,
          { { u"Loc"_s, u"1"_s }, { u"START"_s, u"1"_s }, { u"len"_s, u"3"_s } },
          VKTNaturalRangeMakeNone(),
          u"Undefined text locator location"_s },
        { "near names are passed over",
          mac,
          { { u""_s, u"9"_s },
            { u"lo"_s, u"9"_s },
            { u"locX"_s, u"9"_s },
            { u"len "_s, u"9"_s },
            { u"length"_s, u"9"_s },
            { u"start"_s, u"4"_s },
            { u"len"_s, u"2"_s } },
          VKTNaturalRangeMake(4, 2),
          {} },
        { "blanks, a sign and leading zeros",
          mac,
          { { u"loc"_s, u" +004"_s }, { u"len"_s, u"\t02x9"_s } },
          VKTNaturalRangeMake(4, 2),
          {} },
        { "a digit of another script is none",
          mac,
          { { u"loc"_s, u"\uFF13"_s }, { u"len"_s, u"1"_s } },
          VKTNaturalRangeMake(0, 1),
          {} },
        { "a location past the range of numbers",
          mac,
          { { u"loc"_s, u"99999999999999999999"_s }, { u"len"_s, u"1"_s } },
          VKTNaturalRangeMakeNone(),
          u"Text locator location 99999999999999999999 or length 1 is out of range"_s },
        { "segments with blanks, signs and leading zeros",
          windows,
          { { u"sSegment"_s, u" 01"_s },
            { u"sOffset"_s, u"+1"_s },
            { u"eSegment"_s, u"001"_s },
            { u"eOffset"_s, u"04"_s } },
          VKTNaturalRangeMake(1, 3),
          {} },
        { "an end offset alone stays in the start segment",
          windows,
          { { u"sSegment"_s, u"2"_s }, { u"sOffset"_s, u"1"_s }, { u"eOffset"_s, u"4"_s } },
          VKTNaturalRangeMake(7, 3),
          {} },
        { "an end segment alone keeps the start offset",
          windows,
          { { u"sSegment"_s, u"1"_s }, { u"sOffset"_s, u"2"_s }, { u"eSegment"_s, u"2"_s } },
          VKTNaturalRangeMake(2, 6),
          {} },
        { "no start segment is segment 0",
          windows,
          { { u"sOffset"_s, u"1"_s }, { u"eSegment"_s, u"1"_s }, { u"eOffset"_s, u"3"_s } },
          VKTNaturalRangeMakeNone(),
          u"s 0 1  e 1 3  Failed to convert start segment to natural range."_s },
        { "a segment past the range of numbers",
          windows,
          { { u"sSegment"_s, u"99999999999999999999"_s }, { u"sOffset"_s, u"0"_s } },
          VKTNaturalRangeMakeNone(),
          u"s 9223372036854775807 0  e 9223372036854775807 0  Failed to convert start segment "
          u"to natural range."_s },
    };
    expectNaturalRanges(helper, cases, VKTHPRXDefinition::version11, VKTNaturalRangeMake(1, 1));
}

// Position numbers are read leniently: blanks, a sign and the leading digits; digits past the
// 64-bit range give its bound, never a wrapped value.
TEST(HPRXPositionNumbers, LeadingDigitsUpToTheBound)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct
    {
        QString text;
        qint64 value;
    } rows[] = {
        { QString(), 0 },
        { u""_s, 0 },
        { u"abc"_s, 0 },
        { u"- 5"_s, 0 },
        { u"\u00A0\u20035"_s, 5 },
        { u"\uFF15"_s, 0 },
        { u" \t 42x7"_s, 42 },
        { u"+17"_s, 17 },
        { u"-17"_s, -17 },
        { u"007"_s, 7 },
        { u"922337203685477580"_s, 922337203685477580 },
        { u"9223372036854775806"_s, max - 1 },
        { u"9223372036854775807"_s, max },
        { u"9223372036854775808"_s, max },
        { u"9223372036854775810"_s, max },
        { u"92233720368547758070"_s, max },
        { u"99999999999999999999"_s, max },
        { u"-9223372036854775807"_s, -max },
        { u"-9223372036854775808"_s, min },
        { u"-99999999999999999999"_s, min },
    };
    for (const auto &row : rows)
        EXPECT_EQ(VKTHPRX2Support::hprx2LenientInteger(row.text), row.value)
            << row.text.toStdString();
}

// Tablet positions are UTF-16 code units of the text: a character outside the basic plane
// is two of them and one natural character.
TEST(HPRXTabletCodeUnits, CodeUnitRangesArePlacedOnTheText)
{
    VKTHPRXRangeConverters::install();
    VKTTextImportHelper helper;
    ASSERT_TRUE(helper.createEDRLookupTableForContentData(
        u"<html><body id='0'><p id='1'><span id='2'>a\U0001F600bc</span></p></body></html>"_s
            .toUtf8()));
    ASSERT_EQ(helper.currentTextLookupTable()->string().left(5), u"a\U0001F600bc"_s);

    const auto units = [](const QString &location, const QString &length) {
        Attributes attributes;
        if (!location.isNull())
            attributes.insert(u"loc"_s, location);
        if (!length.isNull())
            attributes.insert(u"len"_s, length);
        return attributes;
    };
    const VKTHPRXCreatorInfo iOS(VKTHPRXCreatorPlatformStringiOS, 2, 1, 0);
    const VKTHPRXCreatorInfo android(VKTHPRXCreatorPlatformStringAndroid, 1, 4, 0);
    const NaturalRangeCase cases[] = {
        { "the first character", iOS, units(u"0"_s, u"1"_s), VKTNaturalRangeMake(0, 1), {} },
        { "a surrogate pair is one character",
          iOS,
          units(u"1"_s, u"2"_s),
          VKTNaturalRangeMake(1, 1),
          {} },
        { "after the pair", android, units(u"3"_s, u"2"_s), VKTNaturalRangeMake(2, 2), {} },
        { "a location past the text", iOS, units(u"50"_s, u"1"_s), VKTNaturalRangeMakeNone(),
          u"Failed to convert location 50 and length 1 to natural range."_s },
        // A quotation that starts at index 0 of its line gives location -1.
        { "a negative location", iOS, units(u"-1"_s, u"2"_s), VKTNaturalRangeMakeNone(),
          u"Failed to convert location -1 and length 2 to natural range."_s },
        { "a negative length", android, units(u"1"_s, u"-2"_s), VKTNaturalRangeMakeNone(),
          u"Failed to convert location 1 and length -2 to natural range."_s },
        { "a length past 64 bits", iOS, units(u"10"_s, u"18446744073709551611"_s),
          VKTNaturalRangeMakeNone(),
          u"Failed to convert location 10 and length 18446744073709551611 to natural range."_s },
        { "a length that runs past the 64-bit range", android,
          units(u"10"_s, u"9223372036854775800"_s), VKTNaturalRangeMakeNone(),
          u"Failed to convert location 10 and length 9223372036854775800 to natural range."_s },
        { "other attributes beside the position",
          iOS,
          { { u"id"_s, u"q_1_1"_s },
            { u"len"_s, u"2"_s },
            { u"lenX"_s, u"5"_s },
            { u"LOC"_s, u"0"_s },
            { u"loc"_s, u"1"_s },
            { u"name"_s, u"x"_s } },
          VKTNaturalRangeMake(1, 1),
          {} },
        { "no length", iOS, units(u"1"_s, QString()), VKTNaturalRangeMakeNone(),
          u"Undefined text locator length"_s },
        { "no location", iOS, units(QString(), u"1"_s), VKTNaturalRangeMakeNone(),
          u"Undefined text locator location"_s },
    };
    expectNaturalRanges(helper, cases, VKTHPRXDefinition::version10, VKTNaturalRangeMakeNone());
}

// A 1.x file of \a creator and \a creatorVersion: the project and \a body.
QByteArray positionsDocument(const QString &creator, const QString &creatorVersion,
                             const QString &body)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"1.1\" "
            u"creator=\"%1\" creatorVersion=\"%2\">\n"
            u"<dovaZode name=\"Positions\" guid=\"7C8D9E0F-3A4B-4C5D-8E6F-887766554433\">\n"
            u"<dataSources>\n"
            u"<dataSource id=\"ds_1\" loc=\"t1\" mime=\"text/qhtml\" ext=\"html\"/>\n"
            u"<dataSource id=\"ds_2\" loc=\"a1\" mime=\"snd\" ext=\"m4a\"/>\n"
            u"</dataSources>\n%3</dovaZode>\n</ziziziRU>\n"_s.arg(creator, creatorVersion, body))
        .toUtf8();
}

class HPRX1Positions : public ImportProject
{
protected:
    QString positionsContainer(const QByteArray &xml)
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        zip.add(u"documents/t1/content"_s, segmentsQHTML1);
        zip.add(u"documents/a1/content"_s, "m4a recording");
        return writeZip(u"Positions.vrqpac"_s, zip);
    }
    struct Seen
    {
        quint64 number = 0;
        VKTNaturalRange range = VKTNaturalRangeMakeNone();
    };
    QHash<QString, Seen> importedQuotations() const
    {
        QHash<QString, Seen> seen;
        const auto context = openImported();
        context->performAndWait([&] {
            for (Platform::ManagedObject *object : Store::findAll(*context, u"Quotation"_s)) {
                auto *quotation = static_cast<VKTQuotation *>(object);
                Seen one;
                one.number = quotation->numberValue();
                const VKTLocatorPtr locator = quotation->locatorObject();
                if (const auto *text = dynamic_cast<const VKTQHTML1TextLocator *>(locator.get()))
                    one.range = text->naturalRange();
                seen.insert(quotation->name(), one);
            }
        });
        return seen;
    }
};

const QString positionsBody
    = u"<primDocs>\n<document id=\"P_1\" name=\"Text\" loc=\"ds_1\">\n"
      u"<q id=\"q_1_7\" name=\"seven\"><segmentedTextLoc sSegment=\"2\" sOffset=\"3\" "
      u"eSegment=\"1\" eOffset=\"1\"/></q>\n"
      u"<q id=\"q_1_7\" name=\"next\"><segmentedTextLoc sSegment=\"4\" sOffset=\"0\" "
      u"eSegment=\"4\" eOffset=\"5\"/></q>\n"
      u"<q id=\"q_1\" name=\"short\"><segmentedTextLoc sSegment=\"1\" sOffset=\"0\"/></q>\n"
      u"</document>\n"
      u"<document id=\"P_2\" name=\"Sound\" loc=\"ds_2\">\n"
      u"<q id=\"q_2_7\" name=\"sound seven\"><multimediaLoc start=\"0\" end=\"1000\"/></q>\n"
      u"</document>\n</primDocs>\n"
      u"<synchroSequences><synchroSequence name=\"Talk\">\n"
      u"<synchroDoc docId=\"P_1\"/><synchroDoc docId=\"P_2\"/>\n"
      u"<synchronization><segmentedTextPos sSegment=\"1\" sOffset=\"0\" eSegment=\"1\" "
      u"eOffset=\"5\"/><multimediaPos start=\"1500\"/></synchronization>\n"
      u"<synchronization><unspecifiedPos/><multimediaPos start=\"2000\"/></synchronization>\n"
      u"</synchroSequence></synchroSequences>\n"_s;

// Quotations are numbered from their ID's third piece within their document and placed by the
// creator's positions; transcript positions belong to the transcript's documents in their order.
TEST_F(HPRX1Positions, QuotationsAndTranscriptPositionsArePlaced)
{
    const auto result = import(positionsContainer(
        positionsDocument(VKTHPRXCreatorPlatformStringWindows, u"7.5.11"_s, positionsBody)));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QHash<QString, Seen> quotations = importedQuotations();
    ASSERT_EQ(quotations.size(), 4);
    EXPECT_EQ(quotations.value(u"seven"_s).number, 7u);
    EXPECT_EQ(quotations.value(u"seven"_s).range, VKTNaturalRangeMake(1, 8));
    // The same number again: the next free one.
    EXPECT_EQ(quotations.value(u"next"_s).number, 8u);
    EXPECT_EQ(quotations.value(u"next"_s).range, VKTNaturalRangeMake(12, 5));
    // An ID of two pieces proposes 1.
    EXPECT_EQ(quotations.value(u"short"_s).number, 1u);
    EXPECT_EQ(quotations.value(u"short"_s).range, VKTNaturalRangeMake(0, 0));
    // Numbers are per document: the second document's 7 is free though the first used it.
    EXPECT_EQ(quotations.value(u"sound seven"_s).number, 7u);

    const auto context = openImported();
    context->performAndWait([&] {
        const QList<Platform::ManagedObject *> entries
            = Store::findAll(*context, u"SynchroListEntry"_s);
        ASSERT_EQ(entries.size(), 2);
        QList<qint64> times;
        for (Platform::ManagedObject *object : entries) {
            auto *entry = static_cast<VKTSynchroListEntry *>(object);
            const VKTLocatorPtr second = entry->locator2Object();
            const auto *time = dynamic_cast<const VKTTimeLocator *>(second.get());
            ASSERT_TRUE(time);
            // The text position is left out (the store keeps none in legacy texts), the
            // unspecified one holds the first place: the sound is the second either way.
            EXPECT_FALSE(entry->locator1Object());
            times.append(time->timeRange().start().value());
        }
        std::sort(times.begin(), times.end());
        EXPECT_EQ(times, (QList<qint64> { 15000, 20000 }));
    });
    bool warned = false;
    for (const QString &line : lastAction->warnings())
        warned = warned || line.startsWith(u"The transcript position {0, 5} in the legacy text"_s);
    EXPECT_TRUE(warned);
}

// The Mac edition's natural ranges: an end past the text is shortened to it, with a warning.
TEST_F(HPRX1Positions, AnEndPastTheTextIsShortened)
{
    const auto result = import(positionsContainer(positionsDocument(
        VKTHPRXCreatorPlatformStringMac, u"1.7.0"_s,
        u"<primDocs><document id=\"P_1\" name=\"Text\" loc=\"ds_1\">"
        u"<q id=\"q_1_1\" name=\"long\"><segmentedTextLoc loc=\"12\" len=\"500\"/></q>"
        u"</document></primDocs>"_s)));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(importedQuotations().value(u"long"_s).range, VKTNaturalRangeMake(12, 5));
}

TEST_F(HPRX1Positions, PositionsThatCannotBePlacedFailTheImport)
{
    const struct
    {
        const char *label;
        QString creator;
        QString creatorVersion;
        QString body;
        QString inDescription;
    } cases[] = {
        { "a segment the text lacks", VKTHPRXCreatorPlatformStringWindows, u"7.5.11"_s,
          u"<primDocs><document id=\"P_1\" name=\"Text\" loc=\"ds_1\"><q id=\"q_1_1\">"
          u"<segmentedTextLoc sSegment=\"9\" sOffset=\"0\"/></q></document></primDocs>"_s,
          u"Conversion of text locator for quotation 1 in document \u201cText\u201d failed."
          u"\n\ns 9 0  e 9 0  Failed to convert start segment to natural range."_s },
        { "a creator without positions", VKTHPRXCreatorPlatformStringCloud, u"1.0.0"_s,
          u"<primDocs><document id=\"P_1\" name=\"Text\" loc=\"ds_1\"><q id=\"q_1_1\">"
          u"<segmentedTextLoc loc=\"1\" len=\"2\"/></q></document></primDocs>"_s,
          u"No converter available for platform"_s },
        { "a second position of a transcript of one document", VKTHPRXCreatorPlatformStringWindows,
          u"7.5.11"_s,
          u"<primDocs><document id=\"P_1\" name=\"Text\" loc=\"ds_1\"/></primDocs>"
          u"<synchroSequence guid=\"8D9E0F1A-4B5C-4D6E-9F70-998877665544\">"
          u"<synchroDoc docId=\"P_1\"/><synchronization><unspecifiedPos/>"
          u"<segmentedTextPos sSegment=\"1\" sOffset=\"0\"/></synchronization>"
          u"</synchroSequence>"_s,
          u"Document count too low for transcript 8D9E0F1A-4B5C-4D6E-9F70-998877665544"_s },
    };
    for (const auto &c : cases) {
        const auto result
            = import(positionsContainer(positionsDocument(c.creator, c.creatorVersion, c.body)));
        ASSERT_TRUE(result->isFailure()) << c.label;
        EXPECT_EQ(result->error().code(), 262) << c.label;
        EXPECT_TRUE(result->error().localizedDescription().contains(c.inDescription))
            << c.label << " " << result->error().localizedDescription().toStdString();
        expectLibraryUnchanged(c.label);
    }
}

} // namespace
