/*
 * Brings each table into one regular form: a legal place in the tree, a column group with one COL
 * per column, rows in a body, no empty rows or cells, and widths on the table and its columns
 * instead of its cells. Tables are taken from a list made beforehand, in document order, so an
 * outer table comes before those inside it. The steps for a table build on each other: columns are
 * counted before rows move, and widths are measured last, when columns and cells are complete.
 * Inline styles are read and written through the small helpers at the top.
 */
#include "Conversion/VKTQHTML2ConverterTablePass.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"

#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/CSS/StyleEngine.h"
#include "Platform/CSS/TableMeasure.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/Node.h"

#include <cmath>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

// Writes an inline style back: the attribute goes when no property is left.
void tableWriteStyle(Element *element, const Platform::CSS::StyleDeclaration &style)
{
    if (style.isEmpty())
        element->removeAttribute(u"style"_s);
    else
        style.writeTo(*element);
}

void tableRemoveInlineProperties(Element *element, std::initializer_list<QStringView> names)
{
    if (!element->hasAttribute(u"style"_s))
        return;
    Platform::CSS::StyleDeclaration style = Platform::CSS::StyleDeclaration::ofElement(*element);
    bool changed = false;
    // The removal stands before the "or" on purpose: the other way round, the first hit would keep
    // the remaining properties from being removed.
    for (QStringView name : names)
        changed = !style.removeProperty(name).isEmpty() || changed;
    // An attribute in which nothing was found keeps its original text instead of being written out
    // again.
    if (changed)
        tableWriteStyle(element, style);
}

void tableSetInlineProperty(Element *element, QStringView name, const QString &value)
{
    Platform::CSS::StyleDeclaration style = Platform::CSS::StyleDeclaration::ofElement(*element);
    style.setProperty(name, value);
    tableWriteStyle(element, style);
}

QString tableInlineValue(const Element *element, QStringView name)
{
    // Sees only the element's own style attribute, not style sheets or the width attribute.
    if (!element->hasAttribute(u"style"_s))
        return {};
    return Platform::CSS::StyleDeclaration::ofElement(*element).getPropertyValue(name);
}

// An attribute read as an integer the way the DOM's scripting bridge reads a number: leading
// white space, a sign and digits; 0 when there are none.
qint64 tableLeadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    // Capping at every digit keeps the product far inside 64 bits, however many digits follow.
    // "12abc" gives 12.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text.at(i).unicode() - u'0'), 1'000'000'000);
    return negative ? -value : value;
}

// A length's leading number and its unit: "33.3%" is 33.3 and "%", "12.5px" 12.5 and "px".
std::pair<double, QString> tableNumberAndUnit(const QString &value)
{
    const QString trimmed = value.trimmed();
    qsizetype end = trimmed.size();
    // Walks back from the end over letters and percent signs, and what is left in front is the
    // number. "auto" leaves nothing in front, so it reads as 0 with the unit "auto".
    while (end > 0 && (trimmed.at(end - 1).isLetter() || trimmed.at(end - 1) == u'%'))
        --end;
    return { trimmed.left(end).trimmed().toDouble(), trimmed.mid(end).toLower() };
}

bool tableIsRow(const Node *node)
{
    return DOMNode::isTableRowElement(node);
}

} // namespace

bool VKTQHTML2ConverterHandleTablesPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                            Platform::Error *)
{
    m_context = &context;
    const QList<Element *> tables = context.DOMDocument()->getElementsByTagName(u"table"_s);
    for (Element *table : tables)
        handleTable(table);
    // The flag ends clear whatever was done to the tables, so it tells the caller nothing about
    // them.
    context.setDomChanged(false);
    return true;
}

