#pragma once

#include "Actions/VKTCompoundAction.h"
#include "ModelKit/Model/VKTModelTypes.h"

class VKTEntity;

/*!
    \brief Deletes a mixed selection: one delete action per full result type (document groups and
    code groups, or links of two link types, are two kinds), run as one compound action without
    mixed results.

    Kinds run in the order of their entity type numbers (quotations before codes, links before
    relations), so a run is the same every time; every inner action validates before any of
    them performs, so a refusal of one kind keeps all of them. Links of each link type go to
    their own VKTUnlinkEntitiesAction. A kind without a delete action here (users, timestamps,
    or an entity that is no deletable kind) gets a member that fails validation with
    VKTErrorDomain 269 "No action for result type %@": nothing is deleted.
    With two or more kinds the compound is named "Delete Entities"; with one the undo step keeps
    the inner action's name. Usage "ItemCount": the entities.

    Built on the main thread, where the kinds are read.
*/
class VKTDeleteEntitiesAction : public VKTCompoundAction
{
public:
    // \a entities must not be empty (hard assertion "entities.count > 0").
    explicit VKTDeleteEntitiesAction(const QList<VKTEntity *> &entities);
    // One inner action for \a resultType, handed all \a entities; no name.
    VKTDeleteEntitiesAction(const QList<VKTEntity *> &entities, const VKTResultType &resultType);
    ~VKTDeleteEntitiesAction() override;

    QString className() const override;
    QVariantMap metricMeasurements() const override;

    // The delete action for \a entities of \a resultType; for a kind without one, the member
    // that refuses the run.
    static VKTActionPtr deleteActionForResultType(const VKTResultType &resultType,
                                                  const QList<VKTEntity *> &entities);

private:
    struct Kinds;
    VKTDeleteEntitiesAction(const QList<VKTEntity *> &entities, const Kinds &kinds);

    qsizetype m_entityCount = 0;
};
