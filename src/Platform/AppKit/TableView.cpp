/*
 * Puts a table whose rows belong to a data source on top of QTableView. The item model holds just
 * a row count; values are asked for cell by cell, and reloadData(), the insert, remove and move
 * calls and relayoutRows() keep the count in step with the source. paintEvent() replaces Qt's
 * painting and works in content coordinates, from the selection through the cells to the grid and
 * the floating group row. Group rows are cached behind a dirty flag and laid out on first need.
 * What the user selects passes the delegate, and selection reports wait for the outermost
 * endUpdates().
 */
#include "Platform/AppKit/TableView.h"

#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/StringCompare.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace Platform {

const QString TableViewSelectionDidChangeNotification
    = QStringLiteral("NSTableViewSelectionDidChangeNotification");

UsingViews::~UsingViews()
{
    // Each view forgets the object; take the list first, as a view removes itself meanwhile.
    const auto views = std::move(m_views);
    // A moved-from container is valid but not promised to be empty, so it is cleared before the
    // callbacks run and call remove().
    m_views.clear();
    for (const auto &view : views)
        view.second();
}

// An earlier entry of the same view is removed first, so each view has one entry at a time.
// Setting the same data source twice therefore replaces the callback instead of running two of
// them when the source goes.
void UsingViews::add(const void *view, std::function<void()> forget)
{
    remove(view);
    m_views.emplace_back(view, std::move(forget));
}

void UsingViews::remove(const void *view)
{
    std::erase_if(m_views, [view](const auto &entry) { return entry.first == view; });
}

TableViewDataSource::~TableViewDataSource() = default;
TableViewDelegate::~TableViewDelegate() = default;

// The item model the Qt view sees: the row count the table last took from its data source, and
// the columns. Values stay with the data source; the cells ask for them while they draw.
class TableViewModel : public QAbstractTableModel
{
public:
    explicit TableViewModel(TableView *table)
        : QAbstractTableModel(table)
        , m_table(table)
    { }

    // A valid parent is a cell, and cells of a table have no children. The table counts rows in 64
    // bits and Qt in int, so the answer is capped at INT_MAX.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::min<qint64>(m_rows, INT_MAX));
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_table->numberOfColumns());
    }
    // Serves readers of the display role only. Painting does not come here: it goes through
    // drawCell() and preparedCellAtColumn(), which ask the data source themselves.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || !m_table->dataSource())
            return {};
        TableColumn *column = m_table->tableColumnList()[size_t(index.column())].get();
        const QVariant value
            = m_table->dataSource()->objectValueForTableColumn(m_table, column, index.row());
        // An attributed value (a group row's title) reads as its text, as a plain one does.
        if (value.metaType() == QMetaType::fromType<AttributedString>())
            return value.value<AttributedString>().string();
        return value.toString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
            || section >= m_table->numberOfColumns())
            return {};
        return m_table->tableColumnList()[size_t(section)]->title();
    }
    // A group row is enabled but carries neither the selectable nor the drag flag. The question
    // goes through isGroupRow(), which may first have to ask the delegate for the group rows.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        if (m_table->isGroupRow(index.row()))
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }

    // A model reset makes persistent indexes invalid and empties the selection model. relayout()
    // is the way to change rows and keep both.
    void reset(qint64 rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // The count and apply() change between begin and end, because Qt reads the old rowCount()
    // before and the new one after. Qt's last row is inclusive: location 3 and length 2 insert
    // rows 3 to 4, so the length has to be above 0.
    void insertRange(qint64 location, qint64 length, const std::function<void()> &apply)
    {
        beginInsertRows({}, int(location), int(location + length - 1));
        m_rows += length;
        apply();
        endInsertRows();
    }
    // apply() runs when the count has already dropped but before the views hear that the removal
    // has ended, so its bookkeeping sees the new number of rows.
    void removeRange(qint64 location, qint64 length, const std::function<void()> &apply)
    {
        beginRemoveRows({}, int(location), int(location + length - 1));
        m_rows -= length;
        apply();
        endRemoveRows();
    }
    // Both arguments are row numbers as the caller sees them before and after the move, while Qt
    // wants the row in front of which the moved one lands, counted before the move. Row 2 moved to
    // 5 passes 6; row 5 moved to 2 passes 2.
    void moveRow(qint64 from, qint64 to)
    {
        const int destination = int(to > from ? to + 1 : to);
        if (beginMoveRows({}, int(from), int(from), {}, destination))
            endMoveRows();
    }
    // Reorders, adds and drops rows in one step and carries each persistent index to its row's new
    // place, which keeps the selection and the current cell with their rows. newRowForOldRow
    // answers a negative number for a row that is gone, whose indexes then turn invalid.
    void relayout(qint64 rows, const std::function<qint64(qint64)> &newRowForOldRow)
    {
        // No hint: the selection keeps each index on its own, so a range whose rows part
        // follows every row.
        Q_EMIT layoutAboutToBeChanged();
        // Read after the signal, because the selection model makes its persistent indexes in
        // answer to it. A list taken earlier would miss them, and the selection would stay at the
        // old row numbers.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        m_rows = rows;
        for (const QModelIndex &index : before) {
            const qint64 row = newRowForOldRow(index.row());
            // createIndex() checks no range, so a row outside the new count becomes an invalid
            // index here. The entry is still appended, since both lists have to match place by
            // place.
            after.append(row >= 0 && row < rows ? createIndex(int(row), index.column())
                                                : QModelIndex());
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
    }
    // Reports whole rows, whichever columns were reloaded. Both first and last are included.
    void changed(qint64 first, qint64 last)
    {
        Q_EMIT dataChanged(index(int(first), 0), index(int(last), columnCount() - 1));
    }
    // Brackets a change to the table's column list together with columnsDidChange(). columnCount()
    // reads that list directly, so the list has to change between the two calls and nowhere else.
    void columnsWillChange(int first, int last, bool insert)
    {
        insert ? beginInsertColumns({}, first, last) : beginRemoveColumns({}, first, last);
    }
    void columnsDidChange(bool insert) { insert ? endInsertColumns() : endRemoveColumns(); }

    // The number of rows the views know of, which TableView::numberOfRows() answers. It may differ
    // from the data source's own count until the changes are reported or the table reloads.
    qint64 m_rows = 0;

private:
    TableView *m_table;
};

// The one item delegate of a table: every cell is drawn by its column's cell.
class TableCellDelegate : public QStyledItemDelegate
{
public:
    explicit TableCellDelegate(TableView *table)
        : QStyledItemDelegate(table)
        , m_table(table)
    { }

    // Passes on only the row and the column; the option's rectangle is not used. drawCell() works
    // out the frame in content coordinates, so the painter has to be translated by the scroll
    // offsets beforehand, as paintEvent() does.
    void paint(QPainter *painter, const QStyleOptionViewItem &,
               const QModelIndex &index) const override
    {
        m_table->drawCell(*painter, index.column(), index.row());
    }
    // The height is rounded up like the header's default section size, so a height of 17.5 gives
    // 18 in both places.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(100, int(std::ceil(m_table->rowHeight())));
    }

private:
    TableView *m_table;
};

// The selection of a table: what the user selects (clicks, keys, Select All) passes the
// delegate's hook and the empty-selection rule; the table's own calls pass through.
class TableSelectionModel : public QItemSelectionModel
{
public:
    TableSelectionModel(TableView *table, QAbstractItemModel *model)
        : QItemSelectionModel(model, table)
        , m_table(table)
    { }

    // Raised by selectRowIndexes() and deselectAll() around their calls. Code can therefore select
    // rows, or clear the selection, where the delegate or the empty-selection rule would not let
    // the user do so.
    bool m_fromCode = false;

