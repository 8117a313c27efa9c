// The HPRX elements of a project's primary material: contents, media, documents and layers,
// the positions of quotations, codes and memos. The cases are the choices where a writer goes
// wrong: the kind of a content (an MPEG-4 audio file conforms to the movie type too), what a
// missing or empty value leaves out, orders the store does not keep (layers by name, quotations
// by number), the units of each position (one-based pages, rounded edges, milliseconds cut in
// integer arithmetic so that 1005/1000 s is 1005, not 1004), decimals under a German locale,
// and the failures that must stop the export instead of writing a file that lies. Every
// document written here is checked against the export's schema; the archive of a whole export
// is checked with xmllint as a reader outside the program would.

#include "TestSupport/TavrelTest.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/XML/XMLSchema.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectExchange/HPRX/VKTHPRXContentElements.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXDocumentElements.h"
#include "ProjectExchange/HPRX/VKTHPRXEntityElements.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXLocatorElement.h"
#include "ProjectExchange/HPRX/VKTHPRXXMLGenerator.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "TestSupport/ZipReader.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {

// Writes a single position at indentation level 0 and trims the result, so the expected strings
// hold the bare element with no blanks or line break around it. The session gets no project,
// because the locator is handed over directly and nothing is gathered from a store. The definition
// has to stand first: the session takes its address, and locals are destroyed in reverse order, so
// it outlives the session.
QString hprxPosition(const VKTLocatorPtr &locator)
{
    const VKTHPRXDefinition names { VKTHPRXDefinition::version22,
                                    VKTHPRXCreatorInfo::creatorWithPlatformString(
                                        VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s) };
    VKTHPRXExportSession plain(nullptr, &names);
    return VKTHPRXLocatorElement(locator).XMLStringForExportSession(plain, 0).trimmed();
}

// Fixture for the cases that need a stored project. A test builds objects in the project store,
// mostly through documentOf(), calls document() to export them as one text, checks lastError and
// then looks for elements and attributes in that text. gtest makes a new fixture object for each
// test, so numbering and errors start afresh.
class HPRXPrimaryMaterial : public LibraryTest::ContentActionFixture
{
protected:
    // Has to stay ahead of the session: members are initialised in the order of their declaration,
    // and the session's initialiser takes this object's address.
    const VKTHPRXDefinition definition { VKTHPRXDefinition::version22,
                                         VKTHPRXCreatorInfo::creatorWithPlatformString(
                                             VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s) };
    VKTHPRXExportSession session { project, &definition };
    // Outcome of the latest document() call: null after a success, otherwise the error that
    // stopped the generator. document() returns its text in both cases, so a test has to look here
    // to tell them apart.
    Platform::Error lastError;

    // The whole document of the project; checked against the schema when it was written.
    QString document()
    {
        // A new session for each call, so that entities a test has added or deleted since an
        // earlier call are gathered from the project's present state.
        VKTHPRXExportSession exportSession(project, &definition);
        exportSession.gatherEntities();
        // Cleared first, because a test that loops over several failures calls this function once
        // per case and would otherwise still see the error of the case before.
        lastError = {};
        const QString text = VKTHPRXXMLGenerator(exportSession).generateXMLWithError(&lastError);
        // After a failure the text goes back without a schema check. An incomplete document could
        // fail the schema as well and hide the error the test is about.
        if (!lastError.isNull())
            return text;
        const auto schema = Platform::XMLSchema::forResource(VKTHPRXSchemaResourceFolder + u'/'
                                                                 + VKTHPRXSchemaResourceName,
                                                             VKTHPRXSchemaResourceType);
        // EXPECT and not ASSERT: the ASSERT macros expand to a plain return, which does not
        // compile in a function that returns a QString. The test goes on after a failure here, so
        // the use of the schema below needs its own null check.
        EXPECT_TRUE(schema);
        Platform::Error error;
        if (schema) {
            EXPECT_TRUE(schema->validateData(text.toUtf8(), u"project.vrqx"_s, &error))
                << error.debugDescription().toStdString() << "\n"
                << text.toStdString();
        }
        return text;
    }
    // Returns the first line that starts with the given text once its indentation is removed, or a
    // null string if there is none. The start should be long enough to be unique: with its closing
    // quote, id="doc_1" does not also match doc_10.
    static QString lineWith(const QString &text, const QString &start)
    {
        for (const QString &line : text.split(u'\n'))
            if (line.trimmed().startsWith(start))
                return line.trimmed();
        return {};
    }
    // Builds a text, PDF, image, audio or geographic source from three choices: the bytes, the
    // type identifier of the content and the renderer. The document gets a medium with the same
    // name, a content handle for the bytes and one unnamed layer, which is why callers may use
    // layers().first() without a check. One user is creator, owner and last modifier.
    VKTDocument *documentOf(const QByteArray &bytes, const QString &type, const QString &renderer)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        // Incremented before use, so the first document of a test has number 1. The expected IDs
        // rest on this: doc_1 for the document and q_1_3 for its quotation number 3.
        document->setNumberValue(++m_numbers);
        document->setName(u"Source %1"_s.arg(m_numbers));
        document->setRendererType(renderer);
        document->setProject(project);
        document->setCreatingUser(user);
        document->setOwner(user);
        document->setModifyingUser(user);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setName(document->name());
        medium->setContentHandle(handleFor(bytes, type));
        document->setMedium(medium);
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        // Runs once the document, medium and layer are linked to each other, ahead of callers that
        // go straight on to read the document's medium or layers.
        stores.project()->processPendingChanges();
        return document;
    }

