#pragma once

namespace Platform {
class Application;
class Error;
} // namespace Platform

/*!
    The application's part of error presentation: every presented error is counted as a usage
    event. Main thread.
*/
namespace VKTErrorPresentation {

// Posts the usage event "ErrorOccurred" (no measurements, origin or sender) with "Code" (the
// code in decimal), "Domain", "Description" (the localised description) and
// "RecoverySuggestion", each "(nil)" when the error has none. Nothing for a null error; an
// exception while posting is dropped, so that the presentation goes on.
void logTelemetryForError(Platform::Application &application, const Platform::Error &error);

} // namespace VKTErrorPresentation
