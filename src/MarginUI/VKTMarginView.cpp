/*
 * Shows quotations as bars with labels in a scrolling margin, working in three stages. A
 * collection (updateAnnotationViews) gathers the label objects of the quotations, updateLayout
 * measures them and computes tracks, and the frame pass places the views near the visible part,
 * making missing ones on demand. Changed quotations, filters and model objects schedule a
 * collection, a changed range starts at the layout, and a moved clip view starts at the frame
 * pass. Flags such as m_updatingAnnotationViews and m_updatingAnnotationViewFrames keep a stage
 * from being started again by the changes it causes itself.
 */
#include "MarginUI/VKTMarginView.h"

#include "Externals/WZFoundation/Common/WZSnapUtilities.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "InterfaceUI/NSView+VKTCenteredScroll.h"
#include "MarginUI/VKTAnnotationView.h"
#include "MarginUI/VKTMarginContentView.h"
#include "MarginUI/VKTSubAnnotationView.h"
#include "MarginUI/VKTTrackView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/RunLoopMode.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringCompare.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Shell/VKTConstants.h"

#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

// Observers are matched by this string, so it has to equal the name used where the notification is
// posted.
const QString GlobalFiltersDidChange = u"VKTGlobalFiltersDidChangeNotification"_s;

// Tells whether a range end moved far enough to lay out again. With the default tolerance, 10 to
// 10.00005 is no move and 10 to 10.0002 is one. Two equal infinities are no move, while NaN is one
// even against NaN, as it never equals itself.
bool movedBy(double a, double b, double tolerance = 0.0001)
{
    // NaN or infinity on either side always counts as a change.
    if (!std::isfinite(a) || !std::isfinite(b))
        return !(a == b);
    return std::abs(a - b) >= tolerance;
}

bool finiteRange(const VKTLocationRange &range)
{
    return std::isfinite(range.minimum) && std::isfinite(range.maximum);
}

// Lists the networks that hold a node of the entity. A network with two such nodes is listed
// twice; updateAnnotationViews gathers the results in a set, which drops the repeats.
template<class Entity> QList<VKTEntity *> networksOf(Entity *entity)
{
    QList<VKTEntity *> networks;
    for (auto *node : entity->allRepresentingNodes())
        if (node && node->network())
            networks.append(node->network());
    return networks;
}

// Finds the concrete type by dynamic_cast, because networksOf needs it to call
// allRepresentingNodes. Null, or an object of another type, gives an empty list.
QList<VKTEntity *> networksRepresenting(Platform::ManagedObject *object)
{
    if (auto *quotation = dynamic_cast<VKTQuotation *>(object))
        return networksOf(quotation);
    if (auto *tag = dynamic_cast<VKTTag *>(object))
        return networksOf(tag);
    if (auto *memo = dynamic_cast<VKTMemo *>(object))
        return networksOf(memo);
    if (auto *group = dynamic_cast<VKTEntityGroup *>(object))
        return networksOf(group);
    if (auto *document = dynamic_cast<VKTDocument *>(object))
        return networksOf(document);
    return {};
}

// By name in the localized standard order (case ignored, numbers by value).
void sortByName(QList<VKTEntity *> &entities)
{
    // The sort needs a strict order: only a result below zero counts as less, so two equal names
    // answer false both ways and keep the order they came in.
    std::stable_sort(entities.begin(), entities.end(), [](VKTEntity *a, VKTEntity *b) {
        return Platform::localizedStandardCompare(a->valueForKey(u"name"_s).toString(),
                                                  b->valueForKey(u"name"_s).toString())
            < 0;
    });
}

// The other end of \a link as seen from \a object.
Platform::ManagedObject *otherEnd(Platform::ManagedObject *link, Platform::ManagedObject *object)
{
    // An object that is no VKTLink has no other end, and the answer is null.
    auto *l = dynamic_cast<VKTLink *>(link);
    return l ? l->correspondingEntityForEntity(object) : nullptr;
}

} // namespace

// --- Data source and delegate lifetimes ----------------------------------------------------

VKTMarginViewDataSource::~VKTMarginViewDataSource()
{
    // Margins enter themselves in m_margins through setDataSource. A source destroyed before its
    // margins tells them here, so that none calls into it afterwards.
    for (VKTMarginView *margin : std::as_const(m_margins))
        margin->forgetDataSource();
}

VKTMarginViewDelegate::~VKTMarginViewDelegate()
{
    // The same arrangement as for the data source, with the list kept by setDelegate.
    for (VKTMarginView *margin : std::as_const(m_margins))
        margin->forgetDelegate();
}

// --- Keys -------------------------------------------------------------------------------------

bool VKTMarginView::LabelKey::operator==(const LabelKey &other) const
{
    // Labels are compared by value: associations made by two collections are the same key when
    // isEqual says so, which lets a label view outlive the object it was made for. The pointer
    // test makes two null keys equal, and the line after it keeps a null key apart from every
    // object.
    if (object == other.object)
        return true;
    return object && other.object && object->isEqual(*other.object);
}

size_t qHash(const VKTMarginView::LabelKey &key, size_t seed) noexcept
{
    // Has to agree with the comparison above: keys that are equal must hash alike, or the label
    // hashes would miss them. A null object hashes as 0.
    return QT_PREPEND_NAMESPACE(qHash)(key.object ? key.object->hash() : 0, seed);
}

VKTMarginView::QuotationKey VKTMarginView::keyFor(VKTQuotation *quotation)
{
    // The key refers to the quotation weakly, so the hashes built on it do not keep the quotation
    // alive. Code that goes back from key to quotation has to expect null, as
    // updateSelectedAnnotationViews does.
    return VKTWeakReferenceKey::keyWithObject(quotation);
}

// --- Creation -------------------------------------------------------------------------------

const Platform::ObjectClass &VKTMarginView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMarginView>(u"VKTMarginView"_s).build();
    return info;
}

VKTMarginView::VKTMarginView(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setFocusPolicy(Qt::NoFocus);
    m_show.icons = VKTFeatureMarginIcons;

    m_scrollView = new Platform::ScrollView(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setAutoFillBackground(false);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_scrollView->setGeometry(QRect(QPoint(), size()));
    m_clipView = new VKTScrollWheelZoomForwardingClipView;
    m_scrollView->setContentView(m_clipView);
    // The content starts at the clip view's size; framePass later takes its height from the length
    // of the scroll range.
    m_documentView = new VKTMarginContentView(Rect({ 0, 0 }, m_clipView->bounds().size));
    m_scrollView->setDocumentView(m_documentView);

    // The blocks below capture a QPointer, which turns null when the margin is destroyed, so a
    // block that runs late does nothing instead of reaching a dead view.
    QPointer<VKTMarginView> self(this);
    const Platform::RunLoopModes modes = Platform::RunLoopModes(Platform::RunLoopMode::Default)
        | Platform::RunLoopMode::EventTracking;
    m_updateAnnotationViewsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateAnnotationViews();
        },
        u"VKTMarginView updateAnnotationViewsInvocation"_s);
    // The collection runs in the default mode; the layout also while the mouse is tracked.
    m_updateAnnotationViewsInvocation->setName(u"VKTMarginView.updateAnnotationViews"_s);
    m_updateLayoutInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateLayout();
        },
        u"VKTMarginView updateLayoutInvocation"_s);
    m_updateLayoutInvocation->setName(u"VKTMarginView.updateLayout"_s);
    m_updateLayoutInvocation->setRunLoopModes(modes);
    installActionHandlers();
    setMouseTracking(true);
    registerForDraggedTypes({ VKTPasteboardTypeManagedObjects });
    m_dropTarget = new Platform::DropTarget(this, this);
}

// Takes back whatever still points at the margin: the observers, the two invocations, and its
// entries in the m_margins lists, which the data source and the delegate walk in their own
// destructors.
VKTMarginView::~VKTMarginView()
{
    for (const auto token : std::as_const(m_observations))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_updateAnnotationViewsInvocation->cancel();
    m_updateLayoutInvocation->cancel();
    if (m_dataSource)
        m_dataSource->m_margins.removeAll(this);
    if (m_delegate)
        m_delegate->m_margins.removeAll(this);
}

