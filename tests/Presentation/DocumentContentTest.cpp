// Content of documents: text of text and PDF documents (whole and for locators, with PDF text
// locators outside their pages or reversed); PDF page images from generated files (a quarter-
// turned page, the page part under a rectangle, the highlighted part of a text locator, the
// first page when the PDF table is missing, a truncated file); image parts; geographic extents
// (the centred square, the union, the keys in creation-date-then-name order); cache keys.

#include "DocumentContentFixture.h"

#include "Common/NSImage+VKTSubImage.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "TestSupport/ImageFixtures.h"
#include "TestSupport/PDFFixtures.h"

#include <QBuffer>
#include <QColor>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

using PresentationTest::DocumentContentFixture;
using namespace VKTDocumentView;

// Checks what documents and their locators yield as text, images, map extents and cache keys,
// using small generated files and lookup tables. Each test builds a document whose renderer type
// selects the path: text comes from the tables stored as metadata of the medium, images from the
// medium's own file, and map extents from the quotations' locators. The helpers let a test leave
// out the file or the tables, which shows what each result depends on. Input that can't be
// answered must give a null string, image or map rectangle.
const QString contentHTML = QStringLiteral(
    R"(<body id="0"><p id="1"><span id="2">Hello</span><b id="3">you</b></p></body>)");

// One 200 × 100 page (a quarter turn when \a rotate) with a blue mark at its lower left.
QByteArray markedPDF(int rotate)
{
    TavrelTest::PDFFixturePage page;
    page.mediaBox = QRectF(0, 0, 200, 100);
    page.rotate = rotate;
    // Sets the fill colour to blue and fills a 20 × 20 square at (10, 10). PDF coordinates start
    // at the lower left, so the mark covers 10 to 30 on both axes from that corner.
    page.drawing = "0 0 1 rg 10 10 20 20 re f\n";
    return TavrelTest::pdfFixture({ page });
}

class DocumentContentTest : public DocumentContentFixture
{
protected:
    // Makes a PDF document from the bytes, with or without both lookup tables.
    VKTDocument *pdfDocument(const QByteArray &pdf, bool withTables)
    {
        QMap<QString, QByteArray> metadata;
        if (withTables) {
            // The two tables differ on purpose: the PDF table has one page, the search table two.
            // A result containing "gh" can therefore only come from the search table.
            metadata.insert(VKTMediumMetadatumNamePDFLookupTable, pdfTableData({ u"abcdef"_qs }));
            metadata.insert(VKTMediumMetadatumNameSearchLookupTable,
                            searchTableArchive({ u"abcdef"_qs, u"gh"_qs }));
        }
        return documentWithContent(VKTRendererTypePDF, pdf, metadata);
    }

    VKTQuotation *geoQuotation(VKTLayer *layer, const QString &name, double latitude,
                               double longitude)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(layer);
        quotation->setName(name);
        // Quotations made here share one creation date, which leaves the name to decide their
        // order.
        quotation->setCreationDate(m_created);
        const VKTGeoLocator locator(latitude, longitude, 0, 0, 0, 300, 0);
        quotation->setLocatorObject(&locator);
        return quotation;
    }

    // A fixed time in UTC, so the dates don't depend on the machine's clock or time zone.
    QDateTime m_created = QDateTime(QDate(2024, 1, 1), QTime(12, 0), QTimeZone::utc());
};

