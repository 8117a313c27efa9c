// The spreadsheet save flow of prepared workbooks: where and in which format, then the writing.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTXMLExportAction.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "InterfaceUI/Views/Export/VKTExcelExportAccessoryView.h"
#include "ModelKit/Model/VKTMedium.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/VKTExportProjectAction.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the accessory view's format number into a file extension: 0 is xlsx, 1 is csv, and 2 or
// any other number is ods. exportExcel uses it for the first format and for each change, so the
// panel's type and the written format stay in step.
QString spreadsheetExtension(quint64 format)
{
    switch (format) {
    case 0:
        return u"xlsx"_s;
    case 1:
        return u"csv"_s;
    default:
        return u"ods"_s;
    }
}

// The save panel on \a controller's sheet window for the whole project as a file of \a fileType,
// named after the project; \a write gets the chosen place and \a sender unless cancelled or the
// controller went meanwhile. A beep without a window for the sheet.
void askWhereToExportProject(VKTWindowedProjectController *controller, QObject *sender,
                             const QString &fileType,
                             std::function<void(const QUrl &url, QObject *sender)> write)
{
    Platform::Window *sheetWindow = controller->windowForSheet();
    if (!sheetWindow) {
        Platform::Application::shared().beep();
        return;
    }
    // Shared, because the panel must outlive this function: the handler holds it and reads the
    // chosen path from it.
    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(
        VKTAdditions::vkt_filesystemCompatibleString(controller->displayName()));
    panel->setNameFieldLabel(VKTLocalization::VKTLocalizedString("Export as:", u"Export as:"_s));
    panel->setAllowedFileTypes({ fileType });
    const QPointer<QObject> guard(controller);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, sheetWindow,
        [guard, from, panel, write = std::move(write)](Platform::ModalResponse response) {
            // guard is tested first because write may hold a bare controller pointer, as the
            // callers below do.
            if (!guard || response != Platform::ModalResponseOK)
                return;
            write(QUrl::fromLocalFile(panel->path()), from);
        });
}

} // namespace

// Has the workbook make the action for the format, runs it and reports whether it completed. A
// null action, a null result and an action that did not complete all give false, on which
// exportExcel does not open the file.
bool VKTWindowedProjectController::performExcelExport(const VKTExcelExport &workbook,
                                                      quint64 format, char16_t delimiter,
                                                      const QUrl &url, QObject *sender)
{
    const VKTActionPtr action = workbook.exportAction(format, delimiter, url);
    if (!action)
        return false;
    const VKTActionResultPtr result = performCommandAction(action, sender);
    return result && result->hasCompleted();
}

