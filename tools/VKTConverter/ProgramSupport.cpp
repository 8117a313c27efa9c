#include "ProgramSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// The children running now, for the termination handler (async-signal-safe reads).
constexpr int maximumChildren = 16;
std::atomic<pid_t> g_children[maximumChildren];

void registerChild(pid_t pid)
{
    for (auto &slot : g_children) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid))
            return;
    }
}

void unregisterChild(pid_t pid)
{
    for (auto &slot : g_children) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

// The file being put in place now, which a termination removes (async-signal-safe reads).
char g_pendingFile[4096];
std::atomic_bool g_hasPendingFile { false };

// A group leader is registered as its negated id, so that the signal reaches its group.
extern "C" void endChildrenAndExit(int signalNumber)
{
    if (g_hasPendingFile.load())
        ::unlink(g_pendingFile);
    bool running = false;
    for (auto &slot : g_children) {
        const pid_t pid = slot.load();
        if (pid != 0) {
            ::kill(pid, SIGTERM);
            running = true;
        }
    }
    // A group gets a second to end, then it is killed (an office can take its time).
    for (int round = 0; running && round < 20; ++round) {
        const timespec pause { 0, 50 * 1000 * 1000 };
        ::nanosleep(&pause, nullptr);
        running = false;
        for (auto &slot : g_children) {
            const pid_t pid = slot.load();
            if (pid < 0 && ::kill(pid, 0) == 0)
                running = true;
        }
    }
    for (auto &slot : g_children) {
        const pid_t pid = slot.load();
        if (pid < 0)
            ::kill(pid, SIGKILL);
    }
    ::_exit(128 + signalNumber);
}

} // namespace

bool isPrivateFolder(const QString &path, QString *problem)
{
    struct stat status
    {
    };
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        *problem = u"The temporary folder does not exist: "_s + path;
        return false;
    }
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode)) {
        *problem = u"The temporary folder is no folder: "_s + path;
        return false;
    }
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        *problem = u"The temporary folder is not private: "_s + path;
        return false;
    }
    return true;
}

bool liesInside(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && !canonical.isEmpty()
        && canonical.startsWith(canonicalFolder + u'/');
}

void setPendingFile(const QString &path)
{
    g_hasPendingFile.store(false);
    if (path.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof g_pendingFile)
        return;
    std::memcpy(g_pendingFile, name.constData(), size_t(name.size()) + 1);
    g_hasPendingFile.store(true);
}

void installTerminationHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = endChildrenAndExit;
    sigemptyset(&action.sa_mask);
    for (const int number : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(number, &action, nullptr);
}

int runChild(const QString &program, const QStringList &arguments)
{
    return runChild(program, arguments, ChildOptions());
}

int runChild(const QString &program, const QStringList &arguments, const ChildOptions &options)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard output carries the replies alone: the child's goes nowhere, its errors to ours.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!options.standardInput)
        process.setStandardInputFile(QProcess::nullDevice());
    const bool ownGroup = options.ownProcessGroup;
    process.setChildProcessModifier([ownGroup] {
        if (ownGroup)
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    process.start(options.standardInput ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return -1;
    const pid_t pid = pid_t(process.processId());
    registerChild(ownGroup ? -pid : pid);
    if (options.standardInput) {
        process.write(*options.standardInput);
        process.waitForBytesWritten(-1);
        process.closeWriteChannel();
    }
    process.waitForFinished(-1);
    // What the child left running in its group goes with it.
    if (ownGroup)
        ::kill(-pid, SIGKILL);
    unregisterChild(ownGroup ? -pid : pid);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool fontCacheIsStale()
{
    // The configuration alone: building the fonts (FcInit) would write the caches itself.
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return true;
    bool stale = !FcConfigUptoDate(config);
    // Before the fonts are built these are the configured folders; their subfolders are walked.
    FcStrList *roots = FcConfigGetFontDirs(config);
    while (!stale && roots) {
        const FcChar8 *root = FcStrListNext(roots);
        if (!root)
            break;
        QStringList folders { QString::fromLocal8Bit(reinterpret_cast<const char *>(root)) };
        if (!QFileInfo(folders.first()).isDir())
            continue; // a font folder that is not there needs no cache
        QDirIterator below(folders.first(), QDir::Dirs | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (below.hasNext())
            folders << below.next();
        for (const QString &folder : std::as_const(folders)) {
            const QByteArray name = QFile::encodeName(folder);
            // Loaded only when valid for the folder as it is now.
            FcCache *cache = FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(name.constData()),
                                            config, nullptr);
            if (!cache) {
                stale = true;
                break;
            }
            FcDirCacheUnload(cache);
        }
    }
    if (roots)
        FcStrListDone(roots);
    FcConfigDestroy(config);
    return stale;
}

} // namespace VKTConverterProgram
