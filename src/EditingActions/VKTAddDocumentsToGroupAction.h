#pragma once

#include "EditingActions/VKTAddMembersToGroupAction.h"

class VKTDocument;

/*!
    \brief Adds documents to a document group (the shape: VKTAddMembersToGroupAction). Undo name
    "Add Document(s) to Group".
*/
class VKTAddDocumentsToGroupAction : public VKTAddMembersToGroupAction
{
public:
    // Hard assertion: a group.
    VKTAddDocumentsToGroupAction(const QList<VKTDocument *> &documents, VKTEntityGroup *group);

    QString className() const override;
};
