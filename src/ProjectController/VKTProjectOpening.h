#pragma once

#include "ProjectController/VKTProjectControllerOptions.h"

#include "Platform/Foundation/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class VKTProject;
class VKTProjectController;
class VKTProjectLibraryController;
class VKTProjectProxy;

namespace Platform {
class ManagedObjectContext;
}

/*!
    The opening of projects through the library controller: every way of opening a project (the
    library window, Open Recent, window restoration, a new or imported project) ends here. An
    open project controller of the same record is reused; otherwise a VKTProjectController is
    made, registered with the library controller and asked to make its window controllers.

    One project record never gets two controllers: an open controller is found by the record
    itself or by the record's UUID (another object of the same record, from another context),
    and creating a controller for a record that is open already fails with 128 instead of
    opening its store a second time.

    The dialogs (the repair offer, "Could not open project.", the failed repair backup) go
    through the alert of the installed hooks; without one the answer is the choice that changes
    nothing ("Don't Open", "Close", and for a failed backup "Feedback & Quit", which opens
    nothing), so a run without a user never repairs or skips a backup on its own. The backup before
   a repair and the feedback mail are hooks too (the perform pipeline and the shell lie above this
   module).

    \note Main thread.
*/
namespace VKTProjectOpening {

// "VKTErrorDomain" 128: a second controller for an open project record.
inline constexpr qint64 ErrorCodeProjectAlreadyOpen = 128;

struct Hooks
{
    // Runs a critical alert and answers the index of the chosen button (0 the first).
    std::function<int(const QString &message, const QString &informativeText,
                      const QStringList &buttons)>
        alert;
    // Performs a VKTBackupAction to \a destination through the perform pipeline with a
    // progress window, no HUD and no error presentation; true when its result completed, else
    // false with the result's error.
    std::function<bool(const QUrl &destination, Platform::Error *error)> performBackup;
    // The feedback mail of "Contact Support" and "Feedback & Quit".
    std::function<void()> createFeedbackMail;
    // Asks the application to terminate ("Feedback & Quit").
    std::function<void()> terminate;
    // Whether the application shows a modal window now (commands are disabled then).
    std::function<bool()> modalWindowShown;
    // After a project opened with display was asked to show its windows.
    std::function<void()> windowsShown;
};
void setHooks(Hooks hooks);

// Installs the opening on \a library: its project opener (window restoration, Open Recent) and
// the project controller's reopener and repair-backup performer.
void install(VKTProjectLibraryController &library);

// The open controller of \a proxy's record: the record itself, or one of the same UUID.
std::shared_ptr<VKTProjectController>
openProjectControllerForProjectProxy(const VKTProjectLibraryController &library,
                                     VKTProjectProxy *proxy);

// The main road: reuse or create (with the dialogs and the repair offer), with display show the
// windows and note the project as recent, then post "OpenProject". Null when it did not open.
// Hard assertions: no proxy; display asked of a headless library controller.
std::shared_ptr<VKTProjectController> openProjectController(VKTProjectLibraryController &library,
                                                            VKTProjectProxy *proxy,
                                                            VKTProjectControllerOptions options,
                                                            bool display);
// The same road without dialogs and without the usage event.
std::shared_ptr<VKTProjectController> openProjectController(VKTProjectLibraryController &library,
                                                            VKTProjectProxy *proxy,
                                                            VKTProjectControllerOptions options,
                                                            bool display, Platform::Error *error);
// A new registered controller with its window controllers made, or null with the error.
std::shared_ptr<VKTProjectController> createProjectController(VKTProjectLibraryController &library,
                                                              VKTProjectProxy *proxy,
                                                              VKTProjectControllerOptions options,
                                                              Platform::Error *error);
// The same with the failure dialogs and, for 133, the repair offer.
std::shared_ptr<VKTProjectController>
createProjectControllerWithDialogs(VKTProjectLibraryController &library, VKTProjectProxy *proxy,
                                   VKTProjectControllerOptions options);
// Backs the library up into the first free "Data Repair Backup n" before a repair; false when
// the user chose "Feedback & Quit".
bool createRepairBackup();

// Opens every selected project with display; true (close the library window) when each opened.
bool openSelectedProjectProxies(VKTProjectLibraryController &library,
                                const QList<VKTProjectProxy *> &proxies);

// The library commands' validation: disabled while a modal window is shown; "importProject:"
// always (project exchange import does not exist yet); "clearRecentProjects:" only with recent
// projects.
bool validateCommand(VKTProjectLibraryController &library, const QString &command);

// The measurements of "OpenProject" for the project context \a context.
QVariantMap openProjectMeasurements(Platform::ManagedObjectContext &context, VKTProject *project);

} // namespace VKTProjectOpening
