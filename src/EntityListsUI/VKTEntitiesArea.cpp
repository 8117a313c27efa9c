/*
 * Lists the entities of one result type in a table and keeps selection, checks, sorting and
 * grouping in step with it. A new query filter or fetch predicate goes into a fetched results
 * controller and schedules a delayed fetch; the controller reports to the area, which forwards to
 * m_rows, whose model signals move the table's rows. Work that needs the finished list goes
 * through performAfterLoading, which waits on m_loadingEntities and the filter's result. The
 * m_updating flags keep the area's own table changes from being read as user input. viewDidInstall
 * or loadWhileHidden must run before a load counts as finished.
 */
#include "EntityListsUI/VKTEntitiesArea.h"

#include "ProjectControllerUI/VKTPopoverController.h"

#include "Areas/NSView+VKTIdentifier.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityLists/VKTEntitiesAreaState.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTEntitiesFetchPredicate.h"
#include "EntityLists/VKTEntitiesResultsRow.h"
#include "EntityListsUI/EntityListsUILogging.h"
#include "EntityListsUI/VKTCheckedColumnController.h"
#include "EntityListsUI/VKTCompactColumnController.h"
#include "EntityListsUI/VKTEntitiesAreaDropDestination.h"
#include "EntityListsUI/VKTEntitiesColumnController.h"
#include "EntityListsUI/VKTEntitiesCommonColumns.h"
#include "EntityListsUI/VKTEntitiesGroupCell.h"
#include "EntityListsUI/VKTEntitiesTypeColumns.h"
#include "EntityListsUI/VKTPreviewColumnController.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Tables/VKTTableRowView.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/VKTPaddedTextFieldCell.h"
#include "InterfaceUI/VKTWindowController.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QUuid>

#include <algorithm>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the objects and leaves out nulls and objects that are no entities, so the
// result can be shorter than the input. entitiesOfChangedObjects compares the two sizes to find
// out whether that happened.
QList<VKTEntity *> entitiesOfObjects(const QList<Platform::ManagedObject *> &objects)
{
    QList<VKTEntity *> entities;
    entities.reserve(objects.size());
    // A list holds objects of one or a few classes: each class is looked up once, not every
    // object (a list of 100,000 quotations cast each one after every change it listed anew).
    const std::type_info *entityClass = nullptr;
    for (Platform::ManagedObject *object : objects) {
        if (!object)
            continue;
        // The static cast is sound only because the exact class already passed the dynamic cast
        // below; a subclass has another type_info and is cast on its own. With objects of classes
        // A, A, B, A there are three dynamic casts: the first A, the B, and the last A, since only
        // the latest class is remembered.
        if (entityClass && typeid(*object) == *entityClass) {
            entities.append(static_cast<VKTEntity *>(object));
        } else if (auto *entity = dynamic_cast<VKTEntity *>(object)) {
            entityClass = &typeid(*object);
            entities.append(entity);
        }
    }
    return entities;
}

// The entities of \a objects, the list \a previousObjects had become as \a previousEntities:
// where each of those was an entity, the stretches at both ends that the two lists share are
// taken over as they were, and only the objects between them are looked at. A change inserts or
// removes a few objects of a long list; reading every object of it again touched each of the
// 100,000 quotations' memory after every coding.
QList<VKTEntity *> entitiesOfChangedObjects(const QList<Platform::ManagedObject *> &objects,
                                            const QList<Platform::ManagedObject *> &previousObjects,
                                            const QList<VKTEntity *> &previousEntities)
{
    // The stretches are copied by position, so entity n must belong to object n. Different sizes
    // mean that some object was left out as no entity, and then the whole list is read again.
    if (previousEntities.size() != previousObjects.size() || previousObjects.isEmpty())
        return entitiesOfObjects(objects);
    const qsizetype shorter = std::min(objects.size(), previousObjects.size());
    qsizetype head = 0;
    while (head < shorter && objects.at(head) == previousObjects.at(head))
        ++head;
    qsizetype tail = 0;
    // The bound stops the two stretches from overlapping in the shorter list. From [A, A] to [A]
    // the head takes the one object, shorter - head is 0, and the tail stays empty; without the
    // bound that A would be listed twice.
    while (tail < shorter - head
           && objects.at(objects.size() - 1 - tail)
               == previousObjects.at(previousObjects.size() - 1 - tail))
        ++tail;
    // From [A, B, C, D] to [A, X, B, C, D] the head is 1 and the tail 3, so the middle is mid(1,
    // 1), which is just X. For an unchanged list the head covers it completely and the middle is
    // empty.
    const QList<VKTEntity *> middle
        = entitiesOfObjects(objects.mid(head, objects.size() - head - tail));
    QList<VKTEntity *> entities;
    entities.reserve(head + middle.size() + tail);
    entities.append(previousEntities.first(head));
    entities.append(middle);
    entities.append(previousEntities.last(tail));
    return entities;
}

// Keeps the first place of each entity and drops nulls: [A, B, null, A] becomes [A, B]. The
// selection needs this because an entity listed in several groups can be selected in more than one
// row.
QList<VKTEntity *> withoutRepeats(const QList<VKTEntity *> &entities)
{
    QList<VKTEntity *> kept;
    QSet<VKTEntity *> seen;
    kept.reserve(entities.size());
    for (VKTEntity *entity : entities) {
        if (entity && !seen.contains(entity)) {
            seen.insert(entity);
            kept.append(entity);
        }
    }
    return kept;
}

// The form in which entities are written to the saved state and looked up again on restore: upper
// case, without braces. Both sides have to use the same form, as the lookup is an exact match in a
// hash.
QString uuidStringOfEntity(const VKTEntity *entity)
{
    return QUuid::fromRfc4122(entity->uuidData()).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

VKTEntitiesAreaDelegate::~VKTEntitiesAreaDelegate() = default;

// Built once, on the first call. The keys have to match those passed to changeValueForKey in the
// setters and in controllerDidChangeContent, since that is where changes of these properties are
// announced.
const Platform::ObjectClass &VKTEntitiesArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntitiesArea>(u"VKTEntitiesArea"_s)
              .readOnly(u"entities"_s, &VKTEntitiesArea::entities)
              .readOnly(u"selectedEntities"_s, &VKTEntitiesArea::selectedEntities)
              .readOnly(u"checkedEntities"_s, &VKTEntitiesArea::checkedEntities)
              .readOnly(u"highlightedEntities"_s, &VKTEntitiesArea::highlightedEntities)
              .readOnly(u"sortByColumn"_s, &VKTEntitiesArea::sortByColumn)
              .readOnly(u"sortAscending"_s, &VKTEntitiesArea::sortAscending)
              .build();
    return info;
}

// Sets up what does not need a view: the minimum size, the first sort column and the delayed
// invocations. The controller, the table and the observers come with loadView, so until then most
// methods test m_tableView or m_entitiesController before they use them.
VKTEntitiesArea::VKTEntitiesArea(const VKTResultType &resultType,
                                 VKTProjectController *projectController,
                                 VKTEntitiesAreaViewMode viewMode, bool headerHidden, bool bordered,
                                 const QColor &backgroundColor)
    : m_resultType(resultType)
    , m_projectController(projectController)
    , m_viewMode(viewMode)
    , m_headerHidden(headerHidden)
    , m_bordered(bordered)
    , m_backgroundColor(backgroundColor)
    , m_rows(std::make_unique<VKTEntitiesListModel>())
{
    TAVREL_ASSERT(projectController != nullptr,
                  Platform::invalidParameterMessage("projectController"));
    if (projectController) {
        m_context = projectController->managedObjectContext();
        m_project = projectController->project();
    }
    // View modes 0 and 1 start editable, higher ones read-only; setEditable can change it later.
    m_editable = viewMode < 2;
    setMinSize(QSizeF(isFullMode() ? 200 : 160, 20));
    // Only a starting value: loadView calls applyDefaultSort, which replaces it when the first
    // sortable column it picks is another one.
    m_sortByColumn = resultType.entityType == 6 || resultType.entityType == 3 ? VKTTableColumnNumber
                                                                              : VKTTableColumnName;
    QPointer<VKTEntitiesArea> weak(this);
    // The block holds the area weakly, so one that still runs after the area is gone does nothing.
    // scheduleFetch is what schedules it; performFetch does the work.
    m_fetchInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weak] {
            if (weak)
                weak->performFetch();
        },
        u"VKTEntitiesArea fetchInvocation"_s);
    if (!isFullMode())
        m_fitNumberColumnInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
            [weak] {
                if (weak)
                    weak->fitNumberColumn();
            },
            u"VKTEntitiesArea fitNumberColumnInvocation"_s);
    if (viewMode == 0)
        m_updateMaximumValuesInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
            [weak] {
                if (weak)
                    weak->updateMaximumValues();
            },
            u"VKTEntitiesArea updateMaximumValuesInvocation"_s);
    for (const auto &invocation :
         { m_fetchInvocation, m_fitNumberColumnInvocation, m_updateMaximumValuesInvocation }) {
        // Two of the three invocations are made only for some view modes, hence the test for null.
        // With the modal panel mode added, a fetch that is due also runs while a modal panel is
        // open.
        if (invocation)
            invocation->setRunLoopModes(Platform::RunLoopModes {
                Platform::RunLoopMode::Default, Platform::RunLoopMode::ModalPanel });
    }
}

