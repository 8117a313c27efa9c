/*
 * Shows a tree of opaque items in a flat table. Nodes mirror the data source's items and are
 * loaded on demand; m_nodes finds a node by item, m_rows lists the shown nodes in order and
 * m_rowOfNode is its inverse. The adapter answers the table's questions by turning rows into
 * items. A structural change edits the nodes first, puts the coming layout in m_nextRows, reports
 * inserted or removed rows to the table, and ends with rebuildRows(), which brings the row lists
 * back in line with the tree.
 */
#include "Platform/AppKit/OutlineView.h"

#include "Platform/AppKit/TableColumn.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Platform {

OutlineViewDataSource::~OutlineViewDataSource() = default;
OutlineViewDelegate::~OutlineViewDelegate() = default;

namespace {
// The width of the disclosure triangle's place before the outline column's cell.
constexpr double disclosureWidth = 14;
} // namespace

// The view's record of one item. The item pointer belongs to the data source and serves here as an
// identity. The root has a null item and level -1, which puts top-level items at level 0. Being
// loaded is separate from being expanded: a closed node keeps the children it has already fetched.
struct OutlineView::Node
{
    void *item = nullptr;
    Node *parent = nullptr;
    qint64 level = -1;
    bool expanded = false;
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;
};

// Turns the rows of the table into the items of the outline for the table's own questions.
class OutlineView::Adapter : public TableViewDataSource, public TableViewDelegate
{
public:
    explicit Adapter(OutlineView *outline)
        : m_outline(outline)
    { }

    qint64 numberOfRowsInTableView(TableView *) override
    {
        // Counts m_rows, not the tree, because m_rows is what itemAtRow() reads; the two differ
        // while a change is being reported.
        return qint64(m_outline->m_rows.size());
    }
    QVariant objectValueForTableColumn(TableView *, TableColumn *column, qint64 row) override
    {
        auto *source = m_outline->m_outlineSource;
        return source
            ? source->objectValueForTableColumn(m_outline, column, m_outline->itemAtRow(row))
            : QVariant();
    }
    void setObjectValueForTableColumn(TableView *, const QVariant &value, TableColumn *column,
                                      qint64 row) override
    {
        if (auto *source = m_outline->m_outlineSource)
            source->setObjectValueForTableColumn(m_outline, value, column,
                                                 m_outline->itemAtRow(row));
    }
    void sortDescriptorsDidChange(TableView *, const QList<SortDescriptor> &old) override
    {
        if (auto *source = m_outline->m_outlineSource)
            source->sortDescriptorsDidChange(m_outline, old);
    }
    bool writeRowsWithIndexes(TableView *, const IndexSet &rows, Pasteboard *pasteboard) override
    {
        auto *source = m_outline->m_outlineSource;
        if (!source)
            return false;
        QList<void *> items;
        rows.enumerateIndexes([&](qint64 row, bool *) {
            if (void *item = m_outline->itemAtRow(row))
                items.append(item);
        });
        // Rows without an item are left out, and when none remains the data source is not asked to
        // write.
        return !items.isEmpty() && source->writeItems(m_outline, items, pasteboard);
    }

