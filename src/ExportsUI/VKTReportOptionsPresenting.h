#pragma once

#include "Actions/VKTAction.h"
#include "Exports/VKTReportOption.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QObject;
class VKTEntity;
class VKTManagedObjectContext;
class VKTProject;
class VKTProjectController;
class VKTProjectWindowController;

// What the report options window is opened with: by a preset report (its templates and
// grouping) or by a list (its grouping, filter term, filters, order and selection).
struct VKTReportOptionsRequest
{
    std::shared_ptr<VKTProjectController> projectController;
    // The project window's main context.
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext;
    // "<project> - <report title>", offered as the file name when saving.
    QString name;
    VKTResultType entityResultType;
    std::optional<VKTReportOptionTemplate> entityOptionTemplate;
    std::optional<VKTReportOptionTemplate> groupingOptionTemplate;
    // An entity grouping (VKTEntityGroupings); none: ungrouped.
    std::optional<quint64> grouping;
    // The list's filter term (none: the filter item is hidden), its enabled concrete filters,
    // order and selection.
    VKTEphemeralQueryTermPointer filterQueryTerm;
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters;
    QList<Platform::SortDescriptor> sortDescriptors;
    QList<VKTEntity *> selectedEntities;
};

/*!
    \brief The report windows, as the report commands reach them: the report options window
    (the report's options, its live preview, saving and printing), the stylesheet report action
    and the report preview window. Installed by the module that has them
    (VKTProjectWindowControllerReports::setPresenter()); until then the report commands are
    disabled.

    \note Main thread.
*/
class VKTReportOptionsPresenting
{
public:
    virtual ~VKTReportOptionsPresenting();

    // Whether showReportOptions() has a window to show; the preset report commands are
    // disabled while it has not (the stylesheet reports need only the other two).
    virtual bool offersReportOptions() const { return true; }
    // Makes the report options window for \a request and shows it as a sheet on \a window's
    // window (no completion handler); answers its controller, which the project window keeps
    // until the next report replaces it.
    virtual std::shared_ptr<QObject> showReportOptions(VKTProjectWindowController &window,
                                                       const VKTReportOptionsRequest &request)
        = 0;
    // The action that writes \a project as legacy project XML (leaving out what \a options say),
    // applies the stylesheet at \a stylesheetURL to it and writes the result at \a url.
    virtual VKTActionPtr reportExportAction(const QUrl &url, VKTProject *project,
                                            const QUrl &stylesheetURL, quint64 options)
        = 0;
    // Shows \a htmlString titled \a title in a report preview window registered with \a window's
    // project controller.
    virtual void showReportPreview(VKTProjectWindowController &window, const QString &title,
                                   const QString &htmlString)
        = 0;
};