void VKTQHTML2ConverterHandleTablesPass::handleTable(Element *table)
{
    Platform::CSS::StyleEngine &engine = m_context->styleEngine();
    // A table an earlier one took out of the text with it is left as it is.
    if (!table->isConnected())
        return;

    // 1. Placement.
    if (!DOMNode::hasLegalParent(table)) {
        // The table moves up one level, which needs a grandparent to receive it. As the last child
        // it goes behind its parent: P("a", TABLE) becomes P("a"), TABLE. In any other position it
        // goes before the parent.
        Node *parent = table->parentNode();
        Node *grandparent = parent ? parent->parentNode() : nullptr;
        if (parent && parent->isElement() && grandparent) {
            // Saved before the move, because values inherited from the old parent would be lost
            // with it.
            const DOMNode::SavedStyle saved = DOMNode::cloneComputedStyles(table, engine);
            if (parent->lastChild() == table)
                DOMNode::insertAfter(grandparent, table, parent);
            else
                grandparent->insertBefore(table, parent);
            DOMNode::ensureComputedStyles(table, saved, engine);
        }
    }
    // 2. The head's table rule sets these.
    tableRemoveInlineProperties(table, { u"table-layout", u"word-wrap", u"border-collapse" });
    // 3.
    const bool hasWidth = !table->attributes().isEmpty() && !table->attribute(u"width"_s).isEmpty();

    // 4.
    Node *thead = DOMNode::findChild(table, u"thead"_s);
    Node *tbody = DOMNode::findChild(table, u"tbody"_s);
    Node *foundColgroup = DOMNode::findChild(table, u"colgroup"_s);
    // A new group is not yet in the table. It has no children, so step 7 is certain to mark it for
    // insertion at the front.
    Element *colgroup
        = foundColgroup ? foundColgroup->asElement() : m_context->createElement(u"colgroup"_s);
    colgroup->removeAttribute(u"span"_s);

    // 5. The rows of every section count, and those standing directly in the table: a table
    // whose cells stand only in its footer or in a second body has columns, and is no empty
    // table to remove with its text.
    unsigned rowWidth = countColumns(table->childNodes());
    for (Node *child = table->firstChild(); child; child = child->nextSibling()) {
        if (DOMNode::isTableSectionElement(child))
            rowWidth = std::max(rowWidth, countColumns(child->childNodes()));
    }

    // 6. Spans become copies of their column.
    QList<Element *> cols;
    // Runs parallel to the list of columns: entry i is the span of column i.
    QList<unsigned> spans;
    for (Node *child = colgroup->firstChild(); child; child = child->nextSibling()) {
        if (!DOMNode::isTableColumnElement(child))
            continue;
        Element *col = child->asElement();
        const qint64 span = tableLeadingInteger(col->attribute(u"span"_s));
        // Removed before any cloning, so that the copies do not carry a span of their own and
        // count twice.
        col->removeAttribute(u"span"_s);
        cols.append(col);
        // A missing, zero, negative or unreadable span counts as 1, and a large one is held at
        // 1000.
        spans.append(span >= 2 ? unsigned(std::min<qint64>(span, 1000)) : 1u);
    }
    spans = HTMLElements::cappedColumnSpans(std::move(spans));
    unsigned columnCount = 0;
    for (qsizetype i = 0; i < cols.size(); ++i) {
        Element *previous = cols[i];
        // Starts at 1 because the original column is the first of its span. Spans of 3 and 1 give
        // two copies behind the first column and a count of 4.
        for (unsigned copy = 1; copy < spans[i]; ++copy) {
            Element *column = m_context->cloneElement(cols[i]);
            DOMNode::insertAfter(colgroup, column, previous);
            // Copies line up behind one another, ahead of the next original column.
            previous = column;
        }
        columnCount += spans[i];
    }

    // 7.
    bool moveToFront = false;
    QString workedOutWidth;
    // Too few columns: with 2 defined and a widest row of 4, two bare ones are added. A width is
    // worked out from the columns only in the other case, when none had to be added.
    if (columnCount < rowWidth || !colgroup->hasChildNodes()) {
        moveToFront = true;
        for (unsigned i = columnCount; i < rowWidth; ++i) {
            colgroup->appendChild(m_context->createElement(u"col"_s));
            m_context->setDomChanged(true);
        }
    } else if (!hasWidth) {
        double sum = 0;
        QString unit;
        bool any = false;
        for (Element *child = colgroup->firstElementChild(); child;
             child = child->nextElementSibling()) {
            const QString width = tableInlineValue(child, u"width");
            if (width.isEmpty())
                continue;
            const auto [number, suffix] = tableNumberAndUnit(width);
            sum += number;
            // The sum takes the unit of the last column that has a width: "100px" and "50.5px"
            // give "150.50px".
            unit = suffix;
            any = true;
        }
        // Without this check a table whose columns have no widths would be given a width of zero.
        if (any)
            workedOutWidth = QString::asprintf("%.2f", sum) + unit;
    }

    // 8. Rows in a TBODY.
    if (!tbody) {
        // In the table before the rows move, so that they keep the look they have there (a
        // body outside the document would make every property of theirs differ).
        Element *body = m_context->createElement(u"tbody"_s);
        table->appendChild(body);
        // A head without a body gives its children to the new body and goes. When the table
        // already has a body, its head stays.
        if (thead) {
            m_context->transferChildren(thead->asElement(), body);
            table->removeChild(thead);
        } else {
            // Column groups and footers stay in the table itself.
            const QList<Node *> children = table->childNodes();
            for (Node *child : children) {
                if (child == body || DOMNode::isTableColumnGroupElement(child)
                    || (child->isElement() && child->asElement()->hasHTMLName(u"tfoot")))
                    continue;
                body->appendChild(child);
            }
            m_context->setDomChanged(true);
        }
        tbody = body;
    }
    // 9.
    if (moveToFront)
        table->insertBefore(colgroup, table->firstChild());
    // 10.
    if (!hasWidth && !workedOutWidth.isEmpty())
        table->setAttribute(u"width"_s, workedOutWidth);
    // 11. Nothing to show.
    if (!colgroup->hasChildNodes()) {
        m_context->removeNode(table);
        return;
    }
    // 12.
    const QList<Element *> rows = table->getElementsByTagName(u"tr"_s);
    for (Element *row : rows)
        handleTableRow(row);
    // 13.
    fixWidthsIfNeededForTable(table);
}

