// Closing the project of research scale (BenchScaleProject.h) with ten registered windows (its
// project window and nine managers, stand-ins with a state of their own) and reopening it with
// its saved windows, offscreen. The close is timed from the request to the closed project (the
// save of the unchanged project and the windows closed; the background check of the opening has
// ended before); the reopening from the request to the usable project with every saved window
// back and shown. The store check of the opening is measured apart on a store manager of its
// own: "store_check_ms", beside "reopen_ms" that includes it. "windows": the windows that came
// back shown, the managers with their state (ten).

#include "BenchHome.h"
#include "BenchScaleProject.h"

#include "ProjectControllerUI/StandInWindowControllers.h"

#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr VKTProjectControllerOptions DisplayedOpening = VKTProjectControllerOptionSkipPassword;

// What the nine managers list: six kinds of entities and three kinds of groups.
const std::array<VKTResultType, 9> &managedResultTypes()
{
    static const std::array<VKTResultType, 9> types {
        VKTResultTypeWithEntityType(VKTEntityTypeDocument),
        VKTResultTypeWithEntityType(VKTEntityTypeUser),
        VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
        VKTResultTypeWithEntityType(VKTEntityTypeMemo),
        VKTResultTypeWithEntityType(VKTEntityTypeTag),
        VKTResultTypeWithEntityType(VKTEntityTypeNetwork),
        VKTResultTypeWithItemEntityType(VKTEntityTypeDocument),
        VKTResultTypeWithItemEntityType(VKTEntityTypeMemo),
        VKTResultTypeWithItemEntityType(VKTEntityTypeTag),
    };
    return types;
}

// The project window's kind and the managers' kind, with their saved keys.
void registerWindowKinds()
{
    VKTProjectWindowKinds::registerProjectWindowKind();
    VKTProjectWindowKind managers;
    managers.keyOf = [](const VKTWindowController *controller) {
        VKTWindowKindKey key;
        key.resultType
            = static_cast<const VKTEntityBrowserWindowController *>(controller)->resultType;
        return key;
    };
    managers.make = [](VKTWindowedProjectController &, const VKTWindowKindKey &key) {
        auto *manager = new RestorableManager;
        manager->resultType = key.resultType.value_or(manager->resultType);
        return manager;
    };
    managers.writeKeys = [](const VKTWindowController *controller) {
        return QVariantMap {
            { u"ResultType"_s,
              VKTResultTypeToDictionary(
                  static_cast<const VKTEntityBrowserWindowController *>(controller)->resultType) }
        };
    };
    managers.readKey = [](VKTWindowedProjectController &,
                          const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
        const QVariant value = entry.value(u"ResultType"_s);
        if (value.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        VKTWindowKindKey key;
        key.resultType = VKTResultTypeFromDictionary(value.toMap());
        return key;
    };
    VKTProjectWindowKinds::registerKind("VKTEntityBrowserWindowController", managers);
}

QList<QPointer<VKTWindowController>> registeredWindows(VKTWindowedProjectController &project)
{
    QList<QPointer<VKTWindowController>> windows;
    for (VKTWindowController *controller : project.windowControllers())
        windows.append(controller);
    return windows;
}

// The registered windows that are shown, the managers with their own state back.
int restoredWindows(VKTWindowedProjectController &project)
{
    int restored = 0;
    for (VKTWindowController *controller : project.windowControllers()) {
        const auto *manager = qobject_cast<RestorableManager *>(controller);
        restored += controller->isWindowLoaded() && controller->window()->isVisible()
                && (!manager || !manager->sort.isEmpty())
            ? 1
            : 0;
    }
    return restored;
}

// The window controllers of a closed project: nobody else holds them.
void release(QList<QPointer<VKTWindowController>> &windows)
{
    for (const QPointer<VKTWindowController> &controller : std::as_const(windows))
        delete controller.data();
    windows.clear();
    QCoreApplication::processEvents();
}

// The research-scale project opened with its windows' controller; null (the benchmark skipped)
// when it cannot be made or opened.
std::shared_ptr<VKTProjectController> openDisplayed(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return nullptr;
    }
    VKTWindowedProjectController::install();
    std::shared_ptr<VKTProjectController> controller = project.open(DisplayedOpening);
    if (!VKTWindowedProjectController::from(controller.get())) {
        state.SkipWithError("the project did not open with its windows");
        if (controller)
            project.close(controller);
        return nullptr;
    }
    return controller;
}

