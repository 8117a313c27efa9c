// The positions of version 2 files: the converters the text import helper chooses, quotations
// and every kind of locator, transcripts with their positions, and the word lists of 2.2 files,
// from hand-written containers over a real library.

#include "ImportFixture.h"

#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectImport/VKTHPRX2Parser.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "TestSupport/PDFFixtures.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

// QHTML2 with numbered elements: "Hello world" in 1, "Second line" in 2.
const QByteArray positionsHTML
    = "<!DOCTYPE html><html><head></head><body><p id=\"1\">Hello world</p>"
      "<p id=\"2\">Second line</p></body></html>";

// A 2.x document (user usr_1, the project) with \a sections after the project, written by
// \a creator.
QByteArray positionsDocument(const QString &sections, const QString &version = u"2.2"_s,
                             const QString &creator = u"creator=\"Tavrel for Mac OS X\" "
                                                      u"creatorVersion=\"8.4.4\""_s)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"%1\" "
            u"%5>\n<users>\n"
            u"<user id=\"usr_1\" name=\"Ann\"/>\n</users>\n"
            u"<dovaZode name=\"Study\" guid=\"%2\" pass=\"%3\"/>\n%4</ziziziRU>\n"_s.arg(
                version, templateProjectUUID.toString(QUuid::WithoutBraces).toUpper(),
                emptyPasswordText(), sections, creator))
        .toUtf8();
}

// The contents and media of a text (med_1, "cnt_1"), a picture (med_2), an audio file (med_3)
// and a PDF (med_4), those that \a documents use (a medium without a document is not stored);
// \a documents follow.
QString positionsSections(const QString &documents)
{
    const QString media[] = { u"<medium id=\"med_1\" content=\"cnt_1\" ext=\"html\"/>\n"_s,
                              u"<medium id=\"med_2\" content=\"cnt_2\" ext=\"png\"/>\n"_s,
                              u"<medium id=\"med_3\" content=\"cnt_3\" ext=\"wav\"/>\n"_s,
                              u"<medium id=\"med_4\" content=\"cnt_4\" ext=\"pdf\"/>\n"_s };
    QString used;
    for (int i = 0; i < 4; ++i)
        if (documents.contains(u"medium=\"med_%1\""_s.arg(i + 1)))
            used += media[i];
    return u"<contents>\n"
           u"<content id=\"cnt_1\" loc=\"c1\" type=\"qhtml2\"/>\n"
           u"<content id=\"cnt_2\" loc=\"c2\" type=\"graphic\"/>\n"
           u"<content id=\"cnt_3\" loc=\"c3\" type=\"audio\"/>\n"
           u"<content id=\"cnt_4\" loc=\"c4\" type=\"pdf\"/>\n"
           u"</contents>\n<media>\n"_s
        + used + u"</media>\n<documents>\n"_s + documents + u"</documents>\n"_s;
}

// A text document "Text" (doc_1) with one layer holding \a quotations.
QString textDocumentWith(const QString &quotations)
{
    return u"<document id=\"doc_1\" name=\"Text\" medium=\"med_1\" number=\"1\">\n"
           u"<layer number=\"1\">\n"_s
        + quotations + u"</layer>\n</document>\n"_s;
}

QString quotationWith(const QString &id, const QString &locator, const QString &extra = {})
{
    return u"<quotation id=\"%1\" name=\"\" %2>%3</quotation>\n"_s.arg(id, extra, locator);
}

// A failure with the validation errors under it.
std::string failureText(const VKTActionResult &result)
{
    QString text = result.error().debugDescription();
    for (const Platform::Error &detail : result.error().detailedErrors())
        text += u"\n  "_s + detail.debugDescription();
    return text.toStdString();
}

class HPRX2Positions : public ImportProject
{
protected:
    QString positionsContainer(const QByteArray &xml)
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        zip.add(u"contents/c1/content"_s, positionsHTML);
        zip.add(u"contents/c2/content"_s, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p'));
        zip.add(u"contents/c3/content"_s, QByteArray("RIFF", 4) + QByteArray(64, 'a'));
        TavrelTest::PDFFixturePage page;
        page.texts = { { 72, 700, "Alpha" } };
        TavrelTest::PDFFixturePage second;
        second.texts = { { 72, 700, "Beta" } };
        zip.add(u"contents/c4/content"_s, TavrelTest::pdfFixture({ page, second }));
        return writeZip(u"Positions.vrqproj"_s, zip);
    }
    VKTActionResultPtr importSections(const QString &documents, const QString &after = {},
                                      const QString &version = u"2.2"_s)
    {
        return import(
            positionsContainer(positionsDocument(positionsSections(documents) + after, version)));
    }
    // Runs \a block on each imported quotation (by name) in the imported store.
    void forQuotations(const std::function<void(const QHash<QString, VKTQuotation *> &)> &block)
    {
        const auto context = openImported();
        ASSERT_TRUE(context);
        context->performAndWait([&] {
            QHash<QString, VKTQuotation *> byName;
            for (Platform::ManagedObject *object : Store::findAll(*context, u"Quotation"_s)) {
                auto *quotation = static_cast<VKTQuotation *>(object);
                byName.insert(quotation->name(), quotation);
            }
            block(byName);
        });
    }
};

// --- The converters, through the text import helper ---