private:
    quint64 m_numbers = 0;
};

// Asks the static type lookup directly, with a type identifier and a file extension, so it needs
// neither stores nor the fixture. The two rows for public.html differ in the case of the extension
// alone and must give the same kind.
TEST(HPRXContentType, AudioIsNotAMovieAndPlainTextHasNoKind)
{
    const VKTHPRXDefinition names { VKTHPRXDefinition::version22,
                                    VKTHPRXCreatorInfo::creatorWithPlatformString(
                                        VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s) };
    const struct
    {
        const char *type;
        const char *extension;
        // A null string stands for "no kind". QString compares null and empty as equal, so the
        // plain-text row accepts either from the lookup.
        QString written;
    } cases[] = {
        { "public.png", "png", u"graphic"_s },
        { "com.microsoft.bmp", "bmp", u"graphic"_s },
        { "com.adobe.pdf", "pdf", u"pdf"_s },
        { "public.mpeg-4", "mp4", u"video"_s },
        { "com.apple.quicktime-movie", "mov", u"video"_s },
        // MPEG-4 audio conforms to MPEG-4 and so to the movie type: audio is asked first.
        { "public.mpeg-4-audio", "m4a", u"audio"_s },
        { "com.microsoft.waveform-audio", "wav", u"audio"_s },
        { "com.tavrel.qhtml2", "html", u"qhtml2"_s },
        { "public.html", "html", u"qhtml1"_s },
        { "public.html", "HTML", u"qhtml1"_s },
        { "public.plain-text", "txt", QString() },
        // Unknown: the identifier itself, after a warning.
        { "org.example.survey", "sav", u"org.example.survey"_s },
    };
    // EXPECT keeps the loop going after a wrong row, and the identifier in the message tells which
    // row it was.
    for (const auto &c : cases)
        EXPECT_EQ(VKTHPRXContentHandleElement::typeText(names, QString::fromLatin1(c.type),
                                                        QString::fromLatin1(c.extension)),
                  c.written)
            << c.type;
}