// Moves the margin's entry from the old source's list to the new one's, so that it stands in at
// most one; null only leaves the old list. Nothing is scheduled here: ranges from the new source
// are read at the next layout.
void VKTMarginView::setDataSource(VKTMarginViewDataSource *dataSource)
{
    if (m_dataSource == dataSource)
        return;
    if (m_dataSource)
        m_dataSource->m_margins.removeAll(this);
    m_dataSource = dataSource;
    if (m_dataSource)
        m_dataSource->m_margins.append(this);
}

void VKTMarginView::setDelegate(VKTMarginViewDelegate *delegate)
{
    // Without this test nothing would break, but the entry would be removed and appended again for
    // the same delegate.
    if (m_delegate == delegate)
        return;
    if (m_delegate)
        m_delegate->m_margins.removeAll(this);
    m_delegate = delegate;
    if (m_delegate)
        m_delegate->m_margins.append(this);
}

// --- Properties -------------------------------------------------------------------------------

void VKTMarginView::setManagedObjectContext(std::shared_ptr<Platform::ManagedObjectContext> context)
{
    // To be set before the view is installed: viewDidInstall subscribes to this context's
    // notifications once, and a context set later is not observed until the next installation.
    m_context = std::move(context);
}

// Asks for a full collection: every quotation read and every label width measured anew. Callers
// that know more (setQuotations, handleContextChange) put m_dropAllWidths back and lower
// m_collectAll right after the call. Does nothing during a collection, nor while the view is not
// installed; viewDidInstall makes up for the latter.
void VKTMarginView::scheduleCollection()
{
    if (m_updatingAnnotationViews || !isInstalled())
        return;
    ++m_counters.collectionsScheduled;
    m_dropAllWidths = true;
    m_collectAll = true;
    m_updateAnnotationViewsInvocation->schedule();
}

void VKTMarginView::setQuotations(const QList<VKTQuotation *> &quotations)
{
    if (m_quotations == quotations)
        return;
    const QList<VKTQuotation *> before = std::exchange(m_quotations, quotations);
    // What a label shows and how wide it is depend on the objects behind it, whose changes the
    // context reports, not on which quotations are listed: the quotations listed before keep
    // their labels and widths, and only those listed anew are collected. A list that only lost
    // quotations is collected whole, as a collection nobody asked for.
    const bool widthsKept = !m_dropAllWidths;
    const bool allBefore = m_collectAll;
    scheduleCollection();
    // Restores the value from before scheduleCollection, so widths are dropped wholesale only if
    // an earlier request wanted that.
    m_dropAllWidths = !widthsKept;
    // A full collection that was already pending has to stay full. If scheduleCollection declined,
    // m_collectAll is still false and there is nothing to narrow.
    if (allBefore || !m_collectAll)
        return;
    // From {A, B} to {B, C} only C is added to m_recollected. From {A, B} to {A} nothing is added,
    // and if the set is still empty when updateAnnotationViews runs, it reads every quotation.
    const QSet<VKTQuotation *> listed(before.cbegin(), before.cend());
    for (VKTQuotation *quotation : quotations) {
        if (quotation && !listed.contains(quotation))
            m_recollected.insert(keyFor(quotation));
    }
    m_collectAll = false;
}

void VKTMarginView::setSelectedQuotations(const QList<VKTQuotation *> &quotations)
{
    if (m_selectedQuotations == quotations)
        return;
    m_selectedQuotations = quotations;
    // A running collection applies the selection itself once its new strips are in place, so the
    // update is left to it.
    if (isInstalled() && !m_updatingAnnotationViews)
        updateSelectedAnnotationViews();
}

void VKTMarginView::setSelectedQuotationAssociations(const LabelObjects &associations)
{
    // Compares position by position through LabelKey, thus by isEqual: new objects that equal the
    // old ones are no change, while the same associations in another order are one.
    const auto same = [](const LabelObjects &a, const LabelObjects &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!(LabelKey { a[i] } == LabelKey { b[i] }))
                return false;
        return true;
    };
    if (same(m_selectedAssociations, associations))
        return;
    m_selectedAssociations = associations;
    if (isInstalled())
        updateSelectedSubAnnotationViews();
}

VKTQuotation *VKTMarginView::highlightedQuotation() const
{
    return m_highlightedQuotation.get();
}

void VKTMarginView::setHighlightedQuotation(VKTQuotation *quotation)
{
    // Touches just the strips of the old and the new quotation. A quotation away from the visible
    // part may have no strip; refreshViews sets the highlight when it makes one.
    VKTQuotation *old = m_highlightedQuotation.get();
    if (old == quotation)
        return;
    m_highlightedQuotation = quotation;
    if (!isInstalled())
        return;
    if (old)
        if (VKTTrackView *strip = m_trackViews.value(keyFor(old)))
            strip->setHighlighted(false);
    if (quotation)
        if (VKTTrackView *strip = m_trackViews.value(keyFor(quotation)))
            strip->setHighlighted(true);
}

void VKTMarginView::setHighlightedQuotationAssociation(const LabelObject &association)
{
    // The pointers are compared here, and updateHighlightedSubAnnotationViews does the same: the
    // label that lights up is the one holding the very object passed in.
    if (m_highlightedAssociation == association)
        return;
    m_highlightedAssociation = association;
    if (isInstalled())
        updateHighlightedSubAnnotationViews();
}

// Shared by the public switches below. The member pointer picks which bool to write, so the test
// for a change and the scheduling stand in one place. A change needs a full collection, because
// the label list of each quotation may differ under the new setting.
void VKTMarginView::setShow(bool Show::*flag, bool value)
{
    if (m_show.*flag == value)
        return;
    m_show.*flag = value;
    scheduleCollection();
}

void VKTMarginView::setShowTagLinks(bool show)
{
    setShow(&Show::tagLinks, show);
}
void VKTMarginView::setShowMemoLinks(bool show)
{
    setShow(&Show::memoLinks, show);
}
void VKTMarginView::setShowQuotationLinks(bool show)
{
    setShow(&Show::quotationLinks, show);
}
void VKTMarginView::setShowTagGroups(bool show)
{
    setShow(&Show::tagGroups, show);
}
void VKTMarginView::setShowMemoGroups(bool show)
{
    setShow(&Show::memoGroups, show);
}
void VKTMarginView::setShowNetworks(bool show)
{
    setShow(&Show::networks, show);
}
void VKTMarginView::setShowIcons(bool show)
{
    setShow(&Show::icons, show);
}

// Stores a range for setLocationRange or setScrollRange and lays out at once if it moved. NaN is
// refused and the old value kept; an infinite end is reported but stored. The member is written
// before the layout is invoked, because updateLayout reads the members. While a layout is running
// no second one is started.
void VKTMarginView::checkedRangeChange(VKTLocationRange &stored, const VKTLocationRange &range,
                                       const char *message)
{
    // NaN cannot be laid out or compared: the previous value stays.
    TAVREL_SOFT_ASSERT_MSG(!std::isnan(range.minimum) && !std::isnan(range.maximum),
                           u"Invalid value for minimum of location range"_s, return );
    const VKTLocationRange old = stored;
    stored = range;
    if (!isInstalled())
        return;
    TAVREL_SOFT_ASSERT_MSG(finiteRange(range),
                           QString::fromLatin1(message).arg(NSStringFromVKTLocationRange(range)),
                           (void)0);
    // A change below 0.0001 at both ends is stored without a layout: going from 0...500 to
    // 0...500.00005 leaves the bars where they are.
    if ((movedBy(old.minimum, range.minimum) || movedBy(old.maximum, range.maximum))
        && !m_updatingLayout)
        m_updateLayoutInvocation->invoke();
}

void VKTMarginView::setLocationRange(const VKTLocationRange &range)
{
    // An exact test, as the tolerance is applied only after storing. NaN equals nothing, itself
    // included, so it always goes on to the check in checkedRangeChange.
    if (range.minimum == m_locationRange.minimum && range.maximum == m_locationRange.maximum)
        return;
    checkedRangeChange(m_locationRange, range, "Invalid location range: %1");
}

