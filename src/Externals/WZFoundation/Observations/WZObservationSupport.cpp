#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"

namespace WZObservationSupport {

void logWarning(const char *file, int line, const char *function, const QString &message)
{
    Platform::DiagnosticsSink &sink = Platform::diagnostics();
    if (sink.shouldLog(Platform::LogLevel::Warning))
        sink.log(Platform::LogLevel::Warning, file, function, line, message);
}

void logDebug(const char *file, int line, const char *function, const QString &message)
{
    Platform::DiagnosticsSink &sink = Platform::diagnostics();
    if (sink.shouldLog(Platform::LogLevel::Debug))
        sink.log(Platform::LogLevel::Debug, file, function, line, message);
}

QString baseDescription(const char *className, const void *address)
{
    return QStringLiteral("<") + QLatin1StringView(className) + QStringLiteral(": 0x")
        + QString::number(quintptr(address), 16) + QStringLiteral(">");
}

QString describe(const Platform::Object *object)
{
    return object ? object->description() : QStringLiteral("(null)");
}

QString classNameOrNil(const Platform::Object *object)
{
    return object ? object->className() : QStringLiteral("<nil>");
}

void requireNonEmpty(const QString &value, const char *name, const char *file, int line,
                     const char *function)
{
    if (value.isEmpty())
        Platform::raiseInternalInconsistency(file, line, function,
                                             Platform::invalidParameterMessage(name));
}

void reportNotCancelled(const char *file, int line, const QString &what)
{
    Platform::softAssertionFailed(file, line,
                                  QStringLiteral("Observation is not cancelled: ") + what);
}

} // namespace WZObservationSupport
