#include "NavigatorsUI/VKTEntitiesExplorerArea.h"

#include "Areas/NSView+VKTIdentifier.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTConcreteEntityFilter.h"

#include <QGridLayout>
#include <QHeaderView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Whether \a objects hold an entity of a kind the kind rows count (documents, codes, memos,
// networks, groups).
bool changesKindCounts(const QList<Platform::ManagedObject *> &objects)
{
    return std::any_of(objects.cbegin(), objects.cend(), [](Platform::ManagedObject *object) {
        return dynamic_cast<VKTDocument *>(object) || dynamic_cast<VKTTag *>(object)
            || dynamic_cast<VKTMemo *>(object) || dynamic_cast<VKTNetwork *>(object)
            || dynamic_cast<VKTEntityGroup *>(object);
    });
}

const QString columnIdentifier = u"VKTExplorerColumnCompact"_s;

QString columnTitle(VKTEntitiesExplorerViewMode mode)
{
    switch (mode) {
    case VKTEntitiesExplorerViewModeProject:
    case VKTEntitiesExplorerViewModeCodeCooccurrence:
        return VKTLocalization::VKTLocalizedString("Objects", u"Objects"_s);
    case VKTEntitiesExplorerViewModeCodeForest:
        return VKTLocalization::VKTLocalizedString("Codes", u"Codes"_s);
    default:
        return {};
    }
}

// The kinds whose rows rename their entity in place: project, document, user, quotation, memo,
// code, relation, group, network.
bool isRenamedInPlace(VKTEntityType type)
{
    switch (qint64(type)) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
        return true;
    default:
        return false;
    }
}

VKTProjectController *requiredController(VKTProjectController *controller)
{
    TAVREL_ASSERT(controller != nullptr, Platform::invalidParameterMessage("projectController"));
    return controller;
}

} // namespace

VKTEntitiesExplorerAreaDelegate::~VKTEntitiesExplorerAreaDelegate() = default;

const Platform::ObjectClass &VKTEntitiesExplorerArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntitiesExplorerArea>(u"VKTEntitiesExplorerArea"_s)
              .readOnly(u"selectedEntities"_s, &VKTEntitiesExplorerArea::selectedEntities)
              .build();
    return info;
}

VKTEntitiesExplorerArea::VKTEntitiesExplorerArea(VKTProjectController *projectController,
                                                 VKTEntitiesExplorerViewMode viewMode,
                                                 bool headerHidden, bool bordered,
                                                 const QColor &backgroundColor)
    : m_projectController(requiredController(projectController))
    , m_context(projectController->managedObjectContext())
    , m_tree(projectController->project(), m_context.get(), viewMode)
    , m_items([this](const QVariant &object) { return m_tree.childrenOfObject(object); })
    , m_headerHidden(headerHidden)
    , m_bordered(bordered)
    , m_backgroundColor(backgroundColor)
{
    setMinSize(QSizeF(260, 20));
    QPointer<VKTEntitiesExplorerArea> weak(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weak] {
            if (weak)
                weak->updateView();
        },
        u"VKTEntitiesExplorerArea UVI"_s);
    addActionHandler(u"copy:"_s, [weak](QObject *) {
        if (weak)
            weak->copy();
    });
    addActionHandler(u"editComment:"_s, [weak](QObject *sender) {
        if (weak)
            weak->editComment(sender);
    });
}

