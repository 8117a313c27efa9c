// The image document editor over image files the tests write: a photo whose Exif data turn it,
// multi-page TIFF files of grey pages (each its own shade), files that are no image or too
// large, a document without a file. Loading and its errors, pages and rectangle quotations in
// the upright frame's coordinates, frames decoded when shown, printing bounds, the quick drawing
// during a pinch and the smooth one after it, quick coding in an opened project, and the maker
// registered for image documents.

#include "PagedEditorsUI/VKTImageDocumentEditorArea.h"
#include "PagedEditorsUI/VKTImageView.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"
#include "PagedEditorsUI/VKTPagedEditorsUI.h"

#include "../EditorsUI/StoredDocumentProject.h"
#include "../Library/ContentActionFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditorsUI/Printing/VKTImageDocumentPrintingView.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "PagedEditors/VKTImageFrames.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTImageRectLocator.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "TestSupport/ImageFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace imageeditortest {

// A bare project controller: its base gets a null pointer and 0 instead of a project opened from
// disk. The fixture hands it to make() where a test needs a controller but no stored commands.
class ImageProject : public VKTWindowedProjectController
{
public:
    ImageProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// Red, green and blue are equal, so qGray of any pixel gives back the shade itself, and tests can
// tell pages apart by reading one pixel. The shade has to stay within 0 to 255 for the colour to
// be valid.
QImage shadedPage(int width, int height, int shade)
{
    QImage page(width, height, QImage::Format_Grayscale8);
    page.fill(QColor(shade, shade, shade));
    return page;
}

// PNG is lossless, so a shade written here can be compared exactly after loading. The buffer
// writes straight into the returned array, which is declared first and therefore outlives it.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ImageDocumentEditor : public LibraryTest::ContentActionFixture
{
protected:
    // The window goes before the editor it shows. The editor pointer is a QPointer, so if the
    // editor is already gone it reads null and the delete does nothing; a test may thus close and
    // delete both itself. The project is a fixture member and is still alive here.
    void TearDown() override
    {
        window.reset();
        delete editor.data();
    }

    // An image document whose content file holds \a bytes; without a medium for null bytes.
    VKTDocument *imageDocument(const QByteArray &bytes, const QString &type = u"public.tiff"_s)
    {
        // Starts from the text document helper, which brings a document with a medium, then
        // switches the renderer type and replaces the content. The name set below turns up in the
        // expected loading error.
        VKTDocument *document = textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s);
        document->setRendererType(VKTRendererTypeImage);
        document->setName(u"Scan"_s);
        // Null and empty differ here: QByteArray() drops the medium altogether, while
        // QByteArray("") is not null and gives the document a content file of zero bytes. The
        // error test relies on both cases.
        if (bytes.isNull())
            document->setMedium(nullptr);
        else
            document->medium()->setContentHandle(handleFor(bytes, type));
        stores.project()->processPendingChanges();
        return document;
    }

    // The editor of \a document, its view installed in a window of 700 × 500.
    VKTImageDocumentEditorArea *shown(VKTDocument *document)
    {
        // Returns null after recording a failure, so callers follow it with ASSERT_TRUE before
        // using the result.
        Platform::Error error;
        VKTImageDocumentEditorArea *made
            = VKTImageDocumentEditorArea::make(document, project.get(), &error);
        EXPECT_TRUE(made) << error.localizedDescription().toStdString();
        if (!made)
            return nullptr;
        // Remembered before the window is built, so that TearDown deletes the editor even if a
        // later step fails.
        editor = made;
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
        window->setContentView(host);
        window->resize(700, 500);
        host->setArea(made);
        window->show();
        // Both waits run the event loop, first until the view is in the window and then until
        // loading has ended. Tests therefore start with a page already on screen.
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return made->viewInstalled(); }));
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !made->isLoadingDocument(); }));
        return made;
    }

    // Gives the page view only when it is the single subview. With no page, with several, or with
    // a view of another type it returns null, so asserting on it also checks that one page is
    // shown at a time.
    VKTImagePageView *pageView() const
    {
        const QList<Platform::View *> views = editor->pagedDocumentView()->subviews();
        return views.size() == 1 ? dynamic_cast<VKTImagePageView *>(views.first()) : nullptr;
    }

    // Pages count from 0, so rect(1, ...) is a rectangle on the second page.
    static VKTLocatorPtr rect(quint64 page, const Platform::Rect &r)
    {
        return std::make_shared<VKTImageRectLocator>(page, r);
    }

    std::shared_ptr<ImageProject> project = std::make_shared<ImageProject>();
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTImageDocumentEditorArea> editor;
};