void VKTQHTML2ConverterHandleTablesPass::handleTableRow(Element *row)
{
    // Any child node counts, so a row holding only white space stays.
    if (!row->hasChildNodes()) {
        if (Node *parent = row->parentNode())
            parent->removeChild(row);
        return;
    }
    const QList<Element *> cells = row->getElementsByTagName(u"td"_s);
    for (Element *cell : cells)
        handleTableCell(cell);
}

void VKTQHTML2ConverterHandleTablesPass::handleTableCell(Element *cell)
{
    if (cell->hasChildNodes())
        return;
    // A line break gives the empty cell a line of its own, and the cell is no longer empty when it
    // is visited again.
    cell->appendChild(m_context->createElement(u"br"_s));
    m_context->setDomChanged(true);
}

unsigned VKTQHTML2ConverterHandleTablesPass::countColumns(const QList<Node *> &nodes)
{
    unsigned widest = 0;
    for (const Node *node : nodes) {
        if (!tableIsRow(node))
            continue;
        unsigned sum = 0;
        // Adds up the column spans within a row: cells spanning 1, 2 and 1 make 4. The widest row
        // decides, and nodes that are not rows count for nothing.
        for (unsigned span : HTMLElements::cellColumnSpans(*node->asElement()))
            sum += span;
        widest = std::max(widest, sum);
    }
    return widest;
}

bool VKTQHTML2ConverterHandleTablesPass::areFixedWidthsInTable(const Element *table) const
{
    // Only inline widths count, so the width attribute from step 10 does not trigger a
    // measurement.
    if (!tableInlineValue(table, u"width").isEmpty())
        return true;
    // Finds cells at any depth, so a width on a cell of a nested table counts for the outer one as
    // well.
    const QList<Element *> cells = table->getElementsByTagName(u"td"_s);
    for (const Element *cell : cells) {
        if (!tableInlineValue(cell, u"width").isEmpty())
            return true;
    }
    return false;
}

void VKTQHTML2ConverterHandleTablesPass::fixWidthsIfNeededForTable(Element *table)
{
    if (!areFixedWidthsInTable(table))
        return;
    // An inline value overrides the fixed layout of the head's rule while measuring, so that the
    // contents of the cells can have their say. It is taken out again at the end.
    tableSetInlineProperty(table, u"table-layout", u"auto"_s);
    // The widths the table lays out to, measured without a page.
    const Platform::CSS::TableWidths widths
        = Platform::CSS::measureTable(m_context->styleEngine(), *table);
    tableSetInlineProperty(table, u"width", u"%1px"_s.arg(qint64(std::lround(widths.table))));
    // The measurement is already held in a local value, so the cell widths it was based on can go
    // after it, but not before.
    setColumnWidths(widths.columns, colElementsForTable(table));
    removeExplicitWidthsForCellsInTable(table);
    tableRemoveInlineProperties(table, { u"table-layout" });
}

QList<Element *> VKTQHTML2ConverterHandleTablesPass::colElementsForTable(const Element *table)
{
    QList<Element *> columns;
    // Steps 6 and 7 left one COL per column, so the position in this list matches the position in
    // the measured widths.
    const Node *colgroup = DOMNode::findChild(table, u"colgroup"_s);
    if (!colgroup)
        return columns;
    for (Node *child = colgroup->firstChild(); child; child = child->nextSibling()) {
        if (DOMNode::isTableColumnElement(child))
            columns.append(child->asElement());
    }
    return columns;
}

void VKTQHTML2ConverterHandleTablesPass::setColumnWidths(const QList<double> &widths,
                                                         const QList<Element *> &columns)
{
    // Stops at the shorter list. Each width is rounded by itself, so the columns need not add up
    // to the table: three of 33.4 become 33px each, while their sum of 100.2 rounds to 100px.
    for (qsizetype i = 0; i < columns.size() && i < widths.size(); ++i)
        tableSetInlineProperty(columns[i], u"width", u"%1px"_s.arg(qint64(std::lround(widths[i]))));
}

void VKTQHTML2ConverterHandleTablesPass::removeExplicitWidthsForCellsInTable(Element *table)
{
    const QList<Element *> cells = table->getElementsByTagName(u"td"_s);
    // Other inline properties stay; the style attribute goes only when the width was the last one
    // in it.
    for (Element *cell : cells)
        tableRemoveInlineProperties(cell, { u"width" });
}
