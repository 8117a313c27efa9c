#pragma once

#include "Library/VKTProjectLibraryController.h"
#include "ProjectController/VKTProjectController.h"

#include <QApplication>

/*!
    \brief The application object of the process: a QApplication that adds no behaviour of its
    own (Platform::Application, made over it, carries the lifecycle).
*/
class VKTApplication : public QApplication
{
    Q_OBJECT

public:
    VKTApplication(int &argc, char **argv);
    ~VKTApplication() override;
};

/*!
    \brief What the process does from its entry to its end: makes the application object,
    names the bundle, installs the layers' hooks (the kit's platform hooks, the model's query
    and presentation hooks, the metrics' sender names), prepares the library folder and the log,
    makes the application delegate and runs the application. Returns the exit status.

    The default library folder is made silently when it is missing and no other folder was
    chosen, so that the first run's log has its file (a missing folder the user chose is asked
    about once the launch has begun); nothing is made for the superuser, whom the delegate
    refuses.
*/
int VKTApplicationMain(int argc, char **argv);

// The same preparations for an application object that already exists (the UI test suites):
// bundle information and the layers' hooks. Idempotent.
void VKTInstallApplicationHooks();

// What the library controller needs of the widget layer, installed before it starts: the
// clean-up through the perform pipeline, Alt+Ctrl (Option+Command) held at start-up keeping the
// last run's windows closed, and, on each controller that starts, the error presenter
// (Platform::Alert), the window walk and the opening of projects with its alerts, backup,
// feedback mail and termination; and the library window's own hooks.
void VKTInstallLibraryHooks();

// The library controller's window walk over the application's windows: a window's project is
// the project controller of its VKTWindowController, and the walk goes on to the window a sheet
// hangs from, else to the parent window.
VKTProjectLibraryController::WindowHooks VKTApplicationWindowHooks();

// The unsaved-changes question of an edited project that closes: a warning alert "Do you want
// to save the changes to "<name>"?" with "Yes" (save), "No" (discard) and "Cancel". A run that
// the quitting application ended answers Cancel.
VKTProjectController::CloseAnswer VKTAskToSaveProjectChanges(const QString &displayName);
