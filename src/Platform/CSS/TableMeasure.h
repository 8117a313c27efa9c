#pragma once

#include <QList>

namespace Platform::DOM {
class Element;
}

namespace Platform::CSS {

class StyleEngine;

/*!
    \brief A table's widths without a laid-out page: the table laid out in a content box of
    `contentWidth` pixels by a fixed rule, so that the same table always measures the same.

    The table's own width (its computed "width": pixels as given, a percentage of the content
    width); the columns are those of the table's first COLGROUP (each COL counted "span" times)
    or, where its rows have more cells, as many as the widest row (colSpan counted). A column's
    width comes from its COL, else from the widest cell over it (a cell spanning several columns
    gives each an even share); percentages are of the table's width, or of the content width
    when the table has none. A table without a width is as wide as its columns when every column
    has one, else the content width. What the specified columns leave is shared equally by the
    others, or, when every column has a width, by all of them; a table narrower than its
    columns grows to them. Widths are whole pixels. Spans stretch a row or the column group to
    at most 1,000 columns or its number of cells or columns, whichever is larger
    (`HTMLElements::cappedColumnSpans`).
*/
struct TableWidths
{
    double table = 0;
    QList<double> columns;
};

TableWidths measureTable(StyleEngine &engine, const DOM::Element &table);

inline constexpr double contentWidth = 1000;

} // namespace Platform::CSS
