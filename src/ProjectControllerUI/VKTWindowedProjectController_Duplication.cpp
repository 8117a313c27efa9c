// Duplicating documents with a choice of what the copies take over: the settings sheet, the
// stored settings and the duplication action.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "EditingActions/VKTDuplicateDocumentsAction.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "Platform/AppKit/Application.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "Shell/VKTApplicationState.h"

#include <QPointer>

// Shows the settings sheet and returns; the duplication runs in the sheet's callback, on the list
// of originals fixed here.
void VKTWindowedProjectController::parametrizedDocumentDuplication(
    const QList<VKTDocument *> &documents, QObject *sender)
{
    VKTExportSheets *sheets = VKTExportSheets::installed();
    Platform::Window *window = windowForSheet();
    if (!sheets || !window || documents.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    // The set of the documents, each once.
    QList<VKTDocument *> originals;
    // Keeps the order of first appearance and skips nulls: A, null, B, A becomes A, B. Without
    // this a document listed twice would be handed to the action twice.
    for (VKTDocument *document : documents)
        if (document && !originals.contains(document))
            originals.append(document);
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    const VKTDuplicateDocumentsSettings stored = VKTDuplicateDocumentsSettings::fromDictionary(
        VKTApplicationState::sharedInstance().documentDuplicationSettings());
    VKTWindowController *sheet = sheets->showDuplicateDocumentsSettingsSheet(
        *this, stored, window,
        [this, guard, from, originals](int returnCode,
                                       const VKTDuplicateDocumentsSettings &settings) {
            // A return code of 0 ends here, with the stored settings unchanged and nothing
            // duplicated.
            if (!guard || returnCode == 0)
                return;
            // Saved ahead of the action, so the choices are remembered even if the duplication
            // doesn't complete.
            VKTApplicationState::sharedInstance().setDocumentDuplicationSettings(
                settings.toDictionary());
            auto action = std::make_shared<VKTDuplicateDocumentsAction>(originals);
            action->setSettings(settings);
            const VKTActionResultPtr result = performMenuAction(action, from);
            // The guard is tested again because the action may have outlived the controller, and
            // openEntitiesInBrowser is a member call.
            if (!guard || !result || !result->hasCompleted())
                return;
            // A QList of document pointers doesn't convert to one of base class pointers, so the
            // copies are moved over one by one.
            QList<Platform::ManagedObject *> copies;
            for (VKTDocument *copy : action->documents())
                copies.append(copy);
            if (!copies.isEmpty())
                openEntitiesInBrowser(copies);
        });
    // No sheet came up, so nothing is registered as the current custom sheet.
    if (!sheet) {
        Platform::Application::shared().beep();
        return;
    }
    setCustomSheet(CustomSheet::DuplicateDocumentsSettings, sheet);
}
