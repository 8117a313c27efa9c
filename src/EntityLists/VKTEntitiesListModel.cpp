/*
 * Presents a fetched results controller's grouped objects as a flat table: optional header rows,
 * entity rows and an optional results row at the end. The model keeps its own sections, and a row
 * map derived from them turns rows into group and item positions. Changes reported within a
 * content change are queued, then either replayed one by one with row signals or applied together
 * as a new layout. The map has to be rebuilt whenever sections, headers or the results row change,
 * inside the matching begin and end signals, because the row count comes from it.
 */
#include "EntityLists/VKTEntitiesListModel.h"

#include "EntityLists/EntityListsLogging.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QHash>

using namespace Qt::StringLiterals;

VKTEntitiesListModel::VKTEntitiesListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

VKTEntitiesListModel::~VKTEntitiesListModel()
{
    // Another object may have become the delegate in the meantime; it stays in place, as the model
    // withdraws only itself.
    if (m_controller && m_controller->delegate() == this)
        m_controller->setDelegate(nullptr);
}

void VKTEntitiesListModel::setController(VKTFetchedResultsController *controller)
{
    if (m_controller && m_controller->delegate() == this)
        m_controller->setDelegate(nullptr);
    beginResetModel();
    m_controller = controller;
    m_sections.clear();
    // Queued changes name positions in the former sections, so they go together with them.
    m_pending.clear();
    m_inBracket = false;
    if (controller) {
        // Each section gets its own list of object pointers, cut from the controller's flat list
        // by the group's range: location 5 and length 3 take positions 5 to 7. The model can thus
        // go on showing the old rows while the controller already holds new ones.
        const QList<Platform::ManagedObject *> &grouped = controller->groupedFetchedObjects();
        for (const VKTFetchedResultsGroup &group : controller->groups()) {
            const Platform::Range range = group.range();
            m_sections.append(
                { group, grouped.mid(qsizetype(range.location), qsizetype(range.length)) });
        }
        controller->setDelegate(this);
    }
    // Whether the results row shows depends on the number of grouped rows, which the map knows
    // only after a rebuild. The first pass supplies that number, the second puts the row in.
    m_showsResultRow = false;
    rebuildMap();
    m_showsResultRow = m_wantsResultRow && !(m_hasPlaceholder && m_map.numberOfGroupedRows() == 0);
    rebuildMap();
    endResetModel();
}

void VKTEntitiesListModel::setColumnIdentifiers(const QStringList &identifiers)
{
    if (identifiers == m_columns)
        return;
    // Even a mere change of order takes out all columns and puts the new ones in. The rows are not
    // reset, but persistent indexes into the old columns become invalid.
    if (!m_columns.isEmpty()) {
        beginRemoveColumns({}, 0, int(m_columns.size()) - 1);
        m_columns.clear();
        endRemoveColumns();
    }
    if (!identifiers.isEmpty()) {
        beginInsertColumns({}, 0, int(identifiers.size()) - 1);
        m_columns = identifiers;
        endInsertColumns();
    }
}

void VKTEntitiesListModel::rebuildMap()
{
    rebuildMap(m_usingGroups ? m_sections.size() : 0);
}

// headedGroups counts from the first group: 2 of 3 means that the third group has no header yet.
// Such a mixed state arises only while setUsingGroups() steps through the groups; otherwise the
// count agrees with the flag and the map is built from the flag.
void VKTEntitiesListModel::rebuildMap(qint64 headedGroups)
{
    QList<quint64> sizes;
    sizes.reserve(m_sections.size());
    for (const Section &section : m_sections)
        sizes.append(quint64(section.objects.size()));
    // The results row is placed explicitly (updateResultRow), so the map needs no placeholder.
    if (headedGroups == (m_usingGroups ? m_sections.size() : 0))
        m_map = VKTEntitiesRowMap(sizes, m_usingGroups, m_showsResultRow, false);
    else
        m_map = VKTEntitiesRowMap(sizes, headedGroups, m_showsResultRow, false);
}