TEST_F(ImageDocumentEditor, DocumentsThatHoldNoShowableImageMakeNoEditor)
{
    // A TIFF header is 8 bytes long and ends with the offset of the first directory. Cutting the
    // file after it leaves a correct start that points past the end of the data, which is harder
    // to reject than plain text.
    const QByteArray tiff = TavrelTest::tiffFixture({ shadedPage(3, 2, 10) }, 0);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "no content file", QByteArray() },
        { "not an image", QByteArray("plain text, not a picture") },
        { "an empty file", QByteArray("") },
        { "a header cut short", tiff.left(8) },
        { "a frame beyond the size limits",
          TavrelTest::tiffFixture({ shadedPage(3, 2, 10) }, 0, 1000000) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTDocument *document = imageDocument(c.bytes);
        // Declared inside the loop, so each case has to fill in its own error and cannot pass on
        // one left by the case before. All the cases expect the same domain, code and message.
        Platform::Error error;
        EXPECT_EQ(VKTImageDocumentEditorArea::make(document, project.get(), &error), nullptr);
        EXPECT_EQ(error.domain(), u"VKTErrorDomain"_s);
        EXPECT_EQ(error.code(), 259);
        EXPECT_EQ(error.localizedDescription(),
                  u"Could not load image document \"Scan\" (Error code: 259)"_s);
    }
}

