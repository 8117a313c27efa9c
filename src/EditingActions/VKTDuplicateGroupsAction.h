#pragma once

#include "EditingActions/VKTDuplicateEntitiesAction.h"

class VKTEntityGroup;

/*!
    \brief Copies groups of any kind (VKTDuplicateEntitiesAction): the same members, item type,
    owner and colour, a copy of the query tree when smart, names unique among the groups of the
    same kind. Progress "Duplicating group(s)…", undo name "Duplicate Group(s)".
*/
class VKTDuplicateGroupsAction : public VKTDuplicateEntitiesAction
{
public:
    explicit VKTDuplicateGroupsAction(const QList<VKTEntityGroup *> &originalGroups);
    ~VKTDuplicateGroupsAction() override;

    QList<VKTEntityGroup *> groups() const;
    QString className() const override;

protected:
    VKTEntity *copyOriginal(VKTEntity &original, VKTProject &project, const QDateTime &date,
                            VKTUser *user) override;
};
