#pragma once

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "Platform/Text/AttributedString.h"

#include <QPixmap>
#include <QPointer>
#include <algorithm>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace Platform {
class ManagedObjectContext;
class TableColumn;
} // namespace Platform
class VKTEntity;
class VKTProjectController;
class VKTTagDocumentTable;
class VKTTagDocumentTableOptions;

/*!
    \brief The code-document table: the row entities' titles in a narrow table at the left, a
    column per column entity at the right (keyed by the entity's UUID string, so an entity keeps
    its column and its width across updates), then with column totals the column
    "VKTTagDocumentColumnTotals", and with row totals a last row "Totals". Orientation 0 puts the
    documents and document groups in the columns, any other value the codes and code groups. A
    placeholder covers both while there is no table, an empty one, or one that names entities
    the project no longer has.

    Rows are 36 high when a value of the first line and one of the second are shown, else 24;
    the header is 46 high with extended headers (a second title line: a group's size and the
    quotation count), else 25, and the row titles then show both as right-aligned suffix columns.

    The area keeps one selected cell (selectedRow(), selectedColumn(); the largest signed integer
    is none), observable by those names; a click or the arrow keys change it. The placeholder's
    texts and progress are the area's, handed on for as long as the view lives.

    It updates when the table or a displayed option changes, on changes of its context and when
    that context's query context finishes a computation; while the project closes, nothing.

    \note Main thread only; reads the table and its entities through the project's main context.
*/
class VKTTagDocumentTableArea : public VKTArea,
                                public Platform::TableViewDataSource,
                                public Platform::TableViewDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTagDocumentTableArea, VKTArea)

