#include "ExportsUI/VKTExportsUI.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTEntitiesExportAction.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExportSPSSAction.h"
#include "Exports/VKTReportExportAction.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "ExportsUI/VKTProjectWindowController_Reports.h"
#include "ExportsUI/VKTReportOptionsPresenting.h"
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
        const auto *exporting = dynamic_cast<const VKTEntitiesExportAction *>(action.get());
        return exporting ? exporting->excelExport() : nullptr;
    }
    bool canShowReports() const override { return false; }
    void showReportSheet(VKTWindowController *, const VKTManagerListRequest &,
                         Platform::Window *) override
    {
        Platform::Application::shared().beep();
    }
};

class QueryToolExports : public VKTQueryToolResultsSink
{
public:
    void exportResults(VKTQueryToolWindowController &window,
                       const VKTQueryToolExportRequest &request, QObject *sender) override
    {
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
        const QPointer<VKTQueryToolWindowController> alive(&window);
        VKTPerformOptions options;
        if (const auto *object = dynamic_cast<const Platform::Object *>(sender))
            options.sender = object;
        const VKTActionResultPtr result
            = VKTActions::performActionFromInterface(&window, action, options);
        if (!alive || !result || !result->hasCompleted() || !action->excelExport()
            || !window.isWindowLoaded())
            return;
        windowed->exportExcel(action->excelExport(), sender, window.window()->windowTitle(),
                              window.window());
    }
    bool canReportResults() const override { return false; }
    void reportResults(VKTQueryToolWindowController &, const VKTQueryToolReportRequest &) override
    {
        Platform::Application::shared().beep();
    }
};

// The report windows of this module: the stylesheet reports' action and preview window. The
// report options window is not part of it yet, so the preset reports stay disabled.
class ReportWindows : public VKTReportOptionsPresenting
{
public:
    bool offersReportOptions() const override { return false; }
    std::shared_ptr<QObject> showReportOptions(VKTProjectWindowController &,
                                               const VKTReportOptionsRequest &) override
    {
        Platform::Application::shared().beep();
        return nullptr;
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
    static QueryToolExports queryTool;
    VKTQueryToolWindowController::setResultsSink(&queryTool);
    VKTExportSheets::install(VKTSPSSExportWindowController::makeExportSheets());
    VKTProjectWindowControllerReports::install();
    VKTProjectWindowControllerReports::setPresenter(std::make_shared<ReportWindows>());
    VKTExportSheets::setSPSSActionMaker(
        [](const std::shared_ptr<const VKTSPSSExportSettings> &settings) -> VKTActionPtr {
            return std::make_shared<VKTExportSPSSAction>(settings);
        });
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
