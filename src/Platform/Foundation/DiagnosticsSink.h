#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

class QLoggingCategory;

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

    Every line has a logging category (Platform/Foundation/Log.h: TAVREL_LOG). The application's
    logger and usage metrics implement this later; until one is installed, the default sink
    writes each line to its Qt logging category, as far as that category lets the level through
    (warnings and errors by default, more with QT_LOGGING_RULES), and drops events.
    Calls may come from any thread: implementations must be thread-safe.
*/
class DiagnosticsSink
{
public:
    virtual ~DiagnosticsSink();

    // The lowest level a sink of its own logs (the default sink follows the categories).
    virtual LogLevel logLevel() const;
    // Whether a line of \a level in \a category is logged. Callers ask before building a
    // message. The default follows the category's enabled message types.
    virtual bool shouldLog(const QLoggingCategory &category, LogLevel level) const;
    // Writes one line. \a file is the source file path, \a function the function name.
    virtual void log(const QLoggingCategory &category, LogLevel level, const char *file,
                     const char *function, int line, const QString &message);
    // Hands one usage event to the metrics client.
    virtual void postUsageEvent(const QString &name, const QVariantMap &properties);
};

// The sink in use. Never null.
DiagnosticsSink &diagnostics();
// Installs \a sink (not owned; null restores the default). Returns the sink it replaces.
DiagnosticsSink *setDiagnosticsSink(DiagnosticsSink *sink);
// Whether the installed sink is the built-in default.
bool isDefaultDiagnosticsSink();

/*!
    \brief A sink that records every line at or above its level and every event, for tests;
    installs itself for its lifetime.
*/
class CapturingDiagnosticsSink : public DiagnosticsSink
{
public:
    struct LogLine
    {
        LogLevel level;
        QString message;
        QString category;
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
    // Every line at or above the sink's level, whatever its category shows.
    bool shouldLog(const QLoggingCategory &category, LogLevel level) const override;
    void log(const QLoggingCategory &category, LogLevel level, const char *file,
             const char *function, int line, const QString &message) override;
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