VKTEntitiesExplorerArea::~VKTEntitiesExplorerArea()
{
    m_updateViewInvocation->cancel();
    for (quint64 token : std::as_const(m_observerTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_outlineView) {
        m_outlineView->setOutlineDataSource(nullptr);
        m_outlineView->setOutlineDelegate(nullptr);
    }
}

void VKTEntitiesExplorerArea::loadView()
{
    auto *view = new WZView(Platform::Rect(0, 0, 200, 200));
    auto *layout = new QGridLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *outline = new VKTOutlineView(view);
    m_outlineView = outline;
    VKTIdentifier::vkt_setIdentifier(
        outline, areaIdentifier().isEmpty() ? u"VKTEntitiesExplorer"_s : areaIdentifier());
    outline->setRowHeight(18);
    outline->setAllowsMultipleSelection(m_allowsMultipleSelection);
    outline->setAllowsEmptySelection(true);
    if (m_headerHidden)
        outline->horizontalHeader()->hide();
    outline->setFrameShape(m_bordered ? QFrame::StyledPanel : QFrame::NoFrame);
    outline->setAlternatingRowColors(!m_backgroundColor.isValid());
    if (m_backgroundColor.isValid()) {
        QPalette palette = outline->palette();
        palette.setColor(QPalette::Base, m_backgroundColor);
        outline->setPalette(palette);
    }
    auto column = std::make_unique<Platform::TableColumn>(columnIdentifier);
    column->setTitle(columnTitle(viewMode()));
    column->setHeaderToolTip(columnTitle(viewMode()));
    column->setEditable(true);
    column->setMinWidth(30);
    column->setDataCell(std::make_unique<VKTCompactEntityTableCellView>());
    outline->setOutlineTableColumn(outline->addTableColumn(std::move(column)));
    outline->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(outline, 0, 0);

    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), view);
    m_placeholderView = placeholder;
    placeholder->setImage(m_placeholderImage);
    placeholder->setString(m_placeholderString);
    placeholder->setSecondaryString(m_placeholderSecondaryString);
    placeholder->setEdgeInsets(m_placeholderEdgeInsets);
    layout->addWidget(placeholder, 0, 0);
    placeholder->hide();

    // Expanding or collapsing holds every pausable delayed invocation back for a second, so
    // that a refresh does not redraw the outline under the disclosure.
    connect(outline, &Platform::OutlineView::itemDidExpand, this,
            [] { WZDelayedInvocationRegisterPauseWithDuration(1.0); });
    connect(outline, &Platform::OutlineView::itemDidCollapse, this,
            [] { WZDelayedInvocationRegisterPauseWithDuration(1.0); });

    QPointer<VKTEntitiesExplorerArea> weak(this);
    outline->setDoubleAction([weak](Platform::TableView *table) {
        if (weak)
            weak->doubleClickRow(table->clickedRow());
    });

    setView(view);
    installDropDestination();
    outline->setOutlineDataSource(this);
    outline->setOutlineDelegate(this);

    updateView();
    if (m_items.rootItems().size() == 1)
        outline->expandItem(m_items.rootItems().front().get());

    if (m_context) {
        auto &center = Platform::NotificationCenter::defaultCenter();
        m_observerTokens.append(center.addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context.get(),
            [weak](const Platform::Notification &notification) {
                if (!weak)
                    return;
                const QList<Platform::ManagedObject *> deleted
                    = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);
                const QList<Platform::ManagedObject *> inserted
                    = Platform::objectsInNotification(notification, Platform::NSInsertedObjectsKey);
                weak->contextObjectsDidChange(
                    deleted, changesKindCounts(inserted) || changesKindCounts(deleted));
            }));
        if (const auto queries = VKTComputationQueries::queryContext(m_context.get())) {
            m_observerTokens.append(
                center.addObserver(VKTComputationQueryContextDidFinishComputation, queries.get(),
                                   [weak](const Platform::Notification &) {
                                       if (weak)
                                           weak->scheduleUpdateView();
                                   }));
        }
    }
}

void VKTEntitiesExplorerArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    for (quint64 token : std::as_const(m_observerTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observerTokens.clear();
    if (m_outlineView) {
        m_outlineView->setOutlineDataSource(nullptr);
        m_outlineView->setOutlineDelegate(nullptr);
    }
}

void VKTEntitiesExplorerArea::setRootEntities(const std::optional<QList<VKTEntity *>> &entities)
{
    if (entities == m_tree.rootEntities())
        return;
    m_tree.setRootEntities(entities);
    if (isViewLoaded())
        updateView();
}

void VKTEntitiesExplorerArea::setSearchString(const QString &text)
{
    if (text == m_tree.searchString())
        return;
    m_tree.setSearchString(text);
    scheduleUpdateView();
}

void VKTEntitiesExplorerArea::setConcreteEntityFilters(
    const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters)
{
    const auto &current = m_tree.concreteEntityFilters();
    const bool same = current.size() == filters.size()
        && std::equal(current.begin(), current.end(), filters.begin(),
                      [](const auto &a, const auto &b) {
                          return a == b || (a && b && a->isEqual(*b));
                      });
    if (same)
        return;
    m_tree.setConcreteEntityFilters(filters);
    scheduleUpdateView();
}

void VKTEntitiesExplorerArea::scheduleUpdateView()
{
    if (!m_updatingView)
        m_updateViewInvocation->schedule();
}

bool VKTEntitiesExplorerArea::isUpdateScheduled() const
{
    return m_updateViewInvocation->isPending();
}

void VKTEntitiesExplorerArea::contextObjectsDidChange(
    const QList<Platform::ManagedObject *> &deleted, bool kindCountsChange)
{
    // Deleted entities leave the selection at once, before their rows go at the refresh; the
    // rows stay selected as they are.
    if (!deleted.isEmpty() && !m_selectedEntities.isEmpty()) {
        const QSet<Platform::ManagedObject *> gone(deleted.begin(), deleted.end());
        QList<VKTEntity *> kept;
        for (VKTEntity *entity : std::as_const(m_selectedEntities)) {
            if (!gone.contains(entity))
                kept.append(entity);
        }
        if (kept.size() != m_selectedEntities.size()) {
            m_updatingSelectedEntities = true;
            setSelectedEntities(kept);
            m_updatingSelectedEntities = false;
        }
    }
    // The rows of the change exist only after the refresh it schedules: blocks waiting for
    // loading run then (a dropped folder's new documents are selected in their rows).
    m_loadingEntities = true;
    scheduleUpdateView();
    // The counts beside the kind rows are read as they are drawn: drawn again now, they follow
    // the change at once, as the inspector's counts do, while the rows wait for the refresh
    // (coalesced, and held back for a second after any expansion in the process). A coding,
    // which adds no entity of a counted kind, draws nothing more.
    if (m_outlineView && kindCountsChange)
        m_outlineView->viewport()->update();
}

void VKTEntitiesExplorerArea::updateView()
{
    if (m_updatingView)
        return;
    m_updatingView = true;
    ++m_refreshes;
    m_tree.beginRefresh();
    // The replaced items stay alive until the outline has let go of them.
    const VKTEntitiesExplorerItemTree::Reload reload = m_items.reload();
    if (m_outlineView) {
        if (reload.rootsChanged) {
            m_outlineView->reloadOutline();
        } else {
            for (const auto &item : reload.changedItems)
                m_outlineView->reloadItem(item.get(), true);
        }
        // The numbers beside the rows are read as they are drawn and change with no row coming
        // or going (a computation finished, a coding made): the rows shown are drawn again.
        m_outlineView->viewport()->update();
    }
    m_tree.endRefresh();
    updatePlaceholderView();
    m_updatingView = false;
    m_loadingEntities = false;
    QPointer<VKTEntitiesExplorerArea> weak(this);
    WZBlocks::performBlockOnMainThread(
        [weak] {
            if (weak)
                weak->didFinishLoading();
        },
        0.1);
}

void VKTEntitiesExplorerArea::didFinishLoading()
{
    performDeferredBlocksAfterLoading();
    if (m_delegate)
        m_delegate->entitiesExplorerAreaDidFinishLoadingEntities(this);
}

void VKTEntitiesExplorerArea::performAfterLoading(std::function<void()> block)
{
    TAVREL_ASSERT(bool(block), Platform::invalidParameterMessage("block"));
    if (isViewLoaded() && !m_loadingEntities) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

void VKTEntitiesExplorerArea::performDeferredBlocksAfterLoading()
{
    if (m_blocksAfterLoading.isEmpty() || m_loadingEntities)
        return;
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const auto &block : blocks)
        block();
}

void VKTEntitiesExplorerArea::updatePlaceholderView()
{
    if (!m_placeholderView)
        return;
    bool hidden = true;
    if (const auto &roots = m_tree.rootEntities()) {
        hidden = !roots->isEmpty();
    } else if (viewMode() == VKTEntitiesExplorerViewModeCodeForest) {
        VKTProject *project = m_tree.project();
        hidden = project && !project->tags().isEmpty();
    } else if (viewMode() > VKTEntitiesExplorerViewModeCodeCooccurrence) {
        return;
    }
    m_placeholderView->setVisible(!hidden);
}

void VKTEntitiesExplorerArea::setPlaceholderImage(const QPixmap &image)
{
    m_placeholderImage = image;
    if (m_placeholderView)
        m_placeholderView->setImage(image);
}

void VKTEntitiesExplorerArea::setPlaceholderString(const QString &string)
{
    if (string == m_placeholderString)
        return;
    m_placeholderString = string;
    if (m_placeholderView)
        m_placeholderView->setString(string);
}

void VKTEntitiesExplorerArea::setPlaceholderSecondaryString(const QString &string)
{
    if (string == m_placeholderSecondaryString)
        return;
    m_placeholderSecondaryString = string;
    if (m_placeholderView)
        m_placeholderView->setSecondaryString(string);
}

void VKTEntitiesExplorerArea::setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets)
{
    if (insets == m_placeholderEdgeInsets)
        return;
    m_placeholderEdgeInsets = insets;
    if (m_placeholderView)
        m_placeholderView->setEdgeInsets(insets);
}

