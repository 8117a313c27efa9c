#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTNode;

/*!
    \brief Removes nodes from their network: no tombstone, no stamp and no user step (nodes are
    not entities). When the network of the last node is ad hoc it becomes dirty, so closing its
    editor keeps it.

    A node gone before the run fails the run with the lookup error (nothing of it is kept).
    Progress "Deleting node(s)…", undo name "Delete Node(s)".
*/
class VKTDeleteNetworkNodesAction : public VKTProjectAction
{
public:
    explicit VKTDeleteNetworkNodesAction(const QList<VKTNode *> &nodes);
    ~VKTDeleteNetworkNodesAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_nodeIDs;
    qsizetype m_givenCount = 0;
};
