/*
 * Asks, in a sheet, which user inherits the work of users about to be deleted.
 * installAsHeirPrompt() hands askForHeir() to the delete action; askForHeir() shows a short-lived
 * dialog and turns its asynchronous answer into a return value with a local event loop. done() and
 * validateUserInterfaceItem() both consult isMergeOfUsersAvailable(), so OK cannot end the sheet
 * where the merge is absent.
 */
#include "ShellUI/VKTMergeUserWindowController.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include "ProjectController/VKTProjectController.h"

#include <QCoreApplication>
#include <QEventLoop>

using namespace Qt::StringLiterals;

VKTMergeUserWindowController::VKTMergeUserWindowController(QObject *parent)
    : VKTUserChoiceWindowController(
        u"VKTMergeUserWindowController"_s,
        QCoreApplication::translate("VKTMergeUserWindowController", "Merge Users"),
        QCoreApplication::translate("VKTMergeUserWindowController",
                                    "Choose the user who takes over the work of the users "
                                    "that are deleted."),
        parent)
{ }

VKTMergeUserWindowController::~VKTMergeUserWindowController() = default;

Platform::ObjectID
VKTMergeUserWindowController::askForHeir(const VKTDeleteUsersAction::HeirRequest &request)
{
    VKTProject *project
        = request.projectController ? request.projectController->project() : nullptr;
    auto *window = qobject_cast<Platform::Window *>(request.window);
    if (!project || !window)
        return {};
    VKTMergeUserWindowController dialog;
    dialog.setExcludedUserIDs(request.deletedUserIDs);
    // Stays a default ObjectID when the handler gets a null user, so cancelling returns the same
    // value as a missing project or window.
    Platform::ObjectID heir;
    bool ended = false;
    QEventLoop loop;
    dialog.showSheetWithProject(project, window, [&](VKTUser *user) {
        if (user)
            heir = user->objectID();
        ended = true;
        loop.quit();
    });
    // A quit() sent before exec() has no effect, so if the handler has already run, entering the
    // loop would wait forever.
    if (!ended)
        loop.exec();
    return heir;
}

void VKTMergeUserWindowController::installAsHeirPrompt()
{
    VKTDeleteUsersAction::setHeirPrompt(&VKTMergeUserWindowController::askForHeir);
}

void VKTMergeUserWindowController::done(QObject *)
{
    // The sheet stays open after the beep, so another user can still be chosen.
    if (!user() || !isMergeOfUsersAvailable()) {
        Platform::Application::shared().beep();
        return;
    }
    endSheetWithReturnCode(Platform::ModalResponseOK);
}

bool VKTMergeUserWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == u"done:"_s && !isMergeOfUsersAvailable())
        return false;
    return VKTUserChoiceWindowController::validateUserInterfaceItem(item);
}
