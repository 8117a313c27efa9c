// The project's exchange files of codes and groups: the REFI-QDA codebook and the document
// groups spreadsheet, each asked for in a save panel and written by its action.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTExportCodebookAction.h"
#include "Exports/VKTExportDocumentGroupsAction.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"

using namespace Qt::StringLiterals;

namespace {

// Exports the project's codebook to a qdc file and its document groups to an xlsx file. Each
// command shows a save panel on the project's window, and beeps if there is no window to carry it.
// An accepted panel passes its path as a file URL to the matching perform method, which runs the
// export action through performCommandAction() and returns whether it completed. The perform
// methods check for a project themselves, because the panel's answer comes after the command has
// started.
QString codebookExportsLocalized(const char *english)
{
    // The English text serves both as the lookup key and as the fallback value.
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

QString VKTWindowedProjectController::projectNameForExports() const
{
    // Without a project the controller's display name stands in, so the panels still get a name to
    // suggest.
    return project() ? project()->name() : displayName();
}

bool VKTWindowedProjectController::performCodebookExport(const QUrl &url, QObject *sender)
{
    if (!project()) {
        Platform::Application::shared().beep();
        return false;
    }
    const VKTActionResultPtr result
        = performCommandAction(std::make_shared<VKTExportCodebookAction>(project(), url), sender);
    // A null result counts as a failed export, just like an action that did not complete.
    return result && result->hasCompleted();
}

void VKTWindowedProjectController::exportCodebook(QObject *sender)
{
    Platform::Window *sheetWindow = windowForSheet();
    if (!sheetWindow) {
        Platform::Application::shared().beep();
        return;
    }
    auto panel = std::make_shared<Platform::SavePanel>();
    // The name is made filesystem compatible after it is put together, so the translated word is
    // covered too. A project named Study suggests "Study - Codebook" in English.
    panel->setNameFieldStringValue(VKTAdditions::vkt_filesystemCompatibleString(
        u"%1 - %2"_s.arg(projectNameForExports(), codebookExportsLocalized("Codebook"))));
    panel->setNameFieldLabel(codebookExportsLocalized("Export as:"));
    panel->setAllowedFileTypes({ u"qdc"_s });
    // The handler holds a plain this pointer, so it tests this guard before it touches any member;
    // the guard turns null once the controller is destroyed.
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, sheetWindow, [this, guard, from, panel](Platform::ModalResponse response) {
            if (!guard || response != Platform::ModalResponseOK)
                return;
            performCodebookExport(QUrl::fromLocalFile(panel->path()), from);
        });
}

bool VKTWindowedProjectController::performDocumentGroupsExport(const QUrl &url, QObject *sender)
{
    if (!project()) {
        Platform::Application::shared().beep();
        return false;
    }
    const VKTActionResultPtr result = performCommandAction(
        std::make_shared<VKTExportDocumentGroupsAction>(project(), url), sender);
    return result && result->hasCompleted();
}

void VKTWindowedProjectController::exportDocumentGroups(QObject *sender)
{
    Platform::Window *sheetWindow = windowForSheet();
    if (!sheetWindow) {
        Platform::Application::shared().beep();
        return;
    }
    auto panel = std::make_shared<Platform::SavePanel>();
    // The placeholder is filled in after translation, so a translation may put the project name
    // anywhere in the text. Study gives "Study - Document Groups Export" in English.
    panel->setNameFieldStringValue(
        codebookExportsLocalized("%@ - Document Groups Export")
            .replace(u"%@"_s,
                     VKTAdditions::vkt_filesystemCompatibleString(projectNameForExports())));
    panel->setNameFieldLabel(codebookExportsLocalized("Export as:"));
    panel->setAllowedFileTypes({ u"xlsx"_s });
    // As in exportCodebook(), the guard covers a controller destroyed while the panel is open, and
    // the sender is tracked the same way, becoming null if it goes away.
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetModalForWindow(
        *panel, sheetWindow, [this, guard, from, panel](Platform::ModalResponse response) {
            if (!guard || response != Platform::ModalResponseOK)
                return;
            performDocumentGroupsExport(QUrl::fromLocalFile(panel->path()), from);
        });
}
