#pragma once

#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

class VKTEntity;
class VKTEntityGroup;

/*!
    \brief Deletes groups of any kind, smart or not, each with a tombstone (entity type 11).

    Validation refuses the whole set, before anything is deleted, when a group stands in the
    stored query of a smart code or smart group (a leaf representing it, reached from the
    owner's root through any nesting): VKTModelErrorDomain 12, "Unable to delete group \"%@\""
    for one such group, "Unable to delete groups" with up to four names, and a recovery
    suggestion naming the smart codes and the smart groups that use them. Groups gone before the
    run are skipped (VKTDeleteEntitiesOfKindAction). Progress "Deleting group(s)…", undo name
   "Delete Group(s)".
*/
class VKTDeleteGroupsAction : public VKTDeleteEntitiesOfKindAction
{
public:
    explicit VKTDeleteGroupsAction(const QList<VKTEntityGroup *> &groups);
    ~VKTDeleteGroupsAction() override;

    // The action for the groups among \a entities (the compound delete's entry for groups).
    static std::shared_ptr<VKTAction> actionForEntities(const QList<VKTEntity *> &entities);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    QString className() const override;
};