// The invocations are cancelled and the observers removed first, so that nothing calls into an
// area that is half gone. Then the table, the controller and the row model let go of the raw
// pointers they were given in loadView.
VKTEntitiesArea::~VKTEntitiesArea()
{
    for (const auto &invocation :
         { m_fetchInvocation, m_fitNumberColumnInvocation, m_updateMaximumValuesInvocation }) {
        if (invocation)
            invocation->cancel();
    }
    for (quint64 token : std::as_const(m_observerTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
    if (m_entitiesController)
        m_entitiesController->setDelegate(nullptr);
    m_rows->setController(nullptr);
}

// --- Properties ---------------------------------------------------------------------------

void VKTEntitiesArea::setFetchPredicate(const Platform::Predicate &predicate)
{
    // An equal predicate ends here, which spares a fetch and the loading state that comes with it.
    // This predicate becomes part of the fetch request, unlike the one of setFilterPredicate,
    // which is handed to the controller beside the request.
    if (predicate == m_fetchPredicate)
        return;
    m_fetchPredicate = predicate;
    updatePredicates();
}

void VKTEntitiesArea::setFilterQueryTerm(const std::shared_ptr<VKTEphemeralQueryTerm> &term)
{
    // Compares the pointers, not the contents. Another term object that leads to the same
    // computation term is caught later, in updateFilterPredicate.
    if (term == m_filterQueryTerm)
        return;
    m_filterQueryTerm = term;
    updateFilterPredicate();
}

void VKTEntitiesArea::setFilterPredicate(const Platform::Predicate &predicate)
{
    if (predicate == m_filterPredicate)
        return;
    m_filterPredicate = predicate;
    updatePredicates();
}

// updateGrouping gives the controller its new key path and sort order at once, and the fetch
// scheduled after it brings the groups. Titles of group rows go on using m_activeGrouping until
// that content arrives, so old groups are not titled by the new grouping.
void VKTEntitiesArea::setGrouping(quint64 grouping)
{
    if (grouping == m_grouping)
        return;
    m_grouping = grouping;
    markRestorableStateInvalid();
    updateGrouping();
    if (!m_fetchingEntities)
        scheduleFetch();
}

// Selects from code: the delegate is not told, in contrast to a selection made in the table.
// Entities that are not listed have no row to select; they stay in the property until the next
// content change drops them.
void VKTEntitiesArea::setSelectedEntities(const QList<VKTEntity *> &entities)
{
    const QList<VKTEntity *> selected = withoutRepeats(entities);
    if (selected == m_selectedEntities)
        return;
    changeValueForKey(u"selectedEntities"_s, [&] { m_selectedEntities = selected; });
    if (m_updatingSelectedEntities || !m_tableView)
        return;
    // selectionDidChange returns while this flag is set. Otherwise the table would report the rows
    // just selected, and applySelectionFromTable would write them back and drop the entities that
    // have no row.
    m_updatingSelectedEntities = true;
    m_tableView->selectRowIndexes(rowsForEntities(m_selectedEntities), false);
    m_updatingSelectedEntities = false;
}

// The set mirrors the list and is replaced in the same change, so an observer of the key finds
// both in agreement. The list is taken as it comes; the callers in this class remove repeats
// beforehand.
void VKTEntitiesArea::setCheckedEntities(const QList<VKTEntity *> &entities)
{
    if (entities == m_checkedEntities)
        return;
    changeValueForKey(u"checkedEntities"_s, [&] {
        m_checkedEntities = entities;
        m_checkedSet = QSet<VKTEntity *>(entities.cbegin(), entities.cend());
    });
    markRestorableStateInvalid();
    updateViewsInColumn(VKTTableColumnChecked);
}

void VKTEntitiesArea::setAllowsMultipleSelectedEntities(bool allows)
{
    m_allowsMultipleSelectedEntities = allows;
    if (m_tableView)
        m_tableView->setAllowsMultipleSelection(allows);
}

void VKTEntitiesArea::setHighlightedEntities(const QList<VKTEntity *> &entities)
{
    if (entities == m_highlightedEntities)
        return;
    changeValueForKey(u"highlightedEntities"_s, [&] { m_highlightedEntities = entities; });
    // Only the one-column modes have columns that show highlighted entities; in full mode just the
    // property changes.
    if (!isFullMode())
        updateHighlightedEntities();
}

// The name is stored even if no controller can be found for it. In that case applySortDescriptor
// changes nothing and the list stays sorted as it was.
void VKTEntitiesArea::setSortByColumn(const QString &identifier)
{
    if (identifier == m_sortByColumn)
        return;
    changeValueForKey(u"sortByColumn"_s, [&] { m_sortByColumn = identifier; });
    markRestorableStateInvalid();
    applySortDescriptor();
}

void VKTEntitiesArea::setSortAscending(bool ascending)
{
    if (ascending == m_sortAscending)
        return;
    changeValueForKey(u"sortAscending"_s, [&] { m_sortAscending = ascending; });
    markRestorableStateInvalid();
    applySortDescriptor();
}

// Carries the two sort properties to the controller and the table header. The reverse way, from a
// click on the header to the properties, is sortDescriptorsDidChange, and the shared flag keeps
// the two from calling each other in a circle.
void VKTEntitiesArea::applySortDescriptor()
{
    if (m_updatingSortDescriptor || m_sortByColumn.isEmpty())
        return;
    m_updatingSortDescriptor = true;
    if (VKTEntitiesColumnController *controller
        = columnControllerForColumnIdentifier(m_sortByColumn)) {
        if (const auto descriptor = controller->sortDescriptorAscending(m_sortAscending)) {
            if (m_entitiesController)
                m_entitiesController->setSortDescriptors(QList { *descriptor });
            if (m_tableView)
                m_tableView->setSortDescriptors({ *descriptor });
        }
    }
    m_updatingSortDescriptor = false;
}

// True before loadView made the controller as well, so a list that has not been loaded counts as
// empty. It looks at the fetched objects, not at the table's rows, because the results row could
// make the table look filled.
bool VKTEntitiesArea::isEmpty() const
{
    return !m_entitiesController || m_entitiesController->fetchedObjects().isEmpty();
}

void VKTEntitiesArea::setPlaceholderImage(const QPixmap &image)
{
    m_placeholderImage = image;
    if (m_placeholderView)
        m_placeholderView->setImage(image);
}

// The row model has to know whether there is a placeholder as well, so it is told here and again
// in loadView, before it gets its controller.
void VKTEntitiesArea::setPlaceholderString(const QString &string)
{
    if (string == m_placeholderString)
        return;
    m_placeholderString = string;
    if (m_placeholderView)
        m_placeholderView->setString(string);
    m_rows->setHasPlaceholder(!string.isEmpty());
    updatePlaceholder();
}

void VKTEntitiesArea::setPlaceholderSecondaryString(const QString &string)
{
    m_placeholderSecondaryString = string;
    if (m_placeholderView)
        m_placeholderView->setSecondaryString(string);
}

void VKTEntitiesArea::setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets)
{
    m_placeholderEdgeInsets = insets;
    if (m_placeholderView)
        m_placeholderView->setEdgeInsets(insets);
}

void VKTEntitiesArea::updatePlaceholder()
{
    // Can be called before the view is loaded; loadView calls it again once the placeholder
    // exists.
    if (!m_placeholderView)
        return;
    // Shown while a list with a placeholder text is empty; never in the way of the table.
    const bool shows = !m_placeholderString.isEmpty() && isEmpty();
    m_placeholderView->setVisible(shows);
}

bool VKTEntitiesArea::resultRowVisible() const
{
    return m_rows->resultRowVisible();
}

bool VKTEntitiesArea::usingGroups() const
{
    return m_rows->usingGroups();
}

// --- Columns ------------------------------------------------------------------------------

VKTEntitiesColumnController *
VKTEntitiesArea::columnControllerForColumnIdentifier(const QString &identifier)
{
    // Columns that are in the table have their controller in the map that buildColumns fills, and
    // that is the usual way out of this method.
    const auto it = m_columnControllers.find(identifier);
    if (it != m_columnControllers.end())
        return it->second.get();
    if (!VKTEntitiesColumns::isColumnIdentifier(identifier)) {
        TAVREL_ASSERT(false, u"Unknown column controller for %1"_s.arg(identifier));
        return nullptr;
    }
    // A known column that does not fit the entity type gives null without an assertion, so callers
    // have to test the result.
    if (!VKTEntitiesColumnController::appliesToEntityType(identifier, m_resultType.entityType))
        return nullptr;
    // A fitting column that is not in the table, such as one the view mode leaves out, can still
    // be asked for its sort descriptor or values. Its controller is owned by m_madeControllers, so
    // the raw pointer returned stays valid after the call.
    m_madeControllers.push_back(makeColumnController(identifier));
    return m_madeControllers.back().get();
}

// Picks the class by identifier: the common columns first, then the three with a class of their
// own, then the columns of a type, and a plain text column for the rest. Whether the column suits
// the entity type is not tested here; both callers do that first.
std::unique_ptr<VKTEntitiesColumnController>
VKTEntitiesArea::makeColumnController(const QString &identifier)
{
    if (VKTEntitiesCommonColumns::isCommonColumn(identifier))
        return VKTEntitiesCommonColumns::make(this, identifier);
    if (identifier == VKTTableColumnCompact)
        return std::make_unique<VKTCompactColumnController>(this, identifier);
    if (identifier == VKTTableColumnChecked)
        return std::make_unique<VKTCheckedColumnController>(this, identifier);
    if (identifier == VKTTableColumnPreview)
        return std::make_unique<VKTPreviewColumnController>(this, identifier);
    if (VKTEntitiesTypeColumns::isTypeColumn(identifier))
        return VKTEntitiesTypeColumns::make(this, identifier);
    return std::make_unique<VKTEntitiesTextColumnController>(this, identifier);
}

void VKTEntitiesArea::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    for (const auto &[identifier, controller] : m_columnControllers)
        controller->editabilityDidChange(editable);
}

// Gives the columns from left to right as the user sees them. Qt's header numbers its sections
// logically, in the order they were added, and a dragged column changes only its visual place: if
// logical column 2 was dragged to the front, visual 0 yields logical 2. The saved state relies on
// this order.
QStringList VKTEntitiesArea::columnIdentifiers() const
{
    QStringList identifiers;
    if (!m_tableView)
        return identifiers;
    const QHeaderView *header = m_tableView->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        identifiers.append(m_tableView->tableColumnList()[size_t(logical)]->identifier());
    }
    return identifiers;
}