    using QItemSelectionModel::select;
    // Lets Qt apply the user's change first, reads the rows that result as the proposal, asks for
    // an answer and replaces the selection where the answer differs. With rows 1 to 4 proposed and
    // row 3 a group row, the default answer is 1, 2 and 4, selected as two ranges. m_filtering
    // sends a select() made meanwhile, also one from inside the delegate's hook, straight to Qt.
    void select(const QItemSelection &selection,
                QItemSelectionModel::SelectionFlags command) override
    {
        if (m_fromCode || m_filtering) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        const IndexSet before = m_table->selectedRowIndexes();
        m_filtering = true;
        // While this is above 0, selectionChanged() only leaves a mark. Listeners therefore never
        // hear of the proposal itself, only of the rows that stand after the correction.
        ++m_table->m_selectionHold;
        QItemSelectionModel::select(selection, command);
        const IndexSet proposed = m_table->selectedRowIndexes();
        IndexSet answer = proposed;
        // Holds the earlier rows for as long as the delegate's hook runs; it is emptied right
        // after.
        m_table->m_selectionBeforeProposal = before;
        if (TableViewDelegate *delegate = m_table->delegate())
            answer = delegate->selectionIndexesForProposedSelection(m_table, proposed);
        else
            answer = TableViewDelegate::withoutGroupRows(m_table, proposed);
        m_table->m_selectionBeforeProposal = IndexSet();
        // Where an empty selection is not allowed, an empty answer brings the earlier rows back. A
        // table that had nothing selected stays as it is.
        if (answer.isEmpty() && !before.isEmpty() && !m_table->allowsEmptySelection())
            answer = before;
        if (answer != proposed) {
            QItemSelection corrected;
            const int lastColumn = std::max(0, int(m_table->numberOfColumns()) - 1);
            for (const Range &range : answer.ranges()) {
                // A delegate may answer rows beyond the end, which are cut off here. A range that
                // lies wholly beyond it gives a last row before its first and is skipped.
                const qint64 last
                    = std::min(m_table->numberOfRows() - 1, range.location + range.length - 1);
                if (range.location <= last)
                    corrected.select(model()->index(int(range.location), 0),
                                     model()->index(int(last), lastColumn));
            }
            QItemSelectionModel::select(
                corrected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        m_filtering = false;
        --m_table->m_selectionHold;
        // Inside beginUpdates() the mark stays set, and the outermost endUpdates() makes the
        // report instead.
        if (m_table->m_selectionHold == 0 && m_table->m_updateDepth == 0
            && std::exchange(m_table->m_selectionChangedInUpdates, false))
            m_table->reportSelectionChange();
    }

private:
    TableView *m_table;
    bool m_filtering = false;
};

// The rule for a delegate that has none of its own. It gives the same answer as the selection
// model does for a table without a delegate.
IndexSet TableViewDelegate::selectionIndexesForProposedSelection(TableView *tableView,
                                                                 const IndexSet &proposed)
{
    return withoutGroupRows(tableView, proposed);
}

// Brings the group rows up to date first, since they may be stale after a change of rows. A set
// without any group row to remove comes back as it was given.
IndexSet TableViewDelegate::withoutGroupRows(TableView *tableView, const IndexSet &rows)
{
    tableView->recomputeGroupRows();
    if (tableView->m_groupRows.isEmpty())
        return rows;
    IndexSet kept = rows;
    // Enumerates the table's set and removes from the copy, so the enumeration is not disturbed by
    // the removals.
    tableView->m_groupRows.enumerateIndexes([&](qint64 row, bool *) { kept.removeIndex(row); });
    return kept;
}

TableRowView::TableRowView() = default;
TableRowView::~TableRowView() = default;

// Takes all that a drawing depends on in one call. The table calls it right before each drawing,
// for a row in its place and for the pinned one alike, so nothing set earlier can be relied on
// between two drawings.
void TableRowView::setState(qint64 row, const Rect &bounds, bool selected, bool emphasized,
                            bool floating, bool groupRowStyle)
{
    m_row = row;
    m_bounds = bounds;
    m_selected = selected;
    m_emphasized = emphasized;
    m_floating = floating;
    m_groupRowStyle = groupRowStyle;
}

// Emphasized selects the active highlight colour, otherwise the inactive one is used. A row view
// that has not been given a table falls back to the application's palette.
void TableRowView::drawSelectionInRect(QPainter &painter, const Rect &dirtyRect)
{
    const QPalette palette = m_tableView ? m_tableView->palette() : QApplication::palette();
    painter.fillRect(
        dirtyRect.toQRectF(),
        palette.color(m_emphasized ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
}

void TableRowView::setNeedsDisplay()
{
    if (m_tableView)
        m_tableView->viewport()->update();
}

void TableRowView::setTableView(TableView *tableView)
{
    m_tableView = tableView;
}

// The order of the first steps counts. The header is installed before the model so that setModel()
// connects it, and the selection model is exchanged afterwards, because setModel() creates one of
// its own.
TableView::TableView(QWidget *parent)
    : QTableView(parent)
    , m_model(new TableViewModel(this))
{
    setHorizontalHeader(new TableHeaderView(this));
    setModel(m_model);
    // Qt never orders the rows itself: the sort descriptors go to the data source.
    setSortingEnabled(false);
    // The view does not delete a selection model that another one replaces, so the first one is
    // kept here and deleted once the exchange is done.
    QItemSelectionModel *initial = selectionModel();
    setSelectionModel(new TableSelectionModel(this, m_model));
    delete initial;
    setItemDelegate(new TableCellDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's own minimum section size would otherwise keep low rows from getting the height
    // they are given.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(int(std::ceil(m_rowHeight)));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    m_gridColor = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    // Hears of the user's drags and of resizeSection() calls made by the table itself. A size
    // outside the column's limits is corrected through a second resizeSection(), whose signal then
    // delivers the width: with limits of 40 and 200, a drag to 250 is set to 200, and the nested
    // call takes 200.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // Hiding a section resizes it to 0: the column keeps its width.
                if (section >= 0 && section < numberOfColumns() && !m_changingColumnVisibility
                    && !horizontalHeader()->isSectionHidden(section)) {
                    TableColumn *column = m_columns[size_t(section)].get();
                    // std::clamp() requires an upper bound that is not below the lower one. For a
                    // column whose maximum is smaller than its minimum, the minimum wins.
                    const int clamped = int(
                        std::lround(std::clamp(double(size), column->minWidth(),
                                               std::max(column->minWidth(), column->maxWidth()))));
                    if (clamped != size) {
                        // A drag beyond the column's limits stops at them.
                        horizontalHeader()->resizeSection(section, clamped);
                        return;
                    }
                    column->takeWidth(size);
                }
                // Cells right of the section have shifted, so the widgets over them have to
                // follow.
                placeViews();
                viewport()->update();
            });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TableView::headerClicked);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { placeViews(); });
}

// Signs off on both sides. The callbacks held by the data source and the delegate capture this
// table and must not outlive it, and the columns lose their pointer back.
TableView::~TableView()
{
    if (m_dataSource)
        m_dataSource->m_usingViews.remove(this);
    if (m_delegate)
        m_delegate->m_usingViews.remove(this);
    for (auto &column : m_columns)
        column->m_tableView = nullptr;
}

// Walks up the Qt parents to the nearest one that is a Responder and passes over plain widgets in
// between. The dynamic_cast crosses from the widget to a Responder base beside it.
Responder *TableView::naturalNextResponder() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *responder = dynamic_cast<Responder *>(widget))
            return responder;
    }
    return nullptr;
}

bool TableView::acceptsFirstResponder() const
{
    return focusPolicy() != Qt::NoFocus;
}

// The table does not own its source, so each side drops the other when it goes. The former source
// forgets the table before the new one is stored; setting the same source again renews its entry
// and still reloads the rows.
void TableView::setDataSource(TableViewDataSource *dataSource)
{
    if (m_dataSource && m_dataSource != dataSource)
        m_dataSource->m_usingViews.remove(this);
    m_dataSource = dataSource;
    if (dataSource) {
        dataSource->m_usingViews.add(this, [this] {
            // The data source is gone: nothing is asked of it again, and its rows go with it.
            m_dataSource = nullptr;
            reloadData();
        });
    }
    reloadData();
}

// Registers with the delegate as setDataSource() does with its source, but without a reload: the
// delegate decides which rows are group rows and how they look, not how many rows there are. The
// dirty flag makes the next query ask the new delegate.
void TableView::setDelegate(TableViewDelegate *delegate)
{
    if (m_delegate && m_delegate != delegate)
        m_delegate->m_usingViews.remove(this);
    m_delegate = delegate;
    if (delegate) {
        delegate->m_usingViews.add(this, [this] {
            m_delegate = nullptr;
            m_groupRowsDirty = true;
            viewport()->update();
        });
    }
    m_groupRowsDirty = true;
    viewport()->update();
}

QList<TableColumn *> TableView::tableColumns() const
{
    QList<TableColumn *> columns;
    columns.reserve(qsizetype(m_columns.size()));
    for (const auto &column : m_columns)
        columns.append(column.get());
    return columns;
}

// Takes the column over and answers a plain pointer, which the table keeps alive until
// removeTableColumn(). A null column is turned away here, so the code elsewhere can use the
// entries of m_columns without a check.
TableColumn *TableView::addTableColumn(std::unique_ptr<TableColumn> column)
{
    if (!column)
        return nullptr;
    const int index = int(m_columns.size());
    column->m_tableView = this;
    m_model->columnsWillChange(index, index, true);
    m_columns.push_back(std::move(column));
    m_model->columnsDidChange(true);
    TableColumn *added = m_columns.back().get();
    // The header has a section for the column only after the insertion has ended. The resize comes
    // back through the sectionResized handler, which holds the width to the column's limits.
    horizontalHeader()->resizeSection(index, int(std::lround(added->width())));
    columnStateDidChange(added);
    // The new column's header cell has no sort state yet, and the table may already have a
    // descriptor with its key.
    reportSortState();
    return added;
}

// Hands the column back to the caller, or null when it is not one of this table's. The placed
// views go to the pool first, because their keys contain column numbers that shift with the
// removal.
std::unique_ptr<TableColumn> TableView::removeTableColumn(TableColumn *column)
{
    const qint64 index = indexOfColumn(column);
    if (index < 0)
        return nullptr;
    recycleViews();
    // The field editor goes with its column and follows a column before it; a click held on
    // a cell is let go.
    if (m_editedColumn == index)
        abortEditing();
    else if (m_editedColumn > index)
        --m_editedColumn;
    m_trackedRow = -1;
    m_trackedColumn = -1;
    m_model->columnsWillChange(int(index), int(index), false);
    std::unique_ptr<TableColumn> removed = std::move(m_columns[size_t(index)]);
    m_columns.erase(m_columns.begin() + index);
    m_model->columnsDidChange(false);
    removed->m_tableView = nullptr;
    // Selected columns behind the removed one move down with it: when column 3 goes, a selected
    // column 4 becomes 3.
    m_selectedColumns.shiftIndexesStartingAtIndex(index + 1, -1);
    // If another column is being edited, its cell may have moved; without an edit the call does
    // nothing.
    placeFieldEditor();
    return removed;
}

TableColumn *TableView::tableColumnWithIdentifier(const QString &identifier) const
{
    const qint64 index = columnWithIdentifier(identifier);
    return index < 0 ? nullptr : m_columns[size_t(index)].get();
}

// The first column with the identifier wins, and -1 means that there is none.
qint64 TableView::columnWithIdentifier(const QString &identifier) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->identifier() == identifier)
            return qint64(i);
    }
    return -1;
}

// Compares addresses and never reads the column, so null or a column of another table simply gives
// -1.
qint64 TableView::indexOfColumn(const TableColumn *column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].get() == column)
            return qint64(i);
    }
    return -1;
}

// The static_cast rests on the constructor, which installs a TableHeaderView as the horizontal
// header.
TableHeaderView *TableView::headerView() const
{
    return static_cast<TableHeaderView *>(horizontalHeader());
}

// Carries the column's width over to its section, which holds whole pixels: 80.4 becomes 80. A
// column that is not in this table is ignored.
void TableView::columnWidthDidChange(TableColumn *column)
{
    const qint64 index = indexOfColumn(column);
    if (index >= 0)
        horizontalHeader()->resizeSection(int(index), int(std::lround(column->width())));
}

// Brings the section in line with the column's resizing mask and hidden flag. The hidden state is
// touched only where the two differ, so calling it again without a change has no effect.
void TableView::columnStateDidChange(TableColumn *column)
{
    const qint64 index = indexOfColumn(column);
    if (index < 0)
        return;
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(int(index),
                                 (column->resizingMask() & TableColumn::UserResizingMask)
                                     ? QHeaderView::Interactive
                                     : QHeaderView::Fixed);
    if (header->isSectionHidden(int(index)) != column->isHidden()) {
        // The editor would otherwise stay open for a cell that cannot be seen. The edit ends
        // without writing.
        if (column->isHidden() && m_editedColumn == index)
            abortEditing();
        m_changingColumnVisibility = true;
        setColumnHidden(int(index), column->isHidden());
        m_changingColumnVisibility = false;
        // The section gets the column's present width when it shows again. The flag is down by
        // now, so the resize handler applies the column's limits as for any other resize.
        if (!column->isHidden())
            header->resizeSection(int(index), int(std::lround(column->width())));
    }
}

// Selects the next row whose text begins with the keys typed. Keys within the keyboard input
// interval add to the prefix and a later one starts anew, so "b" and soon after "e" look for "be".
// Both sides are folded for case and diacritics. The search begins with the first selected row
// itself, so the selection stays put while the longer prefix still fits it.
void TableView::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || !m_delegate)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool continues = now - m_typeSelectTime <= QApplication::keyboardInputInterval();
    m_typeSelectTime = now;
    m_typeSelectText = continues ? m_typeSelectText + search : search;
    const StringCompareOptions options = CaseInsensitiveSearch | DiacriticInsensitiveSearch;
    const QString prefix = foldString(m_typeSelectText, options);
    const qint64 rows = numberOfRows();
    if (rows <= 0)
        return;
    const IndexSet selection = selectedRowIndexes();
    const qint64 selected = selection.isEmpty() ? 0 : selection.firstIndex();
    const qint64 start = std::clamp<qint64>(selected, 0, rows - 1);
    for (qint64 k = 0; k < rows; ++k) {
        // Goes once around the table: with 5 rows and a start at 3, the order is 3, 4, 0, 1, 2.
        const qint64 row = (start + k) % rows;
        if (isGroupRow(row))
            continue;
        for (qint64 c = 0; c < numberOfColumns(); ++c) {
            TableColumn *column = m_columns[size_t(c)].get();
            if (column->isHidden())
                continue;
            const QString text = m_delegate->typeSelectStringForTableColumn(this, column, row);
            if (text.isEmpty() || !foldString(text, options).startsWith(prefix))
                continue;
            // This is the table's own selection call, so the delegate's selection hook is not
            // asked; group rows were passed over above.
            selectRowIndexes(IndexSet(row), false);
            scrollRowToVisible(row);
            return;
        }
    }
}

