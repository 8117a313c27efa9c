#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QString>

#include <memory>

class VKTEntity;
class VKTExcelExport;
class VKTInfoSheet;
class VKTProjectController;
class VKTWindowController;

namespace Platform {
class Window;
} // namespace Platform

/*!
    \brief What a manager window exports or reports: its list's kind, grouping, filter term,
    filters, sorting and selection, with the info sheet of an export and the name of a report.
*/
struct VKTManagerListRequest
{
    QString name;
    VKTResultType resultType;
    quint64 grouping = 0;
    VKTEphemeralQueryTermPointer filterQueryTerm;
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters;
    QList<Platform::SortDescriptor> sortDescriptors;
    QList<VKTEntity *> selectedEntities;
    std::shared_ptr<VKTInfoSheet> infoSheet;
};

/*!
    \brief The spreadsheet export and the report sheet of the manager windows' lists, which
    belong to a module above this one. It installs itself at start-up; until then the windows'
    "export:" and "report:" stay disabled, with a tool tip saying so.

    \note Main thread.
*/
class VKTManagerExports
{
public:
    virtual ~VKTManagerExports();

    // The action that builds the workbook of \a request's list; workbookOfAction() answers it
    // once the action has completed.
    virtual VKTActionPtr entitiesExportAction(const VKTManagerListRequest &request) = 0;
    virtual std::shared_ptr<VKTExcelExport> workbookOfAction(const VKTActionPtr &action) = 0;
    // Whether showReportSheet() shows anything: "report:" is disabled while it answers false.
    virtual bool canShowReports() const { return true; }
    // Shows the report options sheet of \a request on \a window, for \a owner's project.
    virtual void showReportSheet(VKTWindowController *owner, const VKTManagerListRequest &request,
                                 Platform::Window *window)
        = 0;

    static void install(std::shared_ptr<VKTManagerExports> exports);
    static VKTManagerExports *installed();
    // The tool tip of the commands while none is installed.
    static QString unavailableToolTip();
};
