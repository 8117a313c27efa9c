/*
 * Runs a font-cache build on its own thread and keeps the process-wide pointers to the installed
 * cache holder and password prompter. launch() starts the thread and blocks until it reports
 * whether the child started; the thread then waits for the child, removes the working folder and
 * marks the build ended. The task and its thread share the Private state, whose mutex guards the
 * child pointer and the running flag.
 */
#include "Conversion/VKTFontCacheTaskHolding.h"

#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTConverterPasswordPrompting.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Process/ChildProcess.h"

#include <QDir>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

// Atomic, so installing and reading may happen on different threads. This covers the pointer only,
// not the lifetime of the object behind it.
std::atomic<VKTFontCacheTaskHolding *> g_fontCacheHolder { nullptr };
std::atomic<VKTConverterPasswordPrompting *> g_passwordPrompter { nullptr };

} // namespace

struct VKTFontCacheTask::Private
{
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool running = true;
    Platform::ChildProcess *child = nullptr; // on the build's thread, while it runs
    std::thread thread;
};

VKTFontCacheTask::VKTFontCacheTask()
    : d(std::make_unique<Private>())
{ }

VKTFontCacheTask::~VKTFontCacheTask()
{
    {
        // The build's thread clears the pointer under this mutex before its child goes out of
        // scope, so a non-null pointer is valid here. The lock must be released before join(),
        // since the thread needs it to finish.
        std::lock_guard locker(d->mutex);
        if (d->child)
            d->child->terminate();
    }
    if (d->thread.joinable())
        d->thread.join();
}

std::shared_ptr<VKTFontCacheTask>
VKTFontCacheTask::launch(const QString &program, const QStringList &arguments,
                         const QStringList &environment, const QString &workingFolder,
                         qint64 timeLimitMilliseconds, Platform::Error *error)
{
    std::shared_ptr<VKTFontCacheTask> task(new VKTFontCacheTask);
    std::promise<Platform::Error> started;
    std::future<Platform::Error> launched = started.get_future();
    // The thread gets a plain pointer, which stays valid because the destructor joins it. A shared
    // pointer to the task would let the thread keep its own task alive.
    Private *d = task->d.get();
    // The child is made, launched and waited for on the build's thread; its output is read to
    // its end there and logged.
    d->thread = std::thread([d, program, arguments, environment, workingFolder,
                             timeLimitMilliseconds, started = std::move(started)]() mutable {
        Platform::ChildProcess child;
        child.setExecutablePath(program);
        child.setArguments(arguments);
        child.setEnvironment(environment);
        child.setCurrentDirectoryPath(workingFolder);
        child.setStartsProcessGroup(true);
        child.setTimeLimit(timeLimitMilliseconds);
        child.setStandardOutputLineHandler([](const QByteArray &line) {
            TAVREL_LOG(lcConversion, Info).noquote() << QString::fromUtf8(line);
        });
        child.setStandardErrorLineHandler([](const QByteArray &) {});
        Platform::Error launchError;
        const bool ok = child.launch(&launchError);
        if (ok) {
            // Published before launch() is answered, so a task dropped right after its return can
            // still terminate the child.
            std::lock_guard locker(d->mutex);
            d->child = &child;
        }
        started.set_value(ok ? Platform::Error() : launchError);
        child.waitUntilExit();
        // Removed before the build is marked ended, so whoever returns from waitUntilExit() finds
        // the removal already attempted.
        QDir(workingFolder).removeRecursively();
        std::lock_guard locker(d->mutex);
        d->child = nullptr;
        d->running = false;
        d->ended.notify_all();
    });
    const Platform::Error launchError = launched.get();
    if (!launchError.isNull()) {
        Platform::setError(error, launchError);
        // Dropping the task here joins the thread.
        return nullptr;
    }
    return task;
}

bool VKTFontCacheTask::isRunning() const
{
    std::lock_guard locker(d->mutex);
    return d->running;
}

void VKTFontCacheTask::waitUntilExit()
{
    std::unique_lock locker(d->mutex);
    // The condition makes a build that has already ended return at once and ignores spurious
    // wake-ups.
    d->ended.wait(locker, [this] { return !d->running; });
}

VKTFontCacheTaskHolding::~VKTFontCacheTaskHolding() = default;

void VKTFontCacheTaskHolding::install(VKTFontCacheTaskHolding *holder)
{
    g_fontCacheHolder = holder;
}

VKTFontCacheTaskHolding *VKTFontCacheTaskHolding::installed()
{
    return g_fontCacheHolder;
}

VKTConverterPasswordPrompting::~VKTConverterPasswordPrompting() = default;

void VKTConverterPasswordPrompting::install(VKTConverterPasswordPrompting *prompter)
{
    g_passwordPrompter = prompter;
}

VKTConverterPasswordPrompting *VKTConverterPasswordPrompting::installed()
{
    return g_passwordPrompter;
}