TEST(HPRXPositions, EachKindWritesItsNumbersInTheFileUnits)
{
    // Five characters of segment 12, from offset 0 up to offset 5.
    const VKTHTMLRange html { VKTHTMLLocationMakeWithTextOffset(12, 0),
                              VKTHTMLLocationMakeWithTextOffset(12, 5) };
    // Starts at an element itself and not at a text offset inside it. Such a location has offset
    // -1, and the file must show that value instead of turning it into 0, which would be a text
    // position.
    const VKTHTMLRange atElement { VKTHTMLLocationMakeWithElementLocation(
                                       7, VKTElementLocationAtStart),
                                   VKTHTMLLocationMakeWithTextOffset(9, 2) };
    // The rectangle rows show that edges are added up first and rounded afterwards. For the PDF,
    // left 10.5 becomes 11 and right is 10.5 + 9.9 = 20.4, so 20; rounding the width by itself
    // would give 11 + 10 = 21. The image starts at 20.4 with width -10, so its edges are 10.4 and
    // 20.4, written as 10 and 20, and its bottom 5 + 2.5 = 7.5 becomes 8.
    const struct
    {
        const char *what;
        VKTLocatorPtr locator;
        // The PDF text row turns zero-based indexes with an open end into one-based indexes with a
        // closed end: 0 to 3 becomes 1 to 3, so the start moves and the end keeps its number. The
        // time row cuts 1234.5 ms to 1234 and the end, 3234.5 ms, to 3234.
        QString written;
    } cases[] = {
        { "QHTML2 text", std::make_shared<VKTTextLocator>(html),
          uR"(<segmentedTextLoc sSegment="12" sOffset="0" eSegment="12" eOffset="5"/>)"_s },
        { "an element's own start keeps its offset -1", std::make_shared<VKTTextLocator>(atElement),
          uR"(<segmentedTextLoc sSegment="7" sOffset="-1" eSegment="9" eOffset="2"/>)"_s },
        { "QHTML1 text: the same element, start and length",
          std::make_shared<VKTQHTML1TextLocator>(VKTNaturalRange { 40, 7 }),
          uR"(<segmentedTextLoc start="40" len="7"/>)"_s },
        { "PDF text: first three characters of the first page",
          std::make_shared<VKTPDFTextLocator>(0, 0, 0, 3),
          uR"(<pdfIndexLoc sPage="1" ePage="1" sIndex="1" eIndex="3"/>)"_s },
        { "PDF rectangle: pages one-based, edges rounded half away from zero",
          std::make_shared<VKTPDFRectLocator>(0, Platform::Rect(10.5, -0.5, 9.9, 20.9)),
          uR"(<pdfGraphicLoc page="1" left="11" top="-1" right="20" bottom="20"/>)"_s },
        { "image rectangle: a negative width still gives left < right, no page",
          std::make_shared<VKTImageRectLocator>(3, Platform::Rect(20.4, 5, -10, 2.5)),
          uR"(<graphicLoc left="10" top="5" right="20" bottom="8"/>)"_s },
        { "time: 1.2345 s for 2 s",
          std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange(
              Platform::MediaTime::make(12345, 10000), Platform::MediaTime::make(2, 1))),
          uR"(<multimediaLoc start="1234" end="3234"/>)"_s },
        { "geo: six decimals",
          std::make_shared<VKTGeoLocator>(52.52, 13.405, 34.5, 2, 90, 1500.25, -12.5),
          uR"(<geoLoc latitude="52.520000" longitude="13.405000" altitude="34.500000" altitudeMode="2" azimuth="90.000000" range="1500.250000" tilt="-12.500000"/>)"_s },
        { "no locator: the empty position", nullptr, u"<unspecifiedPos/>"_s },
    };
    // Compared as std::string because gtest prints that as readable text when a row fails.
    for (const auto &c : cases)
        EXPECT_EQ(hprxPosition(c.locator).toStdString(), c.written.toStdString()) << c.what;

    // A locator kind without a form in the file is not taken for one.
    const VKTCodeUnitTextLocator codeUnits(Platform::Range(0, 4));
    // This is the question asked before writing. What happens when such a position is stored in a
    // quotation all the same is covered by WhatTheFileCannotCarryStopsTheExport.
    EXPECT_FALSE(VKTHPRXLocatorElement::isExportable(&codeUnits));
}