    void willDisplayCell(TableView *, TextFieldCell *cell, TableColumn *column, qint64 row) override
    {
        if (auto *delegate = m_outline->m_outlineDelegate)
            delegate->willDisplayCell(m_outline, cell, column, m_outline->itemAtRow(row));
    }
    QWidget *viewForTableColumn(TableView *, TableColumn *column, qint64 row) override
    {
        auto *delegate = m_outline->m_outlineDelegate;
        return delegate ? delegate->viewForTableColumn(m_outline, column, m_outline->itemAtRow(row))
                        : nullptr;
    }
    bool shouldEditTableColumn(TableView *, TableColumn *column, qint64 row) override
    {
        auto *delegate = m_outline->m_outlineDelegate;
        // Without a delegate every cell may be edited.
        return !delegate
            || delegate->shouldEditTableColumn(m_outline, column, m_outline->itemAtRow(row));
    }
    TableRowView *rowViewForRow(TableView *, qint64 row) override
    {
        auto *delegate = m_outline->m_outlineDelegate;
        return delegate ? delegate->rowViewForItem(m_outline, m_outline->itemAtRow(row)) : nullptr;
    }
    bool isGroupRow(TableView *, qint64 row) override
    {
        auto *delegate = m_outline->m_outlineDelegate;
        return delegate && delegate->isGroupItem(m_outline, m_outline->itemAtRow(row));
    }
    bool hasGroupRows(TableView *) const override
    {
        auto *delegate = m_outline->m_outlineDelegate;
        return delegate && delegate->hasGroupItems(m_outline);
    }
    bool hasVariableRowHeights(TableView *) const override
    {
        auto *delegate = m_outline->m_outlineDelegate;
        return delegate && delegate->hasVariableRowHeights(m_outline);
    }
    double heightOfRow(TableView *, qint64 row) override
    {
        auto *delegate = m_outline->m_outlineDelegate;
        void *item = m_outline->itemAtRow(row);
        return delegate && item ? delegate->heightOfRowByItem(m_outline, item) : 0;
    }
    void selectionDidChange(TableView *) override
    {
        if (auto *delegate = m_outline->m_outlineDelegate)
            delegate->selectionDidChange(m_outline);
    }

private:
    OutlineView *m_outline;
};

OutlineView::OutlineView(QWidget *parent)
    : TableView(parent)
    , m_root(std::make_unique<Node>())
    , m_adapter(std::make_unique<Adapter>(this))
{
    // The table sees just the adapter in both roles; the outline's own data source and delegate
    // are reached through it. With m_rows still empty it reports 0 rows.
    setDelegate(m_adapter.get());
    setDataSource(m_adapter.get());
}

OutlineView::~OutlineView()
{
    // Both unregister this view, so that neither calls back into a destroyed outline when it goes
    // away later.
    if (m_outlineSource)
        m_outlineSource->m_usingViews.remove(this);
    if (m_outlineDelegate)
        m_outlineDelegate->m_usingViews.remove(this);
    // The adapter goes before the table: the table must not ask it anything afterwards.
    setDelegate(nullptr);
    setDataSource(nullptr);
}

void OutlineView::setOutlineDataSource(OutlineViewDataSource *dataSource)
{
    // The old source must drop its entry for this view, or its later destruction would run the
    // callback below and clear the new source.
    if (m_outlineSource && m_outlineSource != dataSource)
        m_outlineSource->m_usingViews.remove(this);
    m_outlineSource = dataSource;
    if (dataSource) {
        dataSource->m_usingViews.add(this, [this] {
            // The data source is gone, and its items with it.
            m_outlineSource = nullptr;
            forgetItems();
            reloadOutline();
        });
    }
    // Another data source's items may sit at the old ones' addresses.
    forgetItems();
    reloadOutline();
}

// Drops every node without carrying over expansion or selection, unlike reloadOutline(). The rows
// go first because they point into the nodes.
void OutlineView::forgetItems()
{
    m_rows.clear();
    m_rowOfNode.clear();
    m_nodes.clear();
    m_root = std::make_unique<Node>();
}

void OutlineView::setOutlineDelegate(OutlineViewDelegate *delegate)
{
    if (m_outlineDelegate && m_outlineDelegate != delegate)
        m_outlineDelegate->m_usingViews.remove(this);
    m_outlineDelegate = delegate;
    if (delegate) {
        delegate->m_usingViews.add(this, [this] {
            m_outlineDelegate = nullptr;
            setDelegate(m_adapter.get());
        });
    }
    setDelegate(m_adapter.get());
}

TableColumn *OutlineView::outlineTableColumn() const
{
    // The chosen column counts while the table still contains it; otherwise the first column takes
    // the triangles, and a table without columns gives null.
    if (m_outlineColumn && indexOfColumn(m_outlineColumn) >= 0)
        return m_outlineColumn;
    return numberOfColumns() > 0 ? tableColumnList().front().get() : nullptr;
}

void OutlineView::setIndentationPerLevel(double indentation)
{
    m_indentation = std::max(0.0, indentation);
    viewport()->update();
}

