#include "ProjectControllerUI/VKTProjectWindowController.h"

#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindow.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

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
    if (!isWindowLoaded())
        return;
    window()->setWindowTitle(windowTitle());
    QObject::disconnect(m_editedConnection);
    if (auto *windowed = VKTWindowedProjectController::from(projectController().get()))
        m_editedConnection
            = connect(windowed, &VKTWindowedProjectController::editedChanged, this, [this] {
                  if (isWindowLoaded())
                      window()->setWindowTitle(windowTitle());
              });
}

bool VKTProjectWindowController::closesTheProject() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    if (!windowed || windowed->isClosing() || windowed->isClosed())
        return false;
    const QList<VKTProjectWindowController *> projectWindows = windowed->projectWindowControllers();
    return projectWindows.size() == 1 && projectWindows.first() == this;
}

bool VKTProjectWindowController::windowShouldClose(Platform::Window *window)
{
    if (!VKTWindowController::windowShouldClose(window))
        return false;
    return !closesTheProject() || projectController()->canClose();
}

void VKTProjectWindowController::windowDidClose(Platform::Window *window)
{
    const bool closeProject = closesTheProject();
    const std::shared_ptr<VKTProjectController> controller = projectController();
    QObject::disconnect(m_editedConnection);
    VKTWindowController::windowDidClose(window);
    if (closeProject && controller)
        controller->closeWithDeferredShutdown();
}

void VKTProjectWindowController::loadWindow()
{
    auto *projectWindow = new VKTProjectWindow;
    projectWindow->resize(800, 600);
    setWindow(projectWindow);
    projectWindow->setWindowTitle(windowTitle());
}
