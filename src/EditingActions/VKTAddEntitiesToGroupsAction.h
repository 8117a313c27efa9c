#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

#include <functional>

class VKTEntity;
class VKTEntityGroup;

/*!
    \brief Adds entities of one kind to several groups of that item type (drops on a group, the
    code merge): the add action of the item type once per group that is not smart.

    Validation refuses groups of two item types (VKTErrorDomain 270 "Multiple group types
    given.") and an entity of another kind (270 "Incompatible group/entity types. (Error code:
    %llu)"), an item type no group holds (269 "Unsupported ItemEntityType. (Error code: %llu)");
    gone groups and entities are left out, and with none left the run is Unchanged, as it is
    when every group that is not smart holds every entity. The undo name is the last add
    action's ("Add Code(s) to Group" …).
*/
class VKTAddEntitiesToGroupsAction : public VKTProjectAction
{
public:
    // Hard assertions: at least one entity ("entities.count > 0") and one group ("groups.count >
    // 0").
    VKTAddEntitiesToGroupsAction(const QList<VKTEntity *> &entities,
                                 const QList<VKTEntityGroup *> &groups);
    ~VKTAddEntitiesToGroupsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "ItemCount": the entities given; "NumGroups": the groups given.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    // The item type validation found common to the groups; 0 before or after a refusal.
    quint64 itemEntityType() const { return m_itemEntityType; }

private:
    // The add action of the item type for each group that is not smart, given to \a run; the
    // results combined, the first that did not complete returned at once.
    VKTActionResultPtr
    eachAddAction(const std::function<VKTActionResultPtr(const VKTActionPtr &)> &run) const;

    QList<Platform::ObjectID> m_entityIDs;
    QList<Platform::ObjectID> m_groupIDs;
    qsizetype m_givenEntities = 0;
    qsizetype m_givenGroups = 0;
    quint64 m_itemEntityType = 0;
    QList<VKTEntityGroup *> m_localGroups;
    QList<VKTEntity *> m_localEntities;
};
