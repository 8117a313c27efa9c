#pragma once

#include "Actions/VKTAction.h"

#include <functional>

class VKTProject;
class VKTWindowController;
class VKTWindowedProjectController;

namespace Platform {
class Window;
} // namespace Platform

/*!
    The confirmation sheet and the action behind the project's "toggleIntercoderAgreementMode:"
    command, which belong to the intercoder agreement module (above this one). That module
    installs them at start-up (VKTWindowedProjectController::setIntercoderAgreementModeSwitching());
    without them the command is disabled and only beeps.
*/
class VKTIntercoderAgreementModeSwitching
{
public:
    virtual ~VKTIntercoderAgreementModeSwitching() = default;

    // A new confirmation sheet of \a projectController (its child, kept by it).
    virtual VKTWindowController *makeSheet(VKTWindowedProjectController &projectController) = 0;
    // Shows \a sheet for the project's current mode on \a window; \a done learns, after the
    // sheet has gone, whether the user confirmed the switch.
    virtual void showSheet(VKTWindowController *sheet, Platform::Window *window,
                           std::function<void(bool confirmed)> done)
        = 0;
    // The action that switches \a project into the mode (\a enable) or out of it.
    virtual VKTActionPtr makeAction(VKTProject *project, bool enable) = 0;
};
