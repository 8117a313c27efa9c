// Saved project state: arbitrary bytes, read as a property list, are restored into a displayed
// project controller without a store (so nothing the state names can be found) that has its
// project window, whose own layout reader ("Frame", "PrimaryArea", "AreaHost") reads the
// windows' states. Restoring never crashes, makes no window but the project windows the state
// asks for and at most one project inspector, and the state written afterwards is a property
// list again.

#include "Platform/Archiving/PropertyList.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"

#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

QApplication &projectStateFuzzApplication()
{
    static int argc = 1;
    static char name[] = "ProjectStateFuzzer";
    static char *argv[] = { name, nullptr };
    static QApplication *application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        VKTProjectWindowController::install();
        return new QApplication(argc, argv);
    }();
    return *application;
}

class ProjectStateFuzzProject : public VKTWindowedProjectController
{
public:
    ProjectStateFuzzProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

qsizetype projectWindowEntries(const QVariant &value)
{
    const QVariant windows = value.toMap().value(QStringLiteral("WindowControllers"));
    if (value.typeId() != QMetaType::QVariantMap || windows.typeId() != QMetaType::QVariantList)
        return 0;
    qsizetype count = 0;
    for (const QVariant &entry : windows.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap
            && entry.toMap().value(QStringLiteral("Type")).typeId() == QMetaType::QString
            && entry.toMap().value(QStringLiteral("Type")).toString()
                == QLatin1StringView("ProjectWindowController"))
            ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    projectStateFuzzApplication();
    const QVariant value = Platform::PropertyList::fromData(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    const auto project = std::make_shared<ProjectStateFuzzProject>();
    std::unique_ptr<VKTProjectWindowControlling> first(project->createProjectWindowController());
    project->restoreStateWithData(value);

    const QList<VKTWindowController *> registered = project->windowControllers();
    // The project windows the state asks for, and at most one project inspector.
    const qsizetype inspectors = project->activeProjectInspectorWindowController() ? 1 : 0;
    if (registered.size() != project->projectWindowControllers().size() + inspectors)
        std::abort();
    if (registered.size() > std::max<qsizetype>(1, projectWindowEntries(value)) + inspectors)
        std::abort();
    if (!project->globalFilters().isEmpty())
        std::abort();
    const QVariant saved = project->stateDataForRestoration();
    if (Platform::PropertyList::toData(saved, Platform::PropertyList::Format::Binary).isEmpty())
        std::abort();
    for (VKTWindowController *controller : registered) {
        controller->close();
        if (controller != first.get())
            delete controller;
    }
    return 0;
}
