// The project inspector window's saved state: arbitrary bytes, read as a property list, are
// restored into the window of a displayed project controller without a store. Restoring never
// crashes, never applies a frame without a positive, finite size within the largest coordinate,
// keeps the window at least its minimum size and its area in its host, and the state written
// afterwards is a property list again.

#include "InspectorsUI/VKTInspectorArea.h"
#include "InspectorsUI/VKTInspectorWindowController.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "Platform/Archiving/PropertyList.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

QApplication &inspectorWindowFuzzApplication()
{
    static int argc = 1;
    static char name[] = "InspectorWindowStateFuzzer";
    static char *argv[] = { name, nullptr };
    static QApplication *application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        VKTInspectorWindowController::install();
        return new QApplication(argc, argv);
    }();
    return *application;
}

class InspectorWindowFuzzProject : public VKTWindowedProjectController
{
public:
    InspectorWindowFuzzProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    inspectorWindowFuzzApplication();
    const QVariant value = Platform::PropertyList::fromData(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;

    const auto project = std::make_shared<InspectorWindowFuzzProject>();
    std::unique_ptr<VKTInspectorWindowController> inspector(
        qobject_cast<VKTInspectorWindowController *>(
            project->createProjectInspectorWindowController()));
    if (!inspector)
        std::abort();
    const QRect built = inspector->window()->geometry();
    inspector->restoreStateWithData(value.toMap());

    const QRect frame = inspector->window()->geometry();
    if (frame != built) {
        if (frame.width() <= 0 || frame.height() <= 0)
            std::abort();
        if (frame.width() > VKTMaximumFrameCoordinate || frame.height() > VKTMaximumFrameCoordinate)
            std::abort();
    }
    if (frame.width() < inspector->window()->minimumWidth()
        || frame.height() < inspector->window()->minimumHeight())
        std::abort();
    if (!inspector->areaHost() || inspector->areaHost()->area() != inspector->inspectorArea()
        || !inspector->inspectorArea())
        std::abort();
    const std::optional<QVariantMap> saved = inspector->stateDataForRestoration();
    if (!saved
        || Platform::PropertyList::toData(*saved, Platform::PropertyList::Format::Binary).isEmpty())
        std::abort();
    project->removeWindowController(inspector.get());
    return 0;
}
