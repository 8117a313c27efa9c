/*
 * Keeps a paged document's scrolled and magnified pages, the overlays above them, the margin
 * beside them and the selected quotations in step. Subclasses supply the loading, the page
 * geometry and the conversion of locators. Model changes mostly reach the screen through a
 * scheduled updateView(), which rebuilds the overlays and then passes on the selection. Layout
 * enters at setPageLayout(), and updateDocumentFrame() carries sizes to the margin and the overlay
 * view. The m_updating flags keep a change reported by one view from being written back to it.
 * What viewDidInstall() connects, viewWillUninstall() undoes.
 */
#include "PagedEditorsUI/VKTPagedDocumentEditorArea.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateQuotationAndDropAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "EditorsUI/Printing/VKTPagedDocumentPrintingView.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "Externals/WZFoundation/Views/WZMagnificationView.h"
#include "InterfaceUI/NSView+VKTScreen.h"
#include "InterfaceUI/Views/VKTFlippedClipView.h"
#include "Library/VKTUpdateQuotationAction.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "PagedEditors/VKTPagedEditorRules.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectControllerUI/VKTGoToPageWindowController.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QScopeGuard>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
namespace Rules = VKTPagedEditorRules;

namespace {

// std::abort() follows the assertion because a [[noreturn]] function must not come back, whatever
// the assertion does. It also lets callers that have a return type end without returning a value.
[[noreturn]] void abstractMethod()
{
    TAVREL_ASSERT(false, u"Abstract method"_s);
    std::abort();
}

// The alpha replaces the colour's own instead of multiplying it: a base at 0.5 asked for 0.3 comes
// out at 0.3, not 0.15. The colour is taken by value, so the caller's copy stays as it was.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Writes only the colours that differ, so a rebuild that changes nothing calls no setter on a
// reused overlay. One border colour serves the plain and the highlighted state; only the fill
// tells them apart.
template<class Overlay>
void setColors(Overlay &overlay, const QColor &fill, const QColor &highlightFill,
               const QColor &border)
{
    if (overlay.fillColor() != fill)
        overlay.setFillColor(fill);
    if (overlay.highlightFillColor() != highlightFill)
        overlay.setHighlightFillColor(highlightFill);
    if (overlay.borderColor() != border)
        overlay.setBorderColor(border);
    if (overlay.highlightBorderColor() != border)
        overlay.setHighlightBorderColor(border);
}

} // namespace

const Platform::ObjectClass &VKTPagedDocumentEditorArea::staticObjectClass()
{
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid.
    static const auto info = Platform::ObjectClass::Builder<VKTPagedDocumentEditorArea>(
                                 u"VKTPagedDocumentEditorArea"_s)
                                 .build();
    return info;
}

VKTPagedDocumentEditorArea::VKTPagedDocumentEditorArea(
    VKTDocument *document, VKTWindowedProjectController *projectController, QObject *parent)
    : VKTDocumentEditorArea(document, projectController, parent)
{
    const QPointer<VKTPagedDocumentEditorArea> self(this);
    // The blocks hold the guarded pointer and not this, so one that runs after the area is gone
    // finds null and does nothing.
    const auto invocation = [self](const QString &name, std::optional<double> delay,
                                   void (VKTPagedDocumentEditorArea::*member)()) {
        auto made = WZDelayedInvocation::delayedInvocationWithBlock(
            [self, member] {
                if (self)
                    (self.data()->*member)();
            },
            name);
        // With std::nullopt the invocation keeps the delay it was made with.
        if (delay)
            made->setDelay(*delay);
        return made;
    };
    m_updateViewInvocation = invocation(u"VKTPagedDocumentEditorArea UVI"_s, std::nullopt,
                                        &VKTPagedDocumentEditorArea::updateView);
    // Made by hand because updatePageViewCaches() takes an argument, while the helper above
    // accepts only members without parameters.
    m_updatePageViewCachesInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updatePageViewCaches(false);
        },
        u"VKTPagedDocumentEditorArea updatePageViewCachesInvocation"_s);
    // updateMarginScrollLocation() schedules this along with each scroll step it handles, so the
    // cache work is put off by half a second instead of being done inside the step.
    m_updatePageViewCachesInvocation->setDelay(0.5);
    m_updatePageInvocation = invocation(u"VKTPagedDocumentEditorArea updatePageInvocation"_s, 0.1,
                                        &VKTPagedDocumentEditorArea::updatePage);
    m_updateMagnificationMenuInvocation
        = invocation(u"VKTPagedDocumentEditorArea updateMagnificationMenuInvocation"_s, 0.1,
                     &VKTPagedDocumentEditorArea::updateMagnificationMenu);
    m_updateSelectedOutlineMenuItemInvocation
        = invocation(u"VKTPagedDocumentEditorArea updateSelectedOutlineMenuItemInvocation"_s, 0.1,
                     &VKTPagedDocumentEditorArea::updateSelectedOutlineMenuItem);
    registerPagedCommands();
}

VKTPagedDocumentEditorArea::~VKTPagedDocumentEditorArea()
{
    // Cancelling and removing is done here as well as in viewWillUninstall(), for an area that
    // goes while its view is still installed. After an uninstall m_observations is empty and the
    // second loop has nothing to do.
    for (const auto &invocation :
         { m_updateViewInvocation, m_updatePageViewCachesInvocation, m_updatePageInvocation,
           m_updateMagnificationMenuInvocation, m_updateSelectedOutlineMenuItemInvocation })
        invocation->cancel();
    for (const quint64 token : std::as_const(m_observations))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The panel is a child of its container widget and not of this area, so it can outlive the
    // area. Its delegate pointer is cleared to keep it from calling a destroyed object.
    if (m_findPanel)
        m_findPanel->setDelegate(nullptr);
    removeOwnToolbarItems();
    // The action bar hands the views of its items back instead of deleting them.
    for (const QPointer<QWidget> &widget : std::exchange(m_actionBarViews, {}))
        delete widget.data();
    // The overlay view belongs to the scroll view's widget tree, so it has to forget this area for
    // the same reason as the find panel.
    if (m_overlayView) {
        m_overlayView->setDelegate(nullptr);
        m_overlayView->setDataSource(nullptr);
    }
}

// Raises m_loadingDocument and does not lower it itself; while it is set, performAfterLoading()
// queues its blocks. When loading fails, the two display modes below are left untouched.
bool VKTPagedDocumentEditorArea::initialize(Platform::Error *error)
{
    m_loadingDocument = true;
    if (!loadDocument(error))
        return false;
    // The members are set directly, since the setters would mark the restorable state invalid and
    // schedule updates for mere starting values. restoreStateWithData() may replace both later.
    m_showOnlySelectedQuotations = true;
    m_continuousScrolling = continuousScrollingAllowed();
    return true;
}

// --- Abstract operations ---

bool VKTPagedDocumentEditorArea::loadDocument(Platform::Error *)
{
    abstractMethod();
}
Platform::Rect VKTPagedDocumentEditorArea::boundsForPage(quint64) const
{
    abstractMethod();
}
Platform::Size VKTPagedDocumentEditorArea::rotatedSizeForPage(quint64) const
{
    abstractMethod();
}
void VKTPagedDocumentEditorArea::updateDocumentView()
{
    abstractMethod();
}
Platform::Rect VKTPagedDocumentEditorArea::convertRectFromPage(const Platform::Rect &,
                                                               quint64) const
{
    abstractMethod();
}
Platform::Rect VKTPagedDocumentEditorArea::convertRectToPage(const Platform::Rect &, quint64) const
{
    abstractMethod();
}
Platform::Point VKTPagedDocumentEditorArea::convertPointFromPage(const Platform::Point &,
                                                                 quint64) const
{
    abstractMethod();
}
// Has to be the inverse of convertPointFromPage() for the same page: clipViewBoundsDidChange()
// stores the scroll anchor with this one, and clipViewFrameDidChange() turns it back with the
// other after the layout has changed.
Platform::Point VKTPagedDocumentEditorArea::convertPointToPage(const Platform::Point &,
                                                               quint64) const
{
    abstractMethod();
}
// An invalid variant means that the locator has no text range. updateView() then makes no text
// overlay for a quotation and passes over a find match.
QVariant VKTPagedDocumentEditorArea::rangeForLocator(const VKTLocatorPtr &) const
{
    abstractMethod();
}
// An invalid variant means no rectangle; a valid one boxes a page index with a rectangle in that
// page's space, as rectForOverlayRect() makes it. A locator may answer both this and
// rangeForLocator(), and its quotation then gets two overlays.
QVariant VKTPagedDocumentEditorArea::rectForLocator(const VKTLocatorPtr &) const
{
    abstractMethod();
}
QList<quint64> VKTPagedDocumentEditorArea::pageIndexesForLocator(const VKTLocatorPtr &) const
{
    abstractMethod();
}
// The margin on screen uses minY and the height of this as its location range without converting
// them, so the rectangle must be in the coordinates given to setLocationRange() in
// updateDocumentFrame().
Platform::Rect VKTPagedDocumentEditorArea::boundsForLocator(const VKTLocatorPtr &) const
{
    abstractMethod();
}
Platform::Rect VKTPagedDocumentEditorArea::boundsForLocatorForPrinting(const VKTLocatorPtr &) const
{
    abstractMethod();
}
// Leads from an overlay back to a storable position. Most callers accept null and then store
// nothing, but temporarySelectionLocator() asserts that the temporary selection has a locator.
VKTLocatorPtr VKTPagedDocumentEditorArea::locatorForOverlay(const VKTOverlay *) const
{
    abstractMethod();
}

