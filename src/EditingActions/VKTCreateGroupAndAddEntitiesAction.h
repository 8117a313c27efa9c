#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTEntity;
class VKTEntityGroup;
class VKTProject;

/*!
    \brief Creates a group of the given entities' kind, named after them, with them as members
    (entities dropped on a list of groups): the create action of that kind, performed inside.

    Entities gone before the run are left out; with none left the run is Unchanged. Entities of
    two kinds, or of a kind groups do not hold, fail with VKTErrorDomain 269 "Unsupported
    ItemEntityType" and nothing is made. The undo name is the inner create action's ("Create
    Code Group" …). Progress "Creating group…".
*/
class VKTCreateGroupAndAddEntitiesAction : public VKTProjectAction
{
public:
    // Hard assertions: at least one entity ("entities.count > 0"), a project.
    VKTCreateGroupAndAddEntitiesAction(const QList<VKTEntity *> &entities, VKTProject *project);
    ~VKTCreateGroupAndAddEntitiesAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "ItemCount": the entities given; "NameLength": the new group's name.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    VKTEntityGroup *entityGroup() const;

private:
    QList<Platform::ObjectID> m_entityIDs;
    qsizetype m_givenEntities = 0;
    Platform::ObjectID m_projectID;
    Platform::WeakRef<VKTEntityGroup> m_entityGroup;
};