qint64 TableView::numberOfRows() const
{
    return m_model->m_rows;
}

// Drops all that is tied to row numbers and takes the count anew. Without a data source, or with a
// negative answer, the table is empty. An open edit is given up and not written, because its row
// number may mean another row by now.
void TableView::reloadData()
{
    // Cell widgets of the pool are filled again for the rows they then show.
    recycleViews();
    abortEditing();
    const qint64 rows
        = m_dataSource ? std::max<qint64>(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    m_clickedRow = -1;
    m_clickedColumn = -1;
    m_groupRowsDirty = true;
    m_model->reset(std::min<qint64>(rows, INT_MAX));
}

// Refreshes cells while the number of rows and the selection stay. Rows and columns beyond the
// table are left out: with 10 rows, a range from 8 of length 5 refreshes rows 8 and 9.
void TableView::reloadDataForRowIndexes(const IndexSet &rows, const IndexSet &columns)
{
    // Cell widgets of the pool are filled again for the rows they then show.
    recycleViews();
    const qint64 count = numberOfRows();
    for (const Range &range : rows.ranges()) {
        const qint64 first = std::max<qint64>(0, range.location);
        const qint64 last = std::min(count - 1, range.location + range.length - 1);
        if (first > last)
            continue;
        for (qint64 row = first; row <= last; ++row) {
            for (const Range &columnRange : columns.ranges()) {
                for (qint64 c = columnRange.location;
                     c < columnRange.location + columnRange.length && c < numberOfColumns(); ++c) {
                    const QModelIndex index = m_model->index(int(row), int(c));
                    // Setting null makes Qt delete the widget. The next paint asks the delegate
                    // for a new one through makeWidgetsForRows().
                    if (indexWidget(index))
                        setIndexWidget(index, nullptr);
                }
            }
        }
        m_model->changed(first, last);
    }
    m_groupRowsDirty = true;
    viewport()->update();
}

// Calls nest. Row changes still reach the model at once; what waits for the outermost endUpdates()
// is the check against the data source's count and the report of a changed selection.
void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // A call without its beginUpdates() stops here, and so does one that closes an inner level:
    // from a depth of 2 the first call leaves 1 and returns.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    if (m_dataSource) {
        const qint64 rows = m_dataSource->numberOfRowsInTableView(this);
        if (rows != numberOfRows()) {
            // The changes reported do not add up to the data source's rows: show what it has.
            TAVREL_LOG(lcPlatformUI, Warning) << "table row changes give" << numberOfRows()
                                              << "rows, the data source has" << rows;
            reloadData();
        }
    }
    // Comes after the check of the count, so listeners meet the rows the table ends up with.
    // exchange() lowers the mark first, and a listener that selects again is reported on its own.
    if (std::exchange(m_selectionChangedInUpdates, false))
        reportSelectionChange();
}

// Takes over any mix of moved, new and removed rows, given where each old row went; a negative
// answer means that it is gone. The edited row and the row at the top of the viewport are carried
// through the same function. The raised update depth holds selection reports back until
// endUpdates().
void TableView::relayoutRows(qint64 rows,
                             const std::function<qint64(qint64 oldRow)> &newRowForOldRow)
{
    // Cell widgets of the pool are filled again for the rows they then show.
    recycleViews();
    rows = std::clamp<qint64>(rows, 0, INT_MAX);
    const Rect visible = visibleRect();
    const qint64 top = rowAtPoint(Point(0, visible.minY()));
    // How far the top row has scrolled out of view. Measured before the change: with the row at
    // 300 and the view at 310 it is 10, and the row ends up 10 points above the edge again.
    const double intoTop = top >= 0 ? visible.minY() - rectOfRow(top).minY() : 0;
    const qint64 edited = m_editedRow;
    m_trackedRow = -1;
    m_clickedRow = -1;
    m_clickedColumn = -1;
    ++m_updateDepth;
    m_model->relayout(rows, newRowForOldRow);
    // Set before rectOfRow() is asked below, which then lays out the group rows of the new order.
    // Positions read from the old layout would scroll to the wrong place.
    m_groupRowsDirty = true;
    if (edited >= 0) {
        const qint64 moved = newRowForOldRow(edited);
        if (moved >= 0 && moved < rows) {
            m_editedRow = moved;
            placeFieldEditor();
        } else {
            abortEditing();
        }
    }
    // The row that was at the top stays there.
    if (top >= 0) {
        const qint64 moved = newRowForOldRow(top);
        if (moved >= 0 && moved < rows)
            verticalScrollBar()->setValue(int(std::lround(rectOfRow(moved).minY() + intoTop)));
    }
    endUpdates();
    viewport()->update();
}

// The ranges are taken from the lowest up, so later indexes already count the rows inserted before
// them: with 5 rows, inserting 1 and 3 puts the second new row at 3 of the grown table.
void TableView::insertRowsAtIndexes(const IndexSet &rows)
{
    // Cell widgets of the pool are filled again for the rows they then show.
    recycleViews();
    // The field editor stays with its row, which may move down; a held click is let go.
    m_trackedRow = -1;
    for (const Range &range : rows.ranges()) {
        // A location beyond the end is moved to the end, where the rows are appended.
        const qint64 location = std::clamp<qint64>(range.location, 0, numberOfRows());
        if (range.length <= 0)
            continue;
        if (numberOfRows() + range.length > INT_MAX) {
            // More rows than the item view can hold: show as many as it can.
            reloadData();
            return;
        }
        m_model->insertRange(location, range.length,
                             [&] { rowsDidChange(location, range.length, true); });
        // An editor at the insertion point or below it moves down: 2 rows inserted at 3 take an
        // edited row 3 to 5. Without an edit the value is -1, which is below each location.
        if (m_editedRow >= location)
            m_editedRow += range.length;
    }
    // Marked after the changes, because a query made by Qt in the middle of them may have computed
    // the group rows and lowered the flag for a table only half changed.
    m_groupRowsDirty = true;
    placeFieldEditor();
}

void TableView::removeRowsAtIndexes(const IndexSet &rows)
{
    // Cell widgets of the pool are filled again for the rows they then show.
    recycleViews();
    // The field editor of a removed row ends without writing (its row is gone); another row's
    // editor stays with its row.
    m_trackedRow = -1;
    // A current row that goes hands the current cell to a neighbour, which Qt would scroll to:
    // sideways to a group row spanning the columns, or back to where the row was. The list
    // stays where it is.
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    const QList<Range> &ranges = rows.ranges();
    // Goes from the last range to the first, so a removal leaves the numbers of the ranges still
    // to come alone. To remove rows 2 and 5, row 5 goes first and 2 is still 2.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        const qint64 first = std::max<qint64>(0, it->location);
        const qint64 last = std::min(numberOfRows() - 1, it->location + it->length - 1);
        if (first > last)
            continue;
        if (m_editedRow >= first && m_editedRow <= last)
            abortEditing();
        m_model->removeRange(first, last - first + 1,
                             [&] { rowsDidChange(first, last - first + 1, false); });
        // Only an edited row behind the removed block shifts: with rows 2 to 4 removed, an edited
        // row 7 becomes 4.
        if (m_editedRow > last)
            m_editedRow -= last - first + 1;
    }
    setAutoScroll(autoScrolls);
    m_groupRowsDirty = true;
    placeFieldEditor();
}

// The second argument is the row's number after the move. A number outside the table, or a move to
// the same place, changes no row.
void TableView::moveRowAtIndex(qint64 from, qint64 to)
{
    // Cell widgets of the pool are filled again for the rows they then show.
    recycleViews();
    if (from == to || from < 0 || to < 0 || from >= numberOfRows() || to >= numberOfRows())
        return;
    m_trackedRow = -1;
    m_model->moveRow(from, to);
    // The editor follows its row, and the rows between the two places shift by one. A move from 2
    // to 5 takes an edited row 4 to 3, and a move from 5 to 2 takes it to 5. Without an edit
    // neither range holds -1.
    if (m_editedRow == from)
        m_editedRow = to;
    else if (from < m_editedRow && m_editedRow <= to)
        --m_editedRow;
    else if (to <= m_editedRow && m_editedRow < from)
        ++m_editedRow;
    m_groupRowsDirty = true;
    placeFieldEditor();
}

// The height is at least 1 and kept as given, while the header gets it rounded up. Group rows are
// marked for a new layout, since their own height has to be set again on top of the new default.
void TableView::setRowHeight(double height)
{
    m_rowHeight = std::max(1.0, height);
    verticalHeader()->setDefaultSectionSize(int(std::ceil(m_rowHeight)));
    m_laidOutGroupRows.removeAllIndexes();
    m_groupRowsDirty = true;
    viewport()->update();
}

// A height of 0, which a negative one becomes too, means that group rows are as high as the
// others.
void TableView::setGroupRowHeight(double height)
{
    m_groupRowHeight = std::max(0.0, height);
    m_laidOutGroupRows.removeAllIndexes();
    m_groupRowsDirty = true;
    viewport()->update();
}

bool TableView::hasVariableRowHeights() const
{
    return m_delegate && m_delegate->hasVariableRowHeights(const_cast<TableView *>(this));
}

// Answers whole pixels. The delegate's height comes first when it is above 0, then the group row
// height, then the plain one: with a row height of 20, a delegate's 12.3 gives 13, and its 0 gives
// 20 for a plain row. m_groupRows is read as it stands, so callers bring it up to date beforehand.
int TableView::sizeOfRow(qint64 row) const
{
    if (hasVariableRowHeights()) {
        const double height = m_delegate->heightOfRow(const_cast<TableView *>(this), row);
        if (height > 0)
            return std::max(1, int(std::ceil(height)));
    }
    const int rowSize = int(std::ceil(m_rowHeight));
    if (m_groupRows.containsIndex(row) && m_groupRowHeight > 0)
        return int(std::ceil(m_groupRowHeight));
    return rowSize;
}

// Runs from recomputeGroupRows() with m_groupRows fresh. It is const because plain geometry
// queries lead here; the header sizes and the spans it changes are a cache of what the delegate
// answers.
void TableView::layOutGroupRows() const
{
    // Rows keep the header's default size; only group rows (and, with variable heights, the
    // rows the delegate answers) are resized, and only when their height differs, so a long
    // list without them has one uniform section size. m_laidOutGroupRows holds the rows
    // resized.
    auto *self = const_cast<TableView *>(this);
    QHeaderView *header = verticalHeader();
    const int rowSize = int(std::ceil(m_rowHeight));
    const int groupSize = m_groupRowHeight > 0 ? int(std::ceil(m_groupRowHeight)) : rowSize;
    const qint64 rows = numberOfRows();
    // With variable heights each row of the table is measured, so this pass costs a delegate call
    // per row. noteHeightOfRowsWithIndexesChanged() does the same for single rows.
    if (hasVariableRowHeights()) {
        IndexSet resized;
        for (qint64 row = 0; row < rows; ++row) {
            const int size = sizeOfRow(row);
            if (header->sectionSize(int(row)) != size)
                header->resizeSection(int(row), size);
            if (size != rowSize)
                resized.addIndex(row);
        }
        self->clearSpans();
        const int columns = int(numberOfColumns());
        if (columns > 1)
            m_groupRows.enumerateIndexes(
                [&](qint64 row, bool *) { self->setSpan(int(row), 0, 1, columns); });
        m_laidOutGroupRows = resized;
        return;
    }
    // Rows resized by an earlier layout that are plain rows now get the default size back. Those
    // beyond the end have no section any more.
    m_laidOutGroupRows.enumerateIndexes([&](qint64 row, bool *) {
        if (row < rows && !m_groupRows.containsIndex(row)
            && header->sectionSize(int(row)) != rowSize)
            header->resizeSection(int(row), rowSize);
    });
    // The spans are built from nothing, as a row that has stopped being a group row would
    // otherwise go on covering its columns. In a table of one column there is nothing to span.
    self->clearSpans();
    const int columns = int(numberOfColumns());
    m_groupRows.enumerateIndexes([&](qint64 row, bool *) {
        if (groupSize != rowSize && header->sectionSize(int(row)) != groupSize)
            header->resizeSection(int(row), groupSize);
        if (columns > 1)
            self->setSpan(int(row), 0, 1, columns);
    });
    m_laidOutGroupRows = m_groupRows;
}