TEST(HPRXRangeConverters, TheChooserAndTheTwoConvertersAnswerAsTheHelperNeeds)
{
    VKTHPRXRangeConverters::install();
    VKTTextImportHelper helper;
    ASSERT_TRUE(helper.createTextLookupTableForContentData(positionsHTML));
    const VKTHPRXCreatorInfo mac(VKTHPRXCreatorPlatformStringMac, 8, 4, 4);
    const VKTHPRXCreatorInfo windows8(VKTHPRXCreatorPlatformStringWindows, 8, 0, 0);
    const VKTHPRXCreatorInfo unknown(u"Someone else"_s, 1, 0, 0);
    using Attributes = VKTHPRXAttributesToRangeConverter::Attributes;

    const struct
    {
        const char *what;
        Attributes attributes;
        VKTHTMLRange expected;
        QString failure;
    } htmlCases[] = {
        { "start only: an empty range there",
          { { u"sSegment"_s, u"1"_s }, { u"sOffset"_s, u"3"_s } },
          VKTHTMLRangeMakeWithTextOffsetsInElement(1, 3, 3),
          {} },
        { "across two elements",
          { { u"sSegment"_s, u"1"_s },
            { u"sOffset"_s, u"6"_s },
            { u"eSegment"_s, u"2"_s },
            { u"eOffset"_s, u"6"_s } },
          VKTHTMLRangeMakeWithTextOffsetsInElements(1, 6, 2, 6),
          {} },
        { "element start and end",
          { { u"sSegment"_s, u"1"_s },
            { u"sOffset"_s, u"-1"_s },
            { u"eSegment"_s, u"2"_s },
            { u"eOffset"_s, u"-2"_s } },
          VKTHTMLRangeMakeWithElements(1, VKTElementLocationAtStart, 2, VKTElementLocationAtEnd),
          {} },
        { "the none range is answered as it is", {}, VKTHTMLRangeMakeNone(), {} },
        { "an element the text lacks",
          { { u"sSegment"_s, u"9"_s } },
          VKTHTMLRangeMakeNone(),
          u"Invalid text locator range."_s },
        // 2^32 + 1 would be element 1 if cut to 32 bits.
        { "an element ID past 32 bits",
          { { u"sSegment"_s, u"4294967297"_s } },
          VKTHTMLRangeMakeNone(),
          u"Invalid text locator range."_s },
        { "an offset below the element locations",
          { { u"sSegment"_s, u"1"_s }, { u"sOffset"_s, u"-3"_s } },
          VKTHTMLRangeMakeNone(),
          u"Invalid text locator range."_s },
        { "an offset past the text",
          { { u"sSegment"_s, u"1"_s }, { u"sOffset"_s, u"40"_s } },
          VKTHTMLRangeMakeNone(),
          u"Invalid text locator range."_s },
    };
    const VKTHPRXPositionDefinition version22(VKTHPRXDefinition(VKTHPRXDefinition::version22, mac));
    for (const auto &c : htmlCases) {
        VKTHTMLRange range = VKTHTMLRangeMakeWithElement(7);
        QString failure;
        const bool made = helper.makeHTMLRange(&range, c.attributes, version22, &failure);
        EXPECT_EQ(made, c.failure.isNull()) << c.what;
        EXPECT_EQ(failure, c.failure) << c.what;
        EXPECT_EQ(range, c.expected) << c.what;
    }

    const NaturalRangeCase naturalCases[] = {
        { "loc and len",
          mac,
          { { u"loc"_s, u"10"_s }, { u"len"_s, u"5"_s } },
          VKTNaturalRangeMake(10, 5),
          {} },
        { "start and len",
          mac,
          { { u"start"_s, u"10"_s }, { u"len"_s, u"5"_s } },
          VKTNaturalRangeMake(10, 5),
          {} },
        { "an end past the text is the caller's to shorten",
          mac,
          { { u"loc"_s, u"20"_s }, { u"len"_s, u"50"_s } },
          VKTNaturalRangeMake(20, 50),
          {} },
        { "no location",
          mac,
          { { u"len"_s, u"5"_s } },
          VKTNaturalRangeMakeNone(),
          u"Undefined text locator location"_s },
        { "no length",
          mac,
          { { u"loc"_s, u"5"_s } },
          VKTNaturalRangeMakeNone(),
          u"Undefined text locator length"_s },
        { "a negative length",
          mac,
          { { u"loc"_s, u"5"_s }, { u"len"_s, u"-1"_s } },
          VKTNaturalRangeMakeNone(),
          u"Negative text locator location 5 or length -1"_s },
        { "a start past the text",
          mac,
          { { u"loc"_s, u"24"_s }, { u"len"_s, u"0"_s } },
          VKTNaturalRangeMakeNone(),
          u"Natural range {24, 0} exceeds natural length 23 of "
          u"document."_s },
        { "a later edition of the other platform",
          windows8,
          { { u"loc"_s, u"1"_s }, { u"len"_s, u"1"_s } },
          VKTNaturalRangeMakeNone(),
          u"Unable to create natural range converter for creatorInfo configuration: "
          u"VKTHPRXCreatorInfo  Tavrel for Windows 8.0.0"_s },
        { "an unknown creator: refused with the reason",
          unknown,
          { { u"loc"_s, u"1"_s }, { u"len"_s, u"1"_s } },
          VKTNaturalRangeMakeNone(),
          u"No converter available for platform"_s },
        // 2^64 - 5 reads as the largest number, which no position is: never taken as a length.
        { "a length past the range of numbers",
          mac,
          { { u"loc"_s, u"10"_s }, { u"len"_s, u"18446744073709551611"_s } },
          VKTNaturalRangeMakeNone(),
          u"Text locator location 10 or length 18446744073709551611 is out of range"_s },
    };
    expectNaturalRanges(helper, naturalCases, VKTHPRXDefinition::version11,
                        VKTNaturalRangeMake(1, 1));

    // A version 2 definition asks for an HTML range: no natural-range converter.
    VKTNaturalRange range;
    QString failure;
    EXPECT_FALSE(helper.makeNaturalRange(&range, { { u"loc"_s, u"1"_s }, { u"len"_s, u"1"_s } },
                                         version22, true, &failure));
    EXPECT_TRUE(failure.startsWith(u"Unable to create natural range converter"_s));
    // Without a text there is no converter of either kind.
    VKTTextImportHelper empty;
    VKTHTMLRange html;
    EXPECT_FALSE(empty.makeHTMLRange(&html, { { u"sSegment"_s, u"1"_s } }, version22, &failure));
    EXPECT_TRUE(failure.startsWith(u"Unable to create HTML range converter"_s));
}

// --- Quotations and locators ---