// --- Page model ---

void VKTPagedDocumentEditorArea::setContinuousScrolling(bool continuous)
{
    // A wish for continuous scrolling is dropped quietly where it is not allowed, so a restored
    // state cannot force it; switching it off passes in every case.
    continuous = continuous && continuousScrollingAllowed();
    if (m_continuousScrolling == continuous)
        return;
    // Set before the button, so a call that the button's change might send back here ends at the
    // comparison above.
    m_continuousScrolling = continuous;
    if (m_continuousScrollingButton && m_continuousScrollingButton->isChecked() != continuous)
        m_continuousScrollingButton->setChecked(continuous);
    // Without a loaded view there is nothing to lay out; the new mode is picked up when
    // viewDidInstall() calls updateDocumentView().
    if (isViewLoaded())
        continuousScrollingDidChange();
}

void VKTPagedDocumentEditorArea::setShowOnlySelectedQuotations(bool only)
{
    if (m_showOnlySelectedQuotations == only)
        return;
    m_showOnlySelectedQuotations = only;
    // The button shows the opposite of the flag: checked stands for all quotations. Equal values
    // therefore mean that it is out of step: with only = true and the button checked, it gets
    // unchecked.
    if (m_showOnlySelectedQuotationsButton
        && m_showOnlySelectedQuotationsButton->isChecked() == only)
        m_showOnlySelectedQuotationsButton->setChecked(!only);
    markRestorableStateInvalid();
    scheduleUpdateView();
}

void VKTPagedDocumentEditorArea::continuousScrollingDidChange()
{
    // Remembered before the new layout, because updateDocumentFrame() leads to updatePageIndex(),
    // which may change m_pageIndex before the scrolling at the end.
    const quint64 page = m_pageIndex;
    markRestorableStateInvalid();
    // These overlays were placed for the old layout. The view is emptied at once, and the
    // scheduled updateView() fills it again because its list then differs from the empty one.
    if (m_overlayView)
        m_overlayView->setOverlays({});
    updateDocumentView();
    scheduleUpdateView();
    updateDocumentFrame();
    updateMagnificationMenu();
    // In a column the remembered page has to be scrolled to; a page shown alone is the whole
    // content, so its top is enough.
    if (m_continuousScrolling)
        scrollToPage(page, false);
    else
        scrollToTop();
}

// The block runs before this returns when the view is loaded and the document read, and otherwise
// waits its turn in the queue. A caller has to cope with both, and a block that may wait should
// guard its pointer to the area, as selectWithLocator() does.
void VKTPagedDocumentEditorArea::performAfterLoading(std::function<void()> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (isViewLoaded() && !m_loadingDocument) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

void VKTPagedDocumentEditorArea::performDeferredBlocksAfterLoading()
{
    // The list is taken out of the member first, so a block that queues another one appends to the
    // new list and not to the one being walked. The newly queued block waits for the next call.
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const auto &block : blocks)
        block();
}

VKTPagedDocumentView *VKTPagedDocumentEditorArea::pagedDocumentView() const
{
    return m_pagedDocumentView;
}

// The list is read in two ways. In continuous mode frame i belongs to page i; with one page shown
// the list's first frame belongs to m_pageIndex. With page 7 shown alone, index 7 gives the first
// frame and index 0 gives an empty rectangle.
Platform::Rect VKTPagedDocumentEditorArea::frameForPage(quint64 index) const
{
    if (m_continuousScrolling)
        return index < quint64(m_pageFrames.size()) ? m_pageFrames.at(qsizetype(index))
                                                    : Platform::Rect();
    if (index != m_pageIndex || m_pageFrames.isEmpty())
        return {};
    return m_pageFrames.first();
}

// Tells a page without a frame from a page whose frame is empty, which the result of
// frameForPage() cannot do.
bool VKTPagedDocumentEditorArea::hasFrameForPage(quint64 index) const
{
    if (m_continuousScrolling)
        return index < quint64(m_pageFrames.size());
    return index == m_pageIndex && !m_pageFrames.isEmpty();
}

void VKTPagedDocumentEditorArea::setPageLayout(const QList<Platform::Rect> &frames,
                                               const Platform::Size &size,
                                               const Platform::Size &sizeForFit)
{
    // Stored first, because placePageViews() and the frame lookups read this member.
    m_pageFrames = frames;
    placePageViews();
    if (m_pagedDocumentView) {
        // Frame and bounds get the same size, so a scale left over from the previous layout is
        // gone and one unit of the container is one unit of the layout.
        m_pagedDocumentView->setFrame(Platform::Rect(Platform::Point(), size));
        m_pagedDocumentView->setBounds(Platform::Rect(Platform::Point(), size));
    }
    if (m_magnificationView) {
        m_magnificationView->setContentSize(size);
        m_magnificationView->setSizeForFit(sizeForFit);
    }
    visibleAreaDidChange();
}

void VKTPagedDocumentEditorArea::placePageViews()
{
    if (!m_pagedDocumentView)
        return;
    // The page views stand at the layout's frames; the magnification scales them.
    const QList<Platform::View *> pages = m_pagedDocumentView->subviews();
    // View i is taken to show the page of frame i, so the subviews have to be in the order of the
    // layout. The loop ends with the shorter list: given three views and one frame, only the first
    // view is placed.
    for (qsizetype i = 0; i < pages.size() && i < m_pageFrames.size(); ++i) {
        if (pages.at(i)->frame() != m_pageFrames.at(i))
            pages.at(i)->setFrame(m_pageFrames.at(i));
    }
}

// With a page shown alone each point counts as on it, even one outside its frame. In continuous
// mode a point between pages gives Platform::NotFound, which callers must test before they convert
// with the result.
quint64 VKTPagedDocumentEditorArea::pageForPoint(const Platform::Point &point) const
{
    if (!m_continuousScrolling)
        return m_pageIndex;
    const quint64 page = Rules::pageContainingPoint(m_pageFrames, point);
    return page == Rules::NoPage ? quint64(Platform::NotFound) : page;
}

// --- Views ---

void VKTPagedDocumentEditorArea::loadView()
{
    // The base class has to run first: it makes the view, the layout and the split view that the
    // lines below build on.
    VKTDocumentEditorArea::loadView();
    auto *layout = qobject_cast<QBoxLayout *>(view()->layout());
    TAVREL_ASSERT(layout, u"Expected the editor view's layout"_s);
    // The find bar above the split view, hidden (no height) until shown.
    auto *container = new WZView;
    container->setObjectName(u"findPanelContainer"_s);
    container->setMinimumHeight(0);
    container->setMaximumHeight(0);
    container->hide();
    // indexOf() answers -1 for a widget that is not in the layout; std::max() turns that into the
    // top position.
    layout->insertWidget(std::max(0, layout->indexOf(splitView())), container);
    m_findPanelContainer = container;
    loadActionBar();
    loadMenuItems();
    updateMagnificationMenu();
}