bool VKTEntitiesExplorerArea::isPlaceholderShown() const
{
    return m_placeholderView && !m_placeholderView->isHidden();
}

bool VKTEntitiesExplorerArea::isEmpty() const
{
    return !m_outlineView || m_outlineView->numberOfRows() == 0;
}

const VKTEntitiesExplorerItemList &
VKTEntitiesExplorerArea::childrenOfExplorerItem(VKTEntitiesExplorerItem *item)
{
    return m_items.childrenOfItem(item->shared_from_this());
}

qint64 VKTEntitiesExplorerArea::rowForObject(const QVariant &object) const
{
    if (!m_outlineView)
        return -1;
    Platform::Object *wanted = Platform::objectFromVariant(object);
    const qint64 rows = m_outlineView->numberOfRows();
    for (qint64 row = 0; row < rows; ++row) {
        VKTEntitiesExplorerItem *item = itemAtRow(row);
        if (!item)
            continue;
        if (wanted ? Platform::objectFromVariant(item->representedObject()) == wanted
                   : VKTEntitiesExplorerIsSameObject(item->representedObject(), object))
            return row;
    }
    return -1;
}

VKTEntitiesExplorerItem *VKTEntitiesExplorerArea::itemAtRow(qint64 row) const
{
    return m_outlineView ? itemOf(m_outlineView->itemAtRow(row)) : nullptr;
}

qint64 VKTEntitiesExplorerArea::numberOfChildrenOfItem(Platform::OutlineView *, void *item)
{
    if (!item)
        return m_items.rootItems().size();
    return childrenOfExplorerItem(itemOf(item)).size();
}

void *VKTEntitiesExplorerArea::childOfItem(Platform::OutlineView *, qint64 index, void *item)
{
    const VKTEntitiesExplorerItemList &children
        = item ? childrenOfExplorerItem(itemOf(item)) : m_items.rootItems();
    return index >= 0 && index < children.size() ? children[index].get() : nullptr;
}

bool VKTEntitiesExplorerArea::isItemExpandable(Platform::OutlineView *, void *item)
{
    // Asking loads the children: every row shown has its list computed.
    return item && !childrenOfExplorerItem(itemOf(item)).isEmpty();
}

QVariant VKTEntitiesExplorerArea::objectValueForTableColumn(Platform::OutlineView *,
                                                            Platform::TableColumn *, void *item)
{
    return item ? m_tree.titleOfObject(itemOf(item)->representedObject()) : QVariant();
}

bool VKTEntitiesExplorerArea::shouldEditTableColumn(Platform::OutlineView *,
                                                    Platform::TableColumn *, void *item)
{
    if (!item)
        return false;
    // Only a row that is the entity itself renames it (not a link row, a kind item or a term).
    auto *own = Platform::objectCast<VKTEntity>(itemOf(item)->representedObject());
    return own && isRenamedInPlace(own->entityType());
}

void VKTEntitiesExplorerArea::willDisplayCell(Platform::OutlineView *,
                                              Platform::TextFieldCell *cell,
                                              Platform::TableColumn *, void *item)
{
    auto *compact = dynamic_cast<VKTCompactEntityTableCellView *>(cell);
    if (!compact || !item)
        return;
    const QVariant &object = itemOf(item)->representedObject();
    VKTEntity *entity = m_tree.entityOfObject(object);
    const QString iconName = m_tree.iconNameOfObject(object);
    if (!iconName.isEmpty()) {
        compact->setIconImage(VKTEntityIcons::namedIcon(iconName));
        compact->setDisabledIconImage(QImage());
    } else {
        compact->setIconImage(entity ? VKTEntityView::iconImageOfEntity(entity) : QImage());
        compact->setDisabledIconImage(entity ? VKTEntityView::disabledIconImageOfEntity(entity)
                                             : QImage());
    }
    compact->setColor(entity ? VKTEntityView::NSColorOfEntity(entity) : QColor());
    compact->setNumberObject(entity ? VKTEntityView::numberOfEntity(entity) : QVariant());
    compact->setSuffixObject(entity ? VKTEntityView::suffixForEntity(entity) : QVariant());
    compact->setSuffixTooltip(entity ? VKTEntityView::suffixTooltipForEntity(entity) : QString());
    compact->setAdHoc(entity && VKTEntityView::entityIsAdHocNetwork(entity));
    compact->setNameEditable(shouldEditTableColumn(nullptr, nullptr, item));
    compact->updateTextColors();
}
