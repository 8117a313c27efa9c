#pragma once

#include "Common/VKTWeakReferenceKey.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Interface/VKTRestorable.h"
#include "Margin/VKTLocationRange.h"
#include "Margin/VKTMarginLayout.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/DraggingSource.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VKTAnnotationView;
class QPixmap;
class QPoint;
class QWheelEvent;
class VKTConcreteEntityFilter;
class VKTEntity;
class VKTEntityAssociation;
class VKTDirectedLink;
class VKTTagQuotationLink;
class VKTMarginContentView;
class VKTMarginView;
class VKTScrollWheelZoomForwardingClipView;
class VKTSubAnnotationView;
class VKTTrackView;
class WZDelayedInvocation;

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class DropTarget;
class Menu;
class MenuItem;
class Object;
class Pasteboard;
class PasteboardItem;
class Popover;
class ScrollView;
} // namespace Platform
class VKTScrollWheelZoomable;

/*!
    \brief Gives the context-menu items of entities shown in a view (the project controller
    implements it; the margin asks it through its data source).
*/
class VKTEntityContextMenuProviding
{
public:
    virtual ~VKTEntityContextMenuProviding();
    // The items for \a entities (entities, associations or directed links) shown by \a target
    // in a view of kind \a context (1: the margin), in the menu's order, not parented.
    virtual QList<Platform::MenuItem *>
    contextMenuItemsForEntities(const QList<Platform::Object *> &entities, qint64 context,
                                QObject *target)
        = 0;
};

/*!
    \brief What the margin asks its owner: where each quotation lies, and which project
    controller's global filters concern it.

    The margin does not own its data source. A data source destroyed before the margin is
    forgotten by it (the destructor tells the margins that use it).
*/
class VKTMarginViewDataSource
{
public:
    VKTMarginViewDataSource() = default;
    VKTMarginViewDataSource(const VKTMarginViewDataSource &) { }
    VKTMarginViewDataSource &operator=(const VKTMarginViewDataSource &) { return *this; }
    virtual ~VKTMarginViewDataSource();

    // The quotation's extent in the units of the margin's location range, in either order. A
    // bound of magnitude at least the largest finite double, or NaN, counts as (0, 0).
    virtual VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                                 VKTQuotation *quotation)
        = 0;
    // The project controller whose global-filter notifications the margin follows (compared
    // with the notification's sender only); null for none.
    virtual const void *projectController(VKTMarginView *margin) = 0;
    // Who gives the context-menu items of a label or bar; none by default (the context menu then
    // holds only the margin's own Show items).
    virtual VKTEntityContextMenuProviding *contextMenuProvider(VKTMarginView *) { return nullptr; }
    // The main context of the project whose relations the relation menus list; by default the
    // margin's own context.
    virtual std::shared_ptr<Platform::ManagedObjectContext> relationContext(VKTMarginView *margin);

private:
    friend class VKTMarginView;
    QList<VKTMarginView *> m_margins;
};

/*!
    \brief What the margin tells its owner. Every operation has an empty default body. The margin
    does not own its delegate; one destroyed before the margin is forgotten by it.
*/
class VKTMarginViewDelegate
{
public:
    using LabelObjects = QList<std::shared_ptr<VKTEntityAssociation>>;

    VKTMarginViewDelegate() = default;
    VKTMarginViewDelegate(const VKTMarginViewDelegate &) { }
    VKTMarginViewDelegate &operator=(const VKTMarginViewDelegate &) { return *this; }
    virtual ~VKTMarginViewDelegate();