// Without a workbook or a window for the sheet this returns without a beep, unlike the project
// exports. A window that is passed in goes before the controller's own.
void VKTWindowedProjectController::exportExcel(const std::shared_ptr<VKTExcelExport> &workbook,
                                               QObject *sender, const QString &defaultName,
                                               Platform::Window *window)
{
    if (!workbook)
        return;
    Platform::Window *sheetWindow = window ? window : windowForSheet();
    if (!sheetWindow)
        return;
    // isNull, not isEmpty: only a null name falls back to the window title, while an empty but
    // non-null one stays empty.
    const QString name = defaultName.isNull() ? sheetWindow->windowTitle() : defaultName;

    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(VKTAdditions::vkt_filesystemCompatibleString(name));
    panel->setNameFieldLabel(VKTLocalization::VKTLocalizedString("Export as:", u"Export as:"_s));
    panel->setAllowedFileTypes({ u"xlsx"_s });
    // The view may be deleted elsewhere while the panel is up, or else by the handler below. The
    // shared QPointer turns null in the first case, so it is not deleted twice.
    auto accessory = std::make_shared<QPointer<VKTExcelExportAccessoryView>>(
        new VKTExcelExportAccessoryView(Platform::Rect(0, 0, 400, 88)));
    VKTExcelExportAccessoryView *view = *accessory;
    view->setNumberOfRows(workbook->maxNumberOfRows());
    view->setNumberOfColumns(workbook->maxNumberOfColumns());
    // The type follows the format at once and on every change; the handler holds the panel
    // weakly.
    const std::weak_ptr<Platform::SavePanel> weakPanel = panel;
    view->setOnChange([weakPanel](VKTExcelExportAccessoryView &changed) {
        if (const auto held = weakPanel.lock())
            held->setAllowedFileTypes({ spreadsheetExtension(changed.format()) });
    });
    // The handler above hears of changes only, so the format the view starts with is applied here.
    panel->setAllowedFileTypes({ spreadsheetExtension(view->format()) });
    panel->setAccessoryView(view);

    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, sheetWindow,
        [this, guard, from, panel, accessory, workbook](Platform::ModalResponse response) {
            // Taken over before any test, so that the view is deleted on a cancel too and when the
            // controller has gone.
            const std::unique_ptr<VKTExcelExportAccessoryView> owned(accessory->data());
            if (!guard || response != Platform::ModalResponseOK || !owned)
                return;
            const QUrl url = QUrl::fromLocalFile(panel->path());
            const bool openAfterwards = owned->openExternally();
            // The export comes first in the condition: the file is opened only after the action
            // has completed, and only if the option was set.
            if (performExcelExport(*workbook, owned->format(), owned->delimiter(), url, from)
                && openAfterwards)
                Platform::Workspace::sharedWorkspace().openURL(url);
        });
}

// Writes the project in the given container format and, on completion only, records the media that
// went with it. An export that does not complete leaves the record as it was.
bool VKTWindowedProjectController::performProjectExport(const QUrl &url, quint64 containerFormat,
                                                        QObject *sender)
{
    if (!project()) {
        Platform::Application::shared().beep();
        return false;
    }
    const VKTActionResultPtr result = performCommandAction(
        std::make_shared<VKTExportProjectAction>(url, project(), containerFormat), sender);
    if (!result || !result->hasCompleted())
        return false;
    // The exported file holds these media: compacting must not drop them as temporary.
    QSet<QUuid> exported;
    // Only media that belong to at least one document are taken; without an object context the set
    // stays empty.
    if (Platform::ManagedObjectContext *context = project()->managedObjectContext())
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTMedium::entityName()))
            if (auto *medium = dynamic_cast<VKTMedium *>(object);
                medium && !medium->documents().isEmpty())
                exported.insert(medium->UUID());
    addExportedMediumUUIDs(exported);
    return true;
}

// The bare this is allowed in the callback because askWhereToExportProject calls it only while the
// controller exists. The other two export commands rely on the same check.
void VKTWindowedProjectController::exportProject(QObject *sender)
{
    askWhereToExportProject(this, sender, u"vrqproj"_s, [this](const QUrl &url, QObject *from) {
        performProjectExport(url, VKTExportProjectAction::containerFormatHPRX, from);
    });
}

void VKTWindowedProjectController::exportProjectToQDPX(QObject *sender)
{
    askWhereToExportProject(this, sender, VKTQDPXDefinition::containerFileExtension(),
                            [this](const QUrl &url, QObject *from) {
                                performProjectExport(
                                    url, VKTExportProjectAction::containerFormatQDPX, from);
                            });
}

// The XML counterpart of performProjectExport: the same project test and the same reading of the
// result, but no media are recorded.
bool VKTWindowedProjectController::performProjectXMLExport(const QUrl &url, QObject *sender)
{
    if (!project()) {
        Platform::Application::shared().beep();
        return false;
    }
    const VKTActionResultPtr result
        = performCommandAction(std::make_shared<VKTXMLExportAction>(url, project(), 0), sender);
    return result && result->hasCompleted();
}

void VKTWindowedProjectController::exportProjectToXML(QObject *sender)
{
    askWhereToExportProject(this, sender, u"xml"_s, [this](const QUrl &url, QObject *from) {
        performProjectXMLExport(url, from);
    });
}