VKTFindPanel *VKTPagedDocumentEditorArea::findPanel()
{
    // The panel is made at the first request, and until then the container stays empty. Before
    // loadView() there is no container and the answer is null. Making the panel does not show it:
    // updateFramesAnimated() gives the container its height.
    if (m_findPanel || !m_findPanelContainer)
        return m_findPanel;
    auto *panel = new VKTFindPanel(
        Platform::Rect(0, 0, m_findPanelContainer->width(), VKTFindPanel::Height),
        m_findPanelContainer);
    panel->setDelegate(this);
    auto *panelLayout = new QVBoxLayout(m_findPanelContainer);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(panel);
    m_findPanel = panel;
    return panel;
}

Platform::View *
VKTPagedDocumentEditorArea::loadDocumentViewForScreenWithFrame(const Platform::Rect &frame)
{
    auto *main = new WZView(frame);
    main->setObjectName(u"pagedMainView"_s);
    main->setBackgroundColor(VKTInterfaceColor::calibratedWhite_0_975_alpha_1_0());
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainView = main;

    auto *scroll = new VKTUnresponsiveScrollView;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setContentView(new VKTFlippedClipView);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mainLayout->addWidget(scroll);
    // clipView() answers from this member, and the views made below take their frames from the
    // clip view, so it has to be set here, after the content view was put in.
    m_scrollView = scroll;

    auto *magnification = new WZMagnificationView(clipView()->bounds());
    magnification->setMinMagnification(Rules::MinimumMagnification);
    magnification->setMaxMagnification(Rules::MaximumMagnification);
    magnification->setMagnificationFactor(1.0);
    magnification->setFitToSize(false);
    magnification->setFitToWidth(true);
    scroll->setDocumentView(magnification);
    m_magnificationView = magnification;

    // The nesting is scroll view, magnification view, this container and then the page views. Page
    // frames are therefore in the container's coordinates, and the magnification is applied
    // outside them.
    auto *container = new VKTPagedDocumentView(clipView()->bounds());
    magnification->addSubview(container);
    m_pagedDocumentView = container;

    // A child of the scroll view and not of the document view, so it does not move with the pages.
    // updateOverlayViewFrame() tells it instead which part of the document lies beneath it.
    auto *overlays = new VKTOverlayView(clipView()->frame(), scroll);
    overlays->setAllowRemovingOverlays(false);
    // The overlay view stands in the scroll view, which is no view of ours: a blending container
    // beside it would have no view to stand in, and the text overlays would not show.
    overlays->setAllowsMultiplyBlending(false);
    overlays->setFlipped(true);
    overlays->setDelegate(this);
    overlays->setDataSource(this);
    // It has to lie above the clip view to be seen, which also means that wheel, pinch and key
    // events arrive here first; eventFilter() hands on those meant for the pages.
    overlays->raise();
    m_overlayView = overlays;
    // The clip view is watched for its resizing, the overlay view for gestures, wheels and keys.
    clipView()->installEventFilter(this);
    overlays->installEventFilter(this);
    // The split view holds the main view; the pages stand in the container inside it.
    return main;
}

VKTMarginView *
VKTPagedDocumentEditorArea::loadMarginViewForScreenWithFrame(const Platform::Rect &frame)
{
    VKTMarginView *margin = VKTDocumentEditorArea::loadMarginViewForScreenWithFrame(frame);
    // Flipped so that its locations grow downwards, in keeping with the scroll location that
    // updateMarginScrollLocation() takes from the clip view's minY.
    if (margin)
        margin->setFlipped(true);
    return margin;
}

Platform::ClipView *VKTPagedDocumentEditorArea::clipView() const
{
    return m_scrollView ? m_scrollView->contentView() : nullptr;
}

// The answer is in the container's coordinates, which takes the magnification out: at 200 percent
// a clip view 800 points wide shows 400 units of the pages. It is empty as long as either view is
// missing.
Platform::Rect VKTPagedDocumentEditorArea::visibleDocumentRect() const
{
    Platform::ClipView *clip = clipView();
    const VKTPagedDocumentView *container = pagedDocumentView();
    if (!clip || !container)
        return {};
    return container->convertRectFromView(clip->bounds(), clip);
}

bool VKTPagedDocumentEditorArea::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not used up here: it goes on to the base class after the layout has followed
    // the new size.
    if (watched == clipView() && event->type() == QEvent::Resize)
        clipViewFrameDidChange();
    // Pinches over the pages zoom them (the overlay lies over the magnification view).
    if (watched == m_overlayView && event->type() == QEvent::NativeGesture && m_magnificationView) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        // Begin and end are passed on with the zoom steps, so the magnification view sees the
        // whole pinch. Other native gestures fall through to the base class.
        if (gesture->gestureType() == Qt::ZoomNativeGesture
            || gesture->gestureType() == Qt::BeginNativeGesture
            || gesture->gestureType() == Qt::EndNativeGesture) {
            m_magnificationView->magnifyWithEvent(gesture);
            gesture->accept();
            return true;
        }
    }
    // Shift with a wheel zooms, as over the magnification view itself, about the point under
    // the pointer (the overlay lies over it, so the event is handed on in its coordinates).
    if (watched == m_overlayView && event->type() == QEvent::Wheel && m_magnificationView) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ShiftModifier) {
            const QPointF position
                = m_magnificationView->mapFromGlobal(wheel->globalPosition().toPoint());
            // A second event is needed because the position in the first is relative to the
            // overlay view. It lives only for the call below, so it is the original that gets
            // accepted.
            QWheelEvent forwarded(position, wheel->globalPosition(), wheel->pixelDelta(),
                                  wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted(), wheel->source(),
                                  wheel->pointingDevice());
            m_magnificationView->magnifyWithScrollEvent(&forwarded);
            wheel->accept();
            return true;
        }
        // Without Shift it scrolls the pages: the scroll view takes wheels only through its
        // clip view, and the overlay lies over that.
        if (m_scrollView) {
            // The clip view is asked first, and the scroll view only if there is none or it
            // declines. The event counts as handled either way, so the overlay view itself does
            // not act on it.
            Platform::ClipView *clip = clipView();
            if (!clip || !clip->scrollWheel(wheel))
                m_scrollView->scrollWheel(wheel);
            return true;
        }
    }
    // Home and End scroll to the first and the last page.
    if (watched == m_overlayView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The comparison is exact: Shift with End, or Home on the keypad, whose event carries
        // Qt::KeypadModifier, is left to the normal handling.
        if (key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            if (key->key() == Qt::Key_Home)
                scrollToBeginningOfDocument(nullptr);
            else
                scrollToEndOfDocument(nullptr);
            return true;
        }
    }
    return VKTDocumentEditorArea::eventFilter(watched, event);
}

void VKTPagedDocumentEditorArea::viewDidInstall()
{
    VKTDocumentEditorArea::viewDidInstall();
    auto &center = Platform::NotificationCenter::defaultCenter();
    const QPointer<VKTPagedDocumentEditorArea> self(this);
    if (marginView())
        marginView()->setQuotations(currentQuotations());
    // Runs before the observers below are attached, so notifications sent during this first layout
    // do not reach clipViewBoundsDidChange() and record no scroll anchor.
    updateDocumentView();
    if (Platform::ClipView *clip = clipView()) {
        clip->setPostsBoundsChangedNotifications(true);
        clip->setPostsFrameChangedNotifications(true);
        m_observations.append(center.addObserver(
            Platform::NSViewBoundsDidChangeNotification, static_cast<const Platform::View *>(clip),
            [self](const Platform::Notification &) {
                if (self)
                    self->clipViewBoundsDidChange();
            },
            u"VKTPagedDocumentEditorArea clip view"_s));
    }
    m_observations.append(center.addObserver(
        WZMagnificationViewUpdateFrameNotification,
        static_cast<const Platform::View *>(m_magnificationView.data()),
        [self](const Platform::Notification &) {
            // updateDocumentFrame() makes the magnification view update its own frame. The flag
            // stops the notification sent meanwhile from starting the same work again.
            if (self && !self->m_updatingDocumentFrame)
                self->updateDocumentFrame();
        },
        u"VKTPagedDocumentEditorArea magnification"_s));
    const auto update = [this] { scheduleUpdateView(); };
    m_connections = {
        connect(this, &VKTDocumentEditorArea::currentQuotationsChanged, this,
                [this] {
                    if (marginView())
                        marginView()->setQuotations(currentQuotations());
                    scheduleUpdateView();
                }),
        connect(this, &VKTDocumentEditorArea::selectedQuotationsChanged, this,
                [this] {
                    // A selected quotation and a temporary selection exclude each other. Resetting
                    // the member is enough here, since the scheduled updateView() builds a list
                    // without the overlay; clearTemporarySelection(), used below, takes it out of
                    // the view at once.
                    if (m_selectionOverlay && !selectedQuotations().isEmpty())
                        m_selectionOverlay.reset();
                    scheduleUpdateView();
                }),
        connect(this, &VKTDocumentEditorArea::highlightedQuotationChanged, this, update),
        connect(this, &VKTDocumentEditorArea::selectedQuotationAssociationsChanged, this,
                [this] {
                    if (m_selectionOverlay && !selectedQuotationAssociations().isEmpty())
                        clearTemporarySelection();
                    scheduleUpdateView();
                }),
        // Quoting directly or not, a selection made the other way is dropped.
        connect(this, &VKTDocumentEditorArea::directQuotingChanged, this,
                [this] {
                    clearTemporarySelection();
                    scheduleUpdateView();
                }),
        // Moved quotations come with a change of the document's context.
        connect(this, &VKTDocumentEditorArea::documentContextDidChange, this, update),
    };
    // The connections above report only later changes, so the first round of updates is asked for
    // by hand.
    scheduleUpdateView();
    m_updatePageInvocation->schedule();
    m_updateSelectedOutlineMenuItemInvocation->schedule();
    updateDocumentFrame();
    updateMarginButton();
    m_activeObservation = WZBlockObservation::observationWithObject(
        this, u"active"_s, WZKeyValueObservingOptionEqualCheck,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self)
                self->ensureFirstResponder();
        });
    // Needed besides the observation for an area that is active already when its view is
    // installed.
    ensureFirstResponder();
}