TEST_F(ImageDocumentEditor, APhotoTurnedByItsExifDataShowsUpright)
{
    // 40 × 20, its left half black: orientation 6 turns it a quarter clockwise, so the upright
    // photo is 20 × 40 with the black half on top.
    QImage photo(40, 20, QImage::Format_RGB32);
    photo.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            photo.setPixel(x, y, qRgb(0, 0, 0));
    // The photo goes through a real file because the helper writes its Exif data by path. The
    // folder and its content are removed when this object goes out of scope, after the bytes have
    // been read.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"photo.jpg"_s);
    ASSERT_EQ(
        TavrelTest::writeJPEGWithExif(path, { { u"Exif.Image.Orientation"_s, u"6"_s } }, photo),
        QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VKTImageDocumentEditorArea *made = shown(imageDocument(file.readAll(), u"public.jpeg"_s));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->numberOfPages(), 1u);
    EXPECT_FALSE(made->continuousScrolling());
    // The Exif turn belongs to the frame itself and is not reported as a rotation of the editor,
    // so the unrotated bounds and the rotated size below agree on 20 × 40.
    EXPECT_EQ(made->rotation(), 0);
    EXPECT_FALSE(made->flipped());
    EXPECT_EQ(made->boundsForPage(0), Platform::Rect(0, 0, 20, 40));
    EXPECT_EQ(made->rotatedSizeForPage(0), Platform::Size(20, 40));
    // An index past the last page gives an empty rectangle.
    EXPECT_EQ(made->boundsForPage(1), Platform::Rect());
    ASSERT_TRUE(pageView());
    const QImage shownImage = pageView()->image();
    EXPECT_EQ(shownImage.size(), QSize(20, 40));
    // The turn takes a source pixel (x, y) to (19 - y, x), so (10, 5) comes from (5, 9) in the
    // black half and (10, 35) from (35, 9) in the white one. JPEG is lossy, hence limits instead
    // of exact shades.
    EXPECT_LT(qGray(shownImage.pixel(10, 5)), 60) << "the black half on top";
    EXPECT_GT(qGray(shownImage.pixel(10, 35)), 200);
    EXPECT_EQ(made->pagedDocumentView()->frame().size, Platform::Size(20, 40));

    // A rectangle drawn over the page is stored in the upright photo's points.
    VKTOverlayView *overlays = made->overlayView();
    // The bounds offered for drawing from a point on the page are the whole page.
    EXPECT_EQ(made->boundsForRectOverlayForPoint(overlays, Platform::Point(5, 5)),
              Platform::Rect(0, 0, 20, 40));
    // The way there and back: the drawn rectangle becomes a value for the overlay, the overlay
    // becomes a locator, and the locator's bounds must be the first rectangle again. At this size
    // the page is shown unscaled, so the numbers stay the same throughout.
    const QVariant drawn = made->rectForOverlayRect(overlays, Platform::Rect(2, 25, 10, 12));
    auto overlay = std::make_shared<VKTRectOverlay>();
    overlay->setRect(drawn);
    const auto locator = std::dynamic_pointer_cast<const VKTImageRectLocator>(
        made->locatorForOverlay(overlay.get()));
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->pageIndex(), 0u);
    EXPECT_EQ(locator->rect(), Platform::Rect(2, 25, 10, 12));
    EXPECT_EQ(made->boundsForLocator(locator), Platform::Rect(2, 25, 10, 12));
    // A rectangle on an image has no range, so the variant is invalid; its place is told by page
    // index and rectangle instead.
    EXPECT_FALSE(made->rangeForLocator(locator).isValid());
    EXPECT_EQ(made->pageIndexesForLocator(locator), QList<quint64> { 0 });
    EXPECT_TRUE(made->pageIndexesForLocator(nullptr).isEmpty());
    // Text overlays are none of this editor's.
    const VKTTextOverlay text;
    try {
        // Has to throw. The next line is reached only if it returns, and then fails the test.
        made->locatorForOverlay(&text);
        ADD_FAILURE() << "a text overlay must fail";
    } catch (const Platform::InternalInconsistency &exception) {
        EXPECT_EQ(exception.reason(), u"Unexpected case"_s);
    }
}

TEST_F(ImageDocumentEditor, FramesAreDecodedWhenShownAndFewAreKept)
{
    // 40 frames of their own shades; a frame is decoded when its page is shown (the next one
    // soon after), and no more than three are held.
    QList<QImage> frames;
    // Width and shade both follow from the index, so a wrong frame shows at once: page 39 is 30 +
    // 39 = 69 wide and has the shade 5 × 39 = 195.
    for (int i = 0; i < 40; ++i)
        frames.append(shadedPage(30 + i, 20, 5 * i));
    VKTImageDocumentEditorArea *made = shown(imageDocument(TavrelTest::tiffFixture(frames, 0)));
    ASSERT_TRUE(made);
    VKTImageFrames *decoded = made->frames();
    EXPECT_EQ(made->numberOfPages(), 40u);
    EXPECT_EQ(made->boundsForPage(39), Platform::Rect(0, 0, 69, 20)) << "sizes without decoding";
    EXPECT_TRUE(decoded->isDecoded(0));
    EXPECT_FALSE(decoded->isDecoded(39));
    // At most the shown frame and the one after it, which may or may not have been decoded by now.
    EXPECT_LE(decoded->decodedCount(), 2);

    made->goToPageWithIndex(39);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 39; }));
    EXPECT_TRUE(decoded->isDecoded(39));
    ASSERT_TRUE(pageView());
    EXPECT_EQ(qGray(pageView()->image().pixel(0, 0)), 195);
    EXPECT_EQ(made->pagedDocumentView()->frame().size, Platform::Size(69, 20));
    // Steps back over eight pages, 38 down to 31, without running the event loop, so the limit is
    // checked directly after each change. That is more pages than may be held, which pushes out
    // frame 39.
    for (quint64 page = 38; page > 30; --page) {
        made->goToPageWithIndex(page);
        EXPECT_LE(decoded->decodedCount(), VKTImageFrames::MaximumDecodedFrames);
    }
    EXPECT_TRUE(decoded->isDecoded(31));
    EXPECT_FALSE(decoded->isDecoded(39)) << "the oldest went";
    // 40 is one past the last frame and gives a null image.
    EXPECT_EQ(decoded->image(40), QImage());
}

