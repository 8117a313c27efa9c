// The margin's preview popover over a real headless project: the preview box for each kind of
// entity as a table, the button's title, the popover closing on updated and deleted objects but
// not on inserted ones nor on an autosave, and the button with its entity deleted meanwhile.

#include "PreviewsUI/VKTPreviewPopoverContentController.h"

#include "../ActionsUI/PipelineFixture.h"
#include "PreviewDocuments.h"

#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class PreviewPopover : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
    }
    void TearDown() override
    {
        delete content;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // The popover's content in a window of its own, as the popover controller shows it.
    void show(VKTEntity *entity)
    {
        content = new VKTPreviewPopoverContentController(entity, controller.get());
        window = std::make_unique<Platform::Window>();
        auto *root = new WZView(Platform::Rect(0, 0, 400, 800));
        window->setContentView(root);
        window->resize(400, 800);
        content->view()->setParent(root);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return content->view()->isVisible(); }));
    }
    VKTMemo *memo(const QString &text)
    {
        auto *made = VKTMemo::insertInManagedObjectContext(projectContext().get());
        made->setName(u"Memo"_s);
        made->setPlainText(text);
        projectContext()->processPendingChanges();
        return made;
    }
    VKTDocument *document(const QString &rendererType, const QByteArray &bytes)
    {
        return PreviewsTest::documentWithContent(projectContext().get(), libraryContext().get(),
                                                 rendererType, bytes);
    }
    QByteArray mediaFile(const QString &name, const QList<TavrelTest::VideoTrackSpec> &video,
                         const QList<TavrelTest::AudioTrackSpec> &audio)
    {
        return PreviewsTest::mediaFileBytes(folder, name, video, audio);
    }
    VKTQuotation *quotation(VKTDocument *of, const VKTLocator &locator)
    {
        auto *layer = VKTLayer::insertInManagedObjectContext(projectContext().get());
        layer->setDocument(of);
        auto *made = VKTQuotation::insertInManagedObjectContext(projectContext().get());
        made->setLocatorObject(&locator);
        made->setLayer(layer);
        projectContext()->processPendingChanges();
        return made;
    }
    VKTQuotation *imageQuotation(double width, double height)
    {
        QImage image(2000, 2000, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return quotation(document(VKTRendererTypeImage, bytes),
                         VKTImageRectLocator(0, Platform::Rect(10, 10, width, height)));
    }
    VKTTimeLocator span() const
    {
        return VKTTimeLocator(
            Platform::MediaTimeRange(Platform::MediaTime::makeWithSeconds(0.2, 600),
                                     Platform::MediaTime::makeWithSeconds(0.5, 600)));
    }
    bool isClosed() const { return !window->isVisible(); }

    QTemporaryDir folder;
    QPointer<VKTPreviewPopoverContentController> content;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

TEST_F(PreviewPopover, TheBoxSuitsTheContent)
{
    const QFont small = Platform::systemFontForControlSize(Platform::ControlSize::Small);
    const double line = QFontMetricsF(small).height() + QFontMetricsF(small).leading();
    const struct
    {
        const char *name;
        VKTEntity *entity;
        QSizeF size;
    } cases[] = {
        { "a memo without text", memo(QString()), { 250, 28 } },
        { "a memo of one line", memo(u"short"_s), { 250, std::ceil(line) + 28 } },
        { "a very long memo", memo(QString(u"many words "_s).repeated(2000)), { 250, 600 } },
        { "an image quotation of 100 × 50", imageQuotation(100, 50), { 250, 112 } },
        { "an image quotation of 1000 × 500", imageQuotation(1000, 500), { 250, 125 } },
        { "an image quotation of 200 × 1200", imageQuotation(200, 1200), { 250, 600 } },
        { "a geographic quotation",
          quotation(document(VKTRendererTypeGeo, {}), VKTGeoLocator(48.5, 9.25, 0, 0, 0, 500, 0)),
          { 280, 280 } },
        { "an audio quotation",
          quotation(document(VKTRendererTypeAudio, mediaFile(u"tone.wav"_s, {}, { {} })), span()),
          { 250, 40 } },
        { "a video quotation",
          quotation(document(VKTRendererTypeVideo, mediaFile(u"film.mp4"_s, { {} }, {})), span()),
          { 250, 135 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF size = VKTPreviewPopoverContentController::contentSizeForEntity(c.entity);
        EXPECT_EQ(size.width(), c.size.width());
        EXPECT_NEAR(size.height(), c.size.height(), 1.0);
    }
    EXPECT_EQ(VKTPreviewPopoverContentController::contentSizeForEntity(nullptr), QSizeF());
}

// The title, the preview of the entity in its box, and the button's title by kind.
TEST_F(PreviewPopover, TitlePreviewAndButton)
{
    VKTMemo *notes = memo(u"field notes"_s);
    show(notes);
    EXPECT_TRUE(content->titleLabel()->toolTip().contains(u"Memo"_s));
    EXPECT_EQ(content->openButton()->text(), u"Open Memo"_s);
    ASSERT_TRUE(content->previewArea());
    EXPECT_EQ(content->previewArea()->entity(), notes);
    EXPECT_TRUE(content->previewArea()->autoplay());
    EXPECT_EQ(content->view()->width(), 250);
    EXPECT_GE(content->containerView()->height(), 28) << "the box's height at least";
    EXPECT_EQ(content->titleLabel()->geometry(), QRect(4, 2, 242, 20));

    delete content;
    show(imageQuotation(100, 50));
    EXPECT_EQ(content->openButton()->text(), u"Go to Quotation"_s);
}

// Shown by the popover controller as the editors show it: the popover has the content's size,
// taken from the view's frame before the view was ever shown.
TEST_F(PreviewPopover, ThePopoverHasTheContentsSize)
{
    VKTMemo *notes = memo(u"field notes"_s);
    const std::unique_ptr<VKTPopoverController> popover
        = VKTPreviewPopoverContentController::createPopoverControllerForEntity(notes,
                                                                               controller.get());
    ASSERT_TRUE(popover);
    const QSize box = popover->contentViewController()->view()->size();
    EXPECT_EQ(popover->popoverContentSize(), Platform::Size(box.width(), box.height()));
    EXPECT_EQ(box.width(), 250);
    EXPECT_GT(box.height(), 28 + 20) << "the title, the box and the button";

    window = std::make_unique<Platform::Window>();
    auto *root = new WZView(Platform::Rect(0, 0, 400, 300));
    window->setContentView(root);
    window->resize(400, 300);
    auto *anchor = new QWidget(root);
    anchor->setGeometry(10, 10, 40, 16);
    window->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return anchor->isVisible(); }));
    popover->presentPopoverFromView(anchor, Platform::Rect(0, 0, 40, 16));
    ASSERT_TRUE(popover->popover() && popover->popover()->popoverWindow());
    EXPECT_EQ(popover->popover()->popoverWindow()->size(), box);
    popover->disposePopover();
}

// Updated and deleted objects close it, inserted ones alone do not, nor does an autosave (which
// posts no updated objects).
TEST_F(PreviewPopover, ClosesOnUpdatesAndDeletionsOnly)
{
    VKTMemo *notes = memo(u"field notes"_s);
    show(notes);
    memo(u"a new one"_s);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_FALSE(isClosed()) << "an insertion leaves it open";
    controller->autosave();
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
        Platform::RunLoopMode::Default);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_FALSE(isClosed()) << "an autosave leaves it open";

    memo(u"another"_s)->setName(u"Renamed"_s);
    projectContext()->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return isClosed(); }))
        << "any update closes it, not only the previewed entity's";
}

// The entity deleted while the popover is open: the button closes it and opens nothing.
TEST_F(PreviewPopover, TheButtonWithItsEntityGone)
{
    VKTMemo *notes = memo(u"field notes"_s);
    show(notes);
    projectContext()->deleteObject(notes);
    content->openEntity();
    EXPECT_TRUE(isClosed());
    for (const QString &event : events->events())
        EXPECT_FALSE(event.contains(u"DebugAssert"_s)) << event.toStdString();
}