void VKTPagedDocumentEditorArea::updateViewBeforeFirstDisplay()
{
    VKTMarginView *margin = marginView();
    // Works once for each installation: viewWillUninstall() clears the flag. A call that comes
    // before the margin is installed returns without setting it, so a later call can still do the
    // work.
    if (m_viewUpdatedBeforeFirstDisplay || !margin || !margin->isInstalled())
        return;
    m_viewUpdatedBeforeFirstDisplay = true;
    // The overlays' and the margin's update, which waits for the event loop, runs now; the
    // margin's scroll bars, which its scroll view shows or hides from the event loop, follow
    // its content now.
    if (m_updateViewInvocation->isPending())
        m_updateViewInvocation->invoke();
    // Delivers only the queued calls posted to these scroll areas themselves; those of their child
    // widgets and of other objects stay with the event loop.
    for (QAbstractScrollArea *area : margin->findChildren<QAbstractScrollArea *>())
        QCoreApplication::sendPostedEvents(area, QEvent::MetaCall);
}

void VKTPagedDocumentEditorArea::ensureFirstResponder()
{
    if (!isActive() || !m_overlayView)
        return;
    Platform::Window *window = m_overlayView->platformWindow();
    if (!window)
        return;
    // Walks up from the focused responder to the nearest area. If that is this one, the focus is
    // already somewhere inside it, such as in a text field, and must stay there. If it is another
    // area, or there is none, the overlay view takes the focus.
    for (Platform::Responder *responder = window->firstResponder(); responder;
         responder = responder->nextResponder()) {
        if (auto *area = dynamic_cast<VKTArea *>(responder)) {
            if (area == this)
                return;
            break;
        }
    }
    window->makeFirstResponder(m_overlayView);
}

void VKTPagedDocumentEditorArea::viewWillUninstall()
{
    VKTDocumentEditorArea::viewWillUninstall();
    m_viewUpdatedBeforeFirstDisplay = false;
    for (const quint64 token : std::as_const(m_observations))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Cleared so that the destructor, which walks the same list, does not remove the tokens a
    // second time.
    m_observations.clear();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_activeObservation)
        m_activeObservation->cancel();
    m_activeObservation.reset();
    // A waiting update would otherwise run for a view that is no longer installed. The next
    // viewDidInstall() starts the updates again.
    for (const auto &invocation :
         { m_updateViewInvocation, m_updatePageViewCachesInvocation, m_updatePageInvocation,
           m_updateMagnificationMenuInvocation, m_updateSelectedOutlineMenuItemInvocation })
        invocation->cancel();
}

// The argument is not used: the height changes in one step. Equal minimum and maximum heights pin
// the container, at VKTFindPanel::Height while the panel is visible and at 0 otherwise.
void VKTPagedDocumentEditorArea::updateFramesAnimated(bool)
{
    if (!m_findPanelContainer)
        return;
    const int height = m_findPanelVisible ? VKTFindPanel::Height : 0;
    m_findPanelContainer->setVisible(m_findPanelVisible);
    m_findPanelContainer->setMinimumHeight(height);
    m_findPanelContainer->setMaximumHeight(height);
}

// --- Synchronisation ---

void VKTPagedDocumentEditorArea::updateDocumentFrame()
{
    if (!m_magnificationView || !pagedDocumentView())
        return;
    // Read by the observer of the magnification view's frame; the scope guard lowers it on each
    // way out.
    m_updatingDocumentFrame = true;
    const auto done = qScopeGuard([this] { m_updatingDocumentFrame = false; });
    // The order matters: the content size decides the content frame, and the margin ranges below
    // are read from the frame and bounds that result.
    m_magnificationView->setContentSize(pagedDocumentView()->frame().size);
    m_magnificationView->updateContentFrame();
    if (VKTMarginView *margin = marginView()) {
        // The margin gets two measures of the same height, the frame for scrolling and the bounds
        // for locations. With a frame 1500 high over bounds from 0 to 1000, the scroll range is 0
        // to 1500 and the location range 0 to 1000.
        margin->setScrollRange({ 0, m_magnificationView->frame().height() });
        const Platform::Rect bounds = m_magnificationView->bounds();
        margin->setLocationRange({ bounds.minY(), bounds.minY() + bounds.height() });
    }
    updateOverlayViewFrame();
    updateMarginScrollLocation();
    m_updateMagnificationMenuInvocation->schedule();
    visibleAreaDidChange();
}

void VKTPagedDocumentEditorArea::updateOverlayViewFrame()
{
    Platform::ClipView *clip = clipView();
    if (!m_overlayView || !clip)
        return;
    // geometry() gives the clip view's place among the scroll view's widgets, so the overlay view
    // covers just the clip view and leaves the scroll bars free.
    const Platform::Rect frame(Platform::Point(clip->geometry().x(), clip->geometry().y()),
                               clip->frame().size);
    if (m_overlayView->frame() != frame)
        m_overlayView->setFrame(frame);
    // This one rectangle carries both scroll position and magnification: scrolling moves it, and
    // zooming in makes it smaller while the frame stays the same.
    const Platform::Rect location = visibleDocumentRect();
    if (m_overlayView->locationRect() != location)
        m_overlayView->setLocationRect(location);
}

void VKTPagedDocumentEditorArea::updateMarginScrollLocation()
{
    // Shares its flag with marginViewDidChangeScrollLocation(): while either runs, the other
    // returns at once, so a location sent to one side does not bounce back from it.
    if (m_updatingMarginScrollLocation)
        return;
    m_updatingMarginScrollLocation = true;
    const auto done = qScopeGuard([this] { m_updatingMarginScrollLocation = false; });
    if (marginView() && clipView())
        marginView()->setScrollLocation(clipView()->bounds().minY());
    updatePageIndex();
    m_updateSelectedOutlineMenuItemInvocation->schedule();
    m_updatePageViewCachesInvocation->schedule();
}

void VKTPagedDocumentEditorArea::clipViewBoundsDidChange()
{
    // The anchor that a resize keeps at the top: on the shown page when it is shown alone (the
    // other pages have no frame).
    const Platform::Rect visible = visibleDocumentRect();
    if (m_continuousScrolling) {
        QList<Platform::Rect> frames;
        // frameForPage() is asked for each page, so the list has an entry per page even where the
        // layout holds fewer frames, and a position in it is a page index.
        for (quint64 i = 0; i < m_numberOfPages; ++i)
            frames.append(frameForPage(i));
        m_lastScrollPageIndex = Rules::pageAtTop(frames, visible.minY());
    } else {
        m_lastScrollPageIndex = m_pageIndex;
    }
    // The anchor is kept in page space because a page point keeps its meaning when magnification
    // or layout changes. Without pages the plain document point is stored;
    // clipViewFrameDidChange() returns early in that case and does not use it.
    m_lastScrollPoint = m_numberOfPages > 0
        ? convertPointToPage(visible.origin, m_lastScrollPageIndex)
        : visible.origin;
    m_hasScrollAnchor = true;
    updateOverlayViewFrame();
    updateMarginScrollLocation();
    visibleAreaDidChange();
}

