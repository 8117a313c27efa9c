#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTLink;
class VKTRelation;

/*!
    \brief Gives links another relation of their own link type; links that carry it already are
    left untouched (no stamp).

    Changed links get the run's date and the project's current user (none without one) as
    modifier; the relation's project is the project. Success when a link changed, Unchanged when
    none would (also when every link is gone). A relation deleted meanwhile fails with the
    store's lookup error. A link whose type is not the relation's type (only a damaged store or
    a wrong caller gives one) fails the run with VKTErrorDomain 269 "Unexpected link type: %@":
    nothing changes. Progress "Changing relation…", undo name "Change Link Relation". Usage
    "ItemCount": the links given.
*/
class VKTChangeRelationAction : public VKTProjectAction
{
public:
    // \a relation must not be null (hard assertion "relation").
    VKTChangeRelationAction(const QList<VKTLink *> &links, VKTRelation *relation);
    ~VKTChangeRelationAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    // Success when a link would change, Unchanged when none; \a change sets the relation.
    VKTActionResultPtr walk(VKTActionContext &context, bool change);

    QList<Platform::ObjectID> m_linkIDs;
    Platform::ObjectID m_relationID;
    qsizetype m_givenCount = 0;
};
