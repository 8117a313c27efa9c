#pragma once

#include "Platform/AppKit/TableView.h"

#include <QHash>

namespace Platform {

class OutlineView;

// The outline's questions about its items; an item is an opaque pointer the data source gives
// out (null is the root), unique among the items shown.
class OutlineViewDataSource
{
public:
    virtual ~OutlineViewDataSource();
    virtual qint64 numberOfChildrenOfItem(OutlineView *outlineView, void *item) = 0;
    virtual void *childOfItem(OutlineView *outlineView, qint64 index, void *item) = 0;
    virtual bool isItemExpandable(OutlineView *outlineView, void *item) = 0;
    virtual QVariant objectValueForTableColumn(OutlineView *outlineView, TableColumn *column,
                                               void *item)
        = 0;
    virtual void setObjectValueForTableColumn(OutlineView *outlineView, const QVariant &value,
                                              TableColumn *column, void *item)
    { }
    virtual void sortDescriptorsDidChange(OutlineView *outlineView,
                                          const QList<SortDescriptor> &oldDescriptors)
    { }
    // A drag of \a items (the selected rows' items in row order) begins: true when the data
    // source wrote them onto \a pasteboard, as TableViewDataSource::writeRowsWithIndexes().
    virtual bool writeItems(OutlineView *outlineView, const QList<void *> &items,
                            Pasteboard *pasteboard)
    {
        return false;
    }

private:
    friend class OutlineView;
    UsingViews m_usingViews;
};

class OutlineViewDelegate
{
public:
    virtual ~OutlineViewDelegate();
    virtual void willDisplayCell(OutlineView *outlineView, TextFieldCell *cell, TableColumn *column,
                                 void *item)
    { }
    virtual TableRowView *rowViewForItem(OutlineView *outlineView, void *item) { return nullptr; }
    virtual bool isGroupItem(OutlineView *outlineView, void *item) { return false; }
    virtual bool hasGroupItems(OutlineView *outlineView) const { return false; }
    // Whether an expandable item shows its disclosure triangle (and takes clicks on it); the
    // item's cell keeps its place either way.
    virtual bool shouldShowOutlineCellForItem(OutlineView *outlineView, void *item) { return true; }
    // As the table delegate's: the outline asks heightOfRowByItem() only when this answers true.
    virtual bool hasVariableRowHeights(OutlineView *outlineView) const { return false; }
    // The height of the row of \a item; 0 or less: the outline's row height.
    virtual double heightOfRowByItem(OutlineView *outlineView, void *item) { return 0; }
    virtual QWidget *viewForTableColumn(OutlineView *outlineView, TableColumn *column, void *item)
    {
        return nullptr;
    }
    // As the table delegate's, for the row of \a item.
    virtual bool shouldEditTableColumn(OutlineView *outlineView, TableColumn *column, void *item)
    {
        return true;
    }
    virtual void selectionDidChange(OutlineView *outlineView) { }

private:
    friend class OutlineView;
    UsingViews m_usingViews;
};

/*!
    \brief A table whose rows are the shown items of a tree, as the platform's outline is a
    table: the rows are the root's children and, below each expanded item, its children, in
    order. Everything of TableView (geometry, drawing hooks, selection, cells, header) holds per
    row; itemAtRow() and rowForItem() translate.

    The outline column (the first unless set) shows each item indented by levelForItem() times
    indentationPerLevel(), after its disclosure triangle when the item is expandable; a click on
    the triangle expands or collapses it. Children are asked for when an item is first expanded
    and kept until the item is reloaded with its children.

    Changes: expandItem() and collapseItem() insert and remove the rows of the descendants shown;
    insertItemsAtIndexes() and removeItemsAtIndexes() change one parent's children; reloadItem()
    asks an item's value (and with children, its children) again. None of them resets the rows.
    reloadOutline() asks everything again in one reset.

    Items are known by identity: an item the data source gives again after reloadOutline() or
    reloadItem() with children keeps its expansion (also below a collapsed parent) and its
    selection, also where it moved. The old items' pointers are only compared, never followed, but
    a data source must keep a replaced item alive until the reload has returned, so that no new
    item is made at its address in the meantime.

    \note Main thread only. The data source and delegate are not owned; one destroyed before the
    outline is forgotten (a data source's items with it).
*/
class OutlineView : public TableView
{
    Q_OBJECT

public:
    explicit OutlineView(QWidget *parent = nullptr);
    ~OutlineView() override;

