#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QVariant>

class VKTNode;

/*!
    \brief Writes the layout records the network view reports to its nodes (moved, resized,
    restacked nodes, a comment or preview shown or hidden): each field that differs from the
    node's attribute, in the order x, y, width, height, z-index, positioned manually, resized
    manually, shows comment, shows preview.

    Unchanged when no field of any node differs. A node gone before the run fails it with the
    lookup error. An ad hoc network whose nodes the run went through is marked dirty. Progress
    "Change nodes…", undo name "Change Node(s)". No user step and no stamps.
*/
class VKTChangeNetworkNodesAction : public VKTProjectAction
{
public:
    // Hard assertions: "nodes.count > 0", "nodes.count == layoutAttributes.count" (boxed
    // VKTNodeLayoutAttributes, one per node).
    VKTChangeNetworkNodesAction(const QList<VKTNode *> &nodes,
                                const QList<QVariant> &layoutAttributes);
    ~VKTChangeNetworkNodesAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_nodes;
    QList<QVariant> m_layoutAttributes;
};
