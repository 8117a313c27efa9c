// The paged document editor base, through a subclass whose pages are blank rectangles of fixed
// sizes (page coordinates: origin at the page's top left, one unit a point): the abstract
// operations, loading and deferred work, the column of pages and single-page display, pages
// under points, overlays of quotations and the temporary selection, navigation, zoom and the
// zoom menu, validation of the commands, find stepping and the restorable state.

#include "PagedEditorsUI/VKTPagedDocumentEditorArea.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"

#include "../EditorsUI/StoredDocumentProject.h"
#include "../Library/ContentActionFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "PagedEditors/VKTPagedEditorRules.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTPDFRectLocator.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTGoToPageWindowController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTApplicationState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
namespace Rules = VKTPagedEditorRules;

namespace {

// Hands the base a null first argument and 0, so an editor gets a project controller to refer to
// without a project having been opened. Tests that need quotations to reach a store use
// PagedEditorInProject further down instead.
class PagedProject : public VKTWindowedProjectController
{
public:
    PagedProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// Pages of fixed sizes, drawn blank. Rect locators are PDF rectangle locators; a "text" match
// of the find tests is a rectangle too, shown through a range (the boxed paged rectangle).
class BlankPagesEditor : public VKTPagedDocumentEditorArea
{
public:
    // The sizes become pages of the base when loadDocument() runs, not here. The index of a size
    // in the list is the page index used throughout, counted from zero.
    BlankPagesEditor(VKTDocument *document, VKTWindowedProjectController *project,
                     QList<Platform::Size> sizes, bool continuousAllowed = true)
        : VKTPagedDocumentEditorArea(document, project)
        , m_sizes(std::move(sizes))
        , m_continuousAllowed(continuousAllowed)
    { }

    // False stands for a document that can show just one page at a time. The tests then expect no
    // button or menu item for continuous scrolling, and a stored wish for it to be ignored.
    bool continuousScrollingAllowed() const override { return m_continuousAllowed; }
    // Reports the page count and leaves the loading flag alone. Loading counts as over when
    // updateDocumentView() has laid out the pages, so work that needs page frames does not run too
    // early.
    bool loadDocument(Platform::Error *) override
    {
        setNumberOfPages(quint64(m_sizes.size()));
        return true;
    }
    // Page coordinates start at the page's own top left, so the origin is zero and the size is
    // that of the page. Where the page lies in the column is the matter of frameForPage().
    Platform::Rect boundsForPage(quint64 index) const override
    {
        return Platform::Rect(Platform::Point(), rotatedSizeForPage(index));
    }
    // An index past the end gives a default size. QList::at() must not be reached with such an
    // index, as it requires one within the list.
    Platform::Size rotatedSizeForPage(quint64 index) const override
    {
        return index < quint64(m_sizes.size()) ? m_sizes.at(qsizetype(index)) : Platform::Size();
    }
    // Rebuilds the display from nothing: old page views out, a layout for the current mode, one
    // blank view per frame, the layout to the base, then the end of loading. It runs again on a
    // switch between continuous and single-page display, so it must not rely on what an earlier
    // run left behind.
    void updateDocumentView() override
    {
        VKTPagedDocumentView *container = pagedDocumentView();
        // The views leave the container at once, so a count of its subviews right after a switch
        // sees just the new ones. Their deletion waits for the event loop.
        for (Platform::View *page : container->subviews()) {
            page->removeFromSuperview();
            page->deleteLater();
        }
        // Stays without frames when single-page display has no page at the current index, as in a
        // document without pages. The container is then left empty and nothing is read from the
        // size list.
        Rules::ContinuousLayout layout;
        // The column is as wide as its widest page, with narrower ones centred and 10 points
        // between pages. Sizes 400 × 300, 200 × 100.5 and 400 × 300 put the second page at x =
        // (400 - 200) / 2 = 100, y = 310. The third starts at 310 + 101 + 10 = 421, the half point
        // having been rounded up.
        if (continuousScrolling()) {
            layout = Rules::continuousLayout(m_sizes);
        } else if (pageIndex() < quint64(m_sizes.size())) {
            // One frame at the origin for the current page, whatever its index: with page 3 shown
            // the list still has a single entry. A page index must therefore not be used as an
            // index into these frames without regard to the display mode.
            layout.size = Rules::roundedUpSize(m_sizes.at(qsizetype(pageIndex())));
            layout.frames = { Platform::Rect(Platform::Point(), layout.size) };
        }
        for (const Platform::Rect &frame : std::as_const(layout.frames)) {
            auto *page = new WZView(frame);
            page->setBackgroundColor(Qt::white);
            container->addSubview(page);
        }
        // The frames must be with the base before loading ends, because the conversions below ask
        // frameForPage() and a deferred block may use them straight away.
        setPageLayout(layout.frames, layout.size, layout.size);
        ++updates;
        // The flag is cleared before the waiting blocks run. A block that itself calls
        // performAfterLoading() then finds loading finished and its work runs at once instead of
        // waiting for another layout.
        setLoadingDocument(false);
        performDeferredBlocksAfterLoading();
    }
    // Moves the rectangle by the place of its page in the document. With pages of 400 × 300, (5,
    // 5, 20, 20) on page index 2 becomes (5, 625, 20, 20), since that page starts at 620. A page
    // not on display has an empty frame, so callers check shown() first where that matters.
    Platform::Rect convertRectFromPage(const Platform::Rect &rect, quint64 index) const override
    {
        return Rules::rectFromPage(rect, frameForPage(index));
    }
    Platform::Rect convertRectToPage(const Platform::Rect &rect, quint64 index) const override
    {
        return Rules::rectToPage(rect, frameForPage(index));
    }
    Platform::Point convertPointFromPage(const Platform::Point &point, quint64 index) const override
    {
        return Rules::pointFromPage(point, frameForPage(index));
    }
    // The inverse of the conversion above it: the document point (110, 320) on a page framed at
    // (100, 310) is (10, 10) on that page.
    Platform::Point convertPointToPage(const Platform::Point &point, quint64 index) const override
    {
        return Rules::pointToPage(point, frameForPage(index));
    }
    // Null for a null locator, for one of another kind and for one whose page is not on display,
    // so its callers need a single check. The result is borrowed from the locator and lives no
    // longer than it does.
    const VKTPDFRectLocator *rectLocator(const VKTLocatorPtr &locator) const
    {
        auto *rect = dynamic_cast<const VKTPDFRectLocator *>(locator.get());
        return rect && shown(rect->pageIndex()) ? rect : nullptr;
    }
    // In single-page display just the current page counts. The check against the page count comes
    // first, because a locator can name a page that the document does not have.
    bool shown(quint64 page) const
    {
        return page < numberOfPages() && (continuousScrolling() || page == pageIndex());
    }
    // Membership in m_findLocators decides between range and rectangle: a find match has a range
    // and no rectangle, another locator the reverse. The list compares shared pointers, so a
    // second locator with the same rectangle is not taken for a match.
    QVariant rangeForLocator(const VKTLocatorPtr &locator) const override
    {
        if (!m_findLocators.contains(locator))
            return {};
        const VKTPDFRectLocator *rect = rectLocator(locator);
        return rect ? VKTPagedRectBoxing::valueWithPagedRect(rect->pagedRect()) : QVariant();
    }
    // Mirrors rangeForLocator(). Without the early return a find match would answer to both and
    // could no longer be told from a quotation's rectangle.
    QVariant rectForLocator(const VKTLocatorPtr &locator) const override
    {
        if (m_findLocators.contains(locator))
            return {};
        const VKTPDFRectLocator *rect = rectLocator(locator);
        return rect ? VKTPagedRectBoxing::valueWithPagedRect(rect->pagedRect()) : QVariant();
    }
    // Leaves out the check for display that rectLocator() makes. A match on a page not shown must
    // still name that page, or there would be nothing to turn to in single-page display.
    QList<quint64> pageIndexesForLocator(const VKTLocatorPtr &locator) const override
    {
        auto *rect = dynamic_cast<const VKTPDFRectLocator *>(locator.get());
        return rect ? QList<quint64> { rect->pageIndex() } : QList<quint64>();
    }
    // In document coordinates, and empty for a page not on display. The margin's range for a
    // quotation agrees with it: a top of 625 and a height of 20 give 625 to 645.
    Platform::Rect boundsForLocator(const VKTLocatorPtr &locator) const override
    {
        const VKTPDFRectLocator *rect = rectLocator(locator);
        return rect ? convertRectFromPage(rect->rect(), rect->pageIndex()) : Platform::Rect();
    }
    Platform::Rect boundsForLocatorForPrinting(const VKTLocatorPtr &locator) const override
    {
        return boundsForLocator(locator);
    }
    // The overlay's rectangle is boxed together with its page index and is already in page
    // coordinates, so no conversion is needed. A null overlay or one that is not a rectangle, such
    // as a find overlay, gives no locator.
    VKTLocatorPtr locatorForOverlay(const VKTOverlay *overlay) const override
    {
        auto *rect = dynamic_cast<const VKTRectOverlay *>(overlay);
        if (!rect)
            return nullptr;
        return std::make_shared<VKTPDFRectLocator>(
            VKTPagedRectBoxing::pagedRectValue(rect->rect()));
    }
    // No text is really searched: the empty string and "none" find nothing, and other words give
    // the matches the test has put into m_findLocators. The text is noted before that choice, so
    // fruitless searches are recorded too.
    QList<VKTLocatorPtr> locatorsForText(const QString &text, quint64) override
    {
        searched.append(text);
        return text.isEmpty() || text == u"none"_s ? QList<VKTLocatorPtr>() : m_findLocators;
    }

