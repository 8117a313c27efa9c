#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Process/ChildProcessLauncher.h"

#include <QByteArray>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <memory>

namespace Platform {

/*!
    \brief A child process: a program with an argument list, its output read line by line, its
    exit awaited.

        Platform::ChildProcess child;
        child.setExecutablePath(converterPath);
        child.setArguments({u"mode='pdf'"_s, u"input='" + path + u"'"});
        child.setStandardOutputLineHandler([&](const QByteArray &line) { ... });
        if (!child.launch(&error)) ...
        child.waitUntilExit();

    Arguments reach the program exactly as given: no shell runs, nothing is split or expanded,
    so an argument with spaces, quotes or a leading "-" stays one argument (whether the program
    takes a leading "-" for an option is the program's business; pass "--" first where it
    supports it).

    Output lines are delivered without their line end ("\n" or "\r\n"); a last line without one
    is delivered when the child exits. Lines are bytes: the caller decodes them. A caller that
    must tell a last line without an end from a complete one (a reply cut short by a crash) takes
    the standard output as it arrives instead (setStandardOutputDataHandler()).

    setStandardInput() hands the child bytes on its standard input, closed after them (secrets
    go so, never as arguments). setStartsProcessGroup() makes the child lead a process group of
    its own, so that terminate() and kill() reach what it started too. setTimeLimit() bounds a
    run: when the limit has passed, waitUntilExit() terminates the child (timedOut() answers
    true), and kills it when it is still running TerminationGraceMilliseconds later.

    Termination reasons as NSTask numbers them: exit (1) or uncaught signal (2).

    \note Made, launched and waited for on one thread (any thread: waitUntilExit() reads the
    pipes itself and needs no event loop; the handlers run on that thread). terminate() may be
    called from any thread while another waits. The launcher is process-wide; tests install a
    fake so that no program runs.
*/
class ChildProcess
{
public:
    enum class TerminationReason : int { Exit = 1, UncaughtSignal = 2 };
    using LineHandler = std::function<void(const QByteArray &line)>;
    using DataHandler = std::function<void(const QByteArray &data)>;
    // How long a child that was terminated for its time limit has before it is killed.
    static constexpr int TerminationGraceMilliseconds = 5000;

    ChildProcess();
    // A child still running is killed.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    QString executablePath() const { return m_request.program; }
    void setExecutablePath(const QString &path) { m_request.program = path; }
    QStringList arguments() const { return m_request.arguments; }
    void setArguments(const QStringList &arguments) { m_request.arguments = arguments; }
    QString currentDirectoryPath() const { return m_request.workingDirectory; }
    void setCurrentDirectoryPath(const QString &path) { m_request.workingDirectory = path; }
    // "NAME=value" entries; empty: this process's environment.
    QStringList environment() const { return m_request.environment; }
    void setEnvironment(const QStringList &environment) { m_request.environment = environment; }

    void setStandardOutputLineHandler(LineHandler handler) { m_outputHandler = std::move(handler); }
    void setStandardErrorLineHandler(LineHandler handler) { m_errorHandler = std::move(handler); }
    // The standard output as read, in order, in pieces of any size (besides the lines).
    void setStandardOutputDataHandler(DataHandler handler)
    {
        m_outputDataHandler = std::move(handler);
    }

    // Bytes written to the child's standard input, which is then closed. Never logged.
    void setStandardInput(const QByteArray &data) { m_request.standardInput = data; }
    bool startsProcessGroup() const { return m_request.newProcessGroup; }
    void setStartsProcessGroup(bool group) { m_request.newProcessGroup = group; }
    // 0: no limit (the default).
    qint64 timeLimitMilliseconds() const { return m_timeLimit; }
    void setTimeLimit(qint64 milliseconds) { m_timeLimit = milliseconds; }
    // Whether waitUntilExit() ended the child because its time limit had passed.
    bool timedOut() const { return m_timedOut; }

    // Starts the child once. False, with \a error filled, when it could not start (see
    // ChildProcessLauncher::processLauncher()), or when it was launched before.
    bool launch(Error *error = nullptr);
    // Reads and delivers the output until the child has exited. Returns at once when it was
    // never launched.
    void waitUntilExit();
    bool isRunning() const;
    // Asks the child (its group, when it leads one) to end (SIGTERM). Any thread; nothing when
    // it is not running.
    void terminate();
    // Ends the child (its group) at once (SIGKILL). Any thread; nothing when it is not running.
    void kill();

    qint64 processIdentifier() const { return m_processIdentifier; }
    // Valid after waitUntilExit(): the exit code or signal number.
    int terminationStatus() const { return m_terminationStatus; }
    TerminationReason terminationReason() const { return m_terminationReason; }

    // Not owned; null restores the QProcess launcher.
    static void setLauncher(ChildProcessLauncher *launcher);
    static ChildProcessLauncher &launcher();

private:
    void drain(bool atExit);
    static void deliverLines(QByteArray &buffer, const LineHandler &handler, bool atExit);

    ChildProcessRequest m_request;
    LineHandler m_outputHandler;
    LineHandler m_errorHandler;
    DataHandler m_outputDataHandler;
    qint64 m_timeLimit = 0;
    bool m_timedOut = false;
    bool m_launched = false;
    bool m_exited = false;
    mutable QMutex m_connectionMutex; // guards m_connection against terminate() from elsewhere
    std::unique_ptr<ChildProcessConnection> m_connection;
    QByteArray m_outputBuffer;
    QByteArray m_errorBuffer;
    qint64 m_processIdentifier = 0;
    int m_terminationStatus = 0;
    TerminationReason m_terminationReason = TerminationReason::Exit;
};

} // namespace Platform
