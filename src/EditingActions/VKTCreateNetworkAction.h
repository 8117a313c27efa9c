#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

#include <optional>

class VKTEntity;
class VKTNetwork;
class VKTProject;

/*!
    \brief Creates a network: an empty one (the new-network command, a named one from an import),
    or an ad hoc one that shows the given entities at once, with their neighbours on request.

    A given name is cleaned and checked by the network name rule in validation (515, 514).
    Without one the network is named after the entities' titles joined by ", " (cleaned and cut
    to 1,000 units like any name, then made unique), or by the rule ("Network", "Network (2)" …)
    without entities. The entities get nodes around (0, 0), their neighbours around (0, 100)
    when there is one, around (0, 0) otherwise (VKTCreateNetworkNodesAction). A new network is
    never dirty. An entity or the project gone before the run fails it with the lookup error.

    Progress "Creating network…"; undo name "Show in Network" (ad hoc) or "Create Network";
    usage event "VKTCreateAdHocNetworkAction" for an ad hoc network, with "NameLength".
*/
class VKTCreateNetworkAction : public VKTProjectAction
{
public:
    // Hard assertion: a project ("project"). \a entities: none is not the same as an empty list
    // (one progress unit fewer).
    VKTCreateNetworkAction(VKTProject *project, const std::optional<QString> &networkName,
                           bool adHoc, const std::optional<QList<VKTEntity *>> &entities,
                           bool addNeighbors);
    VKTCreateNetworkAction(VKTProject *project, const std::optional<QString> &networkName,
                           bool adHoc);
    ~VKTCreateNetworkAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString metricEventName() const override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    // The name the perform gives: the given (validated) one, else one from the entities' titles
    // or the rule's base name, made unique in the run's project context.
    QString networkNameInContext(VKTActionContext &context) const;
    // The entity's neighbours in the run's project context: a document's used codes; the codes,
    // memos and quotations linked with a quotation or memo; the codes and memos linked with a
    // code; a group's members; nothing for any other entity. Groups never enter through links.
    static QList<VKTEntity *> neighborhoodForEntity(VKTEntity *entity, VKTActionContext &context);
    // A document's used codes and (unless \a excludeQuotations) quotations; a quotation's,
    // memo's or code's linked codes and memos and (unless excluded) quotations.
    static QList<VKTEntity *> linkedEntitiesExcludingGroupsFromEntity(VKTEntity *entity,
                                                                      bool excludeQuotations,
                                                                      VKTActionContext &context);

    std::optional<QString> networkName() const { return m_networkName; }
    bool isAdHoc() const { return m_adHoc; }
    bool addNeighbors() const { return m_addNeighbors; }
    // The new network: in the run's context after performing, in the main context after a
    // successful finish; none otherwise.
    VKTNetwork *network() const;

private:
    Platform::ObjectID m_project;
    std::optional<QString> m_networkName;
    bool m_adHoc = false;
    std::optional<QList<Platform::ObjectID>> m_entities;
    bool m_addNeighbors = false;
    Platform::WeakRef<VKTNetwork> m_network;
};
