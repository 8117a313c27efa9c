#include "Platform/Foundation/DiagnosticsSink.h"

#include "Platform/PlatformLogging.h"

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

void DiagnosticsSink::log(LogLevel level, const char *file, const char *function, int line,
                          const QString &message)
{
    QMessageLogger logger(file, line, function, lcPlatformAssert().categoryName());
    switch (level) {
    case LogLevel::Verbose:
    case LogLevel::Debug:
        if (lcPlatformAssert().isDebugEnabled())
            logger.debug("%s", qUtf8Printable(message));
        break;
    case LogLevel::Info:
    case LogLevel::Event:
        if (lcPlatformAssert().isInfoEnabled())
            logger.info("%s", qUtf8Printable(message));
        break;
    case LogLevel::Warning:
        logger.warning("%s", qUtf8Printable(message));
        break;
    case LogLevel::Error:
    case LogLevel::Fatal:
        logger.critical("%s", qUtf8Printable(message));
        break;
    }
}

void DiagnosticsSink::postUsageEvent(const QString &, const QVariantMap &) { }

DiagnosticsSink &diagnostics()
{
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

CapturingDiagnosticsSink::CapturingDiagnosticsSink(LogLevel level)
    : m_level(level)
    , m_previous(setDiagnosticsSink(this))
{ }

CapturingDiagnosticsSink::~CapturingDiagnosticsSink()
{
    setDiagnosticsSink(m_previous);
}

LogLevel CapturingDiagnosticsSink::logLevel() const
{
    return m_level;
}

void CapturingDiagnosticsSink::log(LogLevel level, const char *, const char *, int,
                                   const QString &message)
{
    if (!shouldLog(level))
        return;
    QMutexLocker locker(&m_mutex);
    m_lines.append({ level, message });
}

void CapturingDiagnosticsSink::postUsageEvent(const QString &name, const QVariantMap &properties)
{
    QMutexLocker locker(&m_mutex);
    m_events.append({ name, properties });
}

QList<CapturingDiagnosticsSink::LogLine> CapturingDiagnosticsSink::lines() const
{
    QMutexLocker locker(&m_mutex);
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
