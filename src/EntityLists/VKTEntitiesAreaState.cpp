/*
 * Turns the saved view state of an entity list into a variant map and back: columns, grouping,
 * sorting, selection and checked entities. Writing leaves out optional values that are not set, so
 * that reading can tell "nothing saved" from an empty list. Reading takes nothing on trust: each
 * key is checked by itself, and a bad value is logged and skipped while the rest is still used.
 * Entity UUIDs are brought to one spelling when read, which the later lookup of checked entities
 * depends on. Selected rows are fitted to the list in a separate step that needs its row count.
 */
#include "EntityLists/VKTEntitiesAreaState.h"

#include "EntityLists/EntityListsLogging.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"

#include "Platform/Foundation/Log.h"

#include <QSet>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The highest grouping accepted when reading. Writing does not check it, so a grouping above 17
// would be saved but ignored on the next read.
constexpr quint64 kLastGrouping = 17;

void warn(const QString &message)
{
    TAVREL_LOG(lcEntityLists, Warning).noquote() << message;
}

// Looks at the stored type and not at whether a conversion would work, so the string "5" is no
// number. Booleans count, which lets flags be saved as true or as 1; callers that want a quantity
// exclude them themselves.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A whole, non-negative number; none otherwise.
std::optional<qint64> indexValue(const QVariant &value)
{
    if (!isNumber(value) || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    const double number = value.toDouble();
    // Accepts 3.0 as 3 and refuses 2.5, -1, infinity and NaN, so the cast below never cuts off a
    // fraction.
    if (!std::isfinite(number) || number < 0 || number != std::floor(number)
        || number > double(Platform::NotFound - 1))
        return std::nullopt;
    return qint64(number);
}

// Damage is contained at the smallest level: an entry without a usable identifier is dropped, a
// bad width or hidden flag loses only that field. Order and repeated identifiers stay as saved. A
// list whose entries are all unusable gives an empty list, not none.
std::optional<QList<VKTEntitiesAreaColumnState>> readColumns(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList) {
        warn(u"Ignoring saved list columns: not a list"_s);
        return std::nullopt;
    }
    QList<VKTEntitiesAreaColumnState> columns;
    const QVariantList entries = value.toList();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].typeId() != QMetaType::QVariantMap) {
            warn(u"Ignoring saved list column %1: not a dictionary"_s.arg(i));
            continue;
        }
        const QVariantMap entry = entries[i].toMap();
        const QVariant identifier = entry.value(u"Identifier"_s);
        if (identifier.typeId() != QMetaType::QString) {
            warn(u"Ignoring saved list column %1: no identifier"_s.arg(i));
            continue;
        }
        VKTEntitiesAreaColumnState column;
        column.identifier = identifier.toString();
        if (entry.contains(u"Width"_s)) {
            const QVariant width = entry.value(u"Width"_s);
            // The conversion alone proves nothing: a string "120" would convert to 120 and other
            // text to 0. The type is therefore tested as well. A width of 0 is accepted.
            const double number = width.toDouble();
            if (!isNumber(width) || width.typeId() == QMetaType::Bool || !std::isfinite(number)
                || number < 0)
                warn(u"Ignoring the saved width of column %1: %2"_s.arg(column.identifier,
                                                                        width.toString()));
            else
                column.width = number;
        }
        if (entry.contains(u"Hidden"_s)) {
            const QVariant hidden = entry.value(u"Hidden"_s);
            if (!isNumber(hidden))
                warn(u"Ignoring the saved hidden flag of column %1"_s.arg(column.identifier));
            else
                column.hidden = hidden.toBool();
        }
        columns.append(column);
    }
    return columns;
}

// The UUID strings under \a key, normalized and without repeats; none when the key is missing
// or not a list. \a what names the entities in the warnings ("checked").
std::optional<QStringList> uuidListOf(const QVariantMap &data, const QString &key,
                                      const QString &what)
{
    // A missing key is normal for a state saved without this list, so it gives no warning.
    if (!data.contains(key))
        return std::nullopt;
    const QVariant uuids = data.value(key);
    if (uuids.typeId() != QMetaType::QVariantList) {
        warn(u"Ignoring the saved %1 entities: not a list"_s.arg(what));
        return std::nullopt;
    }
    QStringList found;
    QSet<QString> seen; // thousands of checked entities: no quadratic search
    for (const QVariant &uuid : uuids.toList()) {
        // Normalizing before the repeat check makes two spellings of one UUID, differing in case,
        // count as the same. The first one decides the place in the list.
        const QString normalized = uuid.typeId() == QMetaType::QString
            ? VKTEntitiesAreaState::normalizedUUIDString(uuid.toString())
            : QString();
        if (normalized.isEmpty())
            warn(u"Ignoring a saved %1 entity: not a UUID: %2"_s.arg(what, uuid.toString()));
        else if (!seen.contains(normalized)) {
            seen.insert(normalized);
            found.append(normalized);
        }
    }
    return found;
}

} // namespace

QString VKTEntitiesAreaState::normalizedUUIDString(const QString &uuid)
{
    // Parsing yields the null UUID for malformed text, so the null UUID itself is refused too. The
    // bare form has 36 characters, the one in braces 38.
    const QUuid parsed = QUuid::fromString(uuid);
    // QUuid also takes braces; saved states hold the bare form only.
    if (parsed.isNull() || uuid.size() != 36)
        return {};
    // QUuid writes lower case; the upper-case form is what the plain string comparisons elsewhere
    // in this code rely on.
    return parsed.toString(QUuid::WithoutBraces).toUpper();
}

