#pragma once

#include "EditingActions/VKTRemoveMembersFromGroupAction.h"

class VKTDocument;

/*!
    \brief Removes documents from document groups (VKTRemoveMembersFromGroupAction). Undo name
    "Remove Document(s) from Group".
*/
class VKTRemoveDocumentsFromGroupAction : public VKTRemoveMembersFromGroupAction
{
public:
    VKTRemoveDocumentsFromGroupAction(const QList<VKTDocument *> &documents,
                                      const QList<VKTEntityGroup *> &groups);
    VKTRemoveDocumentsFromGroupAction(const QList<VKTDocument *> &documents, VKTEntityGroup *group);

    QString className() const override;
};