// Rebuilds the whole tree from the data source while keeping what the user sees: open items stay
// open and selected items stay selected, both matched by item pointer. An item that the source no
// longer returns simply drops out.
void OutlineView::reloadOutline()
{
    const auto states = loadedStates(m_root.get());
    // Has to be read before the tree is replaced, since the selection is turned into items through
    // m_rows.
    const QList<void *> selected = selectedItems();
    // The rows still point into the old tree until they are rebuilt.
    const std::unique_ptr<Node> previous = std::move(m_root);
    m_root = std::make_unique<Node>();
    m_root->expanded = true;
    m_nodes.clear();
    loadChildren(m_root.get());
    restoreStates(states);
    rebuildRows();
    // Comes after rebuildRows(), so the table counts the new rows, and before the selection, whose
    // indexes refer to them.
    reloadData();
    IndexSet rows;
    for (void *item : selected) {
        const qint64 row = rowForItem(item);
        if (row >= 0)
            rows.addIndex(row);
    }
    if (!rows.isEmpty())
        selectRowIndexes(rows, false);
}

// Lists the loaded descendants of the node, not the node itself. Closed but loaded items are
// listed too, with false, so that open items hidden inside them are remembered as well.
std::vector<std::pair<void *, bool>> OutlineView::loadedStates(const Node *node) const
{
    std::vector<std::pair<void *, bool>> states;
    std::vector<const Node *> pending { node };
    // Parents first, so that a restore finds each parent's node before its children's.
    for (size_t next = 0; next < pending.size(); ++next) {
        // The push_back() below may reallocate pending, but this loop refers to the children of a
        // node, which do not move.
        for (const auto &child : pending[next]->children) {
            if (!child->loaded)
                continue;
            states.emplace_back(child->item, child->expanded);
            pending.push_back(child.get());
        }
    }
    return states;
}

// An item that has vanished or can no longer be expanded is skipped. Its children are then not
// loaded by this step, so their entries usually find no node and are passed over too.
void OutlineView::restoreStates(const std::vector<std::pair<void *, bool>> &states)
{
    for (const auto &[item, expanded] : states) {
        Node *node = m_nodes.value(item);
        if (!node || !isExpandable(item))
            continue;
        loadChildren(node);
        node->expanded = expanded;
    }
}

// Fetches one level of children, once; later calls return at the flag until forget() clears it.
// New children start closed and unloaded, so the tree grows only as far as it is opened.
void OutlineView::loadChildren(Node *node)
{
    if (node->loaded)
        return;
    // Set before the data source is called, so a nested call for the same node does not load it
    // twice.
    node->loaded = true;
    if (!m_outlineSource)
        return;
    const qint64 count
        = std::max<qint64>(0, m_outlineSource->numberOfChildrenOfItem(this, node->item));
    node->children.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        auto child = std::make_unique<Node>();
        child->item = m_outlineSource->childOfItem(this, i, node->item);
        child->parent = node;
        child->level = node->level + 1;
        // The map holds one node per item: if the source returns the same pointer twice, lookups
        // find the later node.
        m_nodes.insert(child->item, child.get());
        node->children.push_back(std::move(child));
    }
}

// Appends the rows in display order, each parent directly before its descendants. With A open over
// a1 and a2, and B closed, the result is A, a1, a2, B. The starting node gets no row of its own,
// and its own expanded flag is not consulted.
void OutlineView::flattenInto(Node *node, std::vector<Node *> &rows) const
{
    for (const auto &child : node->children) {
        rows.push_back(child.get());
        if (child->expanded)
            flattenInto(child.get(), rows);
    }
}

std::vector<OutlineView::Node *> OutlineView::flattened() const
{
    std::vector<Node *> rows;
    flattenInto(m_root.get(), rows);
    return rows;
}

void OutlineView::rowsDidChange(qint64 location, qint64 length, bool inserted)
{
    // The model's rows follow each range as it is announced: the rows before an inserted range
    // are already those of the new layout, so the range comes from there.
    if (inserted) {
        // For rows A, B and a next layout A, x, B, y, the range at 1 copies x, giving A, x, B; the
        // range at 3 then copies y. Ranges must therefore arrive in ascending order.
        const auto from = m_nextRows.begin() + location;
        m_rows.insert(m_rows.begin() + location, from, from + length);
    } else {
        m_rows.erase(m_rows.begin() + location, m_rows.begin() + location + length);
    }
}