    // Filled by a test before it searches. It serves both as the result of a search and as the
    // mark by which rangeForLocator() and rectForLocator() know a match, so changing it later also
    // changes how existing locators are shown.
    QList<VKTLocatorPtr> m_findLocators;
    // The searched texts in the order they came, from which a test can tell that a step searched
    // again and for what.
    QStringList searched;
    int updates = 0;

private:
    QList<Platform::Size> m_sizes;
    bool m_continuousAllowed;
};

// The base itself: every operation a subclass must supply fails.
class BarePagedEditor : public VKTPagedDocumentEditorArea
{
public:
    using VKTPagedDocumentEditorArea::VKTPagedDocumentEditorArea;
};

// Carries an action and a tag into validateUserInterfaceItem() and keeps the state that the editor
// sets while it validates, which the return value alone does not show.
class Item : public Platform::UserInterfaceItem
{
public:
    // The tag matters where one action serves several commands. The find tests pass
    // performFindPanelAction: with 2 for the next match and 3 for the previous one.
    Item(QString action, qint64 tag = 0)
        : m_action(std::move(action))
        , m_tag(tag)
    { }
    QString action() const override { return m_action; }
    qint64 tag() const override { return m_tag; }
    void setState(Platform::ControlState state) override { this->state = state; }
    // Starts as Mixed, so a check for On passes just when validation has really set the state.
    Platform::ControlState state = Platform::ControlState::Mixed;

private:
    QString m_action;
    qint64 m_tag;
};

class PagedDocumentEditor : public LibraryTest::ContentActionFixture
{
protected:
    // The window goes first, while the editor whose view it holds still exists. A test may have
    // deleted the editor already; the QPointer is then null, and deleting null does nothing.
    void TearDown() override
    {
        window.reset();
        delete editor.data();
    }

    // A small text document turned into a PDF one by its renderer type. Its content does not
    // matter, as BlankPagesEditor takes its pages from the size list, but the locators used here
    // are PDF rectangles.
    VKTDocument *pdfDocument()
    {
        VKTDocument *document = textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s);
        document->setRendererType(VKTRendererTypePDF);
        return document;
    }

    // An editor of \a sizes, its view installed in a window of 700 × 500.
    BlankPagesEditor *shown(QList<Platform::Size> sizes, bool continuousAllowed = true,
                            const QVariantMap &state = {})
    {
        auto *made = new BlankPagesEditor(pdfDocument(), project.get(), std::move(sizes),
                                          continuousAllowed);
        // Noted at once, so TearDown() deletes the editor also when a later step of the test stops
        // it.
        editor = made;
        Platform::Error error;
        EXPECT_TRUE(made->initialize(&error));
        // The state goes in after initialize() and before the view is installed, so the first
        // layout already has the restored display mode. An empty map is not restored at all; a
        // case for "nothing stored" has to pass some unrelated key to go through the restoring
        // code.
        if (!state.isEmpty())
            made->restoreStateWithData(state);
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
        window->setContentView(host);
        window->resize(700, 500);
        host->setArea(made);
        window->show();
        // Installing the view and finishing the load take turns of the event loop. After both
        // waits the page frames are set, which callers rely on when they ask for frames or
        // overlays right away.
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return made->viewInstalled(); }));
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !made->isLoadingDocument(); }));
        return made;
    }

    // The rectangle is in the page's coordinates. A quotation made after the editor is shown
    // reaches it through updateCurrentQuotations(), which the tests call before they look for an
    // overlay.
    VKTQuotation *rectQuotation(VKTDocument *document, quint64 page, const Platform::Rect &rect)
    {
        return quotation(document, VKTPDFRectLocator(page, rect));
    }

    // With the default size the frames in the column start at y = 0, 310, 620 and so on, 300 for
    // the page and 10 for the gap. The numbers in the tests below rest on that.
    static QList<Platform::Size> pages(int count, Platform::Size size = { 400, 300 })
    {
        return QList<Platform::Size>(count, size);
    }

    std::shared_ptr<PagedProject> project = std::make_shared<PagedProject>();
    std::unique_ptr<Platform::Window> window;
    // Becomes null when the editor is deleted. Tests that show several editors in turn delete this
    // one before the next call of shown(), which would otherwise overwrite the pointer and leak
    // the old editor.
    QPointer<VKTPagedDocumentEditorArea> editor;
};

TEST_F(PagedDocumentEditor, TheBaseLeavesEveryPageOperationToItsSubclass)
{
    BarePagedEditor bare(pdfDocument(), project.get());
    // True just for an InternalInconsistency with exactly this reason. A call that returns, or one
    // that fails over something else such as a bad parameter, counts as not failing, so an
    // operation that gained an implementation is noticed.
    const auto fails = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const Platform::InternalInconsistency &exception) {
            return exception.reason() == u"Abstract method"_s;
        }
        return false;
    };
    // A proper locator, so that the calls taking one fail for being abstract and not over a null
    // argument.
    const std::shared_ptr<VKTPDFRectLocator> locator
        = std::make_shared<VKTPDFRectLocator>(0, Platform::Rect(0, 0, 1, 1));
    // loadDocument() is covered through initialize(), which cannot succeed while no subclass
    // supplies it.
    const std::function<void()> calls[] = {
        [&] { bare.initialize(nullptr); },
        [&] { bare.boundsForPage(0); },
        [&] { bare.rotatedSizeForPage(0); },
        [&] { bare.updateDocumentView(); },
        [&] { bare.convertRectFromPage({}, 0); },
        [&] { bare.convertRectToPage({}, 0); },
        [&] { bare.convertPointFromPage({}, 0); },
        [&] { bare.convertPointToPage({}, 0); },
        [&] { bare.rangeForLocator(locator); },
        [&] { bare.rectForLocator(locator); },
        [&] { bare.pageIndexesForLocator(locator); },
        [&] { bare.boundsForLocator(locator); },
        [&] { bare.boundsForLocatorForPrinting(locator); },
        [&] { bare.locatorForOverlay(nullptr); },
    };
    int index = 0;
    for (const auto &call : calls)
        EXPECT_TRUE(fails(call)) << "operation " << index++;
    // The defaults: no search, no outline.
    EXPECT_TRUE(bare.locatorsForText(u"x"_s, 0).isEmpty());
    EXPECT_FALSE(bare.hasOutline());
    EXPECT_TRUE(bare.continuousScrollingAllowed());
    // A new editor counts as loading from the start. Work handed to it early is therefore kept
    // until a layout has ended the loading.
    EXPECT_TRUE(bare.isLoadingDocument());
}

TEST_F(PagedDocumentEditor, WorkWaitsForTheEndOfLoadingInOrder)
{
    // Made by hand instead of through shown(), which would return with the view loaded and the
    // document laid out. This test needs the time before that.
    auto *made = new BlankPagesEditor(pdfDocument(), project.get(), pages(2));
    editor = made;
    ASSERT_TRUE(made->initialize(nullptr));
    // Before the view is loaded, even a finished load keeps blocks waiting.
    made->setLoadingDocument(false);
    QStringList ran;
    made->performAfterLoading([&] { ran << u"first"_s; });
    made->performAfterLoading([&] {
        ran << u"second"_s;
        // Handed in while the waiting ones run: loading is over, so at once.
        made->performAfterLoading([&] { ran << u"nested"_s; });
    });
    // Two conditions hold the blocks back, the loading flag and the missing view. The flag has
    // been cleared above, so it is the view that is still missing.
    EXPECT_EQ(made->deferredBlockCount(), 2);
    EXPECT_TRUE(ran.isEmpty());
    made->view();
    // With the view in place, the layout ends the loading and empties the queue in the order the
    // blocks were handed in.
    made->updateDocumentView();
    EXPECT_EQ(ran, (QStringList { u"first"_s, u"second"_s, u"nested"_s }));
    EXPECT_EQ(made->deferredBlockCount(), 0);
    made->performAfterLoading([&] { ran << u"after"_s; });
    EXPECT_EQ(ran.last(), u"after"_s);
    // An empty function is refused when it is handed in, even now that loading is over and nothing
    // would be queued. Otherwise the failure would come at the call, far from whoever passed it.
    try {
        made->performAfterLoading({});
        ADD_FAILURE() << "an empty block must fail";
    } catch (const Platform::InternalInconsistency &exception) {
        EXPECT_EQ(exception.reason(), u"Invalid parameter not satisfying: block"_s);
    }
}

