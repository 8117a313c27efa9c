// The cold headless start of the application: a new launcher runs the whole launch chain (lock,
// version checks, directory reorganisation, library checks, library start-up, version and build
// records) up to "Application launch procedure completed.", over a library with no projects and
// over one with 200 project records. The termination after each start (library shut down, lock
// removed) is not timed.

#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Shell/Launch/VKTApplicationLauncher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

class LaunchBenchRecorder : public VKTApplicationLauncherDelegate
{
public:
    void launcherResultDidOccur(const QVariantMap &result) override
    {
        if (result.contains(VKTApplicationLauncherErrorKey))
            failed = true;
        if (result.value(VKTApplicationLauncherSuccessKey).toString()
            == QStringLiteral("Application launch procedure completed."))
            completed = true;
    }
    bool completed = false;
    bool failed = false;
};

// A library at \a folder with \a projects project records.
bool makeLibrary(const QString &folder, int projects)
{
    Platform::UserDefaults::standardUserDefaults().setObject(
        folder, VKTResourceManager::applicationFilesPathDefaultsKey());
    LaunchBenchRecorder recorder;
    VKTApplicationLauncher launcher(true);
    launcher.setDelegate(&recorder);
    launcher.launchApplication();
    if (!recorder.completed)
        return false;
    const auto controller = VKTProjectLibraryController::sharedProjectLibraryController();
    const auto context = controller->managedObjectContext();
    context->performAndWait([&] {
        for (int i = 0; i < projects; ++i) {
            auto *proxy = VKTProjectProxy::insertInManagedObjectContext(context.get());
            proxy->setName(QStringLiteral("Project %1").arg(i + 1));
            proxy->setUUID(QUuid::createUuid());
        }
    });
    return controller->save() && launcher.terminateApplication();
}

void BM_ColdHeadlessLaunch(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString library = folder.path() + QStringLiteral("/Library");
    if (!makeLibrary(library, int(state.range(0)))) {
        state.SkipWithError("the library could not be made");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        LaunchBenchRecorder recorder;
        VKTApplicationLauncher launcher(true);
        launcher.setDelegate(&recorder);
        launcher.launchApplication();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!recorder.completed || recorder.failed) {
            state.SkipWithError("the launch did not complete");
            return;
        }
        launcher.terminateApplication();
    }
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
}

} // namespace

BENCHMARK(BM_ColdHeadlessLaunch)
    ->ArgName("projects")
    ->Arg(0)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Preferences and data of the run under "~/.qttest", never the user's own library choice.
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