// Closes every change. It discards m_nextRows and frees the retired nodes, so it must run only
// after the table has been told of the removed and inserted rows.
void OutlineView::rebuildRows()
{
    m_nextRows.clear();
    m_retired.clear();
    m_rows.clear();
    flattenInto(m_root.get(), m_rows);
    m_rowOfNode.clear();
    m_rowOfNode.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowOfNode.insert(m_rows[i], qint64(i));
}

// Counts the rows that the node's open subtree takes up, without its own. An open child with two
// leaves plus a closed child gives (1 + 2) + (1 + 0) = 4. A closed node gives 0 even if nodes
// inside it are marked open.
qint64 OutlineView::shownDescendants(const Node *node) const
{
    if (!node->expanded)
        return 0;
    qint64 count = 0;
    for (const auto &child : node->children)
        count += 1 + shownDescendants(child.get());
    return count;
}

// Unloads a node's whole subtree but leaves the node itself and its expanded flag alone. Callers
// that need the row count or the expansion states must take them beforehand.
void OutlineView::forget(Node *node)
{
    for (const auto &child : node->children) {
        forget(child.get());
        m_nodes.remove(child->item);
    }
    // Rows may still show them until the model has reported their removal.
    for (auto &child : node->children)
        m_retired.push_back(std::move(child));
    // The moved-from pointers left in the list are null, so they have to go before anything walks
    // the children again.
    node->children.clear();
    node->loaded = false;
}

OutlineView::Node *OutlineView::nodeOf(void *item) const
{
    // A null item means the root here, while an unknown item gives null.
    return item ? m_nodes.value(item) : m_root.get();
}

void *OutlineView::itemAtRow(qint64 row) const
{
    return row >= 0 && row < qint64(m_rows.size()) ? m_rows[size_t(row)]->item : nullptr;
}

// An item below a closed parent has a node but no row, so it gives -1 just like an unknown item.
qint64 OutlineView::rowForItem(void *item) const
{
    const Node *node = item ? m_nodes.value(item) : nullptr;
    return node ? m_rowOfNode.value(node, -1) : -1;
}

// Top-level items give null, which is the item of the root; unknown items give null as well.
void *OutlineView::parentForItem(void *item) const
{
    const Node *node = item ? m_nodes.value(item) : nullptr;
    return node && node->parent ? node->parent->item : nullptr;
}

qint64 OutlineView::levelForItem(void *item) const
{
    const Node *node = item ? m_nodes.value(item) : nullptr;
    return node ? node->level : -1;
}

qint64 OutlineView::levelForRow(qint64 row) const
{
    return levelForItem(itemAtRow(row));
}

// The data source is asked only about items that have a node, so a null or forgotten pointer is
// not passed on to it.
bool OutlineView::isExpandable(void *item) const
{
    return item && m_outlineSource && m_nodes.contains(item)
        && m_outlineSource->isItemExpandable(const_cast<OutlineView *>(this), item);
}

bool OutlineView::isItemExpanded(void *item) const
{
    const Node *node = item ? m_nodes.value(item) : nullptr;
    return node && node->expanded;
}

// Opens the node and, on request, everything below it, loading children on the way. The list
// receives just the items that were closed before, in parent-first order, so that already open
// ones are not announced again. The root is exempt from the expandable test because it has no item
// to ask about.
void OutlineView::expandNode(Node *node, bool children, QList<void *> &expanded)
{
    if (node != m_root.get() && !isExpandable(node->item))
        return;
    loadChildren(node);
    if (!node->expanded && node != m_root.get())
        expanded.append(node->item);
    node->expanded = true;
    if (children) {
        for (const auto &child : node->children)
            expandNode(child.get(), true, expanded);
    }
}

