#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

namespace Platform {

// Log levels, lowest first, as the application's logger numbers them.
enum class LogLevel : unsigned {
    Verbose = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Fatal = 5,
    Event = 6,
};

/*!
    \brief Where the platform layer sends log lines and usage events.

    The application's logger and usage metrics implement this later; until one is installed, the
    default sink writes to the Qt logging category "tavrel.platform.assert" and drops events.
    Calls may come from any thread: implementations must be thread-safe.
*/
class DiagnosticsSink
{
public:
    virtual ~DiagnosticsSink();

    // The lowest level that is logged. Callers compare before building a message.
    virtual LogLevel logLevel() const;
    // Writes one line. \a file is the source file path, \a function the function name.
    virtual void log(LogLevel level, const char *file, const char *function, int line,
                     const QString &message);
    // Hands one usage event to the metrics client.
    virtual void postUsageEvent(const QString &name, const QVariantMap &properties);

    // Whether \a level would be logged.
    bool shouldLog(LogLevel level) const { return unsigned(level) >= unsigned(logLevel()); }
};

// The sink in use. Never null.
DiagnosticsSink &diagnostics();
// Installs \a sink (not owned; null restores the default). Returns the sink it replaces.
DiagnosticsSink *setDiagnosticsSink(DiagnosticsSink *sink);
// Whether the installed sink is the built-in default.
bool isDefaultDiagnosticsSink();

/*!
    \brief A sink that records everything, for tests; installs itself for its lifetime.
*/
class CapturingDiagnosticsSink : public DiagnosticsSink
{
public:
    struct LogLine
    {
        LogLevel level;
        QString message;
    };
    struct UsageEvent
    {
        QString name;
        QVariantMap properties;
    };

    explicit CapturingDiagnosticsSink(LogLevel level = LogLevel::Verbose);
    ~CapturingDiagnosticsSink() override;
    CapturingDiagnosticsSink(const CapturingDiagnosticsSink &) = delete;
    CapturingDiagnosticsSink &operator=(const CapturingDiagnosticsSink &) = delete;

    LogLevel logLevel() const override;
    void log(LogLevel level, const char *file, const char *function, int line,
             const QString &message) override;
    void postUsageEvent(const QString &name, const QVariantMap &properties) override;

    QList<LogLine> lines() const;
    QList<UsageEvent> events() const;
    void clear();

private:
    mutable QMutex m_mutex;
    LogLevel m_level;
    QList<LogLine> m_lines;
    QList<UsageEvent> m_events;
    DiagnosticsSink *m_previous;
};

} // namespace Platform
