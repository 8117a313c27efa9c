#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {

// What to start: a program and its arguments, each argument passed to the program as it is
// (no shell, no splitting, no quoting), a working folder (empty: the current one) and an
// environment of "NAME=value" entries (empty: this process's). With standardInput the bytes are
// written to the child's standard input, which is then closed (a secret travels so, never in
// the arguments, which every local user can read); without it the child reads nothing. With
// newProcessGroup the child leads a process group of its own, and terminate() and kill() reach
// every process of that group (the child's own children too).
struct ChildProcessRequest
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
    QStringList environment;
    std::optional<QByteArray> standardInput;
    bool newProcessGroup = false;
};

/*!
    \brief One started child as a launcher hands it over.

    Used from the thread that launched it, except terminate(), which any thread may call.
*/
class ChildProcessConnection
{
public:
    virtual ~ChildProcessConnection();

    // Returns when output arrived, the child exited, or \a milliseconds passed.
    virtual void waitForActivity(int milliseconds) = 0;
    // What the child wrote since the last read.
    virtual QByteArray readStandardOutput() = 0;
    virtual QByteArray readStandardError() = 0;
    virtual bool hasExited() const = 0;
    // The exit code, or the signal number when the child ended by a signal.
    virtual int exitStatus() const = 0;
    virtual bool exitedBySignal() const = 0;
    virtual qint64 processIdentifier() const = 0;
    // Asks the child to end (SIGTERM; its group when it leads one); nothing once it has exited.
    // Any thread.
    virtual void terminate() = 0;
    // Ends the child at once (SIGKILL; its group when it leads one); nothing once it has exited.
    // Any thread. The default asks as terminate() does.
    virtual void kill();
};

/*!
    \brief Starts child processes: QProcess by default, a fake in tests so that no program runs.
*/
class ChildProcessLauncher
{
public:
    virtual ~ChildProcessLauncher();
    // Null, with \a error filled, when the child could not be started.
    virtual std::unique_ptr<ChildProcessConnection> launch(const ChildProcessRequest &request,
                                                           Error *error)
        = 0;

    // The QProcess launcher. A program that is not an executable file fails with CocoaErrorDomain
    // FileNoSuchFileError (4) and FilePathErrorKey; one that fails to start with
    // FileReadUnknownError (256) and the QProcess message.
    static ChildProcessLauncher &processLauncher();
};

} // namespace Platform