void OutlineView::expandItem(void *item, bool expandChildren)
{
    Node *node = nodeOf(item);
    if (!node)
        return;
    // The rows before the change, by node. Expanding does not replace existing nodes, so a node
    // missing here is a newly shown row.
    const QHash<const Node *, qint64> before = m_rowOfNode;
    QList<void *> expanded;
    expandNode(node, expandChildren, expanded);
    m_nextRows = flattened();
    // Expanding only adds rows: the rows of nodes not shown before, at their new places.
    IndexSet added;
    // Rows A, B become A, a1, a2, B when A opens; a1 and a2 were not in the old map, so rows 1 and
    // 2 are added. For an item below a closed parent nothing is added.
    for (size_t row = 0; row < m_nextRows.size(); ++row) {
        if (!before.contains(m_nextRows[row]))
            added.addIndex(qint64(row));
    }
    if (!added.isEmpty())
        insertRowsAtIndexes(added);
    // Done before the signals, so a slot that asks for rows or items gets the new layout.
    rebuildRows();
    viewport()->update();
    for (void *each : std::as_const(expanded))
        Q_EMIT itemDidExpand(each);
}

// Closes an item and, on request, its loaded descendants. Without that request the inner open
// flags survive, and expanding the item again shows the subtree as it was. Null finds no node, so
// the root cannot be closed.
void OutlineView::collapseItem(void *item, bool collapseChildren)
{
    Node *node = item ? m_nodes.value(item) : nullptr;
    if (!node || !node->expanded)
        return;
    // Counted before the flag is cleared, because a closed node counts as 0.
    const qint64 shown = shownDescendants(node);
    // The row below the item: an item at row 3 with 4 shown descendants removes rows 4 to 7. An
    // item without a row gives -2 + 1 = -1, which the later test rejects.
    const qint64 first = m_rowOfNode.value(node, -2) + 1;
    QList<void *> collapsed { item };
    node->expanded = false;
    if (collapseChildren) {
        std::vector<Node *> pending { node };
        for (size_t next = 0; next < pending.size(); ++next) {
            for (const auto &child : pending[next]->children) {
                if (child->expanded)
                    collapsed.append(child->item);
                child->expanded = false;
                pending.push_back(child.get());
            }
        }
    }
    if (first > 0 && shown > 0)
        removeRowsAtIndexes(IndexSet(Range(first, shown)));
    rebuildRows();
    for (void *each : std::as_const(collapsed))
        Q_EMIT itemDidCollapse(each);
}

// Without children this redraws just the item's row. With children it discards the subtree,
// fetches it again if the item was open, and reports the old rows as removed and the new ones as
// inserted. Null stands for the root, whose descendants start at row 0.
void OutlineView::reloadItem(void *item, bool reloadChildren)
{
    Node *node = nodeOf(item);
    if (!node)
        return;
    if (!reloadChildren) {
        const qint64 row = rowForItem(item);
        if (row >= 0)
            reloadDataForRowIndexes(IndexSet(row), IndexSet(Range(0, numberOfColumns())));
        return;
    }
    // A node below a closed parent can be open and have descendants, yet none of them has a row,
    // so the table has nothing to be told.
    const bool shown = node == m_root.get() || m_rowOfNode.contains(node);
    const qint64 first = node == m_root.get() ? 0 : m_rowOfNode.value(node, -1) + 1;
    const qint64 before = shownDescendants(node);
    const bool wasExpanded = node->expanded;
    const auto states = loadedStates(node);
    // The selected rows below the item, to select again those of the items given back.
    QList<void *> selected;
    // Collected while m_rows still has the old items. Afterwards the pointers are used purely as
    // lookup keys.
    if (shown && before > 0) {
        selectedRowIndexes().enumerateIndexes([&](qint64 row, bool *) {
            if (row >= first && row < first + before)
                selected.append(itemAtRow(row));
        });
    }
    forget(node);
    if (wasExpanded) {
        loadChildren(node);
        restoreStates(states);
    }
    const qint64 after = shownDescendants(node);
    if (!shown) {
        rebuildRows();
        return;
    }
    // Needed before the insertion, which copies its nodes from here. For an item at row 3 with 2
    // old and 3 new descendants, rows 4 and 5 are removed, then rows 4 to 6 inserted.
    m_nextRows = flattened();
    beginUpdates();
    if (before > 0)
        removeRowsAtIndexes(IndexSet(Range(first, before)));
    if (after > 0)
        insertRowsAtIndexes(IndexSet(Range(first, after)));
    // The removal has been reported by now, so the retired nodes can be freed before the item's
    // own row, first - 1, is reloaded.
    rebuildRows();
    if (node != m_root.get())
        reloadDataForRowIndexes(IndexSet(first - 1), IndexSet(Range(0, numberOfColumns())));
    endUpdates();
    IndexSet rows;
    for (void *each : std::as_const(selected)) {
        const qint64 row = rowForItem(each);
        if (row >= 0)
            rows.addIndex(row);
    }
    if (!rows.isEmpty())
        selectRowIndexes(rows, true);
}