TEST_F(PagedDocumentEditor, TheViewTreeAndThePagesInTheColumn)
{
    BlankPagesEditor *made = shown({ { 400, 300 }, { 200, 100.5 }, { 400, 300 } });
    // Scroll view in the main view, the magnification view its document, the page container
    // inside it, the overlay view above the clip view.
    ASSERT_TRUE(made->scrollView() && made->magnificationView() && made->overlayView());
    EXPECT_FALSE(VKTUnresponsiveScrollView::isCompatibleWithResponsiveScrolling());
    EXPECT_EQ(made->scrollView()->parentWidget(), made->mainView());
    EXPECT_EQ(made->scrollView()->documentView(), made->magnificationView());
    EXPECT_EQ(made->magnificationView()->contentView(), made->pagedDocumentView());
    EXPECT_TRUE(made->pagedDocumentView()->isFlipped());
    EXPECT_EQ(made->overlayView()->parentWidget(), made->scrollView());
    EXPECT_EQ(made->magnificationView()->minMagnification(), 0.1);
    EXPECT_EQ(made->magnificationView()->maxMagnification(), 4.0);
    EXPECT_TRUE(made->magnificationView()->fitToWidth());
    EXPECT_TRUE(made->showOnlySelectedQuotations());
    EXPECT_TRUE(made->continuousScrolling());

    // The page views keep their places in the column at the fitted magnification.
    EXPECT_NE(made->magnificationView()->magnificationFactor(), 1.0);
    // Page frames are in document points: at a magnification other than 1 the second page view
    // must still be at (100, 310) with its own size, the scaling being left to the magnification
    // view around the container.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return made->pagedDocumentView()->subviews().value(1)->frame()
            == Platform::Rect(100, 310, 200, 100.5);
    })) << made->pagedDocumentView()->subviews().value(1)->frame().toString().toStdString();
    EXPECT_EQ(made->frameForPage(1), Platform::Rect(100, 310, 200, 100.5));
    EXPECT_EQ(made->frameForPage(2), Platform::Rect(0, 421, 400, 300));
    // The second page covers x from 100 to 300 and y from 310 to 410.5. The point (150, 350) is
    // inside it, y = 305 lies between the first page's end at 300 and 310, and x = 50 is left of
    // it.
    EXPECT_EQ(made->pageForPoint(Platform::Point(150, 350)), 1u);
    EXPECT_EQ(made->pageForPoint(Platform::Point(150, 305)), quint64(Platform::NotFound))
        << "in the gap";
    EXPECT_EQ(made->pageForPoint(Platform::Point(50, 350)), quint64(Platform::NotFound))
        << "beside a narrow page";

    // Single-page display: one view, the current page's; every other page has no frame.
    made->setContinuousScrolling(false);
    // The switch lays out the page before it returns, so the count needs no turn of the event
    // loop.
    EXPECT_EQ(made->pagedDocumentView()->subviews().size(), 1);
    EXPECT_EQ(made->frameForPage(0), Platform::Rect(0, 0, 400, 300));
    EXPECT_EQ(made->frameForPage(1), Platform::Rect());
    // With a single page on display a point far outside it still belongs to that page. The
    // position is not tested in this mode, unlike in the column.
    EXPECT_EQ(made->pageForPoint(Platform::Point(5000, 5000)), 0u);
}

TEST_F(PagedDocumentEditor, ADocumentWithoutPages)
{
    BlankPagesEditor *made = shown({});
    EXPECT_EQ(made->numberOfPages(), 0u);
    // In the column no page lies under the point, so the answer is NotFound. Single-page display
    // further down answers 0, the current index, although there is no page 0. A caller must look
    // at numberOfPages() before it uses that index.
    EXPECT_EQ(made->pageForPoint(Platform::Point(0, 0)), quint64(Platform::NotFound));
    EXPECT_EQ(made->lastScrollPageIndex(), 0u);
    made->goToNextPage(nullptr);
    made->scrollToEndOfDocument(nullptr);
    EXPECT_EQ(made->pageIndex(), 0u);
    made->setContinuousScrolling(false);
    EXPECT_EQ(made->pageForPoint(Platform::Point(0, 0)), 0u);
    EXPECT_TRUE(made->pagedDocumentView()->subviews().isEmpty());
}

TEST_F(PagedDocumentEditor, RestoredStateKeepsWhatItDoesNotName)
{
    // The field "allowed" goes to the subclass, while "onlySelected" and "continuous" are the
    // values expected after restoring.
    struct Case
    {
        const char *name;
        QVariantMap state;
        bool allowed;
        bool onlySelected;
        bool continuous;
    };
    // The first case stores a key for something else, because shown() skips an empty map. In the
    // case of wrong types the number 0 must not be read as false: a value that is not a boolean
    // leaves the default, which is true here.
    const Case cases[] = {
        { "nothing stored", { { u"MarginCollapsed"_s, false } }, true, true, true },
        { "both stored",
          { { u"ShowOnlySelectedQuotations"_s, false }, { u"ContinuousScrolling"_s, false } },
          true,
          false,
          false },
        { "without ContinuousScrolling the subclass's default stays",
          { { u"ShowOnlySelectedQuotations"_s, false } },
          false,
          false,
          false },
        { "wrong types are ignored",
          { { u"ShowOnlySelectedQuotations"_s, u"no"_s }, { u"ContinuousScrolling"_s, 0 } },
          true,
          true,
          true },
        { "continuous scrolling where the document has none stays off",
          { { u"ContinuousScrolling"_s, true } },
          false,
          true,
          false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BlankPagesEditor *made = shown(pages(3), c.allowed, c.state);
        EXPECT_EQ(made->showOnlySelectedQuotations(), c.onlySelected);
        EXPECT_EQ(made->continuousScrolling(), c.continuous);
        // An editor that returns no state gives an empty map here, and the comparisons below then
        // fail against invalid values instead of the test reading an empty optional.
        const QVariantMap saved = made->stateDataForRestoration().value_or(QVariantMap());
        EXPECT_EQ(saved.value(u"ShowOnlySelectedQuotations"_s), QVariant(c.onlySelected));
        EXPECT_EQ(saved.value(u"ContinuousScrolling"_s), QVariant(c.continuous));
        EXPECT_EQ(made->continuousScrollingButton() != nullptr, c.allowed);
        // Taken down in the order of TearDown() at the end of a pass, so the next case starts
        // without the previous window and editor.
        window.reset();
        delete editor.data();
    }
}

TEST_F(PagedDocumentEditor, QuotationOverlaysFollowSelectionAndDisplay)
{
    BlankPagesEditor *made = shown(pages(3));
    VKTQuotation *onFirst = rectQuotation(made->document(), 0, Platform::Rect(10, 10, 50, 40));
    VKTQuotation *onThird = rectQuotation(made->document(), 2, Platform::Rect(5, 5, 20, 20));
    // Both quotations were made after the editor had loaded, so it has to gather them anew before
    // they can have overlays.
    made->updateCurrentQuotations();
    // Carries out the waiting rebuild at once and keeps just the overlays that belong to a
    // quotation. Find matches and the temporary selection share the same overlay view and would
    // upset the counts.
    const auto rebuilt = [&] {
        made->updateView();
        VKTOverlayList list;
        for (const VKTOverlayPtr &overlay : made->overlayView()->overlays())
            if (VKTPagedDocumentEditorArea::quotationForOverlay(overlay.get()))
                list.append(overlay);
        return list;
    };
    // Only selected: nothing selected or highlighted shows nothing; highlighting shows it.
    EXPECT_TRUE(rebuilt().isEmpty());
    made->setHighlightedQuotation(onFirst);
    EXPECT_EQ(rebuilt().size(), 1);
    made->setHighlightedQuotation(nullptr);
    made->setShowOnlySelectedQuotations(false);
    EXPECT_EQ(rebuilt().size(), 2);
    // Placed at the page's frame in document coordinates.
    const std::shared_ptr<VKTRectOverlay> third = made->rectOverlayForQuotation(onThird);
    ASSERT_TRUE(third);
    // The overlay keeps (5, 5) on page index 2; the view's rectangle adds the page's top, 2 × 310
    // = 620, which gives y = 625.
    EXPECT_EQ(made->overlayRectForRect(made->overlayView(), third->rect()),
              Platform::Rect(5, 625, 20, 20));
    // Drawn over the page in the shown window.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        const QList<Platform::View *> views
            = made->overlayView()->overlayViewsForOverlay(third.get());
        return views.size() == 1 && views.first()->isVisible();
    }));
    // A rebuild reuses the overlay.
    rebuilt();
    // It has to be the very same object. The overlay view finds the drawn views by the overlay's
    // address, so a new overlay with each rebuild would lose them.
    EXPECT_EQ(made->rectOverlayForQuotation(onThird), third);
    // Single-page display: a quotation on another page gets none, also when selected.
    made->setContinuousScrolling(false);
    made->setSelectedQuotations({ onThird });
    // What remains is the quotation on the first page, which shows because the limit to selected
    // quotations was lifted above. Being selected does not bring back the one on the third page
    // while that page is not displayed.
    EXPECT_EQ(rebuilt().size(), 1);
    EXPECT_FALSE(made->rectOverlayForQuotation(onThird));
    made->setContinuousScrolling(true);
    // The print overlays show every current quotation, only the selected one showing here.
    made->loadOverlayViewForPrint();
    ASSERT_TRUE(made->printOverlayView());
    EXPECT_EQ(made->printOverlayView()->overlays().size(), 2);
    // QColor stores its channels as 16-bit integers, so 0.3 comes back slightly off and needs a
    // tolerance.
    EXPECT_NEAR(made->printOverlayView()->overlays().first()->fillColor().alphaF(), 0.3, 0.001);
    // The margin places a quotation by its bounds.
    const VKTLocationRange range
        = made->marginViewLocationRangeForQuotation(made->marginView(), onThird);
    EXPECT_EQ(range.minimum, 625);
    EXPECT_EQ(range.maximum, 645);
}

