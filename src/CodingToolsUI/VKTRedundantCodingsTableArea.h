#pragma once

#include "Areas/VKTArea.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"
#include "Platform/AppKit/TableView.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QToolButton;
class VKTPlaceholderView;
class VKTProjectController;
class VKTQuotation;
class VKTRedundantCodingsTableAreaDelegate;

/*!
    \brief The pair table of the redundant-codings window: one row per pair, the left (first)
    quotation in "VKTRedundantCodingsColumnQuotation1", the right (second) one in
    "VKTRedundantCodingsColumnQuotation2", in the order given (no sorting, no column reordering).

    Each cell shows the quotation's title with its icon and number and a link button that asks
    the delegate to open it. Every new list reloads the table and reports the selection again;
    an empty list shows the placeholder over the table. A double click outside the rows and a
    link that cannot be placed in a row beep. A pair whose quotation is gone keeps its row.

    \note Main thread only.
*/
class VKTRedundantCodingsTableArea : public VKTArea,
                                     public Platform::TableViewDataSource,
                                     public Platform::TableViewDelegate
{
    Q_OBJECT

public:
    static inline const QString leftColumn = QStringLiteral("VKTRedundantCodingsColumnQuotation1");
    static inline const QString rightColumn = QStringLiteral("VKTRedundantCodingsColumnQuotation2");

    // Hard assertion: a project controller ("projectController").
    explicit VKTRedundantCodingsTableArea(
        const std::shared_ptr<VKTProjectController> &projectController, QObject *parent = nullptr);
    ~VKTRedundantCodingsTableArea() override;

    VKTRedundantCodingsTableAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTRedundantCodingsTableAreaDelegate *delegate) { m_delegate = delegate; }
    const QList<VKTRedundantCoding> &redundantCodings() const { return m_redundantCodings; }
    // Reloads.
    void setRedundantCodings(const QList<VKTRedundantCoding> &codings);
    void setPlaceholderString(const QString &string);
    void setPlaceholderSecondaryString(const QString &string);
    void setShowProgress(bool show);
    bool showsProgress() const { return m_showProgress; }
    // The left column always shows the first quotation: the columns cannot be reordered.
    bool reverseOrder() const { return false; }

    // After the view loaded.
    Platform::TableView *tableView() const;
    VKTPlaceholderView *placeholderView() const;
    // The link button of a cell, made when the row is shown.
    QToolButton *linkButton(qint64 row, qint64 column) const;

    void updateView();
    void doubleClickTableRow(qint64 row);
    void clickedLink(qint64 row, qint64 column);
    // The quotation of \a row on the left (column 0) or the right; null when gone.
    VKTQuotation *quotationAt(qint64 row, qint64 column) const;

    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    QWidget *viewForTableColumn(Platform::TableView *tableView, Platform::TableColumn *column,
                                qint64 row) override;
    void selectionDidChange(Platform::TableView *tableView) override;

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportSelection();

    std::weak_ptr<VKTProjectController> m_projectController;
    VKTRedundantCodingsTableAreaDelegate *m_delegate = nullptr;
    QList<VKTRedundantCoding> m_redundantCodings;
    QString m_placeholderString;
    QString m_placeholderSecondaryString;
    bool m_showProgress = false;
    QPointer<Platform::TableView> m_tableView;
    QPointer<VKTPlaceholderView> m_placeholderView;
};