TEST_F(HPRX2Positions, QuotationsGetTheirNumbersAndEveryKindOfLocator)
{
    const QString documents
        = textDocumentWith(
              quotationWith(u"q_1_1"_s,
                            u"<segmentedTextLoc sSegment=\"1\" sOffset=\"0\" eSegment=\"1\" "
                            u"eOffset=\"5\"/>"_s,
                            u"number=\"1\" guid=\"33333333-3333-3333-3333-333333333333\""_s)
                  .replace(u"name=\"\""_s, u"name=\"hello\""_s)
              // The same number proposed again, and none at all: the next free ones.
              + quotationWith(u"q_1_x"_s,
                              u"<segmentedTextLoc sSegment=\"2\" sOffset=\"-1\" eSegment=\"2\" "
                              u"eOffset=\"-2\"/>"_s,
                              u"number=\"1\""_s)
                    .replace(u"name=\"\""_s, u"name=\"second\""_s)
              + quotationWith(u"q_1_y"_s,
                              u"<segmentedTextLoc sSegment=\"1\" eSegment=\"1\" "
                              u"eOffset=\"1\"/>"_s)
                    .replace(u"name=\"\""_s, u"name=\"third\""_s)
              + quotationWith(u"q_1_9_4"_s, u"<segmentedTextLoc sSegment=\"1\" eOffset=\"2\"/>"_s)
                    .replace(u"name=\"\""_s, u"name=\"four pieces\""_s))
        + u"<document id=\"doc_2\" name=\"Picture\" medium=\"med_2\" number=\"2\">"
          u"<layer number=\"1\">"
          u"<quotation id=\"q_2_1\" name=\"rect\" number=\"10\">"
          u"<graphicLoc left=\"30\" top=\"40\" right=\"10\" bottom=\"20\"/></quotation>"
          u"</layer></document>\n"
          u"<document id=\"doc_3\" name=\"Sound\" medium=\"med_3\" number=\"3\">"
          u"<layer number=\"1\">"
          u"<quotation id=\"q_3_1\" name=\"time\" number=\"11\">"
          u"<multimediaLoc start=\"1500\" end=\"1000\"/></quotation>"
          u"</layer></document>\n"
          u"<document id=\"doc_4\" name=\"Paper\" medium=\"med_4\" number=\"4\">"
          u"<layer number=\"1\">"
          u"<quotation id=\"q_4_1\" name=\"pdf text\" number=\"12\">"
          u"<pdfIndexLoc sPage=\"1\" sIndex=\"4\" ePage=\"1\" eIndex=\"1\"/></quotation>"
          u"<quotation id=\"q_4_2\" name=\"pdf pages\" number=\"13\">"
          u"<pdfIndexLoc sPage=\"2\" sIndex=\"3\" ePage=\"1\" eIndex=\"2\"/></quotation>"
          u"<quotation id=\"q_4_3\" name=\"pdf rect\" number=\"14\">"
          u"<pdfGraphicLoc page=\"0\" left=\"5.5\" top=\"9\" right=\"1.5\" bottom=\"3\"/>"
          u"</quotation>"
          // Past the single-precision range (warned), and no number: 0.
          u"<quotation id=\"q_4_4\" name=\"pdf rect huge\" number=\"16\">"
          u"<pdfGraphicLoc page=\"1\" left=\"1e39\" top=\"nan\" right=\"8\" bottom=\"4\"/>"
          u"</quotation>"
          u"</layer></document>\n"
          u"<geoDocument id=\"doc_5\" name=\"Map\" number=\"5\"><layer number=\"1\">"
          u"<quotation id=\"q_5_1\" name=\"place\" number=\"15\">"
          u"<geoLoc latitude=\"52.5\" longitude=\"13.4\" altitude=\"nan\" altitudeMode=\"2\" "
          u"azimuth=\"90\" range=\"1000\" tilt=\"inf\"/></quotation>"
          u"</layer></geoDocument>\n"_s;
    const auto result = importSections(documents);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);

    forQuotations([&](const QHash<QString, VKTQuotation *> &quotations) {
        ASSERT_EQ(quotations.size(), 11)
            << QStringList(quotations.keys()).join(u", ").toStdString();
        VKTQuotation *hello = quotations.value(u"hello"_s);
        EXPECT_EQ(hello->numberValue(), 1u);
        EXPECT_EQ(hello->UUID(), QUuid(u"33333333-3333-3333-3333-333333333333"_s));
        EXPECT_EQ(hello->truncatedTextContent(), u"Hello"_s);
        const auto text = std::dynamic_pointer_cast<const VKTTextLocator>(hello->locatorObject());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->naturalRange(), VKTNaturalRangeMake(0, 5));
        EXPECT_EQ(quotations.value(u"second"_s)->numberValue(), 2u);
        EXPECT_EQ(quotations.value(u"second"_s)->truncatedTextContent(), u"Second line"_s);
        // No number and an ID of three pieces proposes 1; four pieces propose the fourth.
        EXPECT_EQ(quotations.value(u"third"_s)->numberValue(), 3u);
        EXPECT_EQ(quotations.value(u"four pieces"_s)->numberValue(), 4u);
        EXPECT_EQ(quotations.value(u"four pieces"_s)->truncatedTextContent(), u"He"_s);

        const auto rect = std::dynamic_pointer_cast<const VKTImageRectLocator>(
            quotations.value(u"rect"_s)->locatorObject());
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->rect(), Platform::Rect(10, 20, 20, 20));

        const auto time = std::dynamic_pointer_cast<const VKTTimeLocator>(
            quotations.value(u"time"_s)->locatorObject());
        ASSERT_TRUE(time);
        EXPECT_EQ(time->startTimeValue(), 15000);
        EXPECT_EQ(time->startTimeScale(), 10000);
        EXPECT_EQ(time->durationTimeValue(), -5000);

        const auto pdfText = std::dynamic_pointer_cast<const VKTPDFTextLocator>(
            quotations.value(u"pdf text"_s)->locatorObject());
        ASSERT_TRUE(pdfText);
        EXPECT_EQ(pdfText->startLocation(), 1u);
        EXPECT_EQ(pdfText->endLocation(), 3u);
        EXPECT_EQ(quotations.value(u"pdf text"_s)->truncatedTextContent(), u"lp"_s);
        const auto pages = std::dynamic_pointer_cast<const VKTPDFTextLocator>(
            quotations.value(u"pdf pages"_s)->locatorObject());
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->startPageIndex(), 0u);
        // The ends swapped as they are read: (2, 3) to (1, 2) is page 0 from 2 to page 1 up to 2.
        EXPECT_EQ(pages->startLocation(), 2u);
        EXPECT_EQ(pages->endPageIndex(), 1u);
        EXPECT_EQ(pages->endLocation(), 2u);
        EXPECT_EQ(quotations.value(u"pdf pages"_s)->truncatedTextContent(), u"phaBe"_s);

        const auto pdfRect = std::dynamic_pointer_cast<const VKTPDFRectLocator>(
            quotations.value(u"pdf rect"_s)->locatorObject());
        ASSERT_TRUE(pdfRect);
        EXPECT_EQ(pdfRect->pageIndex(), 0u);
        EXPECT_EQ(pdfRect->rect(), Platform::Rect(1.5, 3, 4, 6));
        const auto huge = std::dynamic_pointer_cast<const VKTPDFRectLocator>(
            quotations.value(u"pdf rect huge"_s)->locatorObject());
        ASSERT_TRUE(huge);
        EXPECT_EQ(huge->rect(), Platform::Rect(0, 0, 8, 4));

        const auto geo = std::dynamic_pointer_cast<const VKTGeoLocator>(
            quotations.value(u"place"_s)->locatorObject());
        ASSERT_TRUE(geo);
        EXPECT_DOUBLE_EQ(geo->latitude(), 52.5);
        EXPECT_DOUBLE_EQ(geo->targetAltitude(), 0);
        EXPECT_DOUBLE_EQ(geo->pitch(), 0);
        EXPECT_EQ(geo->targetAltitudeMode(), 2);
    });
    QStringList warnings = lastAction->warnings();
    EXPECT_TRUE(warnings.filter(u"names the PDF page 0; the first page is used"_s).size() == 1)
        << warnings.join(u"\n").toStdString();
    EXPECT_EQ(warnings.filter(u"Quotation 16 has the PDF coordinate \"1e39\""_s).size(), 1)
        << warnings.join(u"\n").toStdString();
}