void VKTPagedDocumentEditorArea::clipViewFrameDidChange()
{
    // The layout has to follow the new size first, since the anchor is converted below with the
    // page frames and the magnification that result from it.
    updateDocumentFrame();
    Platform::ClipView *clip = clipView();
    // Before the first scroll there is no anchor: the column stays at its top (a zero page
    // point is the bottom of a page whose y grows upwards).
    if (!clip || m_numberOfPages == 0 || !pagedDocumentView() || !m_hasScrollAnchor)
        return;
    // Copies, because the scrolling below can come back through clipViewBoundsDidChange(), which
    // overwrites both members. They are put back at the end, so a series of resizes keeps one
    // anchor instead of taking a new one from each step.
    const quint64 page = m_lastScrollPageIndex;
    const Platform::Point anchor = m_lastScrollPoint;
    const Platform::Point inDocument = convertPointFromPage(anchor, page);
    const Platform::Point inClip = clip->convertPointFromView(inDocument, pagedDocumentView());
    // Only the vertical position follows the anchor; the horizontal one stays where the clip view
    // has it.
    clip->scrollToPoint(Platform::Point(clip->bounds().minX(), inClip.y));
    if (m_scrollView)
        m_scrollView->reflectScrolledClipView(clip);
    m_lastScrollPageIndex = page;
    m_lastScrollPoint = anchor;
}

void VKTPagedDocumentEditorArea::marginViewDidChangeScrollLocation(VKTMarginView *margin,
                                                                   double location)
{
    // The print margin has no tie to the screen's scroll position, and a location that this area
    // has just set itself needs no answer.
    if (margin == marginViewForPrint() || m_updatingMarginScrollLocation || !clipView())
        return;
    m_updatingMarginScrollLocation = true;
    const auto done = qScopeGuard([this] { m_updatingMarginScrollLocation = false; });
    clipView()->scrollToPoint(Platform::Point(clipView()->bounds().minX(), location));
    // Brings the scroll bars in line with the clip view, which was moved directly.
    m_scrollView->reflectScrolledClipView(clipView());
}

// --- Overlays ---

void VKTPagedDocumentEditorArea::scheduleUpdateView()
{
    m_updateViewInvocation->schedule();
}

std::shared_ptr<VKTTextOverlay>
VKTPagedDocumentEditorArea::textOverlayForQuotation(VKTQuotation *quotation) const
{
    // The answer is as of the last updateView(), and null for a quotation that had no text overlay
    // then.
    return m_textOverlays.value(quotation);
}

std::shared_ptr<VKTRectOverlay>
VKTPagedDocumentEditorArea::rectOverlayForQuotation(VKTQuotation *quotation) const
{
    return m_rectOverlays.value(quotation);
}

// A quotation gives its rectangle overlay first, then its text overlay, or nothing if it is not
// shown, so the result can be longer or shorter than the list passed in.
VKTOverlayList
VKTPagedDocumentEditorArea::overlaysForQuotations(const QList<VKTQuotation *> &quotations) const
{
    VKTOverlayList overlays;
    for (VKTQuotation *quotation : quotations) {
        if (auto rect = m_rectOverlays.value(quotation))
            overlays.append(rect);
        if (auto text = m_textOverlays.value(quotation))
            overlays.append(text);
    }
    return overlays;
}

VKTQuotation *VKTPagedDocumentEditorArea::quotationForOverlay(const VKTOverlay *overlay)
{
    if (!overlay)
        return nullptr;
    // The pointer is read back as the type it was boxed with, which is why each
    // setRepresentedObject() call here casts to Platform::ManagedObject *. Find matches and a
    // temporary selection have no represented object, so they give null.
    return dynamic_cast<VKTQuotation *>(
        overlay->representedObject().value<Platform::ManagedObject *>());
}

// Overlays without a quotation are passed over. A quotation whose rectangle and text overlays are
// both in the list appears twice.
QList<VKTQuotation *>
VKTPagedDocumentEditorArea::quotationsForOverlays(const VKTOverlayList &overlays) const
{
    QList<VKTQuotation *> quotations;
    for (const VKTOverlayPtr &overlay : overlays) {
        if (VKTQuotation *quotation = quotationForOverlay(overlay.get()))
            quotations.append(quotation);
    }
    return quotations;
}

VKTLocatorPtr VKTPagedDocumentEditorArea::temporarySelectionLocator() const
{
    if (!m_selectionOverlay)
        return nullptr;
    VKTLocatorPtr locator = locatorForOverlay(m_selectionOverlay.get());
    TAVREL_ASSERT(locator, u"Unexpected case"_s);
    return locator;
}

// The overlay leaves the view before the member is reset, because the member is what finds it in
// the view's list.
void VKTPagedDocumentEditorArea::clearTemporarySelection()
{
    if (!m_selectionOverlay)
        return;
    if (m_overlayView) {
        VKTOverlayList overlays = m_overlayView->overlays();
        overlays.removeAll(m_selectionOverlay);
        m_overlayView->setOverlays(overlays);
    }
    m_selectionOverlay.reset();
}

// The lists are built anew, but overlay objects are carried over by quotation and, for find
// matches, by position. Unchanged input thus gives the same objects in the same order, and the
// overlay view is left alone.
void VKTPagedDocumentEditorArea::updateView()
{
    if (!m_overlayView)
        return;
    // The quotations shown: all current ones, or the selected and the highlighted one; in the
    // order of the current quotations, others after them.
    QList<VKTQuotation *> shown;
    if (m_showOnlySelectedQuotations) {
        shown = selectedQuotations();
        if (highlightedQuotation() && !shown.contains(highlightedQuotation()))
            shown.append(highlightedQuotation());
    } else {
        shown = currentQuotations();
    }
    const QColor fallbackBase
        = VKTInterfaceColor::calibratedRed_0_737_green_0_835_blue_0_933_alpha_1_0();
    const QColor fallbackBorder
        = VKTInterfaceColor::calibratedRed_0_384_green_0_471_blue_0_580_alpha_1_0();
    VKTOverlayList overlays;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTTextOverlay>> textOverlays;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTRectOverlay>> rectOverlays;
    for (VKTQuotation *quotation : std::as_const(shown)) {
        const VKTLocatorPtr locator = locatorForQuotation(quotation);
        if (!locator)
            continue;
        VKTColor *color = quotation->color();
        // Fill and border fall back separately, so a colour that has only one of its two parts
        // valid still contributes that part.
        const QColor base = color && color->backgroundNSColor().isValid()
            ? color->backgroundNSColor()
            : fallbackBase;
        const QColor border = color && color->foregroundNSColor().isValid()
            ? color->foregroundNSColor()
            : fallbackBorder;
        const QVariant range = rangeForLocator(locator);
        if (range.isValid()) {
            std::shared_ptr<VKTTextOverlay> overlay = m_textOverlays.value(quotation);
            if (!overlay) {
                overlay = std::make_shared<VKTTextOverlay>();
                overlay->setRepresentedObject(
                    QVariant::fromValue(static_cast<Platform::ManagedObject *>(quotation)));
            }
            if (overlay->range() != range)
                overlay->setRange(range);
            setColors(*overlay, withAlpha(base, 0.3), withAlpha(base, 0.6), border);
            overlays.append(overlay);
            textOverlays.insert(quotation, overlay);
        }
        // Not an alternative to the range above: a locator that has both gets both overlays.
        const QVariant rect = rectForLocator(locator);
        if (rect.isValid()) {
            std::shared_ptr<VKTRectOverlay> overlay = m_rectOverlays.value(quotation);
            if (!overlay) {
                overlay = std::make_shared<VKTRectOverlay>();
                overlay->setRepresentedObject(
                    QVariant::fromValue(static_cast<Platform::ManagedObject *>(quotation)));
            }
            // The validity test is for a new overlay: its unset rectangle could unbox to the same
            // value as the wanted one and would then stay unset.
            if (VKTPagedRectBoxing::pagedRectValue(overlay->rect())
                    != VKTPagedRectBoxing::pagedRectValue(rect)
                || !overlay->rect().isValid())
                overlay->setRect(rect);
            setColors(*overlay, withAlpha(base, 0.3), withAlpha(base, 0.6), border);
            overlays.append(overlay);
            rectOverlays.insert(quotation, overlay);
        }
    }
    // No quotation stands behind the temporary selection, so the loop above cannot produce it, and
    // without this step the new list would drop it from the view.
    if (m_selectionOverlay && !overlays.contains(m_selectionOverlay))
        overlays.append(m_selectionOverlay);

    // Find matches: the first ones and the current one, reused by position.
    VKTOverlayList findOverlays;
    const QColor currentFill
        = VKTInterfaceColor::calibratedRed_0_863_green_0_830_blue_0_453_alpha_1_0();
    const QColor otherFill
        = VKTInterfaceColor::calibratedRed_0_980_green_0_966_blue_0_784_alpha_1_0();
    for (qsizetype i = 0; i < m_findLocators.size(); ++i) {
        if (!Rules::findMatchGetsOverlay(i, m_findIndex))
            continue;
        const QVariant range = rangeForLocator(m_findLocators.at(i));
        if (!range.isValid())
            continue;
        // Counts the overlays made so far, not the matches. If match 1 has no range, match 2 takes
        // the overlay at position 1. Old overlays beyond the last one used are let go when the
        // member is replaced.
        const qsizetype k = findOverlays.size();
        VKTOverlayPtr overlay
            = k < m_findOverlays.size() ? m_findOverlays.at(k) : std::make_shared<VKTTextOverlay>();
        // The static cast rests on this method putting only text overlays into m_findOverlays.
        auto *text = static_cast<VKTTextOverlay *>(overlay.get());
        if (text->range() != range)
            text->setRange(range);
        // Drawn over the page without blending (see the overlay view's set-up): at half opacity
        // the found text stays legible under its colour.
        const QColor fill = withAlpha(i == m_findIndex ? currentFill : otherFill, 0.5);
        if (overlay->fillColor() != fill)
            overlay->setFillColor(fill);
        // A match stands for no quotation. Were it selectable, didSelectOverlays() would find
        // nothing behind it and empty the selection of quotations.
        overlay->setCanBecomeSelected(false);
        overlay->setCanBecomeHighlighted(false);
        overlay->setCanBeChanged(false);
        findOverlays.append(overlay);
    }
    m_findOverlays = findOverlays;
    overlays.append(findOverlays);

    if (!VKTSameList(overlays, m_overlayView->overlays()))
        m_overlayView->setOverlays(overlays);
    // Replaced before updateViewSelection(), which looks overlays up here; with the old maps it
    // could select overlays that have just left the view.
    m_textOverlays = textOverlays;
    m_rectOverlays = rectOverlays;
    updateViewSelection();
    if (marginView())
        marginView()->reloadLocations();
}