void BM_CloseAndReopenWithTenWindows(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    registerWindowKinds();
    std::shared_ptr<VKTProjectController> controller = openDisplayed(state);
    if (!controller) {
        VKTProjectWindowKinds::unregisterKind("VKTEntityBrowserWindowController");
        return;
    }
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    windowed->makeWindowControllers();
    int sort = 0;
    for (const VKTResultType &type : managedResultTypes()) {
        VKTWindowKindKey key;
        key.resultType = type;
        auto *manager = static_cast<RestorableManager *>(
            windowed->createWindowControllerOfKind("VKTEntityBrowserWindowController", key));
        manager->sort = u"column %1"_s.arg(++sort);
    }
    for (VKTWindowController *window : windowed->windowControllers())
        window->showWindow(nullptr);
    const int registered = int(windowed->windowControllers().size());

    qint64 closeTotal = 0;
    qint64 reopenTotal = 0;
    qint64 checkTotal = 0;
    int restored = 0;
    for (auto _ : state) {
        QList<QPointer<VKTWindowController>> windows = registeredWindows(*windowed);
        // The full check the opening started is not the close's work.
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        const QVariant saved = windowed->stateDataForRestoration();
        QElapsedTimer timer;
        timer.start();
        project.close(controller);
        const qint64 closed = timer.nsecsElapsed();
        const bool wasClosed = controller->isClosed() && windowed->windowControllers().isEmpty();
        windowed = nullptr;
        controller.reset();
        release(windows);
        if (!wasClosed) {
            state.SkipWithError("the project did not close with its windows");
            break;
        }

        Platform::Error error;
        auto store = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
            project.uuid, VKTResourceManager::sharedResourceManager().applicationDataURL(), 0);
        timer.restart();
        const bool sound = store->check(&error);
        const qint64 checked = timer.nsecsElapsed();
        store.reset();
        if (!sound) {
            state.SkipWithError(
                qPrintable(u"the store check failed: "_s + error.debugDescription()));
            break;
        }

        timer.restart();
        controller = project.open(DisplayedOpening);
        windowed = VKTWindowedProjectController::from(controller.get());
        if (windowed) {
            windowed->makeWindowControllers();
            windowed->restoreStateWithData(saved);
        }
        const qint64 reopened = timer.nsecsElapsed();
        if (!windowed) {
            state.SkipWithError("the project did not reopen with its windows");
            break;
        }
        restored = restoredWindows(*windowed);
        closeTotal += closed;
        checkTotal += checked;
        reopenTotal += reopened;
        state.SetIterationTime(double(closed + reopened) / 1e9);
    }
    if (controller) {
        QList<QPointer<VKTWindowController>> windows;
        if (windowed)
            windows = registeredWindows(*windowed);
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        project.close(controller);
        controller.reset();
        release(windows);
    }
    VKTProjectWindowKinds::unregisterKind("VKTEntityBrowserWindowController");

    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["close_ms"] = double(closeTotal) / 1e6 / iterations;
    state.counters["reopen_ms"] = double(reopenTotal) / 1e6 / iterations;
    state.counters["store_check_ms"] = double(checkTotal) / 1e6 / iterations;
    // The reopening beyond its store check.
    state.counters["reopen_beyond_check_ms"] = double(reopenTotal - checkTotal) / 1e6 / iterations;
    state.counters["registered"] = registered;
    state.counters["windows"] = restored;
}
BENCHMARK(BM_CloseAndReopenWithTenWindows)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

