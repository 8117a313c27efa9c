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
    setDelegate(m_adapter.get());
    setDataSource(m_adapter.get());
}

OutlineView::~OutlineView()
{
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
    if (m_outlineSource && m_outlineSource != dataSource)
        m_outlineSource->m_usingViews.remove(this);
    m_outlineSource = dataSource;
    if (dataSource) {
        dataSource->m_usingViews.add(this, [this] {
            // The data source is gone, and its items with it.
            m_outlineSource = nullptr;
            reloadOutline();
        });
    }
    reloadOutline();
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
    if (m_outlineColumn && indexOfColumn(m_outlineColumn) >= 0)
        return m_outlineColumn;
    return numberOfColumns() > 0 ? tableColumnList().front().get() : nullptr;
}

void OutlineView::setIndentationPerLevel(double indentation)
{
    m_indentation = std::max(0.0, indentation);
    viewport()->update();
}

void OutlineView::reloadOutline()
{
    m_root = std::make_unique<Node>();
    m_root->expanded = true;
    m_nodes.clear();
    loadChildren(m_root.get());
    rebuildRows();
    reloadData();
}

void OutlineView::loadChildren(Node *node)
{
    if (node->loaded)
        return;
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
        m_nodes.insert(child->item, child.get());
        node->children.push_back(std::move(child));
    }
}

void OutlineView::flattenInto(Node *node, std::vector<Node *> &rows) const
{
    for (const auto &child : node->children) {
        rows.push_back(child.get());
        if (child->expanded)
            flattenInto(child.get(), rows);
    }
}

void OutlineView::rebuildRows()
{
    m_rows.clear();
    flattenInto(m_root.get(), m_rows);
    m_rowOfNode.clear();
    m_rowOfNode.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowOfNode.insert(m_rows[i], qint64(i));
}

qint64 OutlineView::shownDescendants(const Node *node) const
{
    if (!node->expanded)
        return 0;
    qint64 count = 0;
    for (const auto &child : node->children)
        count += 1 + shownDescendants(child.get());
    return count;
}

void OutlineView::forget(Node *node)
{
    for (const auto &child : node->children) {
        forget(child.get());
        m_nodes.remove(child->item);
    }
    node->children.clear();
    node->loaded = false;
}

OutlineView::Node *OutlineView::nodeOf(void *item) const
{
    return item ? m_nodes.value(item) : m_root.get();
}

void *OutlineView::itemAtRow(qint64 row) const
{
    return row >= 0 && row < qint64(m_rows.size()) ? m_rows[size_t(row)]->item : nullptr;
}

qint64 OutlineView::rowForItem(void *item) const
{
    const Node *node = item ? m_nodes.value(item) : nullptr;
    return node ? m_rowOfNode.value(node, -1) : -1;
}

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

void OutlineView::expandNode(Node *node, bool children)
{
    if (node != m_root.get() && !isExpandable(node->item))
        return;
    loadChildren(node);
    node->expanded = true;
    if (children) {
        for (const auto &child : node->children)
            expandNode(child.get(), true);
    }
}

void OutlineView::expandItem(void *item, bool expandChildren)
{
    Node *node = nodeOf(item);
    if (!node)
        return;
    const QHash<const Node *, qint64> before = m_rowOfNode;
    expandNode(node, expandChildren);
    rebuildRows();
    // Expanding only adds rows: the rows of nodes not shown before, at their new places.
    IndexSet added;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (!before.contains(m_rows[row]))
            added.addIndex(qint64(row));
    }
    if (!added.isEmpty())
        insertRowsAtIndexes(added);
    viewport()->update();
}

void OutlineView::collapseItem(void *item, bool collapseChildren)
{
    Node *node = item ? m_nodes.value(item) : nullptr;
    if (!node || !node->expanded)
        return;
    const qint64 shown = shownDescendants(node);
    const qint64 first = m_rowOfNode.value(node, -2) + 1;
    node->expanded = false;
    if (collapseChildren) {
        std::function<void(Node *)> collapse = [&](Node *n) {
            for (const auto &child : n->children) {
                child->expanded = false;
                collapse(child.get());
            }
        };
        collapse(node);
    }
    rebuildRows();
    if (first > 0 && shown > 0)
        removeRowsAtIndexes(IndexSet(Range(first, shown)));
}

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
    const bool shown = node == m_root.get() || m_rowOfNode.contains(node);
    const qint64 first = node == m_root.get() ? 0 : m_rowOfNode.value(node, -1) + 1;
    const qint64 before = shownDescendants(node);
    const bool wasExpanded = node->expanded;
    forget(node);
    if (wasExpanded)
        loadChildren(node);
    const qint64 after = shownDescendants(node);
    rebuildRows();
    if (!shown)
        return;
    beginUpdates();
    if (before > 0)
        removeRowsAtIndexes(IndexSet(Range(first, before)));
    if (after > 0)
        insertRowsAtIndexes(IndexSet(Range(first, after)));
    if (node != m_root.get())
        reloadDataForRowIndexes(IndexSet(first - 1), IndexSet(Range(0, numberOfColumns())));
    endUpdates();
}

void OutlineView::insertItemsAtIndexes(const IndexSet &indexes, void *parent)
{
    Node *node = nodeOf(parent);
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
    rebuildRows();
    if (!shown)
        return;
    indexes.enumerateIndexes([&](qint64 index, bool *) {
        index = std::clamp<qint64>(index, 0, qint64(node->children.size()) - 1);
        rows.addIndex(m_rowOfNode.value(node->children[size_t(index)].get()));
    });
    insertRowsAtIndexes(rows);
}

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
                const qint64 row = m_rowOfNode.value(child);
                rows.addIndexes(Range(row, 1 + shownDescendants(child)));
            }
            forget(child);
            m_nodes.remove(child->item);
            node->children.erase(node->children.begin() + index);
        },
        IndexSet::Order::Reverse);
    rebuildRows();
    if (!rows.isEmpty())
        removeRowsAtIndexes(rows);
}

Rect OutlineView::frameOfCellAtColumn(qint64 column, qint64 row) const
{
    Rect frame = TableView::frameOfCellAtColumn(column, row);
    if (frame.isNull() || column != indexOfColumn(outlineTableColumn()))
        return frame;
    const double inset
        = double(std::max<qint64>(0, levelForRow(row))) * m_indentation + disclosureWidth;
    const double shift = std::min(inset, frame.width());
    frame.origin.x += shift;
    frame.size.width -= shift;
    return frame;
}

Rect OutlineView::frameOfOutlineCellAtRow(qint64 row) const
{
    if (!isExpandable(itemAtRow(row)))
        return Rect();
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
        const bool all = event->modifiers() & Qt::AltModifier;
        if (isItemExpanded(item))
            collapseItem(item, all);
        else
            expandItem(item, all);
        return;
    }
    TableView::mousePressEvent(event);
}

void OutlineView::keyPressEvent(QKeyEvent *event)
{
    const qint64 row = selectedRow();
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
