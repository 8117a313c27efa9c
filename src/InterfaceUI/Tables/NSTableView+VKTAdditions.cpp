/*
 * Finds the row a popover belongs to and the cell view it can be anchored at, with the other
 * functions building on one row rule.
 */
#include "InterfaceUI/Tables/NSTableView+VKTAdditions.h"

#include "Platform/AppKit/TableView.h"

namespace VKTAdditions {

qint64 vkt_rowForPopPover(const Platform::TableView &table)
{
    // A clicked row wins even when it lies outside the selection. With no click and rows 2, 3 and
    // 4 selected, the result is -1.
    if (table.clickedRow() != -1)
        return table.clickedRow();
    if (table.numberOfSelectedRows() == 1)
        return table.selectedRow();
    return -1;
}

bool vkt_hasItemForPopOver(const Platform::TableView &table)
{
    return vkt_rowForPopPover(table) != -1;
}

QWidget *vkt_targetViewForPopOverWithPreferredColumnName(Platform::TableView &table,
                                                         const QString &columnIdentifier)
{
    qint64 row = vkt_rowForPopPover(table);
    if (row == -1)
        row = 0;
    qint64 column = 0;
    if (!columnIdentifier.isEmpty())
        column = std::max<qint64>(0, table.columnWithIdentifier(columnIdentifier));
    return table.viewAtColumn(column, row, false);
}

QWidget *vkt_targetViewForPopOver(Platform::TableView &table)
{
    return vkt_targetViewForPopOverWithPreferredColumnName(table, QString());
}

} // namespace VKTAdditions