// A quotation's number is its place in its own document: each document's numbers come back as
// written, and only a repeat within one layer moves on to that layer's next free number.
TEST_F(HPRX2Positions, QuotationNumbersAreKeptPerDocument)
{
    const QString documents
        = textDocumentWith(
              quotationWith(u"q_1_1"_s, u"<segmentedTextLoc sSegment=\"1\" eOffset=\"5\"/>"_s,
                            u"number=\"1\""_s)
                  .replace(u"name=\"\""_s, u"name=\"text 1\""_s)
              + quotationWith(u"q_1_2"_s, u"<segmentedTextLoc sSegment=\"1\" eOffset=\"2\"/>"_s,
                              u"number=\"2\""_s)
                    .replace(u"name=\"\""_s, u"name=\"text 2\""_s))
        + u"<document id=\"doc_2\" name=\"Picture\" medium=\"med_2\" number=\"2\">"
          u"<layer number=\"1\">"
          u"<quotation id=\"q_2_1\" name=\"picture 1\" number=\"1\">"
          u"<graphicLoc left=\"1\" top=\"1\" right=\"5\" bottom=\"5\"/></quotation>"
          u"<quotation id=\"q_2_2\" name=\"picture again 1\" number=\"1\">"
          u"<graphicLoc left=\"2\" top=\"2\" right=\"6\" bottom=\"6\"/></quotation>"
          u"</layer></document>\n"
          u"<document id=\"doc_3\" name=\"Sound\" medium=\"med_3\" number=\"3\">"
          u"<layer number=\"1\">"
          u"<quotation id=\"q_3_2\" name=\"sound 2\" number=\"2\">"
          u"<multimediaLoc start=\"0\" end=\"1000\"/></quotation>"
          u"</layer></document>\n"_s;
    const auto result = importSections(documents);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);
    forQuotations([&](const QHash<QString, VKTQuotation *> &quotations) {
        const QList<std::pair<QString, quint64>> expected { { u"text 1"_s, 1 },
                                                            { u"text 2"_s, 2 },
                                                            { u"picture 1"_s, 1 },
                                                            { u"picture again 1"_s, 2 },
                                                            { u"sound 2"_s, 2 } };
        ASSERT_EQ(quotations.size(), expected.size());
        for (const auto &[name, number] : expected) {
            ASSERT_TRUE(quotations.value(name)) << name.toStdString();
            EXPECT_EQ(quotations.value(name)->numberValue(), number) << name.toStdString();
        }
    });
}

// Numbers past 32 bits, as a file may propose them, are stored and read back whole: a document
// numbered 2^40, quotations at 2^32 and 2^40, and the largest number a file can propose twice
// (the second takes the one after it).
TEST_F(HPRX2Positions, NumbersPast32BitsAreStoredWhole)
{
    const QString documents
        = u"<document id=\"doc_2\" name=\"Picture\" medium=\"med_2\" number=\"1099511627776\">"
          u"<layer number=\"1\">"
          u"<quotation id=\"q_2_1\" name=\"at 2^32\" number=\"4294967296\">"
          u"<graphicLoc left=\"1\" top=\"1\" right=\"5\" bottom=\"5\"/></quotation>"
          u"<quotation id=\"q_2_2\" name=\"at 2^40\" number=\"1099511627776\">"
          u"<graphicLoc left=\"2\" top=\"2\" right=\"6\" bottom=\"6\"/></quotation>"
          u"<quotation id=\"q_2_3\" name=\"largest\" number=\"9223372036854775807\">"
          u"<graphicLoc left=\"3\" top=\"3\" right=\"7\" bottom=\"7\"/></quotation>"
          u"<quotation id=\"q_2_4\" name=\"after the largest\" number=\"9223372036854775807\">"
          u"<graphicLoc left=\"4\" top=\"4\" right=\"8\" bottom=\"8\"/></quotation>"
          u"</layer></document>\n"_s;
    const auto result = importSections(documents);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);
    forQuotations([&](const QHash<QString, VKTQuotation *> &quotations) {
        const QList<std::pair<QString, quint64>> expected {
            { u"at 2^32"_s, 4294967296ull },
            { u"at 2^40"_s, 1099511627776ull },
            { u"largest"_s, 9223372036854775807ull },
            { u"after the largest"_s, 9223372036854775808ull },
        };
        ASSERT_EQ(quotations.size(), expected.size());
        for (const auto &[name, number] : expected) {
            ASSERT_TRUE(quotations.value(name)) << name.toStdString();
            EXPECT_EQ(quotations.value(name)->numberValue(), number) << name.toStdString();
        }
        const VKTLayer *layer = quotations.value(u"at 2^32"_s)->layer();
        ASSERT_TRUE(layer && layer->document());
        EXPECT_EQ(layer->document()->numberValue(), 1099511627776ull);
    });
}