void VKTMarginView::setScrollRange(const VKTLocationRange &range)
{
    if (range.minimum == m_scrollRange.minimum && range.maximum == m_scrollRange.maximum)
        return;
    checkedRangeChange(m_scrollRange, range, "Invalid scroll range: %1");
}

// Takes a position in the coordinates of the scroll range, not an offset from its start. Before
// installation the value is merely stored and the clip view stays where it is.
void VKTMarginView::setScrollLocation(double location)
{
    TAVREL_SOFT_ASSERT_MSG(!std::isnan(location), u"Invalid value for minimum of location range"_s,
                           return );
    if (location == m_scrollLocation)
        return;
    m_scrollLocation = location;
    if (!isInstalled())
        return;
    TAVREL_SOFT_ASSERT_MSG(std::isfinite(location),
                           u"Invalid scroll location: %1"_s.arg(location, 0, 'f', 6), return );
    synchroniseClipView();
}

void VKTMarginView::synchroniseClipView()
{
    if (m_updatingScrollLocation)
        return;
    // Moving the clip view posts a bounds change, whose observer ends in updateScrollPosition.
    // With the flag up that method leaves m_scrollLocation alone, so the value asked for is not
    // overwritten by the one the clip view settled on.
    m_updatingScrollLocation = true;
    // The clip view counts from the start of the range: location 350 in a range that begins at 100
    // is y 250. The horizontal origin is kept.
    const double wanted = m_scrollLocation - m_scrollRange.minimum;
    const Platform::Point origin = m_clipView->bounds().origin;
    if (origin.y != wanted) {
        m_clipView->scrollToPoint({ origin.x, wanted });
        m_scrollView->reflectScrolledClipView(m_clipView);
    }
    m_updatingScrollLocation = false;
}

void VKTMarginView::setConcreteEntityFilters(
    const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters)
{
    // The lists hold shared pointers, so this compares which filters are set and not what they
    // contain.
    if (m_filters == filters)
        return;
    m_filters = filters;
    scheduleCollection();
}

// --- Lookups ---------------------------------------------------------------------------------

VKTAnnotationView *VKTMarginView::annotationViewForQuotation(VKTQuotation *quotation) const
{
    TAVREL_PARAMETER_ASSERT(quotation);
    // Null while the quotation has no views: they are made only for bars near the visible part, so
    // a listed quotation may well have none.
    return m_annotationViews.value(keyFor(quotation));
}

VKTTrackView *VKTMarginView::trackViewForQuotation(VKTQuotation *quotation) const
{
    TAVREL_PARAMETER_ASSERT(quotation);
    return m_trackViews.value(keyFor(quotation));
}

VKTSubAnnotationView *
VKTMarginView::viewForEntityAssociation(const LabelObject &entityAssociation) const
{
    TAVREL_PARAMETER_ASSERT(entityAssociation);
    // The lookup goes by value, so an equal association held in another object finds the view too.
    return m_subAnnotationViews.value(LabelKey { entityAssociation });
}

VKTMarginView::LabelObjects
VKTMarginView::subAnnotationObjectsForQuotation(VKTQuotation *quotation) const
{
    TAVREL_PARAMETER_ASSERT(quotation);
    // Filled by the collection for quotations in and out of view alike, unlike the views; empty
    // for a quotation not collected yet.
    return m_subAnnotationObjects.value(keyFor(quotation));
}

// Turns the layout's order, a list of indexes, back into quotations. The indexes belong to
// m_layoutQuotations, since m_quotations may have changed after the layout was computed. An entry
// whose quotation is gone comes back as null instead of being left out, so that positions still
// match the layout's other arrays.
QList<VKTQuotation *> VKTMarginView::sortedQuotations() const
{
    QList<VKTQuotation *> sorted;
    if (!m_layout)
        return sorted;
    sorted.reserve(qsizetype(m_layout->sortedQuotations.size()));
    for (const quint64 index : m_layout->sortedQuotations)
        sorted.append(index < m_layoutQuotations.size() ? m_layoutQuotations[index].get()
                                                        : nullptr);
    return sorted;
}

// --- Installation ------------------------------------------------------------------------------

void VKTMarginView::viewDidInstall()
{
    WZView::viewDidInstall();
    auto &center = Platform::NotificationCenter::defaultCenter();
    QPointer<VKTMarginView> self(this);

    // Scrolling and resizing reach the margin through these two notifications; without them no
    // frame pass would follow the clip view.
    m_clipView->setPostsBoundsChangedNotifications(true);
    m_clipView->setPostsFrameChangedNotifications(true);
    for (const QString &name : { Platform::NSViewBoundsDidChangeNotification,
                                 Platform::NSViewFrameDidChangeNotification })
        m_observations.push_back(center.addObserver(
            name, static_cast<const Platform::View *>(m_clipView),
            [self](const Platform::Notification &) {
                if (!self)
                    return;
                // Inside a pass the whole report waits for it: the pass again, then the scroll
                // location, so the delegate is never told while frames are half set.
                if (self->m_updatingAnnotationViewFrames) {
                    self->m_framePassRequested = true;
                    self->m_scrollPositionRequested = true;
                    return;
                }
                // Frames first, then the location: when the delegate hears of the new position,
                // the bars for it are already placed.
                self->updateAnnotationViewFrames();
                self->updateScrollPosition();
            },
            u"VKTMarginView clip view"_s));

    TAVREL_SOFT_ASSERT_MSG(m_context, u"Missing managed object context"_s, (void)0);
    if (m_context) {
        m_observations.push_back(center.addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context.get(),
            [self](const Platform::Notification &notification) {
                if (self)
                    self->handleContextChange(notification);
            },
            u"VKTMarginView context"_s));
        const auto queryContext = VKTComputationQueries::queryContext(m_context.get());
        m_observations.push_back(center.addObserver(
            VKTComputationQueryContextDidFinishComputation, queryContext.get(),
            [self](const Platform::Notification &) {
                if (!self)
                    return;
                // Finished computations are taken to affect just the filters and the group labels;
                // with neither in use the labels stay as they are.
                if (!self->m_filters.isEmpty() || self->m_show.tagGroups || self->m_show.memoGroups)
                    self->scheduleCollection();
            },
            u"VKTMarginView query context"_s));
    }
    m_observations.push_back(center.addObserver(
        GlobalFiltersDidChange, nullptr,
        [self](const Platform::Notification &notification) {
            if (!self || !self->m_dataSource)
                return;
            // The notification is observed for any sender and sorted out here, because the data
            // source is asked for its controller each time and may answer differently later. Only
            // the addresses are compared. A null controller is refused first, as it would match a
            // notification that carries no object.
            const void *controller = self->m_dataSource->projectController(self);
            if (controller && controller == notification.object)
                self->scheduleCollection();
        },
        u"VKTMarginView global filters"_s));

    // Changes made before installation scheduled nothing, so the first collection has to be asked
    // for here.
    scheduleCollection();
}

// Undoes viewDidInstall. The tokens are cleared once removed, so the destructor does not remove
// them a second time and a later installation starts from an empty list.
void VKTMarginView::viewWillUninstall()
{
    for (const auto token : std::as_const(m_observations))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observations.clear();
    m_updateAnnotationViewsInvocation->cancel();
    m_updateLayoutInvocation->cancel();
    WZView::viewWillUninstall();
}

// Collects at once instead of waiting for the scheduled run. m_loadingMargin is raised first, so
// that blocks handed to performAfterLoading wait until framePass has bars to place, and
// m_collectAll makes the run read every quotation even if a narrower one was pending.
void VKTMarginView::reloadLocations()
{
    if (!isInstalled())
        return;
    m_loadingMargin = true;
    m_collectAll = true;
    m_updateAnnotationViewsInvocation->invoke();
}

// --- Context changes ------------------------------------------------------------------------

