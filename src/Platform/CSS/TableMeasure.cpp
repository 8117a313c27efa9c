/*
 * Derives a table's column widths from computed "width" values and the markup alone. The table's
 * own width is settled first, because it is the base for the percentages of columns and cells.
 * Widths are then gathered in two lists, one from the first colgroup and one from the cells, and
 * merged with the colgroup's taking precedence. Last, the width left over is shared out, and only
 * the results are rounded.
 */
#include "Platform/CSS/TableMeasure.h"

#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/Node.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace Platform::CSS {

namespace {

struct MeasureWidth
{
    double value = 0;
    bool percent = false;
};

// Knows pixels and percentages only; a value with another ending, such as "auto" or an empty
// string, counts as no width.
std::optional<MeasureWidth> measureWidthOf(StyleEngine &engine, const DOM::Element &element)
{
    const QString width = engine.computedValue(element, u"width");
    if (width.endsWith(u"px"))
        return MeasureWidth { width.chopped(2).toDouble(), false };
    if (width.endsWith(u'%'))
        return MeasureWidth { width.chopped(1).toDouble(), true };
    return std::nullopt;
}

double measureResolve(const MeasureWidth &width, double base)
{
    return width.percent ? base * width.value / 100 : width.value;
}

// A span that is missing, not a number, zero or negative counts as 1, and one of 2000 is cut to
// 1000.
unsigned measureSpanOf(const DOM::Element &col)
{
    bool ok = false;
    const int span = col.attribute(u"span"_s).trimmed().toInt(&ok);
    return ok && span > 1 ? unsigned(std::min(span, 1000)) : 1u;
}

} // namespace

TableWidths measureTable(StyleEngine &engine, const DOM::Element &table)
{
    const std::optional<MeasureWidth> tableWidth = measureWidthOf(engine, table);
    // A table width of "50%" is taken of contentWidth and gives a base of 500.
    const double base = tableWidth ? measureResolve(*tableWidth, contentWidth) : contentWidth;

    // Columns from the first colgroup.
    QList<std::optional<double>> columns;
    for (const DOM::Element *child = table.firstElementChild(); child;
         child = child->nextElementSibling()) {
        if (!child->hasHTMLName(u"colgroup"))
            continue;
        QList<std::optional<double>> widths;
        QList<unsigned> spans;
        for (const DOM::Element *col = child->firstElementChild(); col;
             col = col->nextElementSibling()) {
            if (!col->hasHTMLName(u"col"))
                continue;
            std::optional<double> width;
            if (const auto specified = measureWidthOf(engine, *col))
                width = measureResolve(*specified, base);
            widths.append(width);
            spans.append(measureSpanOf(*col));
        }
        spans = DOM::HTMLElements::cappedColumnSpans(std::move(spans));
        // Repeats a COL's width for each column it covers: 100 pixels with a span of 3 appends 100
        // three times. The capped spans must still match the widths one to one.
        for (qsizetype c = 0; c < widths.size(); ++c) {
            for (unsigned i = spans[c]; i > 0; --i)
                columns.append(widths[c]);
        }
        // Later colgroups are ignored, even when the first one has no COL in it.
        break;
    }
    // Columns before this index stem from COL elements and keep a width given there; those added
    // further down can take one only from cells.
    const qsizetype fromCols = columns.size();

    // Rows of the table itself (directly or in its sections), not of nested tables.
    QList<const DOM::Element *> rows;
    for (const DOM::Element *child = table.firstElementChild(); child;
         child = child->nextElementSibling()) {
        if (child->hasHTMLName(u"tr")) {
            rows.append(child);
        } else if (child->hasHTMLName(u"thead") || child->hasHTMLName(u"tbody")
                   || child->hasHTMLName(u"tfoot")) {
            for (const DOM::Element *row = child->firstElementChild(); row;
                 row = row->nextElementSibling()) {
                if (row->hasHTMLName(u"tr"))
                    rows.append(row);
            }
        }
    }
    QList<std::optional<double>> fromCells(columns.size());
    for (const DOM::Element *row : std::as_const(rows)) {
        qsizetype column = 0;
        // Spans cut to the row's limit, so that the columns grow with the markup only.
        const QList<unsigned> spans = DOM::HTMLElements::cellColumnSpans(*row);
        qsizetype index = 0;
        for (const DOM::Element *cell = row->firstElementChild(); cell;
             cell = cell->nextElementSibling()) {
            if (!cell->hasHTMLName(u"td") && !cell->hasHTMLName(u"th"))
                continue;
            // The index moves on only for TD and TH, which keeps it in step with the spans of the
            // row's cells.
            const unsigned span = spans[index++];
            if (fromCells.size() < column + span)
                fromCells.resize(column + span);
            if (const auto specified = measureWidthOf(engine, *cell)) {
                // A cell of 300 pixels over 3 columns offers 100 to each, and a slot keeps the
                // largest offer of all rows.
                const double share = measureResolve(*specified, base) / span;
                for (unsigned i = 0; i < span; ++i) {
                    auto &slot = fromCells[column + i];
                    slot = std::max(slot.value_or(0), share);
                }
            }
            column += span;
        }
    }
    if (columns.size() < fromCells.size())
        columns.resize(fromCells.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i >= fromCols || !columns[i]) {
            if (i < fromCells.size() && fromCells[i])
                columns[i] = fromCells[i];
        }
    }

    double specifiedSum = 0;
    qsizetype unspecified = 0;
    for (const auto &column : std::as_const(columns)) {
        if (column)
            specifiedSum += *column;
        else
            ++unspecified;
    }
    // Without a table width, columns of 200 and 300 make a table of 500. If a third column has no
    // width, the table is 1000 and that column gets the remaining 500.
    double width = tableWidth
        ? base
        : (unspecified == 0 && !columns.isEmpty() ? specifiedSum : contentWidth);
    // Keeps the rest from going negative: columns of 400 and 300 widen a table of 500 to 700.
    width = std::max(width, specifiedSum);

    TableWidths result;
    const double rest = width - specifiedSum;
    for (const auto &column : std::as_const(columns)) {
        double value = 0;
        // In a table of 600 with columns of 100 and 200, the rest of 300 is split evenly, giving
        // 250 and 350. The other branch runs only when a column lacks a width, so its divisor is
        // at least 1.
        if (column)
            value = *column + (unspecified == 0 ? rest / double(columns.size()) : 0);
        else
            value = rest / double(unspecified);
        // Columns are rounded one by one, so their sum can differ from the table's width: three
        // equal columns of 1000 give 333 each.
        result.columns.append(std::round(value));
    }
    result.table = std::round(width);
    return result;
}

} // namespace Platform::CSS