TEST_F(ImageDocumentEditor, AThreeFrameTIFFShowsOnePageAtATime)
{
    VKTImageDocumentEditorArea *made = shown(imageDocument(TavrelTest::tiffFixture(
        { shadedPage(100, 100, 10), shadedPage(100, 100, 120), shadedPage(50, 80, 200) }, 0)));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->numberOfPages(), 3u);
    EXPECT_EQ(made->pageIndex(), 0u);
    EXPECT_EQ(made->continuousScrollingButton(), nullptr);
    // One locator is used for the whole test. Its answers change with the page shown: nothing
    // while the first page is up, the full rectangle once the second is.
    const VKTLocatorPtr onSecond = rect(1, Platform::Rect(10, 20, 30, 40));
    // Page 1 shown: a quotation on page 2 has no rectangle and no bounds.
    EXPECT_FALSE(made->rectForLocator(onSecond).isValid());
    EXPECT_EQ(made->boundsForLocator(onSecond), Platform::Rect());
    EXPECT_EQ(made->boundsForLocator(nullptr), Platform::Rect());
    EXPECT_EQ(made->convertRectFromPage(Platform::Rect(1, 1, 1, 1), 1), Platform::Rect());
    made->goToNextPage(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 1; }));
    // The value carries the page index along with the rectangle, so both are compared.
    EXPECT_EQ(VKTPagedRectBoxing::pagedRectValue(made->rectForLocator(onSecond)),
              VKTPagedRectMake(1, Platform::Rect(10, 20, 30, 40)));
    EXPECT_EQ(made->boundsForLocator(onSecond), Platform::Rect(10, 20, 30, 40));
    EXPECT_EQ(qGray(pageView()->image().pixel(0, 0)), 120);
    made->goToNextPage(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 2; }));
    // The earlier page's view has been taken out, and the document view has shrunk from 100 × 100
    // to the third frame's 50 × 80.
    EXPECT_EQ(made->pagedDocumentView()->subviews().size(), 1);
    EXPECT_EQ(made->pagedDocumentView()->frame().size, Platform::Size(50, 80));

    // Restored state cannot turn continuous scrolling on for images.
    made->restoreStateWithData({ { u"ContinuousScrolling"_s, true } });
    EXPECT_FALSE(made->continuousScrolling());

    // Resizing the page view leaves the image view covering it.
    VKTImagePageView *page = pageView();
    ASSERT_TRUE(page);
    // 77 × 33 matches neither the size nor the proportions of the 50 × 80 frame, so the image view
    // can only have this frame by following its parent.
    page->setFrame(Platform::Rect(0, 0, 77, 33));
    EXPECT_EQ(page->imageView()->frame(), Platform::Rect(0, 0, 77, 33));
    // Both count from the top left, like the pixels of an image. If just one were flipped,
    // rectangles and picture would no longer line up.
    EXPECT_TRUE(page->isFlipped() && page->imageView()->isFlipped());
}

