#pragma once

#include "Actions/VKTAction.h"

/*!
    The repairs of the numbers users see and of the networks' stacking orders. Project migration
    steps; nothing is saved. Each stores only values that change and answers Success exactly when
    it stored one.

    \note The thread of the action context's project context.
*/

// Documents sharing a number, and quotations of one document sharing a number: the earliest
// created keeps it, the others get new numbers above every number in use.
class VKTUniqueNumbersMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The nodes of every network get a strictly rising stacking order (values only rise; ties and
// zeros are pushed up). Undo "Migrate Project".
class VKTAddNetworkNodeZIndexMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The same over the nodes of every kind of every network, on an unnamed task.
class VKTUniqueZIndexMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
