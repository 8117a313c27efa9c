#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

#include <QList>

namespace Platform::DOM {
class Element;
class Node;
} // namespace Platform::DOM

/*!
    \brief Tables in the shape QHTML2 keeps, each in document order.

    A table standing where it may not moves out of its parent (after it when it is the last
    child, else before it) with its computed style; its inline style loses "table-layout",
    "word-wrap" and "border-collapse". Its first column group holds one COL per column (spans
    expanded into copies with new ids, "span" attributes removed; as many new COLs as the widest
    row of any section lacks, and then the group goes to the front). When the group already
    covers the columns and the table has no "width", the columns' inline widths add up to it
    ("%.2f" and the last width's unit: 33.3%, 33.3% and 33.4% give "100.00%").
    Rows stand in a TBODY (a THEAD's rows move into a new one at the end, and the THEAD goes;
    rows directly in the table move into a new one, column groups and TFOOTs staying where they
    are). An empty row goes; an
    empty TD gets a BR. A table with neither cells nor columns is removed with the parents it
    leaves empty.

    Where the table or a cell has an inline width, the widths move to the columns: the table gets
    the width it measures and each COL its column's, in pixels, the cells none
    (Platform::CSS::measureTable: a fixed layout in a content box of 1,000 px, so the same text
    always converts the same). Spans count to at most 1,000 columns a row or group, or its number
    of cells or columns when larger.

    Always succeeds; leaves `domChanged` clear.
*/
class VKTQHTML2ConverterHandleTablesPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

    void handleTable(Platform::DOM::Element *table);
    void handleTableRow(Platform::DOM::Element *row);
    void handleTableCell(Platform::DOM::Element *cell);
    // The most columns a row among the nodes spans (0 without rows).
    static unsigned countColumns(const QList<Platform::DOM::Node *> &nodes);
    void fixWidthsIfNeededForTable(Platform::DOM::Element *table);
    bool areFixedWidthsInTable(const Platform::DOM::Element *table) const;
    // The COLs of the table's first column group.
    static QList<Platform::DOM::Element *> colElementsForTable(const Platform::DOM::Element *table);
    static void setColumnWidths(const QList<double> &widths,
                                const QList<Platform::DOM::Element *> &columns);
    static void removeExplicitWidthsForCellsInTable(Platform::DOM::Element *table);

private:
    VKTQHTML2ConverterContext *m_context = nullptr;
};
