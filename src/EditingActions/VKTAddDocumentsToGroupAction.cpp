/*
 * Fixes the item type to documents and hands the typed list to the base class as plain objects;
 * validating and adding happen there.
 */
#include "EditingActions/VKTAddDocumentsToGroupAction.h"

#include "ModelKit/Model/VKTDocument.h"

using namespace Qt::StringLiterals;

VKTAddDocumentsToGroupAction::VKTAddDocumentsToGroupAction(const QList<VKTDocument *> &documents,
                                                           VKTEntityGroup *group)
    : VKTAddMembersToGroupAction(VKTEntityTypeDocument, VKTGroupMembersAsObjects(documents), group,
                                 "documents")
{ }

QString VKTAddDocumentsToGroupAction::className() const
{
    return u"VKTAddDocumentsToGroupAction"_s;
}
