#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTUser;

/*!
    \brief Merges users into a target user: the target takes over every entity and comment that
    names an absorbed user as creating user, modifying user or owner (modification dates kept),
    the comment on an absorbed user is carried to the target (under "Merged comment from %@ on
    %@" when the target has one to join into), and the absorbed users are deleted, each with a
    tombstone (entity type 4). With duplicate codings allowed, codings that would then be the
    target's twice are merged into one, the target's own kept. Progress "Merging users…", undo
    name "Merge Users".

    When an absorbed user has a password the user is asked first ("The users have passwords",
    "Do you want to continue?", "OK"/"Cancel"); headless runs and forced merges do not ask.
    Validation fails with VKTErrorDomain 272 "Cannot merge user with itself" and with 160
    "Merging current user is not possible" ("Please change current user."); a user gone with the
    lookup error.
*/
class VKTMergeUsersAction : public VKTProjectAction
{
public:
    VKTMergeUsersAction(VKTUser *targetUser, const QList<VKTUser *> &absorbedUsers);
    ~VKTMergeUsersAction() override;

    bool forceMergingEvenIfUsersHavePasswords() const { return m_force; }
    void setForceMergingEvenIfUsersHavePasswords(bool force) { m_force = force; }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_targetID;
    QList<Platform::ObjectID> m_absorbedIDs;
    bool m_force = false;
    VKTUser *m_localTarget = nullptr;
    QList<VKTUser *> m_localAbsorbed;
    bool m_hasLocals = false;
};