void VKTMarginView::handleContextChange(const Platform::Notification &notification)
{
    // Works in a fixed order: note the changed IDs, take deleted objects out of the lists, then
    // decide whose labels to collect. The lists are cleaned first because the last step starts
    // from m_quotations.
    const auto inserted
        = Platform::objectsInNotification(notification, Platform::NSInsertedObjectsKey);
    const auto updated
        = Platform::objectsInNotification(notification, Platform::NSUpdatedObjectsKey);
    const auto deleted
        = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);

    // Every changed object is remembered, also from notifications that collect nothing: a
    // network or group renamed now is measured again whenever the next collection runs.
    for (const auto *list : { &inserted, &updated, &deleted })
        for (auto *object : *list)
            m_changedObjects.insert(object->objectID());

    if (!deleted.isEmpty()) {
        const QSet<Platform::ManagedObject *> gone(deleted.begin(), deleted.end());
        const auto isGone = [&gone](VKTQuotation *q) { return gone.contains(q); };
        if (!m_quotations.isEmpty()) {
            QList<VKTQuotation *> rest = m_quotations;
            rest.removeIf(isGone);
            if (rest.size() != m_quotations.size())
                setQuotations(rest);
        }
        if (!m_selectedQuotations.isEmpty()) {
            QList<VKTQuotation *> rest = m_selectedQuotations;
            rest.removeIf(isGone);
            // The delegate is told only of a selection that really shrank, and after the member
            // holds the new list, so a delegate that asks the margin back reads what it was just
            // told.
            if (rest.size() != m_selectedQuotations.size()) {
                setSelectedQuotations(rest);
                if (m_delegate)
                    m_delegate->marginViewDidSelectQuotations(this, rest);
            }
        }
        if (!m_selectedAssociations.isEmpty()) {
            LabelObjects rest = m_selectedAssociations;
            rest.removeIf([&gone](const LabelObject &object) {
                // The IDs are compared, so a freed link or target is recognised too.
                if (auto *directed = dynamic_cast<VKTDirectedLink *>(object.get())) {
                    for (auto *d : gone)
                        if (d->objectID() == directed->linkID())
                            return true;
                    return false;
                }
                // A plain association, as made for groups and networks, has no link of its own and
                // goes when its target does.
                for (auto *d : gone)
                    if (d->objectID() == object->targetID())
                        return true;
                return false;
            });
            if (rest.size() != m_selectedAssociations.size()) {
                setSelectedQuotationAssociations(rest);
                if (m_delegate)
                    m_delegate->marginViewDidSelectQuotationAssociations(this, rest);
            }
        }
    }
    // A change reported from inside a collection starts no other one; its IDs were noted above.
    if (m_updatingAnnotationViews)
        return;

    const QSet<Platform::ManagedObject *> shown(m_quotations.begin(), m_quotations.end());
    // The shown quotations whose labels a change touches, as far as they can be told: a relation,
    // or a link that lost an end, touches them all (nullopt). Group and network labels depend
    // on more than the links of their quotation: with those shown, every change touches all.
    std::optional<QSet<QuotationKey>> touched = QSet<QuotationKey>();
    if (m_show.tagGroups || m_show.memoGroups || m_show.networks)
        touched.reset();
    bool matters = false;
    const auto touch = [&](Platform::ManagedObject *object) {
        if (!shown.contains(object))
            return;
        matters = true;
        // The cast holds because shown was filled from m_quotations, so an object found in it is a
        // quotation.
        if (touched)
            touched->insert(keyFor(static_cast<VKTQuotation *>(object)));
    };
    // A change to a quotation itself touches it directly; links, codes and memos are followed to
    // their quotations in the next loop.
    for (auto *object : updated)
        touch(object);
    for (const auto *list : { &inserted, &updated, &deleted })
        for (auto *object : *list) {
            if (dynamic_cast<VKTRelation *>(object)) {
                // A changed relation touches the labels that name it (links between codes or
                // quotations); every coding changes the built-in relation's links, which no
                // label shows. One made or deleted touches them all.
                if (list == &updated) {
                    touchLabelsShowingRelation(object, touched, matters);
                } else {
                    matters = true;
                    touched.reset();
                }
                continue;
            }
            if (auto *link = dynamic_cast<VKTLink *>(object)) {
                Platform::ManagedObject *ends[2] = { link->sourceEntity(), link->targetEntity() };
                if (!ends[0] || !ends[1])
                    touched.reset();
                // Both ends are tried, because a link between two shown quotations gives each of
                // them a label.
                for (auto *end : ends)
                    touch(end);
                continue;
            }
            if (!dynamic_cast<VKTEntity *>(object)
                || !(dynamic_cast<VKTTag *>(object) || dynamic_cast<VKTMemo *>(object)
                     || dynamic_cast<VKTQuotation *>(object)))
                continue;
            // A renamed code or memo orders the labels of its quotations anew.
            for (auto *link : static_cast<VKTEntity *>(object)->allLinks())
                touch(otherEnd(link, object));
        }
    if (!matters)
        return;
    // Only the widths of labels that show a changed object are measured again.
    const bool widthsKept = !m_dropAllWidths;
    // A collection of every quotation asked for before stays one.
    const bool allBefore = m_collectAll;
    scheduleCollection();
    m_dropAllWidths = !widthsKept;
    // Narrows the collection just scheduled to the touched quotations. unite adds to what earlier
    // notifications left: one touching A and one touching B before the next run leave {A, B}, and
    // both are read.
    if (touched && !allBefore) {
        m_collectAll = false;
        m_recollected.unite(*touched);
    }
}

// Used both to choose the quotations to collect and to choose the widths to drop, so the two stay
// in step. A kind of label that starts or stops naming its relation has to be entered here, or its
// cached width would survive a renamed relation.
bool VKTMarginView::showsRelation(const VKTDirectedLink &label)
{
    const VKTLinkType type = label.linkType();
    return type == VKTLinkTypeTagTag || type == VKTLinkTypeQuotationQuotation;
}

// Searches the remembered labels of all collected quotations, in view or not, for links that name
// the relation. One hit settles a quotation, hence the break. If touched holds no set, every
// quotation is due already and only matters is raised.
void VKTMarginView::touchLabelsShowingRelation(const Platform::ManagedObject *relation,
                                               std::optional<QSet<QuotationKey>> &touched,
                                               bool &matters) const
{
    for (auto it = m_subAnnotationObjects.cbegin(); it != m_subAnnotationObjects.cend(); ++it) {
        for (const LabelObject &object : it.value()) {
            const auto *directed = dynamic_cast<const VKTDirectedLink *>(object.get());
            // The kind is tested before relation() is called, since that call may have to load the
            // relation.
            if (!directed || !showsRelation(*directed) || directed->relation() != relation)
                continue;
            matters = true;
            if (touched)
                touched->insert(it.key());
            break;
        }
    }
}

// --- Collecting the labels -------------------------------------------------------------------