TEST_F(DocumentContentTest, textOfDocumentsAndLocators)
{
    // No main content is given: the text comes from the lookup table alone.
    VKTDocument *text = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(contentHTML) } });
    EXPECT_TRUE(hasTextContent(text));
    EXPECT_EQ(textContent(text), u"Helloyou"_qs);
    const auto start = locatorAtStart(text);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->naturalRange().location, 0u);
    // The start locator covers one character, so it has text, "H". The end locator is empty and
    // lies at 8, after the five letters of "Hello" and the three of "you".
    EXPECT_EQ(start->naturalRange().length, 1u);
    EXPECT_EQ(textContentForLocator(text, start.get()), u"H"_qs);
    const auto end = locatorAtEnd(text);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->naturalRange().location, 8u);
    EXPECT_EQ(end->naturalRange().length, 0u);

    VKTDocument *pdf = pdfDocument(markedPDF(0), true);
    // Pages are joined with a line feed.
    EXPECT_EQ(textContent(pdf), u"abcdef\ngh"_qs);
    EXPECT_FALSE(locatorAtStart(pdf));
    // From location 4 on page 0 up to, but not including, location 1 on page 1: "ef", the line
    // feed between the pages, and "g".
    const VKTPDFTextLocator across(0, 4, 1, 1);
    EXPECT_EQ(textContentForLocator(pdf, &across), u"ef\ng"_qs);
    const VKTPDFRectLocator rect(0, Platform::Rect(0, 0, 10, 10));
    EXPECT_EQ(textContentForLocator(pdf, &rect), u""_qs);
    // Comparing strings doesn't tell empty from null, so that is checked apart. A rectangle on a
    // PDF gives a string that isn't null; the text document's locator, which doesn't suit a PDF,
    // gives a null one.
    EXPECT_FALSE(textContentForLocator(pdf, &rect).isNull());
    EXPECT_TRUE(textContentForLocator(pdf, start.get()).isNull());

    // A medium with only the PDF table has text content but no text.
    VKTDocument *tableOnly = documentWithContent(
        VKTRendererTypePDF, std::nullopt,
        { { VKTMediumMetadatumNamePDFLookupTable, pdfTableData({ u"abc"_qs }) } });
    EXPECT_TRUE(hasTextContent(tableOnly));
    // The text itself needs the search table, while the PDF table is enough for hasTextContent().
    // Callers must be ready for a null string after a true answer.
    EXPECT_TRUE(textContent(tableOnly).isNull());
}

struct PDFLocatorBoundsCase
{
    const char *name;
    // Pages count from zero, and the end location is exclusive.
    quint64 startPage, startLocation, endPage, endLocation;
};

class PDFLocatorBoundsCases : public DocumentContentTest,
                              public ::testing::WithParamInterface<PDFLocatorBoundsCase>
{
};

TEST_P(PDFLocatorBoundsCases, answerNoText)
{
    const PDFLocatorBoundsCase &c = GetParam();
    // Both tables are present, so a null answer is due to the locator and not to missing text.
    VKTDocument *pdf = pdfDocument(markedPDF(0), true);
    const VKTPDFTextLocator locator(c.startPage, c.startLocation, c.endPage, c.endLocation);
    // The range is refused as a whole, not cut to fit: starting at 40 on a page of six characters
    // gives null, even though the end on page 1 exists.
    EXPECT_TRUE(textContentForLocator(pdf, &locator).isNull());
}

// Pages "abcdef" and "gh".
INSTANTIATE_TEST_SUITE_P(
    Locators, PDFLocatorBoundsCases,
    ::testing::Values(PDFLocatorBoundsCase { "PageBeyondTheCount", 5, 0, 5, 2 },
                      PDFLocatorBoundsCase { "EndPageBeyondTheCount", 0, 1, 9, 0 },
                      PDFLocatorBoundsCase { "EndBeforeStart", 0, 4, 0, 2 },
                      PDFLocatorBoundsCase { "EndPageBeforeStartPage", 1, 0, 0, 3 },
                      PDFLocatorBoundsCase { "StartBeyondThePage", 0, 40, 1, 1 }),
    [](const ::testing::TestParamInfo<PDFLocatorBoundsCase> &info) { return info.param.name; });

TEST_F(DocumentContentTest, textContentOfLocatorsNeedsARange)
{
    // Start and end are the same, so there is no range. The next locator has equal locations too,
    // but on different pages, and that counts as one.
    const VKTPDFTextLocator empty(2, 7, 2, 7);
    const VKTPDFTextLocator nonEmpty(2, 7, 3, 7);
    const VKTPDFRectLocator rect(0, Platform::Rect(0, 0, 1, 1));
    // A null document is enough here, because the answer depends on the locator alone.
    EXPECT_FALSE(hasTextContentForLocator(nullptr, &empty));
    EXPECT_TRUE(hasTextContentForLocator(nullptr, &nonEmpty));
    EXPECT_FALSE(hasTextContentForLocator(nullptr, &rect));
}