// The table takes over the column itself, while the controller that made it stays in
// m_columnControllers under the same identifier. That identifier is the link by which the table
// callbacks find the controller for a column.
void VKTEntitiesArea::buildColumns()
{
    for (const QString &identifier : VKTEntitiesColumns::columnIdentifiersForViewMode(m_viewMode)) {
        if (!VKTEntitiesColumnController::appliesToEntityType(identifier, m_resultType.entityType))
            continue;
        std::unique_ptr<VKTEntitiesColumnController> controller = makeColumnController(identifier);
        if (!controller)
            continue;
        m_tableView->addTableColumn(controller->takeTableColumn());
        m_columnControllers[identifier] = std::move(controller);
    }
    QStringList identifiers;
    for (Platform::TableColumn *column : m_tableView->tableColumns())
        identifiers.append(column->identifier());
    // The model gets its columns from the table, after the ones that do not apply were skipped, so
    // both have the same columns in the same order.
    m_rows->setColumnIdentifiers(identifiers);
    if (m_tableView->numberOfColumns() == 1 || m_resultType.entityType == 15)
        m_tableView->horizontalHeader()->setStretchLastSection(true);
}

// Builds the menu anew so that its check marks follow the columns; restoreStateWithData calls it
// after it has hidden or shown some.
void VKTEntitiesArea::updateHeaderMenu()
{
    if (!isFullMode() || !m_tableView)
        return;
    m_headerMenu = std::make_unique<QMenu>();
    QFont font = m_headerMenu->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    m_headerMenu->setFont(font);
    for (Platform::TableColumn *column : m_tableView->tableColumns()) {
        QAction *action = m_headerMenu->addAction(column->headerToolTip());
        action->setCheckable(true);
        // The state is set before the signal is connected; otherwise building the menu would count
        // as a choice of the user and mark the saved state as changed.
        action->setChecked(!column->isHidden());
        const QString identifier = column->identifier();
        // The action remembers the identifier and looks the column up when it is toggled, so it
        // holds no pointer to a column that may be gone by then.
        QObject::connect(action, &QAction::toggled, this, [this, identifier](bool shown) {
            if (!m_tableView)
                return;
            if (Platform::TableColumn *column
                = m_tableView->tableColumnWithIdentifier(identifier)) {
                column->setHidden(!shown);
                markRestorableStateInvalid();
            }
        });
    }
    m_tableView->setHeaderMenu(m_headerMenu.get());
}

// Called at the end of loadView, as it needs both the columns and the controller. It sets the sort
// of table and controller directly and does not mark the restorable state, because a default is
// not a choice of the user.
void VKTEntitiesArea::applyDefaultSort()
{
    QList<Platform::TableColumn *> sortable;
    for (Platform::TableColumn *column : m_tableView->tableColumns()) {
        if (column->sortDescriptorPrototype())
            sortable.append(column);
    }
    // Each column found is moved to the front, so the last one wins. [Date, Name, Number] becomes
    // [Name, Date, Number] and then [Number, Name, Date]: the number column sorts if there is one,
    // otherwise the name, otherwise the first sortable column.
    for (const QString &first : { VKTTableColumnName, VKTTableColumnNumber }) {
        const auto it = std::find_if(sortable.begin(), sortable.end(),
                                     [&](auto *column) { return column->identifier() == first; });
        if (it != sortable.end()) {
            Platform::TableColumn *column = *it;
            sortable.erase(it);
            sortable.prepend(column);
        }
    }
    if (sortable.isEmpty())
        return;
    const Platform::SortDescriptor descriptor = *sortable.first()->sortDescriptorPrototype();
    // Under this flag sortDescriptorsDidChange ignores what the table reports; the property is set
    // by hand below.
    m_updatingSortDescriptor = true;
    m_tableView->setSortDescriptors({ descriptor });
    m_entitiesController->setSortDescriptors(QList { descriptor });
    const QString sortBy = sortable.first()->identifier();
    if (sortBy != m_sortByColumn)
        changeValueForKey(u"sortByColumn"_s, [&] { m_sortByColumn = sortBy; });
    m_updatingSortDescriptor = false;
}

// --- View ---------------------------------------------------------------------------------

void VKTEntitiesArea::loadView()
{
    // Table, progress indicator and placeholder share one cell of the grid, so they lie on top of
    // each other; the placeholder is raised last.
    auto *view = new WZView(Platform::Rect(0, 0, 200, 200));
    auto *layout = new QGridLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *table = new VKTTableView(view);
    m_tableView = table;
    VKTIdentifier::vkt_setIdentifier(
        table, areaIdentifier().isEmpty() ? u"VKTEntitiesTable"_s : areaIdentifier());
    if (m_viewMode == 3) {
        table->setRowHeight(110);
        table->setGroupRowHeight(18);
        // A preview per row: widgets reused for the rows shown.
        table->setUsesViewPool(true);
    } else {
        table->setRowHeight(isFullMode() ? 16 : 18);
    }
    // Group rows scroll with the rows: no group row is pinned over the top.
    table->setFloatsGroupRows(false);
    table->setAllowsMultipleSelection(m_allowsMultipleSelectedEntities);
    // In view mode 4 the table does not let the user clear the selection.
    table->setAllowsEmptySelection(m_viewMode != 4);
    table->horizontalHeader()->setSectionsMovable(isFullMode());
    if (m_headerHidden)
        table->horizontalHeader()->hide();
    table->setFrameShape(m_bordered ? QFrame::StyledPanel : QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (m_backgroundColor.isValid()) {
        QPalette palette = table->palette();
        palette.setColor(QPalette::Base, m_backgroundColor);
        table->setPalette(palette);
    }
    layout->addWidget(table, 0, 0);

    auto *progress = new QProgressBar(view);
    // With minimum and maximum both 0, Qt's progress bar shows a busy indicator without a
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(16, 16);
    progress->hide();
    m_progressIndicator = progress;
    layout->addWidget(progress, 0, 0, Qt::AlignCenter);

    auto *placeholder = new VKTPlaceholderView({}, view);
    placeholder->setImage(m_placeholderImage);
    placeholder->setString(m_placeholderString);
    placeholder->setSecondaryString(m_placeholderSecondaryString);
    placeholder->setEdgeInsets(m_placeholderEdgeInsets);
    // Clicks and drops reach the table through it.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholderView = placeholder;
    layout->addWidget(placeholder, 0, 0);
    placeholder->raise();

    TAVREL_ASSERT(m_context != nullptr, u"Missing managed object context"_s);
    const QString entityName = VKTEntityNameFromResultType(m_resultType);
    TAVREL_ASSERT(!entityName.isEmpty(), u"Missing entity name"_s);
    // A condition that belongs to the list itself and holds whatever filter is set: users without
    // the super user, or relations and items of the one type the result type names. It also bounds
    // the total in the results row, which is counted with this predicate alone.
    switch (m_resultType.entityType) {
    case 4:
        m_entityPredicate = *Platform::Predicate::parse(
            u"uuidData != %@"_s, { QVariant(VKTUser::superUserUUID().toRfc4122()) });
        break;
    case 10:
        m_entityPredicate = *Platform::Predicate::parse(
            u"relationType = %@"_s, { QVariant(quint64(m_resultType.relationType)) });
        break;
    case 11:
        m_entityPredicate = *Platform::Predicate::parse(
            u"itemEntityType = %@"_s, { QVariant(quint64(m_resultType.itemEntityType)) });
        break;
    default:
        break;
    }

    // The list marks itself loading on every change of the context before the controller,
    // which takes the change on the next pass, reports it: each change ends the load it began.
    if (m_context) {
        QPointer<VKTEntitiesArea> weak(this);
        m_observerTokens.append(Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context.get(),
            [weak](const Platform::Notification &) {
                if (weak)
                    weak->contextObjectsDidChange();
            }));
        if (const auto queries = VKTComputationQueries::queryContext(m_context.get())) {
            m_observerTokens.append(Platform::NotificationCenter::defaultCenter().addObserver(
                VKTComputationQueryContextDidFinishComputation, queries.get(),
                [weak](const Platform::Notification &notification) {
                    if (weak)
                        weak->computationDidFinish(notification.userInfo.value(
                            VKTComputationQueryContextValidatedQueryTerms));
                }));
            // A change can leave the term valid until the pass that is running ends; the
            // context names it among the invalidated terms at once.
            m_observerTokens.append(Platform::NotificationCenter::defaultCenter().addObserver(
                VKTComputationQueryContextDidInvalidate, queries.get(),
                [weak](const Platform::Notification &notification) {
                    if (weak && weak->m_computationQueryTerm
                        && notification.userInfo
                               .value(VKTComputationQueryContextInvalidatedQueryTerms)
                               .value<VKTComputationQueryTerms>()
                               .contains(weak->m_computationQueryTerm))
                        weak->m_awaitingFilterResult = true;
                }));
        }

        // Starts with the list's own condition only; updateFilterPredicate below adds the query
        // result and the fetch predicate. Names compare without case and accents and by numeric
        // value, so that "Item 2" comes before "Item 10".
        Platform::FetchRequest request;
        request.entityName = entityName;
        request.predicate = m_entityPredicate;
        request.sortDescriptors = { Platform::SortDescriptor(
            VKTEntityAttributes::name(), true,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) };
        m_entitiesController = std::make_unique<VKTFetchedResultsController>(request, m_context);
        m_entitiesController->setDefersChangesToNextPass(true);
        m_rows->setWantsResultRow(true);
        m_rows->setHasPlaceholder(!m_placeholderString.isEmpty());
        // The model reads from the controller, but the controller reports to the area. The area
        // passes the reports on, so that it can open the table's update before the rows change and
        // close it afterwards.
        m_rows->setController(m_entitiesController.get());
        m_entitiesController->setDelegate(this);
    }
    table->setDataSource(this);
    table->setDelegate(this);
    connectRows();
    installInteraction();
    buildColumns();
    updateHeaderMenu();
    // These steps need the columns and the row connections from above: updateGrouping can add or
    // remove header rows, which reach the table through the model's signals, and applyDefaultSort
    // reads the table's columns.
    if (m_entitiesController) {
        updateFilterPredicate();
        updateGrouping();
        applyDefaultSort();
    }
    setView(view);
    updatePlaceholder();
}