// Each number handed out is the smallest not yet taken from the one proposed, whatever the
// order: runs that grow, touch, join and start just after a free number.
TEST(HPRX2NextFreeNumbers, EachTakeGivesTheSmallestFreeNumberFromTheProposed)
{
    const struct
    {
        const char *what;
        QList<quint64> proposed;
        QList<quint64> expected;
    } rows[] = {
        { "one number again and again", { 1, 1, 1, 1 }, { 1, 2, 3, 4 } },
        { "counting up", { 1, 2, 3 }, { 1, 2, 3 } },
        { "counting down", { 3, 2, 1, 1 }, { 3, 2, 1, 4 } },
        { "a gap filled, the runs joined", { 1, 3, 2, 1, 2 }, { 1, 3, 2, 4, 5 } },
        { "a free number just before a run", { 5, 6, 4, 4 }, { 5, 6, 4, 7 } },
        { "past a run into the next", { 1, 2, 4, 5, 1, 1 }, { 1, 2, 4, 5, 3, 6 } },
        { "zero and a large number",
          { 0, 0, 4611686018427387904ull, 4611686018427387904ull },
          { 0, 1, 4611686018427387904ull, 4611686018427387905ull } },
        { "a proposal inside a run", { 10, 11, 12, 11, 9 }, { 10, 11, 12, 13, 9 } },
        // A file proposes at most the largest signed number; the next one is still handed out.
        { "the largest number a file can propose",
          { 9223372036854775807ull, 9223372036854775807ull, 9223372036854775806ull },
          { 9223372036854775807ull, 9223372036854775808ull, 9223372036854775806ull } },
        { "a proposal at the end of a run and just past it",
          { 1, 2, 3, 3, 5, 5, 1 },
          { 1, 2, 3, 4, 5, 6, 7 } },
    };
    for (const auto &row : rows) {
        VKTHPRX2NextFreeNumbers numbers;
        QList<quint64> taken;
        for (const quint64 proposed : row.proposed)
            taken.append(numbers.take(proposed));
        EXPECT_EQ(taken, row.expected) << row.what;
    }
    // Against a plain search over what was taken: proposals in a small range, and proposals
    // near a few far apart numbers (0, the middle, the largest a file can propose), so that runs
    // grow, meet and join at each.
    const struct
    {
        const char *what;
        QList<quint64> bases;
        quint64 spread;
    } draws[] = {
        { "a small range", { 0 }, 400 },
        { "near far apart numbers", { 0, 1ull << 40, 9223372036854775807ull - 60 }, 60 },
    };
    for (const auto &draw : draws) {
        VKTHPRX2NextFreeNumbers numbers;
        QSet<quint64> taken;
        quint64 seed = 7;
        for (int i = 0; i < 2000; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const quint64 proposed
                = draw.bases.at(qsizetype((seed >> 20) % quint64(draw.bases.size())))
                + (seed >> 33) % draw.spread;
            quint64 free = proposed;
            while (taken.contains(free))
                ++free;
            taken.insert(free);
            ASSERT_EQ(numbers.take(proposed), free)
                << draw.what << ": take " << i << " of " << proposed;
        }
    }
}

// The reader's table of objects by exchange ID: every ID filed is found again after the table
// has grown over many blocks (IDs of every length, an empty one, one longer than a block), an ID
// filed again names the later object, and an empty table finds nothing.
TEST(HPRXObjectsByID, FindsEveryIDFiledAndTheLaterObjectOfARepeat)
{
    VKTHPRXObjectsByID<int> empty;
    EXPECT_EQ(empty.value(u"q_1_1"), nullptr);
    EXPECT_EQ(empty.value(QString()), nullptr);
    EXPECT_EQ(empty.size(), 0);

    std::vector<int> objects(6000);
    VKTHPRXObjectsByID<int> table;
    QHash<QString, int *> expected;
    const auto file = [&](const QString &id, int *object) {
        table.insert(id, object);
        expected.insert(id, object);
    };
    file(QString(), &objects[0]);
    file(QString(70000, u'x'), &objects[1]);
    for (int i = 2; i < 5000; ++i)
        file(u"q_%1_%2"_s.arg(i % 7).arg(i) + QString(i % 41, u'a'), &objects[size_t(i)]);
    // Repeats, the first of them by a copy that shares no bytes with the ID filed first.
    file(u"q_3_10"_s + QString(10, u'a'), &objects[5000]);
    file(QString(70000, u'x'), &objects[5001]);
    file(QString(), &objects[5002]);
    ASSERT_EQ(table.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString id = QString(it.key().constData(), it.key().size()); // a copy of its own
        EXPECT_EQ(table.value(id), it.value()) << "an ID of " << id.size() << " characters";
    }
    EXPECT_EQ(table.value(QString(u"q_3_10"_s + QString(10, u'a'))), &objects[5000]);
    EXPECT_EQ(table.value(u"q_3_10"_s), nullptr);
    EXPECT_EQ(table.value(QString(69999, u'x')), nullptr);
}

