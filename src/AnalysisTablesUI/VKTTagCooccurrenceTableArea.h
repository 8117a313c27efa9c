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

namespace Platform {
class ManagedObjectContext;
class TableColumn;
} // namespace Platform
class QTimer;
class VKTProjectController;
class VKTTag;
class VKTTagCooccurrenceTable;
class VKTTagCooccurrenceTableOptions;

/*!
    \brief The code co-occurrence table: the row codes' headings in a narrow table at the left,
    a column per column code at the right (keyed by the code's UUID string, so that a code keeps
    its column and its width across updates), scrolling together vertically. A placeholder covers
    both while there is no table, an empty one, or one whose codes are no longer all there.

    The area keeps one selected cell (selectedRow(), selectedColumn(); the largest signed integer
    is none), observable by those names; a click or the arrow keys change it, and a selection
    beyond the current counts draws nothing and does not scroll. The placeholder's texts and
    progress are the area's, handed on for as long as the view lives, so an area installed again
    keeps showing them.

    It updates when the table or the orientation or extended headers change, on changes of its
    context and when that context's query context finishes a computation; switching counts or
    coefficients redraws the cells only. While the project closes, updates change nothing.

    \note Main thread only; reads the table and the codes through the project's main context.
*/
class VKTTagCooccurrenceTableArea : public VKTArea,
                                    public Platform::TableViewDataSource,
                                    public Platform::TableViewDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTagCooccurrenceTableArea, VKTArea)

public:
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

    // \a projectController is required.
    explicit VKTTagCooccurrenceTableArea(VKTProjectController *projectController);
    ~VKTTagCooccurrenceTableArea() override;

    VKTProjectController *projectController() const { return m_projectController; }
    const std::shared_ptr<Platform::ManagedObjectContext> &managedObjectContext() const
    {
        return m_context;
    }

    const std::shared_ptr<const VKTTagCooccurrenceTable> &tagCooccurrenceTable() const
    {
        return m_table;
    }
    void setTagCooccurrenceTable(const std::shared_ptr<const VKTTagCooccurrenceTable> &table);
    const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options() const { return m_options; }
    void setOptions(const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options);

    qint64 selectedRow() const { return m_selectedRow; }
    qint64 selectedColumn() const { return m_selectedColumn; }
    quint64 numberOfRows() const { return m_numberOfRows; }
    quint64 numberOfColumns() const { return m_numberOfColumns; }
    double maxSuffixWidth() const { return m_maxSuffixWidth; }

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
    // The groundedness suffix of a code's heading: the quotation icon and " <groundedness>".
    Platform::AttributedString suffixForTag(VKTTag *tag) const;
    void changeSelectedRow(qint64 row, qint64 column);
    void scrollToSelectedCell();
    void fitSuffixColumn();
    void moveLeft();
    void moveRight();
    void clickedCell();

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
    void showPlaceholder();
    void redrawCell(qint64 row, qint64 column);
    VKTTag *rowTag(qint64 row) const;
    VKTTag *columnTag(qint64 column) const;
    // The groundedness of the shown headers' codes (columns, then rows) while extended headers
    // show, else nothing: what a computation of the query context can change in the table.
    QList<qint64> queriedHeaderNumbers() const;

    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    std::shared_ptr<const VKTTagCooccurrenceTable> m_table;
    std::shared_ptr<VKTTagCooccurrenceTableOptions> m_options;
    qint64 m_selectedRow = NotFound;
    qint64 m_selectedColumn = NotFound;
    quint64 m_numberOfRows = 0;
    quint64 m_numberOfColumns = 0;
    double m_maxSuffixWidth = 0;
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
    QPointer<QTimer> m_scrollTimer;
    std::unique_ptr<Platform::TableRowView> m_rowView;
    bool m_installed = false;
    bool m_updatePending = false;
};
