// The cold graphical start of the application, offscreen: a new application delegate makes the
// graphical launcher and runs the launch chain with its presenter (alerts, progress windows)
// until "VKTApplicationLauncher's launch procedure is complete.", over a library with no
// projects and over one with 200 project records. The consent question is answered beforehand;
// the quit after each start (library shut down, lock removed) is not timed.

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Shell/Launch/VKTApplicationLauncher.h"
#include "ShellUI/VKTAppDelegate.h"
#include "ShellUI/VKTApplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One graphical start through the delegate; the time until the chain completed, or a negative
// value when it did not.
double appLaunchOnce(const std::function<void()> &whileRunning = {})
{
    Platform::Application &app = Platform::Application::shared();
    app.resetLaunchState();
    auto delegate = std::make_unique<VKTAppDelegate>();
    app.setDelegate(delegate.get());
    QElapsedTimer timer;
    timer.start();
    delegate->didFinishLaunching();
    while (delegate->applicationLauncher() && !delegate->applicationLauncher()->finishedLaunching()
           && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const bool completed
        = delegate->applicationLauncher() && delegate->applicationLauncher()->finishedLaunching();
    if (completed && whileRunning)
        whileRunning();
    delegate->shouldTerminate();
    app.setDelegate(nullptr);
    return completed ? seconds : -1;
}

// Makes the library at \a folder through a first start and gives it \a projects records.
bool appLaunchMakeLibrary(const QString &folder, int projects)
{
    // A chosen folder that is missing would be asked about.
    if (!QDir().mkpath(folder))
        return false;
    Platform::UserDefaults::standardUserDefaults().setObject(
        folder, VKTResourceManager::applicationFilesPathDefaultsKey());
    bool saved = true;
    const double first = appLaunchOnce([&] {
        const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
        // Real projects: the launch's library check opens every project store.
        for (int index = 0; index < projects && saved; ++index) {
            const VKTActionResultPtr result
                = VKTActions::performAction(*library,
                                            std::make_shared<VKTCreateProjectAction>(
                                                QStringLiteral("Study %1").arg(index + 1)));
            saved = result && result->isSuccess();
        }
    });
    return first >= 0 && saved;
}

void BM_ColdGraphicalLaunch(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!appLaunchMakeLibrary(folder.path() + QStringLiteral("/Library"), int(state.range(0)))) {
        state.SkipWithError("the library could not be made");
        return;
    }
    for (auto _ : state) {
        double records = -1;
        const double seconds = appLaunchOnce([&] {
            if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
                records
                    = library->metricMeasurements().value(QStringLiteral("NumProjects")).toDouble();
        });
        state.counters["records"] = records;
        if (seconds < 0) {
            state.SkipWithError("the launch did not complete");
            break;
        }
        state.SetIterationTime(seconds);
    }
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
}

} // namespace

BENCHMARK(BM_ColdGraphicalLaunch)
    ->ArgName("projects")
    ->Arg(0)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VKTApplication application(argc, argv);
    // Preferences and data of the run under "~/.qttest", never the user's own library.
    QStandardPaths::setTestModeEnabled(true);
    VKTInstallApplicationHooks();
    VKTInstallLibraryHooks();
    Platform::UserDefaults::standardUserDefaults().setObject(false,
                                                             QStringLiteral("VKTTelemetryEnabled"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The kit's observations must not outlive the application object (see VKTApplicationMain).
    Platform::UserDefaults::standardUserDefaults().synchronize();
    VKTAppDelegate::exitProcess(0);
    return 0;
}
