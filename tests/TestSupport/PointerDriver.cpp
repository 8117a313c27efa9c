#include "TestSupport/PointerDriver.h"

#include "TestSupport/TestEnvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace TavrelTest {

QString xcbPointerUnavailableReason(const QString &test)
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        return u"needs X (run as %1 under xvfb-run)"_s.arg(test);
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        return u"needs xdotool (scripts/install-deps)"_s;
    return {};
}

::testing::AssertionResult runXdotool(const QString &steps, std::chrono::milliseconds timeout)
{
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, steps.split(u' '));
    if (!xdotool.waitForStarted())
        return ::testing::AssertionFailure() << "xdotool did not start";
    // xdotool may be gone before the X server handed its events over: callers wait for what the
    // events do as well.
    if (!processEventsUntil([&] { return xdotool.state() == QProcess::NotRunning; }, timeout))
        return ::testing::AssertionFailure() << "xdotool did not end";
    if (xdotool.exitCode() != 0)
        return ::testing::AssertionFailure() << xdotool.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace TavrelTest
