#pragma once

#include "Platform/Foundation/DiagnosticsSink.h"

#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class RegularExpression;
class UserDefaults;
} // namespace Platform

// Log levels: a line is written when its level is at least the logger's minimum.
enum VKTLogLevel : unsigned {
    VKTLogLevelVerbose = 0,
    VKTLogLevelDebug = 1,
    VKTLogLevelInfo = 2,
    VKTLogLevelWarning = 3,
    VKTLogLevelError = 4,
    VKTLogLevelFatal = 5,
    VKTLogLevelEvent = 6,
};

// Line-format bits; 256 means "not chosen yet".
enum VKTLogFormat : unsigned {
    VKTLogFormatDate = 1,
    VKTLogFormatTime = 2,
    VKTLogFormatThread = 4,
    VKTLogFormatSourceFile = 8,
    VKTLogFormatFunction = 16,
    VKTLogFormatAll = 31,
    VKTLogFormatNotChosen = 256,
};

// Where lines go: the inherited standard error, or the log file.
enum VKTLogOutputTarget : unsigned {
    VKTLogOutputTargetConsole = 0,
    VKTLogOutputTargetLogFile = 1,
};

/*!
    \brief The one logger of the process; installed as the platform's diagnostics sink, every
    TAVREL_LOG line and soft assertion reaches it.

    A line carries, as the format bits ask, the local date, the time with milliseconds, the
    logger's own number of the calling thread (the main thread is 1, others count up from 2 in
    the order they first log), the source file and line, and the function, then the level's
    symbol and the message with the home folder shown as "~".

    Lines of the log file target go to "logging.txt" in the application files folder; the last
    run's log is kept as "previous_logging.txt". The shared logger also points the process's
    standard error there, so that Qt's own diagnostics land in the file. When the file cannot be
    opened (the folder is missing or not writable) the logger says so in one line and writes to
    standard error for the rest of the run.

    The calling thread tests the level and the source-file filter, takes the time and its thread
    number, composes the line and writes it under the logger's write lock before the call
    returns: lines never interleave, keep the order of each thread, and a line that was logged
    is in the file even when the process crashes or exits right after. Reading the current log
    file takes the same lock, so it never sees half a line. A line logged from inside a write
    (the one that says a write failed) is written directly: it never waits on itself.

    \note Thread-safe: level and format are atomics, the filter is held under a mutex.
*/
class VKTLogger
{
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    struct Options
    {
        unsigned outputTarget = VKTLogOutputTargetConsole;
        QString logFilePath;
        // Where the last run's log goes at start; empty (another instance still writes the log)
        // keeps it in place, and this run appends to it.
        QString previousLogFilePath;
        // Point the process's standard error at the log file (the shared logger does).
        bool redirectStandardError = false;
        // The console: where target 0 and the fallback write. Not owned.
        int consoleDescriptor = 2;
        // Where the chosen format is kept ("VKTLogger.logFormat"); none keeps it in memory.
        Platform::UserDefaults *userDefaults = nullptr;
        // The starting minimum level; none takes defaultLogLevel().
        std::optional<unsigned> logLevel;
        // The wall clock of date and time fields; none is the system clock.
        WallClock wallClock;
        // The folder shown as "~" in messages; none is the user's home folder.
        std::optional<QString> homePath;
    };

    // The shared logger, made on first use from the environment and the resource manager.
    static VKTLogger &sharedInstance();

    explicit VKTLogger(Options options);
    ~VKTLogger();
    VKTLogger(const VKTLogger &) = delete;
    VKTLogger &operator=(const VKTLogger &) = delete;

    unsigned logLevel() const { return m_logLevel.load(std::memory_order_relaxed); }
    void setLogLevel(unsigned level);
    unsigned logFormat();
    void setLogFormat(unsigned format);
    QString sourceFileFilter() const;
    void setSourceFileFilter(const QString &pattern);
    unsigned outputTarget() const { return m_outputTarget; }

    void logWithLevel(unsigned level, const char *file, const char *function, int lineNumber,
                      const QString &string);
    // Waits until a line that another thread is writing now is complete (every line is written
    // before its logging call returns).
    void waitUntilWritten();

    // The current log file's text, read under the write lock; none when unreadable.
    std::optional<QString> contentsOfCurrentLogFile();
    // The previous run's log ("previous_logging.txt" of the resource manager, or \a path).
    static std::optional<QString> contentsOfPreviousLogFile(const QString &path = {});

    // The logger's own number of the calling thread.
    static int currentThreadNumber();

    // The last path component of a UTF-8 path.
    static QString sourceNameFor(const char *file);
    static QString symbolForLogLevel(unsigned level);
    static QString titleForLogLevel(unsigned level);
    static unsigned logLevelForTitle(const QString &title);
    static QString titleForLogFormat(unsigned format);
    static unsigned logFormatForTitle(const QString &title);
    static unsigned defaultLogFormatForOutputTarget(unsigned target);
    // No unit-test host runs this program: always false (the suites make loggers of their own).
    static bool isRunningTests();
    // From VKT_LOG_LEVEL (upper-cased, by its first letter); Info when unset.
    static unsigned defaultLogLevel();
    static unsigned defaultLogLevelForEnvironment(const std::optional<QString> &value);
    // Console when VKT_LOG_TO_CONSOLE reads as true, else the log file.
    static unsigned defaultOutput();
    static unsigned defaultOutputForEnvironment(const std::optional<QString> &value);

    // Where usage events go (the metrics); none drops them.
    void setUsageEventHandler(std::function<void(const QString &, const QVariantMap &)> handler);

    // Makes the logger the platform's diagnostics sink (every category, at the logger's
    // minimum level; usage events to the handler above) until it is destroyed or uninstalled.
    void installAsDiagnosticsSink();
    void uninstallAsDiagnosticsSink();

private:
    struct Line;
    void redirectToLogFile();
    void writeLine(const Line &line);
    void writeBytes(const QByteArray &bytes);
    QByteArray composeLine(const Line &line) const;

    Options m_options;
    unsigned m_outputTarget;
    std::atomic<unsigned> m_logLevel { ~0u };
    std::atomic<unsigned> m_logFormat { VKTLogFormatNotChosen };
    mutable QMutex m_filterMutex;
    QString m_filter;
    std::shared_ptr<const Platform::RegularExpression> m_filterExpression;
    // Serialises the writes (and the reading of the current log).
    QMutex m_writeMutex;
    int m_descriptor;
    int m_ownedDescriptor = -1;
    QString m_homePath;
    QMutex m_eventMutex;
    std::function<void(const QString &, const QVariantMap &)> m_usageEventHandler;
    class Sink;
    std::unique_ptr<Sink> m_sink;
    Platform::DiagnosticsSink *m_previousSink = nullptr;
};