TEST_F(DocumentContentTest, pdfImagesAreTheFirstPageUpright)
{
    // The page is turned by 90 degrees and has no tables. Upright, the lower left corner of the
    // page becomes the upper left of the image, so the mark lies at 10 to 30 from the top.
    // Unturned it would be near the bottom.
    VKTDocument *turned = pdfDocument(markedPDF(90), false);
    EXPECT_TRUE(hasImageContent(turned));
    const QImage image = imageContent(turned);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(100, 200)); // the crop box's height as width
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::blue)); // the lower left corner, turned

    // Without a PDF table a text locator shows the whole first page.
    const VKTPDFTextLocator text(0, 1, 0, 3);
    EXPECT_EQ(imageContentForLocator(turned, &text).size(), QSize(100, 200));
}

TEST_F(DocumentContentTest, pdfRectangleLocatorsShowThePagePartUnderThem)
{
    VKTDocument *pdf = pdfDocument(markedPDF(0), false);
    // The rectangle starts 5 points before the mark on both axes. In the 30 × 30 image the mark
    // thus covers 5 to 25, with (15, 15) inside it and (2, 2) in the white margin.
    const VKTPDFRectLocator mark(0, Platform::Rect(5, 5, 30, 30));
    const QImage part = imageContentForLocator(pdf, &mark);
    ASSERT_EQ(part.size(), QSize(30, 30));
    EXPECT_EQ(part.pixelColor(15, 15), QColor(Qt::blue));
    EXPECT_EQ(part.pixelColor(2, 2), QColor(Qt::white));
    // The PDF has one page, so page index 3 doesn't exist.
    const VKTPDFRectLocator pastThePages(3, Platform::Rect(5, 5, 30, 30));
    EXPECT_TRUE(imageContentForLocator(pdf, &pastThePages).isNull());
}

// Pages and rectangles beyond what an image can hold give no image, never a wrapped size.
TEST_F(DocumentContentTest, outsizedPagesAndRectanglesGiveNoImage)
{
    TavrelTest::PDFFixturePage huge;
    huge.mediaBox = QRectF(0, 0, 5e9, 5e9); // billions of points: no int holds its pixels
    VKTDocument *hugePDF = pdfDocument(TavrelTest::pdfFixture({ huge }), true);
    {
        // The sink lives in its own block and sees just the two reads inside it, which log two
        // lines between them.
        Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
        EXPECT_TRUE(imageContent(hugePDF).isNull());
        const VKTPDFTextLocator text(0, 2, 0, 5);
        EXPECT_TRUE(imageContentForLocator(hugePDF, &text).isNull());
        EXPECT_EQ(sink.lines().size(), 2);
    }

    VKTDocument *pdf = pdfDocument(markedPDF(0), false);
    const double infinity = std::numeric_limits<double>::infinity();
    // The first width doesn't fit an int. In the second each side does, but 100 million pixels are
    // refused as well. Infinity and NaN need their own check: comparisons with NaN are false, so a
    // plain "greater than the limit" test would let it through.
    for (const Platform::Rect &rect :
         { Platform::Rect(0, 0, 3e9, 10), Platform::Rect(0, 0, 10000, 10000),
           Platform::Rect(infinity, 0, 10, 10), Platform::Rect(0, std::nan(""), 10, 10) }) {
        const VKTPDFRectLocator locator(0, rect);
        EXPECT_TRUE(imageContentForLocator(pdf, &locator).isNull())
            << rect.minX() << " " << rect.minY() << " " << rect.width();
    }
}

TEST_F(DocumentContentTest, pdfTextLocatorsHighlightTheirCharacters)
{
    // The PDF table puts character i at (10 + 10 i, 700), 10 × 10 points.
    TavrelTest::PDFFixturePage page; // 612 × 792, white
    VKTDocument *pdf = pdfDocument(TavrelTest::pdfFixture({ page }), true);
    // Characters 2 to 4 lie at x 30 to 60, which gives an image of 30 × 10.
    const VKTPDFTextLocator locator(0, 2, 0, 5);
    const QImage image = imageContentForLocator(pdf, &locator);
    ASSERT_EQ(image.size(), QSize(30, 10));
    // The page is white, so the middle pixel shows the highlight colour blended over white. The
    // tolerance allows for rounding in the blend.
    const QColor highlighted = image.pixelColor(15, 5);
    EXPECT_NEAR(highlighted.redF(), 0.842, 0.02);
    EXPECT_NEAR(highlighted.greenF(), 0.901, 0.02);
    EXPECT_NEAR(highlighted.blueF(), 0.960, 0.02);

    // Ending on a later page: the start page from the start location to its end.
    const VKTPDFTextLocator later(0, 4, 1, 1);
    // Characters 4 and 5 remain on the start page, 20 points wide. The end page needs no entry in
    // the PDF table, which has just one page here.
    EXPECT_EQ(imageContentForLocator(pdf, &later).size(), QSize(20, 10));
}

