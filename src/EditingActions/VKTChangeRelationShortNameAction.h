#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTRelation;

/*!
    \brief Sets the short name of relations, several at once: not unique, and a text that cleans to
    nothing stores no short name. Progress text "Changing relation(s)…", undo name "Change Relation
   Short Name".
*/
class VKTChangeRelationShortNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeRelationShortNameAction(const QList<VKTRelation *> &relations,
                                     const QString &shortName);
    ~VKTChangeRelationShortNameAction() override;

    QString className() const override;

    QList<VKTRelation *> relations() const;
    QString shortName() const { return text(); }

protected:
    QString valueOf(const VKTEntity &entity) const override;
    void setValueOf(VKTEntity &entity, const QString &value) override;
    const char *progressText() const override;
    const char *undoName() const override;
};
