// The image preview: the fit of an image in its area as a table (empty areas and images, the
// clamps), then over a real headless project an image document loaded, fitted, grown and
// shrunk, entities without an image, and the options.

#include "PreviewsUI/VKTEntityImagePreviewArea.h"

#include "../ActionsUI/PipelineFixture.h"

#include "Externals/WZFoundation/Views/WZMagnificationView.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTDisableableScrollView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTPreviewImageView.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class ImagePreview : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
    }
    void TearDown() override
    {
        delete preview;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    void show(bool scrollable = true, bool zooming = true, int width = 200, int height = 200)
    {
        preview = new VKTEntityImagePreviewArea(controller, scrollable, zooming, Qt::white);
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, 600, 600));
        window->setContentView(content);
        window->resize(600, 600);
        QWidget *view = preview->view();
        view->setParent(content);
        view->setGeometry(0, 0, width, height);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return view->isVisible(); }));
    }
    // An image document whose medium holds a PNG of \a width × \a height.
    VKTDocument *imageDocument(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        auto *document = VKTDocument::insertInManagedObjectContext(projectContext().get());
        document->setName(u"Scan"_s);
        document->setRendererType(VKTRendererTypeImage);
        auto *medium = VKTMedium::insertInManagedObjectContext(projectContext().get());
        medium->setName(u"Scan"_s);
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            bytes, QString(), u"public.png"_s, libraryContext().get()));
        document->setMedium(medium);
        projectContext()->processPendingChanges();
        libraryContext()->processPendingChanges();
        return document;
    }
    bool settled()
    {
        return TavrelTest::processEventsUntil([&] {
            return preview->imageView()->isVisibleTo(preview->view())
                || preview->placeholderView()->isVisible();
        });
    }

    QPointer<VKTEntityImagePreviewArea> preview;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

TEST(ImagePreviewFit, TheSmallerRatioClampedAndNothingForAnEmptySide)
{
    const struct
    {
        QSize image;
        QSize area;
        std::optional<double> fit;
    } cases[] = {
        { { 100, 50 }, { 200, 200 }, 2.0 },        { { 400, 200 }, { 200, 200 }, 0.5 },
        { { 200, 400 }, { 100, 300 }, 0.5 },       { { 1, 1 }, { 250, 250 }, 8.0 },
        { { 30000, 1 }, { 100, 100 }, 0.1 },       { { 100, 100 }, { 0, 0 }, std::nullopt },
        { { 100, 100 }, { 0, 40 }, std::nullopt }, { { 0, 10 }, { 100, 100 }, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height() << " in "
                                        << c.area.width() << "x" << c.area.height());
        EXPECT_EQ(VKTEntityImagePreviewArea::fittingMagnification(c.image, c.area), c.fit);
    }
}

// Loaded and fitted; a larger area raises the factor to the new fit, a smaller one only lowers
// the lowest magnification; the same entity changed elsewhere loads nothing again.
TEST_F(ImagePreview, FitsOnLoadAndFollowsTheArea)
{
    show();
    VKTDocument *document = imageDocument(400, 200);
    preview->setEntity(document);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(preview->imageView()->isVisibleTo(preview->view()))
        << "the placeholder shows instead";
    WZMagnificationView *magnification = preview->magnificationView();
    EXPECT_DOUBLE_EQ(magnification->magnificationFactor(), 0.5);
    EXPECT_DOUBLE_EQ(magnification->minMagnification(), 0.5);
    EXPECT_EQ(magnification->maxMagnification(), 8.0);
    EXPECT_EQ(preview->imageView()->image().size(), QSize(400, 200));

    preview->view()->resize(400, 400);
    EXPECT_DOUBLE_EQ(magnification->magnificationFactor(), 1.0);
    EXPECT_DOUBLE_EQ(magnification->minMagnification(), 1.0);
    preview->view()->resize(100, 100);
    EXPECT_DOUBLE_EQ(magnification->minMagnification(), 0.25);
    EXPECT_DOUBLE_EQ(magnification->magnificationFactor(), 1.0) << "not made smaller";

    const int loads = preview->numberOfLoads();
    document->setName(u"Renamed"_s);
    projectContext()->processPendingChanges();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(preview->numberOfLoads(), loads) << "the image's key is unchanged";
}

// Without an image: the placeholder, and no fitting on resize.
TEST_F(ImagePreview, EntitiesWithoutAnImageShowThePlaceholder)
{
    show();
    auto *memo = VKTMemo::insertInManagedObjectContext(projectContext().get());
    memo->setPlainText(u"text"_s);
    projectContext()->processPendingChanges();
    VKTDocument *document = imageDocument(10, 10);
    preview->setEntity(document);
    ASSERT_TRUE(settled());
    preview->setEntity(memo);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return preview->placeholderView()->isVisible(); }));
    EXPECT_FALSE(preview->imageView()->isVisibleTo(preview->view()));
    EXPECT_TRUE(preview->imageView()->image().isNull());
    const double factor = preview->magnificationView()->magnificationFactor();
    preview->view()->resize(50, 50);
    EXPECT_EQ(preview->magnificationView()->magnificationFactor(), factor);
}

TEST_F(ImagePreview, TheOptionsTurnScrollingAndZoomingOff)
{
    for (const bool on : { true, false }) {
        delete preview;
        show(on, on);
        EXPECT_EQ(preview->magnificationView()->userInteractionEnabled(), on);
        EXPECT_EQ(preview->scrollView()->scrollingEnabled(), on);
        EXPECT_EQ(preview->scrollView()->verticalScrollBarPolicy(),
                  on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
}
