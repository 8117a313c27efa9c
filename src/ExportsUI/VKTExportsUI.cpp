/*
 * Connects the export and report code to the windows by filling the hooks those windows expose,
 * all from install(). Two paths run through it. A spreadsheet export builds a
 * VKTEntitiesExportAction from the list's inputs, and the workbook is read back from the finished
 * action. A report copies the same kind of inputs into a VKTReportOptionsRequest; the manager
 * lists, query tool, preview area and project window all end in showReportOptionsSheet(), which
 * checks window, project and context.
 */
#include "ExportsUI/VKTExportsUI.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Exports/VKTEntitiesExportAction.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExportSPSSAction.h"
#include "Exports/VKTReportExportAction.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "ExportsUI/VKTProjectWindowController_Reports.h"
#include "ExportsUI/VKTReportOptionsPresenting.h"
#include "ExportsUI/VKTReportOptionsPreviewWindowController.h"
#include "ExportsUI/VKTReportPreviewWindowController.h"
#include "ExportsUI/VKTSPSSExportWindowController.h"
#include "InterfaceUI/VKTWindowController.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Makes the report options window for \a request, keeps it with \a owner (until the owner goes
// or the next report of the same owner replaces it) and shows it as a sheet on \a window.
std::shared_ptr<QObject> showReportOptionsSheet(QObject *owner,
                                                const VKTReportOptionsRequest &request,
                                                Platform::Window *window)
{
    // Callers may pass nulls on to here: a list without a project, or a window that is not loaded,
    // ends in a beep. Nothing has been kept by then, so the owner's earlier controller stays.
    if (!window || !request.projectController || !request.managedObjectContext) {
        Platform::Application::shared().beep();
        return nullptr;
    }
    auto controller = std::make_shared<VKTReportOptionsPreviewWindowController>();
    controller->setRequest(request);
    // Callers that name an owner drop the returned pointer, so the owner's reference is what keeps
    // the controller alive after the return. Without an owner the caller must store the result.
    if (owner)
        VKTProjectWindowControllerReports::keepReportOptionsWindowController(*owner, controller);
    controller->beginSheetOnWindow(window);
    return controller;
}

// The inputs a list hands over: its name, kind, grouping, filter term, filters, order and
// selection.
template<class List> void takeList(const List &list, VKTReportOptionsRequest &request)
{
    // Works for a record with these seven members, here the manager list's and the preview area's.
    // The project controller and object context are not touched, so callers set those themselves.
    request.name = list.name;
    request.entityResultType = list.resultType;
    request.grouping = list.grouping;
    request.filterQueryTerm = list.filterQueryTerm;
    request.concreteEntityFilters = list.concreteEntityFilters;
    request.sortDescriptors = list.sortDescriptors;
    request.selectedEntities = list.selectedEntities;
}

// Splits a manager window's spreadsheet export into two calls: entitiesExportAction() builds the
// action, and once that has been performed workbookOfAction() takes the workbook out of it. No
// state is held here between the two; the action carries the result.
class ListExports : public VKTManagerExports
{
public:
    VKTActionPtr entitiesExportAction(const VKTManagerListRequest &request) override
    {
        return std::make_shared<VKTEntitiesExportAction>(
            request.resultType, request.grouping, request.filterQueryTerm,
            request.concreteEntityFilters, request.sortDescriptors, request.selectedEntities,
            request.infoSheet);
    }
    std::shared_ptr<VKTExcelExport> workbookOfAction(const VKTActionPtr &action) override
    {
        // A null action, or one of another class, gives a null workbook, since dynamic_cast
        // answers null for both.
        const auto *exporting = dynamic_cast<const VKTEntitiesExportAction *>(action.get());
        return exporting ? exporting->excelExport() : nullptr;
    }
    void showReportSheet(VKTWindowController *owner, const VKTManagerListRequest &list,
                         Platform::Window *window) override
    {
        VKTReportOptionsRequest request;
        // A null owner is tolerated: project and context stay null and showReportOptionsSheet()
        // beeps.
        request.projectController = owner ? owner->projectController() : nullptr;
        // The owner's own context comes first. An owner that provides none, or one that is not a
        // VKTManagedObjectContext, falls back to the project's context below.
        auto *contexts = dynamic_cast<VKTManagedObjectContextProviding *>(owner);
        if (contexts)
            request.managedObjectContext = std::dynamic_pointer_cast<VKTManagedObjectContext>(
                contexts->managedObjectContext());
        if (!request.managedObjectContext && request.projectController)
            request.managedObjectContext = request.projectController->managedObjectContext();
        takeList(list, request);
        showReportOptionsSheet(owner, request, window);
    }
};

