#pragma once

#include "CodingTools/VKTFocusGroupsCoding.h"
#include "CodingToolsUI/VKTEditingTableView.h"
#include "InterfaceUI/VKTViewController.h"

#include <QAbstractTableModel>

#include <QPointer>

#include <memory>

class QCheckBox;
class VKTManagedObjectContext;

/*!
    \brief The focus-group wizard's second stage, "Coding": one row per speaker of the proposal,
    in its order, with the speaker's check box (column "VKTFocusGroupsColumnSelected"), name
    ("VKTFocusGroupsColumnName") and code names joined by ";" ("VKTFocusGroupsColumnCodes",
    edited with one click).

    A check box changed in a selected row sets every selected row's speaker; in another row its
    own. An edited codes text is split at ";", each part cleaned by the code name rule, the parts
    that clean to nothing dropped, the rest kept in order (duplicates too). The stage edits the
    proposal it was given, which the coding then reads.

    \note Main thread only.
*/
class VKTFocusGroupsWizardStage2Controller : public VKTViewController
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString shortTitle READ shortTitle)

public:
    enum Column { ColumnSelected = 0, ColumnName = 1, ColumnCodes = 2 };
    static QString columnIdentifier(int column);

    explicit VKTFocusGroupsWizardStage2Controller(std::shared_ptr<VKTManagedObjectContext> context,
                                                  QObject *parent = nullptr);
    ~VKTFocusGroupsWizardStage2Controller() override;

    QString title() const;
    QString shortTitle() const;

    const VKTFocusGroupsCodingPointer &coding() const { return m_coding; }
    // Reloads the table.
    void setCoding(VKTFocusGroupsCodingPointer coding);

    VKTEditingTableView *tableView() const { return m_tableView; }
    // The check box of \a row's speaker; null outside the table.
    QCheckBox *checkBoxOfRow(int row) const;
    int numberOfRows() const;

    // The check box's action: a check box that is in no row beeps.
    void selectSpeaker(QObject *checkBox);
    // The codes field's action for \a row with the field's \a text: a row outside the table
    // beeps.
    void changedCodes(int row, const QString &text);
    void reloadData();

    void viewDidInstall() override;

protected:
    void loadView() override;

private:
    std::weak_ptr<VKTManagedObjectContext> m_context;
    VKTFocusGroupsCodingPointer m_coding;
    QPointer<VKTEditingTableView> m_tableView;
    QPointer<QAbstractTableModel> m_model;
};
