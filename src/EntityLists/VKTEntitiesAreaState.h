#pragma once

#include "Platform/Foundation/IndexSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

/*!
    \brief The saved state of an entity list, as the window state holds it.

    Keys: "Columns" (one dictionary per table column in table order: "Identifier", "Width",
    "Hidden" only for hidden columns; full modes only), "Grouping", "SortByColumn" (when set),
    "SortAscending", "SelectedRows" (ascending row indexes), "SelectedEntities" (the UUID
    strings of the selected entities, upper case; restored in preference to the rows) and
    "CheckedEntities" (the UUID strings of the checked entities, upper case, when the list has
    checked entities).

    Reading is hardened against states of the wrong shape: every key (and every entry of a
    list) that does not have its form is ignored on its own, with one Warning line each, and the
    rest applies. Missing keys read as the list's defaults: grouping 0, descending order.
*/
struct VKTEntitiesAreaColumnState
{
    QString identifier;
    std::optional<double> width; // none: keep the column's width
    bool hidden = false;

    bool operator==(const VKTEntitiesAreaColumnState &) const = default;
};

struct VKTEntitiesAreaState
{
    std::optional<QList<VKTEntitiesAreaColumnState>> columns;
    quint64 grouping = 0;
    std::optional<QString> sortByColumn;
    bool sortAscending = false;
    QList<qint64> selectedRows;
    std::optional<QStringList> checkedEntities;
    // The selected entities' UUID strings, the selection's own record: the rows name other
    // entities once the list holds others (a restart after changes that were not saved).
    std::optional<QStringList> selectedEntities;

    bool operator==(const VKTEntitiesAreaState &) const = default;

    QVariantMap stateData() const;
    static VKTEntitiesAreaState fromStateData(const QVariantMap &data);

    // The selected rows that a list of \a numberOfRows rows has; one Warning line when some lie
    // beyond.
    Platform::IndexSet selectedRowsWithin(qint64 numberOfRows) const;
    // True when \a entityUUID (any case) is among the checked entities.
    bool isCheckedEntityUUID(const QString &entityUUID) const;
    // The UUID form the state writes: without braces, upper case. Empty for a malformed string.
    static QString normalizedUUIDString(const QString &uuid);
};