void VKTPagedDocumentEditorArea::updateViewSelection()
{
    if (!m_overlayView)
        return;
    const QList<VKTQuotation *> selected = selectedQuotations();
    // Skipped while didSelectOverlays() is passing on a selection made in the overlay view, which
    // already shows it. The margin and the highlight below are brought up to date even then.
    if (!m_updatingOverlayViewSelection) {
        // The temporary selection is shown as selected only while no quotation is; otherwise the
        // quotations win, and the overlay is taken out of the view further down.
        if (m_selectionOverlay && selected.isEmpty()) {
            if (!VKTSameList(m_overlayView->selectedOverlays(), { m_selectionOverlay }))
                m_overlayView->setSelectedOverlays({ m_selectionOverlay });
        } else {
            const VKTOverlayList wanted = overlaysForQuotations(selected);
            if (!VKTSameList(m_overlayView->selectedOverlays(), wanted))
                m_overlayView->setSelectedOverlays(wanted);
        }
        if (m_selectionOverlay && !selected.isEmpty()) {
            VKTOverlayList overlays = m_overlayView->overlays();
            // removeAll() returns how many entries it removed, so the list is set again only if
            // the overlay was in it.
            if (overlays.removeAll(m_selectionOverlay) > 0)
                m_overlayView->setOverlays(overlays);
        }
    }
    if (!m_updatingMarginViewSelection && marginView()) {
        if (!VKTSameList(marginView()->selectedQuotations(), selected))
            marginView()->setSelectedQuotations(selected);
    }
    const VKTOverlayList highlighted = highlightedQuotation()
        ? overlaysForQuotations({ highlightedQuotation() })
        : VKTOverlayList();
    // The highlight has no flag: comparing first is what ends the round trip once both sides
    // agree.
    if (!VKTSameList(m_overlayView->highlightedOverlays(), highlighted))
        m_overlayView->setHighlightedOverlays(highlighted);
    if (marginView() && marginView()->highlightedQuotation() != highlightedQuotation())
        marginView()->setHighlightedQuotation(highlightedQuotation());
}

void VKTPagedDocumentEditorArea::selectWithLocator(const VKTLocatorPtr &locator)
{
    if (!locator)
        return;
    const QPointer<VKTPagedDocumentEditorArea> self(this);
    performAfterLoading([self, locator] {
        if (!self)
            return;
        // With one page shown at a time the locator's page must be brought up first, as other
        // pages have no frame to place an overlay on. In continuous mode nothing is scrolled here.
        if (!self->m_continuousScrolling)
            self->scrollToLocator(locator, false);
        self->clearTemporarySelection();
        const QVariant rect = self->rectForLocator(locator);
        const QVariant range = self->rangeForLocator(locator);
        // The temporary selection is a single overlay, so the rectangle wins where a locator has
        // both forms. With neither, the earlier selection is gone and no new one is made.
        if (rect.isValid()) {
            auto overlay = std::make_shared<VKTRectOverlay>();
            overlay->setRect(rect);
            self->m_selectionOverlay = overlay;
        } else if (range.isValid()) {
            auto overlay = std::make_shared<VKTTextOverlay>();
            overlay->setRange(range);
            self->m_selectionOverlay = overlay;
        }
        // Run at once instead of scheduled, so the overlay is in the view and selected when the
        // block ends.
        self->m_updateViewInvocation->invoke();
    });
}

// Makes overlay objects of its own instead of borrowing those on screen, so selecting or
// highlighting on screen does not touch what is printed.
void VKTPagedDocumentEditorArea::loadOverlayViewForPrint()
{
    // The printing view takes its overlays from the subclass's printing setup; the list is
    // every current quotation, whatever the screen shows.
    VKTOverlayList overlays;
    for (VKTQuotation *quotation : currentQuotations()) {
        const VKTLocatorPtr locator = locatorForQuotation(quotation);
        if (!locator)
            continue;
        VKTColor *color = quotation->color();
        const QColor base = color
            ? color->backgroundNSColor()
            : VKTInterfaceColor::calibratedRed_0_737_green_0_835_blue_0_933_alpha_1_0();
        const QColor border = color
            ? color->foregroundNSColor()
            : VKTInterfaceColor::calibratedRed_0_384_green_0_471_blue_0_580_alpha_1_0();
        const QVariant represented
            = QVariant::fromValue(static_cast<Platform::ManagedObject *>(quotation));
        const QVariant range = rangeForLocator(locator);
        if (range.isValid()) {
            auto overlay = std::make_shared<VKTTextOverlay>();
            overlay->setRange(range);
            overlay->setRepresentedObject(represented);
            overlay->setFillColor(withAlpha(base, 0.3));
            overlay->setBorderColor(border);
            overlays.append(overlay);
        }
        const QVariant rect = rectForLocator(locator);
        if (rect.isValid()) {
            auto overlay = std::make_shared<VKTRectOverlay>();
            overlay->setRect(rect);
            overlay->setRepresentedObject(represented);
            overlay->setFillColor(withAlpha(base, 0.3));
            overlay->setBorderColor(border);
            overlays.append(overlay);
        }
    }
    auto printOverlays = std::make_unique<VKTOverlayView>(Platform::Rect());
    printOverlays->setDataSource(this);
    printOverlays->setOverlays(overlays);
    if (auto *printing = dynamic_cast<VKTPagedDocumentPrintingView *>(printingView())) {
        printing->setOverlayView(printOverlays.get());
        printing->setMarginView(marginViewForPrint());
        printing->setQuotations(currentQuotations());
    }
    // The printing view is handed a plain pointer, and this member owns the object. Assigning it
    // ends the previous print overlay view, so it comes after the printing view has been given the
    // new one.
    m_printOverlayView = std::move(printOverlays);
}