class QueryToolExports : public VKTQueryToolResultsSink
{
public:
    void exportResults(VKTQueryToolWindowController &window,
                       const VKTQueryToolExportRequest &request, QObject *sender) override
    {
        // This shared pointer has to last for the whole method: windowed is a plain pointer
        // obtained from it and is used again after the action has run.
        const std::shared_ptr<VKTProjectController> controller = window.projectController();
        VKTWindowedProjectController *windowed
            = VKTWindowedProjectController::from(controller.get());
        if (!windowed || !window.isWindowLoaded()) {
            Platform::Application::shared().beep();
            return;
        }
        auto action = std::make_shared<VKTEntitiesExportAction>(
            request.resultType, request.grouping, request.filterQueryTerm,
            request.concreteEntityFilters, request.sortDescriptors, request.selectedEntities,
            request.infoSheet);
        // The window is held only by reference and may go while the action runs, so it is watched
        // here.
        const QPointer<VKTQueryToolWindowController> alive(&window);
        VKTPerformOptions options;
        // A sender that is not a Platform::Object is left out of the options but still reaches
        // exportExcel().
        if (const auto *object = dynamic_cast<const Platform::Object *>(sender))
            options.sender = object;
        const VKTActionResultPtr result
            = VKTActions::performActionFromInterface(&window, action, options);
        // The order matters: alive is tested before window is touched again. A result that has not
        // completed, or an action without a workbook, ends the export here with nothing to save.
        if (!alive || !result || !result->hasCompleted() || !action->excelExport()
            || !window.isWindowLoaded())
            return;
        windowed->exportExcel(action->excelExport(), sender, window.window()->windowTitle(),
                              window.window());
    }
    void reportResults(VKTQueryToolWindowController &window,
                       const VKTQueryToolReportRequest &results) override
    {
        if (!window.isWindowLoaded()) {
            Platform::Application::shared().beep();
            return;
        }
        // Filled by hand instead of through takeList(), because this record calls the kind
        // entityResultType. Grouping and sort descriptors are not set and keep the request's
        // defaults.
        VKTReportOptionsRequest request;
        request.projectController = window.projectController();
        request.managedObjectContext = window.managedObjectContext();
        request.name = results.name;
        request.entityResultType = results.entityResultType;
        request.filterQueryTerm = results.filterQueryTerm;
        request.concreteEntityFilters = results.concreteEntityFilters;
        request.selectedEntities = results.selectedEntities;
        showReportOptionsSheet(&window, request, window.window());
    }
};

// The report windows of this module: the report options window, the stylesheet reports'
// action and their preview window.
class ReportWindows : public VKTReportOptionsPresenting
{
public:
    // Names no owner, so the shared function keeps nothing. openReportOptions() stores the answer
    // even when it is null, which then releases the controller of the previous report.
    std::shared_ptr<QObject> showReportOptions(VKTProjectWindowController &window,
                                               const VKTReportOptionsRequest &request) override
    {
        // The project window keeps the controller it is answered.
        return showReportOptionsSheet(nullptr, request,
                                      window.isWindowLoaded() ? window.window() : nullptr);
    }
    VKTActionPtr reportExportAction(const QUrl &url, VKTProject *project, const QUrl &stylesheetURL,
                                    quint64 options) override
    {
        return std::make_shared<VKTReportExportAction>(url, project, stylesheetURL, options);
    }
    void showReportPreview(VKTProjectWindowController &window, const QString &title,
                           const QString &htmlString) override
    {
        VKTWindowedProjectController *windowed
            = VKTWindowedProjectController::from(window.projectController().get());
        // The preview window needs a windowed project controller as parent and keeper, so without
        // one the method beeps before making a window.
        if (!windowed) {
            Platform::Application::shared().beep();
            return;
        }
        // The project controller keeps the window until it closes.
        auto *preview = new VKTReportPreviewWindowController(windowed);
        preview->setTitle(title);
        preview->setHTMLString(htmlString);
        windowed->addWindowController(preview);
        preview->showWindow(nullptr);
    }
};

} // namespace

namespace VKTExportsUI {

void install()
{
    VKTManagerExports::install(std::make_shared<ListExports>());
    // The sink is handed over as a plain pointer, so the object is static and outlives this call.
    static QueryToolExports queryTool;
    VKTQueryToolWindowController::setResultsSink(&queryTool);
    VKTExportSheets::install(VKTSPSSExportWindowController::makeExportSheets());
    VKTProjectWindowControllerReports::install();
    VKTProjectWindowControllerReports::setPresenter(std::make_shared<ReportWindows>());
    VKTPreviewableEntitiesArea::setReportPresenter(
        [](VKTPreviewableEntitiesArea &area,
           const VKTPreviewableEntitiesArea::ReportRequest &list) {
            // An area without a view, or one whose top-level widget is not a Platform::Window,
            // yields a null window below and the request ends in a beep.
            QWidget *shownIn = area.view() ? area.view()->window() : nullptr;
            VKTReportOptionsRequest request;
            VKTProjectController *controller = area.projectController();
            // shared_from_this() needs a controller that a shared pointer already owns; otherwise
            // it throws std::bad_weak_ptr.
            request.projectController = controller ? controller->shared_from_this() : nullptr;
            request.managedObjectContext = list.managedObjectContext;
            takeList(list, request);
            // The area is the owner, not its window, so a report from another list in the same
            // window does not replace this one.
            showReportOptionsSheet(&area, request, qobject_cast<Platform::Window *>(shownIn));
        });
    VKTExportSheets::setSPSSActionMaker(
        [](const std::shared_ptr<const VKTSPSSExportSettings> &settings) -> VKTActionPtr {
            return std::make_shared<VKTExportSPSSAction>(settings);
        });
    // The returned flag tells whether the file was opened; the error is filled only on failure,
    // and only when the caller passed a place for it.
    VKTExportSPSSAction::setTextEditorOpener([](const QString &path, Platform::Error *error) {
        if (Platform::Workspace::sharedWorkspace().openFile(path))
            return true;
        if (error)
            *error = Platform::Error::make(
                VKTErrorDomain, 275,
                VKTLocalization::VKTLocalizedString("No text editor is available.",
                                                    u"No text editor is available."_s));
        return false;
    });
}

} // namespace VKTExportsUI
