// The poppler-backed PDF document over generated files: page geometry in page space (a media box
// whose origin is not zero, a crop box inside it, a rotated page), the page text with its
// blanks and line ends, glyph bounds, and damaged or truncated files refused without a crash.

#include "Platform/PDF/PDFDocument.h"

#include "TestSupport/PDFFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <cmath>

namespace {

using Platform::PDFDocument;
using Platform::Rect;

// Page 0 plain; page 1 with its media box moved off the origin, a smaller crop box and a
// quarter turn. Both draw "Hi" at the same place of page space.
QByteArray geometryFixture()
{
    using TavrelTest::PDFFixturePage;
    PDFFixturePage plain;
    plain.texts = { { 100, 700, "Hi" } };
    PDFFixturePage turned;
    turned.mediaBox = QRectF(50, 40, 612, 792);
    turned.cropBox = QRectF(60, 50, 540, 750);
    turned.rotate = 90;
    turned.texts = { { 100, 700, "Hi yo" }, { 100, 670, "next" } };
    return TavrelTest::pdfFixture({ plain, turned });
}

bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) < 0.05;
}

TEST(PDFDocumentTest, pagesInPageSpace)
{
    Platform::Error error;
    const auto document = PDFDocument::documentWithData(geometryFixture(), &error);
    ASSERT_TRUE(document) << error.debugDescription().toStdString();
    EXPECT_TRUE(error.isNull());
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_FALSE(document->pageAtIndex(2));
    EXPECT_FALSE(document->pageAtIndex(-1));

    const auto plain = document->pageAtIndex(0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->mediaBox(), Rect(0, 0, 612, 792));
    EXPECT_EQ(plain->rotation(), 0);
    EXPECT_EQ(plain->string(), u"Hi");

    const auto turned = document->pageAtIndex(1);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->mediaBox(), Rect(50, 40, 612, 792)); // the origin as the file gives it
    EXPECT_EQ(turned->rotation(), 90);
    EXPECT_EQ(turned->string(), u"Hi yo\nnext");

    // The same glyph at the same place of page space on both pages: the crop box origin and the
    // rotation are taken out, and y grows upward (the baseline at 700 lies inside the box).
    for (const auto &page : { plain, turned }) {
        const std::optional<Rect> h = page->boundsForCharacterAtIndex(0);
        ASSERT_TRUE(h);
        EXPECT_TRUE(nearlyEqual(h->minX(), 100)) << h->toString().toStdString();
        EXPECT_LT(h->minY(), 700);
        EXPECT_GT(h->maxY(), 700);
        EXPECT_GT(h->width(), 5);
        const std::optional<Rect> i = page->boundsForCharacterAtIndex(1);
        ASSERT_TRUE(i);
        EXPECT_GE(i->minX(), h->maxX() - 0.05);
        EXPECT_TRUE(nearlyEqual(i->minY(), h->minY()));
    }
    // The blank and the line end have no glyph; the next line lies 30 points lower.
    EXPECT_FALSE(turned->boundsForCharacterAtIndex(2));
    EXPECT_FALSE(turned->boundsForCharacterAtIndex(5));
    const std::optional<Rect> n = turned->boundsForCharacterAtIndex(6);
    ASSERT_TRUE(n);
    EXPECT_TRUE(nearlyEqual(n->minX(), 100));
    EXPECT_LT(n->maxY(), 700 - 10);
    EXPECT_FALSE(turned->boundsForCharacterAtIndex(10));
}

