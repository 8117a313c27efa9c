#include "ProjectControllerUI/VKTProjectWindowControlling.h"

#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindow.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

using namespace Qt::StringLiterals;

VKTProjectWindowControlling::VKTProjectWindowControlling(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{ }

VKTProjectWindowControlling::~VKTProjectWindowControlling() = default;

QString VKTProjectWindowControlling::windowTitle() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    QString title = controller ? controller->displayName() : QString();
    if (title.isEmpty())
        title = tr("Untitled");
    if (controller && controller->isEdited())
        title += u" \u2014 "_s + tr("Edited");
    return title;
}

void VKTProjectWindowControlling::updateWindowTitle()
{
    if (isWindowLoaded())
        window()->setWindowTitle(windowTitle());
}

void VKTProjectWindowControlling::showWindow(QObject *sender)
{
    VKTWindowController::showWindow(sender);
    if (!isWindowLoaded())
        return;
    updateWindowTitle();
    QObject::disconnect(m_editedConnection);
    if (auto *windowed = VKTWindowedProjectController::from(projectController().get()))
        m_editedConnection = connect(windowed, &VKTWindowedProjectController::editedChanged, this,
                                     [this] { updateWindowTitle(); });
}

bool VKTProjectWindowControlling::closesTheProject() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    if (!windowed || windowed->isClosing() || windowed->isClosed())
        return false;
    const QList<VKTProjectWindowControlling *> projectWindows
        = windowed->projectWindowControllers();
    return projectWindows.size() == 1 && projectWindows.first() == this;
}

bool VKTProjectWindowControlling::windowShouldClose(Platform::Window *window)
{
    if (!VKTWindowController::windowShouldClose(window))
        return false;
    return !closesTheProject() || projectController()->canClose();
}

void VKTProjectWindowControlling::windowDidClose(Platform::Window *window)
{
    const bool closeProject = closesTheProject();
    const std::shared_ptr<VKTProjectController> controller = projectController();
    QObject::disconnect(m_editedConnection);
    VKTWindowController::windowDidClose(window);
    if (closeProject && controller)
        controller->closeWithDeferredShutdown();
}

QObject *VKTProjectWindowControlling::openDocument(VKTDocument *)
{
    return nullptr;
}

QObject *VKTProjectWindowControlling::openDocumentWithLocator(VKTDocument *, const VKTLocatorPtr &)
{
    return nullptr;
}

QObject *VKTProjectWindowControlling::openQuotation(VKTQuotation *)
{
    return nullptr;
}

QObject *VKTProjectWindowControlling::openMemo(VKTMemo *)
{
    return nullptr;
}

QObject *VKTProjectWindowControlling::openNetwork(VKTNetwork *)
{
    return nullptr;
}

QObject *VKTProjectWindowControlling::openDocumentBesideArea(VKTDocument *document, VKTArea *)
{
    return openDocument(document);
}

QObject *VKTProjectWindowControlling::openSynchroList(VKTSynchroList *)
{
    return nullptr;
}

void VKTProjectWindowControlling::searchWord(const QString &) { }

void VKTProjectWindowControlling::loadWindow()
{
    auto *projectWindow = new VKTProjectWindow;
    projectWindow->resize(800, 600);
    setWindow(projectWindow);
    projectWindow->setWindowTitle(windowTitle());
}
