#pragma once

#include "Platform/Foundation/DiagnosticsSink.h"

#include <QDebug>
#include <QString>

#include <optional>

/*!
    \brief Logs one line through the installed diagnostics sink, under a logging category.

        TAVREL_LOG(lcModel, Warning) << "cannot read" << url;
        TAVREL_LOG(lcPlatformObjectStore, Info).noquote() << message;

    \a category is a category declared with Q_DECLARE_LOGGING_CATEGORY (every module has one,
    lc<Module>, and may declare more below it); \a level is a Platform::LogLevel, written as the
    bare enumerator (Warning) or any expression of that type. The streamed values are formatted
    as QDebug formats them, and only when the sink takes the line: a line that is not logged costs
    one check.
*/
#define TAVREL_LOG(category, level)                                                                \
    for (::Platform::LogStatement tavrelLogStatement(                                              \
             category(),                                                                           \
             [&]() -> ::Platform::LogLevel {                                                       \
                 using enum ::Platform::LogLevel;                                                  \
                 return (level);                                                                   \
             }(),                                                                                  \
             __FILE__, Q_FUNC_INFO, __LINE__);                                                     \
         tavrelLogStatement.isActive(); tavrelLogStatement.finish())                               \
    tavrelLogStatement.stream()

namespace Platform {

/*!
    \brief One line of TAVREL_LOG: asks the sink whether it takes the line, collects the streamed
    text and hands it over once. Not for direct use.
*/
class LogStatement
{
public:
    LogStatement(const QLoggingCategory &category, LogLevel level, const char *file,
                 const char *function, int line);
    LogStatement(const LogStatement &) = delete;
    LogStatement &operator=(const LogStatement &) = delete;
    ~LogStatement();

    bool isActive() const { return m_active; }
    QDebug &stream();
    // Hands the line to the sink; the statement is inactive afterwards.
    void finish();

private:
    const QLoggingCategory &m_category;
    LogLevel m_level;
    const char *m_file;
    const char *m_function;
    int m_line;
    bool m_active;
    QString m_message;
    std::optional<QDebug> m_stream;
};

// Logs \a message as is: for code that forwards the file, function and line of its own caller.
void log(const QLoggingCategory &category, LogLevel level, const char *file, const char *function,
         int line, const QString &message);

} // namespace Platform