TEST_F(PagedDocumentEditor, DrawingRectanglesOnPages)
{
    BlankPagesEditor *made = shown({ { 400, 300 }, { 200, 100 } });
    VKTOverlayView *overlays = made->overlayView();
    // A press on a page bounds the rectangle to that page; in the gap or beside it: zero.
    EXPECT_EQ(made->boundsForRectOverlayForPoint(overlays, Platform::Point(150, 350)),
              Platform::Rect(100, 310, 200, 100));
    EXPECT_EQ(made->boundsForRectOverlayForPoint(overlays, Platform::Point(150, 305)),
              Platform::Rect());
    EXPECT_EQ(made->boundsForRectOverlayForPoint(overlays, Platform::Point(20, 350)),
              Platform::Rect());
    // A rectangle is stored on the page under its origin, in that page's coordinates.
    const QVariant rect = made->rectForOverlayRect(overlays, Platform::Rect(110, 320, 30, 20));
    // The page's frame starts at (100, 310), so (110, 320) in the document becomes (10, 10) on the
    // page. The size stays as it is.
    EXPECT_EQ(VKTPagedRectBoxing::pagedRectValue(rect),
              VKTPagedRectMake(1, Platform::Rect(10, 10, 30, 20)));
    // The origin at y = 305 lies in the gap, so no page can hold the rectangle and the result is
    // an invalid variant. Callers have to check for that before they unbox it.
    EXPECT_FALSE(made->rectForOverlayRect(overlays, Platform::Rect(20, 305, 5, 5)).isValid());
    // Single-page display: the shown page's bounds wherever the press is.
    made->setContinuousScrolling(false);
    EXPECT_EQ(made->boundsForRectOverlayForPoint(overlays, Platform::Point(900, 900)),
              Platform::Rect(0, 0, 400, 300));

    // A drawn overlay (direct quoting off) becomes the temporary selection, whose locator the
    // coding commands take; a selection of quotations removes it.
    made->setContinuousScrolling(true);
    // Goes through the steps that follow a mouse drag: the overlay is in the overlay view before
    // didAddOverlay() tells the editor about it, as the editor is to find it there.
    auto drawn = std::make_shared<VKTRectOverlay>();
    drawn->setRect(rect);
    overlays->setOverlays({ drawn });
    made->didAddOverlay(overlays, drawn.get());
    EXPECT_TRUE(made->hasTemporarySelection());
    // The shared pointer is kept in a local because the cast below yields a plain pointer, which
    // does not keep the locator alive.
    const auto locatorHeld = made->temporarySelectionLocator();
    auto *locator = dynamic_cast<const VKTPDFRectLocator *>(locatorHeld.get());
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->pageIndex(), 1u);
    EXPECT_EQ(locator->rect(), Platform::Rect(10, 10, 30, 20));
    VKTQuotation *quotation = rectQuotation(made->document(), 0, Platform::Rect(1, 1, 5, 5));
    made->updateCurrentQuotations();
    made->setSelectedQuotations({ quotation });
    EXPECT_FALSE(made->hasTemporarySelection());

    // Selecting a locator makes it the temporary selection at once.
    made->selectWithLocator(std::make_shared<VKTPDFRectLocator>(0, Platform::Rect(2, 2, 3, 3)));
    EXPECT_TRUE(made->hasTemporarySelection());
    // The value(0) of an empty selection is a null pointer, which the overlay list does not
    // contain. The one check therefore covers that something is selected and that it is among the
    // overlays shown.
    EXPECT_TRUE(
        made->overlayView()->overlays().contains(made->overlayView()->selectedOverlays().value(0)));
}

TEST_F(PagedDocumentEditor, PageTurnsAndGoingToPages)
{
    struct Case
    {
        const char *name;
        bool continuous;
        double times[3];
    };
    // Three turns from the first page have to end on index 3 in each case. With presses 0.2 s
    // apart in the column, the scrolling of one turn may be unfinished at the next; counting from
    // the page on top would then lose turns.
    const Case cases[] = {
        { "continuous, within a second", true, { 10.0, 10.2, 10.4 } },
        { "continuous, seconds apart", true, { 10.0, 12.0, 14.0 } },
        { "single page, within a second", false, { 10.0, 10.2, 10.4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BlankPagesEditor *made
            = shown(pages(5), true, { { u"ContinuousScrolling"_s, c.continuous } });
        int press = 0;
        // Reads the variable of the loop below by reference, so each press gets its own time
        // without real waiting.
        made->setPageTurnClock([&] { return c.times[press]; });
        for (press = 0; press < 3; ++press)
            made->goToNextPage(nullptr);
        // Scrolls may still be animating: the turns count from the last turn's page.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 3; }))
            << made->pageIndex();
        window.reset();
        delete editor.data();
    }

    BlankPagesEditor *made = shown(pages(3), true, { { u"ContinuousScrolling"_s, false } });
    made->setPageTurnClock([] { return 100.0; });
    made->goToPreviousPage(nullptr);
    EXPECT_EQ(made->pageIndex(), 0u) << "nothing before the first page";
    made->goToPageWithIndex(2);
    EXPECT_EQ(made->pageIndex(), 2u);
    // A hundred seconds after the earlier turn, so this one is not taken as its continuation and
    // counts from the page now shown.
    made->setPageTurnClock([] { return 200.0; });
    made->goToNextPage(nullptr);
    EXPECT_EQ(made->pageIndex(), 2u) << "nothing after the last page";
    made->goToPageWithIndex(7);
    EXPECT_EQ(made->pageIndex(), 2u) << "beyond the document";
    // Single page: Home and End keep the page (only it has a frame).
    made->scrollToBeginningOfDocument(nullptr);
    made->scrollToEndOfDocument(nullptr);
    EXPECT_EQ(made->pageIndex(), 2u);
    made->updatePage();
    // The index is counted from zero, the title from one: index 2 of three pages reads 3 of 3.
    EXPECT_EQ(made->pageTitle(), u"Page 3 of 3"_s);
    ASSERT_TRUE(made->pageButton());
    EXPECT_EQ(made->pageButton()->text(), u"Page 3 of 3"_s);
    // The menu makes its items as it is about to show.
    Q_EMIT made->pageButton()->menu()->aboutToShow();
    const QList<QAction *> items = made->pageButton()->menu()->actions();
    // Stops the test if the count is wrong, since the lines below take items by position. The
    // signal was sent by hand to have the handler fill the menu without popping it up.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->text(), u"Page 1   "_s);
    EXPECT_TRUE(items.at(2)->isChecked());
    EXPECT_FALSE(items.at(0)->isChecked());
    // The bar item is as wide as the title and 12 more, and may grow to hold the button's menu
    // arrow beside the whole title.
    const double width
        = std::ceil(QFontMetrics(made->pageButton()->font()).horizontalAdvance(u"Page 3 of 3"_s))
        + 12.0;
    // The minimum is computed from the title in the button's own font, as the font differs between
    // platforms and a fixed number would not hold.
    EXPECT_EQ(made->pageActionBarItem()->minSize().width, width);
    EXPECT_GE(made->pageActionBarItem()->maxSize().width, made->pageButton()->sizeHint().width());
    // Choosing a page in the menu goes there.
    items.at(0)->trigger();
    EXPECT_EQ(made->pageIndex(), 0u);
}

TEST_F(PagedDocumentEditor, TheGoToPageSheet)
{
    // With the scale at 0 the sheet opens and closes without delay. The scale is set for the whole
    // process, so the guard puts it back however the test ends, also after a failed assertion.
    Platform::AnimationContext::setDurationScale(0);
    const auto restore = qScopeGuard([] { Platform::AnimationContext::setDurationScale(1); });
    BlankPagesEditor *made = shown(pages(5), true, { { u"ContinuousScrolling"_s, false } });
    // Answers the sheet while it is up. The timer is set before goToPage(), so its call comes from
    // the event loop once the sheet has been asked for. The wait then covers both the answer and
    // the closing, and the flag captured by reference is still there when the timer fires.
    const auto answer = [&](std::function<void(VKTGoToPageWindowController &)> whileShown) {
        bool answered = false;
        QTimer::singleShot(0, made, [made, whileShown, &answered] {
            // An assertion in a lambda leaves just the lambda. The flag then stays false and the
            // wait below reports the failure to the test itself.
            ASSERT_TRUE(made->goToPageWindowController());
            whileShown(*made->goToPageWindowController());
            answered = true;
        });
        made->goToPage(nullptr);
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return answered && !made->goToPageWindowController()->window()->isVisible(); }));
        // One more turn of the event loop for what the closing of the sheet has put off.
        QCoreApplication::processEvents();
    };
    answer([](VKTGoToPageWindowController &sheet) {
        // The field counts pages from one, so 4 leads to index 3.
        sheet.pageField()->setValue(4);
        sheet.done();
    });
    EXPECT_EQ(made->pageIndex(), 3u);
    VKTGoToPageWindowController *first = made->goToPageWindowController();
    answer([](VKTGoToPageWindowController &sheet) { sheet.cancelOperation(); });
    EXPECT_EQ(made->pageIndex(), 3u) << "cancelled";
    // Confirmed without touching the field: the sheet is reused, and it has to offer the current
    // page and not a number left over from the cancelled round.
    answer([](VKTGoToPageWindowController &sheet) { sheet.done(); });
    EXPECT_EQ(made->pageIndex(), 3u) << "the current page";
    EXPECT_EQ(made->goToPageWindowController(), first) << "reused";
}

