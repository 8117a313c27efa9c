#pragma once

#include "Actions/VKTAction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class VKTEntityGroup;
class VKTExcelExport;
class VKTProject;

/*!
    \brief Exports the coded data of a project as a case table for statistics programs: one
    sheet ("Statistical data"), a header row, then one row per valid quotation of every document
    (documents by number, their quotations by number) with the case number "Q<document>_<number>",
    the document, its media type, the quotation's position, one column per document group, one
    per code and one per code group. Changes nothing in the project; the workbook is left in
    excelExport() when the run completes (a cancelled run leaves none).

    Families: document groups named "<family>::<value>" form one column "DG_<family>" holding the
    value when every document is in exactly one of them (scaled); otherwise each becomes a
    yes/no column "DG_<family>::<value>". Codes named "<family>%<value>" always form one column
    "<family>" holding the value of the quotation's code. Broken-up and scaled families come in
    the order of their names.

    Positions: text and PDF text quotations give their character range, audio and video
    quotations their start and end in milliseconds (empty for a time whose timescale is not
    positive or whose milliseconds do not fit), image and PDF region quotations their rectangle
    cut to whole numbers (negative coordinates as they are); other kinds leave the cells empty.

    The workbook streams into a spool; text is escaped by the writer and not cut (the converter
    cuts what a format cannot hold). It declares 1 row and 1 column.
*/
class VKTExportStatisticalDataAction : public VKTProjectAction
{
public:
    // \a project as an object of any context; required.
    explicit VKTExportStatisticalDataAction(VKTProject *project);
    ~VKTExportStatisticalDataAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    VKTProject *project() const { return m_project; }
    const std::shared_ptr<VKTExcelExport> &excelExport() const { return m_excelExport; }

    // The document group columns of \a project (an object of the action's context): the titles
    // of plain groups and broken-up families, every group under its title ("DG_<name>"), each
    // family's values in name order, the titles of the scaled families.
    struct DocumentGroupColumns
    {
        QStringList documentGroupTitles;
        QHash<QString, VKTEntityGroup *> titleGroupMap;
        QHash<QString, QStringList> scaledGroups;
        QStringList scaledDocumentGroupTitles;
    };
    static DocumentGroupColumns prepareDocumentGroups(VKTProject *project);
    // The code columns: plain code names and family names in name order, each family's values.
    struct CodeColumns
    {
        QStringList titles;
        QHash<QString, QStringList> scaledCodes;
    };
    static CodeColumns prepareCodes(VKTProject *project);
    // The code group columns ("CG_<name>", plain groups only) with their groups.
    struct CodeGroupColumns
    {
        QStringList codeGroupTitles;
        QHash<QString, VKTEntityGroup *> codeGroupMap;
    };
    static CodeGroupColumns prepareCodeGroups(VKTProject *project);

private:
    VKTProject *m_project;
    std::shared_ptr<VKTExcelExport> m_excelExport;
};
