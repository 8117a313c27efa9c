/*
 * Merges one entity group into another in two phases. Validation turns the stored object IDs into
 * groups of the action's context, checks that they can be merged and keeps the two pointers;
 * performing works from those pointers alone, so it needs a validation that succeeded before it.
 * It carries over the comment, then the members, and deletes the absorbed group last, combining
 * the inner results into one and stopping at the first step that does not complete.
 */
#include "EditingActions/VKTMergeGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTAddEntitiesToGroupsAction.h"
#include "EditingActions/VKTCommentMerging.h"
#include "EditingActions/VKTDeleteGroupsAction.h"
#include "EditingActions/VKTGroupMembership.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Merging = VKTCommentMerging;

namespace {

Platform::Error groupMergeError(qint64 code, const QString &text)
{
    return Platform::Error::make(VKTErrorDomain, code, text);
}

} // namespace

// Only object IDs are kept, so validation can look the groups up in the context it is given. A
// null group leaves a default ID instead of being dereferenced.
VKTMergeGroupsAction::VKTMergeGroupsAction(VKTEntityGroup *targetGroup,
                                           VKTEntityGroup *absorbedGroup)
    : m_targetID(targetGroup ? targetGroup->objectID() : Platform::ObjectID())
    , m_absorbedID(absorbedGroup ? absorbedGroup->objectID() : Platform::ObjectID())
{ }

VKTMergeGroupsAction::~VKTMergeGroupsAction() = default;

QString VKTMergeGroupsAction::className() const
{
    return u"VKTMergeGroupsAction"_s;
}

VKTActionResultPtr VKTMergeGroupsAction::validateWithContext(VKTActionContext &context)
{
    // Clearing both pointers first means that a failed validation cannot leave the groups of an
    // earlier run for performing to use; performing then ends with 269.
    m_localTarget = m_localAbsorbed = nullptr;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *absorbed = Support::existing<VKTEntityGroup>(m_absorbedID, projectContext, &error);
    if (!absorbed)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    auto *target = Support::existing<VKTEntityGroup>(m_targetID, projectContext, &error);
    if (!target)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    // The UUID comparison also refuses two distinct objects that carry the same identity.
    if (target == absorbed || target->UUID() == absorbed->UUID())
        return VKTActionResult::failureWithError(
            groupMergeError(272, Support::localized("Cannot merge group with itself")));
    if (target->isSmart() || absorbed->isSmart())
        return VKTActionResult::failureWithError(
            groupMergeError(271, Support::localized("Cannot merge smart groups")));
    if (target->itemEntityTypeValue() != absorbed->itemEntityTypeValue())
        return VKTActionResult::failureWithError(
            groupMergeError(271, Support::localized("Cannot merge groups with different types")));
    m_localTarget = target;
    m_localAbsorbed = absorbed;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTMergeGroupsAction::performWithContext(VKTActionContext &context)
{
    if (!m_localTarget || !m_localAbsorbed)
        return VKTActionResult::failureWithError(
            groupMergeError(269, Support::localized("Missing local entities")));
    VKTEntityGroup *target = m_localTarget;
    VKTEntityGroup *absorbed = m_localAbsorbed;
    // Validation made sure that both groups have the same item type, so the target's key also
    // reads the absorbed group's members. An empty key ends the merge before anything has been
    // changed.
    const QString memberKey
        = VKTGroupMembership::memberKeyOfItemType(target->itemEntityTypeValue());
    if (memberKey.isEmpty())
        return VKTActionResult::failureWithError(groupMergeError(
            269,
            Support::filledFormat(
                Support::localized("Unsupported ItemEntityType. (Error code: %llu)"),
                { u"269"_s })));

    VKTActionResultPtr result = VKTActionResult::unchanged();
    if (VKTComment *comment = Merging::singleComment(*absorbed)) {
        const VKTActionResultPtr merged = Merging::mergeComments(
            *target, { comment }, { Merging::entityHeading(absorbed->name()) }, context);
        if (merged->hasNotCompleted())
            return merged;
        result = result->resultByCombiningWithResult(*merged);
    }

    // A group without members skips the add action; its comment is still merged and the group
    // still deleted.
    QList<VKTEntity *> members;
    for (Platform::ManagedObject *member : absorbed->toMany(memberKey)) {
        if (auto *entity = dynamic_cast<VKTEntity *>(member))
            members.append(entity);
    }
    if (!members.isEmpty()) {
        const VKTActionResultPtr added = context.performAction(
            std::make_shared<VKTAddEntitiesToGroupsAction>(members, QList { target }));
        if (added->hasNotCompleted())
            return added;
        result = result->resultByCombiningWithResult(*added);
    }

    // Deletion has to come last, since the steps above read the absorbed group's comment, name and
    // members.
    const VKTActionResultPtr deleted
        = context.performAction(std::make_shared<VKTDeleteGroupsAction>(QList { absorbed }));
    if (deleted->hasNotCompleted())
        return deleted;
    result = result->resultByCombiningWithResult(*deleted);
    context.setUndoActionName(Support::localized("Merge Groups"));
    return result;
}