TEST_F(PagedDocumentEditor, ContinuousHomeAndEndAndTheTopPage)
{
    BlankPagesEditor *made = shown(pages(6));
    made->scrollToEndOfDocument(nullptr);
    // At the end of the column the page at the top need not be the last one. The sixth page starts
    // at 1550 of 1850 points, and a pane showing more than 300 points has the fifth on top.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() >= 4; }))
        << made->pageIndex() << " clip "
        << made->scrollView()->contentView()->bounds().toString().toStdString() << " magn "
        << made->magnificationView()->frame().toString().toStdString();
    // Home over the pages goes to the first page.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QCoreApplication::sendEvent(made->overlayView(), &home);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 0; }));
    // A resize keeps the page point at the top.
    made->scrollToPage(3, false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->lastScrollPageIndex() == 3; }));
    const Platform::Point anchor = made->lastScrollPoint();
    // The margin follows the pane, and the pane the margin (vertically only).
    Platform::ClipView *clip = made->scrollView()->contentView();
    EXPECT_EQ(made->marginView()->scrollLocation(), clip->bounds().minY());
    EXPECT_EQ(made->marginView()->scrollRange().maximum,
              made->magnificationView()->frame().height());
    const double x = clip->bounds().minX();
    // The margin knows a vertical place only. The pane's horizontal position has to survive, which
    // is why x was noted before.
    made->marginViewDidChangeScrollLocation(made->marginView(), 200);
    EXPECT_EQ(clip->bounds().minY(), 200);
    EXPECT_EQ(clip->bounds().minX(), x);
    // The margin has just moved the pane to 200, so page index 3 is brought back to the top before
    // the resize is tried.
    made->scrollToPage(3, false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->lastScrollPageIndex() == 3; }));
    // The pages are fitted to the width, so a wider window also changes the magnification. The
    // same page point then needs another scroll offset, and keeping the old offset would show a
    // different place.
    window->resize(900, 600);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return made->lastScrollPageIndex() == 3
            && std::abs(made->lastScrollPoint().y - anchor.y) < 1.0;
    })) << made->lastScrollPageIndex()
        << " " << made->lastScrollPoint().y;
}

// Shown alone, whichever page it is, a page scrolled into keeps its point at the top when the
// pane's size changes.
TEST_F(PagedDocumentEditor, AResizeKeepsTheTopPointOfAPageShownAlone)
{
    // Index 3 matters beside index 0: shown alone, a page has the only frame of the layout, so
    // code that looks up a frame by the page's index would work for the first page and fail for
    // the fourth.
    for (const quint64 page : { quint64(0), quint64(3) }) {
        SCOPED_TRACE(page);
        // At 2000 points a page is far taller than the pane, which leaves room to scroll to 600
        // within it.
        BlankPagesEditor *made = shown(pages(6, { 400, 2000 }));
        made->setContinuousScrolling(false);
        made->goToPageWithIndex(page);
        ASSERT_EQ(made->pageIndex(), page);
        Platform::ClipView *clip = made->scrollView()->contentView();
        made->marginViewDidChangeScrollLocation(made->marginView(), 600);
        ASSERT_EQ(clip->bounds().minY(), 600);
        ASSERT_EQ(made->lastScrollPageIndex(), page);
        const Platform::Point anchor = made->lastScrollPoint();
        // The margin goes: the pane widens.
        const int before = clip->width();
        // Hiding the margin changes the pane's width without a change of the window's size, so the
        // resize handling is reached in another way than by window->resize().
        made->toggleMargin(nullptr);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return clip->width() > before; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(made->lastScrollPageIndex(), page);
        EXPECT_NEAR(made->lastScrollPoint().y, anchor.y, 1.0);
        EXPECT_GT(clip->bounds().minY(), 100) << "not back at the page's top";
        window.reset();
        delete made;
    }
}

TEST_F(PagedDocumentEditor, ZoomCommandsAndTheZoomMenu)
{
    BlankPagesEditor *made = shown(pages(2));
    WZMagnificationView *zoom = made->magnificationView();
    QComboBox *menu = made->magnificationButton();
    ASSERT_TRUE(zoom && menu);
    // The menu is brought up to date first, as its current item follows the magnification through
    // this call.
    const auto selectedTag = [&] {
        made->updateMagnificationMenu();
        return menu->currentData().toInt();
    };
    EXPECT_EQ(selectedTag(), Rules::FitToWidthTag);
    struct Case
    {
        double magnification;
        int tag;
        QString title;
    };
    // A magnification without an item of its own shows in the custom row, as 1.5 does with 150 %.
    // One close to an item takes that item: 0.755 counts as 75 and shows its title.
    const Case cases[] = {
        { 1.5, Rules::CustomTag, u"150 %"_s },
        { 0.755, 75, u"75 %"_s },
        { 1.0, 100, u"100 %"_s },
    };
    for (const Case &c : cases) {
        // Choosing 100 first ends fitting to the width, so that the factor set next is what the
        // menu reports.
        made->selectMagnificationTag(100);
        zoom->setMagnificationFactor(c.magnification);
        EXPECT_EQ(selectedTag(), c.tag) << c.magnification;
        EXPECT_EQ(menu->currentText(), c.title);
        auto *list = qobject_cast<QListView *>(menu->view());
        ASSERT_TRUE(list);
        // The row for a custom magnification is in the list throughout but visible only while it
        // is the current choice.
        EXPECT_EQ(list->isRowHidden(menu->findData(Rules::CustomTag)), c.tag != Rules::CustomTag);
    }
    // The wheel over the menu leaves its choice and the pages' magnification alone.
    made->selectMagnificationTag(25);
    // A QComboBox steps through its items on the wheel by default. Both directions are tried, with
    // 120 for one notch, because a step either way would pick another magnification.
    for (const int delta : { -120, 120, -120 }) {
        QWheelEvent wheel(QPointF(5, 5), menu->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(menu, &wheel);
        EXPECT_EQ(menu->currentText(), u"25 %"_s) << delta;
        EXPECT_DOUBLE_EQ(zoom->magnificationFactor(), 0.25) << delta;
    }
    zoom->setMagnificationFactor(3.5);
    // Starts close to the limit, so a full step would overshoot: 3.5 has to stop at 4.0, and 0.11
    // further down at 0.1.
    made->zoomIn(nullptr);
    EXPECT_DOUBLE_EQ(zoom->magnificationFactor(), 4.0);
    Item zoomIn(u"zoomIn:"_s);
    EXPECT_FALSE(made->validateUserInterfaceItem(zoomIn)) << "at the maximum";
    zoom->setMagnificationFactor(0.11);
    made->zoomOut(nullptr);
    EXPECT_DOUBLE_EQ(zoom->magnificationFactor(), 0.1);
    Item zoomOut(u"zoomOut:"_s);
    EXPECT_FALSE(made->validateUserInterfaceItem(zoomOut)) << "at the minimum";
    made->zoomToActualSize(nullptr);
    Item actual(u"zoomToActualSize:"_s);
    // Validation does two things here. The command is disabled because the pages are at actual
    // size already, and it is ticked to show that this is the present state.
    EXPECT_FALSE(made->validateUserInterfaceItem(actual));
    EXPECT_EQ(actual.state, Platform::ControlState::On);
    made->selectMagnificationTag(Rules::FitToSizeTag);
    EXPECT_EQ(selectedTag(), Rules::FitToSizeTag);
    Item fitSize(u"zoomFitInSize:"_s);
    EXPECT_FALSE(made->validateUserInterfaceItem(fitSize));
    EXPECT_EQ(fitSize.state, Platform::ControlState::On);
    // A pinch over the pages zooms them.
    made->selectMagnificationTag(100);
    const QPointingDevice *device = QPointingDevice::primaryPointingDevice();
    // A pinch arrives as a beginning, changes and an end. The change of 0.5 takes the
    // magnification from 1.0 to 1.5, for which the menu has no item.
    for (const auto &[type, value] :
         { std::pair { Qt::BeginNativeGesture, 0.0 }, std::pair { Qt::ZoomNativeGesture, 0.5 },
           std::pair { Qt::EndNativeGesture, 0.0 } }) {
        QNativeGestureEvent event(type, device, 2, {}, {}, {}, value, {});
        QCoreApplication::sendEvent(made->overlayView(), &event);
    }
    EXPECT_DOUBLE_EQ(zoom->magnificationFactor(), 1.5);
    EXPECT_EQ(selectedTag(), Rules::CustomTag);
    // Neither the separator nor the custom item does anything.
    const double before = zoom->magnificationFactor();
    made->selectMagnificationTag(Rules::CustomSeparatorTag);
    made->selectMagnificationTag(Rules::CustomTag);
    EXPECT_EQ(zoom->magnificationFactor(), before);
}

// The bar's page-turn buttons follow the validation of their commands and turn the page.
TEST_F(PagedDocumentEditor, ThePageTurnButtonsOfTheBar)
{
    BlankPagesEditor *made = shown(pages(2), true, { { u"ContinuousScrolling"_s, false } });
    // Looks a button up by its command, wherever it sits in the bar. It returns null when there is
    // none, which the assertion below catches before the buttons are used.
    const auto button = [&](const QString &action) -> WZActionBarButton * {
        for (WZActionBarButton *candidate :
             made->actionBar()->findChildren<WZActionBarButton *>()) {
            if (candidate->action() == action)
                return candidate;
        }
        return nullptr;
    };
    WZActionBarButton *previous = button(u"goToPreviousPage:"_s);
    WZActionBarButton *next = button(u"goToNextPage:"_s);
    ASSERT_TRUE(previous && next);
    // Buttons take their state when the bar validates. The test calls for that itself, before the
    // first look and again after the page has changed.
    made->actionBar()->validateItems();
    EXPECT_FALSE(previous->isEnabled()) << "on the first page";
    EXPECT_TRUE(next->isEnabled());
    next->performClick();
    EXPECT_EQ(made->pageIndex(), 1u);
    made->actionBar()->validateItems();
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled()) << "on the last page";
}

