/*
 * Connects the project controllers to the concrete dialogs. For rename, change-user and add-user
 * the caller first obtains a controller from a make method and later passes it back to the
 * matching show method, which checks its type before use. The password sheet has no make method:
 * its controller is created, shown and disposed of within one request.
 */
#include "ShellUI/VKTShellProjectSheets.h"

#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ShellUI/VKTAddUserWindowController.h"
#include "ShellUI/VKTChangeUserWindowController.h"
#include "ShellUI/VKTRenameProjectWindowController.h"
#include "ShellUI/VKTSetPasswordWindowController.h"

#include <QPointer>

void VKTShellProjectSheets::install()
{
    VKTWindowedProjectController::setProjectSheets(std::make_shared<VKTShellProjectSheets>());
}

VKTWindowController *VKTShellProjectSheets::makeRenameProjectSheet()
{
    return new VKTRenameProjectWindowController();
}

void VKTShellProjectSheets::showRenameProjectSheet(VKTWindowController *sheet,
                                                   VKTProjectProxy *projectProxy,
                                                   Platform::Window *window)
{
    // qobject_cast gives null for a null sheet and for one of another class, so a mismatched pair
    // does nothing. The empty handler means the outcome is not reported back.
    if (auto *rename = qobject_cast<VKTRenameProjectWindowController *>(sheet);
        rename && projectProxy && window)
        rename->showSheetWithProjectProxy(projectProxy, window, {});
}

VKTWindowController *VKTShellProjectSheets::makeChangeUserSheet()
{
    return new VKTChangeUserWindowController();
}

void VKTShellProjectSheets::showChangeUserSheet(VKTWindowController *sheet, VKTProject *project,
                                                Platform::Window *window)
{
    if (auto *change = qobject_cast<VKTChangeUserWindowController *>(sheet);
        change && project && window)
        change->showSheetWithProject(project, window, {});
}

VKTWindowController *VKTShellProjectSheets::makeAddUserSheet()
{
    return new VKTAddUserWindowController();
}

void VKTShellProjectSheets::showAddUserSheet(VKTWindowController *sheet, VKTProject *project,
                                             Platform::Window *window,
                                             std::function<void(VKTUser *user)> done)
{
    auto *add = qobject_cast<VKTAddUserWindowController *>(sheet);
    // A request that cannot be shown is answered at once with a null user, so the caller is not
    // left waiting.
    if (!add || !project || !window) {
        if (done)
            done(nullptr);
        return;
    }
    add->showSheetWithProject(project, window, std::move(done));
}

void VKTShellProjectSheets::showSetPasswordSheet(
    const QUuid &projectUUID, const QByteArray &passwordHash, Platform::Window *window,
    std::function<void(bool accepted, const QString &password)> done)
{
    if (!window || projectUUID.isNull())
        return;
    // A new sheet for every request, kept only while it shows.
    auto *sheet = new VKTSetPasswordWindowController();
    const QPointer<VKTSetPasswordWindowController> guard(sheet);
    // showSheetWithProjectUUID() asserts that the hash is not null. QByteArray("") is empty but
    // not null, so a project without a hash passes that check.
    sheet->showSheetWithProjectUUID(
        projectUUID, passwordHash.isNull() ? QByteArray("") : passwordHash, window,
        [guard, done = std::move(done)](bool accepted, const QString &password) {
            if (done)
                done(accepted, password);
            // Deletion is deferred because this handler is called from the controller's own
            // callback, which still runs finish() on it afterwards.
            if (guard)
                guard->deleteLater();
        });
}
