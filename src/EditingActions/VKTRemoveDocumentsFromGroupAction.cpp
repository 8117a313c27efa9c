/*
 * Fixes the shared group removal to documents by handing the base the document entity type and the
 * documents as plain managed objects; the removal itself runs in the base.
 */
#include "EditingActions/VKTRemoveDocumentsFromGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

VKTRemoveDocumentsFromGroupAction::VKTRemoveDocumentsFromGroupAction(
    const QList<VKTDocument *> &documents, const QList<VKTEntityGroup *> &groups)
    : VKTRemoveMembersFromGroupAction(VKTEntityTypeDocument, VKTGroupMembersAsObjects(documents),
                                      groups)
{ }

// The list type is spelled out so that delegation reaches the list constructor, the single way
// into the base.
VKTRemoveDocumentsFromGroupAction::VKTRemoveDocumentsFromGroupAction(
    const QList<VKTDocument *> &documents, VKTEntityGroup *group)
    : VKTRemoveDocumentsFromGroupAction(documents, QList<VKTEntityGroup *> { group })
{
    TAVREL_ASSERT(group, Platform::invalidParameterMessage("group"));
}

QString VKTRemoveDocumentsFromGroupAction::className() const
{
    return u"VKTRemoveDocumentsFromGroupAction"_s;
}