// Turns the model's signals into calls on the table. Qt calls the slots of a signal in the order
// they were connected, so the cache is cleared by the first ones, before the table reloads and
// asks for values again.
void VKTEntitiesArea::connectRows()
{
    VKTEntitiesListModel *rows = m_rows.get();
    // Any change of the rows or their values makes every cached value stale.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        QObject::connect(rows, signal, this, [this] { m_valueCache.clear(); });
    QObject::connect(rows, &QAbstractItemModel::modelReset, this, [this] { m_valueCache.clear(); });
    QObject::connect(rows, &QAbstractItemModel::layoutChanged, this,
                     [this] { m_valueCache.clear(); });
    QObject::connect(rows, &QAbstractItemModel::dataChanged, this,
                     [this] { m_valueCache.clear(); });
    if (m_tableView)
        QObject::connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
                         [this] { pruneValueCache(); });
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, this,
                     [this](const QModelIndex &, int first, int last) {
                         // The model gives first and last row, both included, while a range takes
                         // a start and a length: rows 5 to 7 become Range(5, 3).
                         if (m_tableView)
                             m_tableView->insertRowsAtIndexes(
                                 Platform::IndexSet(Platform::Range(first, last - first + 1)));
                     });
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, this,
                     [this](const QModelIndex &, int first, int last) {
                         if (m_tableView)
                             m_tableView->removeRowsAtIndexes(
                                 Platform::IndexSet(Platform::Range(first, last - first + 1)));
                     });
    QObject::connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        if (m_tableView)
            m_tableView->reloadData();
    });
    QObject::connect(
        rows, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            // An invalid index has row -1 and names no row to reload.
            if (!m_tableView || topLeft.row() < 0)
                return;
            const int last = std::max(topLeft.row(), bottomRight.row());
            m_tableView->reloadDataForRowIndexes(
                Platform::IndexSet(Platform::Range(topLeft.row(), last - topLeft.row() + 1)),
                Platform::IndexSet(Platform::Range(0, m_tableView->numberOfColumns())));
        });
    QObject::connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        // Every row by its entity, to find it again after the new layout.
        const qint64 count = m_rows->rowCount();
        m_rowsBeforeLayout.clear();
        m_rowsBeforeLayout.reserve(count);
        for (qint64 row = 0; row < count; ++row)
            m_rowsBeforeLayout.append(m_rows->objectAtRow(row));
        // The results row has no object by which it could be found again, so its place is kept
        // apart; -1 stands for no such row.
        m_resultRowBeforeLayout = m_rows->resultRowVisible() ? count - 1 : -1;
    });
    QObject::connect(rows, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!m_tableView)
            return;
        const qint64 count = m_rows->rowCount();
        QHash<Platform::ManagedObject *, qint64> newRows;
        newRows.reserve(count);
        for (qint64 row = 0; row < count; ++row) {
            if (Platform::ManagedObject *object = m_rows->objectAtRow(row))
                newRows.insert(object, row);
        }
        // An entity in several groups goes to its first row.
        for (qint64 row = count - 1; row >= 0; --row) {
            if (Platform::ManagedObject *object = m_rows->objectAtRow(row))
                newRows[object] = row;
        }
        const qint64 resultRow = m_rows->resultRowVisible() ? count - 1 : -1;
        // The list is taken out of the member, so its memory is released when the slot ends and
        // does not stay until the next layout change.
        const QList<Platform::ManagedObject *> before = std::exchange(m_rowsBeforeLayout, {});
        const qint64 resultBefore = m_resultRowBeforeLayout;
        // Tells the table for each old row where it went, so that state tied to a row can follow
        // the entity. If A and B in rows 0 and 1 swap places, 0 maps to 1 and 1 to 0. An entity
        // that is gone and a group header both map to -1.
        m_tableView->relayoutRows(count, [&](qint64 old) -> qint64 {
            if (old == resultBefore)
                return resultRow;
            if (old < 0 || old >= before.size() || !before[old])
                return -1;
            return newRows.value(before[old], -1);
        });
    });
}

// Runs on each scroll step, so that the cache does not grow with the distance scrolled through a
// long list.
void VKTEntitiesArea::pruneValueCache()
{
    if (!m_tableView || m_valueCache.isEmpty())
        return;
    // Keeps the rows shown and a page on either side.
    const Platform::Rect visible = m_tableView->visibleRect();
    // The rectangle starts one visible height above and is three high: with 300 visible from y
    // 600, it reaches from 300 to 1200.
    const Platform::Range shown = m_tableView->rowsInRect(Platform::Rect(
        visible.minX(), visible.minY() - visible.height(), visible.width(), 3 * visible.height()));
    for (auto it = m_valueCache.begin(); it != m_valueCache.end();) {
        // Undoes the key of objectValueForTableColumn, which holds the row above the lowest 16
        // bits.
        const qint64 row = qint64(it.key() >> 16);
        if (row < shown.location || row >= shown.location + shown.length)
            it = m_valueCache.erase(it);
        else
            ++it;
    }
}

// From here on a load may end: controllerDidChangeContent clears the loading flag only if
// m_readyLoadingEntities is set. Changes that arrive earlier still fill the list but finish no
// load.
void VKTEntitiesArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_readyLoadingEntities = true;
    scheduleFetch();
}

void VKTEntitiesArea::loadWhileHidden()
{
    (void)view();
    // An area that is already showing, or was loaded this way before, does not fetch a second
    // time.
    if (m_readyLoadingEntities)
        return;
    m_readyLoadingEntities = true;
    scheduleFetch();
}

// Work that is still due is dropped while the area is out of its window; viewDidInstall schedules
// a fetch anew when it comes back. Observers and delegates stay until the view is unloaded.
void VKTEntitiesArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    for (const auto &invocation :
         { m_fetchInvocation, m_fitNumberColumnInvocation, m_updateMaximumValuesInvocation }) {
        if (invocation)
            invocation->cancel();
    }
}

void VKTEntitiesArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
        m_tableView->setDoubleAction({});
        m_tableView->setHeaderMenu(nullptr);
    }
    if (m_entitiesController)
        m_entitiesController->setDelegate(nullptr);
    // The tokens are taken out of the member while they are removed, so the destructor finds an
    // empty list and removes none of them a second time.
    for (quint64 token : std::exchange(m_observerTokens, {}))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// --- Saved state --------------------------------------------------------------------------

