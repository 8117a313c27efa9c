/*
 * Presents an error on behalf of the application, either application-modal or as a sheet. Both
 * overloads first let the application replace the error and then work only with the replacement. A
 * conversion error goes to the report window and counts as not recovered; any other is logged as a
 * usage event before its alert appears.
 */
#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"

#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "InterfaceUI/InterfaceUILogging.h"
#include "InterfaceUI/NSError+VKTErrorPresentation.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTMetricsEvent.h"

#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;

namespace VKTErrorPresentation {

namespace {

// Null and empty strings are treated alike, so each property of the event has a visible value.
QString telemetryValueOrNil(const QString &value)
{
    return value.isEmpty() ? u"(nil)"_s : value;
}

} // namespace

bool presentError(Platform::Application &application, const Platform::Error &error)
{
    // The conversion test comes after this step, so a replacement can turn an ordinary error into
    // a conversion report or the other way round.
    const Platform::Error presented = application.willPresentError(error);
    if (isConversionError(presented)) {
        presentConversionReport(presented);
        return false;
    }
    logTelemetryForError(application, presented);
    // Stays false unless the handler reports a recovery. The alert is application-modal without a
    // window, so the handler can write to this local by reference.
    bool recovered = false;
    WZErrorPresentationAdditions::presentErrorWithAlert(
        presented, nullptr, [&](bool didRecover) { recovered = didRecover; });
    return recovered;
}

void presentError(Platform::Application &application, const Platform::Error &error,
                  Platform::Window *window, std::function<void(bool didRecover)> completion)
{
    const Platform::Error presented = application.willPresentError(error);
    if (isConversionError(presented)) {
        presentConversionReport(presented);
        if (completion)
            completion(false);
        return;
    }
    logTelemetryForError(application, presented);
    WZErrorPresentationAdditions::presentErrorWithAlert(presented, window, std::move(completion));
}

void logTelemetryForError(Platform::Application &, const Platform::Error &error)
{
    if (error.isNull())
        return;
    // The properties are built inside the block too, so an exception thrown while reading the
    // error's texts is also caught.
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
