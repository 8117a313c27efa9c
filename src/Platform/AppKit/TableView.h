#pragma once

#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/Range.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QColor>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace Platform {

// The views that use an object as their data source or delegate, each with what it does when
// the object goes first: the object's destructor tells them, so no view keeps a dangling
// pointer. A copy of the object is used by no view.
class UsingViews
{
public:
    UsingViews() = default;
    UsingViews(const UsingViews &) { }
    UsingViews &operator=(const UsingViews &) { return *this; }
    ~UsingViews();

    void add(const void *view, std::function<void()> forget);
    void remove(const void *view);

private:
    std::vector<std::pair<const void *, std::function<void()>>> m_views;
};

class Pasteboard;
class TableColumn;
class TableHeaderView;

// Posted on the default centre (object: the table) after every change of a table's selection.
extern const QString TableViewSelectionDidChangeNotification;
class TableRowView;
class TableView;
class TableViewModel;
class TextFieldCell;

// The table's questions about its rows. Only the row count and the values are needed.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource();
    virtual qint64 numberOfRowsInTableView(TableView *tableView) = 0;
    virtual QVariant objectValueForTableColumn(TableView *tableView, TableColumn *column,
                                               qint64 row)
        = 0;
    // A field editor's text committed into a cell of an editable column.
    virtual void setObjectValueForTableColumn(TableView *tableView, const QVariant &value,
                                              TableColumn *column, qint64 row)
    { }
    // A field editor's text about to be committed: false refuses it and the editor stays open
    // with the text typed (the data source tells the user why). The default takes it with
    // setObjectValueForTableColumn().
    virtual bool acceptObjectValueForTableColumn(TableView *tableView, const QVariant &value,
                                                 TableColumn *column, qint64 row)
    {
        setObjectValueForTableColumn(tableView, value, column, row);
        return true;
    }
    // The sort descriptors changed (a header click or setSortDescriptors()).
    virtual void sortDescriptorsDidChange(TableView *tableView,
                                          const QList<SortDescriptor> &oldDescriptors)
    { }
    // A drag of \a rows begins: true when the data source wrote them onto \a pasteboard (cleared
    // for it), which the drag then carries as a copy, never as a move; false (the default) lets
    // the table drag its model's data.
    virtual bool writeRowsWithIndexes(TableView *tableView, const IndexSet &rows,
                                      Pasteboard *pasteboard)
    {
        return false;
    }

private:
    friend class TableView;
    UsingViews m_usingViews;
};

// What the table asks its delegate while it draws and selects; every answer has a default.
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate();
    // Before a cell-based column's cell draws a row: the cell already holds the row's value.
    virtual void willDisplayCell(TableView *tableView, TextFieldCell *cell, TableColumn *column,
                                 qint64 row)
    { }
    // The cell that draws a group row across the table (it gets the first column's value);
    // null: the first column's own cell draws it.
    virtual TextFieldCell *dataCellForGroupRow(TableView *tableView, qint64 row) { return nullptr; }
    // A left click on a group row pressed where its cell's hit test answers a trackable area
    // (the row's frame as the cell's) and let go where the cell's trackMouse() takes it, with
    // clickedRow() the row. The press selects nothing. Each click of a double click there is a
    // click of its own, not the double action.
    virtual void didClickGroupRowCell(TableView *tableView, TextFieldCell *cell, qint64 row) { }
    // A widget for the cell (made once, kept as the cell's view until the row is reloaded), or
    // null for a column drawn by its cell.
    virtual QWidget *viewForTableColumn(TableView *tableView, TableColumn *column, qint64 row)
    {
        return nullptr;
    }
    // The widgets of \a row went back to the pool (the row left the visible rows, or rows
    // changed): a widget that loads or plays for its row stops here. Only tables with a view
    // pool; once per row and removal.
    virtual void didRemoveRowView(TableView *tableView, qint64 row) { }
    // Whether the field editor may open on the cell of an editable column (editColumn(), a
    // double click without a double action); no: the cell is not edited.
    virtual bool shouldEditTableColumn(TableView *tableView, TableColumn *column, qint64 row)
    {
        return true;
    }
    // The painter of a row's background and selection, or null for the table's own highlight.
    // The table sets its state before every use and does not own it (one may serve every row).
    virtual TableRowView *rowViewForRow(TableView *tableView, qint64 row) { return nullptr; }
    // A group row spans every column and is drawn by its first column's cell.
    virtual bool isGroupRow(TableView *tableView, qint64 row) { return false; }
    // Whether the delegate has group rows at all; the table asks isGroupRow() only then.
    virtual bool hasGroupRows(TableView *tableView) const { return false; }
    // Whether rows may differ in height; the table asks heightOfRow() only then, of every row
    // when the rows change and of the rows noteHeightOfRowsWithIndexesChanged() names.
    virtual bool hasVariableRowHeights(TableView *tableView) const { return false; }
    // The height of \a row in points; 0 or less: the table's row height (a group row's, the
    // group row height).
    virtual double heightOfRow(TableView *tableView, qint64 row) { return 0; }
    // Every group row at once, for delegates that know them without a walk over the rows;
    // none: the table asks isGroupRow() of each row.
    virtual std::optional<IndexSet> groupRowIndexes(TableView *tableView) { return std::nullopt; }
    virtual void selectionDidChange(TableView *tableView) { }
    // The rows a click, a key or Select All would select: the answer is selected instead. The
    // default leaves group rows out. Selections made in code are not asked.
    virtual IndexSet selectionIndexesForProposedSelection(TableView *tableView,
                                                          const IndexSet &proposed);
    // \a rows without the table's group rows.
    static IndexSet withoutGroupRows(TableView *tableView, const IndexSet &rows);
    // The text typing finds a row by, in \a column; empty: the column does not take part.
    virtual QString typeSelectStringForTableColumn(TableView *tableView, TableColumn *column,
                                                   qint64 row)
    {
        return {};
    }

