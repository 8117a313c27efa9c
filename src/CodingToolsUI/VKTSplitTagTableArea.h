#pragma once

#include "Areas/VKTArea.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QPointer>

class QKeyEvent;
class VKTPlaceholderView;
class VKTQuotation;
class VKTSplitTagAssignments;
class VKTSplitTagTableAreaDelegate;
class VKTSplitTagTableView;
class VKTTag;

/*!
    \brief The split window's table: one row per quotation of the original code (its valid
    coded quotations in the default order of quotations), a tick column for the original code,
    the quotation column, and a tick column per new code with a remove button in its header.

    The ticks are the window's VKTSplitTagAssignments, edited in place by
    VKTSplitTagTickRules: a tick in a selected row applies to every selected row, one in
    another row to that row alone. Space ticks the original code, "1" to "9" the first to ninth
    new code, for the selected rows (the value taken from the row selected last), without
    modifiers only; a refused tick beeps. A code without quotations shows the placeholder "Code
    is not assigned to any quotations".

    Column identifiers: "VKTSplitTagTableColumnOriginalTag", "VKTSplitTagTableColumnCodings",
    and for a new code its name behind newTagColumnPrefix, so that no code name can be taken
    for one of the first two.

    \note Main thread only. The assignments outlive the area (the window owns both).
*/
class VKTSplitTagTableArea : public VKTArea,
                             public Platform::TableViewDataSource,
                             public Platform::TableViewDelegate
{
    Q_OBJECT

public:
    static inline const QString originalTagColumn
        = QStringLiteral("VKTSplitTagTableColumnOriginalTag");
    static inline const QString codingsColumn = QStringLiteral("VKTSplitTagTableColumnCodings");
    static inline const QString newTagColumnPrefix = QStringLiteral("VKTSplitTagTableColumnTag:");

    // Hard assertions: a code ("originalTag") and the assignments ("assignments").
    VKTSplitTagTableArea(VKTTag *originalTag, VKTSplitTagAssignments *assignments,
                         QObject *parent = nullptr);
    ~VKTSplitTagTableArea() override;

    // The code icon, a space and \a name, truncated in the middle when too long.
    static Platform::AttributedString headerTitleForCodeName(const QString &name);
    // The quotations coded with \a tag, each once, in the default order of quotations.
    static QList<VKTQuotation *> codedQuotations(VKTTag *tag);

    VKTTag *originalTag() const { return m_originalTag; }
    // The original code was deleted: the table lists nothing more of it.
    void forgetOriginalTag()
    {
        m_originalTag = nullptr;
        updateView();
    }
    VKTSplitTagTableAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTSplitTagTableAreaDelegate *delegate) { m_delegate = delegate; }
    bool isMutuallyExclusive() const { return m_mutuallyExclusive; }
    void setMutuallyExclusive(bool exclusive) { m_mutuallyExclusive = exclusive; }

    // After the view loaded.
    VKTSplitTagTableView *tableView() const;
    VKTPlaceholderView *placeholderView() const;
    const QList<VKTQuotation *> &quotations() const { return m_quotations; }
    VKTQuotation *selectedQuotation() const { return m_selectedQuotation; }

    // Rows, columns and ticks from the code and the assignments.
    void updateView();
    // Whether the tick of \a row in \a column is set; false outside the tick columns.
    bool valueForRow(qint64 row, qint64 column) const;
    // Sets or clears a tick, for the row's quotation or, in a selected row, for every selected
    // row's; beeps for a row or column without ticks.
    void selectRow(qint64 row, qint64 column, bool value);
    // The remove button of \a identifier's column.
    void removeCode(const QString &columnIdentifier);
    // Space and the digits; answers whether the key was handled (refusals beep and count).
    bool keyDown(QKeyEvent *event);
    void makeActive();
    // The column of the tick rules (0 the original, 1 the quotations, 2 and on the names) of a
    // table column's identifier; −1 for none.
    qint64 columnOfIdentifier(const QString &identifier) const;

    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    QWidget *viewForTableColumn(Platform::TableView *tableView, Platform::TableColumn *column,
                                qint64 row) override;
    void willDisplayCell(Platform::TableView *tableView, Platform::TextFieldCell *cell,
                         Platform::TableColumn *column, qint64 row) override;
    void selectionDidChange(Platform::TableView *tableView) override;

protected:
    void loadView() override;
    void viewWillUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Platform::TableColumn> makeTickColumn(const QString &identifier,
                                                          const QString &name, bool button);

    void reloadTicksOfRows(const Platform::IndexSet &rows);

    VKTTag *m_originalTag;
    VKTSplitTagAssignments *m_assignments;
    VKTSplitTagTableAreaDelegate *m_delegate = nullptr;
    bool m_mutuallyExclusive = false;
    QList<VKTQuotation *> m_quotations;
    VKTQuotation *m_selectedQuotation = nullptr;
    QPointer<VKTSplitTagTableView> m_tableView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    Platform::NotificationCenter::ObserverToken m_contextObservation = 0;
};
