#pragma once

#include "Actions/VKTAction.h"

/*!
    The repairs of a project's users and of the comments that point to a user. Each is a project
    migration step on a task of one unit per object ("Migrating project…"); it stores a value only
    where it differs and answers Unchanged, Success or Cancelled; when not cancelled it names the
    undo "Migrate Project". Nothing is saved.

    \note The thread of the action context's project context.
*/

// Trims white space and line ends at both ends of every user's name; a user whose name is then
// empty gets a new numbered name ("User %li").
class VKTTrimUserNameMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Names the built-in super user (every user carrying its UUID) "Tavrel".
class VKTChangeSuperUserNameMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// A comment of a user that also belongs to another entity or link loses the user.
class VKTCommentUserMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
