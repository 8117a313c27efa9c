/*
 * Imports chosen HTML files as text documents or as memos. Both commands share one function for
 * the open panel and differ in the action they build from the files and in how they open a single
 * result. The work after the panel runs in its completion handler, so the commands return before
 * anything is imported.
 */
#include "DataImportUI/VKTDirectImportCommands.h"

#include "DataImport/VKTDirectMemoImportAction.h"
#include "DataImport/VKTDirectTextDocumentImportAction.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace VKTDirectImportCommands {

namespace {

// The HTML files chosen on a sheet, handed to \a chosen in the panel's order.
void directChooseFiles(
    VKTWindowedProjectController &controller,
    std::function<void(VKTWindowedProjectController &, const QList<QUrl> &)> chosen)
{
    // Checked before the panel is made, since the sheet needs a window and the action a project.
    Platform::Window *window = controller.windowForSheet();
    if (!controller.project() || !window)
        return Platform::Application::shared().beep();
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(true);
    panel->setAllowedFileTypes({ u"html"_s, u"htm"_s });
    // The controller can go away while the sheet is open. The handler captures this guard, and
    // also the panel's shared pointer, which keeps the panel alive until its paths have been read.
    const QPointer<VKTWindowedProjectController> guard(&controller);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, window, [guard, panel, chosen](Platform::ModalResponse response) {
            // The project is tested again because it may have gone since the panel was opened.
            if (!guard || response != Platform::ModalResponseOK || !guard->project())
                return;
            QList<QUrl> urls;
            for (const QString &path : panel->paths())
                urls.append(QUrl::fromLocalFile(path));
            if (!urls.isEmpty())
                chosen(*guard, urls);
        });
}

} // namespace

void importDocumentsDirect(VKTWindowedProjectController &controller, QObject *sender)
{
    // The sender may be destroyed before the panel ends; the action then runs with a null sender.
    const QPointer<QObject> from(sender);
    directChooseFiles(
        controller, [from](VKTWindowedProjectController &on, const QList<QUrl> &urls) {
            const auto action
                = std::make_shared<VKTDirectTextDocumentImportAction>(on.project(), urls);
            const VKTActionResultPtr result = on.performRegisteredCommandAction(action, from);
            // What counts is the number of documents made, not of files chosen: two documents open
            // nothing, one is opened even if several files were picked. A null or incomplete
            // result opens nothing.
            if (result && result->hasCompleted() && action->documents().size() == 1)
                on.openDocument(action->documents().first(), true);
        });
}

void importMemosDirect(VKTWindowedProjectController &controller, QObject *sender)
{
    const QPointer<QObject> from(sender);
    directChooseFiles(
        controller, [from](VKTWindowedProjectController &on, const QList<QUrl> &urls) {
            const auto action = std::make_shared<VKTDirectMemoImportAction>(on.project(), urls);
            const VKTActionResultPtr result = on.performRegisteredCommandAction(action, from);
            // The same rule as for documents, applied to the memos made.
            if (result && result->hasCompleted() && action->memos().size() == 1)
                on.openMemo(action->memos().first(), true);
        });
}

} // namespace VKTDirectImportCommands
