#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

class VKTEntityGroup;

/*!
    \brief Merges a group into another of the same item type: the absorbed group's members join
    the target, its comment is carried to it (under "Merged comment from %@ on %@" when the
    target has one to join into), and the absorbed group is deleted. The target keeps its name,
    colour and item type. Undo name "Merge Groups".

    Validation fails with VKTErrorDomain 272 "Cannot merge group with itself", 271 "Cannot merge
    smart groups" and 271 "Cannot merge groups with different types"; a group gone fails with the
    lookup error; a group of another item type than documents, memos, codes and networks with
    269 "Unsupported ItemEntityType. (Error code: 269)".
*/
class VKTMergeGroupsAction : public VKTProjectAction
{
public:
    VKTMergeGroupsAction(VKTEntityGroup *targetGroup, VKTEntityGroup *absorbedGroup);
    ~VKTMergeGroupsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_targetID;
    Platform::ObjectID m_absorbedID;
    VKTEntityGroup *m_localTarget = nullptr;
    VKTEntityGroup *m_localAbsorbed = nullptr;
};
