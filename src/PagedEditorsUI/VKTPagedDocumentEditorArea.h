#pragma once

#include "EditorsUI/VKTDocumentEditorArea.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/Views/WZMagnificationView.h"
#include "MarginUI/VKTOverlayView.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "MarginUI/VKTOverlayViewDelegate.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"
#include "Positions/VKTPagedRect.h"
#include "PreviewsUI/VKTFindPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>

class VKTGoToPageWindowController;
class VKTPagedDocumentView;
class VKTRectOverlay;
class VKTTextOverlay;
class VKTUnresponsiveScrollView;
class WZActionBarItem;
class WZCancellable;
class WZDelayedInvocation;

namespace Platform {
class ClipView;
class Error;
class IndexSet;
} // namespace Platform

/*!
    \brief The base of the editors of documents made of pages (PDF pages, image frames): the
    document pane is a scroll view holding a zoomable magnification view, which holds the
    flipped page container (documentView()) with the subclass's page views; the
    coding overlay floats over the visible part and shows the quotations as rectangle and text
    overlays. The editor keeps the current page, lays the pages out in one column (continuous
    scrolling) or shows one page, follows scrolling and zooming in the margin, the overlay and
    the page indicator, and offers page navigation, zoom, find and the coding commands.

    What a page is and how a locator maps onto it is the subclass's: the operations under
    "Abstract operations" fail the assertion "Abstract method" here. initialize() loads the
    document (loadDocument()) after construction; the maker hands back no editor when it fails.

    Coordinates: page coordinates are the subclass's; document coordinates are the container's
    (flipped, unmagnified, origin at the top left of the column); the overlay view's location
    rectangle is the visible area in document coordinates, so everything it hands over is in
    document coordinates. Rect overlays hold a boxed VKTPagedRect.

    Restorable state: the base's, "ShowOnlySelectedQuotations" and "ContinuousScrolling"
    (booleans; an absent or wrong-typed key leaves the value).

    \note Main thread only.
*/
class VKTPagedDocumentEditorArea : public VKTDocumentEditorArea,
                                   public VKTOverlayViewDelegate,
                                   public VKTOverlayViewDataSource,
                                   public VKTFindPanelDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTPagedDocumentEditorArea, VKTDocumentEditorArea)

