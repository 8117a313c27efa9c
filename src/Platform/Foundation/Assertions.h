#pragma once

#include <QString>

#include <exception>

/*!
    Hard and soft assertions.

    A hard assertion guards a precondition that callers must never break. It stays active in
    release builds and throws Platform::InternalInconsistency:

        TAVREL_PARAMETER_ASSERT(block != nullptr);   // "Invalid parameter not satisfying: block !=
   nullptr" TAVREL_ASSERT(isOpen(), QStringLiteral("Store is not open"));

    A soft assertion reports a state that should not happen but can be recovered from. It logs
    "<File.cpp:42> FAILED ASSERTION: <message>" at Info level, posts the usage event "DebugAssert"
    with the one property "AssertMessage" holding that line, and then runs the recovery:

        TAVREL_SOFT_ASSERT(index < count, return false);
        TAVREL_SOFT_ASSERT_MSG(observer, QStringLiteral("no observer"), return);

    \note When the environment variable TAVREL_FATAL_SOFT_ASSERTS is set (the test suites set it)
    and no diagnostics sink other than the default is installed, a failed soft assertion aborts, so
    that no test passes over one unnoticed. Tests that expect one install a
    Platform::CapturingDiagnosticsSink.
*/

namespace Platform {

/*!
    \brief The exception a failed hard assertion throws.
*/
class InternalInconsistency : public std::exception
{
public:
    explicit InternalInconsistency(const QString &reason, const QString &function = {},
                                   const QString &file = {}, int line = 0);

    // The documented exception name, "NSInternalInconsistencyException".
    static QString name();

    const QString &reason() const { return m_reason; }
    const QString &function() const { return m_function; }
    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const char *what() const noexcept override;

private:
    QString m_reason;
    QString m_function;
    QString m_file;
    int m_line;
    QByteArray m_what;
};

// "Invalid parameter not satisfying: <condition>".
QString invalidParameterMessage(const char *condition);

[[noreturn]] void raiseInternalInconsistency(const char *file, int line, const char *function,
                                             const QString &message);

// The line a failed soft assertion logs: "<LastPathComponent:line> FAILED ASSERTION: message".
QString softAssertionLine(const char *file, int line, const QString &message);
// Logs and reports a failed soft assertion (see above). Never throws.
void softAssertionFailed(const char *file, int line, const QString &message);

} // namespace Platform

#define TAVREL_ASSERT(cond, message)                                                               \
    do {                                                                                           \
        if (Q_UNLIKELY(!(cond)))                                                                   \
            ::Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO, (message));    \
    } while (false)

#define TAVREL_PARAMETER_ASSERT(cond)                                                              \
    do {                                                                                           \
        if (Q_UNLIKELY(!(cond)))                                                                   \
            ::Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,                \
                                                   ::Platform::invalidParameterMessage(#cond));    \
    } while (false)

#define TAVREL_SOFT_ASSERT_MSG(cond, message, action)                                              \
    if (Q_LIKELY(cond)) {                                                                          \
    } else {                                                                                       \
        ::Platform::softAssertionFailed(__FILE__, __LINE__, (message));                            \
        action;                                                                                    \
    }                                                                                              \
    do {                                                                                           \
    } while (false)

#define TAVREL_SOFT_ASSERT(cond, action) TAVREL_SOFT_ASSERT_MSG(cond, QStringLiteral(#cond), action)
