#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {
class Error;
} // namespace Platform

/*!
    \brief A font-cache build of the converter program ("-buildfontcache") running on a thread
    of its own, which reads the child's output to its end (so that the child never blocks on a
    full pipe) and waits for its exit. The child leads a process group of its own.

    \note Any thread; the build's thread is joined when the task goes (a build still running is
    terminated first).
*/
class VKTFontCacheTask
{
public:
    ~VKTFontCacheTask();
    VKTFontCacheTask(const VKTFontCacheTask &) = delete;
    VKTFontCacheTask &operator=(const VKTFontCacheTask &) = delete;

    // Launches \a program with \a arguments and \a environment in \a workingFolder (removed with
    // its contents once the child has ended). Null, with \a error filled, when it could not start.
    static std::shared_ptr<VKTFontCacheTask>
    launch(const QString &program, const QStringList &arguments, const QStringList &environment,
           const QString &workingFolder, qint64 timeLimitMilliseconds, Platform::Error *error);

    bool isRunning() const;
    // Blocks until the child has ended.
    void waitUntilExit();

private:
    VKTFontCacheTask();
    struct Private;
    std::unique_ptr<Private> d;
};

/*!
    \brief Holds the application's font-cache build (the application delegate's
    "fontCacheTask"): set by the converter bridge when it starts a build, cleared by a file
    request that finds it ended.

    The shell installs its holder at start; without one (headless, tests) no build is held, so
    checkFontCache() starts none and file requests do not wait.

    \note Any thread: the bridge calls it from the threads its requests run on.
*/
class VKTFontCacheTaskHolding
{
public:
    virtual ~VKTFontCacheTaskHolding();
    virtual std::shared_ptr<VKTFontCacheTask> fontCacheTask() const = 0;
    virtual void setFontCacheTask(std::shared_ptr<VKTFontCacheTask> task) = 0;

    // Not owned; null removes the holder.
    static void install(VKTFontCacheTaskHolding *holder);
    static VKTFontCacheTaskHolding *installed();
};