private:
    friend class TableView;
    UsingViews m_usingViews;
};

/*!
    \brief The painter of a row: its background (group rows) and its selection.

    A value-like object the table reuses: before each call the table sets the row, the bounds
    (in the table's coordinates), and the selected, emphasized (the table has the focus in the
    key window), floating (the pinned group row) and group-row flags.
*/
class TableRowView
{
public:
    TableRowView();
    virtual ~TableRowView();

    qint64 row() const { return m_row; }
    Rect bounds() const { return m_bounds; }
    bool isSelected() const { return m_selected; }
    bool isEmphasized() const { return m_emphasized; }
    bool isFloating() const { return m_floating; }
    bool isGroupRowStyle() const { return m_groupRowStyle; }
    void setState(qint64 row, const Rect &bounds, bool selected, bool emphasized, bool floating,
                  bool groupRowStyle);

    // The platform's: nothing for a background, the selection colour for a selection.
    virtual void drawBackgroundInRect(QPainter &painter, const Rect &dirtyRect) { }
    virtual void drawSelectionInRect(QPainter &painter, const Rect &dirtyRect);

    // Asks the table for a repaint of the row.
    void setNeedsDisplay();
    void setTableView(TableView *tableView);

private:
    QPointer<TableView> m_tableView;
    Rect m_bounds;
    qint64 m_row = -1;
    bool m_selected = false;
    bool m_emphasized = false;
    bool m_floating = false;
    bool m_groupRowStyle = false;
};

// Which grid lines a table draws, as bits.
enum TableViewGridStyle : unsigned {
    TableViewGridNone = 0,
    TableViewSolidVerticalGridLine = 1u << 0,
    TableViewSolidHorizontalGridLine = 1u << 1,
};

/*!
    \brief A table of rows and columns over a QTableView: the data source answers the rows and
    values, the columns' cells draw them through one item delegate, and the geometry and
    selection are the platform's.

    Coordinates. Table coordinates are flipped: (0, 0) is the top left of the first row and
    column, whatever is scrolled; visibleRect() is the part shown. Rows are rowHeight() high.
    rectOfRow() is as wide as the table (the columns, at least the visible width); rectOfColumn()
    as high (the rows, at least the visible height).

    Rows. reloadData() asks the row count again; insertRowsAtIndexes(), removeRowsAtIndexes(),
    moveRowAtIndex() and reloadDataForRowIndexes() change rows in place, each range one model
    change (a row inserted is one insert, never a reset). Between beginUpdates() and
    endUpdates() the changes are the same; the count is asked again at the end to check them.

    Drawing, in order: the row backgrounds and selections (a delegate's row views), else
    highlightSelectionInClipRect(); then the cells of the visible rows and columns only, each
    selected row's cells with background style 1 (dark); then drawGridInClipRect(); then the
    floating group row pinned at the top when floatsGroupRows(). The hooks are virtual, and the
    platform's highlight is not drawn when a subclass replaces it.

    Cells that need real widgets (viewForTableColumn()) are index widgets, made only when asked
    (viewAtColumn() with makeIfNecessary, or when the row is drawn). One field editor at a time
    edits a cell of an editable column (editColumn()).

    The header is a TableHeaderView; a click on a sortable column's header makes it the primary
    sort key, and every change of the sort descriptors reports the sort state to every header
    cell.

    \note Main thread only. The data source and delegate are not owned; one destroyed before the
    table is forgotten (a data source's rows with it).
*/
class TableView : public QTableView, public Responder
{
    Q_OBJECT

public:
    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    QObject *responderObject() override { return this; }
    Responder *naturalNextResponder() const override;
    bool acceptsFirstResponder() const override;