TEST_F(PagedDocumentEditor, CommandsAreValidatedByPageAndSelection)
{
    struct Case
    {
        const char *name;
        int pages;
        bool continuousAllowed;
        quint64 page;
        QString action;
        bool enabled;
    };
    // The editors start in single-page display, where a page turn takes effect without scrolling.
    // The page in the table is therefore the current one when the command is validated.
    const Case cases[] = {
        { "one page: no go-to-page", 1, true, 0, u"goToPage:"_s, false },
        { "two pages: go-to-page", 2, true, 0, u"goToPage:"_s, true },
        { "first page: no previous", 3, true, 0, u"goToPreviousPage:"_s, false },
        { "first page: next", 3, true, 0, u"goToNextPage:"_s, true },
        { "last page: no next", 3, true, 2, u"goToNextPage:"_s, false },
        { "nothing selected: no centring", 3, true, 0, u"centerSelectionInVisibleArea:"_s, false },
        { "nothing selected: no quick coding", 3, true, 0, u"assignTagsAgain:"_s, false },
        { "continuous scroll where allowed", 3, true, 0, u"toggleContinuousScrolling:"_s, true },
        { "no continuous scroll for single pages only", 3, false, 0,
          u"toggleContinuousScrolling:"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BlankPagesEditor *made
            = shown(pages(c.pages), c.continuousAllowed, { { u"ContinuousScrolling"_s, false } });
        // Has to come before the validation, as the previous and next commands are judged by the
        // current page.
        made->goToPageWithIndex(c.page);
        Item item(c.action);
        EXPECT_EQ(made->validateUserInterfaceItem(item), c.enabled);
        // The menu items: "Continuous Scroll" only where the document has it.
        bool hasContinuous = false;
        for (Platform::MenuItem *menuItem : made->menuItems())
            hasContinuous |= menuItem->title() == u"Continuous Scroll"_s;
        EXPECT_EQ(hasContinuous, c.continuousAllowed);
        window.reset();
        delete editor.data();
    }
    // "Show All Quotations" is off for a new editor and on after a click; its menu state too.
    BlankPagesEditor *made = shown(pages(2));
    ASSERT_TRUE(made->showOnlySelectedQuotationsButton());
    // The button is the reverse of the property: showOnlySelectedQuotations() is true for a new
    // editor, and the button for showing the others is off.
    EXPECT_FALSE(made->showOnlySelectedQuotationsButton()->isChecked());
    made->showOnlySelectedQuotationsButton()->click();
    EXPECT_FALSE(made->showOnlySelectedQuotations());
    Item showAll(u"toggleShowAllQuotations:"_s);
    EXPECT_TRUE(made->validateUserInterfaceItem(showAll));
    EXPECT_EQ(showAll.state, Platform::ControlState::On);
}

TEST_F(PagedDocumentEditor, FindStepsThroughTheMatches)
{
    BlankPagesEditor *made = shown(pages(3));
    // The index i gives page i % 3 and a rectangle unlike the others: match 180 is on page 0 at
    // (31, 4). With 250 matches the list goes well beyond the 100 that get overlays from the
    // start.
    for (int i = 0; i < 250; ++i)
        made->m_findLocators.append(std::make_shared<VKTPDFRectLocator>(
            quint64(i % 3), Platform::Rect(1 + i % 50, 1 + i / 50, 2, 2)));
    VKTFindPanel *panel = made->findPanel();
    ASSERT_TRUE(panel);
    // The setting belongs to the whole application, so it is set here instead of assumed, and
    // turned on again at the end for the tests that follow.
    VKTApplicationState::sharedInstance().setFindWrapAround(true);
    made->showFindPanel(nullptr);
    EXPECT_TRUE(made->isFindPanelVisible());
    panel->findText(u"word"_s);
    EXPECT_EQ(made->findLocators().size(), 250);
    EXPECT_EQ(panel->statusText(), u"1/250"_s);
    EXPECT_EQ(made->findOverlays().size(), 100) << "the first 100 get overlays";
    // The found text stays legible under the matches' colour.
    EXPECT_LT(made->findOverlays().first()->fillColor().alphaF(), 1.0);
    // Stepping to match 180 adds its overlay while it is current.
    for (int i = 0; i < 180; ++i)
        made->nextMatch(nullptr);
    made->updateView();
    // The search starts on index 0, so 180 steps lead to index 180, shown as 181. That match is
    // past the first 100 and gets one more overlay while it is current.
    EXPECT_EQ(made->findIndex(), 180);
    EXPECT_EQ(panel->statusText(), u"181/250"_s);
    EXPECT_EQ(made->findOverlays().size(), 101);
    made->nextMatch(nullptr);
    made->updateView();
    EXPECT_EQ(made->findOverlays().size(), 101) << "181 now, 180 gone";
    // Wrapping: from the last match to the first; without wrap-around nothing changes.
    for (int i = 181; i < 249; ++i)
        made->nextMatch(nullptr);
    // The loop before this took 68 steps, from index 181 to 249, the last match. This step is the
    // one that wraps to the first.
    made->nextMatch(nullptr);
    EXPECT_EQ(panel->statusText(), u"1/250"_s);
    VKTApplicationState::sharedInstance().setFindWrapAround(false);
    // At the first match with wrap-around off the step back changes nothing, and the command for
    // it is disabled. The one for the next match stays enabled.
    made->previousMatch(nullptr);
    EXPECT_EQ(made->findIndex(), 0);
    Item previous(u"performFindPanelAction:"_s, 3);
    EXPECT_FALSE(made->validateUserInterfaceItem(previous));
    Item next(u"performFindPanelAction:"_s, 2);
    EXPECT_TRUE(made->validateUserInterfaceItem(next));
    // A new search starts at the first match; none shows "0", an empty one "".
    made->nextMatch(nullptr);
    // The step before moved to index 1, so that going back to 0 can be seen to come from the new
    // search.
    panel->findText(u"word"_s);
    EXPECT_EQ(made->findIndex(), 0);
    panel->findText(u"none"_s);
    EXPECT_EQ(panel->statusText(), u"0"_s);
    panel->findText(QString());
    EXPECT_EQ(panel->statusText(), QString());
    // Another bar's search drops the matches; Find Next searches it first, then steps.
    panel->findText(u"word"_s);
    Platform::Pasteboard *find
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    // Puts a word on the shared find pasteboard and posts the notification by hand, as another
    // find bar would do after a search. The types are declared before the string is set.
    find->declareTypes({ Platform::PasteboardTypeString });
    find->setString(u"other"_s);
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification);
    EXPECT_TRUE(made->findLocators().isEmpty());
    EXPECT_TRUE(made->validateUserInterfaceItem(next)) << "the menu's Find Next stays enabled";
    // Clears the record so that just the search made by the step is in it.
    made->searched.clear();
    made->nextMatch(nullptr);
    EXPECT_EQ(made->searched, QStringList { u"other"_s });
    // The search for the new word puts the first match at index 0 and the step then moves on to 1.
    // One command has done both.
    EXPECT_EQ(made->findIndex(), 1);
    // Hiding the bar clears the matches.
    panel->findText(u"word"_s);
    made->hideFindPanel(nullptr);
    // The overlays go with the next rebuild, so it is carried out before they are counted.
    made->updateView();
    EXPECT_TRUE(made->findLocators().isEmpty());
    EXPECT_TRUE(made->findOverlays().isEmpty());
    VKTApplicationState::sharedInstance().setFindWrapAround(true);
}

// In single-page display matches on other pages have no overlays; stepping to one turns to its
// page, and the rebuild shows it.
TEST_F(PagedDocumentEditor, FindInSinglePageDisplayTurnsToTheMatch)
{
    BlankPagesEditor *made = shown(pages(3), true, { { u"ContinuousScrolling"_s, false } });
    // One match on the first page and one on the third, with nothing between, so the step has to
    // turn by two pages at once.
    made->m_findLocators = { std::make_shared<VKTPDFRectLocator>(0, Platform::Rect(1, 1, 5, 5)),
                             std::make_shared<VKTPDFRectLocator>(2, Platform::Rect(1, 1, 5, 5)) };
    made->showFindPanel(nullptr);
    made->findPanel()->findText(u"word"_s);
    EXPECT_EQ(made->findOverlays().size(), 1) << "only the shown page's match";
    made->nextMatch(nullptr);
    EXPECT_EQ(made->pageIndex(), 2u);
    made->updateView();
    ASSERT_EQ(made->findOverlays().size(), 1);
    // The cast rests on rangeForLocator(): a find match gives a range and so a text overlay. The
    // range here is a boxed page rectangle and is unboxed as one.
    EXPECT_EQ(VKTPagedRectBoxing::pagedRectValue(
                  static_cast<VKTTextOverlay *>(made->findOverlays().first().get())->range())
                  .pageIndex,
              2u);
    // The count covers the matches of the whole document, although just the one on the shown page
    // has an overlay.
    EXPECT_EQ(made->findPanel()->statusText(), u"2/2"_s);
}

