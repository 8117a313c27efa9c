#include "ShellUI/VKTMergeUserWindowController.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include <QCoreApplication>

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

void VKTMergeUserWindowController::done(QObject *)
{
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