    OutlineViewDataSource *outlineDataSource() const { return m_outlineSource; }
    void setOutlineDataSource(OutlineViewDataSource *dataSource);
    OutlineViewDelegate *outlineDelegate() const { return m_outlineDelegate; }
    void setOutlineDelegate(OutlineViewDelegate *delegate);

    TableColumn *outlineTableColumn() const;
    void setOutlineTableColumn(TableColumn *column) { m_outlineColumn = column; }
    double indentationPerLevel() const { return m_indentation; }
    void setIndentationPerLevel(double indentation);

    void reloadOutline();
    void *itemAtRow(qint64 row) const;
    qint64 rowForItem(void *item) const;
    void *parentForItem(void *item) const;
    // The item's depth: 0 for the root's children.
    virtual qint64 levelForItem(void *item) const;
    qint64 levelForRow(qint64 row) const;
    bool isExpandable(void *item) const;
    bool isItemExpanded(void *item) const;
    // Null with \a expandChildren expands everything.
    void expandItem(void *item, bool expandChildren = false);
    void collapseItem(void *item, bool collapseChildren = false);
    void reloadItem(void *item, bool reloadChildren = false);
    void insertItemsAtIndexes(const IndexSet &indexes, void *parent);
    void removeItemsAtIndexes(const IndexSet &indexes, void *parent);
    // The items of the selected rows, in row order.
    QList<void *> selectedItems() const;

    Rect frameOfCellAtColumn(qint64 column, qint64 row) const override;
    // The disclosure triangle of \a row, or the empty rectangle (also where the delegate shows
    // none).
    Rect frameOfOutlineCellAtRow(qint64 row) const;

Q_SIGNALS:
    // After each item's rows were shown or hidden by expandItem() or collapseItem() (also from
    // a click or a key), one signal per item whose state changed, parents first. Reloads that
    // keep an item's state send none.
    void itemDidExpand(void *item);
    void itemDidCollapse(void *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void rowsDidChange(qint64 location, qint64 length, bool inserted) override;

private:
    struct Node;
    class Adapter;
    Node *nodeOf(void *item) const;
    void loadChildren(Node *node);
    void flattenInto(Node *node, std::vector<Node *> &rows) const;
    void rebuildRows();
    std::vector<Node *> flattened() const;
    qint64 shownDescendants(const Node *node) const;
    void forget(Node *node);
    void forgetItems();
    void expandNode(Node *node, bool children, QList<void *> &expanded);
    // The loaded nodes below \a node, parents first, with their expansion.
    std::vector<std::pair<void *, bool>> loadedStates(const Node *node) const;
    void restoreStates(const std::vector<std::pair<void *, bool>> &states);

    std::unique_ptr<Node> m_root;
    std::unique_ptr<Adapter> m_adapter;
    QHash<void *, Node *> m_nodes;
    // The rows the model shows; while rows are inserted, the layout they become; nodes left
    // until the model has reported their rows removed.
    std::vector<Node *> m_rows;
    std::vector<Node *> m_nextRows;
    std::vector<std::unique_ptr<Node>> m_retired;
    QHash<const Node *, qint64> m_rowOfNode;
    OutlineViewDataSource *m_outlineSource = nullptr;
    OutlineViewDelegate *m_outlineDelegate = nullptr;
    TableColumn *m_outlineColumn = nullptr;
    double m_indentation = 16;
};

} // namespace Platform