TEST(HPRXPositions, MillisecondsAreCutInIntegerArithmetic)
{
    const struct
    {
        qint64 value;
        qint32 timescale;
        // Unsigned, and the last row needs the full width. Its value times 1000 does not fit into
        // 64 bits although the quotient, about 1.8e19, does, so a plain 64-bit multiplication
        // before the division would overflow.
        quint64 milliseconds;
    } times[] = {
        // Seconds × 1000.0 would give 1004 and 1000 here.
        { 1005, 1000, 1005 },
        { 1001, 1000, 1001 },
        { 603, 600, 1005 },
        { 12345, 10000, 1234 },
        { 834567, 10000, 83456 },
        // A negative start is 0, never a huge unsigned number; an invalid time is 0 s.
        { -5, 1000, 0 },
        { 5, 0, 0 },
        // Beyond the signed range in milliseconds, still an unsigned number: exact, not capped.
        { 6221254864074571842, 342, 18190803696124479070ull },
    };
    // The message shows the time as a fraction, which identifies the row.
    for (const auto &t : times)
        EXPECT_EQ(VKTHPRXLocatorElement::milliseconds(t.value, t.timescale), t.milliseconds)
            << t.value << "/" << t.timescale;

    // The end of a range whose start and duration have different timescales: 1/600 s + 1/300 s
    // is 5 ms exactly; 1/3 s + 1/6 s is 500 ms.
    EXPECT_EQ(VKTHPRXLocatorElement::endMilliseconds(1, 600, 1, 300), 5u);
    // Both times must be added as fractions before the cut. Cut one by one, 1/3 s and 1/6 s are
    // 333 and 166 ms, together 499. The line above would likewise give 1 + 3 = 4 instead of 5.
    EXPECT_EQ(VKTHPRXLocatorElement::endMilliseconds(1, 3, 1, 6), 500u);
    // A duration of zero leaves the end at the start, whatever its timescale.
    EXPECT_EQ(VKTHPRXLocatorElement::endMilliseconds(1005, 1000, 0, 600), 1005u);
    // The sum is -5 s + 1 s = -4 s. A negative end becomes 0 just as a negative start does.
    EXPECT_EQ(VKTHPRXLocatorElement::endMilliseconds(-5000, 1000, 1000, 1000), 0u);
    // Here the sum in milliseconds is beyond even the unsigned range, so the result stops at the
    // largest value and does not wrap around to a small one.
    EXPECT_EQ(VKTHPRXLocatorElement::endMilliseconds(std::numeric_limits<qint64>::max(), 1,
                                                     std::numeric_limits<qint64>::max(), 1),
              std::numeric_limits<quint64>::max());

    // Halves go away from zero in both directions, so -0.5 is -1 and not 0.
    EXPECT_EQ(VKTHPRXLocatorElement::roundedEdge(-0.5), -1);
    // Converting a double that is out of range to an integer is undefined in C++, so the value has
    // to be limited before the conversion.
    EXPECT_EQ(VKTHPRXLocatorElement::roundedEdge(1e300), std::numeric_limits<qint32>::max());
}

// Sets the German locale in both places that number formatting may consult, Qt's default locale
// and the C library's LC_NUMERIC, since code that avoids one may still depend on the other. All
// text is produced while they are set and checked after they are restored.
TEST_F(HPRXPrimaryMaterial, DecimalsKeepTheirPointUnderAGermanLocale)
{
    const QLocale before;
    // Copied into a std::string because setlocale returns a pointer to storage that a later
    // setlocale call may overwrite.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    VKTDocument *place = documentOf("<html/>", u"com.tavrel.qhtml2"_s, VKTRendererTypeGeo);
    place->setLatitudeValue(52.52);
    place->setLongitudeValue(-0.125);
    // The position and the document's own coordinates are separate outputs, so each is produced
    // under the German locale: this one by the locator element, the other within the whole
    // document.
    const QString geo = hprxPosition(std::make_shared<VKTGeoLocator>(52.52, 1, 0, 0, 0, 0, 0));
    const QString text = document();
    // Both settings belong to the whole process; left in place they would reach the tests that run
    // after this one.
    QLocale::setDefault(before);
    std::setlocale(LC_NUMERIC, numeric.c_str());

    EXPECT_TRUE(geo.contains(u"latitude=\"52.520000\""_s)) << geo.toStdString();
    const QString line = lineWith(text, u"<geoDocument"_s);
    EXPECT_TRUE(line.contains(u" latitude=\"52.520000\" longitude=\"-0.125000\""_s))
        << line.toStdString();
    // A geographic document names no medium.
    EXPECT_FALSE(line.contains(u" medium="_s)) << line.toStdString();
}