// Measures just these rows again, so a change of a few heights need not lay out the whole table.
// Without variable heights there is nothing to ask and the call returns.
void TableView::noteHeightOfRowsWithIndexesChanged(const IndexSet &rows)
{
    if (!hasVariableRowHeights())
        return;
    recomputeGroupRows();
    QHeaderView *header = verticalHeader();
    const int rowSize = int(std::ceil(m_rowHeight));
    const qint64 count = numberOfRows();
    bool changed = false;
    rows.enumerateIndexes([&](qint64 row, bool *stop) {
        // Indexes come in rising order, so the first one beyond the last row ends the enumeration.
        if (row >= count) {
            *stop = true;
            return;
        }
        if (row < 0)
            return;
        const int size = sizeOfRow(row);
        if (header->sectionSize(int(row)) != size) {
            header->resizeSection(int(row), size);
            changed = true;
        }
        // The record of rows with a height of their own has to stay exact: layOutGroupRows() uses
        // it to find the rows that must go back to the default size.
        if (size != rowSize)
            m_laidOutGroupRows.addIndex(row);
        else
            m_laidOutGroupRows.removeIndex(row);
    });
    if (!changed)
        return;
    if (m_usesViewPool)
        placeViews();
    placeFieldEditor();
    viewport()->update();
}

// Reads Qt's ranges and not the single indexes, so a long list selected as a whole costs one step.
// Qt's bottom row is inclusive: rows 2 to 4 make a length of 3.
IndexSet TableView::selectedRowIndexes() const
{
    IndexSet rows;
    if (!selectionModel())
        return rows;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        rows.addIndexes(Range(range.top(), range.bottom() - range.top() + 1));
    return rows;
}

// With several rows selected the highest number is answered, so 2, 5 and 7 give 7; -1 means that
// none is selected.
qint64 TableView::selectedRow() const
{
    const IndexSet rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.lastIndex();
}

qint64 TableView::numberOfSelectedRows() const
{
    return selectedRowIndexes().count();
}

// Makes one Qt range per index range, cut to the rows there are. An empty set clears the selection
// unless it extends, since ClearAndSelect then selects nothing.
void TableView::selectRowIndexes(const IndexSet &rows, bool byExtendingSelection)
{
    QItemSelection selection;
    const int lastColumn = std::max(0, int(numberOfColumns()) - 1);
    for (const Range &range : rows.ranges()) {
        const qint64 first = std::max<qint64>(0, range.location);
        const qint64 last = std::min(numberOfRows() - 1, range.location + range.length - 1);
        if (first <= last)
            selection.select(m_model->index(int(first), 0), m_model->index(int(last), lastColumn));
    }
    // A new row selection ends the column selection, while an extending one leaves it.
    if (!byExtendingSelection)
        m_selectedColumns.removeAllIndexes();
    auto *model = static_cast<TableSelectionModel *>(selectionModel());
    // The former value is put back afterwards and not simply false, so the flag stays right when a
    // listener selects again from within this call.
    const bool fromCode = std::exchange(model->m_fromCode, true);
    model->select(
        selection,
        (byExtendingSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect)
            | QItemSelectionModel::Rows);
    model->m_fromCode = fromCode;
    viewport()->update();
}

void TableView::deselectAll()
{
    m_selectedColumns.removeAllIndexes();
    auto *model = static_cast<TableSelectionModel *>(selectionModel());
    // Qt's clearSelection() comes back through the select() override. With the flag up it passes
    // straight through, and the empty-selection rule does not bring the rows back.
    const bool fromCode = std::exchange(model->m_fromCode, true);
    model->clearSelection();
    model->m_fromCode = fromCode;
    viewport()->update();
}

// Rows are selected whole, so the first column answers for the row. Rows outside the table count
// as not selected.
bool TableView::isRowSelected(qint64 row) const
{
    return selectionModel() && row >= 0 && row < numberOfRows()
        && selectionModel()->isSelected(m_model->index(int(row), 0));
}

IndexSet TableView::selectedColumnIndexes() const
{
    return m_selectedColumns;
}

// Selected columns live in the table's own set and not in Qt's selection model. No
// selectionChanged() would tell of them, so the signal and the notification are sent from here, on
// each call.
void TableView::selectColumnIndexes(const IndexSet &columns, bool byExtendingSelection)
{
    if (!byExtendingSelection) {
        m_selectedColumns.removeAllIndexes();
        selectionModel()->clearSelection();
    }
    for (const Range &range : columns.ranges()) {
        const qint64 first = std::max<qint64>(0, range.location);
        const qint64 last = std::min(numberOfColumns() - 1, range.location + range.length - 1);
        if (first <= last)
            m_selectedColumns.addIndexes(Range(first, last - first + 1));
    }
    viewport()->update();
    Q_EMIT selectionDidChange();
    NotificationCenter::defaultCenter().post(TableViewSelectionDidChangeNotification, this);
}

bool TableView::isColumnSelected(qint64 column) const
{
    return m_selectedColumns.containsIndex(column);
}

bool TableView::allowsMultipleSelection() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TableView::setAllowsMultipleSelection(bool allows)
{
    setSelectionMode(allows ? QAbstractItemView::ExtendedSelection
                            : QAbstractItemView::SingleSelection);
}

// The part of the content now in view, in content coordinates: the origin is the top left corner
// of the rows, and scrolling moves this rectangle. The row, column and cell rectangles below use
// the same system.
Rect TableView::visibleRect() const
{
    return Rect(horizontalOffset(), verticalOffset(), viewport()->width(), viewport()->height());
}

// Empty for a row outside the table. Group rows are brought up to date first, as their heights
// shift the rows below them. The width is the larger of the columns and the viewport, so a
// selected row is filled to the right edge.
Rect TableView::rectOfRow(qint64 row) const
{
    if (row < 0 || row >= numberOfRows())
        return Rect();
    recomputeGroupRows();
    const double width = std::max<double>(horizontalHeader()->length(), viewport()->width());
    return Rect(0, verticalHeader()->sectionPosition(int(row)), width,
                verticalHeader()->sectionSize(int(row)));
}

// The height is the larger of the rows and the viewport, so the highlight of a selected column
// also fills the space below the last row.
Rect TableView::rectOfColumn(qint64 column) const
{
    if (column < 0 || column >= numberOfColumns())
        return Rect();
    recomputeGroupRows();
    const double height = std::max<double>(verticalHeader()->length(), viewport()->height());
    return Rect(horizontalHeader()->sectionPosition(int(column)), 0,
                horizontalHeader()->sectionSize(int(column)), height);
}

// Answers the rows that the rectangle touches. An empty answer still carries a location: 0 for a
// rectangle above the rows, the number of rows for one below them.
Range TableView::rowsInRect(const Rect &rect) const
{
    const qint64 rows = numberOfRows();
    const Rect r = rect.standardized();
    if (rows == 0 || r.isEmpty())
        return Range(0, 0);
    recomputeGroupRows();
    const qint64 length = verticalHeader()->length();
    if (r.minY() >= double(length) || r.maxY() <= 0)
        return Range(r.minY() >= double(length) ? rows : 0, 0);
    const qint64 first = std::max<qint64>(0, rowAtPoint(Point(0, std::max(0.0, r.minY()))));
    // The lower edge does not belong to the rectangle, so the point is taken just above it: with
    // 20-point rows, a rectangle from 0 to 40 looks at 39.999 and ends with row 1, not 2. The
    // other bound keeps the point inside the last row.
    qint64 last = rowAtPoint(Point(0, std::min(double(length) - 0.5, r.maxY() - 0.001)));
    if (last < 0)
        last = rows - 1;
    return last >= first ? Range(first, last - first + 1) : Range(first, 0);
}

// Goes through the columns by their logical number, as sections may have been moved into another
// order on screen. Hidden ones have no width and fall out, and a column that merely touches an
// edge is not counted.
IndexSet TableView::columnIndexesInRect(const Rect &rect) const
{
    IndexSet columns;
    const Rect r = rect.standardized();
    if (r.isEmpty())
        return columns;
    for (qint64 c = 0; c < numberOfColumns(); ++c) {
        const double x = horizontalHeader()->sectionPosition(int(c));
        const double w = horizontalHeader()->sectionSize(int(c));
        if (w > 0 && x < r.maxX() && x + w > r.minX())
            columns.addIndex(c);
    }
    return columns;
}

// The point is in content coordinates. With an offset of 200, a y of 250 asks the header at 50.
// Above the first row and below the last one the answer is -1.
qint64 TableView::rowAtPoint(const Point &point) const
{
    if (point.y < 0)
        return -1;
    recomputeGroupRows();
    // The header answers in its viewport's coordinates, which its offset shifts.
    const int row
        = verticalHeader()->logicalIndexAt(int(std::floor(point.y)) - verticalHeader()->offset());
    return row >= 0 && row < numberOfRows() ? row : -1;
}

// Only x is looked at. Each column takes its left edge and not its right one, so a point on a
// border belongs to the column on the right, and a hidden column is never hit.
qint64 TableView::columnAtPoint(const Point &point) const
{
    for (qint64 c = 0; c < numberOfColumns(); ++c) {
        const double x = horizontalHeader()->sectionPosition(int(c));
        const double w = horizontalHeader()->sectionSize(int(c));
        if (point.x >= x && point.x < x + w)
            return c;
    }
    return -1;
}

// The column gives x and width, the row y and height. For a group row this is still just one
// column's part; frameOfPreparedCell() answers the whole row.
Rect TableView::frameOfCellAtColumn(qint64 column, qint64 row) const
{
    if (column < 0 || column >= numberOfColumns() || row < 0 || row >= numberOfRows())
        return Rect();
    const Rect rowRect = rectOfRow(row);
    return Rect(horizontalHeader()->sectionPosition(int(column)), rowRect.minY(),
                horizontalHeader()->sectionSize(int(column)), rowRect.height());
}

// True only if the vertical scroll bar moved, so false also stands for a row that was in view
// already.
bool TableView::scrollRowToVisible(qint64 row)
{
    if (row < 0 || row >= numberOfRows())
        return false;
    const int before = verticalScrollBar()->value();
    scrollTo(m_model->index(int(row), 0));
    return verticalScrollBar()->value() != before;
}

