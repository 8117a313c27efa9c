#pragma once

#include "Areas/VKTAreaHost.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPointer>

#include <memory>

class VKTInspectorArea;
class VKTInspectorWindow;
class VKTManagedObjectContext;

/*!
    \brief The project's floating inspector: a VKTInspectorWindow whose area host holds one
    inspector area with the project as its fixed selection, so it shows the project pane
    (without its title) and the comment pane of the project.

    The project controller makes it (createProjectInspectorWindowController(), with the
    project's result type, the project and the main context), finds it again by its result type
    and shows it for "showProjectInfo:"; install() registers the kind. The window's minimum size
    follows the area's ("minSize" and "maxSize", deferred to one update per pass), and a smaller
    window grows to it.

    Saved state: "Frame" (the window's frame, "{{x, y}, {w, h}}") and "AreaHost" (the host's own
    state, when it has one). A restored frame applies only with a positive width and height and
    moves onto a screen when it lies on none; garbage, a zero or negative size, and an "AreaHost"
    that is no dictionary are ignored. Moving or resizing marks the state out of date.

    Once its window has closed and the controller has left its project, it deletes itself on a
    later pass: nothing else owns it.

    \note Main thread only.
*/
class VKTInspectorWindowController : public VKTWindowController,
                                     public VKTAreaHostDelegate,
                                     public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTInspectorWindowController(QObject *parent = nullptr);
    ~VKTInspectorWindowController() override;

    // Registers the kind "VKTInspectorWindowController" with the project windows. Once.
    static void install();

    QString windowNibName() const override
    {
        return QStringLiteral("VKTInspectorWindowController");
    }

    // Both are the project's: the controller never keeps them past the project's life.
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    VKTProject *project() const { return m_project.get(); }
    void setProject(VKTProject *project) { m_project = project; }
    VKTResultType resultType() const { return m_resultType; }
    void setResultType(const VKTResultType &resultType) { m_resultType = resultType; }

    VKTAreaHost *areaHost() const { return m_areaHost; }
    // The area the window shows; null until the window loaded, or without a project
    // controller.
    VKTInspectorArea *inspectorArea() const;
    VKTInspectorWindow *inspectorWindow() const;

    void updateMinimumSize();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    void windowDidClose(Platform::Window *window) override;

protected:
    void windowDidLoad() override;

private:
    static QWidget *buildWindow(VKTInspectorWindowController *owner);
    void makeInspectorArea();

    std::weak_ptr<VKTManagedObjectContext> m_context;
    Platform::WeakRef<VKTProject> m_project;
    VKTResultType m_resultType;
    QPointer<VKTAreaHost> m_areaHost;
};