void VKTMarginView::updateAnnotationViews()
{
    // Up for the whole run, so that setters and context notifications set off by reading the model
    // schedule no further collection.
    m_updatingAnnotationViews = true;
    ++m_counters.collections;
    if (m_dropAllWidths || m_changedObjects.isEmpty()) {
        m_labelWidths[0].clear();
        m_labelWidths[1].clear();
    } else {
        // Reading a label's relation loads it from its link: only worth it when one changed.
        const bool relationChanged
            = std::any_of(m_changedObjects.cbegin(), m_changedObjects.cend(),
                          [relation = VKTRelation::entityName()](const Platform::ObjectID &id) {
                              return id.entityName() == relation;
                          });
        // A width is dropped when either end of the association changed, when its link did, or,
        // for the kinds that name it, when its relation did.
        const auto touched = [this, relationChanged](const LabelKey &key) {
            const VKTEntityAssociation *object = key.object.get();
            if (m_changedObjects.contains(object->sourceID())
                || m_changedObjects.contains(object->targetID()))
                return true;
            if (auto *directed = dynamic_cast<const VKTDirectedLink *>(object)) {
                if (m_changedObjects.contains(directed->linkID()))
                    return true;
                if (!relationChanged || !showsRelation(*directed))
                    return false;
                if (auto *relation = directed->relation())
                    return m_changedObjects.contains(relation->objectID());
            }
            return false;
        };
        // One cache holds widths without icons and the other those with icons. Both may know the
        // same label, so both are purged.
        for (auto &cache : m_labelWidths)
            cache.removeIf([&touched](const auto &entry) { return touched(entry.key()); });
    }
    m_dropAllWidths = false;
    m_changedObjects.clear();
    // A collection nobody asked for (the invocation run directly) reads every quotation.
    const bool collectAll = m_collectAll || m_recollected.isEmpty();
    // Emptied only here, after collectAll has looked at whether it held anything.
    const QSet<QuotationKey> recollected = std::exchange(m_recollected, {});
    m_collectAll = false;

    const qsizetype count = m_quotations.size();
    // The old views are set aside and new hashes filled during the loop. A view that is not
    // carried over into the new ones is dropped afterwards.
    const auto oldBars = std::exchange(m_annotationViews, {});
    const auto oldStrips = std::exchange(m_trackViews, {});
    const auto oldLabels = std::exchange(m_subAnnotationViews, {});
    QHash<QuotationKey, VKTAnnotationView *> bars;
    QHash<QuotationKey, VKTTrackView *> strips;
    QHash<LabelKey, VKTSubAnnotationView *> labels;
    bars.reserve(count);
    strips.reserve(count);
    labels.reserve(count * 2);
    // One number per position in m_quotations, with 0 for a null entry, since the layout matches
    // these numbers to its ranges by index.
    std::vector<quint64> numbers(size_t(count), 0);
    QHash<QuotationKey, LabelObjects> objects;
    objects.reserve(count);
    const Show show = m_show;
    const QSet<Platform::View *> placedBars(m_placedBars.cbegin(), m_placedBars.cend());

    // Filter sets by kind: codes, quotations, memos, networks.
    std::optional<QSet<VKTEntity *>> sets[4];
    // admitted() and append() take the position in this array and not the number in it: kind 2
    // stands for memos.
    const VKTEntityType kinds[4] = { 8, 6, 7, 12 };
    for (const auto &filter : std::as_const(m_filters)) {
        if (!filter || !m_context)
            continue;
        const VKTResultType type = filter->resultType();
        // Only a filter whose result is given by an entity type alone can be matched to one of the
        // four kinds; the rest are left aside.
        if (type.itemEntityType || type.linkType || type.relationType)
            continue;
        for (int k = 0; k < 4; ++k) {
            if (type.entityType != kinds[k])
                continue;
            const auto term = filter->queryTerm();
            // A filter without a term sets no limit. A term that yields no computation gives an
            // empty set instead, which admits nothing of its kind.
            if (!term)
                break;
            const auto computation
                = term->computationQueryTermForManagedObjectContext(m_context.get());
            const QSet<VKTEntity *> result
                = computation ? computation->result() : QSet<VKTEntity *>();
            // Several filters of one kind narrow each other: {a, b, c} and {b, c, d} leave {b, c}.
            // A kind without a filter keeps nullopt, which admits everything, whereas an empty set
            // admits nothing.
            sets[k] = sets[k] ? sets[k]->intersect(result) : result;
        }
    }
    // A target that is no VKTEntity casts to null, so it is refused as soon as its kind has a
    // filter.
    const auto admitted = [&sets](int kind, Platform::ManagedObject *target) {
        return !sets[kind] || sets[kind]->contains(dynamic_cast<VKTEntity *>(target));
    };

    for (qsizetype i = 0; i < count; ++i) {
        VKTQuotation *quotation = m_quotations[i];
        if (!quotation)
            continue;
        const QuotationKey key = keyFor(quotation);
        if (!collectAll && !recollected.contains(key)) {
            // Untouched by the changes since the last collection: its labels stay.
            const auto kept = m_subAnnotationObjects.constFind(key);
            // A quotation without remembered labels is read below even though nobody asked for it,
            // as there is nothing to carry over.
            if (kept != m_subAnnotationObjects.cend()) {
                numbers[size_t(i)] = quint64(kept->size());
                objects.insert(key, *kept);
                const auto old = oldBars.constFind(key);
                if (old != oldBars.cend() && placedBars.contains(old.value()))
                    refreshViews(quotation, key, *kept, oldBars, oldLabels, oldStrips, bars, labels,
                                 strips);
                continue;
            }
        }
        ++m_counters.quotationsCollected;
        LabelObjects labelObjects;
        const auto append = [&](const VKTLink::DirectedLinks &links, int kind) {
            for (const auto &link : links)
                if (link && admitted(kind, link->target()))
                    labelObjects.append(link);
        };
        // The order of these blocks is the order of the labels in the bar, because framePass
        // numbers them as they stand in the list.
        if (show.tagLinks)
            append(quotation->sortedDirectedLinksFromTags(), 0);
        if (show.memoLinks)
            append(quotation->sortedDirectedLinksFromMemos(), 2);
        if (show.quotationLinks) {
            append(quotation->sortedDirectedLinksFromQuotations(), 1);
            append(quotation->sortedDirectedLinksToQuotations(), 1);
        }
        // Groups are gathered in a set, so a group shared by two linked codes gives a single
        // label. A member that the filter of its kind refuses brings in none of its groups.
        const auto groupLabels = [&](const QSet<VKTEntity *> &members, int kind) {
            QSet<VKTEntity *> groups;
            for (VKTEntity *member : members)
                if (member && admitted(kind, member))
                    groups.unite(VKTEntityQueries::allGroups(member));
            QList<VKTEntity *> sorted(groups.begin(), groups.end());
            sortByName(sorted);
            // These associations are made anew at each collection. They find their earlier views
            // and widths only because LabelKey compares by value.
            for (VKTEntity *group : sorted)
                labelObjects.append(std::make_shared<VKTEntityAssociation>(quotation, group));
        };
        if (show.tagGroups)
            groupLabels(VKTQuotationQueries::linkedWithTags(quotation), 0);
        if (show.memoGroups)
            groupLabels(VKTQuotationQueries::linkedWithMemos(quotation), 2);
        // Has to come last: networks are looked up from the targets of the labels gathered so far
        // and from the quotation itself. A code whose labels are switched off or filtered out
        // therefore brings in no network of its own.
        if (show.networks) {
            QList<Platform::ManagedObject *> targets;
            for (const auto &object : std::as_const(labelObjects))
                if (auto *target = object->target())
                    targets.append(target);
            targets.append(quotation);
            QSet<VKTEntity *> networks;
            for (auto *target : std::as_const(targets))
                for (VKTEntity *network : networksRepresenting(target))
                    if (admitted(3, network))
                        networks.insert(network);
            QList<VKTEntity *> sorted(networks.begin(), networks.end());
            sortByName(sorted);
            for (VKTEntity *network : sorted)
                labelObjects.append(std::make_shared<VKTEntityAssociation>(quotation, network));
        }

        numbers[size_t(i)] = quint64(labelObjects.size());
        objects.insert(key, labelObjects);
        // Views are made for the quotations near the visible part only (the frame pass makes
        // the others when they come near). Those the last pass placed are brought up to date;
        // views left hidden by scrolling go, so a margin scrolled from end to end collects no
        // more views than one never scrolled.
        const auto old = oldBars.constFind(key);
        if (old != oldBars.cend() && placedBars.contains(old.value()))
            refreshViews(quotation, key, labelObjects, oldBars, oldLabels, oldStrips, bars, labels,
                         strips);
    }

    // Views of quotations and labels no longer shown go. A bar takes its own strip and labels
    // along: after scrolling from end to end every bar has views, and hiding each of its
    // children one by one cost more than the rest of the collection.
    QSet<QWidget *> goingBars;
    for (auto it = oldBars.cbegin(); it != oldBars.cend(); ++it)
        if (bars.value(it.key()) != it.value())
            goingBars.insert(it.value());
    // A child of a departing bar is left alone, as Qt deletes child widgets together with their
    // parent. Any other view is hidden first, because deleteLater would leave it on screen until
    // control returns to the event loop.
    const auto drop = [&goingBars](QWidget *view) {
        if (goingBars.contains(view->parentWidget()))
            return;
        view->hide();
        view->deleteLater();
    };
    for (auto it = oldLabels.cbegin(); it != oldLabels.cend(); ++it)
        if (!labels.contains(it.key()) || labels.value(it.key()) != it.value())
            drop(it.value());
    for (auto it = oldStrips.cbegin(); it != oldStrips.cend(); ++it)
        if (strips.value(it.key()) != it.value())
            drop(it.value());
    for (QWidget *bar : std::as_const(goingBars)) {
        bar->hide();
        bar->deleteLater();
    }

    QSet<Platform::View *> keptBars;
    keptBars.reserve(bars.size());
    for (VKTAnnotationView *bar : std::as_const(bars))
        keptBars.insert(bar);
    // Bars about to be deleted have to leave this list, since framePass calls hide() on the
    // entries it no longer places.
    m_placedBars.removeIf([&keptBars](Platform::View *view) { return !keptBars.contains(view); });
    // The new state goes into the members before the selection, highlight and layout steps, all of
    // which read it from there.
    m_annotationViews = std::move(bars);
    m_trackViews = std::move(strips);
    m_subAnnotationViews = std::move(labels);
    m_numberOfSubAnnotations = std::move(numbers);
    m_subAnnotationObjects = std::move(objects);
    // From here on updateLayout computes a real layout instead of merely sizing the content.
    m_collected = true;
    updateSelectedAnnotationViews();
    updateSelectedSubAnnotationViews();
    updateHighlightedSubAnnotationViews();
    // Invoked while m_updatingAnnotationViews is still up, so nothing that placing the views sets
    // off can schedule another collection.
    m_updateLayoutInvocation->invoke();
    m_updatingAnnotationViews = false;
}

