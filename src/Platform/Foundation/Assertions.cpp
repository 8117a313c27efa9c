/*
 * Turns failed assertions into log lines and then either an exception or a usage event. Both the
 * hard and the soft path format their text with softAssertionLine(), so their log entries look
 * alike. The hard path always ends in a throw, while the soft one normally returns so that the
 * macro can run its recovery action.
 */
#include "Platform/Foundation/Assertions.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QVariantMap>

#include <cstdlib>
#include <cstring>

namespace Platform {

// The UTF-8 copy of the reason is made here because what() returns a pointer into it, valid as
// long as the exception object lives.
InternalInconsistency::InternalInconsistency(const QString &reason, const QString &function,
                                             const QString &file, int line)
    : m_reason(reason)
    , m_function(function)
    , m_file(file)
    , m_line(line)
    , m_what(reason.toUtf8())
{ }

QString InternalInconsistency::name()
{
    return QStringLiteral("NSInternalInconsistencyException");
}

const char *InternalInconsistency::what() const noexcept
{
    return m_what.constData();
}

QString invalidParameterMessage(const char *condition)
{
    return QStringLiteral("Invalid parameter not satisfying: ") + QString::fromUtf8(condition);
}

void raiseInternalInconsistency(const char *file, int line, const char *function,
                                const QString &message)
{
    const QString where = softAssertionLine(file, line, message);
    // Logged before the throw, so the failure leaves a trace even when a caller catches the
    // exception.
    log(lcPlatformAssert(), LogLevel::Error, file, function, line,
        QStringLiteral("*** Assertion failure in %1, %2").arg(QString::fromUtf8(function), where));
    throw InternalInconsistency(message, QString::fromUtf8(function), QString::fromUtf8(file),
                                line);
}

QString softAssertionLine(const char *file, int line, const QString &message)
{
    const char *slash = file ? std::strrchr(file, '/') : nullptr;
    const QString component = QString::fromUtf8(slash ? slash + 1 : (file ? file : ""));
    return QStringLiteral("<%1:%2> FAILED ASSERTION: %3").arg(component).arg(line).arg(message);
}

void softAssertionFailed(const char *file, int line, const QString &message)
{
    const QString text = softAssertionLine(file, line, message);
    // Being set is enough, so even the value "0" aborts. This comes first, so an abort skips the
    // log entry and the event below.
    if (isDefaultDiagnosticsSink() && qEnvironmentVariableIsSet("TAVREL_FATAL_SOFT_ASSERTS")) {
        qFatal("%s", qUtf8Printable(text));
    }
    log(lcPlatformAssert(), LogLevel::Info, file, "", line, text);
    diagnostics().postUsageEvent(QStringLiteral("DebugAssert"),
                                 { { QStringLiteral("AssertMessage"), text } });
}

} // namespace Platform
