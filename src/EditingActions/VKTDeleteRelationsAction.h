#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTRelation;

/*!
    \brief Deletes relations that no link uses and that are not built in, each with a tombstone
    (entity type 10).

    Validation refuses the whole set at the first such relation: VKTErrorDomain 12 "Unable to
    delete relation \"%@\"", with the suggestion "Deletion of default relations is not possible"
    for a built-in relation, or, for one in use, "Please remove the links to the following
    objects to be able to delete this relation." and the names at both ends of its links (each
    once, sorted, at most 20, then "[…]"). Relations gone before the run are skipped. Progress
    "Deleting relation(s)…", undo name "Delete Relation(s)".
*/
class VKTDeleteRelationsAction : public VKTProjectAction
{
public:
    explicit VKTDeleteRelationsAction(const QList<VKTRelation *> &relations);
    ~VKTDeleteRelationsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    // The names at the ends of \a relation's links, each once, in plain string order.
    static QStringList namesAtLinkEnds(const VKTRelation &relation);

private:
    QList<Platform::ObjectID> m_relationIDs;
    qsizetype m_givenCount = 0;
};
