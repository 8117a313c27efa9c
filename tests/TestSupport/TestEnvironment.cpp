#include "TestSupport/TestEnvironment.h"

#include "Platform/Foundation/Assertions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace TavrelTest {

namespace {
std::unique_ptr<QTemporaryDir> &sandbox()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

bool processEventsUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

QString sandboxPath()
{
    return sandbox() ? sandbox()->path() : QString();
}

QString fixturesPath()
{
    return QString::fromUtf8(TAVREL_FIXTURES_DIR);
}

void prepareEnvironment()
{
    sandbox()
        = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavrel-test-XXXXXX"));
    const QString root = sandbox()->path();
    for (const char *name : { "home", "data", "config", "cache", "state", "runtime", "tmp" })
        QDir(root).mkpath(QString::fromLatin1(name));
    // Qt's test mode puts its standard locations under the home folder (~/.qttest/...), so the
    // home folder moves into the sandbox too. This must happen before the application object
    // exists, since Qt reads HOME and the XDG variables when a location is first asked for.
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + QStringLiteral("/state")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Temporary files too: a launch clears the program's leftovers in the temporary folder, which
    // must not reach another suite running beside this one (nor a developer's own). Programs the
    // suite starts as an unprivileged user inherit the folder, so it is open to all (sticky, as
    // /tmp is) and the sandbox lets them pass through to it, without listing it.
    const QString temporary = root + QStringLiteral("/tmp");
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    ::chmod(QFile::encodeName(temporary).constData(), 01777);
    qputenv("TMPDIR", QFile::encodeName(temporary));
    qputenv("LC_ALL", "C.UTF-8");
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
}

QString reasonOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Platform::InternalInconsistency &e) {
        return e.reason();
    }
    return QString();
}

} // namespace TavrelTest
