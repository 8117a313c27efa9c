#pragma once

#include "Actions/VKTAction.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

class VKTEntityGroup;
class VKTExcelExport;
class VKTProject;

/*!
    \brief Exports which document belongs to which document group as a spreadsheet (XLSX): the
    sheet "Document groups" with a title row ("Document Name", one column per plain group, one
    "#<stem>" column per stem) and one row per document, by number: its name, 1 under each of
    its plain groups (empty otherwise), and under each stem the values of the stem's groups it
    is in, in name order, joined by "," (a "," inside a value doubled).

    Groups are every document group (smart ones too), by name. A group named "<stem>::<value>"
    whose first "::" lies inside the name belongs to the stem's column; one whose name holds no
    "::" or begins or ends with its first one is plain. Titles of plain groups and stems have
    each leading "#" doubled. Stems come in name order.

    The workbook streams into a spool and goes to the spreadsheet export (format 0) in the
    same action context; its failure or cancel is this action's result, else unchanged.
    Errors: two documents of one name (VKTErrorDomain 275 "Could not export document groups.
    Please ensure that document names are unique in the project."), nothing written; the
    project not found in the action's context; the spool's write error.

    \note Thread: the action's context's queue.
*/
class VKTExportDocumentGroupsAction : public VKTProjectAction
{
public:
    // Both required.
    VKTExportDocumentGroupsAction(VKTProject *project, const QUrl &URL);
    ~VKTExportDocumentGroupsAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    VKTProject *project() const { return m_project; }
    const QUrl &exportURL() const { return m_exportURL; }

    // The title of the document column, "Document Name" (localised).
    static QString titleDocumentName();

    // The columns of \a project's document groups (an object of the action's context).
    struct DocumentGroupColumns
    {
        // The plain groups, by name.
        QList<VKTEntityGroup *> plainGroups;
        // The stems, by name, each with its values and their groups, by the groups' names.
        QList<QPair<QString, QList<QPair<QString, VKTEntityGroup *>>>> scaledGroups;
    };
    static DocumentGroupColumns prepareDocumentGroups(VKTProject *project);

    // Whether no two documents of \a project have the same name (exact comparison).
    static bool documentNamesUnique(VKTProject *project);
    // The workbook of \a project; null when its spool could not be written (\a error says why).
    static std::shared_ptr<VKTExcelExport> createExcelExportString(VKTProject *project,
                                                                   Platform::Error *error);
    // \a text with each "#" before its first other character doubled.
    static QString escapeHashes(const QString &text);

private:
    VKTProject *m_project;
    QUrl m_exportURL;
};