    // After the margin itself changed its selection (a press, or selected quotations deleted);
    // never when the owner sets it.
    virtual void marginViewDidSelectQuotations(VKTMarginView *, const QList<VKTQuotation *> &) { }
    virtual void marginViewDidSelectQuotationAssociations(VKTMarginView *, const LabelObjects &) { }
    // Whether the delegate hears of double clicks on bars and on labels at all: a double click
    // is handled only while one of them is answered.
    virtual bool answersDoubleClickOnQuotation() const { return false; }
    virtual bool answersDoubleClickOnQuotationAssociation() const { return false; }
    virtual void marginViewDidDoubleClickQuotation(VKTMarginView *, VKTQuotation *) { }
    virtual void
    marginViewDidDoubleClickQuotationAssociation(VKTMarginView *,
                                                 const std::shared_ptr<VKTEntityAssociation> &)
    { }
    virtual void marginViewDidHighlightQuotation(VKTMarginView *, VKTQuotation *) { }
    virtual void
    marginViewDidHighlightQuotationAssociation(VKTMarginView *,
                                               const std::shared_ptr<VKTEntityAssociation> &)
    { }
    // After every scroll or resize of the margin's clip view, with the new scroll location.
    virtual void marginViewDidChangeScrollLocation(VKTMarginView *, double) { }

private:
    friend class VKTMarginView;
    QList<VKTMarginView *> m_margins;
};

