#pragma once

#include "ModelKit/Model/Generated/_VKTNetwork.h"

#include <QList>

class VKTNode;

/*!
    \brief A stored drawing of entities and their links: one node per entity drawn, in seven
    node sets by the kind of entity (documents, groups, layers, memos, networks, quotations and
    codes). A network drawn inside other networks is shown there by the network nodes of
    "nodes".

    The groups a network belongs to are a computation query term and come with the query
    engine.

    \note Thread: the context's queue.
*/
class VKTNetwork : public _VKTNetwork
{
    TAVREL_OBJECT(VKTNetwork, _VKTNetwork)
public:
    using _VKTNetwork::_VKTNetwork;

    // The network nodes that show this network inside other networks.
    QList<VKTNetworkNode *> allRepresentingNodes() const;
    // The nodes of all seven sets, in the order document, group, layer, memo, network,
    // quotation and code nodes.
    QList<VKTNode *> allNodes() const;
    qsizetype numberOfAllNodes() const;
};
