#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTActionContext;
class VKTComment;
class VKTNetwork;
class VKTProject;

/*!
    \brief Copies each given network under a unique name made from its own ("Interviews (3)"
    beside "Interviews (2)", "Interviews (2) (2)" for "Interviews (2)"): one node per node of the
    source, of the same class, with its represented entity, colour and layout, and a copy of every
    comment that refers to the same stored text. A copy has the colour, layout type and flags of a
    new network and belongs to no network group; all copies of a run carry one date.

    A network gone before the run is left out. A run whose project is gone fails with the lookup
    error. Progress "Duplicating network(s)…", undo name "Duplicate Network(s)", usage
    measurement "ItemCount" (the copies handed back).
*/
class VKTDuplicateNetworksAction : public VKTProjectAction
{
public:
    explicit VKTDuplicateNetworksAction(const QList<VKTNetwork *> &originalNetworks);
    ~VKTDuplicateNetworksAction() override;

    // Unchanged for no networks.
    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    // A new comment in the run's project context with \a comment's stored text reference,
    // dates, users, name, plain text and type, and a UUID of its own; \a project is not used.
    // Null, with \a error, when it cannot be made.
    static VKTComment *createCommentWithComment(VKTComment *comment, VKTProject *project,
                                                VKTActionContext &context, Platform::Error *error);

    // The copies: in the run's context after performing, in the main context after a
    // successful finish; empty otherwise.
    QList<VKTNetwork *> networks() const;

private:
    QList<Platform::ObjectID> m_originalNetworks;
    QList<Platform::WeakRef<VKTNetwork>> m_networks;
};