// Every quarter turn, with the media and crop boxes off the origin: the glyph stays at its place
// of page space, and rotations outside 0 to 359 degrees come back as one of the four turns.
TEST(PDFDocumentTest, glyphBoundsIgnoreEveryRotation)
{
    using TavrelTest::PDFFixturePage;
    const QList<std::pair<int, int>> rotations { { 0, 0 },     { 90, 90 },  { 180, 180 },
                                                 { 270, 270 }, { 450, 90 }, { -90, 270 } };
    QList<PDFFixturePage> pages;
    for (const auto &rotation : rotations) {
        PDFFixturePage page;
        page.mediaBox = QRectF(-30, 25, 640, 800);
        page.cropBox = QRectF(20, 60, 500, 700);
        page.rotate = rotation.first;
        page.texts = { { 100, 700, "Hi" } };
        pages.append(page);
    }
    const auto document = PDFDocument::documentWithData(TavrelTest::pdfFixture(pages));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), rotations.size());
    for (qsizetype p = 0; p < rotations.size(); ++p) {
        SCOPED_TRACE(rotations[p].first);
        const auto page = document->pageAtIndex(p);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->rotation(), rotations[p].second);
        EXPECT_EQ(page->mediaBox(), Rect(-30, 25, 640, 800));
        EXPECT_EQ(page->string(), u"Hi");
        const std::optional<Rect> h = page->boundsForCharacterAtIndex(0);
        const std::optional<Rect> i = page->boundsForCharacterAtIndex(1);
        ASSERT_TRUE(h && i);
        EXPECT_TRUE(nearlyEqual(h->minX(), 100)) << h->toString().toStdString();
        EXPECT_LT(h->minY(), 700);
        EXPECT_GT(h->maxY(), 700);
        EXPECT_LT(h->height(), 30);
        EXPECT_GT(h->width(), 5);
        EXPECT_LT(h->width(), 20);
        EXPECT_GE(i->minX(), h->maxX() - 0.05);
        EXPECT_TRUE(nearlyEqual(i->minY(), h->minY()));
    }
}

TEST(PDFDocumentTest, selectionStringIsClippedToThePageText)
{
    const auto document = PDFDocument::documentWithData(geometryFixture());
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(1);
    EXPECT_EQ(page->selectionString(Platform::Range(1, 3)), u"i y");
    EXPECT_EQ(page->selectionString(Platform::Range(8, 10)), u"xt");
    EXPECT_EQ(page->selectionString(Platform::Range(10, 1)), u"");
    EXPECT_EQ(page->selectionString(Platform::Range(Platform::NotFound, 1)), u"");
}

TEST(PDFDocumentTest, emptyPageHasEmptyText)
{
    const auto document = PDFDocument::documentWithData(TavrelTest::pdfFixture({ {} }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->string().isNull());
    EXPECT_TRUE(page->string().isEmpty());
}

TEST(PDFDocumentTest, unreadableDataIsAnError)
{
    for (const QByteArray &data :
         { QByteArray(), QByteArray("%PDF-1.4\n"), QByteArray("not a pdf file at all"),
           QByteArray(4096, '\xff') }) {
        Platform::Error error;
        EXPECT_FALSE(PDFDocument::documentWithData(data, &error)) << data.left(20).toStdString();
        EXPECT_EQ(error.code(), Platform::FileReadCorruptFileError);
    }
    Platform::Error error;
    EXPECT_FALSE(
        PDFDocument::documentWithContentsOfFile(QStringLiteral("/nonexistent/file.pdf"), &error));
    EXPECT_EQ(error.code(), Platform::FileReadNoSuchFileError);
}

// Every cut of a file either fails with an error or opens a document whose pages can all be
// read; none crashes. poppler rebuilds the cross-reference table of a file cut after its
// objects, so a long enough prefix still opens.
TEST(PDFDocumentTest, truncatedFilesNeverCrash)
{
    const QByteArray whole = geometryFixture();
    for (qsizetype length = 0; length < whole.size(); length += 3) {
        Platform::Error error;
        const auto document = PDFDocument::documentWithData(whole.left(length), &error);
        if (!document) {
            EXPECT_FALSE(error.isNull()) << length;
            continue;
        }
        EXPECT_TRUE(error.isNull()) << length;
        EXPECT_LE(document->pageCount(), 2) << length;
        for (qint64 p = 0; p < document->pageCount(); ++p) {
            if (const auto page = document->pageAtIndex(p)) {
                const QString text = page->string();
                for (qint64 j = 0; j <= text.size(); ++j)
                    (void)page->boundsForCharacterAtIndex(j);
            }
        }
    }
    Platform::Error error;
    EXPECT_FALSE(PDFDocument::documentWithData(whole.left(40), &error));
}

} // namespace