    TableViewDataSource *dataSource() const { return m_dataSource; }
    // Sets and reloads.
    void setDataSource(TableViewDataSource *dataSource);
    TableViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TableViewDelegate *delegate);

    // Columns: the table owns them.
    const std::vector<std::unique_ptr<TableColumn>> &tableColumnList() const { return m_columns; }
    QList<TableColumn *> tableColumns() const;
    TableColumn *addTableColumn(std::unique_ptr<TableColumn> column);
    std::unique_ptr<TableColumn> removeTableColumn(TableColumn *column);
    qint64 numberOfColumns() const { return qint64(m_columns.size()); }
    TableColumn *tableColumnWithIdentifier(const QString &identifier) const;
    qint64 columnWithIdentifier(const QString &identifier) const;
    qint64 indexOfColumn(const TableColumn *column) const;
    TableHeaderView *headerView() const;

    // Rows.
    qint64 numberOfRows() const;
    void reloadData();
    // The rows were replaced by \a rows others, which the caller maps: every row kept (the
    // selection, the current row, the field editor and the top row shown) goes to
    // newRowForOldRow() of it, −1 drops it. One layout change, no reset.
    void relayoutRows(qint64 rows, const std::function<qint64(qint64 oldRow)> &newRowForOldRow);
    void reloadDataForRowIndexes(const IndexSet &rows, const IndexSet &columns);
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexes(const IndexSet &rows);
    void removeRowsAtIndexes(const IndexSet &rows);
    void moveRowAtIndex(qint64 from, qint64 to);
    // Rows are rowHeight() high, group rows groupRowHeight() (the row height while 0), unless
    // the delegate has variable row heights and answers one.
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double groupRowHeight() const { return m_groupRowHeight; }
    void setGroupRowHeight(double height);
    // Asks the delegate the heights of \a rows again (only with variable row heights) and
    // moves the rows below a changed one; the other rows keep their heights.
    void noteHeightOfRowsWithIndexesChanged(const IndexSet &rows);

    // Selection.
    IndexSet selectedRowIndexes() const;
    qint64 selectedRow() const;
    qint64 numberOfSelectedRows() const;
    void selectRowIndexes(const IndexSet &rows, bool byExtendingSelection);
    void deselectAll();
    bool isRowSelected(qint64 row) const;
    // While the delegate weighs a proposed selection: the rows selected before the proposal.
    const IndexSet &selectedRowIndexesBeforeProposal() const { return m_selectionBeforeProposal; }
    IndexSet selectedColumnIndexes() const;
    void selectColumnIndexes(const IndexSet &columns, bool byExtendingSelection);
    bool isColumnSelected(qint64 column) const;
    bool allowsMultipleSelection() const;
    void setAllowsMultipleSelection(bool allows);
    bool allowsEmptySelection() const { return m_allowsEmptySelection; }
    void setAllowsEmptySelection(bool allows) { m_allowsEmptySelection = allows; }
    // The row and column of the click, double click or context menu being handled, −1 beside
    // the rows or columns; −1 again once its action has run, and after a reload.
    qint64 clickedRow() const { return m_clickedRow; }
    qint64 clickedColumn() const { return m_clickedColumn; }
    // Runs on a double click on a row or beside the rows (not on an editable cell, which
    // edits), with clickedRow() and clickedColumn() set.
    void setDoubleAction(std::function<void(TableView *)> action)
    {
        m_doubleAction = std::move(action);
    }
    // Runs when a left click is let go, with clickedRow() and clickedColumn() set.
    void setAction(std::function<void(TableView *)> action) { m_action = std::move(action); }

    // Geometry, in table coordinates.
    Rect visibleRect() const;
    Rect rectOfRow(qint64 row) const;
    Rect rectOfColumn(qint64 column) const;
    Range rowsInRect(const Rect &rect) const;
    IndexSet columnIndexesInRect(const Rect &rect) const;
    qint64 rowAtPoint(const Point &point) const;
    qint64 columnAtPoint(const Point &point) const;
    virtual Rect frameOfCellAtColumn(qint64 column, qint64 row) const;
    bool scrollRowToVisible(qint64 row);
    // Table coordinates from the viewport's pixels and back.
    Point convertPointFromViewport(const QPointF &point) const;
    QPointF convertPointToViewport(const Point &point) const;
    QRectF convertRectToViewport(const Rect &rect) const;

    // The cell's widget: the existing one, or with \a makeIfNecessary a new one from the
    // delegate; null for cells drawn by their column's cell.
    QWidget *viewAtColumn(qint64 column, qint64 row, bool makeIfNecessary);

    // Reused cell widgets. With a view pool, cell widgets are not index widgets: they are
    // children of the viewport placed over their cells, only for the rows shown; a widget whose
    // row is scrolled away or changes goes back to the pool of its identifier, from which
    // makeViewWithIdentifier() hands it out again (the delegate fills it anew). Off by default.
    bool usesViewPool() const { return m_usesViewPool; }
    void setUsesViewPool(bool uses);
    // A pooled widget of \a identifier, shown again; null when the pool has none.
    QWidget *makeViewWithIdentifier(const QString &identifier);
    // Files \a view under \a identifier, for its return to the pool.
    static void setIdentifierOfView(QWidget *view, const QString &identifier);
    // Cell widgets placed over cells now, and all made (placed and pooled).
    qsizetype numberOfPlacedViews() const { return m_placedViews.size(); }
    qsizetype numberOfPooledViews() const;

    // Look.
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &color);
    unsigned gridStyleMask() const { return m_gridStyle; }
    void setGridStyleMask(unsigned mask);
    QColor backgroundColor() const;
    bool floatsGroupRows() const { return m_floatsGroupRows; }
    void setFloatsGroupRows(bool floats);
    bool isGroupRow(qint64 row) const;
    // Whether the table shows its selection as active: it or a widget inside it (its field
    // editor) has the focus, in the key window.
    bool isEmphasized() const;

    // The header's context menu (not owned; null: none): shown on a right click on the header,
    // the clicked column recorded in clickedColumn() while it shows.
    QMenu *headerMenu() const { return m_headerMenu; }
    void setHeaderMenu(QMenu *menu);

    // Sorting. A click on a sortable column's header reverses the first descriptor when it has
    // the column's key; otherwise the column's prototype goes first and the other descriptors
    // of that key go.
    QList<SortDescriptor> sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<SortDescriptor> &descriptors);
    // Type-select: the keys typed within the keyboard input interval select the first row at
    // or after the selected one (wrapping round) whose type-select string in a shown column
    // begins with them, case and diacritics ignored; group rows are passed over.
    void keyboardSearch(const QString &search) override;

    // Editing: one field editor at a time.
    void editColumn(qint64 column, qint64 row, bool select);
    QLineEdit *currentEditor() const;
    qint64 editedRow() const { return m_editedRow; }
    qint64 editedColumn() const { return m_editedColumn; }
    bool abortEditing();

    // A widget shown at the left of the rows and as high as they are shown (a vertical ruler);
    // the table keeps it in place. Null removes it (it then belongs to the caller).
    QWidget *verticalRulerView() const { return m_verticalRuler; }
    void setVerticalRulerView(QWidget *ruler);

    // The picture dragged for \a rows; \a offset may be moved. The default draws the rows'
    // cells.
    virtual QPixmap dragImageForRowsWithIndexes(const IndexSet &rows,
                                                const QList<TableColumn *> &columns,
                                                QPoint *offset);

    // Counted cell drawings since the table was made (each cell a row and column draws).
    quint64 cellDrawCount() const { return m_cellDrawCount; }

    // The cell of \a column after the table has given it \a row's value, state and the
    // delegate's word: what draws there.
    TextFieldCell *preparedCellAtColumn(qint64 column, qint64 row);