void VKTEntitiesListModel::setUsingGroups(bool usingGroups)
{
    if (usingGroups == m_usingGroups)
        return;
    TAVREL_SOFT_ASSERT_MSG(!m_inBracket, u"Group rows changed during a content change"_s, return );
    // Each header row comes or goes on its own, so the entity rows keep their selection and the
    // views their place: headers are put in from the first group on and taken out from the last.
    const qint64 groups = m_sections.size();
    // With groups of 2 and 3 entities, the first header goes in at row 0. The second group then
    // starts at row 3, where its header goes, and the 5 rows have become 7. Removal runs the other
    // way, row 3 and then row 0.
    if (usingGroups) {
        for (qint64 g = 0; g < groups; ++g) {
            const int row = int(m_map.rowForGroup(g));
            beginInsertRows({}, row, row);
            rebuildMap(g + 1);
            endInsertRows();
        }
    } else {
        for (qint64 g = groups - 1; g >= 0; --g) {
            const int row = int(m_map.rowForGroup(g));
            beginRemoveRows({}, row, row);
            rebuildMap(g);
            endRemoveRows();
        }
    }
    // The steps above have already put every header in or taken it out, so this rebuild moves no
    // row and needs no signal.
    m_usingGroups = usingGroups;
    rebuildMap();
}

void VKTEntitiesListModel::setWantsResultRow(bool wants)
{
    if (wants == m_wantsResultRow)
        return;
    // Within a content change only the wish is recorded, as rows must not come or go while changes
    // are queued; controllerDidChangeContent() calls updateResultRow() at its end.
    m_wantsResultRow = wants;
    if (!m_inBracket)
        updateResultRow();
}

void VKTEntitiesListModel::setHasPlaceholder(bool hasPlaceholder)
{
    if (hasPlaceholder == m_hasPlaceholder)
        return;
    m_hasPlaceholder = hasPlaceholder;
    if (!m_inBracket)
        updateResultRow();
}

void VKTEntitiesListModel::updateResultRow()
{
    const bool shows = m_wantsResultRow && !(m_hasPlaceholder && m_map.numberOfGroupedRows() == 0);
    // The grouped rows are the headers and entities without the results row, so their number is
    // the results row's index, both before it is inserted and while it is still there.
    const int row = int(m_map.numberOfGroupedRows());
    if (shows == m_showsResultRow) {
        // A model without columns has no cell to redraw (and no valid index to name).
        if (shows && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    if (shows)
        beginInsertRows({}, row, row);
    else
        beginRemoveRows({}, row, row);
    // The flag and the map change between the begin and end signals, so that the row count differs
    // by exactly the announced row.
    m_showsResultRow = shows;
    rebuildMap();
    if (shows)
        endInsertRows();
    else
        endRemoveRows();
}

Platform::ManagedObject *VKTEntitiesListModel::objectAtRow(qint64 row) const
{
    // Header rows and the results row have no index path and give null, which data() and
    // relayout() use to tell them from entity rows.
    const std::optional<VKTIndexPath> path = m_map.indexPathForRow(row);
    if (!path)
        return nullptr;
    const qint64 group = path->indexAtPosition(0);
    const qint64 item = path->indexAtPosition(1);
    return m_sections[group].objects[item];
}

QList<qint64> VKTEntitiesListModel::rowsOfObject(Platform::ManagedObject *object) const
{
    // An entity can stand in several groups, and each of them adds one row. With headers and
    // groups of 2 and 3, item 1 of the second group is at row 3 + 1 + 1 = 5.
    QList<qint64> rows;
    for (qint64 g = 0; g < m_sections.size(); ++g) {
        const qsizetype item = m_sections[g].objects.indexOf(object);
        if (item >= 0)
            rows.append(m_map.rowForGroup(g) + (m_usingGroups ? 1 : 0) + item);
    }
    return rows;
}

qint64 VKTEntitiesListModel::numberOfObjects() const
{
    // An entity that stands in two groups counts twice; headers and the results row do not count.
    qint64 count = 0;
    for (const Section &section : m_sections)
        count += section.objects.size();
    return count;
}

int VKTEntitiesListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_map.numberOfRows());
}

int VKTEntitiesListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant VKTEntitiesListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qint64 row = index.row();
    // Entity rows are asked for first and use the value provider for each column. The other rows
    // have content in column 0 only, from the row provider: a null group stands for the results
    // row, a group for its header.
    if (Platform::ManagedObject *object = objectAtRow(row))
        return m_valueProvider ? m_valueProvider(object, m_columns[index.column()], role)
                               : QVariant();
    if (!m_rowProvider || index.column() != 0)
        return {};
    if (m_map.isResultRow(row))
        return m_rowProvider(nullptr, row, role);
    const qint64 group = m_map.groupIndexForRow(row);
    if (group == Platform::NotFound)
        return {};
    return m_rowProvider(&m_sections[group].group, row, role);
}

