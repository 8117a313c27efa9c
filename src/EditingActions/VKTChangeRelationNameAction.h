#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTRelation;

/*!
    \brief Renames one relation (several in one action are Unchanged): names are unique among the
    relations of its type. Progress text "Changing relation(s)…", undo name "Change Relation Name".
*/
class VKTChangeRelationNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeRelationNameAction(const QList<VKTRelation *> &relations, const QString &name);
    ~VKTChangeRelationNameAction() override;

    QString className() const override;

    QList<VKTRelation *> relations() const;
    QString name() const { return text(); }

protected:
    const char *progressText() const override;
    const char *undoName() const override;
};
