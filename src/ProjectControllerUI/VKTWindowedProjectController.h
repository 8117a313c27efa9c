#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Platform/AppKit/Responder.h"
#include "ProjectController/VKTProjectController.h"

#include <QList>
#include <QObject>
#include <QPointer>

class VKTWindowController;

namespace Platform {
class Window;
}

/*!
    \brief The project controller of every displayed opening: the core controller with the
    project's windows.

    install() makes VKTProjectController::make() build this class for every opening that is not
    headless; headless openings keep the core class, for which from() answers null.

    Registry: every window controller of the project is registered here, at most once, in the
    order added. A registered controller has this project controller as its project controller
    and next responder; adding a controller of another project moves it here (the other project
    lets it go first), and a controller leaves when its window closes. Every change of the
    registry marks the restorable state invalid.

    Sheets and HUD messages: windowForSheet() is the window of this project on which sheets and
    alerts appear (a sheet already shown there gets the new one on top); windowForHUD() the window
    over which HUD messages appear, never a panel.

    \note Main thread only. Held by std::shared_ptr, as every project controller.
*/
class VKTWindowedProjectController : public QObject,
                                     public VKTProjectController,
                                     public Platform::Responder,
                                     public VKTProjectControllerProviding
{
    Q_OBJECT

public:
    // Installs the maker of displayed openings.
    static void install();
    // \a controller as this class, or null (headless, or none).
    static VKTWindowedProjectController *from(VKTProjectController *controller);

    ~VKTWindowedProjectController() override;

    QObject *responderObject() override { return this; }
    std::shared_ptr<VKTProjectController> projectController() const override;

    // --- Registry ---
    QList<VKTWindowController *> windowControllers() const;
    // The registry set as a whole: controllers new to it join the project, those gone leave it.
    void setWindowControllers(const QList<VKTWindowController *> &windowControllers);
    // Hard parameter assertion "windowController".
    void addWindowController(VKTWindowController *windowController);
    void removeWindowController(VKTWindowController *windowController);
    void addWindowControllersFromArray(const QList<VKTWindowController *> &windowControllers);
    void removeWindowControllersInArray(const QList<VKTWindowController *> &windowControllers);
    // The first registered controller of \a window, unless it is a project window's.
    void removeWindowControllerForWindow(Platform::Window *window);
    void windowControllerDidClose(QObject *windowController) override;

    // Sends showWindow() with this controller as sender to every registered controller.
    void showWindows() override;

    // --- Sheet and HUD windows ---
    Platform::Window *windowForSheet() const;
    Platform::Window *windowForHUD() const;
    // Whether sheets of the project may appear on \a controller's window: the project window,
    // the managers, explorers and the query tool (by class name, with their subclasses).
    static bool acceptsSheetsOn(const VKTWindowController *controller);

protected:
    VKTWindowedProjectController(VKTProjectProxy *projectProxy,
                                 VKTProjectControllerOptions options);

private:
    void windowControllersDidChange(const QList<VKTWindowController *> &added,
                                    const QList<VKTWindowController *> &removed);
    bool isRegisteredWindow(const Platform::Window *window) const;

    QList<QPointer<VKTWindowController>> m_windowControllers;
};
