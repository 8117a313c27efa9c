#pragma once

#include "EditingActions/VKTLinkMemosAction.h"

/*!
    \brief Links every source with every target under a relation the caller chose, unless a link
    of the kind joins the pair already in either direction and under any relation (its link is
    handed back); an entity is never linked with itself. The shape of relating codes with codes
    and quotations with quotations (VKTLinkMemosAction runs the walk, the links and the finish).

    Without a relation validation fails with VKTErrorDomain 517 "No relation given."; a relation
    deleted meanwhile fails with the store's lookup error. Usage "NumSourceItems",
    "NumTargetItems": the entities given.
*/
class VKTRelateEntitiesAction : public VKTLinkMemosAction
{
public:
    ~VKTRelateEntitiesAction() override;

protected:
    VKTRelateEntitiesAction(const Kind &kind, const QList<Platform::ObjectID> &sources,
                            VKTRelation *relation, const QList<Platform::ObjectID> &targets,
                            qsizetype givenSources, qsizetype givenTargets);

    // The chosen relation found in \a context.
    VKTRelation *builtInRelation(Platform::ManagedObjectContext *context) const override;
    VKTActionResultPtr checkGivenRelation(Platform::ManagedObjectContext *context) const override;

private:
    Platform::ObjectID m_relationID;
};
