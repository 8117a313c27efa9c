#pragma once

#include <QString>

#include <functional>

class VKTConversionReportWindowController;

namespace Platform {
class Error;
class Window;
} // namespace Platform

/*!
    Errors that present themselves: as an application-modal alert or as a sheet, with the view
    of the view controller under "VKTErrorAccessoryViewController" (a QObject pointer to a
    Platform::ViewController) as the alert's accessory view and one button per recovery option,
    in order. Choosing option i hands i to the error's recovery attempter, whose answer is
    whether the error was recovered from; an error without recovery options shows "OK" and is
    never recovered from.

    Errors that carry VKTConversionSummaryKey are shown in the conversion report window instead.

    \note Main thread only. The accessory view is not owned by the alert; its controller keeps
    it.
*/
namespace VKTErrorPresentation {

// The user-info key of the view controller whose view the alert shows as its accessory.
inline const QString VKTErrorAccessoryViewControllerKey
    = QStringLiteral("VKTErrorAccessoryViewController");

// Whether \a error carries a conversion summary (VKTConversionSummaryKey).
bool isConversionError(const Platform::Error &error);

// Application-modal; true when a recovery succeeded. A conversion error shows the report and
// answers false.
bool presentError(const Platform::Error &error);
// As a sheet on \a window (application-modal without one). \a completion (may be empty) gets
// whether a recovery succeeded once the sheet has gone; for a conversion error, false at once
// after the report was shown. The alert lives until its sheet has ended.
void presentModalForWindow(const Platform::Error &error, Platform::Window *window,
                           std::function<void(bool didRecover)> completion = {});

// Shows \a error in the one conversion report window (made on first use, then reused): the
// description as the report's title, the recovery suggestion as its description, the summary
// and the detailed errors (VKTDetailedErrorsKey); the window floats above normal windows and
// is made key. Nothing for an error without a summary. Not modal.
void presentConversionReport(const Platform::Error &error);
// The report window's controller, or null before the first report.
VKTConversionReportWindowController *conversionReportWindowController();
// Brings the report window to the front and makes it key when it is shown (a document opened
// after an import must not cover it); nothing otherwise.
void bringShownConversionReportToFront();

} // namespace VKTErrorPresentation
