/*
 * Runs one child through a connection that a replaceable launcher hands over. launch() has to
 * succeed first; waitUntilExit() then loops on the calling thread, waiting briefly, passing output
 * to the handlers and checking the time limit, and records the exit status at the end. The
 * connection and the exited flag are shared with terminate() and kill() on other threads, so a
 * mutex covers their changes.
 */
#include "Platform/Process/ChildProcess.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <atomic>

namespace Platform {

namespace {

std::atomic<ChildProcessLauncher *> g_launcher { nullptr };

// How long one wait for output lasts before the exit is checked again.
constexpr int WaitSliceMilliseconds = 100;

} // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    // A terminate() or kill() that already holds the lock finishes before the connection is
    // destroyed.
    QMutexLocker locker(&m_connectionMutex);
    m_connection.reset();
}

bool ChildProcess::launch(Error *error)
{
    if (m_launched) {
        return setError(error,
                        Error::make(CocoaErrorDomain, FileReadUnknownError,
                                    QStringLiteral("The process was launched before.")));
    }
    TAVREL_PARAMETER_ASSERT(!m_request.program.isEmpty());
    std::unique_ptr<ChildProcessConnection> connection = launcher().launch(m_request, error);
    if (!connection) {
        TAVREL_LOG(lcPlatformFoundation, Warning) << "Unable to launch" << m_request.program;
        return false;
    }
    // Set only after success, so a failed launch may be tried again on the same object.
    m_launched = true;
    m_processIdentifier = connection->processIdentifier();
    QMutexLocker locker(&m_connectionMutex);
    m_connection = std::move(connection);
    return true;
}

void ChildProcess::waitUntilExit()
{
    // A second call returns here too and leaves the recorded status as it is.
    if (!m_connection || m_exited)
        return;
    // -1 gives a deadline that never expires, so a limit of zero or less means none.
    QDeadlineTimer limit(m_timeLimit > 0 ? m_timeLimit : -1);
    QDeadlineTimer grace(QDeadlineTimer::Forever);
    bool killed = false;
    while (!m_connection->hasExited()) {
        // The slice shrinks near the limit: with 250 ms and a silent child the waits are about
        // 100, 100 and 50 ms. After the timeout it is 100 again.
        int slice = WaitSliceMilliseconds;
        if (!m_timedOut && m_timeLimit > 0)
            slice = int(qBound(qint64(0), limit.remainingTime(), qint64(WaitSliceMilliseconds)));
        m_connection->waitForActivity(slice);
        // Runs without the mutex, which is not recursive, so a handler may itself call
        // terminate().
        drain(false);
        // A child that ended while a handler ran (a prompt waiting for the user) did not run
        // out of its time.
        if (!m_timedOut && m_timeLimit > 0 && limit.hasExpired() && !m_connection->hasExited()) {
            TAVREL_LOG(lcPlatformFoundation, Warning).noquote()
                << QStringLiteral("%1 ran out of its time limit of %2 ms: terminated")
                       .arg(m_request.program)
                       .arg(m_timeLimit);
            m_timedOut = true;
            terminate();
            // Until now the grace deadline was Forever, so the kill branch cannot run before a
            // termination.
            grace.setRemainingTime(TerminationGraceMilliseconds);
        } else if (m_timedOut && !killed && grace.hasExpired()) {
            killed = true;
            kill();
        }
    }
    // Picks up output that came with the exit and flushes an unfinished last line.
    drain(true);
    m_terminationStatus = m_connection->exitStatus();
    m_terminationReason = m_connection->exitedBySignal() ? TerminationReason::UncaughtSignal
                                                         : TerminationReason::Exit;
    QMutexLocker locker(&m_connectionMutex);
    m_exited = true;
}

bool ChildProcess::isRunning() const
{
    QMutexLocker locker(&m_connectionMutex);
    return m_connection && !m_exited && !m_connection->hasExited();
}

void ChildProcess::terminate()
{
    QMutexLocker locker(&m_connectionMutex);
    if (m_connection && !m_exited)
        m_connection->terminate();
}

void ChildProcess::kill()
{
    QMutexLocker locker(&m_connectionMutex);
    if (m_connection && !m_exited)
        m_connection->kill();
}

void ChildProcess::setLauncher(ChildProcessLauncher *launcher)
{
    g_launcher = launcher;
}

ChildProcessLauncher &ChildProcess::launcher()
{
    // Loaded once, so the null test and the dereference see the same pointer even if setLauncher()
    // runs in between.
    ChildProcessLauncher *injected = g_launcher;
    return injected ? *injected : ChildProcessLauncher::processLauncher();
}

void ChildProcess::drain(bool atExit)
{
    const QByteArray output = m_connection->readStandardOutput();
    if (m_outputDataHandler && !output.isEmpty())
        m_outputDataHandler(output);
    // Lines are kept only for a line handler: a caller of the raw output bounds its own lines.
    if (m_outputHandler || !m_outputDataHandler)
        m_outputBuffer += output;
    // Collected even without an error handler; deliverLines() then discards the complete lines, so
    // the buffer does not keep them.
    m_errorBuffer += m_connection->readStandardError();
    deliverLines(m_outputBuffer, m_outputHandler, atExit);
    deliverLines(m_errorBuffer, m_errorHandler, atExit);
}

void ChildProcess::deliverLines(QByteArray &buffer, const LineHandler &handler, bool atExit)
{
    // With "a\r\nb\nc" in the buffer, "a" and "b" are delivered and "c" stays for the next read,
    // or is delivered now when atExit is true.
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = buffer.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArray line = buffer.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        if (handler)
            handler(line);
    }
    // Consumed lines are removed in one go after the loop, which avoids shifting the buffer for
    // every line.
    buffer.remove(0, start);
    if (atExit && !buffer.isEmpty()) {
        const QByteArray last = buffer;
        buffer.clear();
        if (handler)
            handler(last);
    }
}

} // namespace Platform