std::optional<QVariantMap> VKTEntitiesArea::stateDataForRestoration() const
{
    // Starts from the base class's data and puts its own keys on top, so that both parts travel in
    // one map.
    QVariantMap data = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    VKTEntitiesAreaState state;
    if (isFullMode() && m_tableView) {
        QList<VKTEntitiesAreaColumnState> columns;
        for (const QString &identifier : columnIdentifiers()) {
            const Platform::TableColumn *column
                = m_tableView->tableColumnWithIdentifier(identifier);
            columns.append({ identifier, column->width(), column->isHidden() });
        }
        state.columns = columns;
    }
    state.grouping = m_grouping;
    if (!m_sortByColumn.isEmpty())
        state.sortByColumn = m_sortByColumn;
    state.sortAscending = m_sortAscending;
    // Both the row numbers and the UUIDs of the selection are written. On restore the UUIDs are
    // preferred, and the rows serve for a state that has no UUIDs.
    if (m_tableView) {
        m_tableView->selectedRowIndexes().enumerateIndexes(
            [&](qint64 row, bool *) { state.selectedRows.append(row); });
        QStringList selected;
        for (const VKTEntity *entity : m_selectedEntities)
            selected.append(uuidStringOfEntity(entity));
        state.selectedEntities = selected;
    }
    // In view mode 2 the list is written even when it is empty, since "nothing checked" is a state
    // of its own there: on restore an empty list clears the checks, while a missing one leaves
    // them alone.
    if (m_viewMode == 2 || !m_checkedEntities.isEmpty()) {
        QStringList uuids;
        for (const VKTEntity *entity : m_checkedEntities)
            uuids.append(uuidStringOfEntity(entity));
        state.checkedEntities = uuids;
    }
    const QVariantMap own = state.stateData();
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

void VKTEntitiesArea::restoreStateWithData(const QVariantMap &data)
{
    VKTArea::restoreStateWithData(data);
    const VKTEntitiesAreaState state = VKTEntitiesAreaState::fromStateData(data);
    if (isFullMode() && m_tableView && state.columns) {
        QHeaderView *header = m_tableView->horizontalHeader();
        // Moves the saved columns one after the other to the next place from the left. With Name
        // and Count saved and Count and Name shown, Name moves from 1 to 0, after which Count
        // already stands at 1. A saved column the table does not have is skipped without using up
        // a place.
        int position = 0;
        for (const VKTEntitiesAreaColumnState &entry : *state.columns) {
            const qint64 logical = m_tableView->columnWithIdentifier(entry.identifier);
            if (logical < 0)
                continue;
            const int visual = header->visualIndex(int(logical));
            if (visual != position)
                header->moveSection(visual, position);
            Platform::TableColumn *column = m_tableView->tableColumnList()[size_t(logical)].get();
            if (entry.width)
                column->setWidth(*entry.width);
            column->setHidden(entry.hidden);
            ++position;
        }
        updateHeaderMenu();
    }
    if (isFullMode())
        setGrouping(state.grouping);
    // A saved sort column that the table no longer has is ignored, and the default sort set in
    // loadView stays.
    if (state.sortByColumn && m_tableView
        && m_tableView->columnWithIdentifier(*state.sortByColumn) >= 0)
        setSortByColumn(*state.sortByColumn);
    setSortAscending(state.sortAscending);
    const VKTEntitiesAreaState kept = state;
    QPointer<VKTEntitiesArea> weak(this);
    // Selection and checks refer to listed entities, which exist only after a fetch, so this part
    // waits for the load to end. The block keeps its own copy of the state and holds the area
    // weakly, as it may run long after this method returned.
    performAfterLoading([weak, kept] {
        if (!weak || !weak->m_tableView)
            return;
        // The listed entities by UUID: the selected and checked ones that are gone are dropped.
        // A long list is not hashed for an empty selection.
        QHash<QString, VKTEntity *> byUUID;
        if ((kept.selectedEntities && !kept.selectedEntities->isEmpty()) || kept.checkedEntities) {
            byUUID.reserve(weak->m_entities.size());
            for (VKTEntity *entity : std::as_const(weak->m_entities))
                byUUID.insert(uuidStringOfEntity(entity), entity);
        }
        // The selection goes by its entities where the state names them: its rows hold other
        // entities once the list changed after the state was written (changes not saved).
        if (kept.selectedEntities) {
            QList<VKTEntity *> selected;
            for (const QString &uuid : *kept.selectedEntities) {
                if (VKTEntity *entity = byUUID.value(uuid))
                    selected.append(entity);
            }
            weak->m_tableView->selectRowIndexes(weak->rowsForEntities(selected), false);
        } else {
            weak->m_tableView->selectRowIndexes(
                kept.selectedRowsWithin(weak->m_tableView->numberOfRows()), false);
        }
        // Brings m_selectedEntities in line with the table explicitly. If the table already
        // reported the change by itself, the lists are equal and nothing is announced twice.
        weak->applySelectionFromTable();
        if (!kept.checkedEntities)
            return;
        QList<VKTEntity *> checked;
        for (const QString &uuid : *kept.checkedEntities) {
            if (VKTEntity *entity = byUUID.value(VKTEntitiesAreaState::normalizedUUIDString(uuid)))
                checked.append(entity);
        }
        // Entities that share no listed row are missing from the hash and so never reach this
        // list; what remains is set in the order in which it was saved.
        weak->setCheckedEntities(withoutRepeats(checked));
    });
}

// --- Loading ------------------------------------------------------------------------------

void VKTEntitiesArea::updateGrouping()
{
    if (!m_entitiesController)
        return;
    // An empty key path means no grouping, and the row model is told so below by the same test, so
    // that controller and rows agree on whether there are headers.
    const QString keyPath = VKTEntityGroupings::keyPathForGrouping(m_grouping, m_resultType, false);
    m_entitiesController->setGroupsKeyPath(keyPath);
    m_entitiesController->setGroupSortDescriptors(
        VKTEntityGroupings::sortDescriptorsForGrouping(m_grouping, m_resultType)
            .value_or(QList<Platform::SortDescriptor>()));
    // Header rows come and go one by one while the table's selection moves with the entity
    // rows: the selection is read back from the table only once they all have, so that no
    // entity is taken for the row a header left.
    const bool updating = std::exchange(m_updatingSelectedEntities, true);
    if (m_tableView)
        m_tableView->beginUpdates();
    m_rows->setUsingGroups(!keyPath.isEmpty());
    if (m_tableView)
        m_tableView->endUpdates();
    // Puts back the value found before instead of false, so that a caller which had already set
    // the flag keeps its protection.
    m_updatingSelectedEntities = updating;
}

// Turns the filter term into the set of object IDs the fetch is limited to. That set is optional:
// without a value there is no filter, whereas an empty set is a filter without members, and the
// list then shows nothing.
void VKTEntitiesArea::updateFilterPredicate()
{
    if (m_filterQueryTerm) {
        TAVREL_ASSERT(m_filterQueryTerm->resultType() == m_resultType,
                      u"Unexpected result type for filter, expected %1: %2"_s.arg(
                          NSStringFromVKTResultType(m_resultType),
                          NSStringFromVKTResultType(m_filterQueryTerm->resultType())));
        const VKTComputationQueryTermPointer term
            = m_filterQueryTerm->computationQueryTermForManagedObjectContext(m_context.get());
        // The same computation is already in use, so its result set, progress and waiting state
        // stand.
        if (term == m_computationQueryTerm)
            return;
        m_computationQueryTerm = term;
        m_awaitingFilterResult = false;
        const VKTResultIDs ids = term ? term->resultIDs() : VKTResultIDs();
        // A null result means that nothing has been computed yet. It is taken as an empty set, so
        // that the list does not show unfiltered entities while the progress indicator runs;
        // computationDidFinish puts in the real members.
        m_queryResultIDs = ids.isNull() ? QSet<Platform::ObjectID>() : ids.toSet();
        updatePredicates();
        setProgressVisible(!(term && term->isValid()));
        return;
    }
    // The filter was taken away: the result set loses its value altogether, so the fetch is no
    // longer limited by it, and the progress shown for its computation ends.
    if (m_computationQueryTerm) {
        setProgressVisible(false);
        m_computationQueryTerm.reset();
        m_awaitingFilterResult = false;
        m_queryResultIDs.reset();
    }
    updatePredicates();
}

void VKTEntitiesArea::computationDidFinish(const QVariant &validatedTerms)
{
    TAVREL_ASSERT(Platform::isMainThread(), u"Expected result on main thread"_s);
    const VKTComputationQueryTerms terms = validatedTerms.value<VKTComputationQueryTerms>();
    // The largest counts left unread while the pass was due are read once its results are in,
    // also when no fetch follows, and also when the query context is due again by then.
    m_passEndedSinceMaximumValues = true;
    scheduleUpdatedMaximumValues();
    if (m_computationQueryTerm && terms.contains(m_computationQueryTerm)) {
        m_awaitingFilterResult = false;
        const VKTResultIDs ids = m_computationQueryTerm->resultIDs();
        m_queryResultIDs = ids.isNull() ? QSet<Platform::ObjectID>() : ids.toSet();
        setProgressVisible(false);
        // Comes before the test below, because a changed predicate schedules a fetch and thereby
        // sets the loading flag. With the order turned around, waiting blocks would run on the
        // members of the old result.
        updatePredicates();
        // The same members as before: no fetch follows, so what waited for them runs now. A pass
        // that ended with the term invalidated again by a change it did not see reports a result
        // that is already old: it waits for the next one.
        if (!m_loadingEntities && !waitsForFilterResult())
            performDeferredBlocksAfterLoading();
        return;
    }
    // The finished pass did not concern the filter's term, or there is no filter. The list is
    // still fetched again, which also refreshes the largest counts and the results row.
    scheduleFetch();
}

void VKTEntitiesArea::updatePredicates()
{
    if (!m_entitiesController)
        return;
    const Platform::Predicate predicate = VKTEntitiesFetchPredicate::fetchPredicate(
        m_entityPredicate, m_queryResultIDs, m_fetchPredicate);
    // A request is replaced only if its predicate really differs, for instance when a computation
    // ends with new members. If it ends with the same ones, no fetch follows, which
    // computationDidFinish has to allow for.
    if (!(predicate == m_entitiesController->fetchRequest().predicate)) {
        Platform::FetchRequest request = m_entitiesController->fetchRequest();
        request.predicate = predicate;
        m_entitiesController->setFetchRequest(request);
        scheduleFetch();
    }
    // Handed over on each call, without scheduling a fetch, since it is not part of the request.
    m_entitiesController->setFilterPredicate(m_filterPredicate);
}

void VKTEntitiesArea::setLoadingEntities(bool loading)
{
    m_loadingEntities = loading;
}

void VKTEntitiesArea::scheduleFetch()
{
    // Calls made while a fetch runs, for example from the controller's reports, are dropped, so
    // that a fetch does not bring about the next one.
    if (m_fetchingEntities)
        return;
    // The flag is set now, not when the fetch starts, so that blocks given to performAfterLoading
    // in between wait for the new list. It is cleared at the end of a content change or when the
    // fetch fails.
    setLoadingEntities(true);
    m_fetchInvocation->schedule();
}

void VKTEntitiesArea::performFetch()
{
    if (!m_entitiesController)
        return;
    // The fetch is about to bring the rows, so the indicator of reloadRows or of a filter ends
    // here.
    if (m_progressIndicator && m_progressIndicator->isVisible())
        setProgressVisible(false);
    // Covers the whole call, including the reports the controller may send while it fetches;
    // setGrouping, reloadRows and scheduleFetch look at it.
    m_fetchingEntities = true;
    Platform::Error error;
    if (!m_entitiesController->performFetchWithError(&error)) {
        TAVREL_LOG(lcEntityListsUI, Warning).noquote()
            << u"Could not fetch entities: %1"_s.arg(error.debugDescription());
        // The list is not left loading forever; what waits for a load waits for the next
        // one that succeeds.
        setLoadingEntities(false);
    }
    m_fetchingEntities = false;
}

// A fetch on request, with the progress indicator shown until performFetch hides it.
void VKTEntitiesArea::reloadRows()
{
    if (m_fetchingEntities)
        return;
    setProgressVisible(true);
    scheduleFetch();
}

void VKTEntitiesArea::setProgressVisible(bool visible)
{
    if (m_progressIndicator)
        m_progressIndicator->setVisible(visible);
}

void VKTEntitiesArea::contextObjectsDidChange()
{
    setLoadingEntities(true);
}

// Runs the block at once if the list is up to date, otherwise keeps it until didFinishLoading or
// computationDidFinish finds nothing left to wait for. Callers must be ready for both: the block
// may have run by the time this returns, or much later.
void VKTEntitiesArea::performAfterLoading(std::function<void()> block)
{
    TAVREL_ASSERT(bool(block), Platform::invalidParameterMessage("block"));
    if (!block)
        return;
    if (isViewLoaded() && !m_loadingEntities && !waitsForFilterResult()) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

void VKTEntitiesArea::performDeferredBlocksAfterLoading()
{
    if (m_blocksAfterLoading.isEmpty())
        return;
    // The list is emptied before the blocks run. A block that calls performAfterLoading again thus
    // adds to a new list and not to the one being walked through.
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const auto &block : blocks)
        block();
}

bool VKTEntitiesArea::waitsForFilterResult() const
{
    // Without a computation term there is nothing to wait for. The extra flag covers the time in
    // which a change has invalidated the term although it still calls itself valid.
    return m_computationQueryTerm && (m_awaitingFilterResult || !m_computationQueryTerm->isValid());
}

void VKTEntitiesArea::didFinishLoading()
{
    // A load that ends while the filter's result is being computed again lists the old
    // members: what waits for the list waits for the load after the new result.
    if (!waitsForFilterResult())
        performDeferredBlocksAfterLoading();
    // The delegate hears of each finished load, even one after which the deferred blocks go on
    // waiting for the filter's result.
    if (m_delegate)
        m_delegate->entitiesAreaDidFinishLoadingEntities(this);
}

// --- Fetched results ----------------------------------------------------------------------

void VKTEntitiesArea::controllerWillChangeContent(VKTFetchedResultsController *controller)
{
    // Group titles are made with this copy, so that they match the groups now arriving even if
    // m_grouping is changed again before the next fetch.
    m_activeGrouping = m_grouping;
    // The selection and the checks are noted before rows move. controllerDidChangeContent works
    // from these copies, so whatever happens to the properties as rows go away does not matter.
    m_temporarySelectedEntities = m_selectedEntities;
    m_temporaryCheckedEntities = m_checkedEntities;
    m_inContentChange = true;
    m_valueCache.clear();
    if (m_tableView)
        m_tableView->beginUpdates();
    m_rows->controllerWillChangeContent(controller);
}

void VKTEntitiesArea::didChangeGroups(VKTFetchedResultsController *controller,
                                      const QList<VKTFetchedResultsGroup> &groups,
                                      Platform::Range range, VKTFetchedResultsChangeType type)
{
    m_rows->didChangeGroups(controller, groups, range, type);
}

void VKTEntitiesArea::didChangeObjects(VKTFetchedResultsController *controller,
                                       const QList<Platform::ManagedObject *> &objects,
                                       qint64 group, Platform::Range range,
                                       VKTFetchedResultsChangeType type)
{
    m_rows->didChangeObjects(controller, objects, group, range, type);
}

// Ends the change in a fixed order: first the model, then the entities and counts, then the checks
// and the table's update, and the selection last, because its rows can be looked up only when the
// row map is final.
void VKTEntitiesArea::controllerDidChangeContent(VKTFetchedResultsController *controller)
{
    updateMaximumValues();
    m_rows->controllerDidChangeContent(controller);
    m_inContentChange = false;
    // Most changes (an update, a pass of the query context) leave the listed objects as they
    // were: the entities are only made again from a list that changed.
    if (const QList<Platform::ManagedObject *> &grouped = controller->groupedFetchedObjects();
        grouped != m_groupedObjects) {
        const QList<VKTEntity *> entities
            = entitiesOfChangedObjects(grouped, m_groupedObjects, m_entities);
        // Stored as the basis of the next comparison. The entities must belong to exactly this
        // list, as entitiesOfChangedObjects takes over parts of them by position.
        m_groupedObjects = grouped;
        if (entities != m_entities)
            changeValueForKey(u"entities"_s, [&] { m_entities = entities; });
    }
    if (m_placeholderString.isEmpty() || !controller->fetchedObjects().isEmpty()) {
        // The total is counted without filter or fetch predicate: with 340 entities of which a
        // filter leaves 12, the two numbers become 340 and 12. A count that fails gives 0. For an
        // empty list with a placeholder text the query is spared.
        Platform::FetchRequest count;
        count.entityName = controller->fetchRequest().entityName;
        count.predicate = m_entityPredicate;
        m_numberOfEntities = quint64(std::max<qint64>(0, m_context->count(count).value_or(0)));
        m_numberOfFilteredEntities = quint64(controller->fetchedObjects().size());
    }
    updatePlaceholder();
    // While a new filter's result is computed the list holds none of its members: the checks
    // wait for the load that lists them, and only those of entities it leaves out are dropped.
    if (!waitsForFilterResult()) {
        const QList<VKTEntity *> checked = entitiesStillListed(m_temporaryCheckedEntities);
        if (checked != m_checkedEntities)
            setCheckedEntities(checked);
    }
    if (m_tableView) {
        // Closing the update may make the table report a selection that moved with its rows. The
        // flag holds that back, as the selection is put right from the noted entities below.
        m_updatingSelectedEntities = true;
        m_tableView->endUpdates();
        m_updatingSelectedEntities = false;
        // The results row shows the new counts.
        if (m_rows->resultRowVisible())
            m_tableView->reloadDataForRowIndexes(
                Platform::IndexSet(m_tableView->numberOfRows() - 1), Platform::IndexSet(0));
        m_tableView->viewport()->update();
    }
    fitNumberColumn();

    m_updatingSelectedEntities = true;
    // Drops the selected entities that left the list and keeps the others in their order, even if
    // they now stand in other rows.
    const QList<VKTEntity *> selected = entitiesStillListed(m_temporarySelectedEntities);
    const bool changed = selected != m_selectedEntities;
    if (changed)
        changeValueForKey(u"selectedEntities"_s, [&] { m_selectedEntities = selected; });
    if (m_tableView) {
        const Platform::IndexSet rows = rowsForEntities(selected);
        // Selects only if the rows differ, so that an ordinary change does not touch the table's
        // selection.
        if (rows != m_tableView->selectedRowIndexes())
            m_tableView->selectRowIndexes(rows, false);
    }
    m_updatingSelectedEntities = false;
    // Told after the flag is lifted, so that a delegate which sets another selection in reply
    // finds the table updated and its call takes full effect.
    if (changed && m_delegate)
        m_delegate->didChangeSelectedEntities(this, m_selectedEntities);

    // Contents that arrive before the area was installed or loaded while hidden do not end a load.
    // The flag falls here, while didFinishLoading runs in a later block that holds the area
    // weakly.
    if (m_loadingEntities && m_readyLoadingEntities) {
        setLoadingEntities(false);
        QPointer<VKTEntitiesArea> weak(this);
        WZBlocks::performBlockOnMainThread(
            [weak] {
                if (weak)
                    weak->didFinishLoading();
            },
            0.1);
    }
}

// Filters a list of entities down to those in the current groups, without repeats and in the order
// given. It serves both the selection and the checks, which must not keep entities the list no
// longer holds.
QList<VKTEntity *> VKTEntitiesArea::entitiesStillListed(const QList<VKTEntity *> &entities) const
{
    QList<VKTEntity *> kept;
    if (!m_entitiesController || entities.isEmpty())
        return kept;
    // Most changes leave the listed objects as they were, while the controller makes its maps
    // of paths anew after each: the set of the IDs its groups hold is made again only from a
    // list or grouping that changed. The list is compared by IDs, not addresses: an object
    // freed by a refetch may leave its address to another.
    const QList<Platform::ManagedObject *> &grouped = m_entitiesController->groupedFetchedObjects();
    const QList<VKTFetchedResultsGroup> &groups = m_entitiesController->groups();
    QList<qint64> lengths;
    lengths.reserve(groups.size());
    for (const VKTFetchedResultsGroup &group : groups)
        lengths.append(group.range().length);
    QList<Platform::ObjectID> listed;
    listed.reserve(grouped.size());
    for (const Platform::ManagedObject *object : grouped)
        listed.append(object->objectID());
    // Both have to be the same for the set to be reused: a new grouping can leave the order of the
    // objects alone and still change where the groups begin and end.
    if (listed != m_listedFrom || lengths != m_listedGroupLengths) {
        m_listedFrom = std::move(listed);
        m_listedGroupLengths = lengths;
        m_listedIDs.clear();
        m_listedIDs.reserve(grouped.size());
        // Walks through the groups one after the other: lengths 2 and 3 cover positions 0 to 1 and
        // 2 to 4. Objects beyond the last group are not taken in, and the second bound keeps the
        // lengths from reaching past the list.
        qint64 position = 0;
        for (const qint64 length : std::as_const(lengths)) {
            for (qint64 k = position; k < position + length && k < grouped.size(); ++k)
                m_listedIDs.insert(grouped.at(k)->objectID());
            position += length;
        }
    }
    for (VKTEntity *entity : withoutRepeats(entities)) {
        if (m_listedIDs.contains(entity->objectID()))
            kept.append(entity);
    }
    return kept;
}

// --- Rows ---------------------------------------------------------------------------------

QVariant VKTEntitiesArea::titleForGroup(const VKTFetchedResultsGroup &group,
                                        bool allowAttributed) const
{
    const Platform::AttributedString title = VKTEntityGroupings::titleForGrouping(
        m_activeGrouping, group.object(), quint64(group.numberOfObjects()), allowAttributed);
    // A caller that cannot use formatting gets the bare text, so the type inside the QVariant
    // depends on allowAttributed.
    if (!allowAttributed)
        return title.string();
    return QVariant::fromValue(title);
}

QString VKTEntitiesArea::titleOfResultsRow() const
{
    return VKTEntitiesResultsRow::titleOfResultsRow(m_resultType, !isFullMode(),
                                                    m_numberOfFilteredEntities, m_numberOfEntities);
}

// The row map translates between table rows, which include the group headers, and index paths,
// which count objects within their group. Code that has an index path from the controller must go
// through it and not use the path's position as a row.
qint64 VKTEntitiesArea::rowForIndexPath(const VKTIndexPath &indexPath) const
{
    return m_rows->rowMap().rowForIndexPath(indexPath);
}

Platform::IndexSet VKTEntitiesArea::rowsForIndexPaths(const QList<VKTIndexPath> &indexPaths) const
{
    return m_rows->rowMap().rowsForIndexPaths(indexPaths);
}

std::optional<VKTIndexPath> VKTEntitiesArea::indexPathForRow(qint64 row) const
{
    return m_rows->rowMap().indexPathForRow(row);
}

QList<VKTIndexPath> VKTEntitiesArea::indexPathsForRows(const Platform::IndexSet &rows) const
{
    return m_rows->rowMap().indexPathsForRows(rows);
}

qint64 VKTEntitiesArea::rowForGroup(qint64 groupIndex) const
{
    return m_rows->rowMap().rowForGroup(groupIndex);
}

// Works for a header and for the entity rows below it, as the map knows the group of either. The
// results row belongs to no group.
std::optional<VKTFetchedResultsGroup> VKTEntitiesArea::groupForRow(qint64 row) const
{
    if (!m_entitiesController || isResultRow(row))
        return std::nullopt;
    const qint64 group = m_rows->rowMap().groupIndexForRow(row);
    const QList<VKTFetchedResultsGroup> &groups = m_entitiesController->groups();
    if (group < 0 || group >= groups.size())
        return std::nullopt;
    return groups[group];
}

// The map alone does not suffice: without groups shown there are no header rows, and the results
// row is no header either.
bool VKTEntitiesArea::groupStartsAtRow(qint64 row) const
{
    return m_rows->usingGroups() && !isResultRow(row) && m_rows->rowMap().groupStartsAtRow(row);
}

bool VKTEntitiesArea::isResultRow(qint64 row) const
{
    // The results row is the last one: with 11 rows and the results row visible it is row 10.
    return m_rows->resultRowVisible() && row == m_rows->rowCount() - 1;
}

// Gives null for a row out of range and for one that holds no entity, such as a header or the
// results row. Many table callbacks use that null to tell such rows apart.
VKTEntity *VKTEntitiesArea::entityAtRow(qint64 row) const
{
    if (row < 0 || row >= m_rows->rowCount())
        return nullptr;
    return dynamic_cast<VKTEntity *>(m_rows->objectAtRow(row));
}

// Looks entities up by object ID in the controller's map, without walking through the rows. An
// entity in several groups has several index paths and gives several rows; one that is not listed
// gives none.
Platform::IndexSet VKTEntitiesArea::rowsForEntities(const QList<VKTEntity *> &entities) const
{
    Platform::IndexSet rows;
    if (!m_entitiesController || entities.isEmpty())
        return rows;
    const auto &paths = m_entitiesController->indexPathsForObjectMap();
    for (VKTEntity *entity : entities) {
        const auto it = paths.constFind(entity->objectID());
        if (it != paths.cend())
            rows.addIndexes(m_rows->rowMap().rowsForIndexPaths(*it));
    }
    return rows;
}

// For changes that affect how values look without the model knowing: the cached values go, and the
// repaint asks the controllers again.
void VKTEntitiesArea::updateViews()
{
    m_valueCache.clear();
    if (m_tableView)
        m_tableView->viewport()->update();
}

void VKTEntitiesArea::updateViewsInColumn(const QString &identifier)
{
    if (!m_tableView)
        return;
    const qint64 column = m_tableView->columnWithIdentifier(identifier);
    if (column < 0)
        return;
    // The cache is keyed by row and column together, so it is cleared as a whole rather than
    // searched for one column.
    m_valueCache.clear();
    if (m_tableView->usesViewPool()) {
        // The widget cells placed now are refreshed in place.
        VKTEntitiesColumnController *controller = columnControllerForColumnIdentifier(identifier);
        const Platform::Range rows = m_tableView->rowsInRect(m_tableView->visibleRect());
        for (qint64 row = rows.location; controller && row < rows.location + rows.length; ++row) {
            if (QWidget *view = m_tableView->viewAtColumn(column, row, false))
                controller->updateView(view, entityAtRow(row), row);
        }
    }
    m_tableView->viewport()->update();
}

QWidget *VKTEntitiesArea::viewForTableColumn(Platform::TableView *, Platform::TableColumn *column,
                                             qint64 row)
{
    VKTEntity *entity = entityAtRow(row);
    // Headers and the results row have no entity and so get no widget here.
    if (!column || !entity)
        return nullptr;
    VKTEntitiesColumnController *controller
        = columnControllerForColumnIdentifier(column->identifier());
    if (!controller)
        return nullptr;
    QWidget *view = controller->viewForEntity(entity, row);
    // A widget may come back from the pool with the content of another row, so it is filled for
    // this entity before the table gets it.
    if (view)
        controller->updateView(view, entity, row);
    return view;
}

void VKTEntitiesArea::updateViewsForRow(qint64 row)
{
    updateViewsForRows(Platform::IndexSet(row));
}

void VKTEntitiesArea::updateViewsForRows(const Platform::IndexSet &rows)
{
    if (!m_tableView || rows.isEmpty())
        return;
    // Has to come before the reload, which would otherwise be answered with the old values from
    // the cache.
    m_valueCache.clear();
    m_tableView->reloadDataForRowIndexes(
        rows, Platform::IndexSet(Platform::Range(0, m_tableView->numberOfColumns())));
}

void VKTEntitiesArea::scheduleReloadRowForEntity(VKTEntity *entity)
{
    QPointer<VKTEntitiesArea> weak(this);
    // The call is queued, and the rows are looked up when it runs: rows may have moved since, and
    // a row number taken now could then point to another entity.
    QMetaObject::invokeMethod(
        this,
        [weak, entity] {
            if (weak)
                weak->updateViewsForRows(weak->rowsForEntities({ entity }));
        },
        Qt::QueuedConnection);
}

void VKTEntitiesArea::scheduleReloadRowForEntity(VKTEntity *entity, const QString &identifier)
{
    QPointer<VKTEntitiesArea> weak(this);
    QMetaObject::invokeMethod(
        this,
        [weak, entity, identifier] {
            if (!weak || !weak->m_tableView)
                return;
            const qint64 column = weak->m_tableView->columnWithIdentifier(identifier);
            if (column < 0) {
                TAVREL_LOG(lcEntityListsUI, Info).noquote()
                    << u"WARNING: Column %1 is missing"_s.arg(identifier);
                return;
            }
            const Platform::IndexSet rows = weak->rowsForEntities({ entity });
            if (!rows.isEmpty()) {
                weak->m_valueCache.clear();
                weak->m_tableView->reloadDataForRowIndexes(rows, Platform::IndexSet(column));
            }
        },
        Qt::QueuedConnection);
}

namespace {

// Calls \a send with the controllers of \a identifiers that have the hook \a Hook.
template<typename Hook, typename Send>
void sendToEntitiesColumns(
    const std::map<QString, std::unique_ptr<VKTEntitiesColumnController>> &controllers,
    std::initializer_list<QString> identifiers, Send send)
{
    for (const QString &identifier : identifiers) {
        const auto it = controllers.find(identifier);
        if (it == controllers.end())
            continue;
        // The hooks are interfaces that a column controller may or may not have, hence the dynamic
        // cast; columns missing from the table were skipped above.
        if (auto *column = dynamic_cast<Hook *>(it->second.get()))
            send(column);
    }
}

} // namespace

void VKTEntitiesArea::updateMaximumValues()
{
    sendToEntitiesColumns<VKTEntitiesMaximumValueColumn>(
        m_columnControllers,
        { VKTTableColumnQuotationCount, VKTTableColumnGroundedness, VKTTableColumnDensity },
        [](VKTEntitiesMaximumValueColumn *column) { column->updateMaximumValues(); });
    // The counts just read are the newest there are, so later changes may put off reading them
    // again until the next pass of the query context ends.
    m_passEndedSinceMaximumValues = false;
}

// Tells whether reading the largest counts can be put off because the query context still has a
// pass to run. It says no once a pass has ended since the last reading, even if the context is due
// again; otherwise steady changes could delay the counts without end. A stopped context will not
// deliver, so there is no waiting for it.
bool VKTEntitiesArea::maximumValuesCanWait() const
{
    if (m_passEndedSinceMaximumValues || !m_context)
        return false;
    const auto queries = VKTComputationQueries::queryContext(m_context.get());
    return queries && !queries->isValid() && !queries->isStopped();
}

void VKTEntitiesArea::scheduleUpdatedMaximumValues()
{
    // The invocation exists in view mode 0 only; in the other modes this does nothing.
    if (m_updateMaximumValuesInvocation)
        m_updateMaximumValuesInvocation->schedule();
}

void VKTEntitiesArea::fitNumberColumn()
{
    if (!isFullMode())
        sendToEntitiesColumns<VKTEntitiesOneColumnModeColumn>(
            m_columnControllers, { VKTTableColumnCompact, VKTTableColumnChecked },
            [](VKTEntitiesOneColumnModeColumn *column) { column->fitNumberColumn(); });
}

void VKTEntitiesArea::updateHighlightedEntities()
{
    if (!isFullMode())
        sendToEntitiesColumns<VKTEntitiesOneColumnModeColumn>(
            m_columnControllers, { VKTTableColumnCompact, VKTTableColumnChecked },
            [](VKTEntitiesOneColumnModeColumn *column) { column->updateHighlightedEntities(); });
}

// --- Table --------------------------------------------------------------------------------

qint64 VKTEntitiesArea::numberOfRowsInTableView(Platform::TableView *)
{
    return m_rows->rowCount();
}

// Answers from the cache where it can, since the table asks for the same cells at each repaint.
// Whatever changes a shown value has to clear the cache, as updateViews and the model's signals
// do.
QVariant VKTEntitiesArea::objectValueForTableColumn(Platform::TableView *tableView,
                                                    Platform::TableColumn *column, qint64 row)
{
    const qint64 columnIndex = tableView->indexOfColumn(column);
    // Row and column in one number, with the column in the lowest 16 bits: row 3, column 2 gives 3
    // * 65536 + 2 = 196610. pruneValueCache takes the row out again with a shift.
    const quint64 key = (quint64(std::max<qint64>(0, row)) << 16) | quint64(columnIndex & 0xffff);
    if (const auto it = m_valueCache.constFind(key); it != m_valueCache.cend())
        return *it;
    const QVariant value = computedValueForTableColumn(tableView, column, columnIndex, row);
    m_valueCache.insert(key, value);
    return value;
}

QVariant VKTEntitiesArea::computedValueForTableColumn(Platform::TableView *,
                                                      Platform::TableColumn *column,
                                                      qint64 columnIndex, qint64 row)
{
    // Results row and headers are dealt with first, because they have no entity and would run into
    // the assertion below. Their text sits in the first column, and the other columns stay empty.
    if (isResultRow(row))
        return columnIndex == 0 ? QVariant(titleOfResultsRow()) : QVariant();
    if (groupStartsAtRow(row)) {
        if (columnIndex != 0)
            return {};
        const std::optional<VKTFetchedResultsGroup> group = groupForRow(row);
        return group ? titleForGroup(*group, true) : QVariant(QString());
    }
    VKTEntity *entity = entityAtRow(row);
    if (!entity) {
        TAVREL_SOFT_ASSERT_MSG(false, u"No index path for row: %1"_s.arg(row), return {});
    }
    VKTEntitiesColumnController *controller
        = columnControllerForColumnIdentifier(column->identifier());
    if (!controller) {
        TAVREL_SOFT_ASSERT_MSG(
            false, u"Unexpected case for column %1 and row %2"_s.arg(column->identifier()).arg(row),
            return {});
    }
    return controller->objectValueForEntity(entity, row);
}

// The way back from a click on a header: the table already has its new descriptors, which go to
// the controller and are then translated into sortByColumn and sortAscending.
void VKTEntitiesArea::sortDescriptorsDidChange(Platform::TableView *tableView,
                                               const QList<Platform::SortDescriptor> &)
{
    if (m_updatingSortDescriptor || !m_entitiesController)
        return;
    m_updatingSortDescriptor = true;
    const QList<Platform::SortDescriptor> descriptors = tableView->sortDescriptors();
    m_entitiesController->setSortDescriptors(descriptors);
    QString sortBy;
    bool ascending = m_sortAscending;
    bool found = false;
    for (const Platform::SortDescriptor &descriptor : descriptors) {
        for (Platform::TableColumn *column : tableView->tableColumns()) {
            const auto prototype = column->sortDescriptorPrototype();
            if (!prototype)
                continue;
            // Finds the column by its prototype, in either direction. Ascending means equal to the
            // prototype: after a second click on the name header the descriptor equals the
            // reversed prototype, so the column stays the name and ascending becomes false. If no
            // column matches, the name becomes empty and the direction stays.
            if (descriptor == *prototype || descriptor == prototype->reversedSortDescriptor()) {
                sortBy = column->identifier();
                ascending = descriptor == *prototype;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    // The saved state is marked only if something really changed, and just the properties that
    // differ are announced.
    if (sortBy != m_sortByColumn || ascending != m_sortAscending) {
        if (sortBy != m_sortByColumn)
            changeValueForKey(u"sortByColumn"_s, [&] { m_sortByColumn = sortBy; });
        if (ascending != m_sortAscending)
            changeValueForKey(u"sortAscending"_s, [&] { m_sortAscending = ascending; });
        markRestorableStateInvalid();
    }
    m_updatingSortDescriptor = false;
}

bool VKTEntitiesArea::isGroupRow(Platform::TableView *, qint64 row)
{
    return isResultRow(row) || groupStartsAtRow(row);
}

std::optional<Platform::IndexSet> VKTEntitiesArea::groupRowIndexes(Platform::TableView *)
{
    // The header rows from the groups, and the results row: no walk over the entity rows.
    Platform::IndexSet rows;
    if (m_rows->usingGroups()) {
        const VKTEntitiesRowMap &map = m_rows->rowMap();
        for (qint64 group = 0; group < map.numberOfGroups(); ++group) {
            const qint64 row = map.rowForGroup(group);
            // Counts a group's row only if a header really stands there according to the map.
            if (map.groupStartsAtRow(row))
                rows.addIndex(row);
        }
    }
    if (m_rows->resultRowVisible())
        rows.addIndex(m_rows->rowCount() - 1);
    return rows;
}

// One row view for each of the two kinds is made on first use and handed out again for each row,
// so it must not keep anything that belongs to a single row.
Platform::TableRowView *VKTEntitiesArea::rowViewForRow(Platform::TableView *, qint64 row)
{
    if (isResultRow(row) || groupStartsAtRow(row)) {
        if (!m_groupRowView) {
            m_groupRowView = std::make_unique<VKTTableGroupRowView>();
            m_groupRowView->setDrawsBackground(m_viewMode == 0 || m_viewMode == 3
                                               || m_viewMode == 4);
        }
        return m_groupRowView.get();
    }
    if (!m_rowView)
        m_rowView = std::make_unique<VKTTableRowView>();
    return m_rowView.get();
}

void VKTEntitiesArea::selectionDidChange(Platform::TableView *)
{
    // A change the area makes itself is already in m_selectedEntities or is set right afterwards;
    // only what comes from the user goes on.
    if (m_updatingSelectedEntities)
        return;
    applySelectionFromTable();
}

// Takes the table's selection over into the property and tells the delegate, unless the entities
// are the same as before. Headers and the results row give no entity and are passed over; an
// entity selected in two groups counts once.
void VKTEntitiesArea::applySelectionFromTable()
{
    if (!m_tableView)
        return;
    QList<VKTEntity *> selected;
    m_tableView->selectedRowIndexes().enumerateIndexes([&](qint64 row, bool *) {
        if (VKTEntity *entity = entityAtRow(row))
            selected.append(entity);
    });
    selected = withoutRepeats(selected);
    if (selected == m_selectedEntities)
        return;
    changeValueForKey(u"selectedEntities"_s, [&] { m_selectedEntities = selected; });
    if (m_delegate)
        m_delegate->didChangeSelectedEntities(this, m_selectedEntities);
}

Platform::TextFieldCell *VKTEntitiesArea::dataCellForGroupRow(Platform::TableView *, qint64 row)
{
    // The group and results rows are text across the row: the first column's cell of the rows
    // drawn before would show that entity's picture and count beside the title.
    const bool full = isFullMode();
    // Header cells and the results cell are separate objects, made once and reused. Font, colour
    // and the follow-link button are set again on each call, while the fixed settings of the
    // results cell are made on creation.
    if (!isResultRow(row)) {
        if (!m_groupCell)
            m_groupCell = std::make_unique<VKTEntitiesGroupCell>();
        m_groupCell->setFont(Platform::systemFontForControlSize(
            Platform::ControlSize::Small, full ? QFont::Bold : QFont::Normal));
        m_groupCell->setTextColor(VKTInterfaceColor::controlText());
        m_groupCell->setShowsFollowLinkButton(!full);
        return m_groupCell.get();
    }
    if (!m_groupRowCell) {
        m_groupRowCell = std::make_unique<VKTPaddedTextFieldCell>();
        m_groupRowCell->setPadding({ 1, 8, 1, 8 });
        m_groupRowCell->setEditable(false);
        m_groupRowCell->setBordered(false);
        m_groupRowCell->setBezeled(false);
        m_groupRowCell->setDrawsBackground(false);
        m_groupRowCell->setUsesSingleLineMode(true);
        m_groupRowCell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
        m_groupRowCell->setControlSize(Platform::ControlSize::Small);
    }
    m_groupRowCell->setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small,
                                                               full ? QFont::Bold : QFont::Normal));
    // In the one-column modes the results row is greyed, so that it does not read like an entity.
    m_groupRowCell->setTextColor(full ? VKTInterfaceColor::controlText()
                                      : VKTInterfaceColor::disabledControlText());
    return m_groupRowCell.get();
}

void VKTEntitiesArea::didClickGroupRowCell(Platform::TableView *, Platform::TextFieldCell *cell,
                                           qint64 row)
{
    // Only the header's follow-link button takes clicks.
    if (cell == m_groupCell.get())
        selectGroup(row);
}

void VKTEntitiesArea::willDisplayCell(Platform::TableView *, Platform::TextFieldCell *cell,
                                      Platform::TableColumn *column, qint64 row)
{
    VKTEntity *entity = entityAtRow(row);
    // Headers and the results row are drawn with their own cells, which dataCellForGroupRow has
    // already set up.
    if (!entity)
        return;
    if (VKTEntitiesColumnController *controller
        = columnControllerForColumnIdentifier(column->identifier()))
        controller->willDisplayCell(cell, entity, row);
}

// Lets the column's controller store an edited value. False tells the table that the value was
// refused; the error shown then offers to correct or discard it.
bool VKTEntitiesArea::acceptObjectValueForTableColumn(Platform::TableView *tableView,
                                                      const QVariant &value,
                                                      Platform::TableColumn *column, qint64 row)
{
    VKTEntity *entity = entityAtRow(row);
    VKTEntitiesColumnController *controller
        = entity ? columnControllerForColumnIdentifier(column->identifier()) : nullptr;
    // Without an entity or a controller there is nothing to store, and the edit ends without an
    // error.
    if (!controller)
        return true;
    Platform::Error error;
    if (controller->acceptObjectValue(value, entity, row, &error))
        return true;
    // A controller can also refuse without giving an error; then no message appears.
    if (!error.isNull())
        VKTWindowController::presentErrorFromResponder(
            this, refusedValueError(error, tableView),
            qobject_cast<Platform::Window *>(tableView->window()), {});
    return false;
}

Platform::Error VKTEntitiesArea::refusedValueError(const Platform::Error &error,
                                                   Platform::TableView *tableView)
{
    // "OK" leaves the typed text in the editor for correction; "Discard Change" closes the
    // editor, and the cell shows the stored value again.
    const QStringList options {
        VKTLocalization::VKTLocalizedString("VKTTextFieldBinding.ok", u"OK"_s),
        VKTLocalization::VKTLocalizedString("VKTTextFieldBinding.discardChange",
                                            u"Discard Change"_s),
    };
    // The error may be answered after the table is gone, so the handler holds it weakly.
    const QPointer<Platform::TableView> table(tableView);
    return WZRecovery::errorWithDomain(error.domain(), error.code(), error.userInfo(), QString(),
                                       options,
                                       [table](const Platform::Error &, quint64 optionIndex) {
                                           // The index counts the options above: 0 is "OK", 1 is
                                           // "Discard Change". Any answer but 1 returns false and
                                           // leaves the editor open with the typed text.
                                           if (optionIndex != 1)
                                               return false;
                                           if (table)
                                               table->abortEditing();
                                           return true;
                                       })
        .withUnderlyingError(error);
}

// Gives the text that typing on the keyboard is compared with to find a row. Only the columns that
// carry the entity's name take part; the others, and rows without an entity, give an empty string.
QString VKTEntitiesArea::typeSelectStringForTableColumn(Platform::TableView *,
                                                        Platform::TableColumn *column, qint64 row)
{
    const QString &identifier = column->identifier();
    if (identifier != VKTTableColumnName && identifier != VKTTableColumnCompact
        && identifier != VKTTableColumnChecked)
        return {};
    VKTEntity *entity = entityAtRow(row);
    VKTEntitiesColumnController *controller = columnControllerForColumnIdentifier(identifier);
    return entity && controller ? controller->objectValueForEntity(entity, row).toString()
                                : QString();
}
