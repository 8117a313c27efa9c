#pragma once

#include "Actions/VKTAction.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;
class VKTProjectWindowController;
class VKTReportOptionsPresenting;

/*!
    The project window's report commands, the twenty items of the Reports menu
    (VKTReportPresets): seventeen open the report options window preset for one kind of report,
    three apply a stylesheet to the legacy project XML and show the page in a report preview
    window. Registered on every project window by install(); until a presenter is installed
    they are disabled, with the tool tip "Reports are not available yet".

    \note Main thread.
*/
namespace VKTProjectWindowControllerReports {

// Adds the commands to the project windows made from now on.
void install();

VKTReportOptionsPresenting *presenter();
void setPresenter(std::shared_ptr<VKTReportOptionsPresenting> presenter);

// The report options window opened last from \a window (replaced by each report command).
std::shared_ptr<QObject> reportOptionsWindowController(VKTProjectWindowController &window);
// Keeps \a controller with \a owner (a window controller, a list) until the owner goes or its
// next report replaces it.
void keepReportOptionsWindowController(QObject &owner, std::shared_ptr<QObject> controller);

// Performs the stylesheet report action through the action pipeline on \a window and, once its
// result was written (Success or Mixed), shows the page in a preview window titled \a title.
// Anything else shows no preview: the pipeline has presented a failure. \a stylesheetURL and
// \a title are required.
void exportReportWithStylesheetURL(VKTProjectWindowController &window, const QUrl &stylesheetURL,
                                   const QString &title, quint64 options);

// How the stylesheet report action is performed (the action pipeline from the window; tests
// script it). Null restores the pipeline.
using ActionPerformer
    = std::function<VKTActionResultPtr(VKTProjectWindowController &, const VKTActionPtr &)>;
void setActionPerformer(ActionPerformer performer);

} // namespace VKTProjectWindowControllerReports