// --- Overlay view delegate and data source ---

void VKTPagedDocumentEditorArea::changingOverlays(VKTOverlayView *, const VKTOverlayList &overlays)
{
    // Only quotations get shadow locators: an overlay being drawn has none, and its drawing
    // ends in didAddOverlay(), not in didChangeOverlays() that removes them again.
    for (const VKTOverlayPtr &overlay : overlays) {
        // Nothing is stored at this point: the shadow locator follows the overlay while it is
        // being changed, and didChangeOverlays() removes it and stores the final position.
        if (VKTQuotation *quotation = quotationForOverlay(overlay.get()))
            setShadowLocatorForQuotation(locatorForOverlay(overlay.get()), quotation);
    }
}

void VKTPagedDocumentEditorArea::didChangeOverlays(VKTOverlayView *, const VKTOverlayList &overlays)
{
    QList<VKTActionPtr> actions;
    for (const VKTOverlayPtr &overlay : overlays) {
        VKTQuotation *quotation = quotationForOverlay(overlay.get());
        const VKTLocatorPtr locator = quotation ? locatorForOverlay(overlay.get()) : nullptr;
        // One action per overlay is collected here and run below as one compound action, so a
        // change to several overlays is performed as a single step.
        if (quotation && locator)
            actions.append(std::make_shared<VKTUpdateQuotationAction>(quotation, locator));
    }
    // Removed in any case, even if no overlay led to an action, since changingOverlays() may have
    // set some.
    removeShadowLocators();
    // The overlays come back from the stored positions with the next rebuild.
    if (!actions.isEmpty())
        VKTActions::performActionFromInterface(
            this, std::make_shared<VKTCompoundAction>(actions, false, QString()));
    scheduleUpdateView();
}

bool VKTPagedDocumentEditorArea::canChangeSelectedOverlays(VKTOverlayView *view)
{
    Platform::Window *window = view ? view->platformWindow() : nullptr;
    // Taking the focus can be refused, for instance by a field whose input cannot be ended yet;
    // the overlays then must not be changed. Without a window there is no focus to ask for.
    return !window || window->makeFirstResponder(view);
}

void VKTPagedDocumentEditorArea::didSelectOverlays(VKTOverlayView *, const VKTOverlayList &overlays)
{
    // Keeps updateViewSelection() from writing a selection back to the overlay view while that
    // view is still reporting one.
    m_updatingOverlayViewSelection = true;
    const auto done = qScopeGuard([this] { m_updatingOverlayViewSelection = false; });
    // Only a selection made up of just the temporary overlay keeps it. That overlay has no
    // quotation, so the call below then selects an empty list.
    if (m_selectionOverlay && !(overlays.size() == 1 && overlays.first() == m_selectionOverlay))
        clearTemporarySelection();
    setSelectedQuotations(quotationsForOverlays(overlays));
}

bool VKTPagedDocumentEditorArea::shouldDeselectOverlay(VKTOverlayView *, VKTOverlay *overlay)
{
    // True for the temporary selection alone; for a quotation's overlay and for null the answer is
    // false.
    return overlay && overlay == m_selectionOverlay.get();
}

void VKTPagedDocumentEditorArea::didAddOverlay(VKTOverlayView *view, VKTOverlay *overlay)
{
    if (!overlay || !view)
        return;
    const bool knownKind
        = dynamic_cast<VKTRectOverlay *>(overlay) || dynamic_cast<VKTTextOverlay *>(overlay);
    // Without direct quoting the drawn overlay becomes the temporary selection and nothing is
    // stored. The callback brings only a plain pointer, so the shared one is searched for in the
    // view's list; if it is not there, the temporary selection ends up null.
    if (!isDirectQuoting()) {
        VKTOverlayPtr shared;
        for (const VKTOverlayPtr &candidate : view->overlays()) {
            if (candidate.get() == overlay)
                shared = candidate;
        }
        // Both are emptied because updateViewSelection() would take the new overlay out of the
        // view again while a quotation is selected.
        setSelectedQuotations({});
        setSelectedQuotationAssociations({});
        m_selectionOverlay = shared;
        return;
    }
    TAVREL_ASSERT(knownKind, u"Unexpected case"_s);
    const VKTLocatorPtr locator = locatorForOverlay(overlay);
    // The overlay then stands for nothing, and the next updateView() leaves it out of its list.
    if (!locator || !selectedLayer())
        return;
    auto action = std::make_shared<VKTCreateQuotationsAction>(selectedLayer(),
                                                              QList<VKTLocatorPtr> { locator });
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action);
    if (!result || !result->hasCompleted())
        return;
    TAVREL_ASSERT(action->quotations().size() == 1, u"Invalid count of quotations"_s);
    // Links the drawn overlay to its quotation, so quotationForOverlay() can find it until a
    // rebuild puts an overlay from the maps in its place.
    overlay->setRepresentedObject(
        QVariant::fromValue<Platform::ManagedObject *>(action->quotations().first()));
    // The new quotation is the selected one, as after "Create Quotation": while only the
    // selected quotations are shown, it would otherwise leave the page with the next rebuild.
    setSelectedQuotations(action->quotations());
}

void VKTPagedDocumentEditorArea::didHighlightOverlay(VKTOverlayView *, VKTOverlay *overlay)
{
    // An overlay without a quotation, or null, clears the highlight.
    setHighlightedQuotation(quotationForOverlay(overlay));
}

// Gives the box of the page under the point, in document coordinates. For a point on no page the
// answer is an empty rectangle, not a missing one.
std::optional<Platform::Rect>
VKTPagedDocumentEditorArea::boundsForRectOverlayForPoint(VKTOverlayView *,
                                                         const Platform::Point &point)
{
    const quint64 page = pageForPoint(point);
    if (page == quint64(Platform::NotFound) || page >= m_numberOfPages)
        return Platform::Rect();
    return convertRectFromPage(boundsForPage(page), page);
}

Platform::Rect VKTPagedDocumentEditorArea::overlayRectForRect(VKTOverlayView *view,
                                                              const QVariant &rect)
{
    // Answers only for the overlay view on screen, since the conversion below uses the screen's
    // page layout.
    if (view != m_overlayView || !rect.isValid())
        return {};
    const VKTPagedRect paged = VKTPagedRectBoxing::pagedRectValue(rect);
    return convertRectFromPage(paged.rect, paged.pageIndex);
}

QVariant VKTPagedDocumentEditorArea::rectForOverlayRect(VKTOverlayView *,
                                                        const Platform::Rect &rect)
{
    // The page is chosen by the rectangle's origin alone. A rectangle that reaches onto the next
    // page is still expressed as a whole in the space of the page where its origin lies.
    const quint64 page = pageForPoint(rect.origin);
    if (page == quint64(Platform::NotFound) || page >= m_numberOfPages)
        return {};
    return VKTPagedRectBoxing::valueWithPagedRect(
        VKTPagedRectMake(page, convertRectToPage(rect, page)));
}

Platform::DragOperation VKTPagedDocumentEditorArea::validateDrop(VKTOverlayView *,
                                                                 const Platform::DraggingInfo &info,
                                                                 VKTOverlay *overlay)
{
    Platform::ManagedObjectContext *context = document()->managedObjectContext();
    if (!overlay || !context)
        return Platform::DragOperationNone;
    const VKTDropPasteboard pasteboard
        = vkt_dropPasteboardFromPasteboard(info.draggingPasteboard());
    // An existing quotation decides by what is dropped on it; one that is already deleted takes
    // nothing.
    if (VKTQuotation *quotation = quotationForOverlay(overlay))
        return quotation->isDeleted()
            ? Platform::DragOperationNone
            : VKTDropAction::dragOperationWithDestinationEntity(quotation, pasteboard, *context);
    // Any other overlay accepts a drop only if it is the temporary selection, and a layer must be
    // selected too, because acceptDrop() then has to create the quotation first.
    if (overlay != m_selectionOverlay.get() || !selectedLayer())
        return Platform::DragOperationNone;
    return VKTDropAction::dragOperationForDestinationResultTypeQuotation(pasteboard, *context);
}