TEST_F(ImageDocumentEditor, TemporarySelectionsNeedAnArea)
{
    VKTImageDocumentEditorArea *made
        = shown(imageDocument(pngBytes(shadedPage(100, 100, 90)), u"public.png"_s));
    ASSERT_TRUE(made);
    VKTOverlayView *overlays = made->overlayView();
    struct Case
    {
        const char *name;
        Platform::Rect rect;
        bool selection;
    };
    const Case cases[] = {
        { "width and height", Platform::Rect(10, 10, 30, 40), true },
        { "no width", Platform::Rect(10, 10, 0, 50), false },
        { "no height", Platform::Rect(10, 10, 50, 0), false },
    };
    // The case with an area runs first, so the ones after it also show that an earlier temporary
    // selection does not survive a rectangle without area.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto drawn = std::make_shared<VKTRectOverlay>();
        drawn->setRect(VKTPagedRectBoxing::valueWithPagedRect(VKTPagedRectMake(0, c.rect)));
        // The overlay is put into the view before the editor is told of it, the same order as in
        // draw() of the project fixture below.
        overlays->setOverlays({ drawn });
        made->didAddOverlay(overlays, drawn.get());
        EXPECT_EQ(made->hasTemporarySelection(), c.selection);
    }
}

TEST_F(ImageDocumentEditor, PrintBoundsCountFromThePrintedPagesBottom)
{
    VKTImageDocumentEditorArea *made = shown(imageDocument(
        TavrelTest::tiffFixture({ shadedPage(60, 100, 10), shadedPage(60, 100, 90) }, 0)));
    ASSERT_TRUE(made);
    // The printing view is made on request and holds a view for each page, whereas the screen
    // shows one page at a time.
    made->loadPrintingView();
    auto *printing = dynamic_cast<VKTImageDocumentPrintingView *>(made->printingView());
    ASSERT_TRUE(printing);
    ASSERT_EQ(printing->pageViews().size(), 2);
    EXPECT_EQ(printing->pageViews().at(1)->geometry(), QRect(0, 0, 60, 100));
    ASSERT_TRUE(made->printOverlayView());
    EXPECT_EQ(printing->overlayView(), made->printOverlayView());
    EXPECT_EQ(printing->marginView(), made->marginViewForPrint());
    struct Case
    {
        const char *name;
        VKTLocatorPtr locator;
        Platform::Rect bounds;
    };
    // The first case turns the vertical axis round: on a page 100 high, a rectangle 40 high
    // starting 20 from the top ends 60 from the top, so it starts 100 - 20 - 40 = 40 from the
    // bottom. Left edge, width and height stay as they are.
    const Case cases[] = {
        { "on the shown page", rect(0, Platform::Rect(10, 20, 30, 40)),
          Platform::Rect(10, 40, 30, 40) },
        { "on another page", rect(1, Platform::Rect(10, 20, 30, 40)), Platform::Rect() },
        { "none", nullptr, Platform::Rect() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(made->boundsForLocatorForPrinting(c.locator), c.bounds);
    }
    // The print overlays are placed only while their page is printed.
    const QVariant onFirst = VKTPagedRectBoxing::valueWithPagedRect(
        VKTPagedRectMake(0, Platform::Rect(10, 20, 30, 40)));
    EXPECT_EQ(made->overlayRectForRect(made->printOverlayView(), onFirst), Platform::Rect());
    // The screen's overlay keeps the page's own placement.
    EXPECT_EQ(made->overlayRectForRect(made->overlayView(), onFirst),
              Platform::Rect(10, 20, 30, 40));
    // A page view draws its frame when printed.
    const QImage printed = printing->pageViews().at(1)->grab().toImage();
    EXPECT_EQ(qGray(printed.pixel(30, 50)), 90);
}

TEST_F(ImageDocumentEditor, APinchDrawsQuicklyThenSharplyAfterATenthOfASecond)
{
    VKTImageDocumentEditorArea *made
        = shown(imageDocument(pngBytes(shadedPage(300, 200, 90)), u"public.png"_s));
    ASSERT_TRUE(made);
    VKTImageView *image = pageView()->imageView();
    // Waits for a first smooth drawing, so that the quick one counted later can only come from the
    // pinch.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return image->sharpDrawCount() > 0; }));
    EXPECT_FALSE(image->isFast());
    const QPointingDevice *device = QPointingDevice::primaryPointingDevice();
    // Sends a two-finger trackpad gesture to the overlay view. sendEvent delivers it before
    // returning, so begin, zoom and end arrive in the order they are written.
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, device, 2, {}, {}, {}, value, {});
        QCoreApplication::sendEvent(made->overlayView(), &event);
    };
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.2);
    // While the pinch changes the magnification, the image is drawn quickly.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return image->fastDrawCount() > 0; }));
    EXPECT_TRUE(image->isFast());
    EXPECT_TRUE(image->isSharpDrawingPending());
    // A tenth of a second after the last quick drawing it is drawn smoothly, the fingers
    // resting (the pinch has not ended).
    const int sharp = image->sharpDrawCount();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return image->sharpDrawCount() > sharp; }));
    EXPECT_FALSE(image->isFast());
    EXPECT_FALSE(image->isSharpDrawingPending());
    pinch(Qt::EndNativeGesture, 0);
    // Draws at once, to show that the end of the pinch does not bring quick drawing back.
    image->repaint();
    EXPECT_FALSE(image->isFast());
}