// Viewport and content coordinates differ by the scroll offsets alone: with the table scrolled
// down by 100, a viewport y of 10 is a content y of 110. The two conversions below go the other
// way.
Point TableView::convertPointFromViewport(const QPointF &point) const
{
    return Point(point.x() + horizontalOffset(), point.y() + verticalOffset());
}

QPointF TableView::convertPointToViewport(const Point &point) const
{
    return QPointF(point.x - horizontalOffset(), point.y - verticalOffset());
}

QRectF TableView::convertRectToViewport(const Rect &rect) const
{
    return rect.toQRectF().translated(-horizontalOffset(), -verticalOffset());
}

namespace {

// The source of dragged rows. Within the program a drop may do what its destination answers (a
// link, a copy, a merge); elsewhere it is a copy. The rows stay whatever the drop did.
class RowsDraggingSource : public DraggingSource
{
public:
    DragOperation sourceOperationMaskForDraggingContext(DraggingSession &,
                                                        DraggingContext context) override
    {
        return context == DraggingContext::WithinApplication ? DragOperationEvery
                                                             : DragOperationCopy;
    }
};
// The dynamic property in which a cell widget carries the name of its pool, read by recycleViews()
// when the widget is put aside.
const char *const tableViewPoolIdentifierProperty = "_platformTableViewPoolIdentifier";

// Packs a cell into one number, the row above the low 16 bits and the column in them: row 3,
// column 2 gives 196610, and shifting right by 16 gives 3 again. The column has to be below 65536
// to come back unchanged.
quint64 tableViewCellKey(qint64 row, qint64 column)
{
    return (quint64(row) << 16) | quint64(column & 0xffff);
}
} // namespace

// The placed views are put aside before the mode changes, because viewAtColumn() looks into
// m_placedViews only while the pool is on. Left in place, they would stay over cells that get
// other widgets.
void TableView::setUsesViewPool(bool uses)
{
    if (uses == m_usesViewPool)
        return;
    recycleViews();
    m_usesViewPool = uses;
    viewport()->update();
}

void TableView::setIdentifierOfView(QWidget *view, const QString &identifier)
{
    if (view)
        view->setProperty(tableViewPoolIdentifierProperty, identifier);
}

// Hands out a widget that recycleViews() has put aside, the latest first, and takes it out of the
// pool. It is hidden and still shows its former cell, so the caller fills it anew. Null means that
// the caller has to make one. Entries whose widget has been deleted are dropped on the way.
QWidget *TableView::makeViewWithIdentifier(const QString &identifier)
{
    QList<QPointer<QWidget>> &pool = m_reusableViews[identifier];
    while (!pool.isEmpty()) {
        QPointer<QWidget> view = pool.takeLast();
        if (view)
            return view;
    }
    return nullptr;
}

// Counts the widgets over cells as well as the ones waiting to be used again.
qsizetype TableView::numberOfPooledViews() const
{
    qsizetype count = m_placedViews.size();
    for (const auto &pool : m_reusableViews)
        count += pool.size();
    return count;
}

// Hides the placed widgets of rows outside the range and moves them to their pools; they stay
// children of the viewport. An empty range matches no row, so all of them go.
void TableView::recycleViews(const Range &keep)
{
    QList<qint64> removed;
    for (auto it = m_placedViews.begin(); it != m_placedViews.end();) {
        const qint64 row = qint64(it.key() >> 16);
        if (row >= keep.location && row < keep.location + keep.length) {
            ++it;
            continue;
        }
        if (QWidget *view = it.value()) {
            view->hide();
            m_reusableViews[view->property(tableViewPoolIdentifierProperty).toString()].append(
                view);
        }
        // A row can lose several cells in one pass, but the delegate is told of it once.
        if (!removed.contains(row))
            removed.append(row);
        it = m_placedViews.erase(it);
    }
    // Told once the pool is consistent: the delegate may ask the table again.
    if (m_delegate && !removed.isEmpty()) {
        std::sort(removed.begin(), removed.end());
        // The delegate's hook may delete the table or take the delegate away, so both are looked
        // at again before each call.
        const QPointer<TableView> self(this);
        for (const qint64 row : std::as_const(removed)) {
            if (!self || !m_delegate)
                break;
            m_delegate->didRemoveRowView(this, row);
        }
    }
}

// Moves every placed widget to where its cell is now, after sections have been resized or moved or
// row heights have changed. Row and column are read back from the key.
void TableView::placeViews()
{
    for (auto it = m_placedViews.cbegin(); it != m_placedViews.cend(); ++it) {
        if (QWidget *view = it.value()) {
            const qint64 row = qint64(it.key() >> 16);
            const qint64 column = qint64(it.key() & 0xffff);
            view->setGeometry(
                convertRectToViewport(frameOfCellAtColumn(column, row)).toAlignedRect());
        }
    }
}

// The lighter form of placeViews() for a single paint: it looks up the cells of the given rows and
// leaves the others alone.
void TableView::placeViewsOfRows(const Range &rows)
{
    if (m_placedViews.isEmpty())
        return;
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
        for (qint64 column = 0; column < numberOfColumns(); ++column) {
            const auto it = m_placedViews.constFind(tableViewCellKey(row, column));
            if (it == m_placedViews.cend())
                continue;
            if (QWidget *view = it.value())
                view->setGeometry(
                    convertRectToViewport(frameOfCellAtColumn(column, row)).toAlignedRect());
        }
    }
}

// Finds the widget of a cell or has the delegate supply one. With the pool on, the table keeps the
// map and the positions itself; otherwise Qt's index widgets do. Null for a valid cell means that
// it has no widget, and paintEvent() draws it with the column's cell.
QWidget *TableView::viewAtColumn(qint64 column, qint64 row, bool makeIfNecessary)
{
    if (column < 0 || column >= numberOfColumns() || row < 0 || row >= numberOfRows())
        return nullptr;
    if (m_usesViewPool) {
        const quint64 key = tableViewCellKey(row, column);
        if (QWidget *existing = m_placedViews.value(key))
            return existing;
        if (!makeIfNecessary || !m_delegate)
            return nullptr;
        QWidget *view = m_delegate->viewForTableColumn(this, m_columns[size_t(column)].get(), row);
        if (!view)
            return nullptr;
        // A widget from the pool already belongs to the viewport; only a new one has to be moved
        // there.
        if (view->parentWidget() != viewport())
            view->setParent(viewport());
        m_placedViews.insert(key, view);
        view->setGeometry(convertRectToViewport(frameOfCellAtColumn(column, row)).toAlignedRect());
        // Needed for both kinds: recycling hides a widget, and so does giving it a new parent.
        view->show();
        return view;
    }
    const QModelIndex index = m_model->index(int(row), int(column));
    if (QWidget *existing = indexWidget(index))
        return existing;
    if (!makeIfNecessary || !m_delegate)
        return nullptr;
    QWidget *view = m_delegate->viewForTableColumn(this, m_columns[size_t(column)].get(), row);
    // Qt takes the widget over, keeps it at the index and deletes it when another one or null is
    // set there.
    if (view)
        setIndexWidget(index, view);
    return view;
}

void TableView::setGridColor(const QColor &color)
{
    m_gridColor = color;
    viewport()->update();
}

void TableView::setGridStyleMask(unsigned mask)
{
    m_gridStyle = mask;
    viewport()->update();
}

QColor TableView::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

void TableView::setFloatsGroupRows(bool floats)
{
    m_floatsGroupRows = floats;
    viewport()->update();
}

// Brings m_groupRows and the row layout up to date on first need after a change; the geometry
// queries call it before they read positions. The flag is lowered at the start, because the
// delegate and the layout may themselves ask for a row's rectangle, which would lead back here
// without end.
void TableView::recomputeGroupRows() const
{
    if (!m_groupRowsDirty)
        return;
    m_groupRowsDirty = false;
    m_groupRows.removeAllIndexes();
    auto *self = const_cast<TableView *>(this);
    if (m_delegate && m_delegate->hasGroupRows(self)) {
        // A delegate that knows its group rows names them in one answer, which saves a call per
        // row. Indexes outside the table are passed over.
        if (std::optional<IndexSet> known = m_delegate->groupRowIndexes(self)) {
            const qint64 rows = numberOfRows();
            known->enumerateIndexes([&](qint64 row, bool *) {
                if (row >= 0 && row < rows)
                    m_groupRows.addIndex(row);
            });
            if (!m_groupRows.isEmpty() || !m_laidOutGroupRows.isEmpty() || hasVariableRowHeights())
                layOutGroupRows();
            return;
        }
        const qint64 rows = numberOfRows();
        for (qint64 row = 0; row < rows; ++row) {
            if (m_delegate->isGroupRow(const_cast<TableView *>(this), row))
                m_groupRows.addIndex(row);
        }
    }
    // Even without group rows a layout is needed when the last one resized some, so that these get
    // the default height back. A plain table skips it and keeps its uniform sections.
    if (!m_groupRows.isEmpty() || !m_laidOutGroupRows.isEmpty() || hasVariableRowHeights())
        layOutGroupRows();
}

bool TableView::isGroupRow(qint64 row) const
{
    recomputeGroupRows();
    return m_groupRows.containsIndex(row);
}

// Decides between the active and the inactive highlight colour: the window must be key, and the
// focus on the table or inside it. In a platform window the first responder counts, but a Qt focus
// widget within the table goes before it, as the field editor does, which is a plain QLineEdit.
bool TableView::isEmphasized() const
{
    const QWidget *top = window();
    const auto *platformWindow = qobject_cast<const Window *>(top);
    const bool key = platformWindow ? platformWindow->isKeyWindow() : isActiveWindow();
    if (!key)
        return false;
    QWidget *focus = nullptr;
    if (platformWindow) {
        if (Responder *responder = platformWindow->firstResponder())
            focus = qobject_cast<QWidget *>(responder->responderObject());
        if (QWidget *focused = top->focusWidget(); focused && isAncestorOf(focused))
            focus = focused;
    } else {
        focus = top->focusWidget();
    }
    return focus && (focus == this || isAncestorOf(focus));
}

// Records the order, updates the headers and leaves the sorting to the data source, which gets the
// former list. The new list is stored before the call, so the source can already read it from the
// table. An equal list returns at once, which also ends the round when the source sets the same
// one again.
void TableView::setSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    if (descriptors == m_sortDescriptors)
        return;
    const QList<SortDescriptor> old = m_sortDescriptors;
    m_sortDescriptors = descriptors;
    reportSortState();
    if (m_dataSource)
        m_dataSource->sortDescriptorsDidChange(this, old);
}

// Finds each column's prototype among the descriptors by its key; the place in the list is the
// priority. With descriptors for name and date, the date column gets 1. A column with a prototype
// but no match can sort but shows no indicator, and its priority is -1.
void TableView::reportSortState()
{
    for (const auto &column : m_columns) {
        const std::optional<SortDescriptor> prototype = column->sortDescriptorPrototype();
        int priority = -1;
        bool ascending = true;
        if (prototype) {
            for (qsizetype i = 0; i < m_sortDescriptors.size(); ++i) {
                if (m_sortDescriptors[i].key() == prototype->key()) {
                    priority = int(i);
                    ascending = m_sortDescriptors[i].ascending();
                    break;
                }
            }
        }
        column->headerCell()->setSortState(prototype.has_value(), priority >= 0, ascending,
                                           priority, false);
    }
    horizontalHeader()->viewport()->update();
}