// A file of many quotations in two layers of one document, proposing numbers in no order
// (repeats, negative ones, ones near the largest a number holds, some only in their IDs): each
// gets the smallest number free in its layer at or above its proposal, in file order. Of two
// quotations with one ID, a coding naming that ID goes to the later.
TEST_F(HPRX2Positions, ManyQuotationsGetTheSmallestFreeNumberOfTheirLayerInFileOrder)
{
    const QString locator = u"<graphicLoc left=\"1\" top=\"1\" right=\"5\" bottom=\"5\"/>"_s;
    QString documents = u"<document id=\"doc_2\" name=\"Picture\" medium=\"med_2\" number=\"2\">"_s;
    QHash<QString, quint64> expected;
    quint64 seed = 11;
    for (int layer = 1; layer <= 2; ++layer) {
        documents += u"<layer number=\"%1\">"_s.arg(layer);
        QSet<quint64> taken;
        const auto add
            = [&](const QString &id, const QString &name, qint64 proposed, const QString &extra) {
                  quint64 free = quint64(std::max<qint64>(proposed, 0));
                  while (taken.contains(free))
                      ++free;
                  taken.insert(free);
                  expected.insert(name, free);
                  documents += u"<quotation id=\"%1\" name=\"%2\" %3>%4</quotation>\n"_s.arg(
                      id, name, extra, locator);
              };
        for (int i = 0; i < 400; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const QString name = u"L%1 %2"_s.arg(layer).arg(i);
            const qint64 small = qint64((seed >> 33) % 60);
            switch ((seed >> 50) % 5) {
            case 0: // negative: numbered from 0
                add(u"q_%1_%2"_s.arg(layer).arg(i), name, -small - 1,
                    u"number=\"%1\""_s.arg(-small - 1));
                break;
            case 1: // near the largest number a quotation holds
                add(u"q_%1_%2"_s.arg(layer).arg(i), name, 4294967000 - small % 3,
                    u"number=\"%1\""_s.arg(4294967000 - small % 3));
                break;
            case 2: // the number in the ID's fourth piece
                add(u"q_2_%1_%2"_s.arg(layer * 1000 + i).arg(small), name, small, {});
                break;
            default:
                add(u"q_%1_%2"_s.arg(layer).arg(i), name, small, u"number=\"%1\""_s.arg(small));
            }
        }
        if (layer == 1) {
            add(u"q_twice"_s, u"first of an ID"_s, 7, u"number=\"7\""_s);
            add(u"q_twice"_s, u"second of an ID"_s, 7, u"number=\"7\""_s);
        }
        documents += u"</layer>"_s;
    }
    documents += u"</document>\n"_s;
    const auto result
        = importSections(documents,
                         u"<codes><tag id=\"t_1\" name=\"A\"/></codes>\n"
                         u"<links><tagQuotLink source=\"t_1\" target=\"q_twice\"/></links>\n"_s);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);
    forQuotations([&](const QHash<QString, VKTQuotation *> &quotations) {
        ASSERT_EQ(quotations.size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            ASSERT_TRUE(quotations.value(it.key())) << it.key().toStdString();
            EXPECT_EQ(quint64(quotations.value(it.key())->numberValue()), it.value())
                << it.key().toStdString();
        }
        const auto context = quotations.value(u"first of an ID"_s)->managedObjectContext();
        const QList<Platform::ManagedObject *> links
            = Store::findAll(*context, u"TagQuotationLink"_s);
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links.first()->toOne(u"target"_s), quotations.value(u"second of an ID"_s));
    });
}

// The tablet editions write the positions in their legacy texts as UTF-16 code units: a
// character outside the basic plane counts two of them.
TEST_F(HPRX2Positions, LegacyTextQuotationsOfTheTabletEditionsArePlacedByCodeUnits)
{
    TavrelTest::ZipBuilder zip;
    const QString sections
        = u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"qhtml1\"/></contents>\n"
          u"<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"html\"/></media>\n"
          u"<documents>\n"_s
        + textDocumentWith(quotationWith(u"q_1_1"_s, u"<segmentedTextLoc loc=\"1\" len=\"3\"/>"_s)
                               .replace(u"name=\"\""_s, u"name=\"face\""_s)
                           + quotationWith(u"q_1_2"_s, u"<segmentedTextLoc loc=\"3\" len=\"2\"/>"_s)
                                 .replace(u"name=\"\""_s, u"name=\"after\""_s))
        + u"</documents>\n"_s;
    zip.add(u"project.vrqx"_s,
            positionsDocument(sections, u"2.1"_s,
                              u"creator=\"Tavrel for iOS\" creatorVersion=\"2.1.0\""_s));
    zip.add(u"contents/c1/content"_s,
            u"<html><body id='0'><p id='1'><span id='2'>a\U0001F600bc</span></p></body></html>"_s
                .toUtf8());
    const auto result = import(writeZip(u"Tablet.vrqproj"_s, zip));
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);

    forQuotations([&](const QHash<QString, VKTQuotation *> &quotations) {
        ASSERT_EQ(quotations.size(), 2);
        const auto face = std::dynamic_pointer_cast<const VKTQHTML1TextLocator>(
            quotations.value(u"face"_s)->locatorObject());
        ASSERT_TRUE(face);
        EXPECT_EQ(face->naturalRange(), VKTNaturalRangeMake(1, 2));
        EXPECT_EQ(quotations.value(u"face"_s)->truncatedTextContent(), u"\U0001F600b"_s);
        const auto after = std::dynamic_pointer_cast<const VKTQHTML1TextLocator>(
            quotations.value(u"after"_s)->locatorObject());
        ASSERT_TRUE(after);
        EXPECT_EQ(after->naturalRange(), VKTNaturalRangeMake(2, 2));
        EXPECT_EQ(quotations.value(u"after"_s)->truncatedTextContent(), u"bc"_s);
    });
}

// A quotation after its document's layer has no layer to go to: it is left out with its
// comments, which the quotation before it does not receive.
TEST_F(HPRX2Positions, AQuotationOutsideALayerIsLeftOutWithItsComments)
{
    const QString documents
        = u"<document id=\"doc_1\" name=\"Text\" medium=\"med_1\" number=\"1\">\n"
          u"<layer number=\"1\">\n"_s
        + quotationWith(u"q_1_1"_s, u"<segmentedTextLoc sSegment=\"1\" eOffset=\"2\"/>"_s)
              .replace(u"name=\"\""_s, u"name=\"kept\""_s)
        + u"</layer>\n<quotation id=\"q_1_2\" name=\"stray\">"
          u"<comment content=\"cnt_1\"/></quotation>\n</document>\n"_s;
    const auto result = importSections(documents);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);
    forQuotations([&](const QHash<QString, VKTQuotation *> &quotations) {
        ASSERT_EQ(quotations.size(), 1);
        ASSERT_TRUE(quotations.contains(u"kept"_s));
        EXPECT_TRUE(quotations.value(u"kept"_s)->comments().isEmpty());
    });
    EXPECT_EQ(lastAction->warnings()
                  .filter(u"A quotation element outside any layer (ID \"q_1_2\") is skipped."_s)
                  .size(),
              1);
}

