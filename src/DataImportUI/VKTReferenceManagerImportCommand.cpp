/*
 * Runs the reference manager import in two steps, a settings sheet and then an open panel for the
 * XML file. Each step continues in the completion handler of its sheet, so controller and sender
 * are held by guarded pointers in between. A single settings object is shared by the sheet, its
 * handler and the panel's handler, and so carries the user's choices through to the import action.
 */
#include "DataImportUI/VKTReferenceManagerImportCommand.h"

#include "DataImport/VKTImportReferenceManagerAction.h"
#include "DataImport/VKTReferenceManagerImportSettings.h"
#include "DataImportUI/VKTReferenceManagerImportSettingsWindowController.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTApplicationState.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace VKTReferenceManagerImportCommand {

namespace {

// The second step, reached after the settings have been saved. It looks up the window again
// because the first sheet has ended in the meantime.
void referenceChooseExport(VKTWindowedProjectController &controller,
                           const std::shared_ptr<VKTReferenceManagerImportSettings> &settings,
                           QObject *sender)
{
    Platform::Window *window = controller.windowForSheet();
    if (!window)
        return Platform::Application::shared().beep();
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setPrompt(QCoreApplication::translate("VKTReferenceManagerImportCommand", "Import"));
    panel->setAllowedFileTypes({ u"xml"_s });
    const QPointer<VKTWindowedProjectController> guard(&controller);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, window, [guard, from, panel, settings](Platform::ModalResponse response) {
            // Cancelling here only skips the import. The project is checked now, as it could have
            // gone while either sheet was open.
            if (!guard || response != Platform::ModalResponseOK || panel->path().isEmpty()
                || !guard->project())
                return;
            const auto action = std::make_shared<VKTParseImportReferenceManagerAction>(
                guard->project(), QUrl::fromLocalFile(panel->path()), *settings);
            guard->performRegisteredCommandAction(action, from);
        });
}

} // namespace

void importReferenceManager(VKTWindowedProjectController &controller, QObject *sender)
{
    Platform::Window *window = controller.windowForSheet();
    if (!controller.project() || !window)
        return Platform::Application::shared().beep();
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    // Shared with the sheet's controller, which writes the check boxes into this same object.
    const auto settings = std::make_shared<VKTReferenceManagerImportSettings>(
        VKTReferenceManagerImportSettings::initWithDictionary(
            state.referenceManagerImportSettings()));
    // Goes with the project controller, or once its sheet has ended.
    auto *sheet = new VKTReferenceManagerImportSettingsWindowController(settings, &controller);
    const QPointer<VKTWindowedProjectController> guard(&controller);
    const QPointer<QObject> from(sender);
    const QPointer<VKTReferenceManagerImportSettingsWindowController> shown(sheet);
    sheet->showSheetForWindow(window, [guard, from, shown, settings](int returnCode) {
        // Done for Import and Cancel alike. Deletion waits for the event loop, so the controller
        // can still be used further down in this handler.
        if (shown)
            shown->deleteLater();
        // 0 is the code the sheet's cancel() ends with; the check boxes are then never read and
        // the stored settings stay as they were.
        if (!guard || !shown || returnCode == 0)
            return;
        // The check boxes become the current settings before the file is chosen.
        shown->settings();
        // Must follow the settings() call above, which copies the check boxes into the shared
        // object. Before it, the object still holds the values the sheet was opened with.
        VKTApplicationState::sharedInstance().setReferenceManagerImportSettings(
            settings->toDictionary());
        referenceChooseExport(*guard, settings, from);
    });
}

} // namespace VKTReferenceManagerImportCommand
