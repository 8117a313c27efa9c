#include "ProjectControllerUI/VKTProjectWindowController.h"

#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindow.h"

using namespace Qt::StringLiterals;

VKTProjectWindowController::VKTProjectWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{ }

VKTProjectWindowController::~VKTProjectWindowController() = default;

QString VKTProjectWindowController::windowTitle() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    QString title = controller ? controller->displayName() : QString();
    if (title.isEmpty())
        title = tr("Untitled");
    if (controller && controller->isEdited())
        title += u" \u2014 "_s + tr("Edited");
    return title;
}

void VKTProjectWindowController::showWindow(QObject *sender)
{
    VKTWindowController::showWindow(sender);
    if (isWindowLoaded())
        window()->setWindowTitle(windowTitle());
}

void VKTProjectWindowController::loadWindow()
{
    auto *projectWindow = new VKTProjectWindow;
    projectWindow->resize(800, 600);
    setWindow(projectWindow);
    projectWindow->setWindowTitle(windowTitle());
}
