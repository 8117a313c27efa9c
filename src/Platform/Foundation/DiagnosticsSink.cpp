/*
 * Routes log lines and usage events to one process-wide sink held in an atomic pointer, where null
 * stands for the built-in default. The default sink forwards lines to Qt's message logger and
 * drops events. The capturing sink installs itself on construction, records under its own mutex,
 * and puts the previous sink back on destruction.
 */
#include "Platform/Foundation/DiagnosticsSink.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include <atomic>

namespace Platform {

namespace {

DiagnosticsSink &defaultSink()
{
    static DiagnosticsSink sink;
    return sink;
}

std::atomic<DiagnosticsSink *> &currentSink()
{
    static std::atomic<DiagnosticsSink *> sink { nullptr };
    return sink;
}

} // namespace

DiagnosticsSink::~DiagnosticsSink() = default;

LogLevel DiagnosticsSink::logLevel() const
{
    return LogLevel::Info;
}

bool DiagnosticsSink::shouldLog(const QLoggingCategory &category, LogLevel level) const
{
    switch (level) {
    case LogLevel::Verbose:
    case LogLevel::Debug:
        return category.isDebugEnabled();
    case LogLevel::Info:
    case LogLevel::Event:
        return category.isInfoEnabled();
    case LogLevel::Warning:
        return category.isWarningEnabled();
    case LogLevel::Error:
    case LogLevel::Fatal:
        return category.isCriticalEnabled();
    }
    // Reached only for a value outside the enumeration; such a line is let through rather than
    // lost.
    return true;
}

void DiagnosticsSink::log(const QLoggingCategory &category, LogLevel level, const char *file,
                          const char *function, int line, const QString &message)
{
    // The level is not checked against the category here; callers ask shouldLog() first.
    QMessageLogger logger(file, line, function, category.categoryName());
    switch (level) {
    case LogLevel::Verbose:
    case LogLevel::Debug:
        // The message is passed as an argument, not as the format, so a percent sign in it is
        // printed as it stands.
        logger.debug("%s", qUtf8Printable(message));
        break;
    case LogLevel::Info:
    case LogLevel::Event:
        logger.info("%s", qUtf8Printable(message));
        break;
    case LogLevel::Warning:
        logger.warning("%s", qUtf8Printable(message));
        break;
    case LogLevel::Error:
    case LogLevel::Fatal:
        // Fatal lines are written as critical too, because Qt's own fatal message would end the
        // process.
        logger.critical("%s", qUtf8Printable(message));
        break;
    }
}

void DiagnosticsSink::postUsageEvent(const QString &, const QVariantMap &) { }

DiagnosticsSink &diagnostics()
{
    // Acquire pairs with the release in setDiagnosticsSink(), so a thread that sees a new sink
    // also sees it constructed.
    DiagnosticsSink *sink = currentSink().load(std::memory_order_acquire);
    return sink ? *sink : defaultSink();
}

DiagnosticsSink *setDiagnosticsSink(DiagnosticsSink *sink)
{
    DiagnosticsSink *previous = currentSink().exchange(sink, std::memory_order_acq_rel);
    return previous;
}

bool isDefaultDiagnosticsSink()
{
    return currentSink().load(std::memory_order_acquire) == nullptr;
}

// m_previous is the last member declared, so the sink is installed only after the mutex and lists
// exist. Other threads may log to it from that moment.
CapturingDiagnosticsSink::CapturingDiagnosticsSink(LogLevel level)
    : m_level(level)
    , m_previous(setDiagnosticsSink(this))
{ }

CapturingDiagnosticsSink::~CapturingDiagnosticsSink()
{
    // Puts back the sink found at construction, so nested capturing sinks must be destroyed
    // innermost first.
    setDiagnosticsSink(m_previous);
}

LogLevel CapturingDiagnosticsSink::logLevel() const
{
    return m_level;
}

bool CapturingDiagnosticsSink::shouldLog(const QLoggingCategory &, LogLevel level) const
{
    // Compares the numeric values: a sink at Error (4) drops Warning (3) but keeps Event (6),
    // which ranks above Fatal.
    return unsigned(level) >= unsigned(m_level);
}

void CapturingDiagnosticsSink::log(const QLoggingCategory &category, LogLevel level, const char *,
                                   const char *, int, const QString &message)
{
    // m_level is set only in the constructor, so this test needs no lock.
    if (!shouldLog(category, level))
        return;
    QMutexLocker locker(&m_mutex);
    m_lines.append({ level, message, QString::fromLatin1(category.categoryName()) });
}

void CapturingDiagnosticsSink::postUsageEvent(const QString &name, const QVariantMap &properties)
{
    QMutexLocker locker(&m_mutex);
    m_events.append({ name, properties });
}

QList<CapturingDiagnosticsSink::LogLine> CapturingDiagnosticsSink::lines() const
{
    QMutexLocker locker(&m_mutex);
    // Returns a copy made under the lock, which later lines do not change.
    return m_lines;
}

QList<CapturingDiagnosticsSink::UsageEvent> CapturingDiagnosticsSink::events() const
{
    QMutexLocker locker(&m_mutex);
    return m_events;
}

void CapturingDiagnosticsSink::clear()
{
    QMutexLocker locker(&m_mutex);
    m_lines.clear();
    m_events.clear();
}

} // namespace Platform
