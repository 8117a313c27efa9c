#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTRelation;

/*!
    \brief Sets the symbol of relations, several at once: not unique, and a text that cleans to
   nothing stores no symbol. Progress text "Changing relation(s)…", undo name "Change Relation
   Symbol".
*/
class VKTChangeRelationSymbolicNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeRelationSymbolicNameAction(const QList<VKTRelation *> &relations,
                                        const QString &symbolicName);
    ~VKTChangeRelationSymbolicNameAction() override;

    QString className() const override;

    QList<VKTRelation *> relations() const;
    QString symbolicName() const { return text(); }

protected:
    QString valueOf(const VKTEntity &entity) const override;
    void setValueOf(VKTEntity &entity, const QString &value) override;
    const char *progressText() const override;
    const char *undoName() const override;
};