Qt::ItemFlags VKTEntitiesListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers stay enabled but cannot be selected, so a selection drawn across them does not take
    // them in.
    if (m_map.isGroupRow(index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant VKTEntitiesListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void VKTEntitiesListModel::controllerWillChangeContent(VKTFetchedResultsController *)
{
    // From here until controllerDidChangeContent() the sections and the map stay untouched, so a
    // view that reads in between sees the old rows, consistent in themselves.
    m_inBracket = true;
    m_pending.clear();
}

void VKTEntitiesListModel::didChangeGroups(VKTFetchedResultsController *controller,
                                           const QList<VKTFetchedResultsGroup> &groups,
                                           Platform::Range range, VKTFetchedResultsChangeType type)
{
    if (type != VKTFetchedResultsChangeInsert && type != VKTFetchedResultsChangeDelete)
        return;
    Change change;
    change.groups = true;
    change.insert = type == VKTFetchedResultsChangeInsert;
    // For a change of groups this is the index of the first group, whereas for a change of objects
    // it is the group that holds them and location is the position inside it.
    change.group = range.location;
    change.changedGroups = groups;
    if (change.insert) {
        // The objects of an inserted group are the controller's now; later reports of the
        // bracket name positions within them.
        const QList<Platform::ManagedObject *> &grouped = controller->groupedFetchedObjects();
        for (const VKTFetchedResultsGroup &group : groups)
            change.groupObjects.append(
                grouped.mid(qsizetype(group.range().location), qsizetype(group.range().length)));
    }
    m_pending.append(change);
}

void VKTEntitiesListModel::didChangeObjects(VKTFetchedResultsController *,
                                            const QList<Platform::ManagedObject *> &objects,
                                            qint64 group, Platform::Range range,
                                            VKTFetchedResultsChangeType type)
{
    if (type != VKTFetchedResultsChangeInsert && type != VKTFetchedResultsChangeDelete)
        return;
    Change change;
    change.insert = type == VKTFetchedResultsChangeInsert;
    change.group = group;
    change.location = range.location;
    change.objects = objects;
    m_pending.append(change);
}

// Works on the list it is given, so controllerDidChangeContent() can try changes on a copy first.
// Positions refer to the state after all earlier changes of the queue, so the order must be kept.
// Inserting two objects at location 2 puts them at 2 and 3.
void VKTEntitiesListModel::applyToSections(QList<Section> &sections, const Change &change) const
{
    if (change.groups) {
        if (change.insert) {
            for (qsizetype i = 0; i < change.changedGroups.size(); ++i)
                sections.insert(change.group + i,
                                { change.changedGroups[i], change.groupObjects[i] });
        } else {
            sections.remove(change.group, change.changedGroups.size());
        }
        return;
    }
    QList<Platform::ManagedObject *> &objects = sections[change.group].objects;
    if (change.insert) {
        for (qsizetype i = 0; i < change.objects.size(); ++i)
            objects.insert(change.location + i, change.objects[i]);
    } else {
        objects.remove(change.location, change.objects.size());
    }
}

// Row numbers and counts come from the map and sections as they are before the change. With
// headers and groups of 2 and 3, a new group of 4 at index 1 covers rows 3 to 7, its header
// included; removing the first two entities of the old second group covers rows 4 and 5.
void VKTEntitiesListModel::replay(const Change &change)
{
    const qint64 header = m_usingGroups ? 1 : 0;
    qint64 first = 0;
    qint64 count = 0;
    if (change.groups) {
        first = m_map.rowForGroup(change.group);
        if (change.insert) {
            for (const QList<Platform::ManagedObject *> &objects : change.groupObjects)
                count += objects.size() + header;
        } else {
            // The removed rows are counted from the model's own sections, which is possible only
            // before applyToSections() takes them out.
            for (qsizetype i = 0; i < change.changedGroups.size(); ++i)
                count += m_sections[change.group + i].objects.size() + header;
        }
    } else {
        first = m_map.rowForGroup(change.group) + header + change.location;
        count = change.objects.size();
    }
    // A group without entities adds or removes no row while headers are off. Qt does not accept an
    // empty row range, so the signals are left out, but the section still changes.
    if (count > 0) {
        if (change.insert)
            beginInsertRows({}, int(first), int(first + count - 1));
        else
            beginRemoveRows({}, int(first), int(first + count - 1));
    }
    applyToSections(m_sections, change);
    rebuildMap();
    if (count > 0) {
        if (change.insert)
            endInsertRows();
        else
            endRemoveRows();
    }
}

void VKTEntitiesListModel::relayout(QList<Section> sections)
{
    // Every persistent index follows its entity (its first row), a header its group's value,
    // the results row the results row; indexes of rows that went become invalid.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The list is read after layoutAboutToBeChanged, because selection models and views may create
    // persistent indexes of their own in answer to that signal.
    const QModelIndexList persistent = persistentIndexList();
    struct Anchor
    {
        Platform::ManagedObject *object = nullptr;
        QVariant groupValue;
        bool header = false;
        bool results = false;
    };
    QList<Anchor> anchors;
    anchors.reserve(persistent.size());
    // The anchors have to be taken while the map and sections still describe the old rows. Their
    // order matches the persistent list, so entry i of one belongs to entry i of the other.
    for (const QModelIndex &index : persistent) {
        Anchor anchor;
        const qint64 row = index.row();
        if (Platform::ManagedObject *object = objectAtRow(row)) {
            anchor.object = object;
        } else if (m_map.isResultRow(row)) {
            anchor.results = true;
        } else if (const qint64 g = m_map.groupIndexForRow(row); g != Platform::NotFound) {
            anchor.header = true;
            anchor.groupValue = m_sections[g].group.object();
        }
        anchors.append(anchor);
    }
    m_sections = std::move(sections);
    rebuildMap();
    // Groups and items are walked from the end, and a later insert replaces an earlier one, so an
    // entity in several groups ends with its topmost row.
    QHash<Platform::ManagedObject *, qint64> firstRows;
    for (qint64 g = m_sections.size() - 1; g >= 0; --g) {
        const qint64 start = m_map.rowForGroup(g) + (m_usingGroups ? 1 : 0);
        const QList<Platform::ManagedObject *> &objects = m_sections[g].objects;
        for (qsizetype i = objects.size() - 1; i >= 0; --i)
            firstRows.insert(objects[i], start + i);
    }
    QModelIndexList to;
    to.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const Anchor &anchor = anchors[i];
        const int column = persistent[i].column();
        qint64 row = -1;
        if (anchor.object) {
            row = firstRows.value(anchor.object, -1);
        } else if (anchor.results && m_showsResultRow) {
            row = m_map.numberOfGroupedRows();
        } else if (anchor.header) {
            // Groups are matched by value, as their position may have changed; the first equal one
            // wins, and a value that is gone leaves the row at -1.
            for (qint64 g = 0; g < m_sections.size() && row < 0; ++g) {
                if (m_sections[g].group.object() == anchor.groupValue)
                    row = m_map.rowForGroup(g);
            }
        }
        // Every old index needs a counterpart in the new list, so a lost row gets an invalid index
        // instead of being skipped.
        to.append(row >= 0 && column < m_columns.size() ? index(int(row), column) : QModelIndex());
    }
    changePersistentIndexList(persistent, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void VKTEntitiesListModel::controllerDidChangeContent(VKTFetchedResultsController *)
{
    // The queue is emptied before any signal goes out, and the changes are worked through from a
    // local list.
    const QList<Change> changes = std::exchange(m_pending, {});
    m_inBracket = false;
    // A bracket that took out every row shown, and put rows in, is a new layout of the same
    // entities rather than a removal and insertion of all of them.
    const qint64 shown = numberOfObjects();
    QList<Section> sections = m_sections;
    qsizetype firstInsert = 0;
    // Only the removals ahead of the first insertion are tried out, on a copy, so the model still
    // shows the old rows. If 5 entities are shown and those removals take all 5, left is 0 and an
    // insertion that follows leads to relayout(); if they take 4, left is 1 and the changes are
    // replayed.
    while (firstInsert < changes.size() && !changes[firstInsert].insert)
        applyToSections(sections, changes[firstInsert++]);
    qint64 left = 0;
    for (const Section &section : std::as_const(sections))
        left += section.objects.size();
    const bool inserts = firstInsert < changes.size();
    if (shown > 0 && left == 0 && inserts) {
        // The copy already has the leading removals, so only the rest is applied to it.
        for (qsizetype k = firstInsert; k < changes.size(); ++k)
            applyToSections(sections, changes[k]);
        relayout(std::move(sections));
    } else {
        for (const Change &change : changes)
            replay(change);
    }
    // Comes last because the number of grouped rows is final only now. If the results row stays,
    // this call still has its cells redrawn.
    updateResultRow();
}