TEST_F(ImageDocumentEditor, ImageDocumentsOpenInTheImageEditor)
{
    // Registers the makers, so it has to come before the lookup by renderer type.
    VKTPagedEditorsUI::install();
    const VKTEditorAreas::DocumentEditorMaker *maker
        = VKTEditorAreas::documentEditorMaker(VKTRendererTypeImage);
    ASSERT_TRUE(maker);
    Platform::Error error;
    // The maker returns a plain pointer that the caller owns; the unique pointer deletes the area,
    // which is never put in a window here.
    std::unique_ptr<VKTArea> area((*maker)(
        imageDocument(pngBytes(shadedPage(10, 10, 90)), u"public.png"_s), project.get(), &error));
    EXPECT_TRUE(dynamic_cast<VKTImageDocumentEditorArea *>(area.get()));
    EXPECT_EQ((*maker)(imageDocument(QByteArray("x")), project.get(), &error), nullptr);
    EXPECT_EQ(error.code(), 259);
}

TEST_F(ImageDocumentEditor, AWindowClosedWithTheEditorOpenLeavesNoWidgets)
{
    // Widgets of earlier tests still waiting for their deletion go first.
    const auto deleteLater = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    deleteLater();
    // The count is taken after the clean-up; leftovers of earlier tests would otherwise raise it
    // and could hide widgets left by this one.
    const qsizetype before = QApplication::allWidgets().size();
    VKTImageDocumentEditorArea *made = shown(imageDocument(
        TavrelTest::tiffFixture({ shadedPage(60, 100, 10), shadedPage(60, 100, 90) }, 0)));
    ASSERT_TRUE(made);
    made->goToNextPage(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 1; }));
    made->loadPrintingView();
    // Makes sure there is something to clean up, since the final comparison would prove nothing if
    // no widgets had been added.
    EXPECT_GT(QApplication::allWidgets().size(), before);
    window.reset();
    delete editor.data();
    // Widgets may need several rounds to go, so the deletions are repeated until the count is back
    // where it began or the wait gives up.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        deleteLater();
        return QApplication::allWidgets().size() == before;
    })) << QApplication::allWidgets().size() - before
        << " widgets left";
}