// Brings the views of one quotation up to date, taking each from the old hashes or making it, and
// enters them in the new ones. The collection passes separate old and new hashes; framePass passes
// the same members as both, which works because each lookup copies a pointer before the insertion
// for that key.
VKTAnnotationView *VKTMarginView::refreshViews(
    VKTQuotation *quotation, const QuotationKey &key, const LabelObjects &labelObjects,
    const QHash<QuotationKey, VKTAnnotationView *> &oldBars,
    const QHash<LabelKey, VKTSubAnnotationView *> &oldLabels,
    const QHash<QuotationKey, VKTTrackView *> &oldStrips,
    QHash<QuotationKey, VKTAnnotationView *> &bars, QHash<LabelKey, VKTSubAnnotationView *> &labels,
    QHash<QuotationKey, VKTTrackView *> &strips)
{
    // A quotation without a colour gives an invalid QColor, which makes the bar fall back to its
    // default fill.
    const QColor color = quotation->color() ? quotation->color()->backgroundNSColor() : QColor();
    VKTAnnotationView *bar = oldBars.value(key);
    if (!bar) {
        bar = new VKTAnnotationView(Rect(), m_documentView);
        // Stays hidden until framePass has given it a frame and shows it in its place.
        bar->hide();
        // The context owns the quotation; the margin drops the bar when it goes.
        bar->setRepresentedObject(
            std::shared_ptr<Platform::Object>(std::shared_ptr<void>(), quotation));
    }
    bar->setColor(color);
    bars.insert(key, bar);

    for (const auto &object : labelObjects) {
        VKTSubAnnotationView *label = oldLabels.value(LabelKey { object });
        // The new hash may already hold the label if an equal association was met earlier in this
        // run; the one view is then used again rather than made twice.
        if (!label)
            label = labels.value(LabelKey { object });
        if (!label) {
            label = new VKTSubAnnotationView(Rect(), bar);
            label->setEntityAssociation(object);
            label->show();
        } else if (label->parentWidget() != bar) {
            // A label found under another bar moves to this one, as its frame is relative to its
            // parent and it has to be hidden and deleted along with the right bar.
            bar->addSubview(label);
        }
        // Set on reused labels as well, since the switch may have changed after they were made.
        label->setShowIcon(m_show.icons);
        label->update();
        // Looked up by contains first and then by value, so a selected association still matches
        // once a collection has replaced its object with an equal one.
        label->setSelected(m_selectedAssociations.contains(object)
                           || std::any_of(m_selectedAssociations.cbegin(),
                                          m_selectedAssociations.cend(),
                                          [&object](const LabelObject &selected) {
                                              return LabelKey { selected } == LabelKey { object };
                                          }));
        label->setHighlighted(m_highlightedAssociation
                              && label->entityAssociation() == m_highlightedAssociation);
        labels.insert(LabelKey { object }, label);
    }

    VKTTrackView *strip = oldStrips.value(key);
    if (!strip) {
        strip = new VKTTrackView(Rect(), bar);
        strip->setRepresentedObject(bar->representedObject());
        strip->show();
    } else if (strip->parentWidget() != bar) {
        bar->addSubview(strip);
    }
    const VKTLayer *layer = quotation->layer();
    const VKTDocument *document = layer ? layer->document() : nullptr;
    // Quotation 7 of document 3, named Intro, reads "3:7 Intro"; without a layer or document the
    // first number is 0. The display name is put in last, so that a percent sign followed by a
    // digit inside it is not taken for a place marker.
    strip->setName(u"%1:%2 %3"_s.arg(document ? document->numberValue() : 0)
                       .arg(quotation->numberValue())
                       .arg(quotation->displayName()));
    strip->setColor(color);
    strip->setSelected(m_selectedQuotations.contains(quotation));
    strip->setHighlighted(m_highlightedQuotation.get() == quotation);
    strips.insert(key, strip);
    return bar;
}

// --- Layout
// ---------------------------------------------------------------------------------------

double VKTMarginView::widthOfSubAnnotationObject(const LabelObject &object) const
{
    // A missing object gets the width of an empty title and is not entered in the cache.
    if (!object)
        return VKTMarginLayout::widthForTitle(0);
    // Widths are kept per icon setting, because the measurement depends on it. The cache fills as
    // the layout asks for widths, and updateAnnotationViews removes what has gone stale.
    auto &cache = m_labelWidths[m_show.icons ? 1 : 0];
    const LabelKey key { object };
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return found.value();
    ++m_counters.labelsMeasured;
    const double width = VKTMarginLayout::widthForTitle(
        VKTSubAnnotationView::widthWithEntityAssociation(object.get(), m_show.icons));
    cache.insert(key, width);
    return width;
}

// Computes tracks and extents from the ranges the data source gives, then runs the frame pass.
// Without a source, quotations or a first collection only the frame pass runs. If compute refuses
// the input, neither happens, and the earlier layout and frames stay in place.
void VKTMarginView::updateLayout()
{
    // To be lowered on each way out: as long as it is up, checkedRangeChange starts no layout.
    m_updatingLayout = true;
    ++m_counters.layouts;
    if (!m_dataSource || m_quotations.isEmpty()) {
        updateAnnotationViewFrames();
        m_updatingLayout = false;
        return;
    }
    // Before the first collection the content still takes the scroll range's height, so the
    // clip view can already go where the owner scrolls it.
    if (!m_collected) {
        updateAnnotationViewFrames();
        m_updatingLayout = false;
        return;
    }

    VKTMarginLayout::Input input;
    input.locationRange = m_locationRange;
    input.scrollRange = m_scrollRange;
    input.flipped = isFlipped();
    input.numberOfSubAnnotations = m_numberOfSubAnnotations;
    input.ranges.reserve(size_t(m_quotations.size()));
    // A null quotation keeps its place with an empty range, so that the indexes of those after it
    // do not shift.
    for (VKTQuotation *quotation : std::as_const(m_quotations))
        input.ranges.push_back(
            quotation ? m_dataSource->marginViewLocationRangeForQuotation(this, quotation)
                      : VKTLocationRange { 0, 0 });
    input.showsAnyLabelKind = m_show.tagLinks || m_show.memoLinks || m_show.quotationLinks
        || m_show.tagGroups || m_show.memoGroups || m_show.networks;
    input.minimumSubAnnotationWidth = m_minimumSubAnnotationWidth;
    input.maximumSubAnnotationWidth = m_maximumSubAnnotationWidth;
    const QList<VKTQuotation *> quotations = m_quotations;
    // compute calls this with an index into quotations and a position in that quotation's label
    // list. The list is captured by reference, so the callback must not be kept beyond this
    // method. A null quotation or an index out of range measures 0.
    input.labelWidth = [this, &quotations](quint64 quotation, quint64 label) {
        VKTQuotation *q = quotations.value(qsizetype(quotation));
        if (!q)
            return 0.0;
        const auto found = m_subAnnotationObjects.constFind(keyFor(q));
        if (found == m_subAnnotationObjects.cend() || qsizetype(label) >= found->size())
            return 0.0;
        return widthOfSubAnnotationObject(found->at(qsizetype(label)));
    };

    VKTMarginLayout::Refusal refusal = VKTMarginLayout::Refusal::None;
    auto result = VKTMarginLayout::compute(input, &refusal);
    if (!result) {
        m_updatingLayout = false;
        return;
    }
    m_layout = std::move(result);
    // Kept beside the layout because its indexes refer to this very list, whatever m_quotations
    // holds later. An entry can read as null once its quotation is gone.
    m_layoutQuotations.assign(quotations.cbegin(), quotations.cend());
    updateAnnotationViewFrames();
    m_updatingLayout = false;
}