TEST_F(HPRX2Positions, LocatorsThatCannotBePlacedFailTheImportAndLeaveNothing)
{
    const auto textQuotation = [](const QString &locator) {
        return textDocumentWith(quotationWith(u"q_1_1"_s, locator, u"number=\"7\""_s));
    };
    const auto pdfQuotation = [](const QString &locator) {
        return u"<document id=\"doc_4\" name=\"Paper\" medium=\"med_4\"><layer number=\"1\">"
               u"<quotation id=\"q_4_1\" number=\"7\">%1</quotation></layer></document>\n"_s.arg(
                   locator);
    };
    const QString conversion = u"Project import could not be completed. Conversion of text "
                               u"locator for quotation 7 in document \u201cText\u201d failed."
                               u"\n\nInvalid text locator range."_s;
    const QString pdf = u"Project import could not be completed. Conversion of PDF locator for "
                        u"quotation 7 in document \"Paper\" failed. (Error code: 262)"_s;
    const struct
    {
        const char *what;
        QString documents;
        QString description;
    } cases[] = {
        { "an element the text lacks", textQuotation(u"<segmentedTextLoc sSegment=\"9\"/>"_s),
          conversion },
        { "an element ID past 32 bits",
          textQuotation(u"<segmentedTextLoc sSegment=\"4294967297\" eOffset=\"2\"/>"_s),
          conversion },
        { "both ends at element 0, offset 0", textQuotation(u"<segmentedTextLoc/>"_s),
          u"Project import could not be completed. Text locator for quotation 7 in document "
          u"\u201cText\u201d is invalid.\n\n"_s },
        { "a PDF page 0",
          pdfQuotation(u"<pdfIndexLoc sPage=\"0\" sIndex=\"1\" ePage=\"0\" "
                       u"eIndex=\"2\"/>"_s),
          pdf },
        { "a PDF page past the table",
          pdfQuotation(u"<pdfIndexLoc sPage=\"1\" sIndex=\"1\" ePage=\"3\" eIndex=\"2\"/>"_s),
          pdf },
        { "a PDF index past its page",
          pdfQuotation(u"<pdfIndexLoc sPage=\"1\" sIndex=\"1\" ePage=\"1\" eIndex=\"6\"/>"_s),
          pdf },
        { "a PDF start past the first of two pages",
          pdfQuotation(u"<pdfIndexLoc sPage=\"1\" sIndex=\"7\" ePage=\"2\" eIndex=\"1\"/>"_s),
          pdf },
        { "a PDF locator in a text document",
          textQuotation(u"<pdfIndexLoc sPage=\"1\" sIndex=\"1\" ePage=\"1\" eIndex=\"2\"/>"_s),
          u"Project import could not be completed. Conversion of PDF locator for quotation 7 in "
          u"document \"Text\" failed. (Error code: 262)"_s },
    };
    for (const auto &c : cases) {
        const auto result = importSections(c.documents);
        ASSERT_TRUE(result->isFailure()) << c.what;
        EXPECT_EQ(result->error().code(), 262) << c.what;
        EXPECT_EQ(result->error().localizedDescription(), c.description)
            << c.what << ": " << result->error().localizedDescription().toStdString();
        expectLibraryUnchanged(c.what);
    }
}

// --- Transcripts ---

TEST_F(HPRX2Positions, TranscriptsPairTheTextAndTheMediumPositions)
{
    const QString documents
        = u"<document id=\"doc_1\" name=\"Text\" medium=\"med_1\" number=\"1\"/>\n"
          u"<document id=\"doc_3\" name=\"Sound\" medium=\"med_3\" number=\"3\"/>\n"_s;
    const QString transcript
        = u"<synchroSequences><synchroSequence name=\"Talk &amp;amp; text\" "
          u"guid=\"44444444-4444-4444-4444-444444444444\">"
          u"<synchroDoc docId=\"doc_1\"/><synchroDoc docId=\"doc_3\"/>"
          // The medium's position first: the places follow the documents, not the order.
          u"<synchronization name=\"one\"><multimediaPos docId=\"doc_3\" start=\"2500\"/>"
          u"<segmentedTextPos docId=\"doc_1\" sSegment=\"1\" sOffset=\"6\"/></synchronization>"
          u"<synchronization name=\"two\"><segmentedTextPos docId=\"doc_1\"/>"
          u"<unspecifiedPos/></synchronization>"
          u"</synchroSequence></synchroSequences>\n"_s;
    const auto result = importSections(documents, transcript);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);
    const auto context = openImported();
    context->performAndWait([&] {
        const QList<Platform::ManagedObject *> lists = Store::findAll(*context, u"SynchroList"_s);
        ASSERT_EQ(lists.size(), 1);
        auto *list = static_cast<VKTSynchroList *>(lists.first());
        EXPECT_EQ(list->name(), u"Talk & text"_s);
        EXPECT_EQ(list->UUID(), QUuid(u"44444444-4444-4444-4444-444444444444"_s));
        ASSERT_EQ(list->documents().size(), 2);
        EXPECT_EQ(list->documents().at(0)->name(), u"Text"_s);
        ASSERT_EQ(list->entries().size(), 2);
        VKTSynchroListEntry *one = list->entries().at(0);
        EXPECT_EQ(one->name(), u"one"_s);
        const auto text = std::dynamic_pointer_cast<const VKTTextLocator>(one->locator1Object());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->naturalRange(), VKTNaturalRangeMake(6, 0));
        const auto time = std::dynamic_pointer_cast<const VKTTimeLocator>(one->locator2Object());
        ASSERT_TRUE(time);
        EXPECT_EQ(time->startTimeValue(), 25000);
        EXPECT_EQ(time->durationTimeValue(), 0);
        // A position at element 0, offset 0 is kept (a quotation's would be refused).
        const auto none = std::dynamic_pointer_cast<const VKTTextLocator>(
            list->entries().at(1)->locator1Object());
        ASSERT_TRUE(none);
        EXPECT_EQ(none->HTMLRange(), VKTHTMLRangeMakeNone());
        EXPECT_FALSE(list->entries().at(1)->locator2Object());
    });
}