public:
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

    // \a projectController is required.
    explicit VKTTagDocumentTableArea(VKTProjectController *projectController);
    ~VKTTagDocumentTableArea() override;

    VKTProjectController *projectController() const { return m_projectController; }
    const std::shared_ptr<Platform::ManagedObjectContext> &managedObjectContext() const
    {
        return m_context;
    }

    const std::shared_ptr<const VKTTagDocumentTable> &tagDocumentTable() const { return m_table; }
    void setTagDocumentTable(const std::shared_ptr<const VKTTagDocumentTable> &table);
    const std::shared_ptr<VKTTagDocumentTableOptions> &options() const { return m_options; }
    void setOptions(const std::shared_ptr<VKTTagDocumentTableOptions> &options);

    qint64 selectedRow() const { return m_selectedRow; }
    qint64 selectedColumn() const { return m_selectedColumn; }
    quint64 numberOfRows() const { return m_numberOfRows; }
    quint64 numberOfColumns() const { return m_numberOfColumns; }
    double maxSuffix1Width() const { return m_maxSuffix1Width; }
    double maxSuffix2Width() const { return m_maxSuffix2Width; }

    QPixmap placeholderImage() const { return m_placeholderImage; }
    void setPlaceholderImage(const QPixmap &image);
    QString placeholderString() const { return m_placeholderString; }
    void setPlaceholderString(const QString &string);
    QString placeholderSecondaryString() const { return m_placeholderSecondaryString; }
    void setPlaceholderSecondaryString(const QString &string);
    Platform::EdgeInsets placeholderEdgeInsets() const { return m_placeholderEdgeInsets; }
    void setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets);
    bool progressIndeterminate() const { return m_progressIndeterminate; }
    void setProgressIndeterminate(bool indeterminate);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool showProgress() const { return m_showProgress; }
    void setShowProgress(bool show);

    void updateView();
    // updateView() on the next turn of the event loop, unless one runs before.
    void scheduleUpdate();
    // Whether the numbers a computation of the query context can change in the shown headers
    // moved since the last update.
    bool queriedHeaderNumbersMoved() const
    {
        // Not QList's ==: Qt 6.4 hands memcmp a null pointer for an empty list.
        const QList<qint64> now = queriedHeaderNumbers();
        return now.size() != m_queriedHeaderNumbers.size()
            || !std::equal(now.cbegin(), now.cend(), m_queriedHeaderNumbers.cbegin());
    }
    void changeSelectedRow(qint64 row, qint64 column);
    void scrollToSelectedCell();
    void fitSuffixColumns();
    void moveLeft();
    void moveRight();
    void clickedCell();

    // A group's size: the group icon and " <members>"; empty for any other entity.
    Platform::AttributedString suffix1ForEntity(VKTEntity *entity) const;
    // The quotation icon and " <count>": a code's groundedness, a document's or group's
    // quotations; the icon alone for any other entity.
    Platform::AttributedString suffix2ForEntity(VKTEntity *entity) const;
    // The icon and number of each suffix (no icon for an empty suffix 1), which fix its width.
    std::pair<QString, std::optional<qint64>> suffix1PartsForEntity(VKTEntity *entity) const;
    std::pair<QString, std::optional<qint64>> suffix2PartsForEntity(VKTEntity *entity) const;
    // Suffix 1, three blanks when it is not empty, suffix 2.
    Platform::AttributedString additionalAttributedTitleForEntity(VKTEntity *entity) const;
    // The name of the entity in \a row under the current orientation; empty for none.
    QString nameForEntityInRow(qint64 row) const;

    VKTTableView *tableView() const { return m_tableView; }
    VKTTableView *headerTableView() const { return m_headerTableView; }
    WZPrioritySplitView *splitView() const { return m_splitView; }
    VKTPlaceholderView *placeholderView() const { return m_placeholderView; }
    // Whether the split view shows (else the placeholder does).
    bool showsTable() const;

    // --- TableViewDataSource, TableViewDelegate ---
    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    void willDisplayCell(Platform::TableView *tableView, Platform::TextFieldCell *cell,
                         Platform::TableColumn *column, qint64 row) override;
    void selectionDidChange(Platform::TableView *tableView) override;
    // Neither table shows its own row selection: the selected cell draws itself.
    Platform::TableRowView *rowViewForRow(Platform::TableView *tableView, qint64 row) override;
    QString toolTipForCell(Platform::TableView *tableView, Platform::TableColumn *column,
                           qint64 row);
    double sizeToFitWidthOfColumn(Platform::TableView *tableView, qint64 column);

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    Platform::TableColumn *
    tableColumnWithAttributedTitle(const Platform::AttributedString &title,
                                   const Platform::AttributedString &additional,
                                   const QString &toolTip, const QString &identifier);
    void observeOptions();
    void showPlaceholder();
    void redrawCell(qint64 row, qint64 column);
    bool isTotalsRow(qint64 row) const;
    bool isTotalsColumn(qint64 column) const;
    VKTEntity *rowEntity(qint64 row) const;
    VKTEntity *columnEntity(qint64 column) const;
    // The suffixes' numbers of the shown headers' entities (columns, then rows) while extended
    // headers show, else nothing: what a computation of the query context can change in the
    // table.
    QList<qint64> queriedHeaderNumbers() const;

    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    std::shared_ptr<const VKTTagDocumentTable> m_table;
    std::shared_ptr<VKTTagDocumentTableOptions> m_options;
    qint64 m_selectedRow = NotFound;
    qint64 m_selectedColumn = NotFound;
    quint64 m_numberOfRows = 0;
    quint64 m_numberOfColumns = 0;
    double m_maxSuffix1Width = 0;
    double m_maxSuffix2Width = 0;
    QList<qint64> m_queriedHeaderNumbers;
    QPixmap m_placeholderImage;
    QString m_placeholderString;
    QString m_placeholderSecondaryString;
    Platform::EdgeInsets m_placeholderEdgeInsets;
    bool m_progressIndeterminate = false;
    double m_progress = 0;
    bool m_showProgress = false;

    QPointer<VKTTableView> m_tableView;
    QPointer<VKTTableView> m_headerTableView;
    QPointer<WZPrioritySplitView> m_splitView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    std::unique_ptr<Platform::TableRowView> m_rowView;
    bool m_installed = false;
    bool m_updatePending = false;
};