// --- Frame pass ---------------------------------------------------------------------------------

void VKTMarginView::updateAnnotationViewFrames()
{
    // Setting the content size scrolls the clip view at once, which asks for a pass again: that
    // request runs once after this pass, never inside it.
    if (m_updatingAnnotationViewFrames) {
        m_framePassRequested = true;
        return;
    }
    int rounds = 0;
    // Two rounds at most. The second settles what the first caused by resizing the content, such
    // as a scroll bar that comes or goes. A request made during the second is dropped, so two
    // sizes that keep setting each other off cannot loop for ever.
    do {
        m_framePassRequested = false;
        framePass();
    } while (m_framePassRequested && ++rounds < 2);
    m_framePassRequested = false;
    // The report held back during the pass goes out here, once, however many bounds changes came
    // in meanwhile.
    if (std::exchange(m_scrollPositionRequested, false))
        updateScrollPosition();
}

// Sizes the content, asks the layout for frames, places the bars near the visible part and hides
// those no longer near. Sizing has to come first because it can move the clip view, whose bounds
// decide which bars are near.
void VKTMarginView::framePass()
{
    m_updatingAnnotationViewFrames = true;
    ++m_counters.framePasses;
    // With a clip view 200 wide and a layout 260 wide the content becomes 260 wide, and a scroll
    // range from 100 to 900 makes it 800 high.
    const double maxWidth = m_layout ? m_layout->maxWidth : 0;
    // As wide as the clip view, not the margin: with the vertical scroll bar shown the clip view
    // is narrower, and content of the margin's width would bring a horizontal bar with it.
    const Platform::Size contentSize { std::max(m_clipView->bounds().size.width, maxWidth),
                                       std::abs(m_scrollRange.maximum - m_scrollRange.minimum) };
    // An infinite scroll range leaves the content at its last frame.
    const bool finiteSize = std::isfinite(contentSize.width) && std::isfinite(contentSize.height);
    // The content starts at the clip view's document origin, flipped or not.
    if (finiteSize && !(m_documentView->frame() == Rect({ 0, 0 }, contentSize)))
        m_documentView->setFrame(Rect({ 0, 0 }, contentSize));
    if (m_documentView->isFlipped() != isFlipped()) {
        m_documentView->setFlipped(isFlipped());
        m_scrollView->setDocumentView(m_documentView);
    }
    if (!m_dataSource || !m_layout || m_layout->sortedQuotations.empty()) {
        // The flag has to come down here too: left up, every later call would be turned into a
        // request and no pass would run again.
        m_updatingAnnotationViewFrames = false;
        return;
    }

    VKTMarginLayout::FrameInput input;
    input.flipped = isFlipped();
    input.boundsWidth = bounds().size.width;
    input.visibleRect = m_clipView->bounds();
    input.scrollRange = m_scrollRange;
    // A factor of zero or less is replaced by 1, so the frames are always computed with a positive
    // scale.
    input.backingScale = backingScaleFactor() > 0 ? backingScaleFactor() : 1;
    const VKTMarginLayout::Frames frames = VKTMarginLayout::frames(*m_layout, input);

    // Views are placed, and made, only for bars whose extent meets the visible part widened by
    // its height each way; the others leave the content view.
    const Rect visible = input.visibleRect;
    // With the visible part at y 1000 and 400 high, the bars that reach into 600 to 1800 are
    // placed. Bars that merely touch a limit are included.
    const double nearTop = visible.origin.y - visible.size.height;
    const double nearBottom = visible.origin.y + 2 * visible.size.height;
    QList<Platform::View *> placed;
    for (const VKTMarginLayout::BarFrame &frame : frames.bars) {
        if (frame.bar.origin.y + frame.bar.size.height < nearTop || frame.bar.origin.y > nearBottom)
            continue;
        // position counts in the layout's sorted order; sortedQuotations turns it into an index of
        // m_layoutQuotations.
        const quint64 index = m_layout->sortedQuotations[size_t(frame.position)];
        // Held weakly: a quotation freed before the next layout is skipped.
        VKTQuotation *quotation
            = index < m_layoutQuotations.size() ? m_layoutQuotations[index].get() : nullptr;
        if (!quotation)
            continue;
        const QuotationKey key = keyFor(quotation);
        VKTAnnotationView *bar = m_annotationViews.value(key);
        const auto objects = m_subAnnotationObjects.constFind(key);
        if (!bar) {
            // No remembered labels means that the last collection did not include this quotation,
            // so no views are made for it.
            if (objects == m_subAnnotationObjects.cend())
                continue;
            bar = refreshViews(quotation, key, *objects, m_annotationViews, m_subAnnotationViews,
                               m_trackViews, m_annotationViews, m_subAnnotationViews, m_trackViews);
        }
        bar->setZOrder(qint64(frame.zOrder));
        // Frames are written only where they differ, which spares needless moves and repaints
        // while scrolling.
        if (!(bar->frame() == frame.bar))
            bar->setFrame(frame.bar);
        if (VKTTrackView *strip = m_trackViews.value(key))
            if (!(strip->frame() == frame.nameStrip))
                strip->setFrame(frame.nameStrip);
        if (objects != m_subAnnotationObjects.cend()) {
            // Counts just the labels that have a view, so a missing one does not use up a number.
            quint64 n = 0;
            const double height = frame.bar.size.height;
            for (const auto &object : *objects) {
                VKTSubAnnotationView *label = m_subAnnotationViews.value(LabelKey { object });
                if (!label)
                    continue;
                // labelFrame gives the place within the bar for the track's width; the width is
                // then replaced by the one the layout worked out for this bar's labels.
                Rect labelFrame = VKTMarginLayout::labelFrame(n++, height, frame.trackWidth);
                labelFrame.size.width = frame.labelWidth;
                if (!(label->frame() == labelFrame))
                    label->setFrame(labelFrame);
            }
        }
        placed.append(bar);
    }

    // The bars are already in ascending zOrder: the content view shows exactly them, in order.
    // Compared element by element: QList's own comparison hands memcmp a null pointer when one
    // of two empty lists never allocated.
    if (m_placedBars.size() != placed.size()
        || !std::equal(m_placedBars.cbegin(), m_placedBars.cend(), placed.cbegin())) {
        const QSet<Platform::View *> keep(placed.begin(), placed.end());
        for (Platform::View *view : std::as_const(m_placedBars))
            if (!keep.contains(view))
                view->hide();
        for (Platform::View *view : std::as_const(placed)) {
            if (view->parentWidget() != m_documentView)
                m_documentView->addSubview(view);
            // Each view is raised in turn, and the last one raised lies on top, so the ascending
            // order of the list becomes the stacking order. show() is needed for bars just made
            // and for those hidden when they were scrolled away.
            view->raise();
            view->show();
        }
        m_placedBars = placed;
    }

    // Applies the width rule again now that the bars are in place; the method reads the clip
    // view's present width and ignores its argument.
    resizeWithOldSuperviewSize(bounds().size);
    // Lowered before the deferred blocks run, because a block may scroll and then needs a frame
    // pass of its own.
    m_updatingAnnotationViewFrames = false;
    // Loaded once the layout has bars to place, whether they are in view or not.
    if (!frames.bars.empty()) {
        m_loadingMargin = false;
        runDeferredBlocksAfterLoading();
    }
}

