#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTMetricsEvent.h"

#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;

namespace VKTErrorPresentation {

namespace {

QString telemetryValueOrNil(const QString &value)
{
    return value.isEmpty() ? u"(nil)"_s : value;
}

} // namespace

void logTelemetryForError(Platform::Application &, const Platform::Error &error)
{
    if (error.isNull())
        return;
    try {
        const QVariantMap properties {
            { u"Code"_s, QString::number(error.code()) },
            { u"Domain"_s, telemetryValueOrNil(error.domain()) },
            { u"Description"_s, telemetryValueOrNil(error.localizedDescription()) },
            { u"RecoverySuggestion"_s, telemetryValueOrNil(error.localizedRecoverySuggestion()) },
        };
        VKTMetricsEvent().postWithEventName(VKTMetricsErrorOccurredEventName, properties, {});
    } catch (const std::exception &exception) {
        TAVREL_LOG(lcInterfaceUI, Info).noquote()
            << u"Dropped the usage event of an error: %1"_s.arg(
                   QString::fromUtf8(exception.what()));
    }
}

} // namespace VKTErrorPresentation
