#pragma once

#include <functional>

namespace Platform {
class Application;
class Error;
class Window;
} // namespace Platform

/*!
    The application's part of error presentation, the last step of the chain that runs from a
    view through its window controller, the project controller and the library controller:
    every presented error is counted as a usage event, and conversion errors go to the one
    conversion report window instead of an alert. Main thread.

        // the library controller's presenter
        VKTErrorPresentation::presentError(Platform::Application::shared(), error, window,
                                           [&](bool didRecover) { recovered = didRecover; });
*/
namespace VKTErrorPresentation {

// The application-modal presentation. The application (and through it its delegate) may
// replace the error first (Platform::Application::willPresentError()). An error that carries
// VKTConversionSummaryKey is shown in the conversion report window and answers false without a
// usage event; any other error posts "ErrorOccurred" and is presented by the kit's alert, which
// answers whether a recovery succeeded.
bool presentError(Platform::Application &application, const Platform::Error &error);
// The same as a sheet on \a window (application-modal without one). \a completion (may be
// empty) gets whether a recovery succeeded: at once with false for a conversion error, else
// once the sheet has gone.
void presentError(Platform::Application &application, const Platform::Error &error,
                  Platform::Window *window, std::function<void(bool didRecover)> completion);

// Posts the usage event "ErrorOccurred" (no measurements, origin or sender) with "Code" (the
// code in decimal), "Domain", "Description" (the localised description) and
// "RecoverySuggestion", each "(nil)" when the error has none. Nothing for a null error; an
// exception while posting is dropped, so that the presentation goes on.
void logTelemetryForError(Platform::Application &application, const Platform::Error &error);

} // namespace VKTErrorPresentation
