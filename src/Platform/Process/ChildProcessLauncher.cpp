#include "Platform/Process/ChildProcessLauncher.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

namespace Platform {

ChildProcessConnection::~ChildProcessConnection() = default;
ChildProcessLauncher::~ChildProcessLauncher() = default;

void ChildProcessConnection::kill()
{
    terminate();
}

namespace {

class ProcessConnection : public ChildProcessConnection
{
public:
    ProcessConnection(std::unique_ptr<QProcess> process, bool group)
        : m_process(std::move(process))
        , m_pid(m_process->processId())
        , m_group(group)
    { }

    ~ProcessConnection() override
    {
        // A child still running when its connection goes is killed and reaped, never left
        // behind (with its group when it leads one).
        if (m_process->state() != QProcess::NotRunning) {
            signal(SIGKILL);
            m_process->kill();
            m_process->waitForFinished(1000);
        }
        noteExited();
    }

    void waitForActivity(int milliseconds) override
    {
        if (m_process->state() == QProcess::NotRunning) {
            noteExited();
            return;
        }
        // Reads whichever pipe is ready and notices the exit, whatever the read channel.
        m_process->waitForReadyRead(milliseconds);
        if (m_process->state() == QProcess::NotRunning)
            noteExited();
    }

    QByteArray readStandardOutput() override { return m_process->readAllStandardOutput(); }
    QByteArray readStandardError() override { return m_process->readAllStandardError(); }
    bool hasExited() const override { return m_process->state() == QProcess::NotRunning; }
    int exitStatus() const override { return m_process->exitCode(); }
    bool exitedBySignal() const override { return m_process->exitStatus() == QProcess::CrashExit; }
    qint64 processIdentifier() const override { return m_pid; }

    void terminate() override { signal(SIGTERM); }
    void kill() override { signal(SIGKILL); }

private:
    void signal(int number)
    {
        // QProcess belongs to the launching thread; the process id may be signalled from any.
        // The waiting thread marks the child gone under the same lock right after reaping it,
        // so a later call cannot signal a reused id.
        QMutexLocker locker(&m_mutex);
        if (m_running)
            ::kill(m_group ? -pid_t(m_pid) : pid_t(m_pid), number);
    }

    void noteExited()
    {
        QMutexLocker locker(&m_mutex);
        m_running = false;
    }

    std::unique_ptr<QProcess> m_process;
    const qint64 m_pid;
    const bool m_group;
    QMutex m_mutex;
    bool m_running = true;
};

class ProcessLauncher : public ChildProcessLauncher
{
public:
    std::unique_ptr<ChildProcessConnection> launch(const ChildProcessRequest &request,
                                                   Error *error) override
    {
        QString program = request.program;
        if (!program.contains(u'/'))
            program = QStandardPaths::findExecutable(program);
        const QFileInfo info(program);
        if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
            setError(
                error,
                Error::make(
                    CocoaErrorDomain, FileNoSuchFileError,
                    QStringLiteral("The program “%1” could not be found.").arg(request.program),
                    { { FilePathErrorKey, request.program } }));
            return nullptr;
        }
        auto process = std::make_unique<QProcess>();
        process->setProgram(program);
        process->setArguments(request.arguments);
        if (!request.workingDirectory.isEmpty())
            process->setWorkingDirectory(request.workingDirectory);
        if (!request.environment.isEmpty())
            process->setEnvironment(request.environment);
        if (request.newProcessGroup)
            process->setChildProcessModifier([] { ::setpgid(0, 0); });
        const bool writes = request.standardInput.has_value();
        process->start(writes ? QIODevice::ReadWrite : QIODevice::ReadOnly);
        if (!process->waitForStarted()) {
            setError(error,
                     Error::make(CocoaErrorDomain, FileReadUnknownError, process->errorString(),
                                 { { FilePathErrorKey, program } }));
            return nullptr;
        }
        if (writes) {
            // Small inputs (a password) fit the pipe; the channel closes once they are written,
            // so the child reads an end after them.
            process->write(*request.standardInput);
            process->closeWriteChannel();
            process->waitForBytesWritten(1000);
        }
        return std::make_unique<ProcessConnection>(std::move(process), request.newProcessGroup);
    }
};

} // namespace

ChildProcessLauncher &ChildProcessLauncher::processLauncher()
{
    static ProcessLauncher launcher;
    return launcher;
}

} // namespace Platform