// A click on the primary column reverses it, and a click on another one puts its prototype first
// with the former descriptors behind. From name, date a click on date gives date, name, and one
// more gives date reversed, name. A column without a prototype does not sort.
void TableView::headerClicked(int section)
{
    if (section < 0 || section >= numberOfColumns())
        return;
    const std::optional<SortDescriptor> prototype
        = m_columns[size_t(section)]->sortDescriptorPrototype();
    if (!prototype)
        return;
    QList<SortDescriptor> descriptors = m_sortDescriptors;
    SortDescriptor primary = *prototype;
    if (!descriptors.isEmpty() && descriptors.first().key() == prototype->key())
        primary = descriptors.first().reversedSortDescriptor();
    // Takes the column's former entry out before the new one goes in front, so a key stands in the
    // list only once.
    descriptors.removeIf(
        [&](const SortDescriptor &descriptor) { return descriptor.key() == prototype->key(); });
    descriptors.prepend(primary);
    setSortDescriptors(descriptors);
}

namespace {

// Escape in the field editor gives the edit up: the cell keeps its value, the editor closes and
// nothing reaches the data source (also after a refused value, which keeps the editor open).
class FieldEditorEscape : public QObject
{
public:
    // Belongs to the editor and goes with it. Qt asks the filter installed last first, so this one
    // sees a key before the table's own filter, which editColumn() installs earlier.
    FieldEditorEscape(TableView *table, QLineEdit *editor)
        : QObject(editor)
        , m_table(table)
    {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !m_table
            || !m_table->currentEditor())
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Ours before any shortcut of the window.
            event->accept();
            return true;
        }
        // An accepted ShortcutOverride makes Qt send the key as a KeyPress, which arrives here.
        // Answering true keeps it from the line edit.
        m_table->abortEditing();
        m_table->viewport()->update();
        return true;
    }

private:
    QPointer<TableView> m_table;
};

} // namespace

// Starts an edit after the delegate has agreed, and has a former edit written first. One line
// edit, made at the first use, serves all cells in turn.
void TableView::editColumn(qint64 column, qint64 row, bool select)
{
    if (column < 0 || column >= numberOfColumns() || row < 0 || row >= numberOfRows())
        return;
    if (m_delegate
        && !m_delegate->shouldEditTableColumn(this, m_columns[size_t(column)].get(), row))
        return;
    commitEditing();
    if (!m_fieldEditor) {
        m_fieldEditor = new QLineEdit(viewport());
        m_fieldEditor->setFrame(false);
        m_fieldEditor->installEventFilter(this);
        new FieldEditorEscape(this, m_fieldEditor);
        // editingFinished comes on Return and on loss of focus alike, so leaving the editor writes
        // the value as well.
        connect(m_fieldEditor, &QLineEdit::editingFinished, this, &TableView::commitEditing);
    }
    TextFieldCell *cell = preparedCellAtColumn(column, row);
    // Gives each edit a number of its own, by which commitEditing() notices that another edit has
    // begun while the data source was taking the value.
    ++m_editSession;
    m_editedColumn = column;
    m_editedRow = row;
    m_fieldEditor->setFont(cell->font());
    m_fieldEditor->setText(cell->stringValue());
    // Has to follow the two assignments above, from which it takes the cell. The font and the text
    // are set before show(), so the former cell's text never appears.
    placeFieldEditor();
    if (select)
        m_fieldEditor->selectAll();
    m_fieldEditor->show();
    m_fieldEditor->setFocus(Qt::OtherFocusReason);
}

// Called after each change that can move the edited cell; without an edit it returns. The editor
// covers the cell's drawing rectangle, not its full frame.
void TableView::placeFieldEditor()
{
    if (m_editedRow < 0 || !m_fieldEditor)
        return;
    TextFieldCell *cell = m_columns[size_t(m_editedColumn)]->dataCell();
    const Rect frame = cell->drawingRectForBounds(frameOfCellAtColumn(m_editedColumn, m_editedRow));
    m_fieldEditor->setGeometry(convertRectToViewport(frame).toAlignedRect());
}

// The line edit is kept, hidden, between edits, so its pointer says nothing about an open edit;
// the edited row does.
QLineEdit *TableView::currentEditor() const
{
    return m_editedRow >= 0 ? m_fieldEditor : nullptr;
}

// Hands the text to the data source and closes the editor if it is accepted. It is reached from
// editingFinished, a mouse press and editColumn(), so it can be entered again while the source is
// still at work, for instance when a dialog takes the focus from the editor. m_committing turns
// that call away.
void TableView::commitEditing()
{
    if (m_editedRow < 0 || !m_fieldEditor)
        return;
    const qint64 row = m_editedRow;
    const qint64 column = m_editedColumn;
    // Row, column and session are copied, because the data source may change all three through the
    // table while it takes the value.
    const quint64 session = m_editSession;
    const QString text = m_fieldEditor->text();
    if (m_committing)
        return;
    if (m_dataSource && row < numberOfRows()) {
        m_committing = true;
        const bool accepted = m_dataSource->acceptObjectValueForTableColumn(
            this, text, m_columns[size_t(column)].get(), row);
        m_committing = false;
        if (!accepted) {
            // Refused: the editor stays open with what was typed.
            if (m_editSession == session && m_editedRow >= 0 && m_fieldEditor) {
                m_fieldEditor->show();
                m_fieldEditor->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
    }
    // The same session ends even when the taken value moved its row; another one begun while
    // the value was being taken, or an edit ended meanwhile, is left alone.
    if (m_editSession != session || m_editedRow < 0)
        return;
    // Reset before hide(): a focused editor that is hidden loses the focus and sends
    // editingFinished again, and with -1 that call returns at once.
    m_editedRow = -1;
    m_editedColumn = -1;
    const bool hadFocus = m_fieldEditor->hasFocus();
    m_fieldEditor->hide();
    // The keys go back to the table only if the editor had them. A focus that has moved elsewhere
    // stays there.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

// Closes the editor without asking the data source, and answers whether an edit was open. The row
// is reset before hide() here too; otherwise the loss of focus would write the very text that is
// being given up.
bool TableView::abortEditing()
{
    if (m_editedRow < 0 || !m_fieldEditor)
        return false;
    m_editedRow = -1;
    m_editedColumn = -1;
    const bool hadFocus = m_fieldEditor->hasFocus();
    m_fieldEditor->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    return true;
}

// Takes one picture of the area that encloses the visible parts of the rows, so rows 2 and 5 give
// a picture of 2 to 5. Rows out of view do not count, and with none in view the picture is null.
QPixmap TableView::dragImageForRowsWithIndexes(const IndexSet &rows, const QList<TableColumn *> &,
                                               QPoint *offset)
{
    Rect bounds;
    bool first = true;
    const Rect visible = visibleRect();
    for (const Range &range : rows.ranges()) {
        for (qint64 row = range.location; row < range.location + range.length; ++row) {
            const Rect rect = rectOfRow(row).intersected(visible);
            if (rect.isEmpty())
                continue;
            bounds = first ? rect : bounds.united(rect);
            first = false;
        }
    }
    if (first)
        return {};
    if (offset)
        *offset = QPoint(0, 0);
    return viewport()->grab(convertRectToViewport(bounds).toAlignedRect());
}

// One cell object serves all rows of a column, so it is filled anew for each use: the value, the
// highlight, the control view and last the delegate's changes in willDisplayCell(). The result
// holds only until the cell is prepared for another row. For a group row the delegate may supply a
// cell of its own. Column and row have to be inside the table.
TextFieldCell *TableView::preparedCellAtColumn(qint64 column, qint64 row)
{
    TableColumn *tableColumn = m_columns[size_t(column)].get();
    TextFieldCell *cell = nullptr;
    if (m_delegate && isGroupRow(row))
        cell = m_delegate->dataCellForGroupRow(this, row);
    if (!cell)
        cell = tableColumn->dataCell();
    cell->setObjectValue(m_dataSource
                             ? m_dataSource->objectValueForTableColumn(this, tableColumn, row)
                             : QVariant());
    // Reads the selection that the last paintEvent() recorded, which spares building the set of
    // selected rows for each cell.
    const bool selected = m_paintSelection.containsIndex(row) || isColumnSelected(column);
    cell->setHighlighted(selected);
    cell->setBackgroundStyle(selected ? CellBackgroundStyleDark : CellBackgroundStyleNormal);
    cell->setControlView(this);
    if (m_delegate)
        m_delegate->willDisplayCell(this, cell, tableColumn, row);
    return cell;
}

void TableView::drawCell(QPainter &painter, qint64 column, qint64 row)
{
    if (column < 0 || column >= numberOfColumns() || row < 0 || row >= numberOfRows())
        return;
    // The field editor lies over this cell, so the old value is not drawn beneath it.
    if (m_editedRow == row && m_editedColumn == column)
        return;
    TextFieldCell *cell = preparedCellAtColumn(column, row);
    // Group rows are drawn across the whole row, others inside their column. frameOfPreparedCell()
    // makes the same choice for clicks.
    const Rect frame = isGroupRow(row) ? rectOfRow(row) : frameOfCellAtColumn(column, row);
    ++m_cellDrawCount;
    cell->drawWithFrame(painter, frame, nullptr);
}

// Fills the selected rows and columns when the delegate's row views have drawn nothing. It runs
// before the cells, which come on top.
void TableView::highlightSelectionInClipRect(QPainter &painter, const Rect &clipRect)
{
    const QColor color = palette().color(isEmphasized() ? QPalette::Active : QPalette::Inactive,
                                         QPalette::Highlight);
    const Range rows = rowsInRect(clipRect);
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
        if (m_paintSelection.containsIndex(row))
            painter.fillRect(rectOfRow(row).toQRectF(), color);
    }
    columnIndexesInRect(clipRect).enumerateIndexes([&](qint64 column, bool *) {
        if (isColumnSelected(column))
            painter.fillRect(rectOfColumn(column).toQRectF(), color);
    });
}

// Each line takes the last point of its row or column: a row from 40 to 60 has its line from 59 to
// 60. The grid is drawn after the cells, so their backgrounds do not cover it.
void TableView::drawGridInClipRect(QPainter &painter, const Rect &clipRect)
{
    if (m_gridStyle == TableViewGridNone)
        return;
    painter.save();
    const Rect clip = clipRect.standardized();
    if (m_gridStyle & TableViewSolidHorizontalGridLine) {
        const Range rows = rowsInRect(clip);
        for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
            const Rect r = rectOfRow(row);
            painter.fillRect(QRectF(clip.minX(), r.maxY() - 1, clip.width(), 1), m_gridColor);
        }
    }
    if (m_gridStyle & TableViewSolidVerticalGridLine) {
        columnIndexesInRect(clip).enumerateIndexes([&](qint64 column, bool *) {
            const Rect c = rectOfColumn(column);
            painter.fillRect(QRectF(c.maxX() - 1, clip.minY(), 1, clip.height()), m_gridColor);
        });
    }
    painter.restore();
}

// Lets the delegate's row views draw background and selection, and answers whether any did; false
// sends paintEvent() to highlightSelectionInClipRect().
bool TableView::drawRowViewsInClipRect(QPainter &painter, const Rect &clipRect)
{
    if (!m_delegate)
        return false;
    const Range rows = rowsInRect(clipRect);
    if (rows.length == 0)
        return false;
    const bool emphasized = isEmphasized();
    bool drew = false;
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
        TableRowView *rowView = m_delegate->rowViewForRow(this, row);
        if (!rowView) {
            // A missing view for the first row is taken as a delegate without row views, which
            // saves asking for the rest. A gap further down just leaves that row out.
            if (row == rows.location)
                return false;
            continue;
        }
        drew = true;
        const Rect bounds = rectOfRow(row);
        const bool selected = m_paintSelection.containsIndex(row);
        rowView->setTableView(this);
        rowView->setState(row, bounds, selected, emphasized, false, isGroupRow(row));
        painter.save();
        // Intersects with the clip already set for the dirty area, so a row view can draw neither
        // into its neighbours nor outside the part being painted.
        painter.setClipRect(bounds.toQRectF(), Qt::IntersectClip);
        rowView->drawBackgroundInRect(painter, bounds.intersected(clipRect));
        if (selected)
            rowView->drawSelectionInRect(painter, bounds.intersected(clipRect));
        painter.restore();
    }
    return drew;
}

