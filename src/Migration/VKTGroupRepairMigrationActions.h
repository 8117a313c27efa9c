#pragma once

#include "Actions/VKTAction.h"

/*!
    The repairs of groups, smart codes and the stored query terms. Project migration steps;
    nothing is saved.

    \note The thread of the action context's project context.
*/

// Groups of an item type other than documents, memos, codes or networks are deleted; a smart
// group loses every explicit member, an ordinary group those not of its item type.
class VKTInvalidGroupMembersMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The codings a smart code holds move onto a new ordinary code "<name> (new)" (made unique) per
// smart code, made by the current user.
class VKTLinkedSmartTagMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Set-operation terms with a single operand are replaced by it; a set-operation term inside one
// of the same operation is flattened into it.
class VKTRemoveUnnecessaryQueryTermsMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The two overlap operations of query terms (35 at start, 36 at end) are exchanged.
class VKTSwitchOverlapOperatorsAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
