// Page drawing of the poppler-backed document over generated files: a plain page and the same
// page turned by a quarter turn, each drawn upright and unturned, so every corner mark must land
// in its own corner; a stretched size; which annotations are drawn (a "Popup" with an appearance
// of its own is not, a "Square" is); and sizes or pages that cannot be drawn.

#include "Platform/PDF/PDFDocument.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/PDFFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QColor>

namespace {

using Platform::PDFDocument;

// A 200 × 100 page with a blue mark at its lower left corner and a red one at its lower right,
// in page space (y up); a green "Square" annotation and a yellow "Popup" one above them.
TavrelTest::PDFFixturePage markedPDFPage(int rotate)
{
    TavrelTest::PDFFixturePage page;
    page.mediaBox = QRectF(0, 0, 200, 100);
    page.rotate = rotate;
    page.drawing = "0 0 1 rg 10 10 20 20 re f 1 0 0 rg 170 10 20 20 re f\n";
    page.annotations = { { "Square", QRectF(60, 60, 20, 20), "0 1 0 rg 0 0 20 20 re f" },
                         { "Popup", QRectF(120, 60, 20, 20), "1 1 0 rg 0 0 20 20 re f" } };
    return page;
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

struct PDFRenderingCase
{
    const char *name;
    int rotate;
    bool upright;
    QSize size;
    // Pixels (y down) where the blue, red, green marks and the undrawn popup lie.
    QPoint blue, red, green, popup;
};

class PDFPageRenderingCases : public ::testing::TestWithParam<PDFRenderingCase>
{
};

TEST_P(PDFPageRenderingCases, marksLandInTheirCorners)
{
    const PDFRenderingCase &c = GetParam();
    const auto document
        = PDFDocument::documentWithData(TavrelTest::pdfFixture({ markedPDFPage(c.rotate) }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    ASSERT_TRUE(page);
    const QImage image = page->renderedImage(c.size, c.upright);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(pixel(image, c.blue.x(), c.blue.y()), QColor(Qt::blue));
    EXPECT_EQ(pixel(image, c.red.x(), c.red.y()), QColor(Qt::red));
    EXPECT_EQ(pixel(image, c.green.x(), c.green.y()), QColor(Qt::green));
    EXPECT_EQ(pixel(image, c.popup.x(), c.popup.y()), QColor(Qt::white));
    EXPECT_EQ(pixel(image, 1, 1), QColor(Qt::white)); // the background
}

// Page points: blue (20, 20), red (180, 20), green (70, 70), popup (130, 70). A quarter turn
// clockwise shows the page's bottom edge on the left: (x, y) is shown at (y, x).
INSTANTIATE_TEST_SUITE_P(
    Pages, PDFPageRenderingCases,
    ::testing::Values(
        PDFRenderingCase {
            "Plain", 0, true, { 200, 100 }, { 20, 80 }, { 180, 80 }, { 70, 30 }, { 130, 30 } },
        PDFRenderingCase { "PlainStretched",
                           0,
                           true,
                           { 400, 300 },
                           { 40, 240 },
                           { 360, 240 },
                           { 140, 90 },
                           { 260, 90 } },
        PDFRenderingCase { "QuarterTurnUpright",
                           90,
                           true,
                           { 100, 200 },
                           { 20, 20 },
                           { 20, 180 },
                           { 70, 70 },
                           { 70, 130 } },
        PDFRenderingCase { "QuarterTurnUnturned",
                           90,
                           false,
                           { 200, 100 },
                           { 20, 80 },
                           { 180, 80 },
                           { 70, 30 },
                           { 130, 30 } },
        PDFRenderingCase { "HalfTurnUpright",
                           180,
                           true,
                           { 200, 100 },
                           { 180, 20 },
                           { 20, 20 },
                           { 130, 70 },
                           { 70, 70 } }),
    [](const ::testing::TestParamInfo<PDFRenderingCase> &info) { return info.param.name; });

TEST(PDFPageRenderingTest, cropBoxIsWhatIsDrawn)
{
    TavrelTest::PDFFixturePage page = markedPDFPage(0);
    page.cropBox = QRectF(100, 0, 100, 100); // the right half, with the red mark
    const auto document = PDFDocument::documentWithData(TavrelTest::pdfFixture({ page }));
    ASSERT_TRUE(document);
    const auto drawn = document->pageAtIndex(0);
    EXPECT_EQ(drawn->cropBox(), Platform::Rect(100, 0, 100, 100));
    const QImage image = drawn->renderedImage(QSize(100, 100));
    ASSERT_EQ(image.size(), QSize(100, 100));
    EXPECT_EQ(pixel(image, 80, 80), QColor(Qt::red));
}

TEST(PDFPageRenderingTest, sizesThatCannotBeDrawnGiveNoImage)
{
    const auto document
        = PDFDocument::documentWithData(TavrelTest::pdfFixture({ markedPDFPage(0) }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    for (QSize size : { QSize(0, 100), QSize(100, -1), QSize(20000, 10), QSize(10000, 10000) })
        EXPECT_TRUE(page->renderedImage(size).isNull()) << size.width() << "x" << size.height();
    EXPECT_EQ(sink.lines().size(), 4);
}

TEST(PDFPageRenderingTest, pagesOfOtherDocumentsDrawNothing)
{
    class BlankPage final : public Platform::PDFPage
    {
    public:
        Platform::Rect mediaBox() const override { return Platform::Rect(0, 0, 10, 10); }
        int rotation() const override { return 0; }
        QString string() const override { return QString(); }
        std::optional<Platform::Rect> boundsForCharacterAtIndex(qint64) const override
        {
            return std::nullopt;
        }
    };
    const BlankPage page;
    EXPECT_EQ(page.cropBox(), page.mediaBox());
    EXPECT_TRUE(page.renderedImage(QSize(10, 10)).isNull());
}

} // namespace

namespace {

// Boxes and turns a file may get wrong: each page is drawn at the size asked for, or refused
// with a null image and one Warning line, never a crash. poppler reads a turn off the quarters
// as none, turns of any sign modulo 360, and an empty media box as a Letter page.
struct PDFHostilePageCase
{
    const char *name;
    QRectF mediaBox;
    std::optional<QRectF> cropBox;
    int rotate;
    int rotation; // what the page reports
    bool drawn;
};

class PDFHostilePageCases : public ::testing::TestWithParam<PDFHostilePageCase>
{
};

TEST_P(PDFHostilePageCases, drawOrRefuseCleanly)
{
    const PDFHostilePageCase &c = GetParam();
    TavrelTest::PDFFixturePage fixture = markedPDFPage(c.rotate);
    fixture.mediaBox = c.mediaBox;
    fixture.cropBox = c.cropBox;
    const auto document = PDFDocument::documentWithData(TavrelTest::pdfFixture({ fixture }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rotation(), c.rotation);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    for (bool upright : { true, false }) {
        const QImage image = page->renderedImage(QSize(100, 50), upright);
        EXPECT_EQ(image.isNull(), !c.drawn) << upright;
        if (c.drawn)
            EXPECT_EQ(image.size(), QSize(100, 50));
    }
    EXPECT_EQ(sink.lines().size(), c.drawn ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PDFHostilePageCases,
    ::testing::Values(
        PDFHostilePageCase { "TurnOffTheQuarters", { 0, 0, 200, 100 }, std::nullopt, 45, 0, true },
        PDFHostilePageCase {
            "NegativeQuarterTurn", { 0, 0, 200, 100 }, std::nullopt, -90, 270, true },
        PDFHostilePageCase {
            "MoreThanAWholeTurn", { 0, 0, 200, 100 }, std::nullopt, 450, 90, true },
        PDFHostilePageCase { "HugeMediaBox", { 0, 0, 1e9, 1e9 }, std::nullopt, 0, 0, true },
        PDFHostilePageCase {
            "ZeroSizeCropBox", { 0, 0, 200, 100 }, QRectF(50, 50, 0, 0), 0, 0, false },
        PDFHostilePageCase {
            "FlatCropBox", { 0, 0, 200, 100 }, QRectF(0, 50, 200, 0), 90, 90, false },
        PDFHostilePageCase { "ZeroSizeMediaBox", { 0, 0, 0, 0 }, std::nullopt, 0, 0, true }),
    [](const ::testing::TestParamInfo<PDFHostilePageCase> &info) { return info.param.name; });

// Every prefix of a file that still opens draws its pages or refuses them, without a crash.
TEST(PDFPageRenderingTest, truncatedFilesDrawOrRefuse)
{
    TavrelTest::PDFFixturePage second = markedPDFPage(90);
    second.texts = { { 20, 50, "Cut short" } };
    const QByteArray whole = TavrelTest::pdfFixture({ markedPDFPage(0), second });
    for (qsizetype length = 16; length < whole.size(); length += 23) {
        const auto document = PDFDocument::documentWithData(whole.left(length));
        if (!document)
            continue;
        for (qint64 index = 0; index < document->pageCount(); ++index) {
            const auto page = document->pageAtIndex(index);
            if (page)
                page->renderedImage(QSize(60, 40));
        }
    }
}

} // namespace

namespace {

// Parts of a page drawn far larger than a whole image may be: each part shows what lies there.
TEST(PDFPageRenderingTest, slicesOfALargeDrawingShowTheirPart)
{
    const auto document
        = PDFDocument::documentWithData(TavrelTest::pdfFixture({ markedPDFPage(0) }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    const auto none = Platform::PDFAnnotationDrawing::None;
    // At 200 times the page (40,000 × 20,000 pixels) the blue mark covers x 2,000 to 6,000 and
    // y 14,000 to 18,000, the red one x 34,000 to 38,000.
    const QSize huge(40000, 20000);
    QImage blue = page->renderedSlice(huge, QRect(3000, 15000, 400, 300), none);
    ASSERT_EQ(blue.size(), QSize(400, 300));
    EXPECT_EQ(pixel(blue, 200, 150), QColor(Qt::blue));
    QImage red = page->renderedSlice(huge, QRect(35000, 15000, 100, 100), none);
    EXPECT_EQ(pixel(red, 50, 50), QColor(Qt::red));
    QImage white = page->renderedSlice(huge, QRect(20000, 2000, 100, 100), none);
    EXPECT_EQ(pixel(white, 50, 50), QColor(Qt::white));
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_TRUE(page->renderedSlice(huge, QRect(39990, 0, 100, 100), none).isNull());
    EXPECT_TRUE(page->renderedSlice(huge, QRect(0, 0, 20000, 10), none).isNull());
}

TEST(PDFPageRenderingTest, annotationsAreLeftOutWhenAskedTo)
{
    const auto document
        = PDFDocument::documentWithData(TavrelTest::pdfFixture({ markedPDFPage(0) }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    const QImage with = page->renderedImageWithAnnotations(
        QSize(200, 100), Platform::PDFAnnotationDrawing::AllButPopup);
    const QImage without
        = page->renderedImageWithAnnotations(QSize(200, 100), Platform::PDFAnnotationDrawing::None);
    EXPECT_EQ(pixel(with, 70, 30), QColor(Qt::green));
    EXPECT_EQ(pixel(with, 130, 30), QColor(Qt::white));
    EXPECT_EQ(pixel(without, 70, 30), QColor(Qt::white));
    EXPECT_EQ(pixel(without, 20, 80), QColor(Qt::blue));
}

} // namespace
