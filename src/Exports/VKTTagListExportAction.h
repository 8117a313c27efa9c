#pragma once

#include "Actions/VKTAction.h"

#include <QList>

#include <memory>

class VKTExcelExport;
class VKTTag;

/*!
    \brief Exports codes as the code list: one unnamed sheet with the header "Code", "Comment"
    and a "Code Group n" title per group column, then one row per code in the default order of
    codes with its name (in its colour when it has one), its comment and the names of its plain
    groups. Smart codes are left out. Changes nothing in the project; the workbook is left in
    excelExport(), also when the run was cancelled (noticed only at the end).

    The workbook declares the header row and one row per code found in the action's context
    (smart codes included), and as columns the name, the comment and the largest number of
    group cells. Names and comments are cut to 32,767 characters ("…"), control characters
    removed.
*/
class VKTTagListExportAction : public VKTProjectAction
{
public:
    // The codes, as objects of any context (codes not found in the action's context are
    // passed over).
    explicit VKTTagListExportAction(const QList<VKTTag *> &tags);
    ~VKTTagListExportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const QList<VKTTag *> &tags() const { return m_tags; }
    const std::shared_ptr<VKTExcelExport> &excelExport() const { return m_excelExport; }

private:
    QList<VKTTag *> m_tags;
    std::shared_ptr<VKTExcelExport> m_excelExport;
};