// The indexes are places in the parent's child list after the insertion, and the data source must
// already return the new children there. Adding them in ascending order puts each at its final
// place: A, B with indexes 1 and 3 becomes A, x, B, then A, x, B, y.
void OutlineView::insertItemsAtIndexes(const IndexSet &indexes, void *parent)
{
    Node *node = nodeOf(parent);
    // A node that is not loaded takes no children now; loadChildren() will ask for all of them
    // later. The repaint covers a triangle that may have to appear.
    if (!node || !node->loaded || !m_outlineSource) {
        viewport()->update();
        return;
    }
    const bool shown = node->expanded && (node == m_root.get() || m_rowOfNode.contains(node));
    IndexSet rows;
    indexes.enumerateIndexes([&](qint64 index, bool *) {
        index = std::clamp<qint64>(index, 0, qint64(node->children.size()));
        auto child = std::make_unique<Node>();
        child->item = m_outlineSource->childOfItem(this, index, node->item);
        child->parent = node;
        child->level = node->level + 1;
        m_nodes.insert(child->item, child.get());
        node->children.insert(node->children.begin() + index, std::move(child));
    });
    // New children below a closed or hidden parent have no rows to report.
    if (!shown) {
        rebuildRows();
        return;
    }
    m_nextRows = flattened();
    QHash<const Node *, qint64> rowOfNode;
    for (size_t row = 0; row < m_nextRows.size(); ++row)
        rowOfNode.insert(m_nextRows[row], qint64(row));
    // A second pass, because a row is known only once all children are in place. A new child
    // starts closed and so takes exactly one row.
    indexes.enumerateIndexes([&](qint64 index, bool *) {
        index = std::clamp<qint64>(index, 0, qint64(node->children.size()) - 1);
        rows.addIndex(rowOfNode.value(node->children[size_t(index)].get()));
    });
    insertRowsAtIndexes(rows);
    rebuildRows();
}

// The indexes are places before the removal. They are handled from the last to the first, so that
// erasing one child does not shift those still to come.
void OutlineView::removeItemsAtIndexes(const IndexSet &indexes, void *parent)
{
    Node *node = nodeOf(parent);
    if (!node || !node->loaded)
        return;
    const bool shown = node->expanded && (node == m_root.get() || m_rowOfNode.contains(node));
    IndexSet rows;
    indexes.enumerateIndexes(
        [&](qint64 index, bool *) {
            if (index < 0 || index >= qint64(node->children.size()))
                return;
            Node *child = node->children[size_t(index)].get();
            if (shown) {
                // m_rowOfNode still describes the old layout, so all the ranges use the old
                // numbering. A child at row 5 with 2 shown descendants gives rows 5 to 7. This
                // must precede forget(), which empties the subtree.
                const qint64 row = m_rowOfNode.value(child);
                rows.addIndexes(Range(row, 1 + shownDescendants(child)));
            }
            forget(child);
            m_nodes.remove(child->item);
            // Retired rather than freed, since m_rows points at the node until the table has
            // handled the removal.
            m_retired.push_back(std::move(node->children[size_t(index)]));
            node->children.erase(node->children.begin() + index);
        },
        IndexSet::Order::Reverse);
    if (!rows.isEmpty())
        removeRowsAtIndexes(rows);
    rebuildRows();
}

QList<void *> OutlineView::selectedItems() const
{
    QList<void *> items;
    selectedRowIndexes().enumerateIndexes([&](qint64 row, bool *) {
        if (void *item = itemAtRow(row))
            items.append(item);
    });
    return items;
}

