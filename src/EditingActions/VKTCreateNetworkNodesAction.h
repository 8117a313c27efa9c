#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QPointF>
#include <QVariant>

class VKTEntity;
class VKTNetwork;
class VKTNode;

/*!
    \brief Adds to one network a node for each given entity the network does not show yet: with
    the layout records the caller hands over (one boxed VKTNodeLayoutAttributes per entity), or
    with records computed when the action is made, on an ellipse around a point (circular layout)
    or in a cascade that starts at it.

    Computed records size each node as the node view does (VKTNKNodeViewMeasures): width 155, height
    twice the content inset plus the title's height, 110 more with a preview, the comment's height
    plus 2 with a comment; new nodes show their preview (comment) when every node of the same entity
    type in the network does, and take consecutive z-indices above the network's highest.

    Performing: an entity the network shows already keeps its node (reported in nodes()); an
    entity of a kind without nodes is logged and passed over; a network shown as a node stops
    being ad hoc and dirty; an ad hoc target network is marked dirty. A network or entity gone
    from the run's context fails the run with the lookup error. Progress "Creating node(s)…",
    undo name "Create Node(s)". No user step and no stamps.

    \note Made on the main thread with the main context's objects (the records read the network
    as it is then); performed on the action's queue.
*/
class VKTCreateNetworkNodesAction : public VKTProjectAction
{
public:
    enum Layout : quint64 {
        CircularLayout = 0,
        CascadeLayout = 1,
    };

    // Hard assertions: a network ("network"), entities ("entities.count > 0"), one record per
    // entity ("entities.count == layoutAttributes.count").
    VKTCreateNetworkNodesAction(VKTNetwork *network, const QList<VKTEntity *> &entities,
                                const QList<QVariant> &layoutAttributes);
    // The circular layout around \a point.
    VKTCreateNetworkNodesAction(VKTNetwork *network, const QList<VKTEntity *> &entities,
                                const QPointF &point);
    // \a layout: CircularLayout or CascadeLayout; any other value fails the hard assertion
    // "invalid network layout constant".
    VKTCreateNetworkNodesAction(VKTNetwork *network, const QList<VKTEntity *> &entities,
                                quint64 layout, const QPointF &point);
    ~VKTCreateNetworkNodesAction() override;

    // Entity \a index of \a numberOfEntities on an ellipse of semi-axes 150√n and 60√n around
    // \a centerPoint, the first straight above it, the others clockwise; the point itself for
    // fewer than two entities.
    static QPointF circularLayoutNodeCenterForEntityAtIndex(quint64 index,
                                                            const QPointF &centerPoint,
                                                            quint64 numberOfEntities);
    // (x + 47 i, y + 47 i); the count is not used.
    static QPointF cascadingLayoutNodeCenterForEntityAtIndex(quint64 index,
                                                             const QPointF &firstNodeCenterPoint,
                                                             quint64 numberOfEntities);

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    // The boxed records, one per entity.
    QList<QVariant> layoutAttributes() const { return m_layoutAttributes; }
    // One node per entity that has or got a node, in the order of the entities: objects of the
    // run's context after performing, of the main context after finishing; empty when the run
    // did not complete.
    QList<VKTNode *> nodes() const;

private:
    Platform::ObjectID m_network;
    QList<Platform::ObjectID> m_entities;
    QList<QVariant> m_layoutAttributes;
    QList<Platform::WeakRef<VKTNode>> m_nodes;
};