// The image editor of a stored photo in an opened project, with a code, so that its commands
// reach the store.
class ImageEditorInProject : public StoredDocumentProjectTest
{
protected:
    void SetUp() override
    {
        const QByteArray bytes = pngBytes(shadedPage(200, 100, 90));
        openWithDocument(u"Photo"_s, VKTRendererTypeImage, [&](VKTDocument *photo) {
            Platform::ManagedObjectContext *context = photo->managedObjectContext();
            // The default relations are created in the project's own context before any code is
            // linked to a quotation.
            VKTRelation::createDefaultRelationsForManagedObjectContext(context, nullptr);
            auto *medium = VKTMedium::insertInManagedObjectContext(context);
            medium->setName(photo->name());
            // The content handle is made in the library's context, while the medium and the code
            // belong to the project's. Both contexts therefore have to be saved further down.
            medium->setContentHandle(VKTContentHandle::contentHandleWithData(
                bytes, QString(), u"public.png"_s,
                VKTModel::libraryManagedObjectContext(context).get()));
            photo->setMedium(medium);
            code = VKTTag::insertInManagedObjectContext(context);
            code->setName(u"Harbour"_s);
            code->setProject(photo->project());
        });
        // A failed ASSERT inside the helper returns from the helper alone, so it has to be asked
        // for here before the document and controller are used.
        if (HasFatalFailure())
            return;
        Platform::Error error;
        // The library, which holds the photo's content, is saved before the project whose medium
        // refers to it.
        ASSERT_TRUE(VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get())
                        ->save(&error))
            << error.debugDescription().toStdString();
        ASSERT_TRUE(controller->managedObjectContext()->save(&error))
            << error.debugDescription().toStdString();
        editor = VKTImageDocumentEditorArea::make(document, windowed, &error);
        ASSERT_TRUE(editor) << error.localizedDescription().toStdString();
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
        window->setContentView(host);
        window->resize(700, 500);
        // Puts the project controller behind the window in the responder chain, so commands that
        // the editor and window do not handle can reach it.
        window->setNextResponder(windowed);
        host->setArea(editor);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return editor->viewInstalled() && !editor->isLoadingDocument(); }));
    }
    void TearDown() override
    {
        // Window and editor go before the project is closed, because the editor works on the
        // project's objects. This also runs when SetUp stopped early; both pointers are then null
        // and nothing is deleted.
        window.reset();
        delete editor.data();
        closeProject();
    }
    // Stands in for drawing with the mouse on the first page. It adds to the overlays already
    // there, so those of existing quotations stay in the view.
    void draw(const Platform::Rect &rect)
    {
        VKTOverlayView *overlays = editor->overlayView();
        auto drawn = std::make_shared<VKTRectOverlay>();
        drawn->setRect(VKTPagedRectBoxing::valueWithPagedRect(VKTPagedRectMake(0, rect)));
        VKTOverlayList list = overlays->overlays();
        list.append(drawn);
        overlays->setOverlays(list);
        editor->didAddOverlay(overlays, drawn.get());
    }
    // Goes through all tag links in the project's context, since a link joins the code as source
    // to the quotation as target. Links already marked as deleted do not count.
    bool isCoded(VKTQuotation *quotation) const
    {
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(), VKTTagQuotationLink::entityName())) {
            auto *link = dynamic_cast<VKTTagQuotationLink *>(object);
            if (link && !link->isDeleted() && link->source() == code && link->target() == quotation)
                return true;
        }
        return false;
    }
    // Asks the editor the way a menu would: the item carries an action name and a tag, and the
    // answer says whether the command is enabled. Any state set on the item is ignored.
    bool quickCodingEnabled() const
    {
        class CommandItem : public Platform::UserInterfaceItem
        {
        public:
            QString action() const override { return u"assignTagsAgain:"_s; }
            qint64 tag() const override { return 0; }
            void setState(Platform::ControlState) override { }
        };
        CommandItem item;
        return editor->validateUserInterfaceItem(item);
    }

    std::unique_ptr<Platform::Window> window;
    QPointer<VKTImageDocumentEditorArea> editor;
    // Belongs to the project's object context and must not be deleted here.
    VKTTag *code = nullptr;
};

