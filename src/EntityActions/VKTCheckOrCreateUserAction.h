#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

class VKTProject;
class VKTUser;

/*!
    \brief The step that makes sure a project has a current user, before an action creates or
    changes entities in its name.

    Keeps the current user the project has; else takes the user named after the person at the
    computer (the system's user name, cleaned by the user name rule; "User n" with the first free
    n from the user count + 1 when that cleans to nothing), making it current, and creates it when
    the project has no user of that name: with the local user's UUID, owned, created and modified
    by the project's super user. Performed as a step through an action context, never on its own.

    performWithContext answers Unchanged when an existing user became or stayed current, Success
    when a user was created, Failure when the project, or the users, cannot be read in the
    context. After a completed step, user() is the project's current user in the context the
    caller works in; after the finish, in the finishing context, or none.

    \note Thread: the action context's.
*/
class VKTCheckOrCreateUserAction : public VKTProjectAction
{
public:
    // Hard assertion "Invalid parameter not satisfying: project" without a project.
    explicit VKTCheckOrCreateUserAction(VKTProject *project);
    ~VKTCheckOrCreateUserAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    VKTProject *project() const { return m_project.get(); }
    VKTUser *user() const { return m_user.get(); }

protected:
    // The name of the person at the computer (VKTUser::systemUserName()); tests replace it.
    virtual QString systemUserName() const;

private:
    Platform::WeakRef<VKTProject> m_project;
    Platform::ObjectID m_projectID;
    Platform::WeakRef<VKTUser> m_user;
};
