#pragma once

#include "Areas/VKTAreaHost.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"

/*!
    \brief The window handling the managers and the explorer windows share: moving, resizing
    or pinning the window marks the saved state out of date, a collapse or uncollapse in the
    area tree brings the areas control along (updateMainActionButtons()), and a window closed
    once no project holds its controller takes the controller with it.

    \note Main thread only.
*/
class VKTManagerWindowController : public VKTWindowController,
                                   public VKTRestorable,
                                   public VKTPinnableWindowDelegate,
                                   public VKTAreaHostDelegate
{
    Q_OBJECT

public:
    using VKTWindowController::VKTWindowController;

    // Checks each segment of the areas control while its area shows.
    virtual void updateMainActionButtons() = 0;
    // Posts the restorable-state-invalid notice with the controller as sender.
    void markRestorableStateInvalid();

    void didChangePinned(VKTPinnableWindow *window, bool pinned) override;
    void didCollapseArea(VKTAreaHost *host, VKTArea *area) override;
    void didUncollapseArea(VKTAreaHost *host, VKTArea *area) override;
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    void windowDidClose(Platform::Window *window) override;
};