// Keeps the group row of the topmost rows at the upper edge once its own place has begun to scroll
// out. It is drawn last, over the rows.
void TableView::drawFloatingGroupRow(QPainter &painter)
{
    if (!m_floatsGroupRows || !m_delegate)
        return;
    recomputeGroupRows();
    if (m_groupRows.isEmpty())
        return;
    const Rect visible = visibleRect();
    const qint64 top = rowAtPoint(Point(0, visible.minY()));
    if (top < 0)
        return;
    // The nearest group row at or above the top row: with group rows 0 and 10 and row 7 at the
    // top, it is 0.
    const qint64 group = m_groupRows.indexLessThanOrEqualToIndex(top);
    if (group == NotFound || group < 0)
        return;
    const Rect own = rectOfRow(group);
    if (own.minY() >= visible.minY())
        return;
    double y = visible.minY();
    const qint64 next = m_groupRows.indexGreaterThanIndex(group);
    // The next group row pushes the pinned one out. With 20-point rows, the view at 500 and the
    // next group row at 510, the pinned row goes up to 490 and ends where the next begins.
    if (next != NotFound && next < numberOfRows())
        y = std::min(y, rectOfRow(next).minY() - m_rowHeight);
    const Rect pinned(0, y, own.width(), m_rowHeight);
    painter.save();
    painter.setClipRect(pinned.toQRectF(), Qt::IntersectClip);
    // Ordinary rows are already painted at this place and would show through without the fill.
    painter.fillRect(pinned.toQRectF(), backgroundColor());
    if (TableRowView *rowView = m_delegate->rowViewForRow(this, group)) {
        rowView->setTableView(this);
        const bool selected = m_paintSelection.containsIndex(group);
        rowView->setState(group, pinned, selected, isEmphasized(), true, true);
        rowView->drawBackgroundInRect(painter, pinned);
        if (selected)
            rowView->drawSelectionInRect(painter, pinned);
    }
    if (numberOfColumns() > 0) {
        TextFieldCell *cell = preparedCellAtColumn(0, group);
        ++m_cellDrawCount;
        cell->drawWithFrame(painter, pinned, nullptr);
    }
    painter.restore();
}

// Fetches the widgets before the painting starts, so that paintEvent() knows which cells it need
// not draw. Group rows get none. For an empty range the last row lies before the first, and
// nothing happens.
void TableView::makeWidgetsForRows(qint64 first, qint64 last)
{
    if (!m_delegate)
        return;
    for (qint64 row = first; row <= last; ++row) {
        if (isGroupRow(row))
            continue;
        for (qint64 column = 0; column < numberOfColumns(); ++column)
            viewAtColumn(column, row, true);
    }
}

// Does not call the base class. Widgets are recycled and made first, then the painting goes from
// the background over row backgrounds and selection, cells and grid to the floating group row,
// each on top of the one before.
void TableView::paintEvent(QPaintEvent *event)
{
    recomputeGroupRows();
    const QRect dirty = event->rect();
    const Rect clip = Rect(QRectF(dirty).translated(horizontalOffset(), verticalOffset()));
    const Range rows = rowsInRect(clip);
    if (m_usesViewPool) {
        // Recycles by the whole visible area and not by the dirty rows. Otherwise the repaint of a
        // single cell would send the widgets of all other rows to the pool.
        recycleViews(rowsInRect(visibleRect()));
        // Every change that moves cells (columns resized or moved, row heights, scrolling)
        // places the views itself or repaints the whole viewport: the rows painted suffice.
        placeViewsOfRows(rows);
    }
    makeWidgetsForRows(rows.location, rows.location + rows.length - 1);
    m_paintSelection = selectedRowIndexes();

    QPainter painter(viewport());
    painter.setClipRect(dirty);
    painter.fillRect(dirty, backgroundColor());
    // From here on the painter takes content coordinates, the system of the row and cell
    // rectangles. The clip above was set in viewport coordinates before the shift.
    painter.translate(-horizontalOffset(), -verticalOffset());
    if (!drawRowViewsInClipRect(painter, clip))
        highlightSelectionInClipRect(painter, clip);

    const IndexSet columns = columnIndexesInRect(clip);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QAbstractItemDelegate *cellDelegate = itemDelegate();
    // The dirty region may be a few cells far apart (two check boxes of one row): a cell inside
    // their bounding rectangle but outside the region is not drawn.
    const QRegion region = event->region().translated(horizontalOffset(), verticalOffset());
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
        // Drawn once for the whole row, with the index of column 0 standing for it.
        if (isGroupRow(row)) {
            option.rect = rectOfRow(row).toQRectF().toAlignedRect();
            if (region.intersects(option.rect))
                cellDelegate->paint(&painter, option, m_model->index(int(row), 0));
            continue;
        }
        columns.enumerateIndexes([&](qint64 column, bool *) {
            const QModelIndex index = m_model->index(int(row), int(column));
            // A cell with a widget is left to the widget, whether Qt or the pool keeps it.
            if (indexWidget(index)
                || (m_usesViewPool && m_placedViews.contains(tableViewCellKey(row, column))))
                return;
            option.rect = frameOfCellAtColumn(column, row).toQRectF().toAlignedRect();
            if (region.intersects(option.rect))
                cellDelegate->paint(&painter, option, index);
        });
    }
    drawGridInClipRect(painter, clip);
    drawFloatingGroupRow(painter);
}

// Records the clicked cell, ends an open edit and then decides where the press goes: to a cell
// that tracks the mouse, to the empty space below the rows, or to Qt for selecting and dragging.
void TableView::mousePressEvent(QMouseEvent *event)
{
    const Point point = convertPointFromViewport(event->position());
    m_clickedRow = rowAtPoint(point);
    m_clickedColumn = m_clickedRow >= 0 ? columnAtPoint(point) : -1;
    commitEditing();
    m_trackedRow = -1;
    m_trackedColumn = -1;
    if (m_clickedRow >= 0 && event->button() == Qt::LeftButton) {
        // A group row is one cell across the whole row (right of the columns too), the first
        // column's.
        const qint64 column = isGroupRow(m_clickedRow) ? 0 : m_clickedColumn;
        if (hitsTrackableArea(point, column, m_clickedRow)) {
            // Qt does not see this press, so it neither selects the row nor starts a drag.
            // handleMouseRelease() completes the click from the cell remembered here.
            m_trackedRow = m_clickedRow;
            m_trackedColumn = column;
            return;
        }
    }
    if (m_clickedRow < 0 && event->button() == Qt::LeftButton) {
        // A click below the rows clears the selection, as a click on nothing does.
        if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            deselectAll();
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTableView::mousePressEvent(event);
}

// The action runs after the release has been dealt with and before the clicked cell is forgotten,
// so it can still ask the table which cell was clicked.
void TableView::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouseRelease(event);
    if (event->button() == Qt::LeftButton && m_action)
        m_action(this);
    m_clickedRow = -1;
    m_clickedColumn = -1;
}

void TableView::mouseMoveEvent(QMouseEvent *event)
{
    // A cell tracking a press holds the pointer until it is let go: moving on selects and
    // drags nothing (the view would extend from, or drag, an earlier press's row).
    if (m_trackedRow >= 0 && (event->buttons() & Qt::LeftButton))
        return;
    QTableView::mouseMoveEvent(event);
}

// The second half of a press on a tracking cell. Without such a press the release goes to Qt.
void TableView::handleMouseRelease(QMouseEvent *event)
{
    if (m_trackedRow < 0) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    const qint64 row = m_trackedRow;
    const qint64 column = m_trackedColumn;
    // Forgotten before the calls below, which reach the delegate and the data source and may
    // change the rows.
    m_trackedRow = -1;
    m_trackedColumn = -1;
    // Rows or columns may have gone between the press and the release.
    if (row >= numberOfRows() || column >= numberOfColumns())
        return;
    const Point point = convertPointFromViewport(event->position());
    TextFieldCell *cell = preparedCellAtColumn(column, row);
    const Rect frame = frameOfPreparedCell(column, row);
    // A false answer means that there is no new value to pass on; only the drawing is renewed.
    if (!cell->trackMouse(point, frame, nullptr, true)) {
        viewport()->update();
        return;
    }
    // A group row belongs to no column, so its cell goes to the delegate. In any other row the
    // cell's new value is written to the data source for the column.
    if (isGroupRow(row)) {
        m_clickedRow = row;
        if (m_delegate)
            m_delegate->didClickGroupRowCell(this, cell, row);
    } else if (m_dataSource) {
        m_dataSource->setObjectValueForTableColumn(this, cell->objectValue(),
                                                   m_columns[size_t(column)].get(), row);
    }
    viewport()->update();
}

// Has to agree with the frame that drawCell() uses, or a click would be tested against another
// place than the one the user sees.
Rect TableView::frameOfPreparedCell(qint64 column, qint64 row) const
{
    return isGroupRow(row) ? rectOfRow(row) : frameOfCellAtColumn(column, row);
}

// The cell is filled for the row before the test, as the same object may last have served another
// row. The answer is a set of bits, of which only the trackable one counts here.
bool TableView::hitsTrackableArea(const Point &point, qint64 column, qint64 row)
{
    if (row < 0 || column < 0 || row >= numberOfRows() || column >= numberOfColumns())
        return false;
    return preparedCellAtColumn(column, row)
               ->hitTestForEvent(point, frameOfPreparedCell(column, row), nullptr)
        & CellHitTrackableArea;
}

void TableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const Point point = convertPointFromViewport(event->position());
    const qint64 row = rowAtPoint(point);
    const qint64 column = columnAtPoint(point);
    if (row >= 0 && hitsTrackableArea(point, isGroupRow(row) ? 0 : column, row)) {
        // The second click of a double click on a button cell is one more click.
        mousePressEvent(event);
        return;
    }
    // A double action goes before editing: while one is set, a double click does not open the
    // editor, not even in an editable column.
    if (row >= 0 && column >= 0 && m_columns[size_t(column)]->isEditable() && !isGroupRow(row)
        && !m_doubleAction) {
        editColumn(column, row, true);
        return;
    }
    // The release of the first click has already reset both, so they are set again for the double
    // action and cleared once it has run.
    m_clickedRow = row;
    m_clickedColumn = row >= 0 ? column : -1;
    QTableView::mouseDoubleClickEvent(event);
    if (m_doubleAction)
        m_doubleAction(this);
    m_clickedRow = -1;
    m_clickedColumn = -1;
}

