#pragma once

#include "Areas/VKTArea.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform
class VKTWordFrequenciesResult;
class VKTWordFrequenciesTableArea;
class VKTWordFrequenciesWordSummaryResult;

// What the word table tells its owner.
class VKTWordFrequenciesTableAreaDelegate
{
public:
    virtual ~VKTWordFrequenciesTableAreaDelegate();
    virtual void didDoubleClickSummaryResult(
        VKTWordFrequenciesTableArea *area,
        const std::shared_ptr<const VKTWordFrequenciesWordSummaryResult> &summary)
    { }
};

/*!
    \brief The table of one word count: a row per distinct word whose total reaches threshold()
    with its word, length, total (a bar) and share of the shown occurrences; with
    separateByEntity() a bar column per counted entity ("%@-count" by the entity's object ID,
    kept with its width across refreshes). A placeholder covers the table while there is no
    result or a result without words.

    Sorting: the table's sort descriptors, the clicked column's first, earlier ones breaking
    ties (a stable sort). Every refresh keeps the selected words selected, whatever their new
    rows. A refresh asked for while one runs (restoring the selection can ask for one) runs once
    more when it ends.

    Context-menu rows: the clicked row alone when it is not selected, else every selected row;
    none when the click was beside the rows. The selection does not change.

    \note Main thread only.
*/
class VKTWordFrequenciesTableArea : public VKTArea,
                                    public Platform::TableViewDataSource,
                                    public Platform::TableViewDelegate
{
    Q_OBJECT

public:
    using SummaryPointer = std::shared_ptr<const VKTWordFrequenciesWordSummaryResult>;

    VKTWordFrequenciesTableArea();
    ~VKTWordFrequenciesTableArea() override;

    std::shared_ptr<Platform::ManagedObjectContext> managedObjectContext() const
    {
        return m_context;
    }
    void setManagedObjectContext(const std::shared_ptr<Platform::ManagedObjectContext> &context)
    {
        m_context = context;
    }
    std::shared_ptr<const VKTWordFrequenciesResult> result() const { return m_result; }
    // Refreshes when the result is another one and the area is installed.
    void setResult(const std::shared_ptr<const VKTWordFrequenciesResult> &result);
    bool separateByEntity() const { return m_separateByEntity; }
    // Takes effect at the next refresh.
    void setSeparateByEntity(bool separate) { m_separateByEntity = separate; }
    quint64 threshold() const { return m_threshold; }
    void setThreshold(quint64 threshold);

    VKTWordFrequenciesTableAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTWordFrequenciesTableAreaDelegate *delegate) { m_delegate = delegate; }

    Platform::Menu *contextMenu() const { return m_contextMenu; }
    // Builds the view first; the menu is shown on a right click on the rows (not owned).
    void setContextMenu(Platform::Menu *menu);

    QString placeholderString() const { return m_placeholderString; }
    void setPlaceholderString(const QString &string);
    QString placeholderSecondaryString() const { return m_placeholderSecondaryString; }
    void setPlaceholderSecondaryString(const QString &string);

    QList<SummaryPointer> selectedSummaryResults() const;
    QList<SummaryPointer> selectedSummaryResultsForContextMenu() const;
    const QList<SummaryPointer> &sortedSummaryResults() const { return m_sorted; }

    // Selects the shown rows whose word equals one of \a words, replacing the selection.
    void selectWords(const QStringList &words);
    void updateView();
    void doubleClickTableRow();

    VKTTableView *tableView() const { return m_tableView; }
    VKTPlaceholderView *placeholderView() const { return m_placeholderView; }
    QList<Platform::TableColumn *> entityColumns() const { return m_entityColumns; }
    // How many refreshes ran to the end (a seam for tests).
    int refreshCount() const { return m_refreshCount; }

    // --- TableViewDataSource, TableViewDelegate ---
    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    void sortDescriptorsDidChange(Platform::TableView *tableView,
                                  const QList<Platform::SortDescriptor> &oldDescriptors) override;

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    void refresh();
    void updateEntityColumns();
    void updateScales();
    void sortShownRows();
    std::unique_ptr<Platform::TableColumn> makeEntityColumn(const Platform::ObjectID &id,
                                                            const QString &title) const;

    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    std::shared_ptr<const VKTWordFrequenciesResult> m_result;
    bool m_separateByEntity = false;
    quint64 m_threshold = 1;
    VKTWordFrequenciesTableAreaDelegate *m_delegate = nullptr;
    QPointer<Platform::Menu> m_contextMenu;
    QString m_placeholderString;
    QString m_placeholderSecondaryString;

    QPointer<VKTTableView> m_tableView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    // The bar scales and the base of the percentages; unset until the first refresh.
    std::optional<quint64> m_maximumCount;
    std::optional<quint64> m_totalCount;
    QHash<Platform::ObjectID, std::optional<quint64>> m_maximumCountByObjectID;
    QList<Platform::TableColumn *> m_entityColumns;
    // The object ID of each entity column's sort key.
    QHash<QString, Platform::ObjectID> m_sortKeyObjectIDs;
    QList<SummaryPointer> m_sorted;
    // The folded form of each word of the result the Word column sorts by, made on the first
    // sort by word and kept until the result changes.
    QHash<const VKTWordFrequenciesWordSummaryResult *, QString> m_wordSortKeys;
    // The row of the open context menu (−1 beside the rows).
    qint64 m_contextRow = -1;
    bool m_hasContextRow = false;
    bool m_installed = false;
    bool m_updatingView = false;
    bool m_refreshAgain = false;
    int m_refreshCount = 0;
};