TEST_F(DocumentContentTest, unreadableContentGivesNoImage)
{
    QByteArray truncated = markedPDF(0);
    // Forty bytes keep the start of the file but not enough of it to open as a PDF.
    truncated.truncate(40);
    VKTDocument *pdf = pdfDocument(truncated, false);
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(imageContent(pdf).isNull());
    const QStringList lines = presentationLines(sink);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(u"Cannot open the PDF document"_qs));

    VKTDocument *image = documentWithContent(VKTRendererTypeImage, std::nullopt);
    // Without a medium the renderer type still promises an image, so hasImageContent() stays true.
    // The image is null and the cache key invalid.
    image->setMedium(nullptr);
    EXPECT_TRUE(hasImageContent(image));
    EXPECT_TRUE(imageContent(image).isNull());
    EXPECT_FALSE(imageContentCacheKey(image).isValid());
}

TEST_F(DocumentContentTest, imageDocumentsShowTheirImageAndItsParts)
{
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // One black row on white makes a vertical offset visible: a part cut one row too high or too
    // low shows white where black is expected.
    for (int x = 0; x < 100; ++x)
        picture.setPixelColor(x, 25, Qt::black); // row 25 from the top
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    VKTDocument *document = documentWithContent(VKTRendererTypeImage, png);
    EXPECT_EQ(imageContent(document).size(), QSize(100, 100));
    // The key is the UUID of the content handle, so it can be compared without decoding the image.
    EXPECT_EQ(imageContentCacheKey(document), QVariant(document->medium()->contentHandleUUID()));
    // The rectangle is measured from the top edge.
    const VKTImageRectLocator rect(0, Platform::Rect(10, 20, 30, 40));
    const QImage part = imageContentForLocator(document, &rect);
    ASSERT_EQ(part.size(), QSize(30, 40));
    // Row 5 of the part is row 20 + 5 = 25 of the picture, the black one. Measured from the bottom
    // edge the part would start at row 40 and this pixel would be white.
    EXPECT_EQ(qGray(part.pixel(5, 5)), 0);
    EXPECT_TRUE(imageContentForLocator(document, nullptr).isNull());

    // A rectangle on the second frame of a TIFF is cut out of that frame, not the first.
    QImage first(40, 30, QImage::Format_Grayscale8);
    first.fill(QColor(20, 20, 20));
    QImage second(40, 30, QImage::Format_Grayscale8);
    second.fill(QColor(200, 200, 200));
    VKTDocument *tiff
        = documentWithContent(VKTRendererTypeImage, TavrelTest::tiffFixture({ first, second }, 0));
    struct Case
    {
        quint64 page;
        int shade; // -1: no image
    };
    // Pages 0 and 1 exist, page 2 is one past the end. The largest 64-bit value would become -1 if
    // narrowed to an int, and must give no image either.
    for (const Case c : { Case { 0, 20 }, Case { 1, 200 }, Case { 2, -1 }, Case { ~0ull, -1 } }) {
        SCOPED_TRACE(c.page);
        const VKTImageRectLocator onPage(c.page, Platform::Rect(5, 5, 10, 10));
        const QImage cut = imageContentForLocator(tiff, &onPage);
        if (c.shade < 0) {
            EXPECT_TRUE(cut.isNull());
            // A null image has no pixels to read, so the row ends here.
            continue;
        }
        ASSERT_EQ(cut.size(), QSize(10, 10));
        EXPECT_EQ(qGray(cut.pixel(5, 5)), c.shade);
    }
}