class ValidatingProject : public VKTWindowedProjectController
{
public:
    ValidatingProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// A validated item with a menu item as its sender, as the main menu validates.
class BenchMenuItem : public Platform::UserInterfaceItem
{
public:
    explicit BenchMenuItem(const QString &selector)
        : m_item(selector, selector)
    { }
    QString action() const override { return m_item.selector(); }
    QObject *senderObject() override { return &m_item; }

private:
    Platform::MenuItem m_item;
};

// The validation of every project command of the main menu, as when the menus open (goal: under
// 5 ms): "validation_us" for all items, beside "lookup_us", the same number of answers looked up
// in a hash of the actions (the least any validation by action does).
void BM_ValidateProjectCommands(benchmark::State &state)
{
    const auto project = std::make_shared<ValidatingProject>();
    QStringList selectors { u"saveProject:"_s,           u"changePassword:"_s,
                            u"removePassword:"_s,        u"renameDocument:"_s,
                            u"deleteDocuments:"_s,       u"openTagTree:"_s,
                            u"convertMemoToDocument:"_s, u"importDocuments:"_s,
                            u"importLinkedDocuments:"_s, u"importDocumentsDirect:"_s,
                            u"importMemosDirect:"_s,     u"newWindow:"_s,
                            u"showProjectInfo:"_s };
    for (const QString &selector : VKTWindowedProjectController::unavailableCommands())
        selectors.append(selector);
    std::vector<std::unique_ptr<BenchMenuItem>> items;
    QHash<QString, bool> answers;
    for (const QString &selector : std::as_const(selectors)) {
        items.push_back(std::make_unique<BenchMenuItem>(selector));
        answers.insert(selector, true);
    }
    qint64 validation = 0;
    qint64 lookup = 0;
    int enabled = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const auto &item : items)
            enabled += project->validateUserInterfaceItem(*item) ? 1 : 0;
        const qint64 once = timer.nsecsElapsed();
        validation += once;
        timer.restart();
        for (const QString &selector : std::as_const(selectors))
            enabled += answers.value(selector) ? 1 : 0;
        lookup += timer.nsecsElapsed();
        state.SetIterationTime(double(once) / 1e9);
    }
    benchmark::DoNotOptimize(enabled);
    const double iterations = double(state.iterations());
    state.counters["items"] = double(items.size());
    state.counters["validation_us"] = double(validation) / 1e3 / iterations;
    state.counters["lookup_us"] = double(lookup) / 1e3 / iterations;
}
BENCHMARK(BM_ValidateProjectCommands)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The context menu of 1,000 codes of the research-scale project in a code manager (goal: under
// 10 ms): "menu_us" to build the items and delete them again, beside "classify_us", the common
// result type of the same codes (the one pass over the selection any menu for it makes).
class CodeManager : public QObject, public VKTEntityBrowsing
{
public:
    VKTResultType resultType() const override { return VKTResultTypeWithEntityType(8); }
    VKTEntityFilterPointer localFilter() const override { return nullptr; }
};

void BM_ContextMenuOfThousandCodes(benchmark::State &state)
{
    std::shared_ptr<VKTProjectController> controller = openDisplayed(state);
    if (!controller)
        return;
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    QList<Platform::Object *> codes;
    QList<Platform::ManagedObject *> objects;
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *controller->managedObjectContext(), VKTTag::entityName())) {
        if (codes.size() == 1000)
            break;
        codes.append(object);
        objects.append(object);
    }
    CodeManager manager;
    qint64 menu = 0;
    qint64 classify = 0;
    qsizetype items = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<Platform::MenuItem *> made
            = windowed->contextMenuItemsForEntities(codes, VKTContextMenuContextManager, &manager);
        items = made.size();
        qDeleteAll(made);
        const qint64 once = timer.nsecsElapsed();
        menu += once;
        timer.restart();
        benchmark::DoNotOptimize(VKTResultTypeFromEntities(objects));
        classify += timer.nsecsElapsed();
        state.SetIterationTime(double(once) / 1e9);
    }
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    ScaleProject::shared().close(controller);
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["codes"] = double(codes.size());
    state.counters["items"] = double(items);
    state.counters["menu_us"] = double(menu) / 1e3 / iterations;
    state.counters["classify_us"] = double(classify) / 1e3 / iterations;
}
BENCHMARK(BM_ContextMenuOfThousandCodes)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    useThrowawayHome(u"project-controller-ui-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Platform::AnimationContext::setDurationScale(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ScaleProject::instance().reset();
    VKTProjectController::setMaker({});
    benchmark::Shutdown();
    return 0;
}