void TableView::contextMenuEvent(QContextMenuEvent *event)
{
    const Point point = convertPointFromViewport(event->pos());
    m_clickedRow = rowAtPoint(point);
    m_clickedColumn = m_clickedRow >= 0 ? columnAtPoint(point) : -1;
    QTableView::contextMenuEvent(event);
    // A menu that opened keeps the clicked row until its item's action has run.
    QPointer<TableView> self(this);
    // Qt hides a menu before it triggers the chosen item, so the reset is queued to run after the
    // action. The weak pointer covers a table that is deleted in between.
    auto clear = [self] {
        if (self) {
            self->m_clickedRow = -1;
            self->m_clickedColumn = -1;
        }
    };
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        connect(
            menu, &QMenu::aboutToHide, this,
            [clear] { QMetaObject::invokeMethod(qApp, clear, Qt::QueuedConnection); },
            Qt::SingleShotConnection);
    else
        clear();
}

// The highlight colour depends on the focus, as isEmphasized() tells, so gaining and losing it
// both repaint the rows.
void TableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

// The data source goes first: if it writes the rows to the drag pasteboard, a DraggingSession runs
// the drag. If it declines, or there is none, a Qt drag carries the model's own data.
void TableView::startDrag(Qt::DropActions supportedActions)
{
    const IndexSet rows = selectedRowIndexes();
    if (rows.isEmpty())
        return;
    if (m_dataSource) {
        Pasteboard *pasteboard = Pasteboard::pasteboardWithName(QStringLiteral("drag"));
        pasteboard->clearContents();
        if (m_dataSource->writeRowsWithIndexes(this, rows, pasteboard)) {
            QPoint offset;
            const QPixmap image = dragImageForRowsWithIndexes(rows, tableColumns(), &offset);
            // Has no state, so one object serves all drags.
            static RowsDraggingSource rowsSource;
            DraggingSession session(&rowsSource, pasteboard, this);
            session.run(this, image, offset);
            return;
        }
    }
    QModelIndexList indexes;
    for (const Range &range : rows.ranges()) {
        // One index per row is enough, since rows are dragged whole.
        for (qint64 row = range.location; row < range.location + range.length; ++row)
            indexes.append(m_model->index(int(row), 0));
    }
    QMimeData *data = m_model->mimeData(indexes);
    if (!data)
        return;
    QPoint offset;
    const QPixmap image = dragImageForRowsWithIndexes(rows, tableColumns(), &offset);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(offset);
    }
    drag->exec(supportedActions, defaultDropAction());
}

// Qt calls this for every change of the selection model, including the steps inside
// TableSelectionModel::select() and between beginUpdates() and endUpdates(). Those only leave a
// mark, and the report follows once when both counters are back at 0.
void TableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    viewport()->update();
    if (m_updateDepth > 0 || m_selectionHold > 0) {
        m_selectionChangedInUpdates = true;
        return;
    }
    reportSelectionChange();
}

// The delegate hears first, then the signal's receivers, then the observers of the notification.
void TableView::reportSelectionChange()
{
    if (m_delegate)
        m_delegate->selectionDidChange(this);
    Q_EMIT selectionDidChange();
    NotificationCenter::defaultCenter().post(TableViewSelectionDidChangeNotification, this);
}

void TableView::setHeaderMenu(QMenu *menu)
{
    m_headerMenu = menu;
}

void TableView::showHeaderMenu(const QPoint &position)
{
    QMenu *menu = m_headerMenu;
    if (!menu)
        return;
    const Point point(position.x() + horizontalHeader()->offset(), position.y());
    m_clickedRow = -1;
    m_clickedColumn = headerView()->columnAtPoint(point);
    // The column stays recorded while the menu is open and until its item's action has run.
    QPointer<TableView> self(this);
    // Connected for one showing and gone after it, so a menu opened many times does not gather
    // connections.
    connect(
        menu, &QMenu::aboutToHide, this,
        [self] {
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->m_clickedColumn = -1;
                },
                Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    menu->popup(horizontalHeader()->viewport()->mapToGlobal(position));
}

bool TableView::viewportEvent(QEvent *event)
{
    return QTableView::viewportEvent(event);
}

// The former ruler is hidden and released from the table without being deleted.
void TableView::setVerticalRulerView(QWidget *ruler)
{
    if (ruler == m_verticalRuler)
        return;
    if (QWidget *old = m_verticalRuler) {
        old->hide();
        old->setParent(nullptr);
    }
    m_verticalRuler = ruler;
    if (ruler) {
        ruler->setParent(this);
        ruler->show();
    } else {
        // Without a ruler, updateGeometries() returns right after Qt's part, so the left margin is
        // taken back here.
        setViewportMargins(0, horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height(), 0,
                           0);
    }
    updateGeometries();
}

QModelIndex TableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The rows are what a user selects: a row's ends are no place to go, and going there only
    // scrolled a wide list sideways. Group rows (and a list's results row) cannot be selected.
    if (cursorAction != MoveHome && cursorAction != MoveEnd)
        return QTableView::moveCursor(cursorAction, modifiers);
    QAbstractItemModel *items = model();
    const int rows = items ? items->rowCount(rootIndex()) : 0;
    const QModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : 0;
    // Without a current cell the cursor goes to the first column that shows: with column 0 hidden,
    // it is 1.
    while (!current.isValid() && items && column + 1 < items->columnCount(rootIndex())
           && isColumnHidden(column))
        ++column;
    const bool down = cursorAction == MoveEnd;
    // Home looks from the first row down and End from the last row up, for the first row that can
    // be selected. In a table whose row 0 is a group row, Home goes to row 1.
    for (int i = 0; i < rows; ++i) {
        const int row = down ? rows - 1 - i : i;
        if (!isRowHidden(row) && !isGroupRow(row)) {
            // The list's very end comes into view, the group rows beyond the row with it.
            QScrollBar *bar = verticalScrollBar();
            bar->setValue(down ? bar->maximum() : bar->minimum());
            return items->index(row, column, rootIndex());
        }
    }
    // No row can be selected, so the cursor stays where it is.
    return current;
}

// Qt's layout comes first, as it sets the margins for its own headers; the ruler's margin is then
// added at the left.
void TableView::updateGeometries()
{
    QTableView::updateGeometries();
    QWidget *ruler = m_verticalRuler;
    if (!ruler)
        return;
    // The ruler takes a left margin of its width; the header moves right with the rows.
    const int width = std::max(ruler->width(), ruler->sizeHint().width());
    const int headerHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    setViewportMargins(width, headerHeight, 0, 0);
    // Read after the margins are set, since they have moved the viewport. The header and the ruler
    // are placed along its new edges.
    const QRect area = viewport()->geometry();
    if (headerHeight > 0)
        horizontalHeader()->setGeometry(area.left(), area.top() - headerHeight, area.width(),
                                        headerHeight);
    ruler->setGeometry(area.left() - width, area.top(), width, area.height());
}

// The header.

TableHeaderView::TableHeaderView(TableView *tableView)
    : QHeaderView(Qt::Horizontal, tableView)
    , m_tableView(tableView)
{
    setSectionsClickable(true);
    // Qt's own indicator stays off because the header cell draws the triangle.
    setSortIndicatorShown(false);
    // The space right of the last column is left free; paintEvent() fills it.
    setStretchLastSection(false);
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Interactive);
    setHighlightSections(false);
}

TableHeaderView::~TableHeaderView() = default;

// Answers whether the height changed. The table lays itself out at once, which takes the new
// height from sizeHint(), rounded up.
bool TableHeaderView::setHeaderHeight(double height)
{
    if (height == m_height)
        return false;
    m_height = height;
    updateGeometry();
    m_tableView->updateGeometries();
    return true;
}

// The point is in the coordinates of the header's viewport; adding the offset gives the content
// coordinates in which the table searches.
qint64 TableHeaderView::columnAtPoint(const Point &point) const
{
    return m_tableView->columnAtPoint(Point(point.x + offset(), point.y));
}

QSize TableHeaderView::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), int(std::ceil(m_height)));
}

void TableHeaderView::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    const qint64 count = m_tableView->numberOfColumns();
    // The right edge of the last section as seen in the viewport. If it reaches the viewport's
    // edge, there is no space to fill.
    const int end = length() - offset();
    if (count == 0 || end >= viewport()->width())
        return;
    // The space right of the last column: the last column's cell without its title.
    TableHeaderCell *cell = m_tableView->tableColumnList()[size_t(count - 1)]->headerCell();
    QPainter painter(viewport());
    // This cell object also draws the column's real header, so its value is kept aside and put
    // back after the drawing. Without that the column would lose its title.
    const QVariant value = cell->objectValue();
    cell->setStringValue(QString());
    cell->setControlView(const_cast<TableHeaderView *>(this));
    const Rect frame(end, 0, viewport()->width() - end, viewport()->height());
    cell->drawWithFrame(painter, frame, nullptr);
    cell->setObjectValue(value);
}

void TableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= m_tableView->numberOfColumns())
        return;
    TableHeaderCell *cell = m_tableView->tableColumnList()[size_t(logicalIndex)]->headerCell();
    // Set before each drawing, as the cell takes its palette from this view. The sort state is
    // already in the cell, from TableView::reportSortState().
    cell->setControlView(const_cast<TableHeaderView *>(this));
    painter->save();
    const Rect frame { QRectF(rect) };
    if (m_pressed == logicalIndex)
        cell->highlight(true, *painter, frame, nullptr);
    else
        cell->drawWithFrame(*painter, frame, nullptr);
    painter->restore();
}

void TableHeaderView::mousePressEvent(QMouseEvent *event)
{
    // A split cursor means that the pointer is on the border of a section, where a press starts a
    // resize and must not look like a pressed header.
    if (event->button() == Qt::LeftButton && cursor().shape() != Qt::SplitHCursor) {
        m_pressed = logicalIndexAt(event->position().toPoint());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(event);
}

void TableHeaderView::contextMenuEvent(QContextMenuEvent *event)
{
    // Reached from the header's viewport, where the right click lands.
    if (!m_tableView->headerMenu()) {
        QHeaderView::contextMenuEvent(event);
        return;
    }
    m_tableView->showHeaderMenu(event->pos());
    event->accept();
}

void TableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class comes first, as it sends sectionClicked. The table has taken the new sort
    // order by the time the header is painted unpressed.
    QHeaderView::mouseReleaseEvent(event);
    if (m_pressed >= 0) {
        m_pressed = -1;
        viewport()->update();
    }
}

bool TableHeaderView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // One widget holds the tool tip for all columns, so the text is exchanged for that of the
        // section under the pointer before the base class handles the event.
        auto *help = static_cast<QHelpEvent *>(event);
        const int section = logicalIndexAt(help->pos());
        if (section >= 0 && section < m_tableView->numberOfColumns())
            setToolTip(m_tableView->tableColumnList()[size_t(section)]->headerToolTip());
    }
    return QHeaderView::event(event);
}

} // namespace Platform