// Moves the outline column's cell to the right, past the indentation and the triangle's place;
// other columns keep the table's frame.
Rect OutlineView::frameOfCellAtColumn(qint64 column, qint64 row) const
{
    Rect frame = TableView::frameOfCellAtColumn(column, row);
    if (frame.isNull() || column != indexOfColumn(outlineTableColumn()))
        return frame;
    // At level 2 with 10 per level the inset is 2 * 10 + 14 = 34, so a cell at x 100 and 120 wide
    // becomes one at 134 and 86 wide.
    const double inset
        = double(std::max<qint64>(0, levelForRow(row))) * m_indentation + disclosureWidth;
    // Limited to the cell's width, so a deep level in a narrow column gives an empty cell and not
    // a negative width.
    const double shift = std::min(inset, frame.width());
    frame.origin.x += shift;
    frame.size.width -= shift;
    return frame;
}

// The triangle's frame, empty when the row has none. Painting and mouse presses both rely on it,
// so a triangle can be hit exactly where its frame is.
Rect OutlineView::frameOfOutlineCellAtRow(qint64 row) const
{
    void *item = itemAtRow(row);
    if (!isExpandable(item))
        return Rect();
    if (m_outlineDelegate
        && !m_outlineDelegate->shouldShowOutlineCellForItem(const_cast<OutlineView *>(this), item))
        return Rect();
    // The table's own frame is used, because the override above has already cut this place off.
    const Rect cell = TableView::frameOfCellAtColumn(indexOfColumn(outlineTableColumn()), row);
    if (cell.isNull())
        return Rect();
    const double x = cell.minX() + double(std::max<qint64>(0, levelForRow(row))) * m_indentation;
    return Rect(x, cell.minY(), disclosureWidth, cell.height());
}

void OutlineView::paintEvent(QPaintEvent *event)
{
    TableView::paintEvent(event);
    QPainter painter(viewport());
    // Row frames are in content coordinates, so the painter is moved by the scroll offsets. The
    // triangles go on top of what the table has painted.
    painter.translate(-horizontalOffset(), -verticalOffset());
    painter.setRenderHint(QPainter::Antialiasing);
    const Range rows = rowsInRect(visibleRect());
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
        const Rect box = frameOfOutlineCellAtRow(row);
        if (box.isEmpty() || isGroupRow(row))
            continue;
        const QPointF c = box.toQRectF().center();
        QPainterPath triangle;
        if (isItemExpanded(itemAtRow(row))) {
            triangle.moveTo(c.x() - 4, c.y() - 2);
            triangle.lineTo(c.x() + 4, c.y() - 2);
            triangle.lineTo(c.x(), c.y() + 3);
        } else {
            triangle.moveTo(c.x() - 2, c.y() - 4);
            triangle.lineTo(c.x() + 3, c.y());
            triangle.lineTo(c.x() - 2, c.y() + 4);
        }
        triangle.closeSubpath();
        const bool selected = isRowSelected(row);
        painter.fillPath(triangle,
                         palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    }
}

void OutlineView::mousePressEvent(QMouseEvent *event)
{
    const Point point = convertPointFromViewport(event->position());
    const qint64 row = rowAtPoint(point);
    if (event->button() == Qt::LeftButton && row >= 0
        && frameOfOutlineCellAtRow(row).contains(point)) {
        void *item = itemAtRow(row);
        // With Alt held the whole subtree opens or closes, as it does for the arrow keys.
        const bool all = event->modifiers() & Qt::AltModifier;
        if (isItemExpanded(item))
            collapseItem(item, all);
        else
            expandItem(item, all);
        // The table does not see a press on a triangle.
        return;
    }
    TableView::mousePressEvent(event);
}

void OutlineView::keyPressEvent(QKeyEvent *event)
{
    const qint64 row = selectedRow();
    // Left and Right are consumed whenever a row is selected, even if its item cannot be expanded
    // and nothing changes.
    if (row >= 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        void *item = itemAtRow(row);
        if (event->key() == Qt::Key_Right)
            expandItem(item, event->modifiers() & Qt::AltModifier);
        else
            collapseItem(item, event->modifiers() & Qt::AltModifier);
        return;
    }
    TableView::keyPressEvent(event);
}

} // namespace Platform
