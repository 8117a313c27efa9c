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

} // namespace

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

void VKTWindowedProjectController::exportExcel(const std::shared_ptr<VKTExcelExport> &workbook,
                                               QObject *sender, const QString &defaultName,
                                               Platform::Window *window)
{
    if (!workbook)
        return;
    Platform::Window *sheetWindow = window ? window : windowForSheet();
    if (!sheetWindow)
        return;
    const QString name = defaultName.isNull() ? sheetWindow->windowTitle() : defaultName;

    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(VKTAdditions::vkt_filesystemCompatibleString(name));
    panel->setNameFieldLabel(VKTLocalization::VKTLocalizedString("Export as:", u"Export as:"_s));
    panel->setAllowedFileTypes({ u"xlsx"_s });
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
    panel->setAllowedFileTypes({ spreadsheetExtension(view->format()) });
    panel->setAccessoryView(view);

    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, sheetWindow,
        [this, guard, from, panel, accessory, workbook](Platform::ModalResponse response) {
            const std::unique_ptr<VKTExcelExportAccessoryView> owned(accessory->data());
            if (!guard || response != Platform::ModalResponseOK || !owned)
                return;
            const QUrl url = QUrl::fromLocalFile(panel->path());
            const bool openAfterwards = owned->openExternally();
            if (performExcelExport(*workbook, owned->format(), owned->delimiter(), url, from)
                && openAfterwards)
                Platform::Workspace::sharedWorkspace().openURL(url);
        });
}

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
    if (Platform::ManagedObjectContext *context = project()->managedObjectContext())
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTMedium::entityName()))
            if (auto *medium = dynamic_cast<VKTMedium *>(object);
                medium && !medium->documents().isEmpty())
                exported.insert(medium->UUID());
    addExportedMediumUUIDs(exported);
    return true;
}

void VKTWindowedProjectController::exportProject(QObject *sender)
{
    Platform::Window *sheetWindow = windowForSheet();
    if (!sheetWindow) {
        Platform::Application::shared().beep();
        return;
    }
    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(VKTAdditions::vkt_filesystemCompatibleString(displayName()));
    panel->setNameFieldLabel(VKTLocalization::VKTLocalizedString("Export as:", u"Export as:"_s));
    panel->setAllowedFileTypes({ u"vrqproj"_s });
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, sheetWindow, [this, guard, from, panel](Platform::ModalResponse response) {
            if (!guard || response != Platform::ModalResponseOK)
                return;
            performProjectExport(QUrl::fromLocalFile(panel->path()),
                                 VKTExportProjectAction::containerFormatHPRX, from);
        });
}

void VKTWindowedProjectController::exportProjectToQDPX(QObject *sender)
{
    Platform::Window *sheetWindow = windowForSheet();
    if (!sheetWindow) {
        Platform::Application::shared().beep();
        return;
    }
    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(VKTAdditions::vkt_filesystemCompatibleString(displayName()));
    panel->setNameFieldLabel(VKTLocalization::VKTLocalizedString("Export as:", u"Export as:"_s));
    panel->setAllowedFileTypes({ VKTQDPXDefinition::containerFileExtension() });
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, sheetWindow, [this, guard, from, panel](Platform::ModalResponse response) {
            if (!guard || response != Platform::ModalResponseOK)
                return;
            performProjectExport(QUrl::fromLocalFile(panel->path()),
                                 VKTExportProjectAction::containerFormatQDPX, from);
        });
}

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
    Platform::Window *sheetWindow = windowForSheet();
    if (!sheetWindow) {
        Platform::Application::shared().beep();
        return;
    }
    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(VKTAdditions::vkt_filesystemCompatibleString(displayName()));
    panel->setNameFieldLabel(VKTLocalization::VKTLocalizedString("Export as:", u"Export as:"_s));
    panel->setAllowedFileTypes({ u"xml"_s });
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, sheetWindow, [this, guard, from, panel](Platform::ModalResponse response) {
            if (!guard || response != Platform::ModalResponseOK)
                return;
            performProjectXMLExport(QUrl::fromLocalFile(panel->path()), from);
        });
}