// Sends one awkward extension through the two places where it reaches an attribute: "ext" of a
// medium, and the tail of "loc" of a sub-content. The text is read back with an XML parser, so
// what counts is the value a reader gets and not the spelling of the escapes.
TEST_F(HPRXPrimaryMaterial, AFileExtensionWithMarkupIsEscapedWhereItIsWritten)
{
    // The extension is the imported file's own: any character a file name may hold.
    const QString extension = u"p&g\"<x"_s;
    VKTDocument *image = documentOf("\x89PNG", u"public.png"_s, VKTRendererTypeImage);
    image->medium()->contentHandle()->mainContent()->setExtension(extension);
    VKTDocument *text = documentOf("<p>x</p>", u"com.tavrel.qhtml2"_s, VKTRendererTypeText);
    // The trailing underscore is there because inline is a C++ keyword. This content belongs to
    // the text document as a sub-content, as a picture within the text would.
    VKTContent *inline_ = handleFor("\x89PNG inline", u"public.png"_s)->mainContent();
    inline_->setExtension(extension);
    text->medium()->contentHandle()->setSubContents({ inline_ });
    stores.project()->processPendingChanges();
    const QString written = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    // Read back, the attributes are the raw texts: "loc" names the archive's entry exactly.
    QXmlStreamReader reader(written);
    QStringList extensions, locations;
    // atEnd() is also true once the reader has met an error, so the loop ends on broken markup
    // too. The hasError() check below tells the two apart.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"medium"_s)
            extensions << reader.attributes().value(u"ext"_s).toString();
        if (reader.name() == u"subContent"_s)
            locations << reader.attributes().value(u"loc"_s).toString();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_TRUE(extensions.contains(extension)) << extensions.join(u' ').toStdString();
    // ASSERT, because the lines below call first(), which needs a list that is not empty.
    ASSERT_EQ(locations.size(), 1);
    EXPECT_EQ(locations.first(), VKTHPRXSubContentElement::location(*inline_));
    EXPECT_TRUE(locations.first().endsWith(u'.' + extension)) << locations.first().toStdString();
}

TEST_F(HPRXPrimaryMaterial, ACoordinateThatIsNoNumberLeavesThePairOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In the first two rows one coordinate is a usable number and the other is not. Neither may be
    // written: half a position would be of no use, so 13.4 and 52.5 disappear together with their
    // partners.
    const struct
    {
        double latitude;
        double longitude;
    } cases[] = { { nan, 13.4 }, { 52.5, inf }, { -inf, 0 } };
    for (const auto &c : cases) {
        VKTDocument *place = documentOf("<html/>", u"com.tavrel.qhtml2"_s, VKTRendererTypeGeo);
        place->setLatitudeValue(c.latitude);
        place->setLongitudeValue(c.longitude);
    }
    // The document passes the schema (checked by document()) and no coordinate is written.
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();
    // The documents themselves must still be there. The trailing blank limits the count to opening
    // tags that carry attributes; a closing tag starts with "</" and does not match.
    EXPECT_EQ(text.count(u"<geoDocument "_s), 3);
    EXPECT_FALSE(text.contains(u" latitude="_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u" longitude="_s)) << text.toStdString();
}