public:
    VKTPagedDocumentEditorArea(VKTDocument *document,
                               VKTWindowedProjectController *projectController,
                               QObject *parent = nullptr);
    ~VKTPagedDocumentEditorArea() override;

    // Loads the document (loadDocument()); false with the subclass's error when that fails.
    bool initialize(Platform::Error *error);

    // --- Page model ---
    quint64 numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(quint64 count) { m_numberOfPages = count; }
    quint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(quint64 index) { m_pageIndex = index; }
    bool continuousScrolling() const { return m_continuousScrolling; }
    void setContinuousScrolling(bool continuous);
    virtual bool continuousScrollingAllowed() const { return true; }
    bool showOnlySelectedQuotations() const { return m_showOnlySelectedQuotations; }
    void setShowOnlySelectedQuotations(bool only);
    bool isLoadingDocument() const { return m_loadingDocument; }
    void setLoadingDocument(bool loading) { m_loadingDocument = loading; }

    // Runs \a block now when the view is loaded and the document no longer loads, else keeps
    // it until performDeferredBlocksAfterLoading(). Parameter assertion on an empty block.
    void performAfterLoading(std::function<void()> block);
    // Runs the waiting blocks in the order handed in (the list is cleared first).
    void performDeferredBlocksAfterLoading();
    qsizetype deferredBlockCount() const { return m_blocksAfterLoading.size(); }

    // Continuous: the frame of page view \a index; single page: the shown view's frame for the
    // current page, the zero rectangle for any other.
    Platform::Rect frameForPage(quint64 index) const;
    // Whether page \a index has a frame in the layout (frameForPage() may be empty for a page
    // of no area).
    bool hasFrameForPage(quint64 index) const;
    // The frames the layout holds: every page's in continuous scrolling, else the shown one's.
    const QList<Platform::Rect> &pageLayoutFrames() const { return m_pageFrames; }
    // For updateDocumentView(): the frames of the page views in the container's order (every
    // page in continuous scrolling, the shown one in single-page display); the container's
    // frame and bounds become \a size (the page column), the magnification view's content size
    // too, and \a sizeForFit what fitting fits. The page views are put at these frames.
    void setPageLayout(const QList<Platform::Rect> &frames, const Platform::Size &size,
                       const Platform::Size &sizeForFit);
    // Single page: always pageIndex(); continuous: the first page holding the point, else
    // NotFound.
    quint64 pageForPoint(const Platform::Point &point) const;

    // --- Views ---
    WZView *mainView() const { return m_mainView; }
    VKTUnresponsiveScrollView *scrollView() const { return m_scrollView; }
    WZMagnificationView *magnificationView() const { return m_magnificationView; }
    // The flipped container of the page views, the magnification view's only subview (the
    // base's documentView() is the main view, which its split view holds).
    VKTPagedDocumentView *pagedDocumentView() const;
    VKTOverlayView *overlayView() const { return m_overlayView; }
    // The find bar, made when first asked for: it stays hidden until shown.
    VKTFindPanel *findPanel();
    WZActionBar *actionBar() const { return m_actionBar; }
    // The page pop-up: its title is the page indicator, its menu one item per page.
    QToolButton *pageButton() const { return m_pageButton; }
    std::shared_ptr<WZActionBarItem> pageActionBarItem() const { return m_pageActionBarItem; }
    std::shared_ptr<WZActionBarItem> zoomActionBarItem() const { return m_zoomActionBarItem; }
    QComboBox *magnificationButton() const { return m_magnificationButton; }
    QToolButton *continuousScrollingButton() const { return m_continuousScrollingButton; }
    QCheckBox *showOnlySelectedQuotationsButton() const
    {
        return m_showOnlySelectedQuotationsButton;
    }
    QToolButton *marginButton() const { return m_marginButton; }
    // The page pop-up's title ("Page %li of %li").
    QString pageTitle() const { return m_pageTitle; }

    // --- Synchronisation ---
    void updateDocumentFrame();
    void updateOverlayViewFrame();
    void updateMarginScrollLocation();
    void updateFramesAnimated(bool animated);
    // While the area is active, the overlay view takes the focus unless it is inside the editor.
    void ensureFirstResponder();
    quint64 lastScrollPageIndex() const { return m_lastScrollPageIndex; }
    Platform::Point lastScrollPoint() const { return m_lastScrollPoint; }

    // --- Overlays ---
    void updateView();
    void updateViewSelection();
    // Schedules the coalesced overlay rebuild ("VKTPagedDocumentEditorArea UVI").
    void scheduleUpdateView();
    VKTOverlay *selectionOverlay() const { return m_selectionOverlay.get(); }
    std::shared_ptr<VKTTextOverlay> textOverlayForQuotation(VKTQuotation *quotation) const;
    std::shared_ptr<VKTRectOverlay> rectOverlayForQuotation(VKTQuotation *quotation) const;
    VKTOverlayList overlaysForQuotations(const QList<VKTQuotation *> &quotations) const;
    static VKTQuotation *quotationForOverlay(const VKTOverlay *overlay);
    QList<VKTQuotation *> quotationsForOverlays(const VKTOverlayList &overlays) const;
    bool hasTemporarySelection() const override { return m_selectionOverlay != nullptr; }
    VKTLocatorPtr temporarySelectionLocator() const override;
    void selectWithLocator(const VKTLocatorPtr &locator);
    // The overlay view of the printing view (a VKTPagedDocumentPrintingView made by the
    // subclass's loadPrintingView()): every current quotation, whatever the screen shows, with
    // this editor as data source; it is handed the print margin and the current quotations.
    void loadOverlayViewForPrint();
    VKTOverlayView *printOverlayView() const { return m_printOverlayView.get(); }

    // --- Navigation (VKTPagedDocumentEditorArea_Navigation.cpp) ---
    void goToPreviousPage(QObject *sender);
    void goToNextPage(QObject *sender);
    // The go-to-page sheet on the project's window for sheets (else the editor's window); made
    // on first use and kept.
    void goToPage(QObject *sender);
    VKTGoToPageWindowController *goToPageWindowController() const
    {
        return m_goToPageWindowController.get();
    }
    void goToPageWithIndex(quint64 index);
    void scrollToBeginningOfDocument(QObject *sender);
    void scrollToEndOfDocument(QObject *sender);
    void toggleContinuousScrolling(QObject *sender);
    void toggleShowAllQuotations(QObject *sender);
    void centerSelectionInVisibleArea(QObject *sender);
    void scrollToTop();
    void scrollToPage(quint64 index, bool animated);
    void scrollToQuotation(VKTQuotation *quotation, bool animated) override;
    void scrollToLocator(const VKTLocatorPtr &locator, bool animated);
    void scrollToPageRect(quint64 index, const Platform::Rect &rect, bool centered, bool animated);
    void scrollRelative(const Platform::Point &offset, bool animated);
    void updatePage();
    void updatePageIndex();
    // The time the page turns count with (seconds); the current event's time by default.
    void setPageTurnClock(std::function<double()> clock) { m_pageTurnClock = std::move(clock); }
    void zoomIn(QObject *sender);
    void zoomOut(QObject *sender);
    void zoomToActualSize(QObject *sender);
    void zoomFitInSize(QObject *sender);
    void zoomFitInWidth(QObject *sender);
    // Acts on the tag of the zoom pop-up's item \a tag (fit modes, presets; others nothing).
    void selectMagnificationTag(int tag);
    void updateMagnificationMenu();

    // --- Find ---
    void performFindPanelAction(QObject *sender);
    void performTextFinderAction(QObject *sender);
    void showFindPanel(QObject *sender);
    void hideFindPanel(QObject *sender);
    void setFindString(QObject *sender);
    void nextMatch(QObject *sender);
    void previousMatch(QObject *sender);
    void updateFindLocators();
    bool isFindPanelVisible() const { return m_findPanelVisible; }
    const QList<VKTLocatorPtr> &findLocators() const { return m_findLocators; }
    const VKTOverlayList &findOverlays() const { return m_findOverlays; }
    qsizetype findIndex() const { return m_findIndex; }
    void findPanelDidDeactivate(VKTFindPanel *panel) override;
    void findPanelDidChange(VKTFindPanel *panel) override;
    void findPanelDidSelectPreviousMatch(VKTFindPanel *panel) override;
    void findPanelDidSelectNextMatch(VKTFindPanel *panel) override;
    void findPanelDidCancel(VKTFindPanel *panel) override;

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // --- Margin ---
    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                         VKTQuotation *quotation) override;
    void marginViewDidSelectQuotations(VKTMarginView *margin,
                                       const QList<VKTQuotation *> &quotations) override;
    void marginViewDidHighlightQuotation(VKTMarginView *margin, VKTQuotation *quotation) override;
    void marginViewDidChangeScrollLocation(VKTMarginView *margin, double location) override;
    void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;

    // --- Overlay view delegate and data source ---
    void changingOverlays(VKTOverlayView *view, const VKTOverlayList &overlays) override;
    void didChangeOverlays(VKTOverlayView *view, const VKTOverlayList &overlays) override;
    bool canChangeSelectedOverlays(VKTOverlayView *view) override;
    void didSelectOverlays(VKTOverlayView *view, const VKTOverlayList &overlays) override;
    bool shouldDeselectOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;
    void didAddOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;
    void didHighlightOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;
    bool answersBounds() const override { return true; }
    std::optional<Platform::Rect>
    boundsForRectOverlayForPoint(VKTOverlayView *view, const Platform::Point &point) override;
    Platform::Rect overlayRectForRect(VKTOverlayView *view, const QVariant &rect) override;
    QVariant rectForOverlayRect(VKTOverlayView *view, const Platform::Rect &rect) override;
    Platform::DragOperation validateDrop(VKTOverlayView *view, const Platform::DraggingInfo &info,
                                         VKTOverlay *overlay) override;
    bool acceptDrop(VKTOverlayView *view, const Platform::DraggingInfo &info,
                    VKTOverlay *overlay) override;
    // The page and view commands, after the coding commands for a click on an overlay; the
    // menu deletes itself once it has closed.
    Platform::Menu *menuForOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;

    // --- Abstract operations (each fails "Abstract method" here) ---
    virtual bool loadDocument(Platform::Error *error);
    virtual Platform::Rect boundsForPage(quint64 index) const;
    virtual Platform::Size rotatedSizeForPage(quint64 index) const;
    virtual void updateDocumentView();
    virtual Platform::Rect convertRectFromPage(const Platform::Rect &rect, quint64 index) const;
    virtual Platform::Rect convertRectToPage(const Platform::Rect &rect, quint64 index) const;
    virtual Platform::Point convertPointFromPage(const Platform::Point &point, quint64 index) const;
    virtual Platform::Point convertPointToPage(const Platform::Point &point, quint64 index) const;
    virtual QVariant rangeForLocator(const VKTLocatorPtr &locator) const;
    // A boxed VKTPagedRect, or none.
    virtual QVariant rectForLocator(const VKTLocatorPtr &locator) const;
    virtual QList<quint64> pageIndexesForLocator(const VKTLocatorPtr &locator) const;
    virtual Platform::Rect boundsForLocator(const VKTLocatorPtr &locator) const;
    virtual Platform::Rect boundsForLocatorForPrinting(const VKTLocatorPtr &locator) const;
    virtual VKTLocatorPtr locatorForOverlay(const VKTOverlay *overlay) const;

    // --- Operations with defaults ---
    virtual void updatePageViewCaches(bool force) { Q_UNUSED(force) }
    // The matches of \a text (options 1: ignoring case), in stepping order; none by default.
    virtual QList<VKTLocatorPtr> locatorsForText(const QString &text, quint64 options)
    {
        Q_UNUSED(text)
        Q_UNUSED(options)
        return {};
    }
    virtual bool hasOutline() const { return false; }
    virtual void updateOutlineMenu() { }
    virtual void updateSelectedOutlineMenuItem() { }

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    Platform::View *loadDocumentViewForScreenWithFrame(const Platform::Rect &frame) override;
    VKTMarginView *loadMarginViewForScreenWithFrame(const Platform::Rect &frame) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A view a subclass puts into the action bar: the bar hands its items' views back instead
    // of deleting them, so the area deletes it with its own.
    void keepActionBarView(QWidget *view) { m_actionBarViews.append(view); }
    // Puts the container's page views at the layout's frames: by default the container's views
    // in their stacking order are the pages in order. A subclass that keeps views only for some
    // pages places them itself.
    virtual void placePageViews();
    // The visible part of the column changed (a scroll, a resize, a zoom, a new layout).
    virtual void visibleAreaDidChange() { }
    // The visible part of the column, in document coordinates.
    Platform::Rect visibleDocumentRect() const;
    // Before the window's first display of the installed view: the overlays and the margin as
    // that display is to show them, so that no second display follows for them. Once per
    // installation, when the margin is installed.
    void updateViewBeforeFirstDisplay();