TEST_F(PagedDocumentEditor, TheFindBarTakesItsStripFromTheSplitView)
{
    BlankPagesEditor *made = shown(pages(2));
    // Without filters the filter strip and its separator take no room.
    ASSERT_TRUE(made->globalFilterEditorSeparator());
    // Either way of taking no room will do: the separator may be hidden or laid out with a height
    // of zero.
    EXPECT_TRUE(made->globalFilterEditorSeparator()->isHidden()
                || made->globalFilterEditorSeparator()->height() == 0);
    // No outline: no outline pop-up.
    EXPECT_FALSE(made->view()->findChild<QWidget *>(u"outlineButton"_s));
    const int before = made->splitView()->height();
    made->showFindPanel(nullptr);
    // The bar takes its height from the split view when the layout has settled, so the test waits
    // for the exact difference and, after hiding the bar, for the old height.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return made->splitView()->height() == before - VKTFindPanel::Height;
    })) << made->splitView()->height()
        << " vs " << before;
    made->hideFindPanel(nullptr);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return made->splitView()->height() == before; }));
}

TEST_F(PagedDocumentEditor, ContextMenuOfTheOverlay)
{
    const auto titles = [](VKTPagedDocumentEditorArea *made, VKTOverlay *overlay) {
        // The caller owns the menu it is given. A separator has an empty title and is written as a
        // dash, so the order and the grouping are compared in one string.
        std::unique_ptr<Platform::Menu> menu(made->menuForOverlay(made->overlayView(), overlay));
        QStringList list;
        for (Platform::MenuItem *item : menu->items())
            list.append(item->title().isEmpty() ? u"-"_s : item->title());
        return list.join(u", "_s);
    };
    const QString view = u"Previous Page, Next Page, -, Continuous Scroll, -, "
                         u"Show All Quotations, Show Margin"_s;
    const QString coding = u"Create Quotation, Add Coding, Add Last Used Codes, Code In Vivo, "
                           u"Delete Quotation, -, Copy, -, "_s;
    BlankPagesEditor *made = shown(pages(2));
    EXPECT_EQ(titles(made, nullptr), view) << "beside every overlay";
    VKTRectOverlay overlay;
    // An overlay that belongs to no quotation is enough to put the coding commands in front of the
    // view commands.
    EXPECT_EQ(titles(made, &overlay), coding + view) << "on an overlay";
    window.reset();
    delete editor.data();
    // Without continuous scrolling its separator goes as well, so no two dashes follow each other.
    made = shown(pages(2), false);
    EXPECT_EQ(titles(made, nullptr),
              u"Previous Page, Next Page, -, Show All Quotations, Show Margin"_s)
        << "without continuous scrolling";
}

// This suite's project controller has no stores, so the action pipeline refuses every action:
// what the editor does around the actions is what is checked here.
TEST_F(PagedDocumentEditor, QuotingDirectlyAndMovingRectangles)
{
    BlankPagesEditor *made = shown(pages(2));
    VKTOverlayView *overlays = made->overlayView();
    // Direct quoting: a drawn rectangle is no temporary selection; when the quotation cannot be
    // made, the overlay stays without one until the next rebuild.
    made->setDirectQuoting(true);
    auto drawn = std::make_shared<VKTRectOverlay>();
    drawn->setRect(
        VKTPagedRectBoxing::valueWithPagedRect(VKTPagedRectMake(1, Platform::Rect(4, 4, 8, 8))));
    overlays->setOverlays({ drawn });
    made->didAddOverlay(overlays, drawn.get());
    EXPECT_FALSE(made->hasTemporarySelection());
    EXPECT_FALSE(VKTPagedDocumentEditorArea::quotationForOverlay(drawn.get()));
    EXPECT_TRUE(made->overlayView()->overlays().contains(drawn));

    // Moving a quotation's rectangle: its shadow locator follows the drag, and the end of the
    // drag drops the shadow locators (the stored position comes back with the rebuild).
    made->setDirectQuoting(false);
    // On page index 1, whose frame starts at y = 310 in the column. The margin check below uses
    // that offset.
    VKTQuotation *q = rectQuotation(made->document(), 1, Platform::Rect(4, 4, 8, 8));
    made->updateCurrentQuotations();
    made->setSelectedQuotations({ q });
    made->updateView();
    const std::shared_ptr<VKTRectOverlay> shownOverlay = made->rectOverlayForQuotation(q);
    ASSERT_TRUE(shownOverlay);
    // Does what a drag does: the overlay gets its new rectangle first and the editor is told
    // afterwards, because it reads the position from the overlay.
    shownOverlay->setRect(
        VKTPagedRectBoxing::valueWithPagedRect(VKTPagedRectMake(1, Platform::Rect(20, 30, 8, 8))));
    made->changingOverlays(overlays, { shownOverlay });
    auto *shadow = dynamic_cast<const VKTPDFRectLocator *>(made->locatorForQuotation(q).get());
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->rect(), Platform::Rect(20, 30, 8, 8));
    // The new top at 30 on a page that starts at 310 gives 340. The stored rectangle at 4 would
    // have given 314.
    EXPECT_EQ(made->marginViewLocationRangeForQuotation(made->marginView(), q).minimum, 340.0)
        << "the margin follows the shadow locator";
    made->didChangeOverlays(overlays, { shownOverlay });
    EXPECT_FALSE(made->hasShadowLocators());
    made->updateView();
    // The action was refused, so the store still has the old rectangle. The rebuild must take that
    // and not keep the place to which the overlay was dragged.
    EXPECT_EQ(VKTPagedRectBoxing::pagedRectValue(made->rectOverlayForQuotation(q)->rect()).rect,
              Platform::Rect(4, 4, 8, 8));
}

// A change of direct quoting drops the temporary selection, drawn or selected, from the editor
// and from the overlay view; setting the value it has keeps it.
TEST_F(PagedDocumentEditor, AChangeOfDirectQuotingDropsTheTemporarySelection)
{
    // The fields "before" and "after" are the two values of direct quoting. The last case sets the
    // value it already has and is the one in which the selection stays.
    struct Case
    {
        const char *name;
        bool before, after;
        bool drawn; // drawn with the mouse, else selected by a locator
        bool kept;
    };
    const Case cases[] = {
        { "DrawnThenQuotingDirectly", false, true, true, false },
        { "SelectedThenQuotingDirectly", false, true, false, false },
        { "SelectedWhileQuotingDirectlyThenNot", true, false, false, false },
        { "DrawnAndSetToWhatItIs", false, false, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BlankPagesEditor *made = shown(pages(2));
        VKTOverlayView *overlays = made->overlayView();
        made->setDirectQuoting(c.before);
        if (c.drawn) {
            auto drawn = std::make_shared<VKTRectOverlay>();
            drawn->setRect(VKTPagedRectBoxing::valueWithPagedRect(
                VKTPagedRectMake(1, Platform::Rect(4, 4, 80, 60))));
            overlays->setOverlays({ drawn });
            made->didAddOverlay(overlays, drawn.get());
        } else {
            made->selectWithLocator(
                std::make_shared<VKTPDFRectLocator>(0, Platform::Rect(10, 10, 50, 40)));
        }
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->hasTemporarySelection(); }));
        // Rebuilt before the count, so the single overlay is known to survive a rebuild. The later
        // counts of zero then show the effect of the change and not of the rebuild.
        made->updateView();
        ASSERT_EQ(overlays->overlays().size(), 1);
        made->setDirectQuoting(c.after);
        EXPECT_EQ(made->isDirectQuoting(), c.after);
        EXPECT_EQ(made->hasTemporarySelection(), c.kept);
        // Looked at before a rebuild and again after it: the overlay has to leave the view at
        // once, and the next rebuild must not bring it back.
        EXPECT_EQ(overlays->overlays().size(), c.kept ? 1 : 0);
        made->updateView();
        EXPECT_EQ(overlays->overlays().size(), c.kept ? 1 : 0) << "after the next rebuild";
        window.reset();
        delete editor.data();
    }
}

// A rectangle drawn with the mouse from one page over the next stays on the page it started on.
TEST_F(PagedDocumentEditor, ARectangleDraggedOverTheNextPageStaysOnItsPage)
{
    BlankPagesEditor *made = shown(pages(3, { 300, 100 }));
    // Fitting is turned off and the magnification set to 1, after which the document frame is
    // brought up to date. Otherwise the pages would be scaled to the pane and the scroll extent
    // would not match the points used for the drag.
    made->magnificationView()->setFitToWidth(false);
    made->magnificationView()->setMagnificationFactor(1.0);
    made->updateDocumentFrame();
    VKTOverlayView *overlays = made->overlayView();
    // The tests give places in the document, while the mouse handlers take view coordinates, so
    // each point is converted on its way in.
    const auto inView = [&](double x, double y) {
        return overlays->convertPointFromLocation(Platform::Point(x, y));
    };
    overlays->mouseDownAt(inView(50, 60), 1, Qt::NoModifier);
    overlays->mouseDraggedTo(inView(120, 90));
    // The pages start at 0 and 110, so y = 170 is on the second page while the press at 60 was on
    // the first.
    overlays->mouseDraggedTo(inView(150, 170));
    overlays->mouseUpAt(inView(150, 170), Qt::NoModifier);
    ASSERT_TRUE(made->hasTemporarySelection());
    const auto locatorHeld = made->temporarySelectionLocator();
    auto *locator = dynamic_cast<const VKTPDFRectLocator *>(locatorHeld.get());
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->pageIndex(), 0u);
    EXPECT_LE(locator->rect().maxY(), 100.0) << locator->description().toStdString();
    // From 60 down to the page's edge at 100 the height is 40. More than 30 shows that the last
    // move counted, as stopping at the earlier one, y = 90, would have given just 30.
    EXPECT_GT(locator->rect().height(), 30.0);
}