// Builds an interview with two layers and a PDF with an attachment, then checks one exported text
// piece by piece: contents, media, the attributes of the document in their order, and the order
// and nesting of layers and quotations. GUIDs change from run to run, so lines that hold one are
// compared by their start, a middle part and their end.
TEST_F(HPRXPrimaryMaterial, DocumentsMediaAndContentsWriteWhatTheyHave)
{
    // The ten bytes of this text are the size="10" expected for the content below.
    VKTDocument *interview = documentOf("<p>one</p>", u"com.tavrel.qhtml2"_s, VKTRendererTypeText);
    // In the name of a document the line break is dropped and the markup escaped, which gives
    // "Linebreak &amp; &lt;x&gt;".
    interview->setName(u"Line\nbreak & <x>"_s);
    interview->setLatitudeValue(1.5);
    interview->setLongitudeValue(2.25);
    interview->setCreationDate(QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
    VKTMedium *medium = interview->medium();
    // A name of controls alone is empty once escaped: no attribute.
    medium->setName(u"\u0001\u0002"_s);
    VKTDocument *paper = documentOf("%PDF-1.4 paper", u"com.adobe.pdf"_s, VKTRendererTypePDF);
    // No name at all, beside the medium above whose name turns out empty after escaping.
    paper->medium()->setName(QString());
    // The lookup table hangs on the medium as a metadatum. Its name decides that it is written as
    // an attachment of type pdfLookup, and its 18 bytes are the size expected there.
    auto *table = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    table->setName(VKTMediumMetadatumNamePDFLookupTable);
    table->setMedium(paper->medium());
    table->setContentHandle(handleFor("lookup table bytes", u"public.data"_s));
    // Two layers, made "b" first, and quotations made 3 first.
    VKTLayer *b = interview->layers().first();
    b->setName(u"b"_s);
    auto *a = VKTLayer::insertInManagedObjectContext(stores.project());
    a->setName(u"a"_s);
    a->setDocument(interview);
    for (const quint64 number : { 3, 1 }) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
        quotation->setLayer(b);
        quotation->setNumberValue(number);
        // Quotation 3 has a name made of a tab alone. It is not empty in the store but is empty
        // once escaped, so the attribute has to go.
        quotation->setName(number == 3 ? u"\t"_s : u"First"_s);
        const VKTTextLocator locator(VKTHTMLRange { VKTHTMLLocationMakeWithTextOffset(1, 0),
                                                    VKTHTMLLocationMakeWithTextOffset(1, 3) });
        quotation->setLocatorObject(&locator);
    }
    stores.project()->processPendingChanges();
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    VKTContentHandle *handle = medium->contentHandle();
    const VKTContent *main = handle->mainContent();
    const QString hash = QString::fromLatin1(main->currentHash());
    // Upper case without braces is the spelling used for a handle in the file, and the comparison
    // is sensitive to case.
    const QString handleUUID = handle->UUID().toString(QUuid::WithoutBraces).toUpper();
    // The handle's loc is its UUID, its md5 still the main content's hash; no children.
    EXPECT_TRUE(text.contains(u"    <content id=\"cnt_"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(
        u" loc=\"%1\" size=\"10\" md5=\"%2\" type=\"qhtml2\"/>\n"_s.arg(handleUUID, hash)))
        << text.toStdString();
    // The PDF's lookup table, as an attachment of its content: hash, dot, extension.
    VKTContent *tableContent = table->contentHandle()->mainContent();
    const QString tableLoc = VKTHPRXSubContentElement::location(*tableContent);
    EXPECT_TRUE(tableLoc.startsWith(QString::fromLatin1(tableContent->currentHash())));
    EXPECT_TRUE(
        text.contains(u"<attachment loc=\"%1\" size=\"18\" md5=\"%2\" type=\"pdfLookup\"/>"_s.arg(
            tableLoc, QString::fromLatin1(tableContent->currentHash()))))
        << text.toStdString();

    EXPECT_FALSE(lineWith(text, u"<medium"_s).contains(u" name="_s));
    EXPECT_FALSE(text.contains(u" linked="_s));
    EXPECT_TRUE(text.contains(u" ext=\"html\""_s));
    EXPECT_TRUE(text.contains(u" ext=\"pdf\""_s));

    const QString documentLine = lineWith(text, u"<document id=\"doc_1\""_s);
    EXPECT_TRUE(documentLine.startsWith(
        u"<document id=\"doc_1\" name=\"Linebreak &amp; &lt;x&gt;\" cUser=\"usr_1\" "
        u"cDate=\"2019-03-04T05:06:07Z\" guid=\""_s))
        << documentLine.toStdString();
    EXPECT_TRUE(
        documentLine.contains(u" number=\"1\" owner=\"usr_1\" mUser=\"usr_1\" medium=\"med_"_s))
        << documentLine.toStdString();
    // Any document that has both coordinates writes them.
    EXPECT_TRUE(documentLine.endsWith(u" latitude=\"1.500000\" longitude=\"2.250000\">"_s))
        << documentLine.toStdString();

    // Layer "a" before "b"; quotation 1 before 3; an empty name after escaping is left out.
    const qsizetype layerA = text.indexOf(u"<layer name=\"a\""_s);
    const qsizetype layerB = text.indexOf(u"<layer name=\"b\""_s);
    const qsizetype first = text.indexOf(u"<quotation id=\"q_1_1\""_s);
    const qsizetype third = text.indexOf(u"<quotation id=\"q_1_3\""_s);
    // indexOf() gives -1 for text that is missing, so layerA > 0 followed by rising positions also
    // proves that the four elements exist. The quotations come after layer "b" because they belong
    // to it.
    EXPECT_TRUE(layerA > 0 && layerA < layerB && layerB < first && first < third)
        << text.toStdString();
    EXPECT_TRUE(lineWith(text, u"<quotation id=\"q_1_1\""_s).endsWith(u" name=\"First\">"_s));
    EXPECT_FALSE(lineWith(text, u"<quotation id=\"q_1_3\""_s).contains(u" name="_s));
    EXPECT_TRUE(
        text.contains(u"          <location>\n            <segmentedTextLoc sSegment=\"1\" "
                      u"sOffset=\"0\" eSegment=\"1\" eOffset=\"3\"/>\n          </location>\n"_s))
        << text.toStdString();
}

// Covers references by ID: from a code to its colour and query term, and from a memo to its type
// and content. It also covers names that stay as an empty attribute, in contrast to media and
// quotations, where an empty name is left out.
TEST_F(HPRXPrimaryMaterial, CodesAndMemosReferToWhatTheFileHolds)
{
    auto *color = VKTColor::insertInManagedObjectContext(stores.project());
    color->setName(u"Warm"_s);
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setProject(project);
    tag->setName(QString());
    tag->setColor(color);
    auto *smart = VKTTag::insertInManagedObjectContext(stores.project());
    smart->setProject(project);
    smart->setName(u"A & B <1>"_s);
    auto *term = VKTQueryTerm::insertInManagedObjectContext(stores.project());
    term->setOperationValue(8);
    smart->setQueryTerm(term);
    for (const char *name : { "First", "Second" }) {
        auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
        memo->setProject(project);
        memo->setName(QString::fromLatin1(name));
        memo->setType(u"Theory"_s);
        memo->setContentHandle(
            handleFor(QByteArray("<p>") + name + "</p>", u"com.tavrel.qhtml2"_s));
    }
    // Has neither a name nor a type. It is created after the two "Theory" memos, yet its empty
    // type is expected as mt_1, so the numbers of types do not follow the order in which the memos
    // were made.
    auto *untyped = VKTMemo::insertInManagedObjectContext(stores.project());
    untyped->setProject(project);
    untyped->setContentHandle(handleFor("<p>plain</p>", u"com.tavrel.qhtml2"_s));
    stores.project()->processPendingChanges();
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    EXPECT_TRUE(text.contains(u" name=\"\""_s)) << "a code with an empty name keeps \"name\"";
    EXPECT_TRUE(text.contains(u" color=\"col_1\""_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u" name=\"A &amp; B &lt;1&gt;\""_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u" queryTerm=\"qt_1\"/>"_s)) << text.toStdString();
    // Two memos of one type share it; a memo without one has the empty type, and its name
    // attribute is always there.
    const QStringList memoLines = text.split(u'\n').filter(u"<memo id="_s);
    ASSERT_EQ(memoLines.size(), 3);
    QStringList types;
    for (const QString &line : memoLines) {
        EXPECT_TRUE(line.contains(u" content=\"cnt_"_s)) << line.toStdString();
        EXPECT_TRUE(line.contains(u" name=\""_s)) << line.toStdString();
        // Keeps the line from "type" onwards, so that the ID and name of the memo, which differ in
        // each line, do not count in the comparison. Three memos must leave two different ends.
        types << line.mid(line.indexOf(u" type=\""_s));
    }
    types.removeDuplicates();
    EXPECT_EQ(types.size(), 2) << memoLines.join(u'\n').toStdString();
    EXPECT_TRUE(text.contains(u"<memoType id=\"mt_1\" name=\"\"/>"_s)) << text.toStdString();
}

TEST_F(HPRXPrimaryMaterial, WhatTheFileCannotCarryStopsTheExport)
{
    const struct
    {
        const char *what;
        // Runs in the loop and not when the table is built, so the objects of a case do not exist
        // until its turn comes. Otherwise the first case could fail because of the second one's
        // data.
        std::function<void()> make;
        // The start of the message, compared with startsWith(), so text that follows it is left
        // open.
        QString reason;
    } cases[] = {
        { "a plain-text content",
          [this] { documentOf("plain words", u"public.plain-text"_s, VKTRendererTypeText); },
          u"No renderer type for plain text documents available"_s },
        { "a position without a form in the file",
          [this] {
              VKTDocument *document
                  = documentOf("<p>x</p>", u"com.tavrel.qhtml2"_s, VKTRendererTypeText);
              auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
              quotation->setLayer(document->layers().first());
              quotation->setNumberValue(4);
              const VKTCodeUnitTextLocator locator(Platform::Range(0, 1));
              quotation->setLocatorObject(&locator);
              stores.project()->processPendingChanges();
              // Makes sure that the quotation really has a position. A missing one is legal and
              // written as unspecifiedPos, so without this check the case might test something
              // else. ASSERT works here because the lambda returns nothing; it leaves the lambda,
              // not the test.
              ASSERT_TRUE(quotation->locatorObject());
          },
          u"item does not conform to VKTHPRXExportable protocol"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // The returned text is of no interest; the outcome is in lastError.
        document();
        EXPECT_TRUE(lastError.hasDomainAndCode(VKTErrorDomain, 0))
            << lastError.debugDescription().toStdString();
        EXPECT_TRUE(lastError.localizedDescription().startsWith(c.reason))
            << lastError.localizedDescription().toStdString();
        // Undo the case's documents for the next one.
        for (VKTDocument *document : project->documents())
            stores.project()->deleteObject(document);
        stores.project()->processPendingChanges();
    }
}

// Goes the whole way through the export action to a ZIP archive on disk and judges the result with
// another program's parser and schema check. It skips itself, without failing, on a machine that
// has no xmllint.
TEST_F(HPRXPrimaryMaterial, AnExportedArchivePassesAnOutsideSchemaCheck)
{
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    VKTDocument *interview
        = documentOf("<p id=\"1\">Hello</p>", u"com.tavrel.qhtml2"_s, VKTRendererTypeText);
    quotation(interview,
              VKTTextLocator(VKTHTMLRange { VKTHTMLLocationMakeWithTextOffset(1, 0),
                                            VKTHTMLLocationMakeWithTextOffset(1, 5) }));
    VKTDocument *recording
        = documentOf("RIFF....WAVE", u"com.microsoft.waveform-audio"_s, VKTRendererTypeAudio);
    // The range starts at 1.005 s and lasts 1/3 s. Its end is 1338.33 ms, cut to the 1338 expected
    // in the archive below.
    quotation(recording,
              VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(1005, 1000),
                                                      Platform::MediaTime::make(1, 3))));
    VKTDocument *picture = documentOf("\x89PNG....", u"public.png"_s, VKTRendererTypeImage);
    quotation(picture, VKTImageRectLocator(0, Platform::Rect(1, 2, 3, 4)));
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setProject(project);
    tag->setName(u"Trust"_s);
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    QTemporaryDir folder;
    const QString destination = folder.filePath(u"Study.vrqproj"_s);
    const VKTActionResultPtr result = perform(std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(destination), project, VKTExportProjectAction::containerFormatHPRX));
    // A successful export reports Unchanged, since it writes a file and leaves the project as it
    // was.
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    const auto entries = TavrelTest::readZipArchive(destination);
    ASSERT_TRUE(entries);
    QByteArray projectEntry;
    QStringList names;
    for (const auto &entry : *entries) {
        names << entry.name;
        if (entry.name == u"project.vrqx"_s)
            projectEntry = entry.bytes;
    }
    ASSERT_FALSE(projectEntry.isEmpty());
    // Every content the document names is an entry of the archive.
    for (VKTDocument *document : { interview, recording, picture }) {
        // The same spelling of the UUID appears twice: as "loc" in the document and as the folder
        // name under contents/ in the archive. A reader finds the bytes through this match, so
        // both are checked.
        const QString handle
            = document->medium()->contentHandle()->UUID().toString(QUuid::WithoutBraces).toUpper();
        EXPECT_TRUE(projectEntry.contains((u"loc=\""_s + handle + u'"').toUtf8()));
        EXPECT_TRUE(names.contains(u"contents/%1/content"_s.arg(handle)))
            << names.join(u' ').toStdString();
    }
    EXPECT_TRUE(projectEntry.contains("<multimediaLoc start=\"1005\" end=\"1338\"/>"))
        << projectEntry.toStdString();

    QFile extracted(folder.filePath(u"project.vrqx"_s));
    ASSERT_TRUE(extracted.open(QIODevice::WriteOnly));
    extracted.write(projectEntry);
    // Closing writes out what QFile still holds in its buffer. xmllint is a separate process and
    // sees just what has reached the file.
    extracted.close();
    // The schema as the program holds it, for a reader outside the program.
    QFile resource(Platform::Bundle::mainBundle().pathForResource(
        VKTHPRXSchemaResourceName, VKTHPRXSchemaResourceType, VKTHPRXSchemaResourceFolder));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << resource.fileName().toStdString();
    QFile schema(folder.filePath(u"schema.xsd"_s));
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    schema.write(resource.readAll());
    schema.close();
    QProcess check;
    // --noout suppresses the printed copy of the document, and --nonet keeps the parser from
    // loading anything over the network, so the result depends on the two local files.
    check.start(xmllint,
                QStringList { u"--noout"_s, u"--nonet"_s, u"--schema"_s, schema.fileName(),
                              extracted.fileName() });
    // Also false if the process could not be started, so the exit code below is read after a real
    // run.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
}

} // namespace