bool VKTPagedDocumentEditorArea::acceptDrop(VKTOverlayView *view,
                                            const Platform::DraggingInfo &info, VKTOverlay *overlay)
{
    if (!view || !overlay)
        return false;
    Platform::Window *window = view->platformWindow();
    // As in canChangeSelectedOverlays(), the drop is refused if the focus cannot be moved to the
    // view.
    if (!window || !window->makeFirstResponder(view))
        return false;
    // The dragging location is in window coordinates, which is what the null view stands for. It
    // goes through the editor view to the screen, because the actions take a screen point.
    Platform::View *editorView = this->view();
    const Platform::Point screen = VKTScreen::vkt_convertPointToScreen(
        editorView, editorView->convertPointFromView(info.draggingLocation(), nullptr));
    const QPointF dropPoint(screen.x, screen.y);
    const VKTDropPasteboard pasteboard
        = vkt_dropPasteboardFromPasteboard(info.draggingPasteboard());
    if (VKTQuotation *quotation = quotationForOverlay(overlay)) {
        const VKTActionResultPtr result = VKTActions::performActionFromInterface(
            this, std::make_shared<VKTDropAction>(quotation, pasteboard, dropPoint));
        return result && result->hasCompleted();
    }
    const VKTLocatorPtr locator = locatorForOverlay(overlay);
    if (!locator || !selectedLayer())
        return false;
    // Creating the quotation and dropping on it is one action, performed as a single step.
    const auto action = std::make_shared<VKTCreateQuotationAndDropAction>(selectedLayer(), locator,
                                                                          pasteboard, dropPoint);
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action);
    // Two questions are asked of the result: the overlay is tied to the quotation only after a
    // success that produced one, while the return value tells whether the action completed.
    if (result && result->isSuccess() && action->quotation()) {
        TAVREL_ASSERT(dynamic_cast<VKTRectOverlay *>(overlay)
                          || dynamic_cast<VKTTextOverlay *>(overlay),
                      u"Unexpected case"_s);
        // Done before the selection changes: selecting a quotation can reset m_selectionOverlay,
        // which may be what owns this overlay.
        overlay->setRepresentedObject(
            QVariant::fromValue<Platform::ManagedObject *>(action->quotation()));
        setSelectedQuotations({ action->quotation() });
        m_selectionOverlay.reset();
    }
    return result && result->hasCompleted();
}

Platform::Menu *VKTPagedDocumentEditorArea::menuForOverlay(VKTOverlayView *, VKTOverlay *overlay)
{
    // Made for one click and owned by no one: it goes once it has closed.
    auto *menu = new Platform::Menu();
    // deleteLater() waits for the event loop, since the menu is still in use while it emits the
    // signal.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Without an overlay under the pointer the menu holds only the page and display commands.
    if (overlay) {
        menu->addItemWithTitle(tr("Create Quotation"), u"newQuotationFromSelection:"_s, u"h"_s);
        menu->addItemWithTitle(tr("Add Coding"), u"assignTags:"_s, u"j"_s);
        menu->addItemWithTitle(tr("Add Last Used Codes"), u"assignTagsAgain:"_s, u"l"_s);
        menu->addItemWithTitle(tr("Code In Vivo"), u"assignTagInVivo:"_s, u"V"_s);
        menu->addItemWithTitle(tr("Delete Quotation"), u"delete:"_s);
        menu->addSeparatorItem();
        menu->addItemWithTitle(tr("Copy"), u"copy:"_s);
        menu->addSeparatorItem();
    }
    menu->addItemWithTitle(tr("Previous Page"), u"goToPreviousPage:"_s);
    menu->addItemWithTitle(tr("Next Page"), u"goToNextPage:"_s);
    // Left out where it is not allowed, as setContinuousScrolling() would ignore the wish to turn
    // it on.
    if (continuousScrollingAllowed()) {
        menu->addSeparatorItem();
        menu->addItemWithTitle(tr("Continuous Scroll"), u"toggleContinuousScrolling:"_s);
    }
    menu->addSeparatorItem();
    menu->addItemWithTitle(tr("Show All Quotations"), u"toggleShowAllQuotations:"_s);
    menu->addItemWithTitle(tr("Show Margin"), u"toggleMargin:"_s);
    return menu;
}

// --- Margin ---

VKTLocationRange
VKTPagedDocumentEditorArea::marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                                VKTQuotation *quotation)
{
    const VKTLocatorPtr locator = locatorForQuotation(quotation);
    if (!locator)
        return {};
    // The test for null keeps a missing margin from passing as the print margin when that is
    // missing as well.
    if (margin && margin == marginViewForPrint()) {
        // The printed page's bounds count from its bottom edge (its page view is unflipped);
        // the margin beside it counts from its top, as the page is drawn.
        const Platform::Rect bounds = boundsForLocatorForPrinting(locator);
        const auto *printing = dynamic_cast<const VKTPagedDocumentPrintingView *>(printingView());
        const qint64 page
            = printing ? printing->currentPage() : VKTPagedDocumentPrintingView::NotFound;
        // With no current page or an empty rectangle there is nothing to turn over, so the values
        // are passed on as they are.
        if (page < 0 || (bounds.width() == 0 && bounds.height() == 0))
            return { bounds.minY(), bounds.minY() + bounds.height() };
        const Platform::Rect box = printing->boxForPage(page);
        // Turns the rectangle over within the page box. For a box from 0 to 800 and bounds from
        // 600 to 700, top is 0 + 800 - 700 = 100 and the range is 100 to 200, measured from the
        // upper edge.
        const double top = box.minY() + box.maxY() - bounds.maxY();
        return { top, top + bounds.height() };
    }
    const Platform::Rect bounds = boundsForLocator(locator);
    return { bounds.minY(), bounds.minY() + bounds.height() };
}

void VKTPagedDocumentEditorArea::marginViewDidSelectQuotations(
    VKTMarginView *margin, const QList<VKTQuotation *> &quotations)
{
    // While the base class passes the selection on, updateViewSelection() leaves the margin alone,
    // since the margin is where the selection came from.
    m_updatingMarginViewSelection = true;
    const auto done = qScopeGuard([this] { m_updatingMarginViewSelection = false; });
    VKTDocumentEditorArea::marginViewDidSelectQuotations(margin, quotations);
}

void VKTPagedDocumentEditorArea::marginViewDidHighlightQuotation(VKTMarginView *,
                                                                 VKTQuotation *quotation)
{
    setHighlightedQuotation(quotation);
}

void VKTPagedDocumentEditorArea::didCollapseItem(WZPrioritySplitView *splitView,
                                                 WZPrioritySplitViewItem *item)
{
    updateMarginButton();
    VKTDocumentEditorArea::didCollapseItem(splitView, item);
}

void VKTPagedDocumentEditorArea::didUncollapseItem(WZPrioritySplitView *splitView,
                                                   WZPrioritySplitViewItem *item)
{
    updateMarginButton();
    VKTDocumentEditorArea::didUncollapseItem(splitView, item);
}

void VKTPagedDocumentEditorArea::updateMarginButton()
{
    // The button is checked while the margin is visible, so equal values mean that it is out of
    // step: collapsed and checked leads to unchecked.
    if (m_marginButton && m_marginButton->isChecked() == isMarginCollapsed())
        m_marginButton->setChecked(!isMarginCollapsed());
}

// --- State ---

std::optional<QVariantMap> VKTPagedDocumentEditorArea::stateDataForRestoration() const
{
    // If the base class has no state, an empty map takes its place, so the two settings here are
    // saved all the same.
    QVariantMap data = VKTDocumentEditorArea::stateDataForRestoration().value_or(QVariantMap());
    data.insert(u"ShowOnlySelectedQuotations"_s, m_showOnlySelectedQuotations);
    data.insert(u"ContinuousScrolling"_s, m_continuousScrolling);
    return data;
}

void VKTPagedDocumentEditorArea::restoreStateWithData(const QVariantMap &data)
{
    VKTDocumentEditorArea::restoreStateWithData(data);
    const auto boolean = [&data](const QString &key) -> std::optional<bool> {
        const QVariant value = data.value(key);
        // Only a true boolean counts. A missing key, or a number or text under it, gives no value,
        // and the present setting stays.
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return value.toBool();
    };
    if (const std::optional<bool> only = boolean(u"ShowOnlySelectedQuotations"_s))
        setShowOnlySelectedQuotations(*only);
    // Goes through the setter, so a saved wish for continuous scrolling has no effect on a
    // document that does not allow it.
    if (const std::optional<bool> continuous = boolean(u"ContinuousScrolling"_s))
        setContinuousScrolling(*continuous);
}