private:
    void registerPagedCommands();
    void loadActionBar();
    // The area's menu items; made with the view (continuousScrollingAllowed() is the subclass's).
    void loadMenuItems();
    void loadPageMenu();
    // Fills the page menu (once for each page count) and checks the current page; done when the
    // menu is about to show.
    void updatePageMenu();
    void continuousScrollingDidChange();
    void clipViewBoundsDidChange();
    void clipViewFrameDidChange();
    void updateMarginButton();
    void observeQuotations();
    Platform::ClipView *clipView() const;
    void scrollClipViewTo(const Platform::Point &origin, bool animated);
    double pageTurnTime() const;
    void turnPage(bool forward);
    void stepFind(bool forward);
    void clearTemporarySelection();

    quint64 m_numberOfPages = 0;
    quint64 m_pageIndex = 0;
    bool m_continuousScrolling = true;
    bool m_showOnlySelectedQuotations = true;
    bool m_loadingDocument = true;
    QList<std::function<void()>> m_blocksAfterLoading;

    QPointer<WZView> m_mainView;
    QPointer<VKTUnresponsiveScrollView> m_scrollView;
    QPointer<VKTPagedDocumentView> m_pagedDocumentView;
    QList<Platform::Rect> m_pageFrames;
    QPointer<WZMagnificationView> m_magnificationView;
    QPointer<VKTOverlayView> m_overlayView;
    QPointer<VKTFindPanel> m_findPanel;
    QPointer<QWidget> m_findPanelContainer;
    QPointer<WZActionBar> m_actionBar;
    QPointer<QToolButton> m_pageButton;
    std::shared_ptr<WZActionBarItem> m_pageActionBarItem;
    std::shared_ptr<WZActionBarItem> m_zoomActionBarItem;
    QPointer<QComboBox> m_magnificationButton;
    QPointer<QToolButton> m_continuousScrollingButton;
    QPointer<QCheckBox> m_showOnlySelectedQuotationsButton;
    QPointer<QToolButton> m_marginButton;
    QList<QPointer<QWidget>> m_actionBarViews;
    QString m_pageTitle;
    std::unique_ptr<VKTGoToPageWindowController> m_goToPageWindowController;

    VKTOverlayPtr m_selectionOverlay;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTTextOverlay>> m_textOverlays;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTRectOverlay>> m_rectOverlays;
    bool m_findPanelVisible = false;
    QList<VKTLocatorPtr> m_findLocators;
    VKTOverlayList m_findOverlays;
    qsizetype m_findIndex = 0;
    bool m_shouldRemoveFindLocatorsOnNextUpdate = false;

    double m_lastPageTurnTimestamp = 0;
    quint64 m_lastPageTurnPageIndex = 0;
    quint64 m_lastScrollPageIndex = 0;
    Platform::Point m_lastScrollPoint;
    bool m_hasScrollAnchor = false;
    bool m_viewUpdatedBeforeFirstDisplay = false;
    std::function<double()> m_pageTurnClock;

    bool m_updatingOverlayViewSelection = false;
    bool m_updatingMarginViewSelection = false;
    bool m_updatingMarginScrollLocation = false;
    bool m_updatingDocumentFrame = false;

    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    std::shared_ptr<WZDelayedInvocation> m_updatePageViewCachesInvocation;
    std::shared_ptr<WZDelayedInvocation> m_updatePageInvocation;
    std::shared_ptr<WZDelayedInvocation> m_updateMagnificationMenuInvocation;
    std::shared_ptr<WZDelayedInvocation> m_updateSelectedOutlineMenuItemInvocation;
    QList<quint64> m_observations;
    QList<QMetaObject::Connection> m_connections;
    std::shared_ptr<WZCancellable> m_activeObservation;
    std::unique_ptr<VKTOverlayView> m_printOverlayView;
};