/*!
    \brief The coding margin beside a document: one bar per quotation at the height of its
    passage, set side by side in tracks where quotations overlap, with a name strip and one label
    per code, memo and linked quotation (and, when switched on, per code group, memo group and
    network).

    The owner gives it the project's main context, the quotations, the document's location
    range, the scroll range and location and the concrete entity filters; as data source it
    answers each quotation's extent. Once installed (in a window) the margin follows the
    context's changes, its query context's finished computations and the data source's project
    controller's global filters; every change only schedules the label collection
    ("VKTMarginView.updateAnnotationViews"), which runs once per run-loop turn however often it
    was asked for, lays out at once ("VKTMarginView.updateLayout", VKTMarginLayout) and ends with
    a frame pass that sets only frames that differ.

    Bars and name strips are found by a weak key of their quotation, labels by the equality of
    their label object (a directed link by its link and side, an association by its two
    objects' IDs), never by address. The margin changes no stored object.

    Re-entry: a frame pass asked for while one runs (setting the content size scrolls the clip
    view synchronously here) runs once right after the current pass, never inside it, and the
    delegate hears of the new scroll location only after that.

    \note Main thread only.
*/
class VKTMarginView : public WZView,
                      public VKTRestorable,
                      public Platform::DraggingDestination,
                      public Platform::DraggingSource
{
    Q_OBJECT
    TAVREL_OBJECT(VKTMarginView, WZView)

public:
    using LabelObject = std::shared_ptr<VKTEntityAssociation>;
    using LabelObjects = QList<LabelObject>;

    explicit VKTMarginView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTMarginView() override;

    // --- Model ------------------------------------------------------------------------------
    std::shared_ptr<Platform::ManagedObjectContext> managedObjectContext() const
    {
        return m_context;
    }
    // Set before installation.
    void setManagedObjectContext(std::shared_ptr<Platform::ManagedObjectContext> context);

    QList<VKTQuotation *> quotations() const { return m_quotations; }
    void setQuotations(const QList<VKTQuotation *> &quotations);
    QList<VKTQuotation *> selectedQuotations() const { return m_selectedQuotations; }
    void setSelectedQuotations(const QList<VKTQuotation *> &quotations);
    LabelObjects selectedQuotationAssociations() const { return m_selectedAssociations; }
    void setSelectedQuotationAssociations(const LabelObjects &associations);
    VKTQuotation *highlightedQuotation() const;
    void setHighlightedQuotation(VKTQuotation *quotation);
    LabelObject highlightedQuotationAssociation() const { return m_highlightedAssociation; }
    void setHighlightedQuotationAssociation(const LabelObject &association);
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }

    bool showTagLinks() const { return m_show.tagLinks; }
    void setShowTagLinks(bool show);
    bool showMemoLinks() const { return m_show.memoLinks; }
    void setShowMemoLinks(bool show);
    bool showQuotationLinks() const { return m_show.quotationLinks; }
    void setShowQuotationLinks(bool show);
    bool showTagGroups() const { return m_show.tagGroups; }
    void setShowTagGroups(bool show);
    bool showMemoGroups() const { return m_show.memoGroups; }
    void setShowMemoGroups(bool show);
    bool showNetworks() const { return m_show.networks; }
    void setShowNetworks(bool show);
    bool showIcons() const { return m_show.icons; }
    void setShowIcons(bool show);

    // A bound or location that is NaN fails a soft assertion ("Invalid value for minimum of
    // location range" for either range) and the previous value stays; an infinite one fails the
    // soft assertion "Invalid location range: %@", "Invalid scroll range: %@" or "Invalid scroll
    // location: %f" and is kept.
    VKTLocationRange locationRange() const { return m_locationRange; }
    void setLocationRange(const VKTLocationRange &range);
    VKTLocationRange scrollRange() const { return m_scrollRange; }
    void setScrollRange(const VKTLocationRange &range);
    double scrollLocation() const { return m_scrollLocation; }
    void setScrollLocation(double location);
    // The height of what shows beside the margin from its top (the text's view port, less the
    // scroll bar under a long line): the margin shows no more of its labels, so that it scrolls
    // as far as that text and ends beside its last line. Negative (the default): its own height.
    double shownHeight() const { return m_shownHeight; }
    void setShownHeight(double height);

    double minimumSubAnnotationWidth() const { return m_minimumSubAnnotationWidth; }
    void setMinimumSubAnnotationWidth(double width) { m_minimumSubAnnotationWidth = width; }
    double maximumSubAnnotationWidth() const { return m_maximumSubAnnotationWidth; }
    void setMaximumSubAnnotationWidth(double width) { m_maximumSubAnnotationWidth = width; }

    QList<std::shared_ptr<VKTConcreteEntityFilter>> concreteEntityFilters() const
    {
        return m_filters;
    }
    void setConcreteEntityFilters(const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters);

    VKTMarginViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(VKTMarginViewDataSource *dataSource);
    VKTMarginViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTMarginViewDelegate *delegate);

    Platform::ScrollView *scrollView() const { return m_scrollView; }
    VKTScrollWheelZoomForwardingClipView *clipView() const { return m_clipView; }
    VKTMarginContentView *documentView() const { return m_documentView; }

    // --- Views --------------------------------------------------------------------------------
    // Hard assertion "Invalid parameter not satisfying: quotation" / "entityAssociation" on null.
    VKTAnnotationView *annotationViewForQuotation(VKTQuotation *quotation) const;
    VKTTrackView *trackViewForQuotation(VKTQuotation *quotation) const;
    VKTSubAnnotationView *viewForEntityAssociation(const LabelObject &association) const;
    // The label objects of \a quotation as the last collection gathered them.
    LabelObjects subAnnotationObjectsForQuotation(VKTQuotation *quotation) const;

    // When installed: loading again, and the collection runs now (which lays out).
    void reloadLocations();
    void scrollToQuotation(VKTQuotation *quotation, bool animated = true);

    void updateAnnotationViews();
    void updateLayout();
    double widthOfSubAnnotationObject(const LabelObject &object) const;
    void updateAnnotationViewFrames();

    void updateSelectedAnnotationViews();
    void updateSelectedSubAnnotationViews();
    void updateHighlightedSubAnnotationViews();
    // The scroll location from the clip view's origin; tells the delegate.
    void updateScrollPosition();
    void resizeWithOldSuperviewSize(const Platform::Size &size);
    void viewDidChangeBackingProperties() override;

    bool isLoadingMargin() const { return m_loadingMargin; }
    // Runs \a block now when in a window and loaded, else after the next placement of the bars
    // (held weakly: dropped with the margin).
    void performAfterLoading(std::function<void()> block);

    // --- Interaction ---------------------------------------------------------------------------
    // Points are in the margin's own coordinates. Hidden views are never hit.
    VKTQuotation *quotationForPoint(const Platform::Point &point) const;
    LabelObject quotationAssociationForPoint(const Platform::Point &point) const;
    // The target of the highlighted label, else the highlighted quotation.
    Platform::ManagedObject *highlightedEntity() const;

    // A press at \a point: selects the bar or label there by the selection rules; true when one
    // was hit.
    bool commonMouseDownAt(const Platform::Point &point, Qt::KeyboardModifiers modifiers);
    // A left press: the context menu for Meta (the platform's Control), else the press, and on
    // empty margin the selections cleared unless Shift or Control is held.
    void mouseDownAt(const Platform::Point &point, Qt::KeyboardModifiers modifiers);
    // A release; only the second of a double click is handled. True when handled.
    bool mouseUpAt(const Platform::Point &point, int clickCount);
    void updateHighlightForPoint(const Platform::Point &point);
    void mouseExited();
    // The context menu for a press at \a point (which first selects what lies there); owned by
    // the caller.
    Platform::Menu *menuForPoint(const Platform::Point &point, Qt::KeyboardModifiers modifiers);
    // "Code-Code Relations" and "Quotation-Quotation Relations": one item per relation of that
    // type, its command "chooseRelation:"; owned by the caller.
    Platform::Menu *menuForTagTagRelations();
    Platform::Menu *menuForQuotationQuotationRelations();
    void showPopover(Platform::Popover *popover, const LabelObject &association);

    // The commands "flipLinks:" and "chooseRelation:", and the toggles.
    void flipLinks(QObject *sender);
    void chooseRelation(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // Saved state: the Show flags ("ShowIcons" only with the margin-icons feature).
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    void setZoomForwardingTarget(VKTScrollWheelZoomable *target);
    VKTScrollWheelZoomable *zoomForwardingTarget() const;
    void magnifyWithScrollEvent(QWheelEvent *event);

    // --- Drags --------------------------------------------------------------------------------
    // A move with the left button held, at \a point: once it lies 1.0 point or more (in window
    // coordinates) from the last press, what that press hit is dragged: a label's entity (with
    // the quotation it hangs on and, for a code, its coding), else the bar's quotation. One drag
    // per press; a press on empty margin drags nothing. True when a drag started (it has ended
    // when this returns).
    bool mouseDraggedAt(const Platform::Point &point);
    // Every operation within the program, only copy outside it.
    Platform::DragOperation
    sourceOperationMaskForDraggingContext(Platform::DraggingSession &session,
                                          Platform::DraggingContext context) override;
    // Clears the source and destination fields of the drag.
    void draggingSessionEndedAt(Platform::DraggingSession &session,
                                const Platform::Point &screenPoint,
                                Platform::DragOperation operation) override;
    // Writes the promised data of \a type into \a item: plain text (a code label's coding
    // titled towards the code with its creating user, else the dragged entity's display name),
    // the dragged entity, the quotation the drag started from, the coding. Nothing without a
    // drag under way, for a deleted object or for any other type.
    void provideDataForType(Platform::Pasteboard *pasteboard, Platform::PasteboardItem &item,
                            const QString &type);
    VKTEntity *dragSourceEntity() const;
    VKTTagQuotationLink *dragSourceLink() const;
    VKTQuotation *dragSourceQuotation() const;
    // Runs the drag (the session, the picture and the pointer's place in it) and returns once it
    // ended; tests replace it (an empty runner restores DraggingSession::run()).
    using DragRunner = std::function<void(Platform::DraggingSession &session, const QPixmap &image,
                                          const QPoint &hotSpot)>;
    static void setDragRunner(DragRunner runner);

    // --- Drops --------------------------------------------------------------------------------
    // Drops of stored objects land on the highlighted label's entity, else the highlighted
    // quotation; what they mean is the drop action's decision. Empty margin refuses them.
    QObject *destinationObject() override { return this; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;
    void updateDragOperationWithDraggingInfo(const Platform::DraggingInfo &info);
    VKTEntity *dragDestinationEntity() const;
    VKTTagQuotationLink *dragDestinationLink() const;
    quint64 dragOperationForDestinationEntity() const { return m_dragOperation; }

    // --- Layout results (layout order) --------------------------------------------------------
    const std::optional<VKTMarginLayout::Result> &layout() const { return m_layout; }
    // The quotations in layout order.
    QList<VKTQuotation *> sortedQuotations() const;
    const std::vector<quint64> &numberOfSubAnnotations() const { return m_numberOfSubAnnotations; }

    // --- Test and benchmark seams -----------------------------------------------------------
    WZDelayedInvocation *updateAnnotationViewsInvocation() const
    {
        return m_updateAnnotationViewsInvocation.get();
    }
    WZDelayedInvocation *updateLayoutInvocation() const { return m_updateLayoutInvocation.get(); }
    // How many collections, layouts and frame passes ran.
    struct Counters
    {
        quint64 collections = 0;
        quint64 layouts = 0;
        quint64 framePasses = 0;
        quint64 collectionsScheduled = 0;
        // Quotations whose labels a collection gathered anew, and labels measured anew.
        quint64 quotationsCollected = 0;
        quint64 labelsMeasured = 0;
    };
    const Counters &counters() const { return m_counters; }

    void viewDidInstall() override;
    void viewWillUninstall() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The scroll view fills the margin down to the shown height.
    void placeScrollView();
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Show
    {
        bool tagLinks = true;
        bool memoLinks = true;
        bool quotationLinks = true;
        bool tagGroups = false;
        bool memoGroups = false;
        bool networks = false;
        bool icons = false;
    };
    struct LabelKey
    {
        LabelObject object;
        bool operator==(const LabelKey &other) const;
    };
    friend size_t qHash(const LabelKey &key, size_t seed) noexcept;
    using QuotationKey = VKTWeakReferenceKey;

    static QuotationKey keyFor(VKTQuotation *quotation);
    // Whether the label's title names its link's relation (links between codes or quotations).
    static bool showsRelation(const VKTDirectedLink &label);
    // The shown quotations with a label naming \a relation join \a touched; \a matters is set
    // when there is one.
    void touchLabelsShowingRelation(const Platform::ManagedObject *relation,
                                    std::optional<QSet<QuotationKey>> &touched,
                                    bool &matters) const;
    void scheduleCollection();
    void setShow(bool Show::*flag, bool value);
    void checkedRangeChange(VKTLocationRange &stored, const VKTLocationRange &range,
                            const char *message);
    void synchroniseClipView();
    void handleContextChange(const Platform::Notification &notification);
    void framePass();
    // Makes or reuses the bar, name strip and labels of \a quotation (found in the three old
    // dictionaries) and enters them in the new ones.
    VKTAnnotationView *refreshViews(VKTQuotation *quotation, const QuotationKey &key,
                                    const LabelObjects &labelObjects,
                                    const QHash<QuotationKey, VKTAnnotationView *> &oldBars,
                                    const QHash<LabelKey, VKTSubAnnotationView *> &oldLabels,
                                    const QHash<QuotationKey, VKTTrackView *> &oldStrips,
                                    QHash<QuotationKey, VKTAnnotationView *> &bars,
                                    QHash<LabelKey, VKTSubAnnotationView *> &labels,
                                    QHash<QuotationKey, VKTTrackView *> &strips);
    void runDeferredBlocksAfterLoading();
    void installActionHandlers();
    // Sets the selection the margin chose itself and tells the delegate.
    void selectQuotationsAndTell(const QList<VKTQuotation *> &quotations);
    void selectAssociationsAndTell(const LabelObjects &associations);
    void toggle(bool Show::*flag);
    Platform::Menu *menuForRelationType(quint64 relationType, const QString &title);
    // The window agrees to make the content view its first responder.
    bool contentViewBecomesFirstResponder();
    Platform::Point pointOfEvent(const QPointF &position) const;
    void forgetDataSource() { m_dataSource = nullptr; }
    void forgetDelegate() { m_delegate = nullptr; }
    friend class VKTMarginViewDataSource;
    friend class VKTMarginViewDelegate;

    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    QList<VKTQuotation *> m_quotations;
    QList<VKTQuotation *> m_selectedQuotations;
    LabelObjects m_selectedAssociations;
    Platform::WeakRef<VKTQuotation> m_highlightedQuotation;
    LabelObject m_highlightedAssociation;
    bool m_allowsMultipleSelection = false;
    Show m_show;
    VKTLocationRange m_locationRange { 0, 100 };
    VKTLocationRange m_scrollRange { 0, 0 };
    double m_shownHeight = -1.0;
    double m_scrollLocation = 0;
    double m_minimumSubAnnotationWidth = 0;
    double m_maximumSubAnnotationWidth = 200;
    QList<std::shared_ptr<VKTConcreteEntityFilter>> m_filters;
    VKTMarginViewDataSource *m_dataSource = nullptr;
    VKTMarginViewDelegate *m_delegate = nullptr;

    Platform::ScrollView *m_scrollView = nullptr;
    VKTScrollWheelZoomForwardingClipView *m_clipView = nullptr;
    VKTMarginContentView *m_documentView = nullptr;

    QHash<QuotationKey, VKTAnnotationView *> m_annotationViews;
    QHash<QuotationKey, VKTTrackView *> m_trackViews;
    QHash<LabelKey, VKTSubAnnotationView *> m_subAnnotationViews;
    QHash<QuotationKey, LabelObjects> m_subAnnotationObjects;
    std::vector<quint64> m_numberOfSubAnnotations;
    bool m_collected = false;
    // Label widths by (label object, showIcons); dropped when the collection runs.
    mutable QHash<LabelKey, double> m_labelWidths[2];
    // What the next collection measures again: every label, or those that show these objects.
    bool m_dropAllWidths = true;
    QSet<Platform::ObjectID> m_changedObjects;
    // Whose labels the next collection reads again: every quotation's, or (after changes of
    // links, codes, memos and quotations alone) those of m_recollected; the others keep theirs.
    bool m_collectAll = true;
    QSet<QuotationKey> m_recollected;

    std::optional<VKTMarginLayout::Result> m_layout;
    // The bars the last frame pass placed, in their order.
    QList<Platform::View *> m_placedBars;
    // The quotations of m_layout in its input order, held weakly.
    std::vector<Platform::WeakRef<VKTQuotation>> m_layoutQuotations;

    std::shared_ptr<WZDelayedInvocation> m_updateAnnotationViewsInvocation;
    std::shared_ptr<WZDelayedInvocation> m_updateLayoutInvocation;
    bool m_updatingAnnotationViews = false;
    bool m_updatingLayout = false;
    bool m_updatingAnnotationViewFrames = false;
    bool m_framePassRequested = false;
    bool m_scrollPositionRequested = false;
    bool m_updatingScrollLocation = false;
    bool m_loadingMargin = true;
    std::vector<std::function<void()>> m_blocksAfterLoading;
    // The last press handled, in the margin's and in window coordinates (drags are measured
    // from it).
    Platform::Point m_mouseDownPoint;
    Platform::Point m_mouseDownWindowPoint;
    bool m_hasMouseDown = false;
    int m_clickCount = 1;
    Platform::WeakRef<VKTEntity> m_dragSourceEntity;
    Platform::WeakRef<VKTTagQuotationLink> m_dragSourceLink;
    Platform::WeakRef<VKTQuotation> m_dragSourceQuotation;
    Platform::WeakRef<VKTEntity> m_dragDestinationEntity;
    Platform::WeakRef<VKTTagQuotationLink> m_dragDestinationLink;
    quint64 m_dragOperation = 0;
    Platform::DropTarget *m_dropTarget = nullptr;
    std::vector<Platform::NotificationCenter::ObserverToken> m_observations;
    mutable Counters m_counters;
};