TEST_F(PagedDocumentEditor, CollapsingTheMarginTurnsItsButtonOff)
{
    BlankPagesEditor *made = shown(pages(2));
    ASSERT_TRUE(made->marginButton());
    EXPECT_TRUE(made->marginButton()->isChecked());
    made->toggleMargin(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->isMarginCollapsed(); }));
    EXPECT_FALSE(made->marginButton()->isChecked());
    made->toggleMargin(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !made->isMarginCollapsed(); }));
    EXPECT_TRUE(made->marginButton()->isChecked());

    // The same by dragging the divider: to the right edge it collapses the margin and turns the
    // button off; back again within the same drag it opens it and turns the button on.
    WZPrioritySplitView *split = made->splitView();
    ASSERT_TRUE(split);
    // Builds events as a real mouse sends them: a move names no button of its own but has the left
    // one held, and a release has none held any more. The height is the middle of the split view,
    // on the divider.
    const auto mouse = [&](QEvent::Type type, double x) {
        const QPointF point(x, split->height() / 2.0);
        const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, split->mapToGlobal(point), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(split, &event);
    };
    // Covers the way in four equal steps and ends exactly on the target, since at k = 4 the whole
    // distance is added.
    const auto moveTo = [&](double from, double to) {
        for (int k = 1; k <= 4; ++k)
            mouse(QEvent::MouseMove, from + (to - from) * k / 4.0);
    };
    const double divider = split->positionOfDividerAtIndex(0);
    // The last column of pixels inside the view.
    const double edge = split->width() - 1.0;
    mouse(QEvent::MouseButtonPress, divider);
    moveTo(divider, edge);
    mouse(QEvent::MouseButtonRelease, edge);
    // Unlike after toggleMargin(), there is no waiting: dragging has to collapse the margin and
    // turn the button off while the events are handled.
    EXPECT_TRUE(made->isMarginCollapsed());
    EXPECT_FALSE(made->marginButton()->isChecked());
    made->toggleMargin(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !made->isMarginCollapsed(); }));
    EXPECT_TRUE(made->marginButton()->isChecked());

    // Read anew, because the margin has been collapsed and opened again since the first reading
    // and the press has to hit the divider.
    const double opened = split->positionOfDividerAtIndex(0);
    mouse(QEvent::MouseButtonPress, opened);
    moveTo(opened, edge);
    EXPECT_TRUE(made->isMarginCollapsed());
    EXPECT_FALSE(made->marginButton()->isChecked());
    // No release was sent since the press, so the way back belongs to the same drag.
    moveTo(edge, opened);
    mouse(QEvent::MouseButtonRelease, opened);
    EXPECT_FALSE(made->isMarginCollapsed());
    EXPECT_TRUE(made->marginButton()->isChecked());
}

// The editor over an opened project: what the user draws and moves lands in the project's store
// through the action pipeline, and an undo puts the rectangle back, on the page and in the store.
class PagedEditorInProject : public StoredDocumentProjectTest
{
protected:
    void SetUp() override
    {
        // A document of blank pages, stored without an undo step as an opened project has it.
        openWithDocument(u"Scans"_s, VKTRendererTypePDF);
        // A failed assertion inside openWithDocument() leaves just that function. Without this
        // check the set-up would go on with a project or document that may be missing.
        if (HasFatalFailure())
            return;
        const auto context = controller->managedObjectContext();
        Platform::Error error;
        // Saved here so that the document is in the store before an editor works on it.
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();

        // Two pages, the second starting at y = 310 in the column. The drags of the test are given
        // in these document coordinates.
        editor = new BlankPagesEditor(document, windowed, QList<Platform::Size>(2, { 400, 300 }));
        ASSERT_TRUE(editor->initialize(&error));
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
        window->setContentView(host);
        window->resize(700, 500);
        // The actions find the project along the editor's chain, as in the project window.
        window->setNextResponder(windowed);
        host->setArea(editor);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return editor->viewInstalled() && !editor->isLoadingDocument(); }));
        // At magnification 1 without fitting, a distance in the view equals one in the document,
        // so a drag of 30 × 40 moves a rectangle by as many points.
        editor->magnificationView()->setFitToWidth(false);
        editor->magnificationView()->setMagnificationFactor(1.0);
        editor->updateDocumentFrame();
    }
    // The editor refers to the document and to the project's controller, so it is gone before the
    // project is closed.
    void TearDown() override
    {
        window.reset();
        delete editor.data();
        closeProject();
    }

    // The quotations of the document's layer with their stored rectangles.
    QList<VKTPagedRect> storedRects() const
    {
        QList<VKTPagedRect> rects;
        for (VKTQuotation *quotation : layer->quotations()) {
            // Kept in a local while the cast pointer is in use. A locator of another kind is left
            // out, so a quotation stored wrongly shows up as a missing entry in the count.
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (auto *rect = dynamic_cast<const VKTPDFRectLocator *>(locator.get()))
                rects.append(rect->pagedRect());
        }
        return rects;
    }
    Platform::Point inView(double x, double y) const
    {
        return editor->overlayView()->convertPointFromLocation(Platform::Point(x, y));
    }
    // Press, a move to half way, a move to the end and the release, through the same handlers that
    // a mouse reaches. The points are in the document and converted just before each call, so a
    // scroll in between would be taken into account.
    void drag(Platform::Point from, Platform::Point to)
    {
        VKTOverlayView *overlays = editor->overlayView();
        overlays->mouseDownAt(inView(from.x, from.y), 1, Qt::NoModifier);
        overlays->mouseDraggedTo(inView((from.x + to.x) / 2, (from.y + to.y) / 2));
        overlays->mouseDraggedTo(inView(to.x, to.y));
        overlays->mouseUpAt(inView(to.x, to.y), Qt::NoModifier);
    }

    QPointer<BlankPagesEditor> editor;
    std::unique_ptr<Platform::Window> window;
};

TEST_F(PagedEditorInProject, DirectQuotingMovingAndUndoReachTheStore)
{
    // Direct quoting: a rectangle drawn on the second page is a stored quotation of the layer.
    editor->setDirectQuoting(true);
    drag({ 60, 330 }, { 160, 400 });
    ASSERT_EQ(storedRects().size(), 1);
    const VKTPagedRect drawn = storedRects().first();
    EXPECT_EQ(drawn.pageIndex, 1u);
    // Drawn from (60, 330) to (160, 400) in the document. Less the second page's top of 310 this
    // is (60, 20) with a size of 100 × 70.
    EXPECT_EQ(drawn.rect, Platform::Rect(60, 20, 100, 70));
    VKTQuotation *quotation = layer->quotations().first();
    EXPECT_FALSE(editor->hasTemporarySelection());
    // The drawing left no shadow locators behind (they would hide every quotation), and the new
    // quotation is selected, so its rectangle stays on the page while only the selected show.
    EXPECT_FALSE(editor->hasShadowLocators());
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { quotation });
    // The new quotation reaches the editor's current ones through the event loop, and an overlay
    // can be asked for after that.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->currentQuotations().contains(quotation); }));
    editor->updateView();
    ASSERT_TRUE(editor->rectOverlayForQuotation(quotation));

    // Dragged by 30 × 40 points, the store has the new place.
    editor->setDirectQuoting(false);
    // The press at (100, 350) lies inside the drawn rectangle, so it takes hold of it and does not
    // start beside it. Moved by (30, 40), (60, 20) becomes (90, 60), still within the page.
    drag({ 100, 350 }, { 130, 390 });
    ASSERT_EQ(storedRects().size(), 1);
    EXPECT_EQ(storedRects().first(), VKTPagedRectMake(1, Platform::Rect(90, 60, 100, 70)));
    EXPECT_FALSE(editor->hasShadowLocators());
    // The store has the new place at once, while the overlay follows with a later rebuild and may
    // be missing for a moment, hence the check for null within the wait.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        auto overlay = editor->rectOverlayForQuotation(quotation);
        return overlay
            && VKTPagedRectBoxing::pagedRectValue(overlay->rect()).rect
            == Platform::Rect(90, 60, 100, 70);
    }));

    // Undo: the stored rectangle and the one on the page are where they were drawn.
    ASSERT_TRUE(controller->undoManager()->canUndo());
    controller->undoManager()->undo();
    // One undo takes back the move alone: the quotation is still there, with the rectangle it was
    // drawn with.
    ASSERT_EQ(storedRects().size(), 1);
    EXPECT_EQ(storedRects().first(), drawn);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        auto overlay = editor->rectOverlayForQuotation(quotation);
        return overlay && VKTPagedRectBoxing::pagedRectValue(overlay->rect()) == drawn;
    })) << "the overlay follows the undone move";
}

} // namespace