// Grouping, sort direction and selected rows are written every time, even when the row list is
// empty; the other keys appear only when their value is set.
QVariantMap VKTEntitiesAreaState::stateData() const
{
    QVariantMap data;
    if (columns) {
        QVariantList entries;
        for (const VKTEntitiesAreaColumnState &column : *columns) {
            QVariantMap entry;
            entry.insert(u"Identifier"_s, column.identifier);
            if (column.width)
                entry.insert(u"Width"_s, *column.width);
            // Written only when true; a missing key leaves the column's default on reading.
            if (column.hidden)
                entry.insert(u"Hidden"_s, true);
            entries.append(entry);
        }
        data.insert(u"Columns"_s, entries);
    }
    data.insert(u"Grouping"_s, grouping);
    if (sortByColumn)
        data.insert(u"SortByColumn"_s, *sortByColumn);
    data.insert(u"SortAscending"_s, sortAscending);
    QVariantList rows;
    for (const qint64 row : selectedRows)
        rows.append(row);
    data.insert(u"SelectedRows"_s, rows);
    if (checkedEntities) {
        QVariantList uuids;
        for (const QString &uuid : *checkedEntities) {
            const QString normalized = normalizedUUIDString(uuid);
            // An entry that is no UUID is written unchanged here and dropped with a warning when
            // the state is read.
            uuids.append(normalized.isEmpty() ? uuid : normalized);
        }
        data.insert(u"CheckedEntities"_s, uuids);
    }
    if (selectedEntities) {
        QVariantList uuids;
        // Written as they stand, without normalizing; reading does that for this list as well.
        for (const QString &uuid : *selectedEntities)
            uuids.append(uuid);
        data.insert(u"SelectedEntities"_s, uuids);
    }
    return data;
}

// Starts from a default state and overwrites only what passes its check, so a missing or bad key
// leaves the default and the call itself cannot fail.
VKTEntitiesAreaState VKTEntitiesAreaState::fromStateData(const QVariantMap &data)
{
    VKTEntitiesAreaState state;
    if (data.contains(u"Columns"_s))
        state.columns = readColumns(data.value(u"Columns"_s));

    if (data.contains(u"Grouping"_s)) {
        const std::optional<qint64> grouping = indexValue(data.value(u"Grouping"_s));
        // The cast is sound because indexValue has already ruled out negative numbers.
        if (!grouping || quint64(*grouping) > kLastGrouping)
            warn(u"Ignoring the saved grouping: %1"_s.arg(data.value(u"Grouping"_s).toString()));
        else
            state.grouping = quint64(*grouping);
    }

    if (data.contains(u"SortByColumn"_s)) {
        const QVariant column = data.value(u"SortByColumn"_s);
        // An unknown column is refused here, whereas identifiers in the column list are taken over
        // unchecked.
        if (column.typeId() != QMetaType::QString
            || !VKTEntitiesColumns::isColumnIdentifier(column.toString()))
            warn(u"Ignoring the saved sort column: %1"_s.arg(column.toString()));
        else
            state.sortByColumn = column.toString();
    }

    if (data.contains(u"SortAscending"_s)) {
        const QVariant ascending = data.value(u"SortAscending"_s);
        if (!isNumber(ascending))
            warn(u"Ignoring the saved sort direction: %1"_s.arg(ascending.toString()));
        else
            state.sortAscending = ascending.toBool();
    }

    if (data.contains(u"SelectedRows"_s)) {
        const QVariant rows = data.value(u"SelectedRows"_s);
        if (rows.typeId() != QMetaType::QVariantList) {
            warn(u"Ignoring the saved selection: not a list"_s);
        } else {
            Platform::IndexSet indexes;
            // Bad rows are counted and reported together, so a damaged list gives one warning
            // instead of one for each row.
            qsizetype dropped = 0;
            for (const QVariant &row : rows.toList()) {
                if (const std::optional<qint64> index = indexValue(row))
                    indexes.addIndex(*index);
                else
                    ++dropped;
            }
            if (dropped > 0)
                warn(u"Ignoring %1 saved selected rows that are not row numbers"_s.arg(dropped));
            // Passing the rows through an index set removes repeats before they reach the state.
            indexes.enumerateIndexes(
                [&](qint64 index, bool *) { state.selectedRows.append(index); });
        }
    }

    state.checkedEntities = uuidListOf(data, u"CheckedEntities"_s, u"checked"_s);
    state.selectedEntities = uuidListOf(data, u"SelectedEntities"_s, u"selected"_s);
    return state;
}

// Leaves the state itself unchanged. With rows 2, 5 and 9 saved and 6 rows in the list, 2 and 5
// are returned and 9 is counted as beyond. Only the upper bound is tested, so the rows must not be
// negative, which fromStateData ensures.
Platform::IndexSet VKTEntitiesAreaState::selectedRowsWithin(qint64 numberOfRows) const
{
    Platform::IndexSet rows;
    qsizetype beyond = 0;
    for (const qint64 row : selectedRows) {
        if (row < numberOfRows)
            rows.addIndex(row);
        else
            ++beyond;
    }
    if (beyond > 0)
        warn(u"Ignoring %1 saved selected rows beyond the %2 rows of the list"_s.arg(beyond).arg(
            numberOfRows));
    return rows;
}

// Answers false both when no list was saved and when the argument is no UUID. Only the argument is
// normalized, so code that fills checkedEntities directly must store the normalized form or its
// entries may not be found.
bool VKTEntitiesAreaState::isCheckedEntityUUID(const QString &entityUUID) const
{
    if (!checkedEntities)
        return false;
    const QString normalized = normalizedUUIDString(entityUUID);
    return !normalized.isEmpty() && checkedEntities->contains(normalized);
}
