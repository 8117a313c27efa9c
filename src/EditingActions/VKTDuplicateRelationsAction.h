#pragma once

#include "EditingActions/VKTDuplicateEntitiesAction.h"

class VKTRelation;

/*!
    \brief Copies relations (VKTDuplicateEntitiesAction): relation type, flags, short name and
    symbol (not made unique), colour, layout direction, line style and width of the original, a
    name unique among the relations of its type, and no link. Progress "Duplicating
    relation(s)…", undo name "Duplicate Relation(s)".
*/
class VKTDuplicateRelationsAction : public VKTDuplicateEntitiesAction
{
public:
    explicit VKTDuplicateRelationsAction(const QList<VKTRelation *> &originalRelations);
    ~VKTDuplicateRelationsAction() override;

    QList<VKTRelation *> relations() const;
    QString className() const override;

protected:
    VKTEntity *copyOriginal(VKTEntity &original, VKTProject &project, const QDateTime &date,
                            VKTUser *user) override;
};