// Quick coding on a photo: a drawn rectangle becomes a quotation coded with the last used codes
// in one undo step and is then the selected quotation; a rectangle without area is no selection
// and leaves the command off; a selected quotation gets the codes and stays selected, also over
// a change of direct quoting.
TEST_F(ImageEditorInProject, QuickCodingCodesARectangleOrASelectedQuotation)
{
    // A first quotation, coded through the action, leaves the codes to repeat.
    draw(Platform::Rect(10, 10, 40, 30));
    ASSERT_TRUE(editor->hasTemporarySelection());
    editor->newQuotationFromSelection(nullptr);
    ASSERT_EQ(layer->quotations().size(), 1);
    VKTQuotation *first = layer->quotations().first();
    VKTActions::performActionFromInterface(
        editor,
        std::make_shared<VKTLinkTagsToQuotationsAction>(QList<VKTTag *> { code },
                                                        QList<VKTQuotation *> { first }));
    ASSERT_TRUE(isCoded(first));
    // Repeating codes needs a last use to repeat; this confirms that the action above has left
    // one.
    ASSERT_EQ(VKTLinkTagsToQuotationsAction::lastUsedTagNames(), QStringList { u"Harbour"_s });
    // Clears the selection, so that quick coding below cannot fall back on the first quotation and
    // must use the drawn rectangle.
    editor->setSelectedQuotations({});

    // Without area: nothing to code.
    draw(Platform::Rect(60, 10, 0, 50));
    EXPECT_FALSE(editor->hasTemporarySelection());
    EXPECT_FALSE(quickCodingEnabled());

    draw(Platform::Rect(100, 20, 50, 40));
    ASSERT_TRUE(editor->hasTemporarySelection());
    ASSERT_TRUE(quickCodingEnabled());
    editor->assignTagsAgain(nullptr);
    ASSERT_EQ(layer->quotations().size(), 2);
    VKTQuotation *made = nullptr;
    // There are two quotations, so the one that is not the first is the new one; the order of the
    // list does not matter.
    for (VKTQuotation *quotation : layer->quotations())
        if (quotation != first)
            made = quotation;
    ASSERT_TRUE(made);
    EXPECT_TRUE(isCoded(made));
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { made });
    EXPECT_FALSE(editor->hasTemporarySelection());
    const VKTLocatorPtr locator = made->locatorObject();
    auto *rect = dynamic_cast<const VKTImageRectLocator *>(locator.get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->rect(), Platform::Rect(100, 20, 50, 40));
    // One undo takes back the quotation and its coding together.
    ASSERT_TRUE(controller->undoManager()->canUndo());
    controller->undoManager()->undo();
    EXPECT_EQ(layer->quotations(), QList<VKTQuotation *> { first });

    // A second selected quotation is coded again without a new one; a change of direct quoting
    // then leaves it selected.
    VKTQuotation *uncoded = nullptr;
    draw(Platform::Rect(10, 60, 30, 30));
    // Makes a quotation without codes. Together with the first there are two again, as the undo
    // removed the other.
    editor->newQuotationFromSelection(nullptr);
    for (VKTQuotation *quotation : layer->quotations())
        if (quotation != first)
            uncoded = quotation;
    ASSERT_TRUE(uncoded);
    editor->setSelectedQuotations({ uncoded });
    ASSERT_TRUE(quickCodingEnabled());
    editor->assignTagsAgain(nullptr);
    // Still two: the codes went to the selected quotation and no new one was made.
    EXPECT_EQ(layer->quotations().size(), 2);
    EXPECT_TRUE(isCoded(uncoded));
    editor->updateView();
    // Kept for comparison with the list after the change of direct quoting. It must not be empty,
    // or equal sizes would say nothing.
    const VKTOverlayList shown = editor->overlayView()->overlays();
    ASSERT_FALSE(shown.isEmpty());
    editor->setDirectQuoting(true);
    editor->updateView();
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { uncoded });
    EXPECT_EQ(editor->overlayView()->overlays().size(), shown.size());
}

} // namespace imageeditortest