Q_SIGNALS:
    void selectionDidChange();

protected:
    // Fills the selected rows and columns in the clip rectangle (table coordinates).
    virtual void highlightSelectionInClipRect(QPainter &painter, const Rect &clipRect);
    // Inside each range of insertRowsAtIndexes() (ascending) and removeRowsAtIndexes()
    // (descending), between the model's announcement and its report: a subclass that answers
    // the rows itself changes them here, so that the model shows the old rows before and the new
    // ones after.
    virtual void rowsDidChange(qint64 location, qint64 length, bool inserted) { }
    // Draws the grid lines of gridStyleMask() in the clip rectangle.
    virtual void drawGridInClipRect(QPainter &painter, const Rect &clipRect);
    // Draws \a rows' backgrounds and selection through the row views; false when the delegate
    // gives none.
    bool drawRowViewsInClipRect(QPainter &painter, const Rect &clipRect);
    void drawFloatingGroupRow(QPainter &painter);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    bool viewportEvent(QEvent *event) override;
    void updateGeometries() override;
    // Home and End go to the first and last row that is not a group row, not to the first and
    // last column of the row.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    friend class TableCellDelegate;
    friend class TableColumn;
    friend class TableHeaderView;
    friend class TableSelectionModel;
    friend class TableViewDelegate;
    // A selection change: told at once, or once at the end of the update bracket it comes in.
    void reportSelectionChange();
    void showHeaderMenu(const QPoint &position);
    void handleMouseRelease(QMouseEvent *event);
    // The frame a row's cell in \a column draws in: the whole row for a group row.
    Rect frameOfPreparedCell(qint64 column, qint64 row) const;
    // Whether \a point of the row's cell in \a column is a trackable part of it.
    bool hitsTrackableArea(const Point &point, qint64 column, qint64 row);
    // Gives the group rows their height and span, and with variable row heights every row its
    // height.
    void layOutGroupRows() const;
    bool hasVariableRowHeights() const;
    // The section size of \a row: the delegate's answer, else the group or the row height.
    int sizeOfRow(qint64 row) const;
    void recomputeGroupRows() const;
    void columnWidthDidChange(TableColumn *column);
    // Shows the column's hidden flag and resizing mask in the header.
    void columnStateDidChange(TableColumn *column);
    void drawCell(QPainter &painter, qint64 column, qint64 row);
    void headerClicked(int section);
    void reportSortState();
    void commitEditing();
    void makeWidgetsForRows(qint64 first, qint64 last);
    // Pool: every placed widget goes back (\a keep: the rows that stay placed).
    void recycleViews(const Range &keep = Range(0, 0));
    void placeViews();
    // The placed views of \a rows only.
    void placeViewsOfRows(const Range &rows);
    void placeFieldEditor();

    std::vector<std::unique_ptr<TableColumn>> m_columns;
    TableViewModel *m_model = nullptr;
    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    QList<SortDescriptor> m_sortDescriptors;
    std::function<void(TableView *)> m_doubleAction;
    std::function<void(TableView *)> m_action;
    QPointer<QMenu> m_headerMenu;
    mutable IndexSet m_groupRows;
    mutable IndexSet m_laidOutGroupRows;
    IndexSet m_selectedColumns;
    IndexSet m_paintSelection;
    IndexSet m_selectionBeforeProposal;
    QColor m_gridColor;
    QLineEdit *m_fieldEditor = nullptr;
    QPointer<QWidget> m_verticalRuler;
    quint64 m_cellDrawCount = 0;
    double m_rowHeight = 17;
    double m_groupRowHeight = 0;
    qint64 m_clickedRow = -1;
    qint64 m_clickedColumn = -1;
    qint64 m_trackedRow = -1;
    qint64 m_trackedColumn = -1;
    qint64 m_editedRow = -1;
    // Counts the field editor's sessions (editColumn()).
    quint64 m_editSession = 0;
    qint64 m_editedColumn = -1;
    int m_updateDepth = 0;
    bool m_selectionChangedInUpdates = false;
    int m_selectionHold = 0;
    bool m_committing = false;
    bool m_usesViewPool = false;
    // (row << 16 | column) to the widget placed over that cell.
    QHash<quint64, QPointer<QWidget>> m_placedViews;
    QHash<QString, QList<QPointer<QWidget>>> m_reusableViews;
    bool m_allowsEmptySelection = true;
    // While a column is hidden or shown: the header's resizes are not the user's.
    bool m_changingColumnVisibility = false;
    QString m_typeSelectText;
    qint64 m_typeSelectTime = 0;
    unsigned m_gridStyle = TableViewGridNone;
    bool m_floatsGroupRows = true;
    mutable bool m_groupRowsDirty = true;
};

/*!
    \brief The header of a table: each section drawn by its column's header cell (pressed
    through highlight()), the space right of the last column by the last column's cell without
    a title, and the height the owner sets (23 points by default).
*/
class TableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TableHeaderView(TableView *tableView);
    ~TableHeaderView() override;

    TableView *tableView() const { return m_tableView; }
    double headerHeight() const { return m_height; }
    // False when the height is already \a height (nothing changes then).
    bool setHeaderHeight(double height);
    // The column under \a point (header coordinates: flipped, x scrolled with the table), −1
    // right of the last column.
    qint64 columnAtPoint(const Point &point) const;
    // The section the pointer holds down, or −1.
    qint64 pressedColumn() const { return m_pressed; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    TableView *m_tableView;
    double m_height = 23;
    qint64 m_pressed = -1;
};

} // namespace Platform