// --- Selection, highlight, scrolling
// -----------------------------------------------------------------

void VKTMarginView::updateSelectedAnnotationViews()
{
    for (auto it = m_trackViews.cbegin(); it != m_trackViews.cend(); ++it) {
        // The key may have outlived its quotation; a strip left without one is shown unselected.
        auto *quotation = static_cast<VKTQuotation *>(it.key().object());
        it.value()->setSelected(quotation && m_selectedQuotations.contains(quotation));
    }
}

void VKTMarginView::updateSelectedSubAnnotationViews()
{
    for (auto it = m_subAnnotationViews.cbegin(); it != m_subAnnotationViews.cend(); ++it) {
        bool selected = false;
        // Compared by value as in refreshViews, so both give the same answer for a label whichever
        // of them ran last.
        for (const auto &object : std::as_const(m_selectedAssociations))
            if (LabelKey { object } == it.key()) {
                selected = true;
                break;
            }
        it.value()->setSelected(selected);
    }
}

void VKTMarginView::updateHighlightedSubAnnotationViews()
{
    for (auto it = m_subAnnotationViews.cbegin(); it != m_subAnnotationViews.cend(); ++it)
        it.value()->setHighlighted(m_highlightedAssociation
                                   && it.value()->entityAssociation() == m_highlightedAssociation);
}

void VKTMarginView::updateScrollPosition()
{
    if (!m_updatingScrollLocation) {
        m_updatingScrollLocation = true;
        // The reverse of the sum in synchroniseClipView: a range that begins at 100 and a clip
        // view at y 250 give location 350.
        const double location
            = m_scrollRange.minimum + (m_clipView ? m_clipView->bounds().origin.y : 0);
        if (!std::isnan(location))
            m_scrollLocation = location;
        m_updatingScrollLocation = false;
    }
    // Told even when the flag was up and m_scrollLocation stayed as it was, so the delegate also
    // hears of scrolling that setScrollLocation began.
    if (m_delegate)
        m_delegate->marginViewDidChangeScrollLocation(this, m_scrollLocation);
}

// Fits the content's width alone and keeps its height, which framePass takes from the scroll
// range. The content is as wide as the clip view or, if that is wider, the layout.
void VKTMarginView::resizeWithOldSuperviewSize(const Platform::Size &)
{
    const double width
        = std::max(m_layout ? m_layout->maxWidth : 0, m_clipView->bounds().size.width);
    const Platform::Size size { width, m_documentView->frame().size.height };
    if (std::isfinite(width) && !(m_documentView->frame() == Rect({ 0, 0 }, size)))
        m_documentView->setFrame(Rect({ 0, 0 }, size));
}

void VKTMarginView::viewDidChangeBackingProperties()
{
    WZView::viewDidChangeBackingProperties();
    // The backing scale enters only through the frame pass's input, so the layout itself need not
    // be computed again.
    updateAnnotationViewFrames();
}

void VKTMarginView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    placeScrollView();
}

// Limits the height of the scroll view without resizing the margin. A negative value means no
// limit, as placeScrollView applies only values from 0 on. NaN is ignored and the earlier limit
// kept.
void VKTMarginView::setShownHeight(double height)
{
    if (std::isnan(height) || height == m_shownHeight)
        return;
    m_shownHeight = height;
    placeScrollView();
}

void VKTMarginView::placeScrollView()
{
    int height = this->height();
    // In a margin 500 high a limit of 300.4 gives 300, and one of 600 gives 500, since the scroll
    // view never exceeds the margin.
    if (m_shownHeight >= 0)
        height = std::min(height, int(std::lround(m_shownHeight)));
    const QRect wanted(0, 0, width(), std::max(0, height));
    if (m_scrollView->geometry() != wanted)
        m_scrollView->setGeometry(wanted);
}

// Runs the block at once if the margin is installed and not loading. Otherwise the block is kept
// for runDeferredBlocksAfterLoading, which framePass calls when the layout has bars; while there
// are none, it goes on waiting. Kept blocks run in the order they were handed in.
void VKTMarginView::performAfterLoading(std::function<void()> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (isInstalled() && !m_loadingMargin) {
        block();
        return;
    }
    m_blocksAfterLoading.push_back(std::move(block));
}

void VKTMarginView::runDeferredBlocksAfterLoading()
{
    if (m_blocksAfterLoading.empty())
        return;
    // The list is taken out before the first block runs, so a block that calls performAfterLoading
    // can append to the member without disturbing this loop.
    const auto blocks = std::exchange(m_blocksAfterLoading, {});
    for (const auto &block : blocks)
        block();
}

// Scrolls by the quotation's place in the layout and not by its view, so it also reaches bars that
// are far away and have no view yet. The work waits until loading is done, and margin and
// quotation are both held weakly, as either may be gone by then.
void VKTMarginView::scrollToQuotation(VKTQuotation *quotation, bool animated)
{
    TAVREL_PARAMETER_ASSERT(quotation);
    QPointer<VKTMarginView> self(this);
    Platform::WeakRef<VKTQuotation> weak(quotation);
    performAfterLoading([self, weak, animated] {
        VKTQuotation *quotation = weak.get();
        if (!self || !quotation)
            return;
        // A collection that is running (the blocks wait for its frame pass) counts as done: it
        // stays marked as scheduled until it returns, and running it again inside itself would
        // collect twice.
        WZDelayedInvocation *collection = self->m_updateAnnotationViewsInvocation.get();
        // A pending collection would change the layout, so it is run first and the position is
        // read from the result.
        if (!self->m_layout || (collection->isPending() && !collection->isExecuting()))
            collection->invoke();
        const auto &layout = self->m_layout;
        if (!layout || self->m_quotations.isEmpty())
            return;
        // Two steps lead to the position: from the quotation to its index in the layout's input,
        // then from that index to its place in the sorted order, by which tracks and extents are
        // stored.
        const auto &held = self->m_layoutQuotations;
        const auto at = std::find_if(held.cbegin(), held.cend(),
                                     [quotation](const auto &q) { return q.get() == quotation; });
        if (at == held.cend())
            return;
        const qsizetype input = qsizetype(at - held.cbegin());
        const auto found = std::find(layout->sortedQuotations.begin(),
                                     layout->sortedQuotations.end(), quint64(input));
        if (found == layout->sortedQuotations.end())
            return;
        const size_t position = size_t(found - layout->sortedQuotations.begin());
        const quint64 track = layout->tracks[position];
        const double lo = layout->minExtendedViewLocations[position];
        const double hi = layout->maxExtendedViewLocations[position];
        // A quotation without a track or without extent has no place to scroll to. Written as !(hi
        // > lo), the test also catches NaN.
        if (track == VKTMarginLayout::NoTrack || track == VKTMarginLayout::Unassigned || !(hi > lo))
            return;
        // A track number packs a track and a subtrack, with 20 subtracks to a track: 43 is track
        // 2, subtrack 3, so x is the position of track 2 plus three times SubtrackSpacing.
        const quint64 t = track / 20, u = track % 20;
        TAVREL_SOFT_ASSERT_MSG(t < layout->trackPositions.size() && t < layout->trackWidths.size(),
                               u"Missing value"_s, return );
        const Rect rect(layout->trackPositions[t] + double(u) * VKTMarginLayout::SubtrackSpacing,
                        lo, layout->trackWidths[t], hi - lo);
        // The rectangle is multiplied into device pixels, snapped there and divided back, so at
        // scale 2 its edges may lie on half points.
        const double scale = self->backingScaleFactor() > 0 ? self->backingScaleFactor() : 1;
        Rect snapped = WZSnapRect(Rect(rect.origin.x * scale, rect.origin.y * scale,
                                       rect.size.width * scale, rect.size.height * scale),
                                  WZSnapModeCeil, false);
        snapped = Rect(snapped.origin.x / scale, snapped.origin.y / scale,
                       snapped.size.width / scale, snapped.size.height / scale);
        VKTCenteredScroll::scrollRectToVisibleCenteredOn(self->m_documentView, snapped, animated);
    });
}