TEST_F(HPRX2Positions, TranscriptPositionsThatCannotBeStoredFailTheImport)
{
    const QString documents
        = u"<document id=\"doc_1\" name=\"Text\" medium=\"med_1\" number=\"1\"/>\n"
          u"<document id=\"doc_2\" name=\"Picture\" medium=\"med_2\" number=\"2\"/>\n"
          u"<document id=\"doc_3\" name=\"Sound\" medium=\"med_3\" number=\"3\"/>\n"_s;
    const auto inList = [](const QString &entry) {
        return u"<synchroSequences><synchroSequence name=\"T\"><synchroDoc docId=\"doc_1\"/>"
               u"<synchroDoc docId=\"doc_3\"/><synchronization>%1</synchronization>"
               u"</synchroSequence></synchroSequences>\n"_s.arg(entry);
    };
    const struct
    {
        const char *what;
        QString transcript;
        QString description;
    } cases[] = {
        { "a third document", inList(u"<multimediaPos docId=\"doc_2\" start=\"1\"/>"_s),
          u"Unsupported locator type or position for synchroListEntry"_s },
        { "an unknown document", inList(u"<multimediaPos docId=\"doc_9\" start=\"1\"/>"_s),
          u"Could not find document for synchroList"_s },
        { "a position outside any transcript",
          u"<synchroSequences><multimediaPos docId=\"doc_3\" start=\"1\"/></synchroSequences>\n"_s,
          u"Cannot add document to non-existing synchro list"_s },
        { "a text position of an element the text lacks",
          inList(u"<segmentedTextPos docId=\"doc_1\" sSegment=\"5\"/>"_s),
          u"Project import could not be completed. Conversion of text position in document "
          u"\"Text\" failed.\n\nInvalid text locator range."_s },
        { "a text position of a document without a text",
          inList(u"<segmentedTextPos docId=\"doc_3\" sSegment=\"1\"/>"_s),
          u"Could not find text lookup table for content "_s },
    };
    for (const auto &c : cases) {
        const auto result = importSections(documents, c.transcript);
        ASSERT_TRUE(result->isFailure()) << c.what;
        EXPECT_EQ(result->error().code(), 262) << c.what;
        EXPECT_EQ(result->error().localizedDescription(), c.description)
            << c.what << ": " << result->error().localizedDescription().toStdString();
        expectLibraryUnchanged(c.what);
    }
}

// --- Word lists ---

TEST_F(HPRX2Positions, WordListsOfTheirTypeWithTheirWords)
{
    const QString lists
        = u"<wordLists>"
          u"<wordList name=\"Stop\" listType=\"Stop\" commentString=\"a &amp;amp; b\">"
          u"<wordListEntry text=\"the\"/><wordListEntry text=\"a\" isEnabled=\"True\"/>"
          u"<wordListEntry text=\"an\" isEnabled=\"yes\" isRegEx=\"TRUE\"/></wordList>"
          u"<wordList name=\"Upper\" listType=\"STOP\"/>"
          u"<wordList name=\"Untyped\"/>"
          u"<wordList name=\"Go\" listType=\"GO\"><wordListEntry text=\"qual.*\" "
          u"isRegEx=\"true\"/></wordList>"
          u"</wordLists>\n<wordListEntry text=\"stray\"/>\n"_s;
    auto result = importSections({}, lists);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);
    const auto context = openImported();
    context->performAndWait([&] {
        QHash<QString, VKTWordList *> byName;
        for (Platform::ManagedObject *object : Store::findAll(*context, u"WordList"_s))
            byName.insert(static_cast<VKTWordList *>(object)->name(),
                          static_cast<VKTWordList *>(object));
        ASSERT_EQ(byName.size(), 4);
        EXPECT_EQ(byName.value(u"Stop"_s)->typeValue(), 1u);
        EXPECT_EQ(byName.value(u"Upper"_s)->typeValue(), 1u);
        EXPECT_EQ(byName.value(u"Untyped"_s)->typeValue(), 1u);
        EXPECT_EQ(byName.value(u"Go"_s)->typeValue(), 2u);
        EXPECT_EQ(byName.value(u"Stop"_s)->plainTextComment(), u"a & b"_s);
        QHash<QString, std::pair<bool, bool>> words;
        for (VKTWord *word : byName.value(u"Stop"_s)->words())
            words.insert(word->text(), { word->enabledValue(), word->regularExpressionValue() });
        EXPECT_EQ(words.value(u"the"_s), std::make_pair(true, false));
        EXPECT_EQ(words.value(u"a"_s), std::make_pair(true, false));
        EXPECT_EQ(words.value(u"an"_s), std::make_pair(false, true));
        EXPECT_EQ(Store::findAll(*context, u"Word"_s).size(), 4);
    });
    EXPECT_EQ(lastAction->warnings().filter(u"A word outside any word list (\"stray\")"_s).size(),
              1);

    // Another type fails; a 2.1 file has no word lists to read.
    rememberLibrary();
    result = importSections({},
                            u"<wordLists><wordList name=\"B\" listType=\"block\"/>"
                            u"</wordLists>\n"_s);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 134);
    EXPECT_TRUE(result->error().localizedDescription().startsWith(u"Unsupported list type."_s));
    expectLibraryUnchanged("a list of another type");
    result = importSections({}, lists, u"2.1"_s);
    ASSERT_TRUE(result->isSuccess()) << failureText(*result);
    EXPECT_EQ(importedCount(u"WordList"_s), 0);
}

} // namespace
