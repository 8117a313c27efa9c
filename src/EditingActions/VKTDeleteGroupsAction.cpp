/*
 * Deletes groups through the base class's run, but puts its own validation in front of it. That
 * validation looks up the query terms that use each group and gathers the groups and the owners of
 * those terms. A single group in use refuses the whole set, and one error then describes all of
 * them.
 */
#include "EditingActions/VKTDeleteGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTQueryUse.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTDeleteGroupsAction::VKTDeleteGroupsAction(const QList<VKTEntityGroup *> &groups)
    : VKTDeleteEntitiesOfKindAction(groups, "Deleting group(s)…", "Delete Group(s)")
{ }

VKTDeleteGroupsAction::~VKTDeleteGroupsAction() = default;

std::shared_ptr<VKTAction>
VKTDeleteGroupsAction::actionForEntities(const QList<VKTEntity *> &entities)
{
    return std::make_shared<VKTDeleteGroupsAction>(
        Support::entitiesOfKind<VKTEntityGroup>(entities));
}

QString VKTDeleteGroupsAction::className() const
{
    return u"VKTDeleteGroupsAction"_s;
}

// Replaces the base validation, so the check for an empty input is repeated here.
VKTActionResultPtr VKTDeleteGroupsAction::validateWithContext(VKTActionContext &context)
{
    if (inputIDs().isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    QList<Platform::ManagedObject *> used;
    VKTQueryUse::Owners owners;
    // Goes on after the first group in use, so that the error can cover all of them. Of three
    // groups with two in use, used holds two, owners holds the users of both, and the third group
    // is not deleted either.
    for (const Platform::ObjectID &id : std::as_const(inputIDs())) {
        auto *group = Support::existing<VKTEntityGroup>(id, projectContext);
        // A group that is gone does not block the others; the perform skips it as well.
        if (!group)
            continue;
        const QList<VKTQueryTerm *> terms = group->usedInQueryTerms();
        if (terms.isEmpty())
            continue;
        used.append(group);
        owners.addOwnersOfTerms(terms);
    }
    if (used.isEmpty())
        return VKTActionResult::success();
    return VKTActionResult::failureWithError(VKTQueryUse::inUseError(
        VKTModelErrorDomain, used, owners,
        { "Unable to delete group \"%@\"", "Unable to delete groups",
          "Please remove the following smart codes to be able to delete the group(s):",
          "Group is used in the following smart codes:",
          "Please remove the following smart groups to be able to delete the group(s):",
          "Group is used in the following smart groups:" }));
}
