#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Externals/WZFoundation/Windows/WZWindowController.h"
#include "InterfaceUI/VKTEditorHost.h"
#include "Platform/AppKit/Window.h"

#include <functional>
#include <memory>

class VKTProjectController;
class VKTUndoManager;

namespace Platform {
class Error;
class Responder;
} // namespace Platform

/*!
    \brief The base of every window controller of the program: the editor commit protocol of
    VKTEditorHost, and the window's tie to its project (undo manager, error presentation, the
    project controller told when the window has closed).

    A subclass names its interface with windowNibName() (the builder registered with
    Platform::Nib) or builds the window in loadWindow().

    Closing: a user close while editing starts an asynchronous commit and refuses; when the
    commit succeeds the window is asked to close again (performClose(), on the next pass of the
    run loop), a failed commit leaves it open. After the window has closed, the project
    controller is told (windowControllerDidClose()), whose registry lets this controller go.

    Errors: presentError() passes the error through willPresentError() and, with a project
    controller, to the library controller's presentation, which the headless project controller
    hands every error to; without one, to the kit's presentation (an alert, or a sheet).

    "editing" is key-value observable. The controller is VKTProjectControllerProviding (the
    action pipeline finds its project) and names itself in usage events by its class name.

    \note Main thread only. A controller destroyed while its window is still visible reports the
    soft assertion "Window of %@ is still visible during dealloc".
*/
class VKTWindowController : public WZWindowController,
                            public VKTEditorHost,
                            public VKTProjectControllerProviding,
                            public VKTMetricsNaming
{
    Q_OBJECT
    TAVREL_OBJECT(VKTWindowController, WZWindowController)

public:
    explicit VKTWindowController(Platform::Window *window = nullptr, QObject *parent = nullptr);
    explicit VKTWindowController(const QString &windowNibName, QObject *parent = nullptr);
    ~VKTWindowController() override;

    // The interface loaded by loadWindow(); by default the name given to the constructor.
    virtual QString windowNibName() const;

    // --- Project ---
    std::shared_ptr<VKTProjectController> projectController() const override;
    void setProjectController(const std::shared_ptr<VKTProjectController> &projectController);
    // The project controller's undo manager; none outside a project.
    VKTUndoManager *undoManager() const;
    // The project's undo manager (undoManager()), for the window's Undo and Redo.
    Platform::UndoManager *windowWillReturnUndoManager(Platform::Window *window) const override;

    // --- Errors ---
    // The hook every presentation passes the error through; unchanged by default.
    virtual Platform::Error willPresentError(const Platform::Error &error) const;
    // Application-modal; true when a recovery succeeded.
    virtual bool presentError(const Platform::Error &error);
    // As a sheet on \a window (application-modal without one); \a completion (may be empty) gets
    // whether a recovery succeeded.
    virtual void presentError(const Platform::Error &error, Platform::Window *window,
                              std::function<void(bool didRecover)> completion);

    // The presentation of an error raised at \a responder (a view, a view controller): the first
    // VKTWindowController along its chain presents it; without one the kit's presentation.
    static bool presentErrorFromResponder(Platform::Responder *responder,
                                          const Platform::Error &error);
    static void presentErrorFromResponder(Platform::Responder *responder,
                                          const Platform::Error &error, Platform::Window *window,
                                          std::function<void(bool didRecover)> completion);

    // --- Window delegate ---
    bool windowShouldClose(Platform::Window *window) override;
    void windowDidClose(Platform::Window *window) override;

    // --- VKTMetricsNaming ---
    QString vkt_nameForMetrics() const override;

    // "editing" (no compaction).
    bool editingValue() const { return hasLiveEditors(); }

protected:
    void loadWindow() override;
    Platform::Responder *editorHostResponder() override { return this; }
    void editingWillChange() override;
    void editingDidChange() override;

private:
    std::weak_ptr<VKTProjectController> m_projectController;
};
