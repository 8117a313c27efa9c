#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

#include <functional>
#include <memory>

class QObject;
class VKTProjectController;
class VKTUser;

/*!
    \brief Deletes users of a project. Users that nothing names as creating user, modifying user
    or owner (entities and comments alike) are deleted, each with a tombstone (entity type 4):
    progress "Deleting user(s)…", undo name "Delete User(s)"; with a password among them the user
    is asked first ("The users have passwords", "Do you want to continue?", "OK"/"Cancel").

    When one of them is still referenced, the user chooses an heir through the heir prompt (on
    the main thread, while the run waits) and the users are merged into it (VKTMergeUsersAction).
    Headless runs, no prompt installed, or no heir chosen: Cancelled, nothing deleted.

    Validation fails with VKTErrorDomain 160 "Deleting current user is not possible" ("Please
    switch user before deleting.") for the project's current user and for its built-in super
    user (the owner of the default records); a user gone with the lookup error.
*/
class VKTDeleteUsersAction : public VKTProjectAction
{
public:
    // What the heir prompt shows: the run's project controller and window (either may be gone)
    // and the users being deleted, which the choice must not offer.
    struct HeirRequest
    {
        std::shared_ptr<VKTProjectController> projectController;
        QObject *window = nullptr;
        QList<Platform::ObjectID> deletedUserIDs;
    };
    // Answers the chosen user, or a null ID for none. Main thread; returns once the user chose.
    using HeirPrompt = std::function<Platform::ObjectID(const HeirRequest &request)>;
    // Any thread; empty removes the prompt.
    static void setHeirPrompt(HeirPrompt prompt);

    // Hard assertion: at least one user.
    explicit VKTDeleteUsersAction(const QList<VKTUser *> &users);
    ~VKTDeleteUsersAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "ItemCount": the number of users given.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_userIDs;
    QList<VKTUser *> m_localUsers;
};