TEST_F(DocumentContentTest, geographicSquaresAreCentredOnTheirPosition)
{
    const MapRect square = mapSquareForPosition(52.5, 13.4);
    EXPECT_NEAR(square.x + square.width / 2, mapPointXForLongitude(13.4), 1e-6);
    EXPECT_NEAR(square.y + square.height / 2, mapPointYForLatitude(52.5), 1e-6);
    // The width in map points times the metres per point at that latitude gives a side of 100
    // metres. The scale must be taken at the same latitude, since it changes with it.
    EXPECT_NEAR(square.width * metersPerMapPointAtLatitude(52.5), 100, 1e-6);

    VKTDocument *geo = documentWithContent(VKTRendererTypeGeo, std::nullopt);
    const VKTGeoLocator position(52.5, 13.4, 0, 0, 0, 300, 0);
    EXPECT_EQ(geoContentForLocator(geo, &position), square);
    VKTDocument *text = documentWithContent(VKTRendererTypeText, std::nullopt);
    // Document and locator must both be geographic. Here the document isn't; two lines down the
    // locator isn't.
    EXPECT_EQ(geoContentForLocator(text, &position), nullMapRect());
    const VKTTextLocator textLocator(VKTNaturalRange { 0, 1 });
    EXPECT_EQ(geoContentForLocator(geo, &textLocator), nullMapRect());
    EXPECT_EQ(geoContent(geo), nullMapRect()); // no quotations
    EXPECT_EQ(geoContent(text), nullMapRect());
}

TEST_F(DocumentContentTest, geographicKeysAndExtentsFollowCreationThenName)
{
    VKTDocument *geo = documentWithContent(VKTRendererTypeGeo, std::nullopt);
    auto *empty = VKTLayer::insertInManagedObjectContext(project());
    empty->setDocument(geo);
    // This layer sorts before the other one but has nothing to add: the key has two entries, and
    // the extent comes from the other layer's quotations.
    empty->setCreationDate(m_created.addDays(-1)); // first, but without quotations
    auto *layer = VKTLayer::insertInManagedObjectContext(project());
    layer->setDocument(geo);
    layer->setCreationDate(m_created);
    // Inserted as "b" and then "a" with equal dates, so the expected order can't come from
    // insertion.
    geoQuotation(layer, u"b"_qs, 10, 20);
    geoQuotation(layer, u"a"_qs, 11, 21);

    // The key is a list with one entry per quotation, each a list that starts with the latitude.
    // Latitude 11 belongs to "a" and comes first.
    const QVariantList key = imageContentCacheKey(geo).toList();
    ASSERT_EQ(key.size(), 2);
    EXPECT_EQ(key[0].toList().value(0).toDouble(), 11.0); // "a" before "b"
    EXPECT_EQ(key[1].toList().value(0).toDouble(), 10.0);

    const MapRect extent = geoContent(geo);
    const MapRect a = mapSquareForPosition(11, 21), b = mapSquareForPosition(10, 20);
    // The extent is the union of both squares: it starts at the smaller x and y and reaches to the
    // larger right edge.
    EXPECT_NEAR(extent.x, std::min(a.x, b.x), 1e-6);
    EXPECT_NEAR(extent.y, std::min(a.y, b.y), 1e-6);
    EXPECT_NEAR(extent.x + extent.width, std::max(a.x + a.width, b.x + b.width), 1e-6);

    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(imageContent(geo).isNull()); // no map view yet
    EXPECT_EQ(presentationLines(sink).size(), 1);
}

TEST_F(DocumentContentTest, textCacheKeysAreTheTablesContentHandles)
{
    VKTDocument *text = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(contentHTML) } });
    // The handle is looked up by the table's name, which is also how the key is tied to the table
    // the text is read from.
    const VKTMediumMetadatum *metadatum
        = text->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable);
    EXPECT_EQ(textContentCacheKey(text), QVariant(metadatum->contentHandleUUID()));
    VKTDocument *pdf = pdfDocument(markedPDF(0), true);
    // Both tables are present, and the key follows the search table because a PDF's text comes
    // from there.
    EXPECT_EQ(textContentCacheKey(pdf),
              QVariant(pdf->medium()
                           ->metadatumWithName(VKTMediumMetadatumNameSearchLookupTable)
                           ->contentHandleUUID()));
    VKTDocument *image = documentWithContent(VKTRendererTypeImage, std::nullopt);
    // An image document has no text table, so there is nothing to build a key from and the variant
    // is invalid.
    EXPECT_FALSE(textContentCacheKey(image).isValid());
}

} // namespace
