#include "Platform/Foundation/Log.h"

#include <QLoggingCategory>

namespace Platform {

LogStatement::LogStatement(const QLoggingCategory &category, LogLevel level, const char *file,
                           const char *function, int line)
    : m_category(category)
    , m_level(level)
    , m_file(file)
    , m_function(function)
    , m_line(line)
    , m_active(diagnostics().shouldLog(category, level))
{ }

LogStatement::~LogStatement() = default;

QDebug &LogStatement::stream()
{
    if (!m_stream)
        m_stream.emplace(&m_message);
    return *m_stream;
}

void LogStatement::finish()
{
    if (!m_active)
        return;
    m_active = false;
    const bool spaced = m_stream && m_stream->autoInsertSpaces();
    m_stream.reset();
    // QDebug leaves the space it puts after every value.
    if (spaced && m_message.endsWith(u' '))
        m_message.chop(1);
    diagnostics().log(m_category, m_level, m_file, m_function, m_line, m_message);
}

void log(const QLoggingCategory &category, LogLevel level, const char *file, const char *function,
         int line, const QString &message)
{
    DiagnosticsSink &sink = diagnostics();
    if (sink.shouldLog(category, level))
        sink.log(category, level, file, function, line, message);
}

} // namespace Platform
