#pragma once

#include "EditingActions/VKTDeleteUsersAction.h"
#include "ShellUI/VKTUserChoiceWindowController.h"

/*!
    \brief Chooses the user who takes over the work of users that are being deleted: OK ends the
    sheet with 1 while a user is chosen (else beeps); the dialog opens with the project's current
    user chosen.

    The merge of users (VKTMergeUsersAction) takes the answer. A build without it answers false
    from isMergeOfUsersAvailable(): the validation then keeps OK disabled (done() only beeps)
    whatever is chosen; Cancel still hands null to the handler.

    \note Main thread. The delete-users action makes a new one each time.
*/
class VKTMergeUserWindowController : public VKTUserChoiceWindowController
{
    Q_OBJECT

public:
    explicit VKTMergeUserWindowController(QObject *parent = nullptr);
    ~VKTMergeUserWindowController() override;

    // The heir of users being deleted: a sheet on the request's window over the project's users
    // without the deleted ones; returns once it has closed. None without project or window.
    static Platform::ObjectID askForHeir(const VKTDeleteUsersAction::HeirRequest &request);
    // The delete-users action asks through askForHeir().
    static void installAsHeirPrompt();

    void done(QObject *sender) override;
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

protected:
    // Whether the merge of users that takes the chosen user exists in this build.
    virtual bool isMergeOfUsersAvailable() const { return true; }
};