namespace {

TEST(PDFDocumentOutlineTest, entriesKeepTheirOrderNestingPagesAndPoints)
{
    using TavrelTest::PDFFixtureOutline;
    TavrelTest::PDFFixturePage page;
    const QByteArray pdf = TavrelTest::pdfFixture(
        { page, page },
        { PDFFixtureOutline { "Introduction", 0, 72, 700, {} },
          PDFFixtureOutline { "Methods",
                              1,
                              100,
                              500,
                              { PDFFixtureOutline { "Sampling", 1, 72, 300, {} },
                                PDFFixtureOutline { "Nowhere", -1, 0, 0, {} } } } });
    const auto document = Platform::PDFDocument::documentWithData(pdf);
    ASSERT_TRUE(document);
    const QList<Platform::PDFOutlineItem> outline = document->outline();
    ASSERT_EQ(outline.size(), 2);
    EXPECT_EQ(outline.at(0).title, QStringLiteral("Introduction"));
    EXPECT_EQ(outline.at(0).pageIndex, 0);
    ASSERT_TRUE(outline.at(0).point);
    EXPECT_NEAR(outline.at(0).point->x, 72, 0.01);
    EXPECT_NEAR(outline.at(0).point->y, 700, 0.01);
    ASSERT_EQ(outline.at(1).children.size(), 2);
    EXPECT_EQ(outline.at(1).children.at(0).title, QStringLiteral("Sampling"));
    EXPECT_EQ(outline.at(1).children.at(0).pageIndex, 1);
    EXPECT_NEAR(outline.at(1).children.at(0).point->y, 300, 0.01);
    EXPECT_EQ(outline.at(1).children.at(1).pageIndex, -1);
    EXPECT_FALSE(outline.at(1).children.at(1).point);
}

TEST(PDFDocumentOutlineTest, deepAndLongOutlinesAreCut)
{
    using TavrelTest::PDFFixtureOutline;
    // 100 levels, and 12,000 entries side by side.
    PDFFixtureOutline deep { "level", 0, 0, 0, {} };
    for (int i = 0; i < 100; ++i)
        deep = PDFFixtureOutline { "level", 0, 0, 0, { deep } };
    QList<PDFFixtureOutline> wide;
    for (int i = 0; i < 12000; ++i)
        wide.append(PDFFixtureOutline { "entry", 0, 0, 0, {} });
    TavrelTest::PDFFixturePage page;
    const auto deepDocument
        = Platform::PDFDocument::documentWithData(TavrelTest::pdfFixture({ page }, { deep }));
    ASSERT_TRUE(deepDocument);
    int depth = 0;
    for (QList<Platform::PDFOutlineItem> level = deepDocument->outline(); !level.isEmpty();
         level = level.first().children)
        ++depth;
    EXPECT_EQ(depth, Platform::PDFDocument::MaximumOutlineDepth);
    const auto wideDocument
        = Platform::PDFDocument::documentWithData(TavrelTest::pdfFixture({ page }, wide));
    ASSERT_TRUE(wideDocument);
    EXPECT_EQ(wideDocument->outline().size(), Platform::PDFDocument::MaximumOutlineItems);
    // Two entries each naming the other as the next: the walk ends.
    QByteArray cyclic = TavrelTest::pdfFixture(
        { page },
        { PDFFixtureOutline { "one", 0, 0, 0, {} }, PDFFixtureOutline { "two", 0, 0, 0, {} } });
    cyclic.replace("/Prev", "/Next");
    const auto cyclicDocument = Platform::PDFDocument::documentWithData(cyclic);
    ASSERT_TRUE(cyclicDocument);
    EXPECT_LE(cyclicDocument->outline().size(), Platform::PDFDocument::MaximumOutlineItems);
}

} // namespace
